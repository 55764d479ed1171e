// TextToShapes: a text set in an installed TrueType font, turned into shapes of a mesh.
#pragma once

#include <cstdint>

#include "lib_kavo/document/vectorimporters.h"
#include "lib_kavo/geometry/shapebuildoptions.h"

// The UTF-8 text in the font of that display name (the font list's), one line on the baseline
// y = 0 from x = 0, glyphs advancing by their unscaled advances and pair kerning, at
// options->fFrame of options->fMesh scaled by options->fScale. One shape per glyph, or one for
// the whole text; center puts the text's middle on x = 0; line moves it down by that many line
// heights of the face. Progress (null allowed) hears (false, 0), then (false, (i + 1) / count)
// per character and always ends with (true, 1), also when the font is missing, has no outlines
// or the text is not UTF-8; then nothing is made. The new points are left selected.
void TextToShapes(const char* text, const char* fontName, ShapeBuildOptions* options, int32_t frameHeight,
                  bool fillOn, bool outlineOn, bool oneShape, bool center, int32_t line, ProgressCallback progress);
