// The main layer's drags: the gaps between the canvas views, the timeline's title strip and the
// palette edge, the resize cursors over them, and the views kept at their minimum when the
// window shrinks.
#include "app/mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/palettes/layerwnd.h"
#include "app/palettes/stylewnd.h"
#include "app/palettes/timelinewnd.h"
#include "app/palettes/toolwnd.h"
#include "framework/core/records/qv_message.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/shellstate.h"
#include "scripting/kavo/kavoview.h"
#include "tests/app/mainlayer/mainlayerrun.h"

namespace {

using test::MainLayerRun;
using test::TestKavo;

// These three helpers call the layer's mouse handlers directly, in layer coordinates. The window
// takes no part and does not count as holding the press, which is why the cursor test below goes
// through the window instead.
void Press(MainLayer& layer, int32_t x, int32_t y)
{
    QV_Message event;
    layer.MouseDown(x, y, 1, 0, &event);
}

void Move(MainLayer& layer, int32_t x, int32_t y)
{
    QV_Message event;
    layer.MouseMoved(x, y, 0, &event);
}

void Release(MainLayer& layer, int32_t x, int32_t y)
{
    QV_Message event;
    layer.MouseUp(x, y, 1, 0, &event);
}

// The canvas area is worked out anew at each call, so it has to be fetched again after a drag or a
// resize that changes it.
QV_Rect Area(MainLayer& layer)
{
    QV_Rect area;
    layer.ViewArea(area);
    return area;
}

TEST_F(MainLayerRun, TheTimelinesTitleStripDragsItsTopWithinAHundredPixelsOfTheLayersEdges)
{
    // Without palettes beside or above it the timeline may grow the most.
    WriteSettings({ { "KavoVersion", "4021" }, { "ToolWnd_Docked", "FALSE" }, { "StyleWnd_Docked", "FALSE" },
                    { "LayerWnd_Docked", "FALSE" }, { "TopStatusBar", "FALSE" } });
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        TimelineWnd& timeline = *window.timelinePanel;
        const int32_t bottom = timeline.Frame().bottom;
        // With the status bar at the bottom, the timeline ends on the row just above it. That
        // bottom edge stays put during the drag and only the top moves.
        ASSERT_EQ(bottom, layer.fStatusBar->Frame().top - 1);
        // Two pixels above the timeline lies its title strip. The distance of 2 is kept through
        // the drag, so a pointer at 400 later puts the top at 402.
        const int32_t pressY = timeline.Frame().top - 2;
        Press(layer, 30, pressY);
        EXPECT_TRUE(layer.fDragging);
        EXPECT_EQ(layer.fDragMode, MainLayer::DRAG_TIMELINE);
        // Down to the bottom: 100 pixels from it.
        Move(layer, 30, layer.Height() + 50);
        EXPECT_EQ(timeline.Frame().top, layer.Height() - 100);
        EXPECT_EQ(timeline.Frame().bottom, bottom);
        // The playback strip rides on top of the title strip and has to move along, ending one
        // pixel above it.
        EXPECT_EQ(layer.fPlaybackStrip->Frame().bottom, timeline.Frame().top - MainLayer::TitleHeight() - 1);
        // Up to the top: no higher than the strips above leave room for, which is below 100 here.
        Move(layer, 30, -50);
        // Edges are inclusive, so a height of H with its bottom at B starts at B + 1 - H: with a
        // bottom of 699 and a greatest height of 560 the top is 140.
        EXPECT_EQ(timeline.Frame().top, bottom + 1 - layer.MaxTimelineHeight());
        // Two limits compete at the top and the lower position wins. This makes sure that the room
        // for the strips was the one at work, and the assertion after the tool strip is made
        // smaller does the same for the 100 pixels.
        ASSERT_GT(timeline.Frame().top, 100);
        // With a lower tool strip the 100 pixels from the layer's top are what stops it.
        layer.fToolStrip->SetSize(layer.Width(), 8);
        ASSERT_LT(bottom + 1 - layer.MaxTimelineHeight(), 100);
        Move(layer, 30, -40);
        EXPECT_EQ(timeline.Frame().top, 100);
        EXPECT_EQ(timeline.Frame().bottom, bottom);
        // Just under the title's strip: the press's offset is kept.
        Move(layer, 30, 400);
        EXPECT_EQ(timeline.Frame().top, 400 + 2);
        Release(layer, 30, 400);
        EXPECT_FALSE(layer.fDragging);
        EXPECT_EQ(layer.fDragMode, MainLayer::DRAG_NONE);
        // The pointer moves on without a button held. A drag mode left over from the release would
        // carry the timeline along to 602.
        Move(layer, 30, 600);
        EXPECT_EQ(timeline.Frame().top, 402) << "the release ended the drag";
    });
}

