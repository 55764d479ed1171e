// QV_Box: the room it asks for around its child and title, where the child goes when the box
// is laid out or resized, the plain view's layout without exactly one child, and the frame
// with its gap around the title.
#include "tests/framework/gui/widgets/lists/listboxtestsupport.h"

#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/labels/qv_box.h"
#include "framework/gui/widgets/widgetmetrics.h"

using namespace clicktest;
using namespace listboxtest;
using namespace viewtest;

namespace {

const rgb_color kUnder { 90, 60, 30, 255 };

class Boxes : public ListBoxTest {
protected:
    static ProbeView* Child(Log* log, int32_t width, int32_t height)
    {
        ProbeView* child = new ProbeView(log, "child", QV_Rect(0, 0, 9, 9));
        child->SetPreferred(width, height);
        return child;
    }
    // A box on the bottom layer at (10, 10), drawn over a plain colour.
    QV_Box* DrawnBox(const char* title, int32_t width, int32_t height)
    {
        QV_Box* box = new QV_Box(title);
        box->MoveTo(10, 10);
        box->SetSize(width, height);
        fBottom->AddView(box);
        Fill(fBottom, kUnder);
        fBottom->RenderViews();
        return box;
    }
    // Whether any pixel of the row between the columns (window coordinates) is the outline.
    bool RowHasOutline(int32_t y, int32_t left, int32_t right) const
    {
        for (int32_t x = left; x <= right; ++x) {
            if (Near(Pixel(x, y), kBoxOutline))
                return true;
        }
        return false;
    }
    bool IsOutline(int32_t x, int32_t y) const { return Near(Pixel(x, y), kBoxOutline); }

    Log fViews;
};

} // namespace

TEST_F(Boxes, UseTheLargeFontAndKeepNoBackground)
{
    QV_Box box("Group");
    EXPECT_EQ(box.fFont, LargeInterfaceFont(FONT_ROLE_PLAIN));
    EXPECT_EQ(box.TitleAscent(), 11);
    EXPECT_EQ(box.TitleWidth(), LargeInterfaceFont(FONT_ROLE_PLAIN)->TextWidth("Group"));
    EXPECT_FALSE(box.fCachesBackground);
    EXPECT_EQ(box.FollowFlags(), QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);
    EXPECT_EQ(box.fTitle, "Group");
}

TEST_F(Boxes, AskForRoomAroundTheChildOrTheTitle)
{
    const int32_t group = LargeInterfaceFont(FONT_ROLE_PLAIN)->TextWidth("Group");
    const char* longTitle = "A title much wider than the child it frames";
    const int32_t wide = LargeInterfaceFont(FONT_ROLE_PLAIN)->TextWidth(longTitle);
    ASSERT_LE(group, 84);
    ASSERT_GT(wide + 32, 116);
    struct Case {
        const char* title;
        int32_t children;
        QV_Point expected;
    };
    const Case cases[] = {
        { "Group", 1, QV_Point(116, 67) },
        { longTitle, 1, QV_Point(wide + 32, 67) },
        { "Group", 0, QV_Point(group + 16, 27) },
        { "Group", 2, QV_Point(group + 16, 27) },
        { "", 0, QV_Point(16, 27) },
    };
    for (const Case& c : cases) {
        QV_Box box(c.title);
        for (int32_t i = 0; i < c.children; ++i)
            box.AddChild(Child(&fViews, 100, 40));
        EXPECT_EQ(box.PreferredSize(), c.expected) << c.title << " with " << c.children;
    }
}

TEST_F(Boxes, LayoutSizesTheChildThenTakesItsOwnSizeAroundIt)
{
    QV_Box box("Group");
    ProbeView* child = Child(&fViews, 100, 40);
    box.AddChild(child);
    box.Layout();
    EXPECT_EQ(box.Size(), QV_Point(116, 67));
    EXPECT_EQ(child->Frame(), QV_Rect(8, 19, 107, 58));

    // A layout child measures its own children first.
    QV_Box outer("Group");
    QV_LayoutView* row = new QV_LayoutView(QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP, 0, 4, 0, 0);
    row->AddChild(Child(&fViews, 50, 20), QV_View::ALIGN_TOP);
    row->AddChild(Child(&fViews, 30, 10), QV_View::ALIGN_TOP);
    outer.AddChild(row);
    outer.Layout();
    EXPECT_EQ(row->Frame(), QV_Rect(8, 19, 8 + 84 - 1, 19 + 20 - 1));
    EXPECT_EQ(outer.Size(), QV_Point(100, 47));
    EXPECT_EQ(row->ChildAt(1)->Frame().left, 54);
}

TEST_F(Boxes, ResizedTheChildFillsTheFrameAndThenArrangesItsOwnChildren)
{
    QV_Box box("Group");
    QV_LayoutView* column = new QV_LayoutView(QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP, 1, 0, 0, 0);
    ProbeView* filled = Child(&fViews, 30, 10);
    column->AddChild(filled, QV_View::ALIGN_FILL);
    column->AddChild(Child(&fViews, 60, 10), QV_View::ALIGN_LEFT);
    box.AddChild(column);
    box.Layout();
    ASSERT_EQ(column->Size(), QV_Point(60, 20));

    box.SetSizeQuietly(200, 100);
    box.ArrangeChildren();
    EXPECT_EQ(column->Frame(), QV_Rect(8, 19, 8 + 184 - 1, 19 + 73 - 1));
    // Arranged to the column's new width, so after it was sized: one less than that width.
    EXPECT_EQ(filled->Width(), 183);
}

