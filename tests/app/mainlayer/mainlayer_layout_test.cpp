// The main layer's geometry: the view area, the canvas view layouts, the places of the docked
// palettes and strips, the timeline's height limit, the palette edge and what the layer draws
// on its back image.
#include "app/mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/palettes/layerwnd.h"
#include "app/palettes/stylewnd.h"
#include "app/palettes/timelinewnd.h"
#include "app/palettes/toolwnd.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/menus/qv_menubar.h"
#include "framework/gui/qv_cursor.h"
#include "lib_kavo/kavoglobals.h"
#include "scripting/kavo/kavoscript.h"
#include "scripting/kavo/kavoview.h"
#include "tests/app/mainlayer/mainlayerrun.h"

namespace {

using test::MainLayerRun;
using test::TestKavo;

// All four follow bits set, 1 + 2 + 4 + 8. The split layouts leave some out: 11 lacks the 4 and 7
// lacks the 8.
constexpr int32_t kAll = 15;

// Puts the tool strip, the playback strip and the docked layers palette where the view area
// becomes the rectangle; the tools palette, docked at the left, is made as wide as the area's left.
void MakeViewArea(MainLayer& layer, KavoWnd& window, const QV_Rect& area)
{
    // A fatal failure in here returns from this helper only. The calling test goes on, but is
    // still marked as failed.
    ASSERT_EQ(window.toolPanel->DockLayer(), &layer);
    // The palette starts at x = 0, so with a width of 100 it covers columns 0 to 99 and the area
    // begins at 100.
    window.toolPanel->SetSize(area.left, window.toolPanel->Height());
    // With the status bar on top, that bar and not the tool strip would bound the area, and the
    // moves below would miss it.
    ASSERT_FALSE(KavoGlobals::TopStatusBar);
    layer.fToolStrip->MoveTo(0, area.top - layer.fToolStrip->Height());
    layer.fPlaybackStrip->MoveTo(0, area.bottom + 1);
    // The area ends 6 pixels left of the layers palette: for a right edge of 899 the palette goes
    // to 905, and the 5 columns 900 to 904 between them are the palette edge.
    window.layerPanel->MoveTo(area.right + 6, window.layerPanel->Frame().top);
    QV_Rect made;
    layer.ViewArea(made);
    ASSERT_EQ(made, area);
}

// Right and bottom belong to the rectangle, so its width is right - left + 1: 100 to 899 is 800
// pixels.
QV_Rect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return QV_Rect(left, top, right, bottom);
}

// A tool with a cursor of its own.
ToolScript* ToolWithCursor()
{
    // The caller owns the returned tool. The check below is an EXPECT because the fatal kind can't
    // be used in a function that returns a value.
    auto* tool = new ToolScript(nullptr, "");
    QV_BaseImage picture;
    EXPECT_EQ(picture.Allocate(16, 16, 32), 0);
    tool->fCursor = new QV_Cursor(picture, 0, 0);
    return tool;
}

