// DecomposeGlyphOutline: a FreeType glyph outline fed through the shape builder.
#pragma once

#include "lib_kavo/geometry/shapebuildoptions.h"

struct FT_Outline_;

// Every contour of three points or more becomes a closed curve of options->fMesh; coordinates
// are taken in font units as they are. The mesh's clean-up is off while the contours are built
// and runs once at the end. An outline whose contour ends do not rise within its points stops
// at the first bad one.
void DecomposeGlyphOutline(ShapeBuildOptions* options, const FT_Outline_& outline);
