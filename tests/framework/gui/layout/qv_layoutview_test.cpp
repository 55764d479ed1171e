// QV_LayoutView and QV_PadView: measuring and placing rows and columns, alignment across the
// direction, nested levels, padding, indents, re-arranging, and pushes and pops out of balance.
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/layout/qv_padview.h"

#include <gtest/gtest.h>

namespace {

const int32_t kFollowLeftTop = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;

// A plain view whose preferred size is its first size.
QV_View* Sized(int32_t width, int32_t height)
{
    // The first SetSize also sets the preferred size, which later calls leave alone. The tests
    // never delete these views themselves; they hand them to a layout with AddChild.
    QV_View* view = new QV_View;
    view->SetSize(width, height);
    return view;
}

// Null when the child is not a layout, so callers can check that a push really made a level at
// that index.
QV_LayoutView* LevelAt(QV_View* parent, int32_t index)
{
    return dynamic_cast<QV_LayoutView*>(parent->ChildAt(index));
}

} // namespace

TEST(LayoutView, ARowPlacesItsChildrenAlongAndAlignsThemAcross)
{
    // Margins 8, spacing 8, children of 50 x 20 and 30 x 10; the second child aligned each way.
    struct Case {
        int32_t alignment;
        QV_Rect second;
    };
    // Rectangles include their right and bottom edges, so 66 to 95 is 30 wide. The second child
    // starts at 8 + 50 + 8 = 66. Across, the tallest child gives 20 to share: centred is 8 + (20 -
    // 10) / 2 = 13, bottom is 8 + 20 - 10 = 18, and fill stretches the child to 20.
    const Case cases[] = {
        { QV_View::ALIGN_TOP, QV_Rect(66, 8, 95, 17) },
        { QV_View::ALIGN_CENTER, QV_Rect(66, 13, 95, 22) },
        { QV_View::ALIGN_BOTTOM, QV_Rect(66, 18, 95, 27) },
        { QV_View::ALIGN_FILL, QV_Rect(66, 8, 95, 27) },
    };
    for (const Case& c : cases) {
        QV_LayoutView row(kFollowLeftTop, QV_LayoutView::DIRECTION_ROW, 8, 8, 8);
        QV_View* first = Sized(50, 20);
        QV_View* second = Sized(30, 10);
        row.AddChild(first, QV_View::ALIGN_TOP);
        row.AddChild(second, c.alignment);
        // Along: 8 + 50 + 8 + 30 + 8 = 104. Across: 8 + 20 + 8 = 36, from the tallest child.
        EXPECT_EQ(row.PreferredSize(), QV_Point(104, 36));
        row.Layout();
        EXPECT_EQ(row.Size(), QV_Point(104, 36));
        EXPECT_EQ(first->Frame(), QV_Rect(8, 8, 57, 27));
        EXPECT_EQ(second->Frame(), c.second) << c.alignment;
    }
}

