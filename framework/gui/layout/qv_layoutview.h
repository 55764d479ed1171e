// QV_LayoutView: a view that stacks its children in a row or a column, with nested rows and
// columns opened and closed while children are added.
#pragma once

#include <cstdint>

#include "framework/gui/qv_view.h"

// A whole dialog is described as a sequence of calls: AddChild, AddPadding, Push (PushH,
// PushV) ... Pop, Indent ... Unindent. Each child keeps its alignment and indent in its own
// view fields; the alignment applies across the stacking direction, the indent too (from the
// top in a row, from the left in a column).
//
// At most kMaxLevels nested levels are open at once. A Push beyond them adds nothing and its
// matching Pop is ignored, so later children stay in the innermost level; a Pop with no level
// open does nothing.
class QV_LayoutView : public QV_View {
public:
    static constexpr int32_t kMaxLevels = 16;
    // Values of the direction.
    static constexpr int32_t DIRECTION_ROW = 0;
    static constexpr int32_t DIRECTION_COLUMN = 1;

    // Direction 0 is a row (left to right); any other value a column (top to bottom). The
    // margins lie left and right, and top and bottom, of the children.
    QV_LayoutView(int32_t followFlags, int32_t direction, int32_t spacing, int32_t horizontalMargin,
                  int32_t verticalMargin);

    // (1, 1).
    QV_Point MinSize() override;
    // Without children the stored preferred size; else margins, children and spacing.
    QV_Point PreferredSize() override;
    // (1, 1).
    QV_Point MaxSize() override;
    // Places the children along the direction at their preferred sizes, aligns them across it,
    // then takes the preferred size.
    void Layout() override;
    // Aligns the children across the direction to the present size without moving them along it.
    void ArrangeChildren() override;

    // QV_View's AddChild puts the view into this view itself with nothing set.
    using QV_View::AddChild;
    // Into the innermost open level; the indent is the layout's plus that level's.
    void AddChild(QV_View* view, int32_t alignment);
    // A pad of size x 1 in a row, 1 x size in a column (the innermost level's direction),
    // aligned to the top or left.
    void AddPadding(int32_t size);
    // Opens a nested level (following left and top) as a child of the innermost one.
    void Push(int32_t direction, int32_t alignment, int32_t spacing, int32_t horizontalMargin, int32_t verticalMargin);
    // A nested row or column without margins.
    void PushH(int32_t alignment, int32_t spacing);
    void PushV(int32_t alignment, int32_t spacing);
    void Pop();
    // Added to, or taken from, the indent of every child added afterwards.
    using QV_View::Indent;
    void Indent(int32_t amount);
    void Unindent(int32_t amount);

    int32_t Direction() const { return fDirection; }
    bool IsColumn() const { return fDirection != DIRECTION_ROW; }
    int32_t Spacing() const { return fSpacing; }
    int32_t HorizontalMargin() const { return fHorizontalMargin; }
    int32_t VerticalMargin() const { return fVerticalMargin; }
    // The indent that the next child gets from this layout.
    int32_t CurrentIndent() const { return fCurrentIndent; }
    // How many nested levels are open (refused pushes not counted).
    int32_t OpenLevels() const { return fLevel + 1; }

private:
    // Measuring (Layout) or arranging (ArrangeChildren).
    void DoLayout(bool arrange);
    void PlaceAlong();
    void AlignAcross(int32_t crossSize, bool arrange);
    // The margin before the first child and after the last, and the one on either side across.
    int32_t AlongMargin() const;
    int32_t AcrossMargin() const;
    // The innermost open level, or this view when none is open.
    QV_LayoutView* InnermostLevel();
    // The indent that children added now get.
    int32_t ChildIndent() const;

    int32_t fDirection;
    int32_t fSpacing;
    int32_t fCurrentIndent;
    int32_t fHorizontalMargin;
    int32_t fVerticalMargin;
    // The innermost open level's index, -1 when none. The levels are children of the level
    // that was innermost when each was pushed, and deleted with it; not owned here.
    int32_t fLevel;
    QV_LayoutView* fLevels[kMaxLevels];
    // Pushes refused beyond the last level, each waiting for its Pop.
    int32_t fRefusedPushes;
};