// The column's right side is fixed, so a move of the edge goes wholly into its width. The limits
// on both sides are tried with moves far beyond them.
TEST_F(MainLayerRun, ThePaletteEdgeWidensTheRightColumnBetweenItsWidthAndThePlaybackRow)
{
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        LayerWnd& layers = *window.layerPanel;
        const QV_Rect edge = layer.PaletteEdgeRect();
        const int32_t y = (edge.top + edge.bottom) / 2;
        const int32_t right = layers.Frame().right;
        Press(layer, edge.left + 1, y);
        EXPECT_EQ(layer.fDragMode, MainLayer::DRAG_PALETTE_EDGE);
        // From 1 to -29 is 30 pixels to the left, so a width of 251 means the column was 221 wide
        // when it was pressed.
        Move(layer, edge.left - 29, y);
        EXPECT_EQ(layers.Width(), 251);
        EXPECT_EQ(layers.Frame().right, right);
        EXPECT_EQ(window.stylePanel->Width(), 251) << "the style palette follows";
        // Views, edge and palette follow one another without overlap: with the palette's left at
        // 1000 the views end at 994 and the edge to grab starts at 995.
        EXPECT_EQ(Area(layer).right, layers.Frame().left - 6);
        EXPECT_EQ(layer.PaletteEdgeRect().left, layers.Frame().left - 5);
        // Never narrower than the column the style palette's layout set.
        Move(layer, edge.left + 971, y);
        EXPECT_EQ(layers.Width(), StyleWnd::RightColumnWidth());
        // Never left of the playback row's width.
        Move(layer, edge.left - 5000, y);
        // The limit on this side is the row of playback controls: the column may come as far left
        // as that row is wide, and no further.
        EXPECT_EQ(layers.Frame().left, layer.fPlaybackRow->Width());
        Release(layer, 0, y);
        EXPECT_FALSE(layer.fDragging);
    });
}

TEST_F(MainLayerRun, TheGapBetweenTwoViewsDragsItsSplitterUpToSixtyFourPixelsFromTheAreasEdges)
{
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        layer.SetViewLayout(2);
        const QV_Rect area = Area(layer);
        KavoView& left = *layer.fViews[0];
        KavoView& right = *layer.fViews[1];
        const int32_t y = (area.top + area.bottom) / 2;
        // Three pixels past the left view is the splitter's own position, so the drag starts with
        // no offset and the splitter lands exactly where the pointer is.
        Press(layer, left.Frame().right + 3, y);
        EXPECT_EQ(layer.fDragMode, MainLayer::DRAG_VERTICAL_SPLIT);
        const int32_t before = left.fRedraws;
        Move(layer, -300, y);
        // The 64 pixels are measured to the splitter, and each view stops 3 short of it. With the
        // area starting at 0 the splitter stands at 64, the left view ends at 61 and the right one
        // starts at 67.
        EXPECT_EQ(left.Frame().right, area.left + 64 - 3);
        EXPECT_EQ(right.Frame().left, area.left + 64 + 3);
        EXPECT_EQ(right.Frame().right, area.right);
        EXPECT_GT(left.fRedraws, before) << "the views redraw";
        // The same rule seen from the other side: with the area ending at 999 the splitter stops
        // at 935, between 932 and 938.
        Move(layer, area.right + 300, y);
        EXPECT_EQ(right.Frame().left, area.right - 64 + 3);
        EXPECT_EQ(left.Frame().right, area.right - 64 - 3);
        Move(layer, 400, y);
        EXPECT_EQ(left.Frame().right, 397);
        EXPECT_EQ(right.Frame().left, 403);
        Release(layer, 400, y);
        EXPECT_FALSE(layer.fDragging);

        // Stacked views: the horizontal gap.
        layer.SetViewLayout(3);
        KavoView& upper = *layer.fViews[0];
        KavoView& lower = *layer.fViews[1];
        // This press is off the splitter's centre by 2 pixels, which does not matter for the
        // result, because the move goes far past the limit and is held there.
        Press(layer, 300, upper.Frame().bottom + 1);
        EXPECT_EQ(layer.fDragMode, MainLayer::DRAG_HORIZONTAL_SPLIT);
        Move(layer, 300, -10);
        EXPECT_EQ(upper.Frame().bottom, area.top + 64 - 3);
        EXPECT_EQ(lower.Frame().top, area.top + 64 + 3);
        EXPECT_EQ(lower.Frame().bottom, area.bottom);
        Release(layer, 300, -10);
    });
}

