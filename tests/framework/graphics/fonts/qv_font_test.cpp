// Fonts: the built-in bitmap fonts' metrics and drawing, glyph blending at every depth, FreeType faces.
#include "framework/graphics/fonts/qv_font.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/text/utf_conversion.h"
#include "framework/graphics/fonts/builtinfontdata.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/images/qv_palette.h"
#include "tests/support/test_images.h"

namespace {

// Tests QV_Font from its metric tables up to the drawn pixels. The built-in fonts are held against
// kBuiltinFontData, whose packed strip a helper here unpacks for itself; DrawGlyph gets tiny
// hand-made bitmaps at each image depth; TrueType faces are checked against known metrics and
// direct FreeType calls. The fixture builds the alpha tables first, because expected values are
// read from them as well. Most drawing tests start from a one-colour image and count the pixels
// that no longer have that colour.
const char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

using test::ColorOf;
using Image = test::FilledImage;

class FontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildAlphaTables();
        ASSERT_TRUE(StartFreeType());
    }
    void TearDown() override { StopFreeType(); }
};

// The first four values belong to the whole font and repeat on its rows, the last four to one
// byte. An xOffset has no marker for "not fixed", since -1 is a real offset: the A of font 2
// starts one pixel left of the pen.
struct MetricsRow {
    int32_t font, stripWidth, lineHeight, ascent;
    int32_t byte, width, advance, xOffset; // -1 width or advance: not fixed
};

TEST_F(FontTest, BuiltinFontsHaveTheFixedMetrics)
{
    const MetricsRow rows[] = {
        { 0, 1522, 15, 11, ' ', 1, 4, 0 },  { 0, 1522, 15, 11, 'A', 8, 8, 0 },   { 0, 1522, 15, 11, 'W', 9, 11, 1 },
        { 0, 1522, 15, 11, 'i', 1, 3, 1 },  { 1, 1689, 15, 11, ' ', 1, 4, 0 },   { 1, 1689, 15, 11, 'A', 9, 9, 0 },
        { 1, 1689, 15, 11, 'W', 12, 12, 0 }, { 1, 1689, 15, 11, 'i', 2, 4, 1 },  { 2, 1768, 15, 11, 'A', 7, 8, -1 },
        { 2, 1768, 15, 11, 'W', 10, 11, 1 }, { 2, 1768, 15, 11, 'i', 4, 3, -1 }, { 2, 1768, 15, 11, 'j', -1, -1, -2 },
        { 3, 1820, 18, 13, ' ', 1, 5, 0 },  { 3, 1820, 18, 13, 'A', 9, 9, 0 },   { 3, 1820, 18, 13, 'W', 13, 13, 0 },
        { 4, 2011, 18, 13, 'A', 10, 10, 0 }, { 4, 2011, 18, 13, 'W', 14, 14, 0 }, { 5, 2048, 18, 13, ' ', 1, 5, 0 },
        { 5, 2048, 18, 13, 'A', 8, 8, -1 }, { 5, 2048, 18, 13, 'W', 12, 12, 1 },
    };
    for (const MetricsRow& row : rows) {
        SCOPED_TRACE("font " + std::to_string(row.font) + " byte " + std::to_string(row.byte));
        const BuiltinFontData& data = kBuiltinFontData[row.font];
        EXPECT_EQ(data.stripWidth, row.stripWidth);
        std::unique_ptr<QV_Font> font(QV_Font::CreateBuiltin(row.font));
        EXPECT_EQ(font->Kind(), FONT_KIND_BITMAP);
        EXPECT_EQ(font->LineHeight(), row.lineHeight);
        EXPECT_EQ(font->Ascent(), row.ascent);
        if (row.width >= 0) {
            EXPECT_EQ(data.glyphWidths[row.byte], row.width);
        }
        if (row.advance >= 0) {
            // The pen moves by the advance, not by the width of the bitmap: the i of font 2 is 4
            // pixels wide but measures 3.
            EXPECT_EQ(font->TextWidth(std::string(1, static_cast<char>(row.byte)).c_str()), row.advance);
        }
        EXPECT_EQ(data.xOffsets[row.byte], row.xOffset);
    }
}

