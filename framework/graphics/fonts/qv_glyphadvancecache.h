// QV_GlyphAdvanceCache: a FreeType face's glyph advances and pair kerning, kept per size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct FT_FaceRec_;

// Measuring a text used to load every glyph of it, which costs microseconds per character;
// widgets measure their labels on every redraw. The cache loads each glyph once per size and
// keeps what measuring needs of it: its glyph index, whether it loaded, and its advance in
// whole pixels. Pair kerning is kept the same way. The answers are exactly those of loading.
//
// Sizes are told apart by the face's current size metrics (pixels per em and scales) and its
// character map, so any change of size, also one made directly on the face, takes effect.
// The caller holds the font's lock: the cache is used by one thread at a time.
class QV_GlyphAdvanceCache {
public:
    QV_GlyphAdvanceCache();
    ~QV_GlyphAdvanceCache();
    QV_GlyphAdvanceCache(const QV_GlyphAdvanceCache&) = delete;
    QV_GlyphAdvanceCache& operator=(const QV_GlyphAdvanceCache&) = delete;

    // The width of the code points at the face's current size: for each, the kerning with the
    // previous glyph that loaded (when both glyphs exist), then its advance when it loads.
    int32_t TextWidth(FT_FaceRec_* face, const char32_t* codePoints, size_t count);
    // The kerning of a glyph pair in whole pixels; 0 without kerning or without both glyphs.
    int32_t Kerning(FT_FaceRec_* face, uint32_t previous, uint32_t glyph);

private:
    struct SizeTables;
    SizeTables& TablesFor(FT_FaceRec_* face);

    // The most recently used size first; a handful at most.
    std::vector<std::unique_ptr<SizeTables>> fSizes;
};
