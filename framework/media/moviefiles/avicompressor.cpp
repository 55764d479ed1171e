// The table of AVI compressors and the remembered choice.
#include "framework/media/moviefiles/avicompressor.h"

#include "platform/media/platform_moviewriter.h"

#include <cstring>
#include <vector>

// Filters a fixed compressor table down to the entries the movie library can put into an AVI
// container, and serves them by index. That index, also kept in AviCompressOptions, counts in the
// filtered list and not in the table, so it can name another compressor on another machine. The
// choice itself goes through a replaceable function pointer that is never null; storing the result
// is left to the caller.
AviCompressOptions SavedAviOptions;
bool SavedAviOptionsHeld = false;

namespace {

const AviCompressor kCompressors[] = {
    { "Motion JPEG", "mjpeg", "", true },
    { "Full Frames (Uncompressed)", "rawvideo", "", false },
    { "Uncompressed 256 Colours", "rawvideo", "pal8", false },
    { "Microsoft Video 1", "msvideo1", "", false },
    { "Cinepak", "cinepak", "", false },
    { "Zlib", "zlib", "", false },
    { "Huffyuv", "huffyuv", "", false },
    { "Ut Video", "utvideo", "", false },
    { "FFV1 Lossless", "ffv1", "", false },
    { "MPEG-4 Part 2", "mpeg4", "", true },
    { "H.264", "libx264", "", true },
};

// The entries whose encoder the movie library has, found once.
const std::vector<const AviCompressor*>& Available()
{
    // Built on the first call and kept for the run; the pointers stay valid because the table is
    // static.
    static const std::vector<const AviCompressor*> available = [] {
        std::vector<const AviCompressor*> list;
        for (const AviCompressor& compressor : kCompressors) {
            if (Platform::ContainerTakesEncoder("avi", compressor.encoder))
                list.push_back(&compressor);
        }
        return list;
    }();
    return available;
}

bool AnswerAtOnce(AviCompressOptions&, QV_Wnd*)
{
    return true;
}

AviCompressorChooser gChooser = AnswerAtOnce;

} // namespace

int32_t CountAviCompressors()
{
    return static_cast<int32_t>(Available().size());
}

const AviCompressor* AviCompressorAt(int32_t index)
{
    if (index < 0 || index >= CountAviCompressors())
        return nullptr;
    return Available()[index];
}

int32_t FindAviCompressor(const char* encoder, const char* pixelFormat)
{
    // Both strings must match, since two entries share "rawvideo" and differ only in "pal8". A
    // null argument skips the loop and gives -1.
    for (int32_t i = 0; encoder && pixelFormat && i < CountAviCompressors(); ++i) {
        const AviCompressor* compressor = Available()[i];
        if (std::strcmp(compressor->encoder, encoder) == 0 && std::strcmp(compressor->pixelFormat, pixelFormat) == 0)
            return i;
    }
    return -1;
}

void SetAviCompressorChooser(AviCompressorChooser chooser)
{
    gChooser = chooser ? chooser : AnswerAtOnce;
}

bool ChooseAviCompressor(AviCompressOptions& options, QV_Wnd* parent)
{
    return gChooser(options, parent);
}
