// TextToShapes: glyph by glyph through the outline decomposition, then shapes of the selection.
#include "app/importexport/texttoshapes.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/core/text/utf_conversion.h"
#include "framework/graphics/fonts/qv_font.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/import/fontlist.h"
#include "lib_kavo/import/glyphoutline.h"
#include "scripting/kavo/scriptinterface.h"

namespace {

void Report(ProgressCallback progress, bool done, float fraction)
{
    if (progress)
        progress(done, fraction);
}

// The face is the font's while it is used.
class FaceLock {
public:
    // Unlocks on every way out of the block, including the early return for a missing face or
    // invalid text. The font must outlive the lock, which holds only a reference.
    explicit FaceLock(QV_Font& font) : fFont(font) { fFont.Lock(); }
    ~FaceLock() { fFont.Unlock(); }
    FaceLock(const FaceLock&) = delete;
    FaceLock& operator=(const FaceLock&) = delete;

private:
    QV_Font& fFont;
};

// The code points of the text; false when it is not valid UTF-8.
bool CodePoints(const char* text, std::vector<char32_t>& codes)
{
    const size_t length = std::strlen(text);
    // UTF-8 never has more code points than bytes, so this is always enough, and the extra element
    // keeps the buffer non-empty for an empty text. For a two-byte letter followed by a digit
    // there are 3 bytes, 4 slots and 2 code points; the resize below cuts the rest off.
    codes.assign(length + 1, 0);
    const uint8_t* source = reinterpret_cast<const uint8_t*>(text);
    char32_t* target = codes.data();
    if (ConvertUtf8ToUtf32(&source, source + length, &target, codes.data() + codes.size()) != CONVERSION_OK)
        return false;
    codes.resize(static_cast<size_t>(target - codes.data()));
    return true;
}

// The range is half-open and clipped to the mesh at both ends, so an empty or reversed one changes
// nothing.
void SetSelected(K_Mesh& mesh, int32_t from, int32_t to, bool selected)
{
    for (int32_t i = std::max(from, 0); i < to && i < mesh.GetNumPoints(); ++i)
        mesh.GetPoint(i)->fSelected = selected;
}

// Works on the mesh's current selection, so the caller must have selected exactly the points meant
// for the shape.
void MakeShape(const ShapeBuildOptions& options, int32_t frameHeight, bool fillOn, bool outlineOn)
{
    K_Mesh* mesh = options.fMesh;
    const int32_t index = CreateShapeFromSelection(fillOn, nullptr, mesh, false, options.fFrame, frameHeight, 0,
                                                   false, false, false);
    // A negative index means that no shape was made, so there is nothing to set the flags on.
    if (index < 0)
        return;
    if (K_Shape* shape = mesh->GetShape(index)) {
        shape->fHasFill = fillOn;
        shape->fHasOutline = outlineOn;
    }
}

// The glyphs of the code points, advancing the pen; one shape per glyph unless oneShape.
void SetGlyphs(FT_Face face, const std::vector<char32_t>& codes, ShapeBuildOptions* options, int32_t frameHeight,
               bool fillOn, bool outlineOn, bool oneShape, int32_t line, ProgressCallback progress)
{
    K_Mesh* mesh = options->fMesh;
    FT_Pos penX = 0;
    const FT_Pos penY = line > 0 ? -static_cast<FT_Pos>(line) * face->height : 0;
    const bool kerning = FT_HAS_KERNING(face);
    FT_UInt previous = 0;
    int32_t glyphStart = mesh->GetNumPoints();
    int32_t previousStart = glyphStart;
    const float count = static_cast<float>(codes.size());
    for (size_t i = 0; i < codes.size(); ++i) {
        const FT_UInt glyph = FT_Get_Char_Index(face, codes[i]);
        // Index 0 is FreeType's missing glyph, and also the starting value of previous, so neither
        // the first character nor one the font lacks is kerned.
        if (kerning && previous && glyph) {
            // In font units, as the pen counts.
            FT_Vector delta{0, 0};
            if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNSCALED, &delta) == 0)
                penX += delta.x;
        }
        // Unscaled loading gives outline and advance in font units, the same as the kerning. A
        // glyph that fails to load does not advance the pen and does not become the previous one,
        // but its progress is still reported.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0) {
            const FT_GlyphSlot slot = face->glyph;
            if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
                // Only here does the pen become mesh units: at 1500 font units and a scale of 0.01
                // the glyph starts at x = 15.
                options->fOffset = QV_Vector2(static_cast<float>(penX) * options->fScale,
                                              static_cast<float>(penY) * options->fScale);
                // A blank has no outline points, so nothing is built, yet its advance below still
                // makes the gap.
                if (slot->outline.n_points > 1) {
                    DecomposeGlyphOutline(options, slot->outline);
                    BuildClosePath(options, -1.0f);
                }
            }
            penX += slot->advance.x;
            if (!oneShape) {
                // Only the last glyph's points can still be selected.
                SetSelected(*mesh, previousStart, glyphStart, false);
                SetSelected(*mesh, glyphStart, mesh->GetNumPoints(), true);
                MakeShape(*options, frameHeight, fillOn, outlineOn);
                // With A in points 0 to 9 and B in 10 to 19, the step for B deselects 0 to 9 and
                // selects 10 to 19. For the first glyph both starts are equal and nothing is
                // deselected.
                previousStart = glyphStart;
            }
            glyphStart = mesh->GetNumPoints();
            previous = glyph;
        }
        Report(progress, false, static_cast<float>(i + 1) / count);
    }
}

} // namespace