TEST_F(FontTest, EveryGlyphLiesInsideItsStrip)
{
    for (int32_t number = 0; number < kBuiltinFontCount; ++number) {
        const BuiltinFontData& data = kBuiltinFontData[number];
        for (int32_t byte = 0; byte < 256; ++byte) {
            EXPECT_GE(data.stripOffsets[byte], 0);
            EXPECT_GE(data.glyphWidths[byte], 1);
            // The strip's rows follow each other without a gap, so a glyph reaching past
            // stripWidth would show pixels from the start of the next row. Ending exactly at
            // stripWidth is allowed.
            EXPECT_LE(data.stripOffsets[byte] + data.glyphWidths[byte], data.stripWidth) << number << " " << byte;
        }
    }
}

TEST_F(FontTest, TextWidthAddsAdvancesAndCountsATabAsFourBlanks)
{
    std::unique_ptr<QV_Font> font(QV_Font::CreateBuiltin(0));
    EXPECT_EQ(font->TextWidth("AW"), 19);
    // A advances 8 and a blank 4, so the tab adds 4 * 4 = 16 and the sum is 24.
    EXPECT_EQ(font->TextWidth("A\t"), 24);
    EXPECT_EQ(font->TextWidth(""), 0);
    EXPECT_EQ(font->TextWidth(nullptr), 0);
    // Texts are cut to 4095 bytes.
    EXPECT_EQ(font->TextWidth(std::string(5000, 'A').c_str()), 4095 * 8);
}

TEST_F(FontTest, UnknownFontNumbersGiveFontZero)
{
    // -1 and 6 lie just outside the valid numbers 0 to 5.
    for (int32_t number : { -1, 6, 1000 }) {
        std::unique_ptr<QV_Font> font(QV_Font::CreateBuiltin(number));
        EXPECT_EQ(font->LineHeight(), 15);
        EXPECT_EQ(font->TextWidth("AW"), 19);
        EXPECT_EQ(font->FontName(), "Bitmap Font");
    }
}

// Draws one byte in white on clear black; the drawn alpha is then the glyph's coverage.
std::unique_ptr<Image> DrawByte(QV_Font& font, uint8_t byte, int32_t x, int32_t baseline)
{
    auto image = std::make_unique<Image>(24, 24, 32);
    const char text[2] = { static_cast<char>(byte), 0 };
    font.DrawText(ColorOf(255, 255, 255), image->buffer, text, x, baseline);
    return image;
}

// Compares the drawn pixels with the strip's coverage of a glyph placed at (left, top).
void ExpectGlyphAt(const Image& image, const BuiltinFontData& data, uint8_t byte, int32_t left, int32_t top)
{
    for (int32_t y = 0; y < image.buffer.height; ++y) {
        for (int32_t x = 0; x < image.buffer.width; ++x) {
            // Position inside the glyph's cell; pixels outside the cell must have stayed clear,
            // which also catches drawing beyond it.
            const int32_t column = x - left, row = y - top;
            uint32_t expected = 0;
            if (column >= 0 && column < data.glyphWidths[byte] && row >= 0 && row < data.lineHeight) {
                // Unpack the one strip byte the pixel comes from.
                int32_t target = row * data.stripWidth + data.stripOffsets[byte] + column;
                int32_t at = 0;
                uint8_t coverage = 0;
                // In the packed strip a nonzero byte is the coverage of one pixel, and a zero is
                // followed by the length of a clear run. The bytes 0, 5, 200 thus leave pixels 0
                // to 4 clear and give pixel 5 coverage 200. When the target lies within a clear
                // run, the position jumps past it, the loop ends and the coverage stays 0.
                for (int32_t i = 0; i < data.packedSize && at <= target; ++i) {
                    if (data.packedStrip[i]) {
                        if (at == target)
                            coverage = data.packedStrip[i];
                        ++at;
                    } else {
                        at += data.packedStrip[++i];
                    }
                }
                expected = coverage == 0 ? 0 : (static_cast<uint32_t>(coverage) << 24) | 0xFFFFFFu;
                // On a partly covered pixel white is mixed with the black below, so the colour
                // channels drop along with the alpha instead of staying at 255.
                if (coverage && coverage < 255) {
                    const uint32_t level = AlphaMulTable[coverage][255];
                    expected = (static_cast<uint32_t>(coverage) << 24) | (level << 16) | (level << 8) | level;
                }
            }
            // ASSERT_EQ returns from this helper only: the first wrong pixel ends the comparison,
            // but the calling test goes on.
            ASSERT_EQ(image.Pixel32(x, y), expected) << "pixel " << x << "," << y;
        }
    }
}