TEST(LayoutView, AColumnSwapsTheAxesAndTheMargins)
{
    // Horizontal margin 5, vertical 9, spacing 4, children of 20 x 50 and 10 x 30.
    struct Case {
        int32_t alignment;
        QV_Rect second;
    };
    // The second child starts at 9 + 50 + 4 = 63 down. Across there are 20 to share: centred is 5
    // + (20 - 10) / 2 = 10, right is 5 + 20 - 10 = 15.
    const Case cases[] = {
        { QV_View::ALIGN_LEFT, QV_Rect(5, 63, 14, 92) },
        { QV_View::ALIGN_CENTER, QV_Rect(10, 63, 19, 92) },
        { QV_View::ALIGN_RIGHT, QV_Rect(15, 63, 24, 92) },
        { QV_View::ALIGN_FILL, QV_Rect(5, 63, 24, 92) },
    };
    for (const Case& c : cases) {
        QV_LayoutView column(kFollowLeftTop, QV_LayoutView::DIRECTION_COLUMN, 4, 5, 9);
        QV_View* first = Sized(20, 50);
        QV_View* second = Sized(10, 30);
        column.AddChild(first, QV_View::ALIGN_LEFT);
        column.AddChild(second, c.alignment);
        // Across: 5 + 20 + 5 = 30. Along: 9 + 50 + 4 + 30 + 9 = 102. Different margins on the two
        // axes would expose a mix-up.
        EXPECT_EQ(column.PreferredSize(), QV_Point(30, 102));
        column.Layout();
        EXPECT_EQ(column.Size(), QV_Point(30, 102));
        EXPECT_EQ(first->Frame(), QV_Rect(5, 9, 24, 58));
        EXPECT_EQ(second->Frame(), c.second) << c.alignment;
    }
    // Any direction but 0 is a column.
    QV_LayoutView other(kFollowLeftTop, 7, 0, 0, 0);
    // Two squares tell the directions apart: stacked they need 10 x 20, side by side they would
    // need 20 x 10.
    other.AddChild(Sized(10, 10), QV_View::ALIGN_LEFT);
    other.AddChild(Sized(10, 10), QV_View::ALIGN_LEFT);
    EXPECT_EQ(other.PreferredSize(), QV_Point(10, 20));
}

TEST(LayoutView, ChildrenAreMeasuredAtTheirPreferredSizesWhateverTheirSizeBefore)
{
    QV_LayoutView row(kFollowLeftTop, QV_LayoutView::DIRECTION_ROW, 2, 0, 0);
    QV_View* grown = Sized(10, 10);
    // The preferred size stays 10 x 10 from the first call. Layout must shrink the view back to
    // it, which puts the next child at 10 + 2 = 12.
    grown->SetSize(40, 40);
    QV_View* next = Sized(5, 5);
    row.AddChild(grown, QV_View::ALIGN_TOP);
    row.AddChild(next, QV_View::ALIGN_TOP);
    row.Layout();
    EXPECT_EQ(grown->Frame(), QV_Rect(0, 0, 9, 9));
    EXPECT_EQ(next->Frame(), QV_Rect(12, 0, 16, 4));
    EXPECT_EQ(row.Size(), QV_Point(17, 10));
}

TEST(LayoutView, PushedLevelsNestAndPopReturnsToTheOuterLevel)
{
    QV_LayoutView row(kFollowLeftTop, QV_LayoutView::DIRECTION_ROW, 8, 8, 8);
    QV_View* a = Sized(40, 10);
    QV_View* b = Sized(20, 10);
    QV_View* c = Sized(30, 30);
    // The push adds a column to the row and makes it the target of later AddChild calls, all made
    // on the outer layout, until Pop.
    row.PushV(QV_View::ALIGN_TOP, 4);
    row.AddChild(a, QV_View::ALIGN_LEFT);
    row.AddChild(b, QV_View::ALIGN_LEFT);
    row.Pop();
    row.AddChild(c, QV_View::ALIGN_TOP);

    // Only the column and c belong to the row itself; a and b went into the column.
    ASSERT_EQ(row.CountChildren(), 2);
    QV_LayoutView* column = LevelAt(&row, 0);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(row.ChildAt(1), c);
    EXPECT_EQ(a->Parent(), column);
    EXPECT_EQ(b->Parent(), column);

    row.Layout();
    EXPECT_EQ(column->Frame(), QV_Rect(8, 8, 47, 31)) << "40 x (10 + 4 + 10)";
    // Frames are relative to the parent, so a sits at 0, 0 although the column starts at 8, 8.
    EXPECT_EQ(a->Frame(), QV_Rect(0, 0, 39, 9));
    EXPECT_EQ(b->Frame(), QV_Rect(0, 14, 19, 23));
    EXPECT_EQ(c->Frame(), QV_Rect(56, 8, 85, 37));
    // 8 + 40 + 8 + 30 + 8 = 94 along. Across, c is taller than the column's 24, which gives 8 + 30
    // + 8 = 46.
    EXPECT_EQ(row.Size(), QV_Point(94, 46));
}

