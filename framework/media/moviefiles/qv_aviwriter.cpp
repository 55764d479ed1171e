// AVI writing: the compressor choice, the conversion retries, frames and the WAV sound track.
#include "framework/media/moviefiles/qv_aviwriter.h"

#include "framework/core/application/tempfilepath.h"
#include "framework/core/streams/qv_path.h"
#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/filters/imageconvert.h"
#include "framework/media/moviefiles/avicompressor.h"
#include "framework/media/moviefiles/moviepixels.h"
#include "framework/media/moviefiles/qv_movie.h"
#include "framework/graphics/images/qv_palette.h"
#include "platform/system/platform_file.h"
#include "platform/media/platform_moviewriter.h"
#include "platform/media/platform_soundtrack.h"

#include <cstring>
#include <vector>

namespace {

// Writes 32-bit frames into an AVI file and can then add the sound of a WAV file. Open settles the
// compressor and, when it refuses the frame format, calls itself again with a conversion image of
// 24 and then 8 bits; AddFrame sends each frame through that image if there is one. AddAudioTrack
// finishes the video before adding sound, so it belongs after the last frame. Close finishes the
// file and releases the writer and the conversion image.
uint32_t ReadLittle32(const uint8_t* bytes)
{
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint16_t ReadLittle16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// Appends to bytes without clearing them. An empty file succeeds with nothing added; a read error
// returns false but may leave part of the file in bytes.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes)
{
    std::FILE* file = Platform::OpenFile(path, "rb");
    if (!file)
        return false;
    uint8_t block[65536];
    size_t count;
    while ((count = std::fread(block, 1, sizeof(block), file)) > 0)
        bytes.insert(bytes.end(), block, block + count);
    bool readAll = !std::ferror(file);
    std::fclose(file);
    return readAll;
}

// Walks the RIFF chunks of a WAV file for its "fmt " and "data" chunks, wherever they lie and
// whatever other chunks come between. A data chunk that runs past the end of the file keeps
// what the file holds.
bool ParseWave(const std::vector<uint8_t>& file, Platform::SoundTrack& track)
{
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
        return false;
    const uint8_t* format = nullptr;
    size_t formatSize = 0;
    size_t position = 12;
    // Stops once both chunks are found or fewer than 8 bytes remain for a chunk header. This bound
    // also keeps the subtraction below from wrapping under zero.
    while (position + 8 <= file.size() && (!format || !track.data)) {
        const uint8_t* chunk = file.data() + position;
        size_t body = position + 8;
        size_t size = ReadLittle32(chunk + 4);
        if (size > file.size() - body)
            size = file.size() - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !format) {
            format = file.data() + body;
            formatSize = size;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !track.data) {
            // Points into the file's bytes rather than copying them, so the vector must outlive
            // the track and stay unchanged.
            track.data = file.data() + body;
            track.bytes = size;
        }
        // RIFF pads chunks to an even length: a 5-byte body is followed by one pad byte, so the
        // walk moves on by 6.
        position = body + size + (size & 1);
    }
    // The fields read below reach up to byte 15 of the format chunk, hence the minimum of 16.
    if (!format || formatSize < 16 || !track.data)
        return false;
    track.formatTag = ReadLittle16(format);
    track.channels = ReadLittle16(format + 2);
    track.sampleRate = static_cast<int>(ReadLittle32(format + 4));
    track.bytesPerSecond = static_cast<int>(ReadLittle32(format + 8));
    track.blockAlign = ReadLittle16(format + 12);
    track.bitsPerSample = ReadLittle16(format + 14);
    // The extensible form names the real format in the first two bytes of its sub-format.
    if (track.formatTag == 0xFFFE && formatSize >= 40)
        track.formatTag = ReadLittle16(format + 24);
    return true;
}

Platform::MovieWriterSetup SetupFor(const AviCompressor& compressor, const AviCompressOptions& options,
                                    const AviFrameFormat& format, int32_t fps)
{
    Platform::MovieWriterSetup setup;
    setup.container = "avi";
    setup.encoder = compressor.encoder;
    setup.pixelFormat = compressor.pixelFormat;
    setup.width = format.width;
    setup.height = format.height;
    setup.depth = format.depth;
    // With a duration of 1 in a time scale of fps, each frame lasts 1/fps of a second.
    setup.timeScale = fps;
    setup.frameDuration = 1;
    // Brings 0 to 10000 down to 0 to 100, so 7550 becomes 75; a negative value stays -1 for the
    // compressor's default.
    setup.quality = options.quality < 0 ? -1 : options.quality / 100;
    // Bytes become bits; widening before the multiplication keeps large rates from overflowing 32
    // bits.
    setup.bitRate = static_cast<int64_t>(options.bytesPerSecond) * 8;
    setup.keyFrameInterval = 1;
    if (format.depth == 8)
        std::memcpy(setup.palette, DefaultPalette().Colors(), sizeof(setup.palette));
    return setup;
}

} // namespace

QV_AviWriter::QV_AviWriter() : fWriter(nullptr), fNextFrame(0)
{
}

