// Frames of QuickTime and other movies by number, converted into the target image's depth.
#include "framework/media/moviefiles/qv_qtreader.h"

#include "framework/core/application/qv_framework.h"
#include "framework/graphics/filters/imageconvert.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/media/moviefiles/moviepixels.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "platform/media/platform_moviereader.h"

#include <algorithm>
#include <cstdint>

QV_QtReader::QV_QtReader()
    : fWidth(0), fHeight(0), fFramesPerSecond(0), fFrame(-1), fFrameCount(1), fReader(nullptr)
{
}

QV_QtReader::~QV_QtReader()
{
    delete fReader;
}

bool QV_QtReader::Open(const char* path)
{
    delete fReader;
    fReader = nullptr;
    if (!QuickTimeAvailable)
        return false;
    auto* reader = new Platform::MovieReader;
    if (!reader->Open(path)) {
        delete reader;
        return false;
    }
    fReader = reader;
    fWidth = reader->Width();
    fHeight = reader->Height();
    fFramesPerSecond = static_cast<float>(reader->FrameRate());
    // A damaged header may promise more frames than an int counts.
    fFrameCount = static_cast<int32_t>(std::min<int64_t>(reader->FrameCount(), INT32_MAX));
    if (fFrameCount < 1)
        fFrameCount = 1;
    fFrame = -1;
    return true;
}

bool QV_QtReader::ReadFrame(int32_t n, const QV_PixelBuffer& target)
{
    if (!fReader || !QuickTimeAvailable)
        return false;
    int32_t frame = n % fFrameCount;
    if (frame < 0)
        frame = 0;
    if (frame > fFrameCount - 1)
        frame = fFrameCount - 1;
    if (!fReader->ReadFrame(frame))
        return false;
    fFrame = frame;
    QV_PixelBuffer source = MovieFramePixels(*fReader);
    switch (target.depth) {
    case 8: ConvertImage32To8Dithered(source, target, true, nullptr); return true;
    case 16: ConvertImage32To16Dithered(source, target); return true;
    // A copy, not a blend: a frame with alpha must not show the frame the target held before.
    case 32: CopyImageRect(source, target, 0, 0); return true;
    default: return false;
    }
}