TEST_F(FontTest, ByteTwoHundredDrawsItsOwnGlyphAtPenPlusOffset)
{
    std::unique_ptr<QV_Font> font(QV_Font::CreateBuiltin(0));
    const auto image = DrawByte(*font, 200, 5, 14);
    EXPECT_GT(image->CountOthers(), 10);
    // The cell's top row is the baseline less the ascent, 14 - 11 = 3, and its left edge is the
    // pen plus the glyph's own offset.
    ExpectGlyphAt(*image, kBuiltinFontData[0], 200, 5 + kBuiltinFontData[0].xOffsets[200], 14 - 11);
    // Byte 200 is negative where char is signed, so it finds its advance only if it is read as
    // unsigned.
    EXPECT_EQ(font->TextWidth("\xC8"), kBuiltinFontData[0].advances[200]);
}

TEST_F(FontTest, ControlBytesAllDrawTheSameEmptyBox)
{
    std::unique_ptr<QV_Font> font(QV_Font::CreateBuiltin(0));
    // One byte from each of the two control ranges, 0 to 31 and 127 to 159.
    const auto one = DrawByte(*font, 1, 2, 14), other = DrawByte(*font, 130, 2, 14);
    EXPECT_GT(one->CountOthers(), 10);
    EXPECT_TRUE(one->SamePixels(*other));
    // A box: its centre is empty.
    const int32_t left = 2 + kBuiltinFontData[0].xOffsets[1];
    // The cell begins at row 3, so image row 10 is its row 7, the middle of 15.
    EXPECT_EQ(one->Pixel32(left + kBuiltinFontData[0].glyphWidths[1] / 2, 14 - 4), 0u);
    EXPECT_EQ(kBuiltinFontData[0].stripOffsets[1], kBuiltinFontData[0].stripOffsets[130]);
}

TEST_F(FontTest, EveryFontGivesAllControlBytesAndOnlyThemTheBoxGlyph)
{
    for (int32_t number = 0; number < kBuiltinFontCount; ++number) {
        const BuiltinFontData& data = kBuiltinFontData[number];
        for (int32_t byte = 0; byte < 256; ++byte) {
            const bool control = byte < 32 || (byte >= 127 && byte < 160);
            const bool box = data.stripOffsets[byte] == data.stripOffsets[1] &&
                             data.glyphWidths[byte] == data.glyphWidths[1] &&
                             data.advances[byte] == data.advances[1] && data.xOffsets[byte] == data.xOffsets[1];
            // Comparing the two flags checks both directions: a control byte with a glyph of its
            // own fails, and so does a printable byte that shares the box.
            EXPECT_EQ(control, box) << "font " << number << " byte " << byte;
        }
    }
}

