// QV_Font: measuring and drawing text with the built-in bitmap fonts and with FreeType faces.
#include "framework/graphics/fonts/qv_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/core/text/utf_conversion.h"
#include "framework/graphics/fonts/builtinfontdata.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_glyphadvancecache.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelformat.h"
#include "framework/graphics/images/qv_palette.h"
#include "framework/graphics/images/qv_pixelbuffer.h"

namespace {

constexpr uint8_t kTab = 9;
constexpr uint8_t kBlank = 32;

// The unpacked strips last until the program ends and are shared by the fonts made from them,
// which is why a font's destructor leaves its strip alone.
std::once_flag gStripOnce[kBuiltinFontCount];
std::unique_ptr<uint8_t[]> gStrips[kBuiltinFontCount];

// Unpacks a strip's zero runs once, on the first font made from it.
const uint8_t* BuiltinStrip(int32_t number)
{
    std::call_once(gStripOnce[number], [number] {
        const BuiltinFontData& data = kBuiltinFontData[number];
        const size_t size = static_cast<size_t>(data.stripWidth) * data.lineHeight;
        // The buffer starts zeroed, so a run of zeros needs no writing, just a step forward.
        gStrips[number].reset(new uint8_t[size]());
        size_t at = 0;
        // A nonzero byte stands for itself, and a zero is followed by the length of its run. The
        // bytes 7, 0, 5, 9 put 7 at position 0, leave positions 1 to 5 zero and put 9 at position
        // 6. A run that passes the end of the strip stops the loop.
        for (int32_t i = 0; i < data.packedSize && at < size; ++i) {
            if (data.packedStrip[i] != 0) {
                gStrips[number][at++] = data.packedStrip[i];
            } else if (i + 1 < data.packedSize) {
                at += data.packedStrip[++i];
            }
        }
    });
    return gStrips[number].get();
}

// Holds a font's lock for the scope.
class FontLock {
public:
    explicit FontLock(QV_Locker& lock) : fLock(lock) { fLock.Lock(); }
    ~FontLock() { fLock.Unlock(); }
    FontLock(const FontLock&) = delete;
    FontLock& operator=(const FontLock&) = delete;

private:
    QV_Locker& fLock;
};

// The length of the text cut to the limit. With whole characters set, a cut never splits a
// UTF-8 sequence: a long text must not turn illegal, and so measure 0, by being cut.
size_t CutLength(const char* text, bool wholeCharacters)
{
    size_t length = 0;
    // Counts up to one byte past the limit, which tells a text of just the limit from a longer one
    // without reading further into a very long text.
    while (length <= static_cast<size_t>(QV_Font::kMaxTextBytes) && text[length])
        ++length;
    if (length <= static_cast<size_t>(QV_Font::kMaxTextBytes))
        return length;
    length = QV_Font::kMaxTextBytes;
    // The byte at length is the first one dropped. While it is a continuation byte (binary
    // 10xxxxxx), the cut lies inside a character and moves back. If a three-byte character starts
    // one byte before the limit, the cut moves back by one and the whole character is left out.
    while (wholeCharacters && length > 0 && (static_cast<uint8_t>(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

// The text's code points; false for illegal UTF-8.
bool ToCodePoints(const char* text, std::vector<char32_t>& codePoints)
{
    const size_t length = CutLength(text, true);
    // UTF-8 never yields more code points than it has bytes, so room for one per byte is enough;
    // the surplus is trimmed after the conversion.
    codePoints.resize(length);
    const uint8_t* source = reinterpret_cast<const uint8_t*>(text);
    char32_t* target = codePoints.data();
    if (ConvertUtf8ToUtf32(&source, source + length, &target, target + length) != CONVERSION_OK)
        return false;
    codePoints.resize(static_cast<size_t>(target - codePoints.data()));
    return true;
}

// Selects the last Unicode character map, or the first map when none is Unicode.
void ChooseCharacterMap(FT_Face face)
{
    // FreeType selects a Unicode map by itself when it opens a face that has one it can use, so
    // this acts on faces left without a selection, such as some symbol fonts.
    if (face->charmap || face->num_charmaps < 1)
        return;
    FT_CharMap chosen = face->charmaps[0];
    for (int32_t i = 0; i < face->num_charmaps; ++i) {
        if (face->charmaps[i]->encoding == FT_ENCODING_UNICODE)
            chosen = face->charmaps[i];
    }
    FT_Set_Charmap(face, chosen);
}

} // namespace

// A new font is of no kind: it measures 1 and draws nothing until CreateBuiltin or OpenTrueType
// fills it in.
QV_Font::QV_Font()
    : fKind(FONT_KIND_NONE)
    , fStripWidth(0)
    , fLineHeight(0)
    , fAscent(0)
    , fStripOffsets()
    , fGlyphWidths()
    , fAdvances()
    , fXOffsets()
    , fStrip(nullptr)
    , fFace(nullptr)
{
}

QV_Font::~QV_Font()
{
    // The face is null in a bitmap font, which CloseFreeTypeFace ignores. For a FreeType font this
    // may be the last open face and so release a library already asked to stop.
    CloseFreeTypeFace(fFace);
}

QV_Font* QV_Font::CreateBuiltin(int32_t number)
{
    // An unknown number falls back to font 0, so the caller gets a usable font and never null.
    if (number < 0 || number >= kBuiltinFontCount)
        number = 0;
    const BuiltinFontData& data = kBuiltinFontData[number];
    QV_Font* font = new QV_Font;
    font->fKind = FONT_KIND_BITMAP;
    font->fStripWidth = data.stripWidth;
    font->fLineHeight = data.lineHeight;
    font->fAscent = data.ascent;
    std::memcpy(font->fStripOffsets, data.stripOffsets, sizeof font->fStripOffsets);
    std::memcpy(font->fGlyphWidths, data.glyphWidths, sizeof font->fGlyphWidths);
    std::memcpy(font->fAdvances, data.advances, sizeof font->fAdvances);
    std::memcpy(font->fXOffsets, data.xOffsets, sizeof font->fXOffsets);
    font->fStrip = BuiltinStrip(number);
    return font;
}

QV_Font* QV_Font::OpenTrueType(const char* path, int32_t faceIndex)
{
    FT_Face face = OpenFreeTypeFace(path, faceIndex);
    if (!face)
        return nullptr;
    QV_Font* font = new QV_Font;
    font->fKind = FONT_KIND_FREETYPE;
    // From here the font owns the face, and its destructor closes it.
    font->fFace = face;
    font->fMeasures = std::make_unique<QV_GlyphAdvanceCache>();
    FontLock lock(font->fLock);
    ChooseCharacterMap(face);
    // A face needs a size before its glyphs can be loaded, so it gets 12 pixels until SetCharSize
    // or SetPixelSize changes that. The width of 0 means the same as the height.
    FT_Set_Pixel_Sizes(face, 0, 12);
    return font;
}

void QV_Font::SetCharSize(int32_t points)
{
    if (fKind != FONT_KIND_FREETYPE)
        return;
    FontLock lock(fLock);
    // FreeType takes the size in 64ths of a point. At 96 dots per inch, 12 points become 12 * 96 /
    // 72 = 16 pixels.
    FT_Set_Char_Size(fFace, 0, static_cast<FT_F26Dot6>(points < 1 ? 1 : points) * 64, 96, 96);
}

void QV_Font::SetPixelSize(int32_t pixels)
{
    if (fKind != FONT_KIND_FREETYPE)
        return;
    if (pixels < 1)
        pixels = 1;
    // FreeType keeps the pixels per em in 16 bits, so larger requests end at 65535.
    if (pixels > 65534)
        pixels = 65535;
    FontLock lock(fLock);
    FT_Set_Pixel_Sizes(fFace, 0, static_cast<FT_UInt>(pixels));
}

int32_t QV_Font::TextWidth(const char* text)
{
    if (!text)
        return 0;
    switch (fKind) {
    case FONT_KIND_BITMAP: return BitmapTextWidth(text);
    case FONT_KIND_FREETYPE: return FaceTextWidth(text);
    default: return 1;
    }
}

int32_t QV_Font::BitmapTextWidth(const char* text) const
{
    const size_t length = CutLength(text, false);
    int32_t width = 0;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = static_cast<uint8_t>(text[i]);
        // Bitmap fonts treat each byte as one character and use it directly as the table index,
        // without decoding UTF-8. A tab is as wide as four blanks: 20 pixels if a blank advances
        // 5.
        width += byte == kTab ? 4 * fAdvances[kBlank] : fAdvances[byte];
    }
    return width;
}

int32_t QV_Font::FaceTextWidth(const char* text)
{
    // The lock covers the face, the advance cache and fCodePoints, a scratch buffer that measuring
    // and drawing share so that it need not be allocated for each text.
    FontLock lock(fLock);
    if (!ToCodePoints(text, fCodePoints))
        return 0;
    return fMeasures->TextWidth(fFace, fCodePoints.data(), fCodePoints.size());
}

int32_t QV_Font::Ascent()
{
    return VerticalMetric(fAscent, true);
}

int32_t QV_Font::LineHeight()
{
    return VerticalMetric(fLineHeight, false);
}

// A bitmap font's own value; a face's ascender or line spacing scaled to its current size in
// whole pixels (12 for faces that do not scale); 1 for no font.
int32_t QV_Font::VerticalMetric(int32_t bitmapValue, bool ascender)
{
    if (fKind == FONT_KIND_BITMAP)
        return bitmapValue;
    if (fKind != FONT_KIND_FREETYPE)
        return 1;
    FontLock lock(fLock);
    if (!FT_IS_SCALABLE(fFace) || !fFace->size)
        return 12;
    const FT_Short units = ascender ? fFace->ascender : fFace->height;
    // The scale turns font units into 64ths of a pixel, and the division drops the fraction. With
    // 2048 units per em at 16 pixels the scale is 0.5, so an ascender of 1900 units gives 950 /
    // 64, which is 14 pixels.
    return static_cast<int32_t>(FT_MulFix(units, fFace->size->metrics.y_scale) / 64);
}

QV_String QV_Font::FontName()
{
    if (fKind == FONT_KIND_BITMAP)
        return QV_String("Bitmap Font");
    if (fKind != FONT_KIND_FREETYPE)
        return QV_String("<Unknown Font>");
    FontLock lock(fLock);
    // FreeType leaves these names null when the font file does not supply them.
    QV_String name(fFace->family_name ? fFace->family_name : "");
    name.AppendChar(' ');
    name.Append(fFace->style_name ? fFace->style_name : "");
    return name;
}

void QV_Font::DrawText(const rgb_color& color, const QV_PixelBuffer& image, const char* text, int32_t x,
                       int32_t baselineY)
{
    if (!text || !image.pixels)
        return;
    if (fKind == FONT_KIND_BITMAP)
        DrawBitmapText(color, image, text, x, baselineY);
    else if (fKind == FONT_KIND_FREETYPE)
        DrawFaceText(color, image, text, x, baselineY);
}

void QV_Font::DrawBitmapText(const rgb_color& color, const QV_PixelBuffer& image, const char* text, int32_t x,
                             int32_t baselineY) const
{
    // In 64 bits: positions near the ends of the int range must not overflow.
    const int64_t bottom = int64_t(baselineY) + fLineHeight - fAscent;
    // Leaves early when the whole line is off the image. bottom is the row just below the line, so
    // the last test means that its top is at or below the image's end: with a line height of 12,
    // an ascent of 10 and 100 image rows, baseline 110 gives bottom 112 and top 100, and nothing
    // is drawn.
    if (x >= image.width || bottom < 0 || bottom >= int64_t(image.height) + fLineHeight)
        return;
    const size_t length = CutLength(text, false);
    int64_t pen = x;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t byte = static_cast<uint8_t>(text[i]);
        if (byte == kTab) {
            // Must match the tab width in BitmapTextWidth, or drawn text would no longer fit its
            // measured width.
            pen += 4 * fAdvances[kBlank];
            continue;
        }
        const int64_t left = pen + fXOffsets[byte];
        // Glyphs wholly left or right of the image are passed over, which also keeps left within
        // the int range for the cast below.
        if (left < image.width && left + fGlyphWidths[byte] > 0) {
            const QV_GlyphBitmap glyph = { fStrip + fStripOffsets[byte], fGlyphWidths[byte], fLineHeight, fStripWidth };
            DrawGlyph(baselineY - fAscent, color, glyph, image, static_cast<int32_t>(left), false);
        }
        // The pen moves on for undrawn glyphs too, so a text that starts left of the image enters
        // it at the right place.
        pen += fAdvances[byte];
    }
}

void QV_Font::DrawFaceText(const rgb_color& color, const QV_PixelBuffer& image, const char* text, int32_t x,
                           int32_t baselineY)
{
    // Held for the whole text, because each FT_Load_Glyph overwrites the face's single glyph slot,
    // whose bitmap is read until DrawGlyph returns.
    FontLock lock(fLock);
    if (!ToCodePoints(text, fCodePoints))
        return;
    int64_t pen = x;
    FT_UInt previous = 0;
    for (char32_t codePoint : fCodePoints) {
        const FT_UInt glyph = FT_Get_Char_Index(fFace, codePoint);
        pen += fMeasures->Kerning(fFace, previous, glyph);
        // A glyph that fails to load adds no advance and does not become the previous one, so the
        // next glyph is kerned against the last one that loaded.
        if (FT_Load_Glyph(fFace, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
            continue;
        const FT_GlyphSlot slot = fFace->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // In 64 bits: positions near the ends of the int range must not overflow. A glyph
        // wholly outside the image is passed over, so what is drawn fits the int range.
        const int64_t left = pen + slot->bitmap_left;
        // bitmap_top counts upwards from the baseline while image rows count downwards: baseline
        // 20 and a bitmap_top of 9 put the first row at 11.
        const int64_t topRow = int64_t(baselineY) - slot->bitmap_top;
        const bool inside = left < image.width && left + int64_t(bitmap.width) > 0 && topRow < image.height &&
                            topRow + int64_t(bitmap.rows) > 0;
        // A blank has an empty bitmap: nothing is drawn, but its advance below still counts.
        if (bitmap.width > 0 && bitmap.rows > 0 && bitmap.buffer && inside) {
            const int32_t pitch = bitmap.pitch;
            // A negative pitch means the buffer starts with the bottom row.
            const uint8_t* top = pitch < 0 ? bitmap.buffer - static_cast<ptrdiff_t>(pitch) * (bitmap.rows - 1)
                                           : bitmap.buffer;
            const QV_GlyphBitmap coverage = { top, static_cast<int32_t>(bitmap.width),
                                              static_cast<int32_t>(bitmap.rows), pitch };
            // Faces with embedded bitmaps can deliver one bit per pixel even though rendered
            // glyphs carry 8-bit coverage, so the pixel mode decides how DrawGlyph reads the rows.
            DrawGlyph(static_cast<int32_t>(topRow), color, coverage, image, static_cast<int32_t>(left),
                      bitmap.pixel_mode == FT_PIXEL_MODE_MONO);
        }
        // The advance comes in 64ths of a pixel and is cut to whole pixels: 480 becomes 7.
        pen += static_cast<int32_t>(slot->advance.x / 64);
        previous = glyph;
    }
}

void QV_Font::DrawGlyph(int32_t top, const rgb_color& color, const QV_GlyphBitmap& glyph, const QV_PixelBuffer& image,
                        int32_t left, bool oneBit)
{
    const int32_t depth = image.depth;
    if (!image.pixels || !glyph.bits || (depth != 32 && depth != 16 && depth != 15 && depth != 8))
        return;
    if (oneBit && depth != 32)
        return;
    // Fully covered pixels need no blending, so their finished values are worked out once, ahead
    // of the loops.
    const uint32_t solid32 = PackPixel32(rgb_color{ color.r, color.g, color.b, 255 });
    const uint16_t solid16 = depth == 16 ? PackPixel16(color) : PackPixel15(color);
    const uint8_t solidIndex = depth == 8 ? DefaultPaletteIndex(color) : 0;
    const QV_Palette* palette = depth == 8 ? &DefaultPalette() : nullptr;

    // Rows above row 0 and columns left of column 0 are skipped; drawing ends at the last ones.
    const int64_t firstRow = top < 0 ? -static_cast<int64_t>(top) : 0;
    const int64_t firstColumn = left < 0 ? -static_cast<int64_t>(left) : 0;
    const int64_t rowsLeft = static_cast<int64_t>(image.height) - top;
    const int64_t columnsLeft = static_cast<int64_t>(image.width) - left;
    // The ends are in glyph coordinates. A glyph 10 wide at left -3 in an image 100 wide draws its
    // columns 3 to 9 into image columns 0 to 6; at left 95 it draws columns 0 to 4.
    const int32_t rowEnd = static_cast<int32_t>(glyph.rows < rowsLeft ? glyph.rows : rowsLeft);
    const int32_t columnEnd = static_cast<int32_t>(glyph.width < columnsLeft ? glyph.width : columnsLeft);
    // Also catches a glyph wholly below or right of the image, whose end is then zero or negative.
    if (firstRow >= rowEnd || firstColumn >= columnEnd)
        return;
    for (int32_t row = static_cast<int32_t>(firstRow); row < rowEnd; ++row) {
        const uint8_t* source = glyph.bits + static_cast<ptrdiff_t>(row) * glyph.pitch;
        // With a negative left this place lies before column 0, but the loop starts at
        // firstColumn, which brings the first pixel written back to column 0.
        uint8_t* target = image.PixelAt(left, top + row);
        for (int32_t column = static_cast<int32_t>(firstColumn); column < columnEnd; ++column) {
            uint8_t* pixel = target + static_cast<ptrdiff_t>(column) * image.bytesPerPixel;
            if (oneBit) {
                // Eight pixels share a byte, the leftmost in the highest bit: column 10 is in byte
                // 1 under the mask 0x80 >> 2 = 0x20.
                if (source[column >> 3] & (0x80 >> (column & 7)))
                    std::memcpy(pixel, &solid32, 4);
                continue;
            }
            const uint8_t coverage = source[column];
            if (coverage == 0)
                continue;
            if (depth == 32) {
                if (coverage == 255) {
                    std::memcpy(pixel, &solid32, 4);
                    continue;
                }
                // Blended from the colour, the alpha becomes the coverage itself.
                const uint8_t* weights = AlphaMulTable[coverage];
                const uint8_t* rest = AlphaMulTable[255 - coverage];
                // The bytes lie in memory as blue, green, red, alpha. The two weights add up to
                // 255: coverage 128 takes 128 parts of the colour and 127 of what was there.
                pixel[0] = static_cast<uint8_t>(weights[color.b] + rest[pixel[0]]);
                pixel[1] = static_cast<uint8_t>(weights[color.g] + rest[pixel[1]]);
                pixel[2] = static_cast<uint8_t>(weights[color.r] + rest[pixel[2]]);
                pixel[3] = coverage;
                continue;
            }
            // The coverage takes the place of the colour's own alpha, so the blends below weigh by
            // coverage alone.
            const PackedColor weighted = PackColor(rgb_color{ color.r, color.g, color.b, coverage });
            if (depth == 8) {
                if (coverage == 255)
                    *pixel = solidIndex;
                else
                    BlendOver8(pixel, BlendSource(weighted), palette->Colors(), palette->NearestTable());
                continue;
            }
            uint16_t word;
            // Copied out and back rather than accessed through a uint16_t pointer, which keeps to
            // the language's aliasing and alignment rules for a byte buffer.
            std::memcpy(&word, pixel, 2);
            if (coverage == 255)
                word = solid16;
            else if (depth == 16)
                BlendPixel16(&word, weighted);
            else
                BlendPixel15(&word, weighted);
            std::memcpy(pixel, &word, 2);
        }
    }
}