TEST(LayoutView, PushGivesTheLevelItsOwnSettingsAndPushHAndPushVHaveNoMargins)
{
    // The outer layout follows the right edge so that the pushed level's left and top flags are
    // seen to be its own and not inherited.
    QV_LayoutView layout(QV_View::FOLLOW_RIGHT, QV_LayoutView::DIRECTION_COLUMN, 8, 8, 8);
    layout.Indent(12);
    layout.Push(QV_LayoutView::DIRECTION_ROW, QV_View::ALIGN_FILL, 5, 6, 7);
    layout.PushV(QV_View::ALIGN_CENTER, 3);
    layout.Pop();
    layout.PushH(QV_View::ALIGN_RIGHT, 2);
    // The PushV level was popped, leaving the pushed row and the PushH row inside it open.
    EXPECT_EQ(layout.OpenLevels(), 2);

    QV_LayoutView* pushed = LevelAt(&layout, 0);
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->FollowFlags(), kFollowLeftTop);
    EXPECT_EQ(pushed->Direction(), QV_LayoutView::DIRECTION_ROW);
    EXPECT_EQ(pushed->Spacing(), 5);
    EXPECT_EQ(pushed->HorizontalMargin(), 6);
    EXPECT_EQ(pushed->VerticalMargin(), 7);
    EXPECT_EQ(pushed->Alignment(), QV_View::ALIGN_FILL);
    EXPECT_EQ(pushed->Indent(), 12) << "the layout's indent while no level was open";
    // Indent is how far the level itself is moved, CurrentIndent what it gives its own children.
    // The second starts at 0 whatever the first is.
    EXPECT_EQ(pushed->CurrentIndent(), 0);

    struct Expected {
        int32_t direction;
        int32_t alignment;
        int32_t spacing;
    };
    // Both levels are children of the pushed row, because the column was popped before the second
    // push.
    const Expected nested[] = {
        { QV_LayoutView::DIRECTION_COLUMN, QV_View::ALIGN_CENTER, 3 },
        { QV_LayoutView::DIRECTION_ROW, QV_View::ALIGN_RIGHT, 2 },
    };
    ASSERT_EQ(pushed->CountChildren(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        QV_LayoutView* level = LevelAt(pushed, i);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->Direction(), nested[i].direction);
        EXPECT_EQ(level->Alignment(), nested[i].alignment);
        EXPECT_EQ(level->Spacing(), nested[i].spacing);
        EXPECT_EQ(level->HorizontalMargin(), 0);
        EXPECT_EQ(level->VerticalMargin(), 0);
        EXPECT_EQ(level->Indent(), 0) << "the open level's own indent, not the layout's";
    }
}

TEST(LayoutView, AddPaddingFollowsTheInnermostLevelsDirection)
{
    QV_LayoutView column(kFollowLeftTop, QV_LayoutView::DIRECTION_COLUMN, 0, 0, 0);
    // Padding takes its length along the direction and is 1 across: 1 x 12 in a column, 12 x 1 in
    // a row.
    column.AddPadding(12);
    column.PushH(QV_View::ALIGN_TOP, 0);
    column.AddPadding(12);
    column.Pop();

    QV_View* columnPad = column.ChildAt(0);
    ASSERT_NE(dynamic_cast<QV_PadView*>(columnPad), nullptr);
    EXPECT_EQ(columnPad->Size(), QV_Point(1, 12));
    EXPECT_EQ(columnPad->Alignment(), QV_View::ALIGN_LEFT);
    // Index 1, because the first pad is already child 0 of the column.
    QV_View* rowPad = LevelAt(&column, 1)->ChildAt(0);
    ASSERT_NE(dynamic_cast<QV_PadView*>(rowPad), nullptr);
    EXPECT_EQ(rowPad->Size(), QV_Point(12, 1));

    QV_LayoutView row(kFollowLeftTop, QV_LayoutView::DIRECTION_ROW, 0, 0, 0);
    row.Indent(3);
    row.AddPadding(12);
    EXPECT_EQ(row.ChildAt(0)->Size(), QV_Point(12, 1));
    EXPECT_EQ(row.ChildAt(0)->Indent(), 3) << "indented as any child";
}

