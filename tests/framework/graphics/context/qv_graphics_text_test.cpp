// The drawing context's text: baselines by placement code, clipping, rectangle placement, word
// wrapping and the wrapped height. Expected pictures are drawn with the font straight into a
// second image, so these tests fix where text goes, not what the glyphs look like.
#include "framework/graphics/context/qv_graphics.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/fonts/qv_font.h"
#include "tests/framework/graphics/painttestsupport.h"

using test::Bgra;
using test::ColorOf;
using test::TestImage;

namespace {

// Font 0 measures a blank as 4, "A" as 8 and "W" as 11 pixels; its ascent is 11 and its line
// height 15.
const int32_t kAscent = 11;
const int32_t kLineHeight = 15;

class GraphicsText : public test::ImageTest {
protected:
    GraphicsText() : font(QV_Font::CreateBuiltin(0)), image(120, 80), expected(120, 80)
    {
        graphics.SetTarget(&image.Buffer());
        graphics.SetColor(kColor);
        graphics.fFont = font.get();
    }

    // What the font itself draws at a pixel pen on a baseline.
    void Expect(const char* text, int32_t x, int32_t baseline)
    {
        font->DrawText(kColor, expected.Buffer(), text, x, baseline);
    }

    const rgb_color kColor = ColorOf(20, 40, 60, 255);
    std::unique_ptr<QV_Font> font;
    TestImage image;
    TestImage expected;
    QV_Graphics graphics;
};

} // namespace

TEST_F(GraphicsText, TheMetricsTheseTestsRelyOnHold)
{
    EXPECT_EQ(font->TextWidth("A"), 8);
    EXPECT_EQ(font->TextWidth(" "), 4);
    EXPECT_EQ(font->Ascent(), kAscent);
    EXPECT_EQ(font->LineHeight(), kLineHeight);
    graphics.MoveTo(2.0f, 20.0f);
    graphics.DrawText("AWA", 0);
    EXPECT_GT(test::CountPainted(image), 0);
}

TEST_F(GraphicsText, DrawTextPutsTheBaselineAtThePenOrHangsOrCentresTheText)
{
    struct Case {
        int32_t code;
        int32_t baseline;
    };
    // Hanging lowers the baseline by 11 - 11 / 8 = 10, centring by 11 / 2 - 11 / 8 = 4.
    const Case cases[] = { { 0, 30 }, { 2, 30 }, { 3, 40 }, { 4, 34 } };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.code);
        image.Fill(Bgra(0, 0, 0, 0));
        expected.Fill(Bgra(0, 0, 0, 0));
        graphics.MoveTo(5.2f, 29.6f);
        graphics.DrawText("AW", one.code);
        Expect("AW", 5, one.baseline);
        EXPECT_TRUE(image.SamePixels(expected));
    }
}

TEST_F(GraphicsText, DrawTextGoesThroughTheMatrixAndIsCutToTheClipRectangle)
{
    graphics.SetClipRect(10, 0, 30, 79);
    graphics.BeginDraw();
    graphics.Translate(3.0f, 4.0f);
    graphics.MoveTo(2.0f, 26.0f);
    graphics.DrawText("WWWW", 0);

    QV_PixelBuffer clip;
    ASSERT_EQ(PixelBufferRect(10, 0, 30, 79, false, expected.Buffer(), clip), 0);
    font->DrawText(kColor, clip, "WWWW", 5 - 10, 30);
    EXPECT_TRUE(image.SamePixels(expected));
    for (int32_t y = 0; y < image.Height(); ++y)
        EXPECT_EQ(image.Get(31, y).a, 0);
}

TEST_F(GraphicsText, TextWellOutsideTheTargetOrBehindTheEyeOrWithoutAFontDrawsNothing)
{
    graphics.MoveTo(5.0f, 80.0f + kLineHeight + 1.0f);
    graphics.DrawText("AW", 0);
    graphics.MoveTo(5.0f, -kLineHeight - 1.0f);
    graphics.DrawText("AW", 0);
    graphics.MoveTo(5.0f, 30.0f);
    graphics.fFont = nullptr;
    graphics.DrawText("AW", 0);
    graphics.DrawTextInRect("AW", QV_Rect(0, 0, 100, 50), 0, 4);
    graphics.fFont = font.get();
    QV_Matrix behind;
    behind[15] = -1.0f;
    graphics.ApplyMatrix(behind);
    graphics.DrawText("AW", 0);
    graphics.DrawTextInRect("AW", QV_Rect(0, 0, 100, 50), 0, 4);
    EXPECT_EQ(test::CountPainted(image), 0);
}

