// Descriptors over decoded movie frames and the one conversion the image routines do not offer.
#include "framework/media/moviefiles/moviepixels.h"

#include "platform/media/platform_moviereader.h"

#include <algorithm>

// Describes the reader's current frame without copying it, and reduces 32-bit pixels to 24 bits by
// dropping their fourth byte. The descriptor points at the reader's own memory, so use it before
// that memory is released or refilled.
QV_PixelBuffer MovieFramePixels(Platform::MovieReader& reader)
{
    QV_PixelBuffer buffer;
    buffer.pixels = reader.FramePixels();
    buffer.width = reader.Width();
    buffer.height = reader.Height();
    buffer.depth = 32;
    buffer.bytesPerPixel = 4;
    buffer.rowBytes = reader.FrameRowBytes();
    return buffer;
}

void CopyMovieColors32To24(const QV_PixelBuffer& source, const QV_PixelBuffer& destination)
{
    if (source.bytesPerPixel != 4 || destination.bytesPerPixel != 3)
        return;
    int32_t width = std::min(source.width, destination.width);
    int32_t height = std::min(source.height, destination.height);
    for (int32_t y = 0; y < height; ++y) {
        // Each row is located anew, so the two buffers may have different row sizes and padding.
        const uint8_t* from = source.Row(y);
        uint8_t* to = destination.Row(y);
        for (int32_t x = 0; x < width; ++x, from += 4, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
}