TEST_F(MainLayerRun, EachViewLayoutSplitsTheAreaWithFiveGuttersAndItsFollowFlags)
{
    // The gutter takes 5 pixels: of the 800 columns from 100 to 899, the left view has 399 up to
    // 498, the gutter has 499 to 503 and the right view the remaining 396. Views touching the
    // area's right side have follow bit 4, those touching its bottom have bit 8. A count of 3
    // gives two views stacked, not three.
    const struct {
        int32_t count;
        std::vector<QV_Rect> frames;
        std::vector<int32_t> follow;
    } cases[] = {
        { 1, { Rect(100, 50, 899, 649) }, { kAll } },
        { 2, { Rect(100, 50, 498, 649), Rect(504, 50, 899, 649) }, { 11, kAll } },
        { 3, { Rect(100, 50, 899, 348), Rect(100, 354, 899, 649) }, { 7, kAll } },
        { 4,
          { Rect(100, 50, 498, 348), Rect(504, 50, 899, 348), Rect(100, 354, 498, 649), Rect(504, 354, 899, 649) },
          { 3, 7, 11, kAll } },
    };
    // The settings have to be written before RunApp, since the program takes them over as it
    // starts.
    WriteSettings({ { "KavoVersion", "4021" }, { "TopStatusBar", "FALSE" } });
    RunApp([&](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        MakeViewArea(layer, window, Rect(100, 50, 899, 649));
        // The tool belongs to this lambda, and the layer only borrows it. The layer must let go of
        // it before the lambda ends.
        std::unique_ptr<ToolScript> tool(ToolWithCursor());
        layer.fActiveTool = tool.get();
        // The started program shows one canvas view of its own.
        EXPECT_EQ(layer.fViewCount, 1);
        // Counts what the layer holds besides its canvas view. Adding the new views to this number
        // shows below that a change of layout removes the old ones and leaves the rest alone.
        const int32_t othersViews = layer.CountViews() - 1;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.count);
            layer.SetViewLayout(c.count);
            EXPECT_EQ(layer.fViewCount, c.count);
            const int32_t views = static_cast<int32_t>(c.frames.size());
            EXPECT_EQ(layer.CountViews(), othersViews + views) << "the earlier views are gone";
            // All four slots are visited, not just the used ones, because going from more views to
            // fewer must leave null behind and no stale pointer.
            for (int32_t i = 0; i < 4; ++i) {
                KavoView* view = layer.fViews[i];
                if (i >= views) {
                    EXPECT_EQ(view, nullptr) << i;
                    continue;
                }
                ASSERT_NE(view, nullptr) << i;
                EXPECT_EQ(view->Frame(), c.frames[i]) << i;
                EXPECT_EQ(view->FollowFlags(), c.follow[i]) << i;
                // A single view needs no mark for the focus, so the frame is shown only from two
                // views on.
                EXPECT_EQ(view->fShowFocusFrame, c.count > 1) << i;
                EXPECT_EQ(view->Layer(), &layer) << i;
                EXPECT_EQ(view->fDocument, layer.fDocument) << i;
                EXPECT_EQ(view->fTool, tool.get()) << i;
                EXPECT_EQ(view->Cursor(), tool->fCursor) << i;
            }
            EXPECT_EQ(layer.fActiveView, layer.fViews[0]);
            EXPECT_EQ(layer.FocusView(), layer.fViews[0]);
            EXPECT_TRUE(layer.fViews[0]->IsFocused());
        }
        // A tool without a cursor gives the default arrow, and so does no tool.
        ToolScript plain(nullptr, "");
        // The cast gives both entries the same type; with a bare nullptr the list's type could not
        // be deduced.
        for (ToolScript* active : { &plain, static_cast<ToolScript*>(nullptr) }) {
            layer.fActiveTool = active;
            layer.SetViewLayout(2);
            for (int32_t i = 0; i < 2; ++i) {
                EXPECT_EQ(layer.fViews[i]->fTool, active);
                EXPECT_EQ(layer.fViews[i]->Cursor(), nullptr);
            }
        }
        // Both tools are destroyed when the lambda ends, so the layer may not keep a pointer to
        // either.
        layer.fActiveTool = nullptr;
        // Every view is asked to redraw.
        layer.SetViewLayout(4);
        // The layout has just built four new views, so their counters start at 0 and two calls
        // must bring each to exactly 2.
        layer.RedrawViews();
        layer.RedrawViews();
        for (KavoView* view : layer.fViews)
            EXPECT_EQ(view->fRedraws, 2);
        layer.SetViewLayout(3);
        // This layout leaves the last two slots null, and RedrawViews has to pass over them.
        layer.RedrawViews();
        EXPECT_EQ(layer.fViews[2], nullptr) << "two views stacked";
    });
}

// The settings decide what is docked, so each combination needs a run of its own. The timeline
// floats throughout, and the playback strip always bounds the area below.
TEST_F(MainLayerRun, TheViewAreaLiesBetweenTheDockedPalettesTheStripsAndTheStatusBar)
{
    const struct {
        bool tools, layers, style, topStatus;
    } cases[] = {
        { true, true, true, false },    { false, false, false, false }, { true, false, true, false },
        { false, true, false, true },   { false, false, true, true },   { true, true, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tools " << c.tools << " layers " << c.layers << " style " << c.style
                                        << " top status " << c.topStatus);
        auto docked = [](bool on) { return on ? "TRUE" : "FALSE"; };
        WriteSettings({ { "KavoVersion", "4021" }, { "ToolWnd_Docked", docked(c.tools) },
                        { "LayerWnd_Docked", docked(c.layers) }, { "StyleWnd_Docked", docked(c.style) },
                        { "TimelineWnd_Docked", "FALSE" }, { "TopStatusBar", docked(c.topStatus) } });
        RunApp([&](TestKavo&, KavoWnd& window) {
            MainLayer& layer = *window.mainLayer;
            QV_Rect area;
            layer.ViewArea(area);
            EXPECT_EQ(area.left, c.tools ? window.toolPanel->Frame().right + 1 : 0);
            // The two bars are of different types, so one is cast to the common base for the
            // conditional to compile. A status bar at the top lies below the tool strip and takes
            // over as the upper bound.
            const QV_View* above = c.topStatus ? static_cast<QV_View*>(layer.fStatusBar) : layer.fToolStrip;
            EXPECT_EQ(area.top, above->Frame().bottom + 1);
            // The layers palette is asked first; the style palette sets the right bound only
            // without it. The 6 is the 5 pixel edge plus 1, as the area's right column is still
            // inside it: a palette at 1000 gives 994.
            if (c.layers)
                EXPECT_EQ(area.right, window.layerPanel->Frame().left - 6);
            else if (c.style)
                EXPECT_EQ(area.right, window.stylePanel->Frame().left - 6);
            else
                EXPECT_EQ(area.right, layer.Width() - 1);
            EXPECT_EQ(area.bottom, layer.fPlaybackStrip->Frame().top - 1);
        });
    }
}

