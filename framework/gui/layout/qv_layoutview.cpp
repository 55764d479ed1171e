// QV_LayoutView: measuring and arranging a row or column, and the stack of nested levels.
//
// Every step is written for a row; a column runs the same steps with x and y, width and
// height, and the two margins swapped, through Axes.
#include "framework/gui/layout/qv_layoutview.h"

#include <algorithm>
#include <climits>

#include "framework/gui/layout/qv_padview.h"

namespace {

// "Along" is the stacking direction, "across" the other one.
struct Axes {
    bool column;

    int32_t Along(const QV_Point& point) const { return column ? point.y : point.x; }
    int32_t Across(const QV_Point& point) const { return column ? point.x : point.y; }
    // The inverse of Along and Across: in a column, Make(29, 5) is the point x 5, y 29.
    QV_Point Make(int32_t along, int32_t across) const
    {
        return column ? QV_Point(across, along) : QV_Point(along, across);
    }
};

} // namespace

QV_LayoutView::QV_LayoutView(int32_t followFlags, int32_t direction, int32_t spacing, int32_t horizontalMargin,
                             int32_t verticalMargin)
    : QV_View(followFlags)
    , fDirection(direction)
    , fSpacing(spacing)
    , fCurrentIndent(0)
    , fHorizontalMargin(horizontalMargin)
    , fVerticalMargin(verticalMargin)
    , fLevel(-1)
    , fLevels()
    , fRefusedPushes(0)
{
}

QV_Point QV_LayoutView::MinSize()
{
    return QV_Point(1, 1);
}

QV_Point QV_LayoutView::MaxSize()
{
    return QV_Point(1, 1);
}

QV_Point QV_LayoutView::PreferredSize()
{
    // The sums below need a child: with none, the spacing would be counted -1 times and the extent
    // across would stay at INT_MIN.
    if (CountChildren() == 0)
        return QV_View::PreferredSize();
    const Axes axes { IsColumn() };
    // The spacing lies only between children: with margin 5, spacing 4 and extents 20, 30 and 10,
    // the length is 10 + 8 + 60 = 78.
    int32_t along = 2 * AlongMargin() + fSpacing * (CountChildren() - 1);
    int32_t across = INT_MIN;
    for (int32_t i = 0; i < CountChildren(); ++i) {
        QV_View* child = ChildAt(i);
        const QV_Point preferred = child->PreferredSize();
        along += axes.Along(preferred);
        // The indent pushes a child away from the margin, so a child 10 across with indent 6 needs
        // 16.
        across = std::max(across, axes.Across(preferred) + child->Indent());
    }
    return axes.Make(along, across + 2 * AcrossMargin());
}

void QV_LayoutView::Layout()
{
    DoLayout(false);
    const QV_Point size = PreferredSize();
    SetSizeQuietly(size.x, size.y);
}

void QV_LayoutView::ArrangeChildren()
{
    DoLayout(true);
}

void QV_LayoutView::DoLayout(bool arrange)
{
    // Without children farEdge would stay at INT_MIN, and taking a positive margin from it would
    // overflow.
    if (CountChildren() == 0)
        return;
    // Children go first, so a nested level has settled its own content before this view places or
    // aligns it.
    for (int32_t i = 0; i < CountChildren(); ++i) {
        if (arrange)
            ChildAt(i)->ArrangeChildren();
        else
            ChildAt(i)->Layout();
    }
    const Axes axes { IsColumn() };
    const int32_t acrossMargin = AcrossMargin();
    int32_t crossSize;
    if (arrange) {
        // One less than the room between the margins.
        crossSize = axes.Across(Size()) - 1 - 2 * acrossMargin;
    } else {
        // Has to come before the loop, which reads the frames that this call sets.
        PlaceAlong();
        int32_t farEdge = INT_MIN;
        for (int32_t i = 0; i < CountChildren(); ++i) {
            const QV_Rect frame = ChildAt(i)->Frame();
            // The frame's right and bottom are taken as inclusive: a child 10 across at 5 ends at
            // 14, so its far edge is 15.
            farEdge = std::max(farEdge, axes.Across(QV_Point(frame.right, frame.bottom)) + 1);
        }
        // Only the near margin is in the far edge. With margin 5 and far edge 15 this leaves 10,
        // the largest sum of indent and extent among the children.
        crossSize = farEdge - acrossMargin;
    }
    AlignAcross(crossSize, arrange);
}

void QV_LayoutView::PlaceAlong()
{
    const Axes axes { IsColumn() };
    const int32_t acrossMargin = AcrossMargin();
    int32_t position = AlongMargin();
    for (int32_t i = 0; i < CountChildren(); ++i) {
        QV_View* child = ChildAt(i);
        const QV_Point origin = axes.Make(position, acrossMargin + child->Indent());
        child->MoveTo(origin.x, origin.y);
        const QV_Point preferred = child->PreferredSize();
        child->SetSizeQuietly(preferred.x, preferred.y);
        // With margin 5, spacing 4 and a first child of 20, the second child starts at 5 + 20 + 4
        // = 29.
        position += axes.Along(preferred) + fSpacing;
    }
}