TEST(LayoutView, IndentMovesLaterChildrenAcrossAndANestedLevelsIndentAddsToIt)
{
    QV_LayoutView column(kFollowLeftTop, QV_LayoutView::DIRECTION_COLUMN, 0, 4, 0);
    QV_View* indented = Sized(10, 10);
    QV_View* back = Sized(10, 10);
    // The indent applies to children added from here on; those already added keep the one they
    // got.
    column.Indent(16);
    column.AddChild(indented, QV_View::ALIGN_LEFT);
    column.Unindent(16);
    column.AddChild(back, QV_View::ALIGN_LEFT);
    column.Layout();
    // The left margin and the indent add up: 4 + 16 = 20.
    EXPECT_EQ(indented->Origin(), QV_Point(20, 0));
    EXPECT_EQ(back->Origin(), QV_Point(4, 10));
    // 4 + 16 + 10 + 4 = 34, although the children are both only 10 wide.
    EXPECT_EQ(column.Size(), QV_Point(34, 20)) << "the widest child counts with its indent";

    QV_LayoutView outer(kFollowLeftTop, QV_LayoutView::DIRECTION_COLUMN, 0, 0, 0);
    outer.Indent(16);
    outer.PushV(QV_View::ALIGN_LEFT, 0);
    // Called on the level, not on the layout. The level was itself indented by 16 when pushed, and
    // a child added to it gets 16 + 4 = 20.
    LevelAt(&outer, 0)->Indent(4);
    QV_View* inner = Sized(10, 10);
    outer.AddChild(inner, QV_View::ALIGN_LEFT);
    EXPECT_EQ(inner->Indent(), 20);
}

TEST(LayoutView, AFilledLevelArrangesItsOwnChildrenToItsNewSize)
{
    QV_LayoutView row(kFollowLeftTop, QV_LayoutView::DIRECTION_ROW, 0, 0, 0);
    // The tallest child sets the size across to 40, which the filled level has to take on although
    // its own child needs only 10.
    row.AddChild(Sized(10, 40), QV_View::ALIGN_TOP);
    row.PushH(QV_View::ALIGN_FILL, 0);
    QV_View* centred = Sized(10, 10);
    row.AddChild(centred, QV_View::ALIGN_CENTER);
    row.Pop();
    row.Layout();
    EXPECT_EQ(row.ChildAt(1)->Size(), QV_Point(10, 40));
    // The level arranges to 40 - 1 across: (39 - 10) / 2.
    EXPECT_EQ(centred->Origin(), QV_Point(0, 14));
}

TEST(LayoutView, ArrangeChildrenRealignsToThePresentSizeWithoutMovingAlong)
{
    QV_LayoutView row(kFollowLeftTop, QV_LayoutView::DIRECTION_ROW, 8, 8, 8);
    QV_View* filled = Sized(50, 20);
    QV_View* centred = Sized(30, 10);
    row.AddChild(filled, QV_View::ALIGN_FILL);
    row.AddChild(centred, QV_View::ALIGN_CENTER);
    row.Layout();
    // Moves the child along by hand, from 66 to 70, so that a change of that position by
    // ArrangeChildren would show.
    centred->MoveTo(70, centred->Origin().y);

    // Changes the size without touching the stored preferred size, so the layout has room across
    // that Layout did not measure.
    row.SetSizeQuietly(104, 50);
    row.ArrangeChildren();
    // The cross size is 50 - 1 - 2 x 8 = 33.
    EXPECT_EQ(filled->Frame(), QV_Rect(8, 8, 57, 40));
    EXPECT_EQ(centred->Frame(), QV_Rect(70, 19, 99, 28));
    EXPECT_EQ(row.Size(), QV_Point(104, 50)) << "arranging keeps the layout's size";
}