// The palettes get sizes that fit nowhere, and ArrangePalettesAll must settle who keeps what. The
// tools and style palettes keep their heights and the timeline keeps its own; the right column
// sets the widths, and the layers palette fills the height that is left.
TEST_F(MainLayerRun, DockedPalettesTakeTheirPlacesAroundTheStripsAndTheViews)
{
    WriteSettings({ { "KavoVersion", "4021" }, { "TopStatusBar", "FALSE" } });
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        ToolWnd& tools = *window.toolPanel;
        StyleWnd& style = *window.stylePanel;
        LayerWnd& layers = *window.layerPanel;
        TimelineWnd& timeline = *window.timelinePanel;
        // The right column as wide as at start, whatever the style palette's layout measured.
        StyleWnd::SetRightColumnWidth(220);
        // Sizes of their own, to show who takes whose.
        tools.MoveTo(40, 300);
        tools.SetSize(90, 300);
        layers.SetSize(150, 200);
        style.SetSize(100, 180);
        timeline.SetSize(500, 120);
        layer.SetViewLayout(1);
        layer.ArrangePalettesAll();

        const int32_t title = MainLayer::TitleHeight();
        // The last row of the tool strip, while bottom is the first row of the status bar. So the
        // first free row is top + 1, and the last is bottom - 1.
        const int32_t top = layer.fToolStrip->Frame().bottom;
        const int32_t bottom = layer.fStatusBar->Frame().top;
        const int32_t width = layer.Width();
        // The title strip lies above the frame and is not part of it. At a height of 300 the
        // palette runs from top + title + 1 to top + title + 300.
        EXPECT_EQ(tools.Frame(), Rect(0, top + title + 1, 89, top + title + 300));
        EXPECT_EQ(layers.Width(), 220) << "widened to the right column";
        EXPECT_EQ(style.Frame(), Rect(width - 220, top + title + 1, width - 1, top + title + 180));
        // The timeline stops before the right column and its 5 pixel edge. Its width is width -
        // 225, so its last column is width - 226.
        EXPECT_EQ(timeline.Frame(), Rect(0, bottom - 120, width - 220 - 5 - 1, bottom - 1));
        const QV_Rect strip = layer.fPlaybackStrip->Frame();
        EXPECT_EQ(strip.bottom, timeline.Frame().top - title - 1);
        EXPECT_EQ(strip.left, 0);
        EXPECT_EQ(layer.fPlaybackStrip->Width(), width - 220 - 5);
        // The layers palette has lost its height of 200: it starts under the style palette, leaves
        // room for its own title strip and reaches down to the status bar.
        EXPECT_EQ(layers.Frame(), Rect(width - 220, style.Frame().bottom + title + 1, width - 1, bottom - 1));

        QV_Rect area;
        layer.ViewArea(area);
        EXPECT_EQ(area, Rect(90, top + 1, width - 220 - 6, strip.top - 1));
        EXPECT_EQ(layer.fViews[0]->Frame(), area) << "the single view fills the area";
        const QV_Rect row = layer.fPlaybackRow->Frame();
        // Twice the centre, which keeps the sum whole. The difference of 1 allowed below is
        // therefore half a pixel, what rounding costs when one width is odd and the other even.
        const int32_t rowCentre = row.left + row.right;
        EXPECT_LE(std::abs(rowCentre - (area.left + area.right)), 1) << "centred over the view area";

        // A split layout is built again over the new area.
        layer.SetViewLayout(2);
        // Kept only to compare addresses; the view is gone after the palettes are arranged and
        // must not be used.
        KavoView* before = layer.fViews[0];
        layers.SetSize(260, layers.Height());
        // The palette passed in is the one whose new width counts. Had the style palette been
        // passed, its 220 would be the width to follow.
        layer.ArrangePalettes(&layers);
        EXPECT_EQ(layer.fViewCount, 2);
        EXPECT_NE(layer.fViews[0], before);
        layer.ViewArea(area);
        EXPECT_EQ(layer.fViews[1]->Frame().right, area.right);
        EXPECT_EQ(style.Width(), 260) << "the style palette takes the layers palette's width";
        EXPECT_EQ(layer.fPlaybackStrip->Width(), width - 260 - 5);
    });
}

