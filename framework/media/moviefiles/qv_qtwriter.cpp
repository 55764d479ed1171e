// QuickTime writing: the compression settings, 1/600-second frames and the sound track.
#include "framework/media/moviefiles/qv_qtwriter.h"

#include "framework/core/application/qv_framework.h"
#include "framework/media/moviefiles/qtcompression.h"
#include "framework/media/moviefiles/qv_movie.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "platform/media/platform_moviewriter.h"
#include "platform/media/platform_sounddecoder.h"
#include "platform/media/platform_soundtrack.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kTimeScale = 600;

// Translates the compression settings into the platform writer's setup. Size comes from the frame,
// while depth is fixed at 32 whatever the settings say.
Platform::MovieWriterSetup SetupFor(const QtCompressionSettings& settings, const char* encoder,
                                    const char* pixelFormat, const QV_PixelBuffer& frame, int32_t frameDuration)
{
    Platform::MovieWriterSetup setup;
    setup.container = "mov";
    setup.encoder = encoder;
    setup.pixelFormat = pixelFormat;
    // The settings' depth is the compression's; the frames themselves are always 32-bit.
    setup.convertAnyDepth = true;
    setup.width = frame.width;
    setup.height = frame.height;
    setup.depth = 32;
    setup.timeScale = kTimeScale;
    setup.frameDuration = frameDuration;
    // Scales quality to a percentage of lossless. The multiplication comes first because this is
    // integer division: dividing first would turn each value below lossless into 0.
    setup.quality = settings.quality * 100 / kQtQualityLossless;
    // The cast comes before the multiplication by 8, so the product is formed in 64 bits.
    setup.bitRate = static_cast<int64_t>(settings.dataRate) * 8;
    setup.keyFrameInterval = settings.keyFrameRate;
    setup.title = "Created in Kavo";
    // Each PNG frame is coded on its own: the library's threads give the same bytes, sooner.
    if (std::strcmp(encoder, "png") == 0)
        setup.threads = 0;
    return setup;
}

} // namespace

QV_QtWriter::QV_QtWriter()
    : fWriter(nullptr), fWidth(0), fHeight(0), fFrameDuration(0), fFrames(0)
{
}

QV_QtWriter::~QV_QtWriter()
{
    Close();
}

// Settles the compression settings first and creates the file last, so a cancelled dialog or a
// codec without an encoder returns before the platform writer is created.
int QV_QtWriter::Open(const QV_PixelBuffer& frame, const char* path, float fps, bool useSaved, QV_Wnd* parent)
{
    Close();
    fFrames = 0;
    // Written as !(fps > 0) so that a NaN rate is refused along with zero and negative ones.
    if (!QuickTimeAvailable || !path || !(fps > 0) || frame.depth != 32 || frame.width <= 0 || frame.height <= 0)
        return -1;
    // At 24 fps a frame lasts 600 / 24 = 25 units; at 29.97 fps 20.02 rounds to 20. Rates above
    // 1200 would round to 0, hence the minimum of 1 below.
    fFrameDuration = static_cast<int32_t>(std::round(kTimeScale / fps));
    if (fFrameDuration < 1)
        fFrameDuration = 1;

    // Settings held from an earlier Open in this run take precedence over the stored keys.
    QtCompressionSettings settings = SavedQtSettingsHeld ? SavedQtSettings : ReadQtSettingsKeys(kQtQualityHigh);
    // The rate is 16.16 fixed point: 24 fps becomes 1572864.
    settings.frameRate = static_cast<int32_t>(std::round(fps * 65536.0));
    settings.dataRate = 0;
    if (!useSaved && !ShowQtCompressionChooser(settings, parent))
        return MOVIE_OPEN_CANCELLED;
    // Cleared a second time because the chooser may have filled in a data rate.
    settings.dataRate = 0;
    // The choice is remembered before the codec rules change it, so the next chooser starts from
    // what the user picked, while the stored keys receive the adjusted settings. A cancelled
    // dialog never gets here.
    SavedQtSettings = settings;
    SavedQtSettingsHeld = true;
    ApplyQtCodecRules(settings);
    StoreQtSettingsKeys(settings);

    const char* encoder;
    const char* pixelFormat;
    if (!QtCodecEncoder(settings.codec, settings.depth, encoder, pixelFormat))
        return -1;
    auto* writer = new Platform::MovieWriter;
    if (writer->Open(path, SetupFor(settings, encoder, pixelFormat, frame, fFrameDuration)) != 0) {
        delete writer;
        return -1;
    }
    // The member is set only after the file has opened, so a failed Open leaves it null and the
    // other methods refuse to work.
    fWriter = writer;
    fPath = path;
    fWidth = frame.width;
    fHeight = frame.height;
    return 0;
}

bool QV_QtWriter::AddFrame(const QV_PixelBuffer& frame)
{
    // Once AddAudioTrack has finished the movie, further frames are refused. The size check
    // matters because only a pointer and a row length are passed on below.
    if (!fWriter || fWriter->Finished() || !frame.pixels || frame.depth != 32 || frame.width != fWidth ||
        frame.height != fHeight)
        return false;
    if (!fWriter->AddFrame(frame.pixels, frame.rowBytes))
        return false;
    // Only written frames count, since AddAudioTrack derives the movie's length from this number.
    fFrames++;
    return true;
}

// Call this after the last frame: the sound is cut to the frames added so far. For example, 48
// frames of 25 units last 48 * 25 / 600 = 2 seconds, which is 88200 sample frames at 44100 Hz.
bool QV_QtWriter::AddAudioTrack(const char* path)
{
    if (!fWriter || !path || !*path || !QuickTimeAvailable)
        return false;
    // Nothing past the movie's end is needed, at any rate up to 384 kHz.
    double movieSeconds = static_cast<double>(fFrames) * fFrameDuration / kTimeScale;
    Platform::DecodedSound sound;
    if (!Platform::DecodeSoundFile(path, static_cast<int64_t>(std::ceil(movieSeconds * 384000)) + 1, sound))
        return false;
    // The shorter of the movie and the sound, in the sound's samples.
    int64_t frames = static_cast<int64_t>(std::llround(movieSeconds * sound.sampleRate));
    if (frames > sound.frames)
        frames = sound.frames;
    Platform::SoundTrack track;
    track.formatTag = 1;
    track.channels = sound.channels;
    track.sampleRate = sound.sampleRate;
    // Two bytes for each 16-bit sample: a stereo frame takes 4 bytes, so 44100 Hz gives 176400
    // bytes per second.
    track.blockAlign = 2 * sound.channels;
    track.bytesPerSecond = sound.sampleRate * track.blockAlign;
    track.bitsPerSample = 16;
    track.data = reinterpret_cast<const uint8_t*>(sound.samples);
    track.bytes = static_cast<size_t>(frames) * track.blockAlign;
    // The order matters: the movie must be finished before the track is added to the file by its
    // path. With no sound frames the chain stops before Finish, and the movie still accepts
    // frames.
    bool added = frames > 0 && fWriter->Finish() && Platform::AddSoundTrack(fPath.c_str(), track);
    // track.data points into the decoded samples, so they are freed only after the track has been
    // added.
    Platform::FreeDecodedSound(sound);
    return added;
}

bool QV_QtWriter::Close()
{
    bool completed = fWriter ? fWriter->Finish() : true;
    delete fWriter;
    fWriter = nullptr;
    return completed;
}
