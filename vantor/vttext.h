// Draws a string as extruded 3D glyphs of a font file into the current OpenGL context, keeping
// one font per font file in a process-wide cache.
#pragma once

#include "vantor/vantor_export.h"

class BMapStringToPtr;
class BString;
class GEOM;

class VANTOR_EXPORT VTText {
public:
    // Draws the text; no GEOM is built, so the answer is null. The last argument is unused.
    static GEOM* CreateTextGeom(const BString& text, const BString& fontFile, float size, float depth, bool unused);
    // Deletes every cached font and empties the cache.
    static void ClearFontFileCache();

    // Font file path to its extrusion font, owned by the cache.
    static BMapStringToPtr mFontFileCache;
};