// Without the layers palette the column width is no longer read from a neighbour but from the
// stored value, and the timeline and playback strip run on underneath the style palette.
TEST_F(MainLayerRun, WithoutTheLayersPaletteTheStyleTakesTheColumnWidthAndTheStripsTheWholeWidth)
{
    WriteSettings({ { "KavoVersion", "4021" }, { "LayerWnd_Docked", "FALSE" }, { "TopStatusBar", "FALSE" } });
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        StyleWnd::SetRightColumnWidth(240);
        layer.ArrangePalettesAll();
        // The stored width outlives this run, so it goes back to 220 as soon as the palettes have
        // used it.
        StyleWnd::SetRightColumnWidth(220);
        const int32_t width = layer.Width();
        EXPECT_EQ(window.stylePanel->Frame().left, width - 240);
        EXPECT_EQ(window.stylePanel->Width(), 240);
        EXPECT_EQ(window.timelinePanel->Width(), width);
        EXPECT_EQ(layer.fPlaybackStrip->Width(), width);

        // Without a timeline the playback strip lies on the status bar.
        window.timelinePanel->Float();
        ASSERT_TRUE(window.timelinePanel->IsFloating());
        // Floating the timeline moves the strip without a further call, so the palettes are
        // arranged again as part of Float.
        EXPECT_EQ(layer.fPlaybackStrip->Frame().bottom, layer.fStatusBar->Frame().top - 1);
        EXPECT_EQ(layer.fPlaybackStrip->Width(), width);
    });
}

// The expected limit is worked out from the heights of the parts present and compared with
// MaxTimelineHeight. The cases vary which palettes stand in the timeline's way.
TEST_F(MainLayerRun, TheTimelineMayGrowUpToWhatTheStripsAndPalettesLeave)
{
    const struct {
        const char* tools;
        const char* layers;
        const char* style;
    } cases[] = { { "TRUE", "TRUE", "TRUE" }, { "FALSE", "TRUE", "TRUE" }, { "FALSE", "FALSE", "TRUE" },
                  { "FALSE", "FALSE", "FALSE" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tools << c.layers << c.style);
        WriteSettings({ { "KavoVersion", "4021" }, { "ToolWnd_Docked", c.tools }, { "LayerWnd_Docked", c.layers },
                        { "StyleWnd_Docked", c.style } });
        RunApp([&](TestKavo&, KavoWnd& window) {
            MainLayer& layer = *window.mainLayer;
            const int32_t title = MainLayer::TitleHeight();
            // What is left when every strip has its height, with the timeline's own title and 6
            // pixels taken off.
            int32_t expected = layer.Height() - layer.fMenuBar->Height() - layer.fToolStrip->Height() -
                               layer.fStatusBar->Height() - layer.fPlaybackStrip->Height() - title - 6;
            // The tools palette 400 high; it and the style palette without the layers palette
            // stand left of or above the timeline: the taller of them counts.
            if (window.toolPanel->DockLayer() == &layer)
                window.toolPanel->SetSize(window.toolPanel->Width(), 400);
            const bool tools = std::string(c.tools) == "TRUE";
            const bool styleAlone = std::string(c.style) == "TRUE" && std::string(c.layers) == "FALSE";
            // Palettes standing side by side share the same rows, so only the taller one counts.
            // With tools at 400 and no style palette alone, the limit falls by 400 + title + 3.
            const int32_t tallest = std::max(tools ? window.toolPanel->Height() : 0,
                                             styleAlone ? window.stylePanel->Height() : 0);
            if (tools || styleAlone)
                expected -= tallest + title + 3;
            EXPECT_EQ(layer.MaxTimelineHeight(), expected);
            window.timelinePanel->Float();
            // A floating timeline has no neighbours to make room for, so it gets a fixed large
            // limit.
            EXPECT_EQ(layer.MaxTimelineHeight(), 10000);
        });
    }
}

