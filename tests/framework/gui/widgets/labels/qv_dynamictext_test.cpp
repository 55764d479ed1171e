// QV_DynamicText: its fixed size from the first text, the value setters that redraw at once,
// the placement and colours of the text, and the optional click.
#include "tests/framework/gui/widgets/lists/listboxtestsupport.h"

#include "framework/gui/widgets/labels/qv_dynamictext.h"
#include "framework/gui/widgets/widgetmetrics.h"

#include <functional>
#include <string>

using namespace clicktest;
using namespace listboxtest;
using namespace viewtest;
using namespace widgettest;

namespace {

const rgb_color kUnder { 90, 60, 30, 255 };
// Differs from the ground and from the disabled text colour, so that exact counts tell the three
// apart.
const rgb_color kOwnColor { 0, 140, 70, 255 };

// Puts one label at a time over a plain ground, where whatever is not near kUnder counts as text.
// Labels send to fRecorder, so a test reads the messages of its clicks there.
class DynamicTexts : public ListBoxTest {
protected:
    // A text on the bottom layer at (10, 10), drawn over a plain colour.
    QV_DynamicText* Shown(const char* text, int32_t minimumWidth, int32_t alignment)
    {
        QV_DynamicText* label = new QV_DynamicText(text, minimumWidth, alignment);
        label->MoveTo(10, 10);
        label->fTarget = &fRecorder;
        fBottom->AddView(label);
        // Filled after the label is added but before the render, which also wipes the text of a
        // label shown earlier in the same test.
        Fill(fBottom, kUnder);
        fBottom->RenderViews();
        return label;
    }
    // The leftmost and rightmost columns (window coordinates) that hold text in rows 0..60;
    // -1, -1 when none does.
    QV_Point ColumnsWithText() const
    {
        // Used as a pair: x is the leftmost column, y the rightmost.
        QV_Point span(-1, -1);
        for (int32_t x = 0; x < 200; ++x) {
            if (CountInk(QV_Rect(x, 0, x, 60), { kUnder }) == 0)
                continue;
            if (span.x < 0)
                span.x = x;
            // Moves on with each column that has text, so gaps between letters do not end the
            // span.
            span.y = x;
        }
        return span;
    }

    // A member, not a local of a test, because labels still on the window at tear-down point to
    // it.
    Recorder fRecorder;
    // Views on the window log here: the window goes at tear-down, after the test's locals.
    Log fViews;
};

} // namespace

TEST_F(DynamicTexts, TakeTheTextsWidthPlusFourOrTheMinimumAndTheStandardHeight)
{
    QV_Font* font = InterfaceFont(FONT_ROLE_PLAIN);
    const int32_t text = font->TextWidth("12:34") + 4;
    struct Case {
        int32_t minimumWidth;
        int32_t width;
    };
    // A minimum only counts when it exceeds the text's own width, so text - 1 changes nothing and
    // text + 1 wins by a pixel.
    const Case cases[] = {
        { 0, text }, { -50, text }, { text - 1, text }, { text + 1, text + 1 }, { 200, 200 },
    };
    for (const Case& c : cases) {
        QV_DynamicText label("12:34", c.minimumWidth, 0);
        EXPECT_EQ(label.Size(), QV_Point(c.width, StandardWidgetHeight())) << c.minimumWidth;
    }
    // No text leaves just the 4 extra pixels.
    QV_DynamicText empty("", 0, 4);
    EXPECT_EQ(empty.Size(), QV_Point(4, StandardWidgetHeight()));
    EXPECT_EQ(empty.fAlignment, 4);
    EXPECT_FALSE(empty.fClickable);
    EXPECT_EQ(empty.fMessage, -1000);
    EXPECT_TRUE(SameColor(empty.fColor, InterfaceColor(IC_TEXT)));
    EXPECT_TRUE(empty.fCachesBackground);
    EXPECT_EQ(empty.FollowFlags(), QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);
}