TEST_F(FontTest, TextAboveTheImageOrRightOfItDrawsNothing)
{
    std::unique_ptr<QV_Font> font(QV_Font::CreateBuiltin(0));
    // A cell reaches from 11 rows above the baseline to 3 below it, so baseline -5 puts it on rows
    // -16 to -2.
    EXPECT_EQ(DrawByte(*font, 'g', 2, -5)->CountOthers(), 0);
    EXPECT_EQ(DrawByte(*font, 'g', 24, 14)->CountOthers(), 0);
    // Baseline 35 puts the cell's top on row 24, the first one below the image.
    EXPECT_EQ(DrawByte(*font, 'g', 2, 24 + 11)->CountOthers(), 0);
}

TEST_F(FontTest, TextNearTheTopDrawsOnlyTheLowerRowsOfItsCell)
{
    // Baseline 1: the cell spans rows -10 .. 4, so strip rows 10 to 14 land on rows 0 to 4.
    std::unique_ptr<QV_Font> font(QV_Font::CreateBuiltin(0));
    const auto image = DrawByte(*font, 'g', 3, 1);
    EXPECT_GT(image->CountOthers(), 0);
    ExpectGlyphAt(*image, kBuiltinFontData[0], 'g', 3 + kBuiltinFontData[0].xOffsets[int('g')], 1 - 11);
}

TEST_F(FontTest, AntiAliasedEdgesTakeTheirCoverageAsAlphaEvenOverSolidPixels)
{
    std::unique_ptr<QV_Font> font(QV_Font::CreateBuiltin(0));
    Image image(24, 24, 32, ColorOf(0, 0, 255));
    font->DrawText(ColorOf(255, 0, 0), image.buffer, "O", 4, 14);
    int partial = 0;
    for (int32_t y = 0; y < 24; ++y) {
        for (int32_t x = 0; x < 24; ++x) {
            const uint32_t value = image.Pixel32(x, y);
            const uint32_t alpha = value >> 24;
            // Untouched blue and fully covered red both have alpha 255, so a lower alpha marks a
            // glyph edge, and that alpha is the coverage itself.
            if (alpha != 255) {
                ++partial;
                // Red gets the covered share and blue the rest: at coverage 128 the two weights
                // are 128 and 127.
                EXPECT_EQ((value >> 16) & 0xFF, AlphaMulTable[alpha][255]) << x << "," << y;
                EXPECT_EQ(value & 0xFF, AlphaMulTable[255 - alpha][255]) << x << "," << y;
            }
        }
    }
    // Without an edge pixel the checks in the loop would never have run.
    EXPECT_GT(partial, 0);
}

// Both pixel values are raw, in the bit layout of the depth they belong to.
struct GlyphCase {
    int32_t depth;
    uint8_t coverage;
    uint32_t before;
    uint32_t after;
};

TEST_F(FontTest, DrawGlyphBlendsIntoEveryDepth)
{
    // Colour (255, 128, 0) over the given pixel.
    const uint8_t half = 128;
    // At 16 bits the channels hold 5, 6 and 5 bits, at 15 bits 5 each, so green 128 becomes 128 >>
    // 2 = 32 in one and 128 >> 3 = 16 in the other. The old blue 0x1F widens to 31 << 3 = 248
    // before it is mixed, which is why the half-covered cases weigh 248 and not 255. Coverage 0
    // must leave the pixel as it was, its alpha included.
    const GlyphCase cases[] = {
        { 32, 255, 0x80102030u, 0xFFFF8000u },
        { 32, half, 0xFF0000FFu, (128u << 24) | (uint32_t(AlphaMulTable[half][255]) << 16) |
                                     (uint32_t(AlphaMulTable[half][128]) << 8) | AlphaMulTable[127][255] },
        { 32, 0, 0x12345678u, 0x12345678u },
        { 16, 255, 0x001F, (31 << 11) | (32 << 5) },
        { 16, half, 0x001F, (uint32_t(AlphaMulTable[half][255] >> 3) << 11) |
                                (uint32_t(AlphaMulTable[half][128] >> 2) << 5) | (AlphaMulTable[127][248] >> 3) },
        { 15, 255, 0x001F, (31 << 10) | (16 << 5) },
        { 15, half, 0x001F, (uint32_t(AlphaMulTable[half][255] >> 3) << 10) |
                                (uint32_t(AlphaMulTable[half][128] >> 3) << 5) | (AlphaMulTable[127][248] >> 3) },
        { 8, 255, 0, DefaultPaletteIndex(ColorOf(255, 128, 0)) },
    };
    for (const GlyphCase& c : cases) {
        Image image(3, 3, c.depth);
        image.FillRaw(c.before);
        const uint8_t bits[1] = { c.coverage };
        // The top row is the first argument, while the left column comes after the image. The
        // bitmap gives its width, rows and bytes per row; the last flag tells one-bit pixels from
        // whole coverage bytes.
        QV_Font::DrawGlyph(1, ColorOf(255, 128, 0), QV_GlyphBitmap{ bits, 1, 1, 1 }, image.buffer, 1, false);
        EXPECT_EQ(image.Raw(1, 1), c.after) << "depth " << c.depth << " coverage " << int(c.coverage);
        // The pixel to the left must keep its value, which matters where several bytes make up one
        // pixel.
        EXPECT_EQ(image.Raw(0, 1), c.before);
    }
}

