// Generates framework/graphics/builtinfontdata.cpp: the six built-in bitmap fonts, rendered with FreeType.
//
// The fonts' metrics (strip width, line height, ascent and a few glyphs' width, advance and
// x offset) are fixed by the program; every other glyph takes the metrics of the typeface.
// Glyphs whose width is fixed are scaled horizontally to fill exactly that many columns. Byte
// values 32 to 126 and 160 to 255 are ISO 8859-1; 0 to 31 and 127 to 159 share one empty box.
//
// Build and run from the repository root (the DejaVu fonts are freely licensed; the oblique
// face comes with fonts-dejavu-extra):
//   g++ -std=c++17 -O2 $(pkg-config --cflags freetype2) tools/make_builtin_fonts.cpp
//       $(pkg-config --libs freetype2) -o /tmp/make_builtin_fonts   (one line)
//   /tmp/make_builtin_fonts /usr/share/fonts/truetype/dejavu > framework/graphics/builtinfontdata.cpp
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct FixedGlyph {
    int byte;
    int width;   // -1: the typeface's
    int advance; // -1: the typeface's
    int xOffset;
};

struct FontSpec {
    const char* file;
    int pixelSize;
    int stripWidth;
    int lineHeight;
    int ascent;
    std::vector<FixedGlyph> fixed;
};

const int kBlank = ' ';

const FontSpec kFonts[6] = {
    { "DejaVuSans.ttf", 11, 1522, 15, 11,
      { { kBlank, 1, 4, 0 }, { 'A', 8, 8, 0 }, { 'W', 9, 11, 1 }, { 'i', 1, 3, 1 } } },
    { "DejaVuSans-Bold.ttf", 11, 1689, 15, 11,
      { { kBlank, 1, 4, 0 }, { 'A', 9, 9, 0 }, { 'W', 12, 12, 0 }, { 'i', 2, 4, 1 } } },
    { "DejaVuSans-Oblique.ttf", 11, 1768, 15, 11,
      { { kBlank, 1, -1, 0 }, { 'A', 7, 8, -1 }, { 'W', 10, 11, 1 }, { 'i', 4, 3, -1 }, { 'j', -1, -1, -2 } } },
    { "DejaVuSans.ttf", 13, 1820, 18, 13,
      { { kBlank, 1, 5, 0 }, { 'A', 9, 9, 0 }, { 'W', 13, 13, 0 } } },
    { "DejaVuSans-Bold.ttf", 13, 2011, 18, 13,
      { { kBlank, 1, -1, 0 }, { 'A', 10, 10, 0 }, { 'W', 14, 14, 0 } } },
    { "DejaVuSans-Oblique.ttf", 13, 2048, 18, 13,
      { { kBlank, 1, 5, 0 }, { 'A', 8, 8, -1 }, { 'W', 12, 12, 1 } } },
};

struct Glyph {
    int width = 1;
    int advance = 0;
    int xOffset = 0;
    std::vector<uint8_t> coverage; // lineHeight rows of width bytes
};

const FixedGlyph* FindFixed(const FontSpec& spec, int byte)
{
    for (const FixedGlyph& fixed : spec.fixed) {
        if (fixed.byte == byte)
            return &fixed;
    }
    return nullptr;
}

bool IsBoxByte(int byte)
{
    return byte < 32 || (byte >= 127 && byte <= 159);
}

// An empty rectangle as tall as a capital letter and half an em wide.
Glyph MakeBox(const FontSpec& spec)
{
    Glyph glyph;
    const int height = static_cast<int>(std::lround(spec.pixelSize * 0.73));
    glyph.width = spec.pixelSize / 2;
    glyph.advance = glyph.width + 2;
    glyph.xOffset = 1;
    glyph.coverage.assign(static_cast<size_t>(glyph.width * spec.lineHeight), 0);
    const int top = spec.ascent - height;
    for (int y = top; y < spec.ascent; ++y) {
        for (int x = 0; x < glyph.width; ++x) {
            const bool edge = y == top || y == spec.ascent - 1 || x == 0 || x == glyph.width - 1;
            glyph.coverage[static_cast<size_t>(y * glyph.width + x)] = edge ? 255 : 0;
        }
    }
    return glyph;
}

