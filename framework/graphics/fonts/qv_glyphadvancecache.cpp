// QV_GlyphAdvanceCache: glyph indexes, advances and kerning of a FreeType face, loaded once per size.
#include "framework/graphics/fonts/qv_glyphadvancecache.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <unordered_map>

namespace {

// Sizes kept per face: an interface font uses one, a preview a few.
constexpr size_t kMaxSizes = 4;
// Code points below this are looked up in a flat table, the rest in a map.
constexpr char32_t kFlatCodePoints = 256;
// Texts can name any code point and pair; past these counts a map starts over.
constexpr size_t kMaxMappedGlyphs = 65536;
constexpr size_t kMaxKerningPairs = 65536;

// Two flags, because a failed load is an answer too: known says the entry has been filled, loaded
// says its advance may be counted.
struct GlyphMeasure {
    FT_UInt index = 0;
    int32_t advance = 0;
    bool loaded = false;
    bool known = false;
};

// What loading the glyph of a code point gives measuring: default loading, advance in whole
// pixels (26.6 divided by 64, truncated).
GlyphMeasure LoadMeasure(FT_Face face, char32_t codePoint)
{
    GlyphMeasure measure;
    // A code point the character map lacks gives index 0, the missing glyph, which can still load
    // and add its width.
    measure.index = FT_Get_Char_Index(face, codePoint);
    measure.loaded = FT_Load_Glyph(face, measure.index, FT_LOAD_DEFAULT) == 0;
    // An advance of 474 gives 474 / 64 = 7 pixels; the remaining 26/64 is dropped for each glyph,
    // not carried to the next.
    if (measure.loaded)
        measure.advance = static_cast<int32_t>(face->glyph->advance.x / 64);
    // Set after a failed load as well, so a glyph that does not load is not tried again at this
    // size.
    measure.known = true;
    return measure;
}

// Division truncates toward zero: -96 / 64 gives -1 and -40 / 64 gives 0. A pair that FreeType
// reports an error for counts as 0.
int32_t LoadKerning(FT_Face face, FT_UInt previous, FT_UInt glyph)
{
    FT_Vector delta;
    if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &delta) != 0)
        return 0;
    return static_cast<int32_t>(delta.x / 64);
}

} // namespace

struct QV_GlyphAdvanceCache::SizeTables {
    explicit SizeTables(FT_Face face)
        : xPixels(face->size->metrics.x_ppem)
        , yPixels(face->size->metrics.y_ppem)
        , xScale(face->size->metrics.x_scale)
        , yScale(face->size->metrics.y_scale)
        , charmap(face->charmap)
    {
    }

    bool Matches(FT_Face face) const
    {
        // Pixels per em are whole numbers, so two fractional sizes can share them and only the
        // scales tell them apart. The character map belongs to the key because it decides which
        // glyph a code point gives.
        const FT_Size_Metrics& metrics = face->size->metrics;
        return metrics.x_ppem == xPixels && metrics.y_ppem == yPixels && metrics.x_scale == xScale
               && metrics.y_scale == yScale && face->charmap == charmap;
    }

    // The reference lasts until a later call for a new code point empties the full map, so use it
    // before measuring the next one.
    const GlyphMeasure& Measure(FT_Face face, char32_t codePoint)
    {
        if (codePoint < kFlatCodePoints) {
            GlyphMeasure& measure = flat[codePoint];
            if (!measure.known)
                measure = LoadMeasure(face, codePoint);
            return measure;
        }
        auto found = mapped.find(codePoint);
        if (found != mapped.end())
            return found->second;
        if (mapped.size() >= kMaxMappedGlyphs)
            mapped.clear();
        return mapped.emplace(codePoint, LoadMeasure(face, codePoint)).first->second;
    }

    int32_t Kerning(FT_Face face, FT_UInt previous, FT_UInt glyph)
    {
        // The left glyph fills the upper 32 bits, so order counts: 5 then 7 is 0x0000000500000007,
        // a different key from 7 then 5.
        const uint64_t pair = (uint64_t(previous) << 32) | glyph;
        auto found = kerning.find(pair);
        if (found != kerning.end())
            return found->second;
        if (kerning.size() >= kMaxKerningPairs)
            kerning.clear();
        const int32_t value = LoadKerning(face, previous, glyph);
        kerning.emplace(pair, value);
        return value;
    }

    FT_UShort xPixels;
    FT_UShort yPixels;
    FT_Fixed xScale;
    FT_Fixed yScale;
    FT_CharMap charmap;
    GlyphMeasure flat[kFlatCodePoints];
    std::unordered_map<char32_t, GlyphMeasure> mapped;
    std::unordered_map<uint64_t, int32_t> kerning;
};

QV_GlyphAdvanceCache::QV_GlyphAdvanceCache() = default;

// Defined here because destroying fSizes needs the complete SizeTables, which the header only
// declares.
QV_GlyphAdvanceCache::~QV_GlyphAdvanceCache() = default;

// Keeps fSizes in order of use, so the entry dropped from the back of a full list is the one
// unused for longest.
QV_GlyphAdvanceCache::SizeTables& QV_GlyphAdvanceCache::TablesFor(FT_Face face)
{
    auto found = std::find_if(fSizes.begin(), fSizes.end(),
                              [face](const std::unique_ptr<SizeTables>& tables) { return tables->Matches(face); });
    if (found == fSizes.end()) {
        if (fSizes.size() >= kMaxSizes)
            fSizes.pop_back();
        fSizes.insert(fSizes.begin(), std::make_unique<SizeTables>(face));
    } else if (found != fSizes.begin()) {
        // Moves one entry to the front and keeps the order of the others: A, B, C with C found
        // becomes C, A, B. Only pointers move, not the tables.
        std::rotate(fSizes.begin(), found, found + 1);
    }
    return *fSizes.front();
}

int32_t QV_GlyphAdvanceCache::TextWidth(FT_Face face, const char32_t* codePoints, size_t count)
{
    if (!face || !face->size)
        return 0;
    SizeTables& tables = TablesFor(face);
    const bool hasKerning = FT_HAS_KERNING(face);
    int32_t width = 0;
    FT_UInt previous = 0;
    for (size_t i = 0; i < count; ++i) {
        const GlyphMeasure& measure = tables.Measure(face, codePoints[i]);
        if (hasKerning && previous != 0 && measure.index != 0)
            width += tables.Kerning(face, previous, measure.index);
        // A glyph that fails to load leaves previous alone, so the next one is kerned against the
        // last glyph that loaded. A loaded glyph 0 sets previous to 0, which turns kerning off for
        // the next pair.
        if (measure.loaded) {
            width += measure.advance;
            previous = measure.index;
        }
    }
    return width;
}

int32_t QV_GlyphAdvanceCache::Kerning(FT_Face face, uint32_t previous, uint32_t glyph)
{
    if (!face || !face->size || !FT_HAS_KERNING(face) || previous == 0 || glyph == 0)
        return 0;
    return TablesFor(face).Kerning(face, previous, glyph);
}
