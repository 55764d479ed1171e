// Pixel hand-overs between the movie library's frames and the framework's images.
#pragma once

#include "framework/graphics/images/qv_pixelbuffer.h"

namespace Platform {
class MovieReader;
}

// The reader's last decoded frame as a 32-bit descriptor, top row first.
QV_PixelBuffer MovieFramePixels(Platform::MovieReader& reader);
// B, G, R of each 32-bit pixel into a 24-bit buffer, over the rows and columns both have.
void CopyMovieColors32To24(const QV_PixelBuffer& source, const QV_PixelBuffer& destination);