bool RenderGlyph(FT_Library library, FT_Face face, const FontSpec& spec, int byte, Glyph& glyph)
{
    const int codePoint = byte == 160 ? ' ' : byte; // the no-break space looks like the blank
    if (FT_Load_Char(face, static_cast<FT_ULong>(codePoint), FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT))
        return false;
    FT_Outline& outline = face->glyph->outline;
    const FixedGlyph* fixed = FindFixed(spec, byte == 160 ? kBlank : byte);
    glyph.advance = static_cast<int>(std::lround(face->glyph->advance.x / 64.0));
    if (fixed && fixed->advance >= 0)
        glyph.advance = fixed->advance;

    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    const bool empty = outline.n_points == 0 || box.xMax <= box.xMin;
    int left = empty ? 0 : static_cast<int>(std::floor(box.xMin / 64.0));
    int right = empty ? 1 : static_cast<int>(std::ceil(box.xMax / 64.0));
    glyph.width = right - left < 1 ? 1 : right - left;
    glyph.xOffset = left;
    if (fixed) {
        glyph.xOffset = fixed->xOffset;
        if (fixed->width > 0)
            glyph.width = fixed->width;
    }
    glyph.coverage.assign(static_cast<size_t>(glyph.width * spec.lineHeight), 0);
    if (empty)
        return true;

    // Place the outline: its left edge on column 0 (scaled to the fixed width when there is
    // one), its baseline lineHeight - ascent rows above the bottom of the cell.
    if (fixed && fixed->width > 0) {
        const double scale = fixed->width * 64.0 / static_cast<double>(box.xMax - box.xMin);
        for (int i = 0; i < outline.n_points; ++i)
            outline.points[i].x = static_cast<FT_Pos>(std::lround((outline.points[i].x - box.xMin) * scale));
    } else {
        FT_Outline_Translate(&outline, -static_cast<FT_Pos>(left) * 64, 0);
    }
    FT_Outline_Translate(&outline, 0, static_cast<FT_Pos>(spec.lineHeight - spec.ascent) * 64);

    FT_Bitmap bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    bitmap.width = static_cast<unsigned>(glyph.width);
    bitmap.rows = static_cast<unsigned>(spec.lineHeight);
    bitmap.pitch = glyph.width;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    bitmap.num_grays = 256;
    bitmap.buffer = glyph.coverage.data();
    return FT_Outline_Get_Bitmap(library, &outline, &bitmap) == 0;
}

// One table of 256 integers, 16 a line, as an initialiser.
std::string IntTable(const char* name, const int* values)
{
    std::string text = std::string("        /* ") + name + " */ {";
    for (int i = 0; i < 256; ++i) {
        char value[32];
        std::snprintf(value, sizeof value, "%s%d", i == 0 ? "\n            " : (i % 16 ? ", " : ",\n            "),
                      values[i]);
        text += value;
    }
    return text + " },\n";
}