TEST_F(DynamicTexts, FormatNumbersAndKeepTheirSize)
{
    QV_DynamicText label("0", 0, 0);
    // The size comes from "0" and must outlast the much longer values below.
    const QV_Point size = label.Size();
    struct Case {
        const char* what;
        // Wrapped in a function so that each row calls its own overload of SetValue: float,
        // integer or text. -0.125 lies exactly between two results and goes to the even digit,
        // -0.12.
        std::function<void()> set;
        const char* shown;
    };
    const Case cases[] = {
        { "float 2.5", [&] { label.SetValue(2.5f); }, "2.50" },
        { "float -0.125", [&] { label.SetValue(-0.125f); }, "-0.12" },
        { "float 1e6", [&] { label.SetValue(1000000.0f); }, "1000000.00" },
        { "integer -3", [&] { label.SetValue(-3); }, "-3" },
        { "integer max", [&] { label.SetValue(2147483647); }, "2147483647" },
        { "text", [&] { label.SetValue("Frame 12 of 240"); }, "Frame 12 of 240" },
        { "null text", [&] { label.SetValue(static_cast<const char*>(nullptr)); }, "" },
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(label.fText, c.shown) << c.what;
        EXPECT_EQ(label.Size(), size) << c.what;
    }
    // The largest float still fits its text: 39 digits and the decimals.
    label.SetValue(3.4e38f);
    // 39 digits, the point and two decimals make 42 characters, so the point is at index 39.
    EXPECT_EQ(label.fText.Length(), 42);
    EXPECT_EQ(std::string(label.fText.Buffer()).substr(39), ".00");
}