TEST(LayoutView, SizesOfAnEmptyLayoutAndOfPads)
{
    QV_LayoutView empty(kFollowLeftTop, QV_LayoutView::DIRECTION_ROW, 8, 8, 8);
    empty.SetSize(40, 30);
    // With no children to measure, Layout goes back to the 40 x 30 of the first SetSize, and this
    // 5 x 5 is lost.
    empty.SetSizeQuietly(5, 5);
    empty.Layout();
    EXPECT_EQ(empty.Size(), QV_Point(40, 30)) << "the stored preferred size";
    EXPECT_EQ(empty.MinSize(), QV_Point(1, 1));
    EXPECT_EQ(empty.MaxSize(), QV_Point(1, 1));

    QV_PadView pad(12, 7);
    EXPECT_EQ(pad.Size(), QV_Point(12, 7));
    EXPECT_EQ(pad.FollowFlags(), kFollowLeftTop);
    // Resizing a pad changes none of its three measures; they stay at the size it was built with.
    pad.SetSize(30, 30);
    EXPECT_EQ(pad.MinSize(), QV_Point(12, 7));
    EXPECT_EQ(pad.PreferredSize(), QV_Point(12, 7));
    EXPECT_EQ(pad.MaxSize(), QV_Point(12, 7));
}

TEST(LayoutView, PopsAndPushesOutOfBalanceStayInsideTheLevels)
{
    QV_LayoutView layout(kFollowLeftTop, QV_LayoutView::DIRECTION_COLUMN, 0, 0, 0);
    // No level is open, so the count must stay at 0. Going below it would put the next push in the
    // wrong place.
    layout.Pop();
    layout.Pop();
    EXPECT_EQ(layout.OpenLevels(), 0);
    // Under the address sanitizer a push after those pops would be reported if it wrote
    // below the levels.
    layout.PushH(QV_View::ALIGN_TOP, 0);
    EXPECT_EQ(layout.OpenLevels(), 1);
    layout.Pop();

    // Two pushes more than fit. They open no level, but they are remembered so that their pops can
    // be matched.
    for (int32_t i = 0; i < QV_LayoutView::kMaxLevels + 2; ++i)
        layout.PushV(QV_View::ALIGN_TOP, 0);
    EXPECT_EQ(layout.OpenLevels(), 16);
    // Child 0 is the row pushed above.
    QV_View* innermost = layout.ChildAt(1);
    // The column at index 1 is level 1; fifteen steps down its first children lead to level 16.
    for (int32_t depth = 1; depth < 16; ++depth)
        innermost = innermost->ChildAt(0);
    EXPECT_EQ(innermost->CountChildren(), 0) << "the refused pushes added nothing";

    QV_View* first = Sized(5, 5);
    layout.AddChild(first, QV_View::ALIGN_LEFT);
    EXPECT_EQ(first->Parent(), innermost);
    // The pops of the two refused pushes are ignored.
    layout.Pop();
    layout.Pop();
    QV_View* second = Sized(5, 5);
    layout.AddChild(second, QV_View::ALIGN_LEFT);
    EXPECT_EQ(second->Parent(), innermost);
    // The third pop is the first to close a real level, taking 16 down to 15, so the next child
    // lands one level further out.
    layout.Pop();
    QV_View* third = Sized(5, 5);
    layout.AddChild(third, QV_View::ALIGN_LEFT);
    EXPECT_EQ(third->Parent(), innermost->Parent());
    EXPECT_EQ(layout.OpenLevels(), 15);
}