std::vector<uint8_t> Pack(const std::vector<uint8_t>& strip)
{
    std::vector<uint8_t> packed;
    for (size_t i = 0; i < strip.size();) {
        if (strip[i] != 0) {
            packed.push_back(strip[i++]);
            continue;
        }
        size_t run = 0;
        while (i < strip.size() && strip[i] == 0 && run < 255) {
            ++run;
            ++i;
        }
        packed.push_back(0);
        packed.push_back(static_cast<uint8_t>(run));
    }
    return packed;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder of the DejaVu fonts>\n", argv[0]);
        return 2;
    }
    FT_Library library;
    if (FT_Init_FreeType(&library)) {
        std::fprintf(stderr, "FreeType did not start\n");
        return 1;
    }
    std::string strips;
    std::string tables;
    for (int number = 0; number < 6; ++number) {
        const FontSpec& spec = kFonts[number];
        const std::string path = std::string(argv[1]) + "/" + spec.file;
        FT_Face face;
        if (FT_New_Face(library, path.c_str(), 0, &face) || FT_Set_Pixel_Sizes(face, 0, spec.pixelSize)) {
            std::fprintf(stderr, "cannot open %s\n", path.c_str());
            return 1;
        }
        Glyph glyphs[256];
        const Glyph box = MakeBox(spec);
        for (int byte = 0; byte < 256; ++byte) {
            if (IsBoxByte(byte))
                glyphs[byte] = box;
            else if (!RenderGlyph(library, face, spec, byte, glyphs[byte])) {
                std::fprintf(stderr, "font %d: byte %d did not render\n", number, byte);
                return 1;
            }
        }
        FT_Done_Face(face);

        // Lay the glyphs side by side; the box bytes all share one copy.
        int offsets[256], widths[256], advances[256], xOffsets[256];
        int column = 0, boxColumn = -1;
        for (int byte = 0; byte < 256; ++byte) {
            const bool sharedBox = IsBoxByte(byte);
            if (sharedBox && boxColumn >= 0) {
                offsets[byte] = boxColumn;
            } else {
                offsets[byte] = column;
                if (sharedBox)
                    boxColumn = column;
                column += glyphs[byte].width;
            }
            widths[byte] = glyphs[byte].width;
            advances[byte] = glyphs[byte].advance;
            xOffsets[byte] = glyphs[byte].xOffset;
        }
        if (column > spec.stripWidth) {
            std::fprintf(stderr, "font %d needs %d columns, has %d\n", number, column, spec.stripWidth);
            return 1;
        }
        std::vector<uint8_t> strip(static_cast<size_t>(spec.stripWidth * spec.lineHeight), 0);
        for (int byte = 0; byte < 256; ++byte) {
            if (IsBoxByte(byte) && offsets[byte] != boxColumn)
                continue;
            for (int y = 0; y < spec.lineHeight; ++y) {
                for (int x = 0; x < widths[byte]; ++x)
                    strip[static_cast<size_t>(y * spec.stripWidth + offsets[byte] + x)] =
                        glyphs[byte].coverage[static_cast<size_t>(y * widths[byte] + x)];
            }
        }
        const std::vector<uint8_t> packed = Pack(strip);
        char line[64];
        std::snprintf(line, sizeof line, "const uint8_t kStrip%d[%zu] = {", number, packed.size());
        strips += line;
        for (size_t i = 0; i < packed.size(); ++i) {
            std::snprintf(line, sizeof line, "%s%u", i == 0 ? "\n    " : (i % 24 ? "," : ",\n    "), packed[i]);
            strips += line;
        }
        strips += "\n};\n\n";
        std::fprintf(stderr, "font %d: %d of %d columns used, %zu packed bytes\n", number, column, spec.stripWidth,
                     packed.size());

        char head[160];
        std::snprintf(head, sizeof head, "    { %d, %d, %d,\n", spec.stripWidth, spec.lineHeight, spec.ascent);
        tables += head;
        tables += IntTable("strip offsets", offsets);
        tables += IntTable("glyph widths", widths);
        tables += IntTable("advances", advances);
        tables += IntTable("x offsets", xOffsets);
        std::snprintf(head, sizeof head, "        kStrip%d, %zu },\n", number, packed.size());
        tables += head;
    }
    FT_Done_FreeType(library);

    std::printf("// Generated by tools/make_builtin_fonts.cpp from the DejaVu Sans typefaces; do not edit.\n");
    std::printf("#include \"framework/graphics/builtinfontdata.h\"\n\n");
    std::printf("namespace {\n\n%s} // namespace\n\n", strips.c_str());
    std::printf("const BuiltinFontData kBuiltinFontData[kBuiltinFontCount] = {\n%s};\n", tables.c_str());
    return 0;
}