QV_AviWriter::~QV_AviWriter()
{
    Close();
}

int QV_AviWriter::Open(const char* path, int32_t fps, int32_t frameCount, const AviFrameFormat& format,
                       QV_Wnd* parent, bool useSaved)
{
    delete fWriter;
    fWriter = nullptr;
    fNextFrame = 0;
    AviCompressOptions options = SavedAviOptionsHeld ? SavedAviOptions : AviCompressOptions();
    if (!useSaved && !ChooseAviCompressor(options, parent))
        return MOVIE_OPEN_CANCELLED;
    // Stored before the file is opened because a retry passes useSaved as true and picks the
    // options up from here, without asking the user again.
    SavedAviOptions = options;
    SavedAviOptionsHeld = true;
    const AviCompressor* compressor = AviCompressorAt(options.compressor);
    if (!compressor || !path || fps <= 0)
        return -1;

    // The encoder is set up for the conversion image when there is one, while fFormat keeps the
    // caller's format, which AddFrame checks frames against.
    AviFrameFormat stored = format;
    QV_PixelBuffer conversion;
    if (fConversion.GetPixelBuffer(conversion) == 0)
        stored = AviFrameFormat{ conversion.width, conversion.height, conversion.depth };
    fWriter = new Platform::MovieWriter;
    int result = fWriter->Open(path, SetupFor(*compressor, options, stored, fps));
    if (result == 0) {
        fPath = path;
        fFormat = format;
        return 0;
    }
    delete fWriter;
    fWriter = nullptr;
    if (result != -2)
        return -1;
    // The compressor refused this frame format: try 24 bits, then 8.
    int allocated;
    // The descriptor was taken before this attempt, so it tells which format was just refused.
    // Starting without a conversion image, the first refusal allocates 24 bits, the second 8, and
    // the third returns -2, which ends the recursion.
    if (!conversion.pixels)
        allocated = fConversion.Allocate(format.width, format.height, 24);
    else if (conversion.depth == 24)
        allocated = fConversion.Allocate(format.width, format.height, 8);
    else
        return -2;
    if (allocated != 0)
        return -1;
    return Open(path, fps, frameCount, format, parent, true);
}

bool QV_AviWriter::AddFrame(const QV_PixelBuffer& frame)
{
    // Frames must be 32-bit and of the size given to Open, even when the file stores fewer bits,
    // because the conversions below start from 32-bit pixels.
    if (!fWriter || fWriter->Finished() || !frame.pixels || frame.depth != 32 || frame.width != fFormat.width ||
        frame.height != fFormat.height)
        return false;
    QV_PixelBuffer written = frame;
    QV_PixelBuffer conversion;
    if (fConversion.GetPixelBuffer(conversion) == 0) {
        if (conversion.depth == 8) {
            SetImageAlpha(frame, 255);
            if (ConvertImage32To8Dithered(frame, conversion, true, nullptr) != 0)
                return false;
        } else {
            CopyMovieColors32To24(frame, conversion);
        }
        written = conversion;
    }
    if (!fWriter->AddFrame(written.pixels, written.rowBytes))
        return false;
    fNextFrame++;
    return true;
}

bool QV_AviWriter::AddAudioTrack(const char* path)
{
    if (!fWriter || !path || QV_Path(path).GetMimeType() != "audio/x-wav")
        return false;
    std::vector<uint8_t> file;
    Platform::SoundTrack track;
    // The sound file is read and checked before the video is finished, so an unusable one leaves
    // the writer open for more frames.
    if (!ReadWholeFile(path, file) || !ParseWave(file, track) || track.bitsPerSample == 0)
        return false;
    // The sound is muxed beside the finished frames.
    if (!fWriter->Finish())
        return false;
    return Platform::AddSoundTrack(fPath.c_str(), track);
}

bool QV_AviWriter::Close()
{
    // Finishing comes before the delete so that its result can be returned; with no writer open,
    // Close counts as completed.
    bool completed = fWriter ? fWriter->Finish() : true;
    delete fWriter;
    fWriter = nullptr;
    // Without this, the next Open would start from the old conversion's size and depth instead of
    // the caller's format.
    fConversion.Free();
    return completed;
}

bool TestAviCompressor(int32_t width, int32_t height, QV_Wnd* parent)
{
    QV_PlatformImage image;
    if (image.Allocate(width, height, 32) != 0)
        return false;
    // A new file of our own in the private temporary folder: a fixed name in a shared folder
    // could be a file or a link someone planted.
    const QV_String path = MakeTempFilePath("avi");
    if (path.IsEmpty())
        return false;
    QV_AviWriter writer;
    AviFrameFormat format{ width, height, 32 };
    // Opening alone is the test, and no frame is added. Because useSaved is false the chooser
    // runs, and the options it accepts become the remembered ones.
    bool works = writer.Open(path.Buffer(), 24, 24, format, parent, false) == MOVIE_OPENED;
    // Closed before the removal, since Windows normally refuses to delete a file that is still
    // open. Both steps run whether or not the opening succeeded.
    writer.Close();
    Platform::RemoveFile(path.Buffer());
    return works;
}
