// QV_StaticText: its size from the font and its text placed by the alignment, in the enabled
// text colour whether enabled or not.
#include "tests/framework/gui/widgets/buttons/clickwidgettestsupport.h"

#include "framework/gui/widgets/labels/qv_statictext.h"

using namespace clicktest;

namespace {

class StaticTexts : public ClickWidgetTest {
protected:
    void SetUp() override
    {
        ClickWidgetTest::SetUp();
        // Dark text on a light ground, so that every pixel of ink, edges and all, is dark.
        InterfaceColor(IC_WINDOW_BACKGROUND) = rgb_color { 240, 240, 240, 255 };
        viewtest::Fill(fBottom, InterfaceColor(IC_WINDOW_BACKGROUND));
    }
    static bool Ink(const rgb_color& pixel) { return pixel.r < 200; }
    // The first and last columns and rows (widget coordinates) holding ink; left > right when
    // there is none.
    QV_Rect Extent(const QV_View* view) const
    {
        QV_Rect found(view->Width(), view->Height(), -1, -1);
        const QV_Rect frame = view->Frame();
        for (int32_t y = 0; y < view->Height(); ++y) {
            for (int32_t x = 0; x < view->Width(); ++x) {
                if (!Ink(Pixel(frame.left + x, frame.top + y)))
                    continue;
                found.left = std::min(found.left, x);
                found.right = std::max(found.right, x);
                found.top = std::min(found.top, y);
                found.bottom = std::max(found.bottom, y);
            }
        }
        return found;
    }
};

} // namespace

TEST_F(StaticTexts, ALabelIsFourPixelsWiderThanItsTextAndOneWidgetHigh)
{
    QV_StaticText label("Angle:");
    EXPECT_EQ(label.Size(), QV_Point(PlainFont()->TextWidth("Angle:") + 4, 20));
    EXPECT_EQ(label.PreferredSize(), label.Size());
    EXPECT_EQ(label.fFont, PlainFont());
    EXPECT_EQ(label.fAlignment, 0);
    EXPECT_FALSE(label.fCachesBackground);
    EXPECT_EQ(label.FollowFlags(), QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);

    QV_StaticText empty(nullptr);
    EXPECT_EQ(empty.Size(), QV_Point(4, 20));
    EXPECT_EQ(empty.fText, "");
}

TEST_F(StaticTexts, TheAlignmentPlacesTheTextAcrossAndItIsCentredDownwards)
{
    const int32_t textWidth = PlainFont()->TextWidth("Go");
    struct Case {
        int32_t alignment;
        const char* name;
        int32_t top;
    };
    for (const Case& c : { Case { QV_Graphics::TEXT_LEFT, "left", 5 }, Case { QV_Graphics::TEXT_RIGHT, "right", 45 },
                           Case { QV_Graphics::TEXT_CENTERED, "centred", 85 } }) {
        QV_StaticText* label = new QV_StaticText("Go");
        label->MoveTo(10, c.top);
        label->SetSize(120, 30);
        label->fAlignment = c.alignment;
        fBottom->AddView(label);
        fBottom->RenderViews();
        const QV_Rect ink = Extent(label);
        ASSERT_LE(ink.left, ink.right) << c.name;
        const int32_t leftRoom = ink.left;
        const int32_t rightRoom = label->Width() - 1 - ink.right;
        switch (c.alignment) {
        case QV_Graphics::TEXT_LEFT:
            EXPECT_LE(leftRoom, 2) << c.name;
            break;
        case QV_Graphics::TEXT_RIGHT:
            EXPECT_LE(rightRoom, 2) << c.name;
            break;
        default:
            EXPECT_NEAR(leftRoom, rightRoom, 3) << c.name;
            EXPECT_GT(leftRoom, (120 - textWidth) / 2 - 3) << c.name;
        }
        EXPECT_NEAR(ink.top, label->Height() - 1 - ink.bottom, 3) << c.name << ": centred downwards";
    }
}

TEST_F(StaticTexts, ADisabledLabelIsStillDrawnInTheEnabledTextColour)
{
    QV_StaticText* label = new QV_StaticText("Disabled");
    label->MoveTo(10, 10);
    label->Enable(false);
    fBottom->AddView(label);
    fBottom->RenderViews();
    // The darkest pixels are in the text colour (1, 2, 3), far darker than the disabled grey.
    uint8_t darkest = 255;
    for (int32_t y = 0; y < label->Height(); ++y) {
        for (int32_t x = 0; x < label->Width(); ++x)
            darkest = std::min(darkest, Pixel(10 + x, 10 + y).r);
    }
    EXPECT_LT(darkest, 20);
}