void TextToShapes(const char* text, const char* fontName, ShapeBuildOptions* options, int32_t frameHeight,
                  bool fillOn, bool outlineOn, bool oneShape, bool center, int32_t line, ProgressCallback progress)
{
    if (!options || !options->fMesh) {
        Report(progress, true, 1.0f);
        return;
    }
    options->fFrameHeight = frameHeight;
    std::unique_ptr<QV_Font> font(FindFont(fontName));
    if (!font) {
        Report(progress, true, 1.0f);
        return;
    }
    Report(progress, false, 0.0f);
    K_Mesh* mesh = options->fMesh;
    // Points from this index on are the new ones. The existing ones are deselected so that they
    // cannot be drawn into a shape made from the selection.
    const int32_t first = mesh->GetNumPoints();
    SetSelected(*mesh, 0, first, false);
    std::vector<char32_t> codes;
    {
        // The block ends the lock before font.reset() below destroys the font that it refers to.
        FaceLock lock(*font);
        FT_Face face = font->Face();
        // A null text counts as an empty one, which is valid and simply yields no glyphs.
        if (!face || !CodePoints(text ? text : "", codes)) {
            Report(progress, true, 1.0f);
            return;
        }
        SetGlyphs(face, codes, options, frameHeight, fillOn, outlineOn, oneShape, line, progress);
    }
    font.reset();
    const int32_t end = mesh->GetNumPoints();
    if (oneShape) {
        // Selects all the new points and nothing else, since SetGlyphs leaves the selection alone
        // when the text is to be one shape.
        SetSelected(*mesh, 0, end, false);
        SetSelected(*mesh, first, end, true);
        MakeShape(*options, frameHeight, fillOn, outlineOn);
    }
    float middle = 0.0f;
    // The extent is measured over the new points, not the advances, so blanks at the ends do not
    // count. Points from x = 2 to x = 10 have their middle at 6 and end up between -4 and 4.
    if (center && end > first) {
        float lowest = mesh->GetPoint(first)->fPos.x;
        float highest = lowest;
        for (int32_t i = first; i < end; ++i) {
            lowest = std::min(lowest, mesh->GetPoint(i)->fPos.x);
            highest = std::max(highest, mesh->GetPoint(i)->fPos.x);
        }
        middle = (lowest + highest) / 2.0f;
    }
    // Needed without centring too, when middle is 0: it selects all the new points, of which the
    // per-glyph way leaves only the last glyph's selected, and stores their positions for the
    // frame. The shift comes first so that the animated value agrees with fPos.
    for (int32_t i = first; i < end; ++i) {
        K_Point* point = mesh->GetPoint(i);
        point->fSelected = true;
        point->fPos.x -= middle;
        point->fAnimPos.SetValue(options->fFrame, point->fPos);
    }
    Report(progress, true, 1.0f);
}