TEST_F(MainLayerRun, WithFourViewsTheGapsAndTheirCrossingStartTheirOwnDrags)
{
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        layer.SetViewLayout(4);
        const QV_Rect area = Area(layer);
        const QV_Rect first = layer.fViews[0]->Frame();
        // The two points lie off the middle of their gaps, at 2 and 4 of the 5 free pixels, so the
        // whole gap has to react and not just its centre line.
        const int32_t gapX = first.right + 2;
        const int32_t gapY = first.bottom + 4;
        // Mode 1 is the vertical splitter, 2 the horizontal one and 3 both together. Each gap is
        // tried on both sides of the crossing, since it runs the full length of the area.
        const struct {
            int32_t x, y, mode;
        } cases[] = {
            { gapX, area.top + 10, 1 }, { gapX, area.bottom - 10, 1 }, { area.left + 10, gapY, 2 },
            { area.right - 10, gapY, 2 }, { gapX, gapY, 3 },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
            // The watch is started again for each press, otherwise finding it stopped would prove
            // nothing after the first case.
            layer.fSpaceWatch.Start();
            Press(layer, c.x, c.y);
            EXPECT_EQ(layer.fDragMode, c.mode);
            EXPECT_FALSE(layer.fSpaceWatch.fRunning) << "a press stops the space-bar watch";
            Release(layer, c.x, c.y);
        }
        // The crossing moves both splitters, every view keeping its margin.
        Press(layer, gapX, gapY);
        // Both coordinates go past their limits at once, so each splitter stops at its own 64
        // pixels and the four frames can be worked out from the area alone.
        Move(layer, -100, -100);
        const int32_t x = area.left + 64;
        const int32_t y = area.top + 64;
        EXPECT_EQ(layer.fViews[0]->Frame(), QV_Rect(area.left, area.top, x - 3, y - 3));
        EXPECT_EQ(layer.fViews[1]->Frame(), QV_Rect(x + 3, area.top, area.right, y - 3));
        EXPECT_EQ(layer.fViews[2]->Frame(), QV_Rect(area.left, y + 3, x - 3, area.bottom));
        EXPECT_EQ(layer.fViews[3]->Frame(), QV_Rect(x + 3, y + 3, area.right, area.bottom));
        Release(layer, -100, -100);

        // A press elsewhere goes to the views: a view other than the active one becomes it, and
        // every view redraws.
        layer.fSpaceWatch.Start();
        KavoView* other = layer.fViews[3];
        const int32_t redraws = layer.fViews[0]->fRedraws;
        Press(layer, other->Frame().left + 10, other->Frame().top + 10);
        EXPECT_FALSE(layer.fSpaceWatch.fRunning);
        EXPECT_EQ(layer.fDragMode, MainLayer::DRAG_NONE);
        EXPECT_FALSE(layer.fDragging);
        EXPECT_EQ(layer.fActiveView, other);
        // The count is taken from view 0, which was not pressed, to show that the redraw reaches
        // beyond the view that became active.
        EXPECT_EQ(layer.fViews[0]->fRedraws, redraws + 1);
        Release(layer, other->Frame().left + 10, other->Frame().top + 10);
    });
}