TEST_F(GraphicsText, DrawTextInRectPlacesTheTextByItsHorizontalAndVerticalCodes)
{
    const QV_Rect rect(10, 20, 109, 59); // 100 wide, 40 high
    struct Case {
        int32_t horizontal, vertical;
        int32_t x, baseline;
    };
    // "AW" is 19 wide. Vertical: 2 hangs from the top, 3 sits on the bottom, 4 centres on
    // row 40, anything else sits on the top.
    const Case cases[] = {
        { 0, 2, 10, 30 }, { 1, 3, 109 - 19, 59 }, { 4, 4, 60 - 9, 44 }, { 0, 0, 10, 20 }, { 7, 9, 10, 20 },
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(std::to_string(one.horizontal) + " " + std::to_string(one.vertical));
        image.Fill(Bgra(0, 0, 0, 0));
        expected.Fill(Bgra(0, 0, 0, 0));
        graphics.DrawTextInRect("AW", rect, one.horizontal, one.vertical);
        Expect("AW", one.x, one.baseline);
        EXPECT_TRUE(image.SamePixels(expected));
    }
}

TEST_F(GraphicsText, WrappingTextThatFitsDrawsItLeftAlignedWithTheCallersVerticalCode)
{
    graphics.MoveTo(1.0f, 1.0f);
    graphics.DrawTextInRect("AW AW", QV_Rect(10, 20, 109, 59), QV_Graphics::TEXT_WRAPPED, 4);
    Expect("AW AW", 10, 44);
    EXPECT_TRUE(image.SamePixels(expected));
    EXPECT_EQ(graphics.fPen.x, 1.0f);
}

TEST_F(GraphicsText, WrappedLinesHangOneUnderTheOtherFromTheTopLeftAndLeaveThePenAtTheLast)
{
    // 20 pixels hold "AA " but not "AA A".
    graphics.DrawTextInRect("AA AA", QV_Rect(10, 5, 29, 6), QV_Graphics::TEXT_WRAPPED, 4);
    Expect("AA ", 10, 15);
    Expect("AA", 10, 15 + kLineHeight);
    EXPECT_TRUE(image.SamePixels(expected));
    EXPECT_EQ(graphics.fPen.x, 10.0f);
    EXPECT_EQ(graphics.fPen.y, 5.0f + kLineHeight);
}

TEST_F(GraphicsText, WrappedLinesFollowTheMatrixButNotTheRectangleBottom)
{
    graphics.BeginDraw();
    graphics.Translate(0.0f, 2.0f);
    graphics.DrawTextInRect("AAAAA", QV_Rect(10, 5, 29, 6), QV_Graphics::TEXT_WRAPPED, 0);
    Expect("AA", 10, 17);
    Expect("AA", 10, 17 + kLineHeight);
    Expect("A", 10, 17 + 2 * kLineHeight);
    EXPECT_TRUE(image.SamePixels(expected));
}

TEST_F(GraphicsText, TextWidthFitCountsTheWrappedLines)
{
    struct Case {
        const char* text;
        int32_t width;
        int32_t lines;
    };
    const Case cases[] = {
        // Fits whole, also when empty.
        { "", 10, 1 },
        { "AW AW", 43, 1 },
        // Two words: the first keeps its trailing blank.
        { "AA AA", 20, 2 },
        // A word wider than the line is cut after the last character that fits.
        { "AAAAA", 20, 3 },
        { "AAAAA", 23, 3 },
        // The first word fits but not with its blank: the line keeps its first character.
        { "AA AA", 17, 3 },
        // Several blanks stay at the end of the earlier line.
        { "AA   AA", 28, 2 },
        // A line never splits a UTF-8 character, even one the bitmap font shows as two glyphs.
        { "\xC3\x80\xC3\x80\xC3\x80", 1, 3 },
        // A width below one character still gives one character per line.
        { "AAA", 0, 3 },
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(std::string(one.text) + " in " + std::to_string(one.width));
        EXPECT_EQ(graphics.TextWidthFit(one.text, one.width), one.lines * kLineHeight);
    }
    graphics.fFont = nullptr;
    EXPECT_EQ(graphics.TextWidthFit("AAAAA", 20), 0);
}

TEST_F(GraphicsText, AFirstWordThatFitsOnlyWithoutItsBlankLeavesItsFirstCharacterAlone)
{
    graphics.DrawTextInRect("AA AA", QV_Rect(0, 0, 16, 0), QV_Graphics::TEXT_WRAPPED, 0);
    Expect("A", 0, 10);
    Expect("A ", 0, 10 + kLineHeight);
    Expect("AA", 0, 10 + 2 * kLineHeight);
    EXPECT_TRUE(image.SamePixels(expected));
}