// The edge is the strip between the views and the right column, where a drag can start. Its ends
// depend on the style palette, the status bar's place and the timeline, and each of these is
// varied here.
TEST_F(MainLayerRun, ThePaletteEdgeRunsAlongTheRightColumnAndIsNowhereWithoutOne)
{
    for (const char* topStatus : { "FALSE", "TRUE" }) {
        SCOPED_TRACE(topStatus);
        WriteSettings({ { "KavoVersion", "4021" }, { "TopStatusBar", topStatus } });
        RunApp([&](TestKavo&, KavoWnd& window) {
            MainLayer& layer = *window.mainLayer;
            const QV_Rect edge = layer.PaletteEdgeRect();
            const QV_Rect layers = window.layerPanel->Frame();
            // The 5 columns directly left of the palette: for a palette at 1000 the edge covers
            // 995 to 999.
            EXPECT_EQ(edge.left, layers.left - 5);
            EXPECT_EQ(edge.right, layers.left - 1);
            EXPECT_EQ(edge.top, window.stylePanel->Frame().bottom + 1);
            // With the status bar on top nothing lies under the column, so the edge goes on to the
            // layer's last row.
            const int32_t bottom = KavoGlobals::TopStatusBar ? layer.Height() : layer.fStatusBar->Frame().top;
            EXPECT_EQ(edge.bottom, bottom - 1);
            // Without a timeline it stops on the playback strip.
            window.timelinePanel->Float();
            EXPECT_EQ(layer.PaletteEdgeRect().bottom, layer.fPlaybackStrip->Frame().top - 1);
        });
    }
    WriteSettings({ { "KavoVersion", "4021" }, { "LayerWnd_Docked", "FALSE" }, { "StyleWnd_Docked", "FALSE" } });
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        // A rectangle wholly outside the layer can contain no point of it, so hit tests need no
        // special case for a missing column.
        EXPECT_EQ(layer.PaletteEdgeRect(), Rect(-1000, -1000, -900, -900));
        layer.SetViewLayout(1);
        // No press anywhere between the strips starts a palette-edge drag (a press on a strip's
        // buttons would run their commands, the wizard's dialog among them).
        for (int32_t y = layer.fToolStrip->Frame().bottom + 1; y < layer.fPlaybackStrip->Frame().top; y += 7) {
            for (int32_t x = 0; x < layer.Width(); x += 7) {
                QV_Message event;
                layer.MouseDown(x, y, 1, 0, &event);
                EXPECT_NE(layer.fDragMode, MainLayer::DRAG_PALETTE_EDGE) << x << ", " << y;
                // Each press is released at once, so that no drag it started is still running at
                // the next point.
                layer.MouseUp(x, y, 1, 0, &event);
            }
        }
    });
}

// The grey of the layer's back image at (x, y).
int32_t Grey(MainLayer& layer, int32_t x, int32_t y)
{
    QV_PixelBuffer pixels;
    // Read afresh on every call, so the value belongs to the latest drawing. The layer has to be
    // rendered before this is asked.
    EXPECT_EQ(layer.BackImage().GetPixelBuffer(pixels), 0);
    const uint8_t* p = pixels.PixelAt(x, y);
    // Equal channels also make the order of red, green and blue irrelevant, so the first byte can
    // stand for the pixel.
    EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << ", " << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
    return p[0];
}