TEST_F(MainLayerRun, TheResizeCursorsShowOverTheGapsTheTimelineTitleAndThePaletteEdge)
{
    RunApp([](TestKavo& app, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        layer.SetViewLayout(4);
        const QV_Rect area = Area(layer);
        const QV_Rect first = layer.fViews[0]->Frame();
        const QV_Rect edge = layer.PaletteEdgeRect();
        const QV_Rect timeline = window.timelinePanel->Frame();
        // The cases are written in layer coordinates but sent to the window. They only mean the
        // same place while the layer sits at the window's origin.
        ASSERT_EQ(layer.Frame().left, 0);
        ASSERT_EQ(layer.Frame().top, 0);
        const struct {
            int32_t x, y;
            QV_Cursor* cursor;
        } cases[] = {
            { first.right + 3, area.top + 20, app.hResizeCursor },
            { area.left + 20, first.bottom + 3, app.vResizeCursor },
            { first.right + 3, first.bottom + 3, app.resizeCursor },
            { timeline.left + 20, timeline.top - 3, app.vResizeCursor },
            { edge.left + 2, (edge.top + edge.bottom) / 2, app.hResizeCursor },
            { first.left + 20, first.top + 20, nullptr },
        };
        // The last case expects no cursor at all. A resize cursor that had failed to load would
        // also be null and could not be told apart from that.
        ASSERT_NE(app.resizeCursor, nullptr);
        for (bool disabled : { false, true }) {
            // In the second round the same places are visited with cursors switched off, and each
            // has to leave the window without one.
            DisableCursors = disabled;
            for (const auto& c : cases) {
                SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << (disabled ? " disabled" : ""));
                QV_Message event;
                window.MouseMoved(0, &event, c.x, c.y);
                EXPECT_EQ(window.Cursor(), disabled ? nullptr : c.cursor);
            }
        }
        DisableCursors = false;

        // While the window holds a press for a view, the gaps change no cursor.
        const QV_Rect strip = layer.fPlaybackStrip->Frame();
        QV_Message press;
        // The press goes through the window this time, so that the window records the layer as
        // holding it. The playback strip is used because it lies away from the gaps.
        window.MouseDown(strip.left + 3, strip.top + 3, 1, 0, &press);
        ASSERT_EQ(window.CapturedLayer(), &layer);
        // Cleared so that a cursor set by the next move would be noticed. That move is over a gap
        // which gave the horizontal resize cursor a moment ago.
        window.SetCursor(nullptr);
        Move(layer, first.right + 3, area.top + 20);
        EXPECT_EQ(window.Cursor(), nullptr);
        QV_Message release;
        window.MouseReleased(strip.left + 3, strip.top + 3, 1, 0, &release);
    });
}

TEST_F(MainLayerRun, AShrinkingWindowGivesASplitViewBackItsSixtyFourPixels)
{
    // dw and dh say which direction is made smaller: width for views side by side, height for
    // stacked ones, both for four views.
    const struct {
        int32_t layout;
        int32_t dw, dh;
    } cases[] = { { 2, 1, 0 }, { 3, 0, 1 }, { 4, 1, 1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        RunApp([&](TestKavo&, KavoWnd& window) {
            MainLayer& layer = *window.mainLayer;
            layer.SetViewLayout(c.layout);
            KavoView& first = *layer.fViews[0];
            // The last view is the one at the right or bottom edge, number 3 with four views and
            // number 1 with two. It is the one that loses room when the window shrinks.
            KavoView& last = *layer.fViews[c.layout == 4 ? 3 : 1];
            // The last view would keep 30 pixels.
            const int32_t width = layer.Width();
            const int32_t height = layer.Height();
            // A last view 400 wide makes dw 370, which would leave it 30. That is below the
            // minimum, so the splitter has to move back to give it 64.
            const int32_t dw = c.dw ? last.Width() - 30 : 0;
            const int32_t dh = c.dh ? last.Height() - 30 : 0;
            window.Resized(width, height, width - dw, height - dh);
            ASSERT_EQ(layer.Width(), width - dw);
            const QV_Rect area = Area(layer);
            if (c.dw) {
                EXPECT_EQ(last.Width(), 64);
                EXPECT_EQ(last.Frame().right, area.right);
                // The distance between neighbouring edges is 6, 3 on either side of the splitter,
                // so the room given to the last view is taken from the first.
                EXPECT_EQ(first.Frame().right, last.Frame().left - 6);
            }
            if (c.dh) {
                EXPECT_EQ(last.Height(), 64);
                EXPECT_EQ(last.Frame().bottom, area.bottom);
                EXPECT_EQ(first.Frame().bottom, last.Frame().top - 6);
            }
            const QV_Rect row = layer.fPlaybackRow->RectToLayer(layer.fPlaybackRow->Bounds());
            // Twice the centre of the row is compared with twice the centre of the area, which
            // avoids halves. When one width is odd and the other even, the sums differ by 1, and
            // that is allowed.
            EXPECT_LE(std::abs(row.left + row.right - area.left - area.right), 1) << "the row stays centred";

            // Too little room for both: the first view keeps its 64.
            const int32_t span = c.dw ? area.right - area.left + 1 : area.bottom - area.top + 1;
            // Taking span - 100 away leaves 100 pixels, while two views of 64 and the 5 between
            // them would need 133. Both minimums cannot hold, and the first view's goes first.
            const int32_t squeeze = span - 100;
            window.Resized(layer.Width(), layer.Height(), layer.Width() - (c.dw ? squeeze : 0),
                           layer.Height() - (c.dh ? squeeze : 0));
            if (c.dw) {
                EXPECT_EQ(first.Width(), 64);
            }
            if (c.dh) {
                EXPECT_EQ(first.Height(), 64);
            }
        });
    }
}

} // namespace
