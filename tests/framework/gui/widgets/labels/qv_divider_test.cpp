// QV_Divider: its size by orientation and the two engraved lines along its middle, 8 pixels
// short of each end.
#include "tests/framework/gui/widgets/lists/listboxtestsupport.h"

#include "framework/gui/widgets/labels/qv_divider.h"

using namespace clicktest;
using namespace listboxtest;
using namespace viewtest;

namespace {

// The ground painted on the bottom layer before a divider is drawn over it. The drawing tests
// render once and then count exact colours, so a pixel still showing this one was left alone, and
// the lines show up as the interface's shadow and fill colours.
const rgb_color kUnder { 90, 60, 30, 255 };

using Dividers = ListBoxTest;

} // namespace

TEST_F(Dividers, AreThirtyTwoByTwoAlongTheirOrientation)
{
    QV_Divider across(false);
    QV_Divider upright(true);
    EXPECT_EQ(across.Size(), QV_Point(32, 2));
    EXPECT_EQ(upright.Size(), QV_Point(2, 32));
    EXPECT_FALSE(across.fVertical);
    EXPECT_TRUE(upright.fVertical);
    EXPECT_EQ(across.FollowFlags(), QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);
    EXPECT_TRUE(across.fCachesBackground);
    EXPECT_EQ(across.fFont, InterfaceFont(FONT_ROLE_PLAIN));
}

TEST_F(Dividers, DrawAShadowAndAFillLineAlongTheMiddle)
{
    const rgb_color shadow = InterfaceColor(IC_WIDGET_SHADOW);
    const rgb_color fill = InterfaceColor(IC_WIDGET_FILL);
    struct Case {
        bool vertical;
        QV_Point size;
        // The shadow line, in the divider's coordinates; the fill line lies one further on.
        QV_Rect shadowLine;
    };
    // A line runs from 8 to size - 1 - 8, and the shadow lies at thickness / 2 - 1. For 100 x 6
    // that gives columns 8..91 on row 2, for 5 x 40 rows 8..31 in column 1.
    const Case cases[] = {
        { false, QV_Point(32, 2), QV_Rect(8, 0, 23, 0) },
        { true, QV_Point(2, 32), QV_Rect(0, 8, 0, 23) },
        // Stretched by a layout: still along the middle.
        { false, QV_Point(100, 6), QV_Rect(8, 2, 91, 2) },
        { true, QV_Point(5, 40), QV_Rect(1, 8, 1, 31) },
    };
    for (const Case& c : cases) {
        // Painted anew for each case, or the lines of the case before would still be counted.
        Fill(fBottom, kUnder);
        QV_Divider* divider = new QV_Divider(c.vertical);
        divider->MoveTo(10, 10);
        divider->SetSize(c.size.x, c.size.y);
        fBottom->AddView(divider);
        fBottom->RenderViews();
        const QV_Rect shadowLine(c.shadowLine.left + 10, c.shadowLine.top + 10, c.shadowLine.right + 10,
                                 c.shadowLine.bottom + 10);
        const QV_Rect fillLine = c.vertical ? QV_Rect(shadowLine.left + 1, shadowLine.top, shadowLine.right + 1,
                                                      shadowLine.bottom)
                                            : QV_Rect(shadowLine.left, shadowLine.top + 1, shadowLine.right,
                                                      shadowLine.bottom + 1);
        // Both ends belong to the line, hence the + 1: 8..23 is 16 pixels.
        const int32_t length = c.vertical ? shadowLine.bottom - shadowLine.top + 1
                                          : shadowLine.right - shadowLine.left + 1;
        EXPECT_EQ(CountColor(shadowLine, shadow), length) << c.size.x << "x" << c.size.y;
        EXPECT_EQ(CountColor(fillLine, fill), length) << c.size.x << "x" << c.size.y;
        // Nothing else of the divider is drawn: every other pixel keeps what was under it.
        const QV_Rect whole(10, 10, 10 + c.size.x - 1, 10 + c.size.y - 1);
        const int32_t area = c.size.x * c.size.y;
        // For 100 x 6 this leaves 600 - 2 * 84 = 432 untouched pixels.
        EXPECT_EQ(CountColor(whole, kUnder), area - 2 * length) << c.size.x << "x" << c.size.y;
        fBottom->RemoveView(divider);
        delete divider;
    }
}

TEST_F(Dividers, TooShortForItsInsetsDrawNothing)
{
    Fill(fBottom, kUnder);
    QV_Divider* divider = new QV_Divider(false);
    divider->MoveTo(10, 10);
    // At 15 wide the line would run from 8 to 15 - 1 - 8 = 6, which is empty.
    divider->SetSize(15, 2);
    fBottom->AddView(divider);
    fBottom->RenderViews();
    // The rectangle reaches past the divider on every side, so a line drawn backwards or outside
    // its bounds is found too.
    EXPECT_EQ(CountColor(QV_Rect(0, 0, 40, 20), kUnder), 41 * 21);
}