TEST_F(FontTest, EightBitPixelsBlendThroughTheDefaultPalette)
{
    Image image(1, 1, 8, ColorOf(0, 0, 255));
    const uint8_t bits[1] = { 128 };
    QV_Font::DrawGlyph(0, ColorOf(255, 0, 0), QV_GlyphBitmap{ bits, 1, 1, 1 }, image.buffer, 0, false);
    const rgb_color mixed = GetImagePixel(image.buffer, 0, 0);
    // The result is a palette entry, not the exact mix, so the test asks only that a clear part of
    // both colours is left.
    EXPECT_GT(mixed.r, 64);
    EXPECT_GT(mixed.b, 64);
}

TEST_F(FontTest, OneBitGlyphsDrawOnlyIntoThirtyTwoBitImages)
{
    const uint8_t bits[2] = { 0xA0, 0x40 }; // rows: 1 0 1, 0 1 0
    Image image(4, 3, 32);
    // The colour's fourth value, 3, has no effect here: set bits are written with alpha 255. The
    // highest bit of a byte is the leftmost pixel, and each row starts on a new byte.
    QV_Font::DrawGlyph(0, ColorOf(0, 255, 0, 3), QV_GlyphBitmap{ bits, 3, 2, 1 }, image.buffer, 0, true);
    EXPECT_EQ(image.Pixel32(0, 0), 0xFF00FF00u);
    EXPECT_EQ(image.Pixel32(1, 0), 0u);
    EXPECT_EQ(image.Pixel32(2, 0), 0xFF00FF00u);
    EXPECT_EQ(image.Pixel32(1, 1), 0xFF00FF00u);
    EXPECT_EQ(image.CountOthers(), 3);

    Image small(4, 3, 16);
    QV_Font::DrawGlyph(0, ColorOf(0, 255, 0), QV_GlyphBitmap{ bits, 3, 2, 1 }, small.buffer, 0, true);
    EXPECT_EQ(small.Word(0, 0), 0);
}

TEST_F(FontTest, DrawGlyphClipsToTheImageOnEverySide)
{
    uint8_t bits[25];
    std::memset(bits, 255, sizeof bits);
    // The glyph is 5 by 5 and the image 4 by 4: -3 leaves two columns or rows visible, 2 cuts the
    // far side, while -10 and 4 miss the image. The huge values strain the clipping arithmetic.
    for (int32_t left : { -3, -10, 2, 4, 1000000000, -2000000000 }) {
        for (int32_t top : { -3, -10, 2, 4, 2000000000, -2000000000 }) {
            Image image(4, 4, 32);
            QV_Font::DrawGlyph(top, ColorOf(255, 255, 255), QV_GlyphBitmap{ bits, 5, 5, 5 }, image.buffer, left, false);
            // The sums are done in 64 bits so that the expectation itself cannot overflow. With
            // left -3 and top 2, columns 0 and 1 and rows 2 and 3 are covered, which makes 4
            // pixels.
            auto covers = [](int64_t at, int64_t start) { return at >= start && at < start + 5; };
            int expected = 0;
            for (int32_t y = 0; y < 4; ++y) {
                for (int32_t x = 0; x < 4; ++x)
                    expected += covers(x, left) && covers(y, top);
            }
            EXPECT_EQ(image.CountOthers(), expected) << left << "," << top;
        }
    }
}

