// The two entry points through which every image file is read and written.
#pragma once

#include <cstdint>

#include "framework/graphics/forward.h"
#include "framework/graphics/images/qv_pixelbuffer.h"

// Result codes: 0 done; -1 out of memory; -5 the content cannot be decoded (or the Photoshop
// layer cannot be read); -6 the file cannot be opened or its header is refused; -7 the writer
// failed; -8 no codec reads this type, or no write format has this number.

// Decodes the file into image, which ends at 32 bits. The codec is chosen by the path's MIME
// type; a path ending "file.psd*n*" reads layer n of that Photoshop file. maxSize above 0
// limits the longer side (the other keeps the proportion, rounded, at least 1). alphaBleed
// gives transparent pixels the colour of their solid neighbours. A file that fails while its
// pixels are decoded (-5) leaves the image without pixels, never with rows left unwritten.
int LoadImageFile(const char* path, QV_BaseImage& image, int maxSize, bool alphaBleed);

// Writes image in write format 0 JPEG, 1 BMP, 2 Targa or 3 PNG; quality (0 to 100) matters to
// JPEG only. Only 32-bit images are written. A failed write leaves the old file in place.
int SaveImageFile(const QV_BaseImage& image, const char* path, int format, int quality);

// Every pixel of alpha 0 takes the rounded mean colour of the pixels of its 3 x 3 neighbourhood
// whose alpha is not 0, and keeps alpha 0; one without such a neighbour keeps its colour.
void AlphaBleed(const QV_PixelBuffer& buffer);

// The size a width x height picture takes under maxSize: unchanged when neither side exceeds
// it, else the longer side becomes maxSize and the other follows the proportion.
void LimitImageSize(int32_t width, int32_t height, int32_t maxSize, int32_t* newWidth, int32_t* newHeight);