TEST_F(Boxes, WithoutExactlyOneChildLayOutAsAPlainView)
{
    const int32_t group = LargeInterfaceFont(FONT_ROLE_PLAIN)->TextWidth("Group");
    QV_Box empty("Group");
    empty.Layout();
    EXPECT_EQ(empty.Size(), QV_Point(group + 16, 27));

    QV_Box several("Group");
    several.SetSizeQuietly(150, 90);
    ProbeView* first = Child(&fViews, 100, 40);
    ProbeView* second = Child(&fViews, 50, 20);
    second->MoveTo(40, 50);
    several.AddChild(first);
    several.AddChild(second);
    several.Layout();
    several.ArrangeChildren();
    EXPECT_EQ(several.Size(), QV_Point(150, 90));
    EXPECT_EQ(first->Frame(), QV_Rect(0, 0, 99, 39)) << "laid out by itself, not placed";
    EXPECT_EQ(second->Frame(), QV_Rect(40, 50, 89, 69));
}

TEST_F(Boxes, DrawTheFrameWithAGapAroundTheTitle)
{
    DrawnBox("Group", 150, 60);
    const int32_t spacing = StandardSpacing();
    const int32_t titleWidth = LargeInterfaceFont(FONT_ROLE_PLAIN)->TextWidth("Group");
    const int32_t x0 = 10 + spacing + 6;
    const int32_t x1 = x0 + titleWidth;
    const int32_t frameTop = 10 + 11 / 2;
    // The outline is two pixels thick along the straight top edge, on both sides of the gap.
    for (int32_t y : { frameTop, frameTop + 1 }) {
        EXPECT_TRUE(IsOutline(x0 - 4, y)) << y;
        EXPECT_TRUE(IsOutline(x1 + 4, y)) << y;
        EXPECT_TRUE(IsOutline(140, y)) << y;
        EXPECT_FALSE(RowHasOutline(y, x0 - 3, x1 + 3)) << y;
    }
    // The lower half is closed: the left and right edges and the bottom.
    EXPECT_TRUE(IsOutline(10, 50));
    EXPECT_TRUE(IsOutline(11, 50));
    EXPECT_TRUE(IsOutline(158, 50));
    EXPECT_TRUE(IsOutline(159, 50));
    EXPECT_TRUE(IsOutline(80, 69));
    EXPECT_TRUE(IsOutline(80, 68));
    // Inside lies the gradient; above the frame's top what was there before.
    EXPECT_TRUE(SameColor(Pixel(80, 40), kBoxGradient));
    EXPECT_TRUE(SameColor(Pixel(80, frameTop - 1), kUnder));
    // The title sits in the gap, centred on the frame's top edge.
    const QV_Rect title(x0, 10, x1, 10 + 20);
    EXPECT_GT(CountInk(title, { kUnder, kBoxGradient }), 20);
    // Dark pixels above the frame are the title's; none lie outside its columns.
    EXPECT_EQ(CountInk(QV_Rect(10, 10, x0 - 5, frameTop - 1), { kUnder, kBoxOutline }), 0);
    EXPECT_EQ(CountInk(QV_Rect(x1 + 1, 10, 150, frameTop - 1), { kUnder }), 0);
}

TEST_F(Boxes, CutATitleWiderThanTheBoxAndCloseTheFrameBeyondIt)
{
    const char* title = "A title far wider than its box";
    ASSERT_GT(LargeInterfaceFont(FONT_ROLE_PLAIN)->TextWidth(title), 60);
    DrawnBox(title, 60, 40);
    const int32_t x0 = 10 + StandardSpacing() + 6;
    // The title's right edge: right - left - 15 past its left one.
    const int32_t x1 = x0 + 59 - 15;
    const int32_t frameTop = 10 + 11 / 2;
    EXPECT_GT(CountInk(QV_Rect(x1 - 6, 10, x1, frameTop - 1), { kUnder }), 0) << "the title reaches its cut";
    EXPECT_EQ(CountInk(QV_Rect(x1 + 1, 10, 199, frameTop - 1), { kUnder, kBoxOutline }), 0);
    EXPECT_FALSE(RowHasOutline(frameTop, x0 - 3, x1 + 3));
    EXPECT_FALSE(RowHasOutline(frameTop + 1, x0 - 3, x1 + 3));
    EXPECT_TRUE(IsOutline(x1 + 4, frameTop + 1)) << "the frame goes on right of the gap";
    EXPECT_TRUE(IsOutline(10 + 59, 40));
}

TEST_F(Boxes, ATinyBoxDrawsWithoutTouchingItsSurroundings)
{
    for (const QV_Point& size : { QV_Point(1, 1), QV_Point(12, 8), QV_Point(3, 40) }) {
        Fill(fBottom, kUnder);
        QV_Box* box = new QV_Box("Group");
        box->MoveTo(10, 10);
        box->SetSize(size.x, size.y);
        fBottom->AddView(box);
        fBottom->RenderViews();
        const int32_t right = 10 + size.x - 1;
        const int32_t bottom = 10 + size.y - 1;
        int32_t outside = 0;
        for (int32_t y = 0; y < 80; ++y) {
            for (int32_t x = 0; x < 80; ++x) {
                const bool inside = x >= 10 && x <= right && y >= 10 && y <= bottom;
                outside += !inside && !SameColor(Pixel(x, y), kUnder) ? 1 : 0;
            }
        }
        EXPECT_EQ(outside, 0) << size.x << "x" << size.y;
        fBottom->RemoveView(box);
        delete box;
    }
}