TEST_F(FontTest, FreeTypeFacesOpenWithTheirNamesAndMeasureAtTwelvePixels)
{
    std::unique_ptr<QV_Font> font(QV_Font::OpenTrueType(kDejaVuSans, 0));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Kind(), FONT_KIND_FREETYPE);
    EXPECT_EQ(font->FontName(), "DejaVu Sans Book");
    EXPECT_NE(font->Face(), nullptr);
    // DejaVu Sans: ascender 1901 and height 2384 units of 2048 per em.
    EXPECT_EQ(font->Ascent(), 11);
    // 2384 * 12 / 2048 is 13.97, so the height is cut to whole pixels and not rounded. The later
    // heights follow the same rule: 37.25 gives 37 at 32 pixels, and 27.94 gives 27 at 24.
    EXPECT_EQ(font->LineHeight(), 13);
    const int32_t twelve = font->TextWidth("Hello");
    EXPECT_GT(twelve, 20);
    font->SetCharSize(24); // 24 points at 96 dots per inch: 32 pixels
    // The size grows from 12 to 32 pixels, about 2.7 times, so asking for more than double leaves
    // room for the rounding of single advances.
    EXPECT_GT(font->TextWidth("Hello"), twelve * 2);
    EXPECT_EQ(font->LineHeight(), 37);
    font->SetPixelSize(24);
    EXPECT_EQ(font->LineHeight(), 27);
    font->SetPixelSize(0);
    // A size of zero must really shrink the font; keeping the earlier size would still give 27.
    EXPECT_LE(font->LineHeight(), 2);
    font->SetCharSize(0);
    EXPECT_LE(font->LineHeight(), 2);
}

TEST_F(FontTest, FacesThatDoNotOpenGiveNoFont)
{
    EXPECT_EQ(QV_Font::OpenTrueType("/nonexistent/font.ttf", 0), nullptr);
    // The file holds a single face, number 0. A negative number makes FreeType merely probe a
    // file, so it must not yield a font either.
    EXPECT_EQ(QV_Font::OpenTrueType(kDejaVuSans, 1), nullptr);
    EXPECT_EQ(QV_Font::OpenTrueType(kDejaVuSans, -1), nullptr);
    EXPECT_EQ(QV_Font::OpenTrueType(nullptr, 0), nullptr);
    StopFreeType();
    EXPECT_EQ(QV_Font::OpenTrueType(kDejaVuSans, 0), nullptr);
    // Starts the library again so that the stop in TearDown has a start to match.
    ASSERT_TRUE(StartFreeType());
}

TEST_F(FontTest, IllegalUtf8MeasuresZeroAndTheFontStaysUsableFromAnotherThread)
{
    std::unique_ptr<QV_Font> font(QV_Font::OpenTrueType(kDejaVuSans, 0));
    ASSERT_NE(font, nullptr);
    // The byte C0 can never occur in valid UTF-8, so the conversion fails and the whole text
    // counts as zero wide.
    EXPECT_EQ(font->TextWidth("\xC0"), 0);
    int32_t width = -1;
    // If the failed measure had left the font locked, this thread would wait for ever. The same
    // thread might not notice, as some locks let their holder in again.
    std::thread other([&] { width = font->TextWidth("AB"); });
    other.join();
    EXPECT_GT(width, 0);

    Image image(20, 20, 32);
    font->DrawText(ColorOf(255, 255, 255), image.buffer, "\xC0", 2, 14);
    EXPECT_EQ(image.CountOthers(), 0);
}

