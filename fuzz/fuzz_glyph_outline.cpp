// Glyph outlines into shapes: the input as a font file whose first glyphs are decomposed, and the
// same bytes read as a made-up outline (contour ends, points and tags) that no font check saw.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "fuzz/fuzz_input_file.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/import/glyphoutline.h"

namespace {

constexpr FT_Long kMostGlyphs = 64;

void DecomposeFontFile(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::InputFile(data, size, "ttf");
    std::unique_ptr<QV_Font> font(QV_Font::OpenTrueType(path.c_str(), 0));
    if (!font || !font->Face())
        return;
    FT_Face face = font->Face();
    for (FT_Long glyph = 0; glyph < face->num_glyphs && glyph < kMostGlyphs; ++glyph) {
        if (FT_Load_Glyph(face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0)
            continue;
        if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            continue;
        K_Mesh mesh;
        ShapeBuildOptions options(0, &mesh, -1.0f);
        DecomposeGlyphOutline(&options, face->glyph->outline);
    }
}

// Byte 0: the contour count; then one byte per contour end; the rest three bytes a point
// (x, y, tag).
void DecomposeMadeOutline(const uint8_t* data, size_t size)
{
    if (size < 1)
        return;
    const size_t contourCount = std::min<size_t>(data[0], size - 1);
    std::vector<short> contours;
    for (size_t i = 0; i < contourCount; ++i)
        contours.push_back(static_cast<short>(data[1 + i]));
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    for (size_t at = 1 + contourCount; at + 3 <= size && points.size() < 30000; at += 3) {
        points.push_back({static_cast<FT_Pos>(static_cast<int8_t>(data[at])) * 64,
                          static_cast<FT_Pos>(static_cast<int8_t>(data[at + 1])) * 64});
        tags.push_back(static_cast<char>(data[at + 2]));
    }
    FT_Outline outline{};
    outline.n_contours = static_cast<short>(contours.size());
    outline.n_points = static_cast<short>(points.size());
    outline.contours = contours.data();
    outline.points = points.data();
    outline.tags = tags.data();
    K_Mesh mesh;
    ShapeBuildOptions options(0, &mesh, 1.0f);
    DecomposeGlyphOutline(&options, outline);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartFreeType();
    if (started)
        DecomposeFontFile(data, size);
    DecomposeMadeOutline(data, size);
    return 0;
}
