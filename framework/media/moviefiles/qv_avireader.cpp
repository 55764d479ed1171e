// AVI frames by number, converted into the target image's depth.
#include "framework/media/moviefiles/qv_avireader.h"

#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/filters/imageconvert.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/media/moviefiles/moviepixels.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "platform/media/platform_moviereader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

QV_AviReader::QV_AviReader()
    : fWidth(0), fHeight(0), fBitsPerPixel(32), fRowBytes(0), fCurrentFrame(-1), fLength(0), fFramesPerSecond(0),
      fReader(nullptr)
{
}

QV_AviReader::~QV_AviReader()
{
    Delete();
}

bool QV_AviReader::Open(const char* path)
{
    Delete();
    auto* reader = new Platform::MovieReader;
    if (!reader->Open(path) || std::strcmp(reader->Container(), "avi") != 0) {
        delete reader;
        return false;
    }
    fReader = reader;
    fWidth = reader->Width();
    fHeight = reader->Height();
    fBitsPerPixel = 32;
    fRowBytes = reader->FrameRowBytes();
    // A damaged header may promise more frames than an int counts.
    fLength = static_cast<int32_t>(std::min<int64_t>(reader->FrameCount(), INT32_MAX));
    fFramesPerSecond = static_cast<float>(reader->FrameRate());
    fCurrentFrame = -1;
    return true;
}

bool QV_AviReader::ReadFrame(int32_t n, const QV_PixelBuffer& target)
{
    if (!fReader || fLength <= 0)
        return false;
    // Numbers count from the stream's first frame, so a stream that starts late wraps to its
    // own first frame, not to one before it.
    int32_t frame = n % fLength;
    if (frame < 0 || !fReader->ReadFrame(frame))
        return false;
    QV_PixelBuffer source = MovieFramePixels(*fReader);
    if (source.bytesPerPixel != target.bytesPerPixel)
        SetImageAlpha(source, 255);
    switch (target.bytesPerPixel) {
    case 4: CopyImageRect(source, target, 0, 0); break;
    case 3: CopyMovieColors32To24(source, target); break;
    case 2:
        if (target.depth == 15)
            ConvertImage32To15Dithered(source, target);
        else
            ConvertImage32To16Dithered(source, target);
        break;
    case 1: ConvertImage32To8Dithered(source, target, true, nullptr); break;
    default: return false;
    }
    fCurrentFrame = frame;
    return true;
}

void QV_AviReader::Delete()
{
    delete fReader;
    fReader = nullptr;
    fCurrentFrame = -1;
}
