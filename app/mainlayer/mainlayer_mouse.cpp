// MainLayer: dragging the gaps between the canvas views, the timeline's title strip and the
// right column's edge, and the resize cursors over them.
#include <algorithm>

#include "app/application/kavo.h"
#include "app/mainlayer/mainlayer.h"
#include "app/palettes/layerwnd.h"
#include "app/palettes/stylewnd.h"
#include "app/palettes/timelinewnd.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/shellstate.h"
#include "scripting/kavo/kavoview.h"

// Lets the user resize the canvas views, the docked timeline and the right column by dragging the
// strips between them. MouseDown picks a drag mode by testing the timeline title, then the palette
// edge, then the gaps found by SplitterAt. While fDragging is set, MouseMoved passes each position
// to DragTo, and MouseUp ends the drag. Events that belong to no drag go on to QV_Layer. When
// idle, MouseMoved repeats the tests of MouseDown in the same order, so the cursor announces what
// a press would grab.
int32_t MainLayer::SplitterAt(const QV_Point& point)
{
    QV_Rect area;
    ViewArea(area);
    if (fViewCount < 2 || !fViews[0] || !fViews[1] || !area.Contains(point))
        return DRAG_NONE;
    const QV_Rect first = fViews[0]->Frame();
    // The modes are combined as bits: with four views a point can lie in both gaps at once, and
    // the drag then moves both splits.
    int32_t mode = DRAG_NONE;
    if (fViewCount == 2 || fViewCount == 4) {
        // The comparisons are strict because edge pixels belong to the views. If the first ends at
        // 199 and the next starts at 203, only 200 to 202 hit.
        if (point.x > first.right && point.x < fViews[1]->Frame().left)
            mode |= DRAG_VERTICAL_SPLIT;
    }
    if (fViewCount == 3 || fViewCount == 4) {
        // With three views the second lies below the first, but with four it is the third that
        // does.
        const KavoView* below = fViewCount == 3 ? fViews[1] : fViews[2];
        if (below && point.y > first.bottom && point.y < below->Frame().top)
            mode |= DRAG_HORIZONTAL_SPLIT;
    }
    return mode;
}

namespace {

// Whether the point lies on the timeline's title strip, or just above it.
bool OnTimelineTitle(const TimelineWnd* timeline, const QV_Point& point)
{
    if (!timeline)
        return false;
    const QV_Rect frame = timeline->Frame();
    // With the frame's top at 400 and a title height of 20, rows 377 to 399 count: the strip plus
    // three pixels above it.
    return point.x >= frame.left && point.x <= frame.right && point.y >= frame.top - MainLayer::TitleHeight() - 3 &&
           point.y <= frame.top - 1;
}

} // namespace

void MainLayer::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    // A press ends a space tap: it no longer starts playback.
    fSpaceWatch.Stop();
    const QV_Point point(x, y);
    fLastMouse = point;

    int32_t mode = DRAG_NONE;
    TimelineWnd* timeline = DockedTimeline();
    if (OnTimelineTitle(timeline, point)) {
        mode = DRAG_TIMELINE;
        // Keeps the grabbed spot under the pointer. With the top at 400 and a press at 390 the
        // offset is 10, so moving to 300 puts the top at 310.
        fDragOffset = timeline->Frame().top - y;
    } else if (PaletteEdgeRect().Contains(point)) {
        mode = DRAG_PALETTE_EDGE;
    } else {
        mode = SplitterAt(point);
    }
    if (mode != DRAG_NONE) {
        fDragMode = mode;
        fDragging = true;
        return;
    }

    QV_Layer::MouseDown(x, y, button, modifiers, event);
    // Handling the press may have destroyed this layer, so no member may be touched before this
    // test.
    if (!IsLive(this))
        return;
    QV_View* target = MouseTarget();
    for (KavoView* view : fViews) {
        if (target && target == view && target != fActiveView) {
            fActiveView = view;
            RedrawViews();
            break;
        }
    }
}