void QV_LayoutView::AlignAcross(int32_t crossSize, bool arrange)
{
    const Axes axes { IsColumn() };
    const int32_t acrossMargin = AcrossMargin();
    for (int32_t i = 0; i < CountChildren(); ++i) {
        QV_View* child = ChildAt(i);
        const QV_Point size = child->Size();
        const int32_t extent = axes.Across(size);
        // A child that already takes up the whole room stays as it is; centring a larger one would
        // move it back over the near margin.
        if (extent >= crossSize)
            continue;
        const int32_t along = axes.Along(child->Origin());
        QV_Point origin;
        switch (child->Alignment()) {
        case ALIGN_CENTER:
            // With margin 5, room 40 and extent 10, the child starts at 5 + 15 = 20.
            origin = axes.Make(along, acrossMargin + (crossSize - extent) / 2);
            child->MoveTo(origin.x, origin.y);
            break;
        case ALIGN_BOTTOM:
            // The same child would start at 5 + 40 - 10 = 35 and end where the room ends.
            origin = axes.Make(along, acrossMargin + crossSize - extent);
            child->MoveTo(origin.x, origin.y);
            break;
        case ALIGN_FILL: {
            // The child keeps its indented origin, so it may fill only what lies beyond: room 40
            // and indent 6 give 34.
            const QV_Point filled = axes.Make(axes.Along(size), crossSize - child->Indent());
            child->SetSizeQuietly(filled.x, filled.y);
            // In the measuring pass the child was laid out at its preferred extent, so its own
            // children are aligned once more to the new one.
            if (!arrange)
                child->ArrangeChildren();
            break;
        }
        default:
            break;
        }
    }
}

int32_t QV_LayoutView::AlongMargin() const
{
    return IsColumn() ? fVerticalMargin : fHorizontalMargin;
}

int32_t QV_LayoutView::AcrossMargin() const
{
    return IsColumn() ? fHorizontalMargin : fVerticalMargin;
}

QV_LayoutView* QV_LayoutView::InnermostLevel()
{
    return fLevel >= 0 ? fLevels[fLevel] : this;
}

int32_t QV_LayoutView::ChildIndent() const
{
    // Push starts a level with indent 0, so after Indent(10) on this layout a child added inside a
    // fresh level gets 10.
    return fCurrentIndent + (fLevel >= 0 ? fLevels[fLevel]->fCurrentIndent : 0);
}

void QV_LayoutView::AddChild(QV_View* view, int32_t alignment)
{
    if (!view)
        return;
    InnermostLevel()->QV_View::AddChild(view);
    view->SetAlignment(alignment);
    view->SetIndent(ChildIndent());
}

void QV_LayoutView::AddPadding(int32_t size)
{
    // The innermost level decides, not this view: AddPadding(8) inside a column pushed into a row
    // makes a pad 1 wide and 8 high.
    const bool column = InnermostLevel()->IsColumn();
    QV_PadView* pad = column ? new QV_PadView(1, size) : new QV_PadView(size, 1);
    AddChild(pad, ALIGN_LEFT);
}

void QV_LayoutView::Push(int32_t direction, int32_t alignment, int32_t spacing, int32_t horizontalMargin,
                         int32_t verticalMargin)
{
    // fLevel runs from -1 to kMaxLevels - 1; at 15 all sixteen slots are taken.
    if (fLevel + 1 >= kMaxLevels) {
        fRefusedPushes++;
        return;
    }
    QV_LayoutView* level =
        new QV_LayoutView(FOLLOW_LEFT | FOLLOW_TOP, direction, spacing, horizontalMargin, verticalMargin);
    // A level directly in this view takes the layout's indent; a deeper one takes only the indent
    // of the level around it.
    const int32_t indent = fLevel >= 0 ? fLevels[fLevel]->fCurrentIndent : fCurrentIndent;
    // Must come before fLevel moves on, or InnermostLevel would return the new level and add it to
    // itself.
    InnermostLevel()->QV_View::AddChild(level);
    level->SetAlignment(alignment);
    level->SetIndent(indent);
    fLevels[++fLevel] = level;
}

void QV_LayoutView::PushH(int32_t alignment, int32_t spacing)
{
    Push(DIRECTION_ROW, alignment, spacing, 0, 0);
}

void QV_LayoutView::PushV(int32_t alignment, int32_t spacing)
{
    Push(DIRECTION_COLUMN, alignment, spacing, 0, 0);
}

void QV_LayoutView::Pop()
{
    // Refused pushes are the latest ones, so their Pops come first. After 18 pushes, two Pops only
    // lower this count and the third closes the sixteenth level.
    if (fRefusedPushes > 0) {
        fRefusedPushes--;
        return;
    }
    if (fLevel < 0)
        return;
    // Only the pointer is dropped; the level stays in the view tree with its children.
    fLevels[fLevel--] = nullptr;
}

void QV_LayoutView::Indent(int32_t amount)
{
    // Changes this view's own indent even while levels are open, so a Pop does not undo it; only a
    // matching Unindent does. Children already added keep theirs.
    fCurrentIndent += amount;
}

void QV_LayoutView::Unindent(int32_t amount)
{
    fCurrentIndent -= amount;
}