TEST_F(DynamicTexts, RedrawAtOnceAndCutALongerTextAtTheirEdge)
{
    QV_DynamicText* label = Shown("0", 20, 0);
    // The columns 10..29 below are written out for this width, so the test stops here if the
    // minimum did not hold.
    ASSERT_EQ(label->Width(), 20);
    EXPECT_GT(CountInk(QV_Rect(10, 10, 29, 10 + label->Height() - 1), { kUnder }), 0);

    label->SetValue("A much longer status text than before");
    // Shown in the window without any render of the layer.
    QV_PixelBuffer client;
    fWindow->ClientImage().GetPixelBuffer(client);
    // Compares the window with the layer pixel by pixel. Equality alone would also hold if neither
    // had changed, so the ink check that follows is needed to show that the new text was drawn.
    int32_t differing = 0;
    for (int32_t y = 10; y < 10 + label->Height(); ++y) {
        for (int32_t x = 10; x < 30; ++x)
            differing += SameColor(GetImagePixel(client, x, y), Pixel(x, y)) ? 0 : 1;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(CountInk(QV_Rect(20, 10, 29, 10 + label->Height() - 1), { kUnder }), 0)
        << "the new text fills the widget";
    EXPECT_EQ(CountColor(QV_Rect(30, 0, 199, 60), kUnder), 170 * 61) << "and stops at its edge";

    // A shorter text later leaves nothing of the longer one behind.
    label->SetValue("");
    // An exact count: even a faint edge left from the old text would fail it.
    EXPECT_EQ(CountColor(QV_Rect(10, 10, 29, 10 + label->Height() - 1), kUnder), 20 * label->Height());
}

TEST_F(DynamicTexts, PlaceTheTextByTheirAlignmentInTheirColour)
{
    const int32_t textWidth = InterfaceFont(FONT_ROLE_PLAIN)->TextWidth("HH");
    struct Case {
        int32_t alignment;
        // Where the text's columns lie, window coordinates, within a pixel or two of bearing.
        int32_t left;
        int32_t right;
    };
    // The label covers columns 10..109. Centred text of 25 pixels would lie at 60 - 12 = 48 to 60
    // + 13 - 1 = 72; the (textWidth + 1) / 2 gives the odd pixel to the right half.
    const Case cases[] = {
        { 0, 10, 10 + textWidth - 1 },
        { 1, 10 + 99 - textWidth + 1, 10 + 99 },
        { 4, 10 + 50 - textWidth / 2, 10 + 50 + (textWidth + 1) / 2 - 1 },
    };
    for (const Case& c : cases) {
        QV_DynamicText* label = Shown("HH", 100, c.alignment);
        const QV_Point columns = ColumnsWithText();
        EXPECT_NEAR(columns.x, c.left, 2) << c.alignment;
        EXPECT_NEAR(columns.y, c.right, 2) << c.alignment;
        // Taken off before the next round, whose render would otherwise draw both texts.
        fBottom->RemoveView(label);
        delete label;
    }
}

TEST_F(DynamicTexts, DrawInTheDisabledColourWhileDisabled)
{
    QV_DynamicText* label = Shown("HHH", 0, 0);
    // Setting the field draws nothing by itself. No render follows in this test, so the counts
    // also show that Enable redraws the label in both directions.
    label->fColor = kOwnColor;
    label->Enable(false);
    const QV_Rect whole(10, 10, 10 + label->Width() - 1, 10 + label->Height() - 1);
    // The stems of the letters are covered fully and show the colour itself.
    EXPECT_GT(CountColor(whole, InterfaceColor(IC_DISABLED_TEXT)), 5);
    EXPECT_EQ(CountColor(whole, kOwnColor), 0);
    label->Enable(true);
    EXPECT_GT(CountColor(whole, kOwnColor), 5);
    EXPECT_EQ(CountColor(whole, InterfaceColor(IC_DISABLED_TEXT)), 0);
}

TEST_F(DynamicTexts, SendTheirMessageOnAReleaseOnlyWhenClickable)
{
    QV_DynamicText* label = Shown("Click me", 60, 0);
    Click(20, 15);
    EXPECT_TRUE(fRecorder.fWhats.empty()) << "not clickable by default";

    label->fClickable = true;
    Click(20, 15);
    EXPECT_EQ(fRecorder.fWhats, (std::vector<int32_t> { -1000 }));

    fRecorder.fWhats.clear();
    label->fMessage = 77;
    Press(20, 15);
    // The press was on the label but the release is not, and both are needed for a message.
    Release(150, 100);
    EXPECT_TRUE(fRecorder.fWhats.empty()) << "released away from the text";
    windowtest::Advance(1.0f);

    label->Enable(false);
    Click(20, 15);
    EXPECT_TRUE(fRecorder.fWhats.empty()) << "disabled";
    label->Enable(true);
    Click(20, 15);
    // Just one 77: the click made while disabled was dropped, not kept for later.
    EXPECT_EQ(fRecorder.fWhats, (std::vector<int32_t> { 77 }));
}

TEST_F(DynamicTexts, LeaveTheReleaseTheyDoNotUseToTheirParent)
{
    Log& log = fViews;
    ProbeView* parent = new ProbeView(&log, "parent", QV_Rect(0, 0, 150, 100));
    QV_DynamicText* label = new QV_DynamicText("Status", 60, 0);
    label->MoveTo(20, 30);
    parent->AddChild(label);
    fBottom->AddView(parent);
    // Drops whatever was logged while the views were put together.
    log.clear();
    Click(25, 35);
    // The parent sits at the window's origin, so its coordinates equal those of the click.
    EXPECT_EQ(Lines(log, "parent "), (Log { "parent down 25,35 b1", "parent up 25,35 b1" }));

    log.clear();
    label->fClickable = true;
    label->fTarget = &fRecorder;
    Click(25, 35);
    // A clickable label still passes the press on and keeps only the release.
    EXPECT_EQ(Lines(log, "parent "), (Log { "parent down 25,35 b1" })) << "the click was the label's";
    EXPECT_EQ(fRecorder.fWhats, (std::vector<int32_t> { -1000 }));
}