TEST_F(MainLayerRun, TheLayerDrawsItsPanelTheEdgeTheAreaFrameTheGuttersAndTheTitleStrips)
{
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        // A tools palette titled "Tools" and wide enough for the whole of its title.
        KavoGlobals::BeginnerMode = false;
        window.toolPanel->LayoutTools();
        window.toolPanel->SetSize(100, 400);
        layer.ArrangePalettesAll();
        // Without its views the area shows the layer's own drawing.
        layer.ResetToolState();
        // Drawing goes to the back image here; without this call the pixels read below would be
        // from before the views were removed.
        layer.RenderViews();
        QV_Rect area;
        layer.ViewArea(area);
        // The frame around the empty area, the panel inside it.
        for (const QV_Point& corner : { QV_Point(area.left, area.top), QV_Point(area.right, area.bottom),
                                        QV_Point(area.left, area.bottom), QV_Point(area.right, area.top) })
            EXPECT_EQ(Grey(layer, corner.x, corner.y), 0x7B);
        EXPECT_EQ(Grey(layer, (area.left + area.right) / 2, (area.top + area.bottom) / 2), 0xCF);
        // The edge's four lines beside the layers palette.
        const QV_Rect edge = layer.PaletteEdgeRect();
        // Halfway down the edge, away from whatever borders its two ends.
        const int32_t y = (edge.top + edge.bottom) / 2;
        const int32_t lines[4] = { 0x7B, 0xE4, 0xCC, 0xA3 };
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(Grey(layer, edge.left + i, y), lines[i]) << i;

        // The gutters of four views: dark, light, panel, shadow, dark.
        layer.SetViewLayout(4);
        // The new layout isn't in the back image until it is rendered again.
        layer.RenderViews();
        const int32_t across[5] = { 0x7B, 0xE4, 0xCF, 0xA3, 0x7B };
        // One view is enough for both gutters: the vertical one begins right after its right
        // column, the horizontal one right after its bottom row.
        const QV_Rect first = layer.fViews[0]->Frame();
        for (int32_t i = 0; i < 5; ++i) {
            EXPECT_EQ(Grey(layer, first.right + 1 + i, first.top + 10), across[i]) << "vertical gap " << i;
            EXPECT_EQ(Grey(layer, first.left + 10, first.bottom + 1 + i), across[i]) << "horizontal gap " << i;
        }

        // Each title strip: a bevel from DF down to AA, a dark rule, the title with its shadow.
        const int32_t title = MainLayer::TitleHeight();
        for (PalettePanel* palette : std::initializer_list<PalettePanel*> {
                 window.toolPanel, window.stylePanel, window.layerPanel, window.timelinePanel }) {
            SCOPED_TRACE(palette->fTitle.Buffer());
            const QV_Rect frame = palette->Frame();
            // Near the right end, where the title's letters don't reach, this column shows the
            // bare bevel. It is the reference for every row below.
            const int32_t x = frame.right - 2;
            EXPECT_EQ(Grey(layer, x, frame.top - title), 0xDF);
            // The shading runs in steps over the title's height, so its last row may miss AA by a
            // little.
            EXPECT_NEAR(Grey(layer, x, frame.top - 2), 0xAA, 3);
            EXPECT_EQ(Grey(layer, x, frame.top - 1), 0x7B);
            // The shadow lies one pixel down and right of the black: full black with full grey
            // beside it somewhere, and only grey in the last column the title reaches.
            int32_t black = 0;
            bool shadowBesideBlack = false;
            int32_t lastColumn = -1;
            // Goes through the rows of the bevel and stops before the dark rule at frame.top - 1,
            // which would otherwise count as part of the title.
            for (int32_t ty = frame.top - title; ty < frame.top - 1; ++ty) {
                const int32_t bevel = Grey(layer, x, ty);
                for (int32_t tx = frame.left; tx < frame.left + 80; ++tx) {
                    const int32_t grey = Grey(layer, tx, ty);
                    // A difference above 2 from the same row's bevel counts as title, so the
                    // shading from row to row isn't mistaken for letters. The greatest such x is
                    // the last column the title reaches.
                    if (std::abs(grey - bevel) > 2)
                        lastColumn = std::max(lastColumn, tx);
                    if (grey != 0)
                        continue;
                    ++black;
                    if (Grey(layer, tx + 1, ty + 1) == 0xCC)
                        shadowBesideBlack = true;
                }
            }
            EXPECT_TRUE(shadowBesideBlack);
            // Stays -1 if nothing was drawn, and the checks below would then read a column outside
            // the image.
            ASSERT_GT(lastColumn, frame.left);
            for (int32_t ty = frame.top - title; ty < frame.top - 1; ++ty) {
                const int32_t bevel = Grey(layer, x, ty);
                const int32_t grey = Grey(layer, lastColumn, ty);
                // A blurred shadow pixel mixes the bevel with CC, so it must lie between the two,
                // give or take 1. On a row with a bevel of DF that is CB to E0; any black from a
                // letter would fall far below.
                EXPECT_GE(grey, std::min(bevel, 0xCC) - 1) << ty;
                EXPECT_LE(grey, std::max(bevel, 0xCC) + 1) << ty;
            }
            EXPECT_GT(black, 0) << "the title is drawn in black";
        }
    });
}

} // namespace