TEST_F(FontTest, TextAtTheEndsOfTheCoordinateRangeDrawsNothing)
{
    // Pens and rows near the int limits must not overflow on their way off the image.
    std::unique_ptr<QV_Font> italic(QV_Font::CreateBuiltin(2));
    std::unique_ptr<QV_Font> face(QV_Font::OpenTrueType(kDejaVuSans, 0));
    ASSERT_NE(face, nullptr);
    const int32_t low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max();
    // Each position strains another sum: the pen plus a negative offset, the pen plus the
    // advances, the baseline less the ascent, and the baseline plus the rows below it.
    const int32_t positions[][2] = { { low, 10 }, { high - 2, 10 }, { 2, low + 1 }, { 2, high - 2 }, { low, low } };
    for (QV_Font* font : { italic.get(), face.get() }) {
        for (const auto& at : positions) {
            Image image(20, 20, 32);
            font->DrawText(ColorOf(255, 255, 255), image.buffer, "jAW\tjjj", at[0], at[1]);
            EXPECT_EQ(image.CountOthers(), 0) << font->FontName().Buffer() << " at " << at[0] << ", " << at[1];
        }
    }
}

TEST_F(FontTest, LongFaceTextsAreCutAtACharacterBoundary)
{
    std::unique_ptr<QV_Font> font(QV_Font::OpenTrueType(kDejaVuSans, 0));
    ASSERT_NE(font, nullptr);
    std::string text;
    for (int32_t i = 0; i < 3000; ++i)
        text += "\xC3\xA9"; // é
    // Each é takes two bytes, so the limit of 4095 bytes holds 2047 whole ones and half of
    // another. Had the half been kept, the text would be illegal UTF-8 and measure 0.
    EXPECT_EQ(font->TextWidth(text.c_str()), 2047 * font->TextWidth("\xC3\xA9"));
}

// Measuring by loading every glyph, as the font did before it kept advances: the cached
// measure must give exactly this. The caller holds the font's lock.
int32_t WidthByLoadingEveryGlyph(FT_Face face, const std::string& text)
{
    // A code point takes at least one byte of UTF-8, so one entry per byte is always enough.
    std::vector<char32_t> codePoints(text.size());
    const uint8_t* source = reinterpret_cast<const uint8_t*>(text.data());
    char32_t* target = codePoints.data();
    // The conversion moves target to the end of what it wrote, and the loop below stops there.
    if (ConvertUtf8ToUtf32(&source, source + text.size(), &target, target + text.size()) != CONVERSION_OK)
        return 0;
    int32_t width = 0;
    FT_UInt previous = 0;
    for (const char32_t* c = codePoints.data(); c < target; ++c) {
        const FT_UInt glyph = FT_Get_Char_Index(face, *c);
        FT_Vector delta;
        // Index 0 is the glyph for missing characters as well as the starting value, so neither
        // the first glyph nor one beside a missing character is kerned.
        if (FT_HAS_KERNING(face) && previous && glyph
            && FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &delta) == 0)
            width += static_cast<int32_t>(delta.x / 64);
        if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0) {
            width += static_cast<int32_t>(face->glyph->advance.x / 64);
            // A glyph that fails to load adds no advance and does not become the left partner of
            // the next pair.
            previous = glyph;
        }
    }
    return width;
}

