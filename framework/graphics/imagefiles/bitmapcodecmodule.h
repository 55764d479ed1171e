// Codec module 0: JPEG, BMP, GIF and Targa.
#pragma once

#include "framework/graphics/imagefiles/imagecodecmodule.h"

// Read types: 0 JPEG, 1 BMP, 2 GIF, 3 Targa. Write formats: 0 JPEG, 1 BMP, 2 Targa.
// BMP, GIF and Targa pixels come out solid, except GIF pixels of the transparency marker
// colour (red 0, green 0, blue 1), which keep that colour with alpha 0.
ImageCodecModule MakeBitmapCodecModule();