void MainLayer::DragTo(int32_t x, int32_t y)
{
    if (fDragMode == DRAG_TIMELINE || fDragMode == DRAG_PALETTE_EDGE) {
        QV_View* palette = nullptr;
        if (fDragMode == DRAG_TIMELINE) {
            palette = DockedTimeline();
            if (palette) {
                const QV_Rect frame = palette->Frame();
                const int32_t top = std::clamp(y + fDragOffset, kTimelineDragMargin, Height() - kTimelineDragMargin);
                palette->MoveTo(frame.left, top);
                // The bottom edge stays put and only the top moves. Edges are inclusive, hence the
                // added 1: top 400 and bottom 599 give a height of 200.
                palette->SetSize(frame.right - frame.left + 1, frame.bottom - top + 1);
            }
        } else {
            palette = RightColumn();
            if (palette) {
                const QV_Rect frame = palette->Frame();
                const int32_t widest = frame.right + 1 - fPlaybackRow->Width();
                // The right edge stays fixed. For a column from 800 to 999, moving 10 pixels left
                // gives 999 - 790 + 1 = 210. The playback row's width limits the growth, but the
                // minimum column width is applied last and wins if the two conflict.
                const int32_t width = std::max(std::min(frame.right - (frame.left + x - fLastMouse.x) + 1, widest),
                                               StyleWnd::RightColumnWidth());
                palette->MoveTo(frame.right - width + 1, frame.top);
                palette->SetSize(width, frame.bottom - frame.top + 1);
            }
        }
        if (palette) {
            ArrangePalettes(palette);
            RenderViews();
            InvalidateAll();
        }
        return;
    }
    QV_Rect area;
    ViewArea(area);
    // Two separate bit tests and no else, so that a drag from the crossing moves both splits.
    if (fDragMode & DRAG_VERTICAL_SPLIT)
        MoveSplitter(true, std::clamp(x, area.left + kMinViewExtent, area.right - kMinViewExtent));
    if (fDragMode & DRAG_HORIZONTAL_SPLIT)
        MoveSplitter(false, std::clamp(y, area.top + kMinViewExtent, area.bottom - kMinViewExtent));
    RenderViews();
    InvalidateAll();
    RedrawViews();
}

void MainLayer::MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event)
{
    if (fDragging) {
        DragTo(x, y);
        // Set only after DragTo, which measures the column's movement from the previous position.
        fLastMouse = QV_Point(x, y);
        return;
    }
    QV_Layer::MouseMoved(x, y, modifiers, event);
    if (!IsLive(this))
        return;
    QV_Wnd* window = Window();
    Kavo* application = TheKavo();
    if (!window || !application || DisableCursors || window->CapturedLayer())
        return;
    const QV_Point point(x, y);
    QV_Cursor* cursor = nullptr;
    if (OnTimelineTitle(DockedTimeline(), point)) {
        cursor = application->vResizeCursor;
    } else if (PaletteEdgeRect().Contains(point)) {
        cursor = application->hResizeCursor;
    } else {
        switch (SplitterAt(point)) {
        // A vertical split moves sideways, so it takes the horizontal resize cursor, and the other
        // way round below.
        case DRAG_VERTICAL_SPLIT:
            cursor = application->hResizeCursor;
            break;
        case DRAG_HORIZONTAL_SPLIT:
            cursor = application->vResizeCursor;
            break;
        case DRAG_SPLIT_CROSSING:
            cursor = application->resizeCursor;
            break;
        default:
            break;
        }
    }
    if (cursor) {
        window->SetCursor(cursor);
        window->UpdateCursor();
    }
}

void MainLayer::MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    // The press that began the drag was not passed to QV_Layer, so its release is kept back as
    // well.
    if (fDragging) {
        fDragging = false;
        fDragMode = DRAG_NONE;
        return;
    }
    QV_Layer::MouseUp(x, y, button, modifiers, event);
}