// Advances and kerning are kept per size: every size change, through the font or straight
// on the face, must measure as loading the glyphs at that size does, also when an earlier
// size comes back after more sizes than the cache keeps.
TEST_F(FontTest, CachedFaceMeasuresMatchLoadingEveryGlyphAtEverySize)
{
    const char* const faces[] = { "DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSerif.ttf" };
    // The texts cover kerning pairs, characters of two and three bytes, missing glyphs, control
    // bytes, an empty text and an illegal one. One literal is split after \x01 because the c
    // behind it is a hex digit and would be read as part of the escape.
    const std::string texts[] = {
        "Layer settings: Blur radius (frames)", "AVATAR WAVE Ty Yo LT P. F, To", "fi ffl \xC3\xA9t\xC3\xA9 \xC3\x85ngstr\xC3\xB6m",
        "\xE2\x82\xAC \xE2\x80\x94 \xCE\xA9\xCE\xB1", "\xE6\xBC\xA2\xE5\xAD\x97 A\xE6\xBC\xA2V", // no glyph: index 0
        "a\tb\x01" "c", "", "\xC0", "WAWAWAWAWAWAWAWAWAWAWAWAWAWAWA",
    };
    // With onTheFace set, the size is changed through FreeType itself, so the font is not told and
    // has to notice it when it next measures.
    struct SizeStep {
        bool pixels;
        int32_t value;
        bool onTheFace;
    };
    // 9 points at 96 dots per inch are 12 pixels, so the second step arrives at the first step's
    // size by the other route. The last step sets 12 pixels on the face right after 14 points.
    const SizeStep steps[] = {
        { true, 12, false }, { false, 9, false }, { false, 11, false }, { true, 7, false }, { true, 40, false },
        { false, 9, false }, { true, 13, true },  { true, 12, false },  { false, 14, false }, { true, 12, true },
    };
    bool sawKerning = false;
    for (const char* name : faces) {
        std::unique_ptr<QV_Font> font(
            QV_Font::OpenTrueType((std::string("/usr/share/fonts/truetype/dejavu/") + name).c_str(), 0));
        ASSERT_NE(font, nullptr) << name;
        // FT_HAS_KERNING reports only a kerning table that FT_Get_Kerning can read, and not every
        // face needs to have one.
        sawKerning = sawKerning || FT_HAS_KERNING(font->Face());
        for (const SizeStep& step : steps) {
            if (step.onTheFace) {
                font->Lock();
                FT_Set_Pixel_Sizes(font->Face(), 0, static_cast<FT_UInt>(step.value));
                font->Unlock();
            } else if (step.pixels) {
                font->SetPixelSize(step.value);
            } else {
                font->SetCharSize(step.value);
            }
            // The first round may have to fill the cache, the second finds the values kept; both
            // must match.
            for (int32_t round = 0; round < 2; ++round) {
                for (const std::string& text : texts) {
                    const int32_t measured = font->TextWidth(text.c_str());
                    font->Lock();
                    const int32_t expected = WidthByLoadingEveryGlyph(font->Face(), text);
                    font->Unlock();
                    ASSERT_EQ(measured, expected) << name << " size " << step.value << " text " << text;
                }
            }
        }
    }
    EXPECT_TRUE(sawKerning) << "no face with a kerning table: kerning went untested";
}

TEST_F(FontTest, FaceTextDrawsCoverageAtThePen)
{
    std::unique_ptr<QV_Font> font(QV_Font::OpenTrueType(kDejaVuSans, 0));
    ASSERT_NE(font, nullptr);
    Image image(40, 20, 32);
    font->DrawText(ColorOf(255, 255, 255), image.buffer, "Ty", 2, 14);
    EXPECT_GT(image.CountOthers(), 20);
    // The start values lie at the far ends, so an image with nothing drawn fails the checks below.
    int leftmost = 40, lowest = 0;
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            if (image.Pixel32(x, y)) {
                leftmost = x < leftmost ? x : leftmost;
                lowest = y > lowest ? y : lowest;
            }
        }
    }
    // The pen is at 2, and the T may begin a pixel to either side of it, depending on its bearing
    // and hinting.
    EXPECT_GE(leftmost, 1);
    EXPECT_LE(leftmost, 3);
    EXPECT_GT(lowest, 14); // the descender of y
}

} // namespace
