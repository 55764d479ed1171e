// The tools palette over a tool list of the tests' own: its bars, cells and pictures, tool tips,
// numbers in both modes, enabled states, the selection kept with the active tool, the beginner
// description with its scroll bar, and the tutorial video's address.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/text/localize.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/widgets/buttons/qv_shortbutton.h"
#include "framework/gui/widgets/buttons/qv_toolbar.h"
#include "framework/gui/widgets/lists/qv_scrollbar.h"
#include "lib_kavo/kavoglobals.h"
#include "tests/app/palettes/toolpaletterun.h"

namespace {

using test::Spacer;
using test::Tool;
using test::ToolEntry;
using test::ToolPaletteRun;
using test::TestKavo;

// Makes count tools named T<n>, starting at first. A list with several groups or a spacer passes a
// first that continues the positions, as Tools(2, "Edit", 3) does with T3 and T4. The names must
// differ, because each is a Lua table and the key under which SetEnabled switches the tool.
std::vector<ToolEntry> Tools(int32_t count, const std::string& group = "Draw", int32_t first = 0)
{
    std::vector<ToolEntry> tools;
    for (int32_t i = 0; i < count; ++i)
        tools.push_back(Tool("T" + std::to_string(first + i), group));
    return tools;
}

// Takes the first list by value and extends that copy, so calls can be nested and the caller's
// lists stay as they were.
std::vector<ToolEntry> Joined(std::vector<ToolEntry> a, const std::vector<ToolEntry>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The messages of a bar's cells, 0 for the gaps.
std::vector<int32_t> Messages(const QV_ToolBar& bar)
{
    // Copies all cells of the grid, so unused cells at the end of the last row appear as 0 too.
    // Expected lists have to be padded to the same length.
    return std::vector<int32_t>(bar.fMessages, bar.fMessages + bar.CountCells());
}

// Counts up from first: Numbered(3603, 2) gives 3603 and 3604. A tool's message is 3600 plus its
// position in the tool list.
std::vector<int32_t> Numbered(int32_t first, int32_t count)
{
    std::vector<int32_t> messages;
    for (int32_t i = 0; i < count; ++i)
        messages.push_back(first + i);
    return messages;
}

// The two modes write captions in different fonts, and the bars' positions depend on the line
// height. The expected geometry therefore has to ask the font of the mode under test.
int32_t CaptionLineHeight(bool beginner)
{
    return (beginner ? LargeInterfaceFont(FONT_ROLE_PLAIN) : FontSlot(FONT_ROLE_PLAIN + 1))->LineHeight();
}

// Presses and releases the cell as a person would.
void Click(QV_ToolBar& bar, int32_t cell)
{
    // The middle of the cell stays clear of its borders, and releasing at the same point keeps
    // press and release within one cell.
    const QV_Rect rect = bar.CellRect(cell);
    const int32_t x = (rect.left + rect.right) / 2;
    const int32_t y = (rect.top + rect.bottom) / 2;
    QV_Message event;
    bar.MouseDown(x, y, 1, 0, &event);
    bar.MouseUp(x, y, 1, 0, &event);
}

TEST_F(ToolPaletteRun, ToolBarsFollowTheGroupsOfTheToolListAndSizeThePalette)
{
    // The rows, messages and captions hold one element for each expected bar. A spacer uses up a
    // number without showing it, so 3602 is missing and its cell holds 0. Forty tools get 10 rows,
    // but only the first 32 carry a message. A change of group starts a new bar while the
    // numbering runs on.
    const struct Case {
        const char* name;
        std::vector<ToolEntry> entries;
        bool beginner;
        std::vector<int32_t> rows;
        std::vector<std::vector<int32_t>> messages;
        std::vector<const char*> captions;
    } cases[] = {
        { "nine in one group", Tools(9), false, { 3 }, { Numbered(3600, 9) }, { "Draw" } },
        { "a spacer in position 2", Joined(Joined(Tools(2), { Spacer() }), Tools(6, "Draw", 3)), false, { 3 },
          { { 3600, 3601, 0, 3603, 3604, 3605, 3606, 3607, 3608 } }, { "Draw" } },
        { "two groups", Joined(Tools(3), Tools(2, "Edit", 3)), false, { 1, 1 },
          { Numbered(3600, 3), Numbered(3603, 2) }, { "Draw", "Edit" } },
        { "forty in one group", Tools(40), false, { 10 }, { Numbered(3600, 32) }, { "Draw" } },
        { "none", {}, false, {}, {}, {} },
        { "nine in beginner mode", Tools(9), true, { 3 }, { Numbered(3600, 9) }, { "Draw" } },
        { "none in beginner mode", {}, true, {}, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets an application of its own, because InstallTools demands an empty tool
        // list.
        RunApp([&](TestKavo& app, KavoWnd& window) {
            InstallTools(app, c.entries);
            ToolWnd& palette = Palette(window, c.beginner);
            const int32_t cellWidth = c.beginner ? 49 : 25;
            const int32_t cellHeight = c.beginner ? 41 : 21;
            EXPECT_EQ(palette.CellWidth(), cellWidth);
            EXPECT_EQ(palette.CellHeight(), cellHeight);
            EXPECT_EQ(palette.fTitle, QV_String(c.beginner ? "Beginner's Mode Tools" : "Tools"));
            ASSERT_EQ(palette.CountToolBars(), static_cast<int32_t>(c.rows.size()));
            const int32_t line = CaptionLineHeight(c.beginner);
            // A bar starts line + 5 pixels below whatever precedes it: the caption strip takes
            // line + 3 of them, and one row of outline lies above and one below it.
            int32_t top = line + 5;
            for (int32_t b = 0; b < palette.CountToolBars(); ++b) {
                SCOPED_TRACE(b);
                const QV_ToolBar& bar = *palette.ToolBarAt(b);
                EXPECT_EQ(bar.fColumns, 4);
                EXPECT_EQ(bar.fRows, c.rows[b]);
                EXPECT_EQ(bar.fCellWidth, cellWidth);
                EXPECT_EQ(bar.fCellHeight, cellHeight);
                EXPECT_TRUE(bar.fActOnPress);
                // Rectangles include their right and bottom edges. In standard mode three rows
                // give x from 1 to 100, which is 4 cells of 25, and a height of 63 pixels.
                EXPECT_EQ(bar.Frame(), QV_Rect(1, top, 4 * cellWidth, top + c.rows[b] * cellHeight - 1));
                std::vector<int32_t> expected = c.messages[b];
                // The table lists messages up to the last one used; the rest of the grid is padded
                // with 0. Nine tools fill three rows of four, which leaves three such cells.
                expected.resize(bar.CountCells(), 0);
                EXPECT_EQ(Messages(bar), expected);
                EXPECT_EQ(palette.CaptionAt(b), QV_String(c.captions[b]));
                EXPECT_EQ(bar.fRolloverTarget, &palette);
                EXPECT_EQ(bar.fRolloverWhat, 4401);
                EXPECT_EQ(bar.Parent(), &palette);
                top = bar.Frame().bottom + 1 + line + 5;
            }
            // The width is four cells plus one pixel of border on each side: 102 in standard mode
            // and 198 in beginner mode. Without bars the palette falls back to 32 by 32.
            const int32_t width = palette.CountToolBars() ? 4 * cellWidth + 2 : 32;
            const int32_t height = palette.CountToolBars() ? palette.ToolBarAt(palette.CountToolBars() - 1)->Frame().bottom + 2 : 32;
            EXPECT_EQ(palette.Width(), width);
            // Beginner mode adds 128 pixels below the bars for the description, even when there
            // are no bars, so the empty palette is 160 high there.
            EXPECT_EQ(palette.Height(), height + (c.beginner ? 128 : 0));
            // The Video button is placed against the lower right corner in both modes. In standard
            // mode it has its frame but is not a child of the palette.
            const QV_Rect video = palette.VideoButton()->Frame();
            EXPECT_EQ(video.right, palette.Width() - 5);
            EXPECT_EQ(video.bottom, palette.Height() - 5);
            if (!c.beginner) {
                EXPECT_NE(palette.VideoButton()->Parent(), &palette) << "no Video button in standard mode";
            }
        });
    }
}

TEST_F(ToolPaletteRun, EachCellIsDrawnInItsFourLooksAndAToolWithoutAPictureGetsThePlaceholder)
{
    RunApp([&](TestKavo& app, KavoWnd& window) {
        ToolEntry bare = Tool("Bare");
        // The bare tool comes second, so its placeholder is looked for in the second cell, which
        // starts at x = 25.
        bare.picture = false;
        InstallTools(app, { Tool("Pictured"), bare });
        ToolWnd& palette = Palette(window, false);
        ASSERT_EQ(palette.CountToolBars(), 1);
        const rgb_color fill = InterfaceColor(IC_WIDGET_FILL);
        const rgb_color outline = InterfaceColor(IC_WIDGET_OUTLINE);
        // A picture holds a whole bar in one look, not a single cell: one row of four cells of 25
        // is 100 pixels wide. The probe at x = 60 falls into the third cell, which has no tool.
        const QV_BaseImage& normal = *palette.PictureAt(0, ToolWnd::LOOK_NORMAL);
        const QV_BaseImage& selected = *palette.PictureAt(0, ToolWnd::LOOK_SELECTED);
        const QV_BaseImage& disabled = *palette.PictureAt(0, ToolWnd::LOOK_DISABLED);
        const QV_BaseImage& highlighted = *palette.PictureAt(0, ToolWnd::LOOK_HIGHLIGHTED);
        for (const QV_BaseImage* picture : { &normal, &selected, &disabled, &highlighted }) {
            EXPECT_EQ(picture->Width(), 100);
            EXPECT_EQ(picture->Height(), 21);
            EXPECT_TRUE(test::SameColor(test::PixelOf(*picture, 60, 10), fill)) << "the empty cells keep the fill";
        }

        // The pictured tool: its icon at the cell's corner over each look.
        EXPECT_TRUE(test::SameColor(test::PixelOf(normal, 2, 2), test::kIconColor));
        // The icon is 16 pixels wide and the cell 25 by 21, so (22, 18) lies beside and below the
        // icon and shows what each look puts behind it.
        EXPECT_TRUE(test::SameColor(test::PixelOf(normal, 22, 18), fill));
        EXPECT_TRUE(test::SameColor(test::PixelOf(selected, 2, 2), test::kIconColor));
        EXPECT_TRUE(test::SameColor(test::PixelOf(selected, 22, 17), rgb_color { 255, 255, 102, 255 }));
        // Row 0 at x = 20 is past the icon's right edge, so the outline can be seen there without
        // the picture over it.
        EXPECT_TRUE(test::SameColor(test::PixelOf(selected, 20, 0), outline, 2)) << "the outline";
        EXPECT_TRUE(test::SameColor(test::PixelOf(highlighted, 22, 17), InterfaceColor(IC_WIDGET_HIGHLIGHT)));
        EXPECT_TRUE(test::SameColor(test::PixelOf(highlighted, 20, 0), outline, 2));
        EXPECT_TRUE(test::SameColor(test::PixelOf(highlighted, 2, 2), test::kIconColor));
        // Faded by 192: a quarter of the icon over the fill.
        const rgb_color faded = test::PixelOf(disabled, 2, 2);
        // The weight 63 is 255 - 192. An icon value of 200 over a fill of 100 gives 100 + 100 * 63
        // / 255 = 124. The division drops the fraction, and the tolerance of 3 in the comparison
        // takes up such rounding.
        const auto blend = [](int32_t under, int32_t over) { return under + (over - under) * 63 / 255; };
        EXPECT_TRUE(test::SameColor(faded,
                                    rgb_color { uint8_t(blend(fill.r, test::kIconColor.r)),
                                                uint8_t(blend(fill.g, test::kIconColor.g)),
                                                uint8_t(blend(fill.b, test::kIconColor.b)), 255 },
                                    3))
            << int(faded.r) << " " << int(faded.g) << " " << int(faded.b);

        // The bare tool: red diagonals from (6, 6) to (W - 7, H - 7) in its cell, one pixel further
        // in the selected look, and a black question mark between them.
        const rgb_color red = { 255, 0, 0, 255 };
        // The points (6, 6) and (18, 14) are the ends of one diagonal in a 25 by 21 cell. The
        // point (18, 6) is on the other one, so a single line would not pass.
        for (const QV_BaseImage* picture : { &normal, &disabled, &highlighted }) {
            EXPECT_TRUE(test::SameColor(test::PixelOf(*picture, 25 + 6, 6), red, 8));
            EXPECT_TRUE(test::SameColor(test::PixelOf(*picture, 25 + 18, 14), red, 8));
            EXPECT_TRUE(test::SameColor(test::PixelOf(*picture, 25 + 18, 6), red, 8));
        }
        EXPECT_TRUE(test::SameColor(test::PixelOf(selected, 25 + 7, 7), red, 8));
        EXPECT_TRUE(test::SameColor(test::PixelOf(selected, 25 + 19, 15), red, 8));
        // The unshifted corner must be free of red, otherwise a cross drawn in the old place as
        // well as the new one would pass.
        EXPECT_FALSE(test::SameColor(test::PixelOf(selected, 25 + 6, 6), red, 8));
        // Counting dark pixels finds the question mark without depending on its shape in the font.
        // The same walk checks that the neighbouring tool's icon colour does not turn up in this
        // cell.
        int32_t dark = 0;
        for (int32_t y = 6; y <= 14; ++y) {
            for (int32_t x = 25 + 6; x <= 25 + 18; ++x) {
                const rgb_color pixel = test::PixelOf(normal, x, y);
                dark += pixel.r < 80 && pixel.g < 80 && pixel.b < 80;
                EXPECT_FALSE(test::SameColor(pixel, test::kIconColor)) << x << ", " << y;
            }
        }
        EXPECT_GT(dark, 0) << "the question mark";

        // Beginner mode draws the large pictures into larger cells.
        ToolWnd& beginner = Palette(window, true);
        // Palette lays out the window's one palette again, so the standard pictures had to be
        // checked before this point. At (30, 30) the pixel is inside a 32 pixel icon but would be
        // outside a 16 pixel one; (45, 38) is past the large icon and still inside the 49 by 41
        // cell.
        const QV_BaseImage& large = *beginner.PictureAt(0, ToolWnd::LOOK_NORMAL);
        EXPECT_EQ(large.Width(), 4 * 49);
        EXPECT_EQ(large.Height(), 41);
        EXPECT_TRUE(test::SameColor(test::PixelOf(large, 30, 30), test::kLargeIconColor));
        EXPECT_TRUE(test::SameColor(test::PixelOf(large, 45, 38), fill));
    });
}

TEST_F(ToolPaletteRun, ThePaletteDrawsACaptionStripAboveEachBarOnTheOutlineColour)
{
    RunApp([&](TestKavo& app, KavoWnd& window) {
        InstallTools(app, Joined(Tools(2), Tools(1, "Edit", 2)));
        ToolWnd& palette = Palette(window, false);
        // The pixels are read from the main layer's back image, so the palette has to be docked
        // there for the test to see its drawing.
        ASSERT_EQ(palette.DockLayer(), window.mainLayer);
        palette.Render();
        QV_PixelBuffer pixels;
        ASSERT_EQ(window.mainLayer->BackImage().GetPixelBuffer(pixels), 0);
        // The palette sits somewhere inside the layer. Its origin in layer coordinates turns the
        // palette positions used below into pixel positions.
        const QV_Point origin = palette.LocalToLayer(QV_Point(0, 0));
        // Reads the stored bytes in the order blue, green, red and sets alpha to 255; SameColor
        // compares only the three colours.
        const auto at = [&](int32_t x, int32_t y) {
            const uint8_t* p = pixels.PixelAt(origin.x + x, origin.y + y);
            return rgb_color { p[2], p[1], p[0], 255 };
        };
        const rgb_color outline = InterfaceColor(IC_WIDGET_OUTLINE);
        const rgb_color strip = InterfaceColor(IC_WINDOW_BACKGROUND);
        const int32_t line = CaptionLineHeight(false);
        const int32_t right = palette.Width() - 1;
        for (int32_t b = 0; b < 2; ++b) {
            SCOPED_TRACE(b);
            const QV_Rect bar = palette.ToolBarAt(b)->Frame();
            // The strip is measured upward from the bar: its lower outline is two pixels above the
            // bar's top and its upper outline line + 2 above that. This leaves one row of
            // background between strip and bar.
            const int32_t bottom = bar.top - 2;
            const int32_t top = bottom - line - 2;
            // The probes at right - 2 stay clear of the columns scanned for the caption, which end
            // before right - 4, so letters cannot disturb them.
            EXPECT_TRUE(test::SameColor(at(right - 2, top), outline)) << "the strip's outline";
            EXPECT_TRUE(test::SameColor(at(right - 2, bottom), outline));
            EXPECT_TRUE(test::SameColor(at(0, (top + bottom) / 2), outline));
            EXPECT_TRUE(test::SameColor(at(right - 2, top + 1), strip));
            EXPECT_TRUE(test::SameColor(at(right - 2, bottom - 1), strip));
            EXPECT_TRUE(test::SameColor(at(right - 2, bottom + 1), outline)) << "between strip and bar";
            EXPECT_TRUE(test::SameColor(at(0, bar.top + 3), outline)) << "beside the bar";
            // Ink is any pixel more than 40 away from the strip's colour in some channel. The
            // count needs no knowledge of the letters, while the three columns before the caption
            // must match the strip exactly.
            int32_t ink = 0;
            for (int32_t y = top + 1; y < bottom; ++y) {
                for (int32_t x = 1; x < 4; ++x)
                    EXPECT_TRUE(test::SameColor(at(x, y), strip)) << "the caption starts 4 in";
                for (int32_t x = 4; x < right - 4; ++x)
                    ink += !test::SameColor(at(x, y), strip, 40);
            }
            EXPECT_GT(ink, 0) << "the caption";
        }
    });
}

TEST_F(ToolPaletteRun, ToolTipsShowTheLabelWithTheShortcutInCapitals)
{
    RunApp([&](TestKavo& app, KavoWnd& window) {
        // Tool copies the table name into the label. The labels are set apart from it here, so a
        // tip that showed the table name would fail.
        std::vector<ToolEntry> entries = { Tool("QV_Freehand"), Tool("QV_SelectPoints"), Tool("Clear") };
        entries[0].label = "Freehand";
        // The key is stored as a small letter and must appear as a capital. The second tool keeps
        // key 0 and so gets no brackets after its label.
        entries[0].key = 'v';
        entries[1].label = "Select Points";
        entries[2].label = "Clear";
        entries[2].key = 'c';
        entries[2].button = true;
        InstallTools(app, entries);
        const QV_ToolBar& bar = *Palette(window, false).ToolBarAt(0);
        EXPECT_EQ(bar.fToolTips[0], QV_String("Freehand (V)"));
        EXPECT_EQ(bar.fToolTips[1], QV_String("Select Points"));
        EXPECT_EQ(bar.fToolTips[2], QV_String("Clear (C)"));
    });
}

TEST_F(ToolPaletteRun, BeginnerButtonsCarryTheirNumberAmongAllToolsAndAButtonEntryNeverStaysSelected)
{
    RunApp([&](TestKavo& app, KavoWnd& window) {
        std::vector<ToolEntry> entries = { Tool("A"), Tool("B"), Tool("C"), Tool("D", "Edit") };
        // B stays in the tool list and the shown list but not in the beginner list, which makes
        // the two numberings differ from B onwards.
        entries[1].beginner = false;
        entries[2].button = true;
        InstallTools(app, entries);
        ToolWnd& palette = Palette(window, true);
        ASSERT_EQ(palette.CountToolBars(), 2);
        QV_ToolBar& draw = *palette.ToolBarAt(0);
        QV_ToolBar& edit = *palette.ToolBarAt(1);
        // C moves up into the second cell but keeps 3602, its number in the full list. The place
        // in the bar and the message are therefore not interchangeable here.
        EXPECT_EQ(Messages(draw), (std::vector<int32_t> { 3600, 3602, 0, 0 }));
        EXPECT_EQ(Messages(edit), (std::vector<int32_t> { 3603, 0, 0, 0 }));
        EXPECT_EQ(draw.fTypes[0], TB_RADIO);
        EXPECT_EQ(draw.fTypes[1], TB_PUSH);

        // The shown list is A, B, C, D and the beginner list A, C, D. Beginner number 3601 is C,
        // which is 3602 among the shown tools, and shown 3603 is D, which is beginner 3602. A
        // number with no counterpart, such as beginner 3603 or 3640, comes back unchanged.
        const struct {
            int32_t message, shown, beginner;
        } numbers[] = {
            { 3600, 3600, 3600 }, { 3601, 3602, 3601 }, { 3602, 3603, 3601 }, { 3603, 3603, 3602 }, { 3640, 3640, 3640 },
        };
        for (const auto& n : numbers) {
            EXPECT_EQ(palette.BeginnerToShownToolMessage(n.message), n.shown) << n.message;
            EXPECT_EQ(palette.ShownToBeginnerToolMessage(n.message), n.beginner) << n.message;
        }
        EXPECT_EQ(palette.ShownToBeginnerToolMessage(3601), 3601) << "B is no beginner tool";

        // A chosen tool is selected in its bar, deselected elsewhere, and activated.
        Send(palette, 3603);
        EXPECT_TRUE(edit.fSelectedFlags[0]);
        EXPECT_FALSE(draw.fSelectedFlags[0]);
        EXPECT_EQ(window.mainLayer->fActiveTool, ToolAt(app, 3));
        EXPECT_EQ(window.currentTool, ToolAt(app, 3));
        // This selection comes from a press on the bar, the one before it from a message to the
        // palette. Both ways must clear the other bar and activate the tool.
        Click(draw, 0);
        EXPECT_TRUE(draw.fSelectedFlags[0]) << "a press on a tool selects it";
        EXPECT_FALSE(edit.fSelectedFlags[0]);
        EXPECT_EQ(window.mainLayer->fActiveTool, ToolAt(app, 0));

        // The button runs and leaves the selection where it was.
        palette.fToolCommands.clear();
        // C is a push button: its command is recorded, but A keeps both the selected cell and the
        // place of active tool.
        Click(draw, 1);
        EXPECT_EQ(palette.fToolCommands, (std::vector<int32_t> { 3602 }));
        EXPECT_FALSE(draw.fSelectedFlags[1]);
        EXPECT_TRUE(draw.fSelectedFlags[0]);
        EXPECT_EQ(window.mainLayer->fActiveTool, ToolAt(app, 0));
        // The same command without a press takes the path through HandleMessage, which must leave
        // the selection alone as well.
        Send(palette, 3602);
        EXPECT_FALSE(draw.fSelectedFlags[1]);
        EXPECT_TRUE(draw.fSelectedFlags[0]);
    });
}

TEST_F(ToolPaletteRun, AChosenToolIsSelectedInEveryBarAndGoesOnToTheMainWindow)
{
    RunApp([&](TestKavo& app, KavoWnd& window) {
        // The spacer sits at position 2 at the end of the first group, so the tools of the second
        // bar begin at 3603.
        InstallTools(app, Joined(Joined(Tools(2), { Spacer() }), Tools(2, "Edit", 3)));
        ToolWnd& palette = Palette(window, false);
        ASSERT_EQ(palette.CountToolBars(), 2);
        QV_ToolBar& first = *palette.ToolBarAt(0);
        QV_ToolBar& second = *palette.ToolBarAt(1);
        // A selected cell of -1 matches no cell and so means that the bar has no selection. The
        // order of the cases matters: the third expects the tool chosen by the second to be still
        // in place.
        const struct {
            int32_t message;
            int32_t firstSelected, secondSelected;
            int32_t active;
        } cases[] = {
            { 3604, -1, 1, 4 },
            { 3601, 1, -1, 1 },
            // The spacer's number selects nothing and keeps the tool.
            { 3602, 1, -1, 1 },
            { 3603, -1, 0, 3 },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.message);
            Send(palette, c.message);
            for (int32_t cell = 0; cell < 4; ++cell) {
                EXPECT_EQ(first.fSelectedFlags[cell], cell == c.firstSelected) << cell;
                EXPECT_EQ(second.fSelectedFlags[cell], cell == c.secondSelected) << cell;
            }
            EXPECT_EQ(window.mainLayer->fActiveTool, ToolAt(app, c.active));
            // The command is recorded for the spacer's number too, although it changes no
            // selection.
            EXPECT_EQ(palette.fToolCommands.back(), c.message);
        }
    });
}

TEST_F(ToolPaletteRun, ButtonStatesFollowIsEnabledAndADisabledSelectionMovesToTheFirstEnabledTool)
{
    RunApp([&](TestKavo& app, KavoWnd& window) {
        std::vector<ToolEntry> entries = Joined(Tools(2), Tools(2, "Edit", 2));
        // T1 is a button in the first bar, so the flags of a button are followed along with those
        // of the tools.
        entries[1].button = true;
        InstallTools(app, entries);
        ToolWnd& palette = Palette(window, false);
        // The palette's own document is kept and put back at the end. The local one is destroyed
        // when the lambda returns, and the palette must not still point to it then.
        KavoDoc* shown = palette.Document();
        KavoDoc document;
        QV_ToolBar& first = *palette.ToolBarAt(0);
        QV_ToolBar& second = *palette.ToolBarAt(1);
        // The four answers come in list order, T0 to T3, which makes them easy to compare with the
        // SetEnabled calls.
        const auto enabled = [&]() {
            return std::vector<bool> { first.fEnabledFlags[0], first.fEnabledFlags[1], second.fEnabledFlags[0],
                                       second.fEnabledFlags[1] };
        };

        // Without a document nothing is enabled, whatever the scripts say.
        palette.SetDocument(nullptr);
        palette.UpdateToolStates();
        EXPECT_EQ(enabled(), (std::vector<bool> { false, false, false, false }));

        palette.SetDocument(&document);
        Send(palette, 3603);
        SetEnabled(app, "T1", false);
        // The command list is emptied after the choice of T3, so a command found after the update
        // was sent by the update itself.
        palette.fToolCommands.clear();
        palette.UpdateToolStates();
        EXPECT_EQ(enabled(), (std::vector<bool> { true, false, true, true }));
        EXPECT_TRUE(palette.fToolCommands.empty()) << "the selected tool in the last bar is still enabled";

        // The selection turns disabled: the first bar with an enabled tool takes over.
        SetEnabled(app, "T0", false);
        SetEnabled(app, "T3", false);
        palette.UpdateToolStates();
        EXPECT_EQ(enabled(), (std::vector<bool> { false, false, true, false }));
        // With T0, T1 and T3 disabled, T2 is the one tool left. The update does not just move the
        // mark: it issues T2's command, 3602, and so the main layer and the window change tools
        // too.
        EXPECT_EQ(palette.fToolCommands, (std::vector<int32_t> { 3602 }));
        EXPECT_TRUE(second.fSelectedFlags[0]);
        EXPECT_EQ(window.mainLayer->fActiveTool, ToolAt(app, 2));
        EXPECT_EQ(window.currentTool, ToolAt(app, 2));

        // The reverse move: T0 comes back and the selected T2 goes, so the selection has to return
        // from the second bar to the first.
        SetEnabled(app, "T0", true);
        SetEnabled(app, "T2", false);
        palette.fToolCommands.clear();
        palette.UpdateToolStates();
        EXPECT_EQ(palette.fToolCommands, (std::vector<int32_t> { 3600 })) << "the first bar comes first";
        EXPECT_TRUE(first.fSelectedFlags[0]);
        EXPECT_EQ(window.mainLayer->fActiveTool, ToolAt(app, 0));
        palette.SetDocument(shown);
    });
}

// Beginner entries with descriptions: A short, B long, C with a disabled text too.
std::vector<ToolEntry> DescribedTools()
{
    // B's text is 60 times a sentence of 50 characters, 3000 in all, so that it overflows the
    // description area. A is given no disabled text, and C has one of each kind, so the two can be
    // told apart by what is shown.
    std::vector<ToolEntry> entries = { Tool("A"), Tool("B"), Tool("C") };
    entries[0].description = "Draws lines.";
    for (int32_t i = 0; i < 60; ++i)
        entries[1].description += "Drags the selected points along with the pointer. ";
    entries[2].description = "Fills shapes.";
    entries[2].disabledDescription = "Select a vector layer first.";
    return entries;
}

// Whether the palette's description area shows anything but its fill in the main layer.
bool DescriptionShowsText(KavoWnd& window, ToolWnd& palette)
{
    // Looks at what is already in the back image and draws nothing itself, so the palette must
    // have drawn its description beforehand. The walk keeps 4 pixels away from the area's edges,
    // and the first pixel that differs from the fill settles the answer.
    QV_PixelBuffer pixels;
    EXPECT_EQ(window.mainLayer->BackImage().GetPixelBuffer(pixels), 0);
    const QV_Rect area = palette.DescriptionRect();
    const rgb_color fill = InterfaceColor(IC_WIDGET_FILL);
    const QV_Point origin = palette.LocalToLayer(QV_Point(0, 0));
    for (int32_t y = area.top + 4; y <= area.bottom - 4; ++y) {
        for (int32_t x = area.left + 4; x <= area.right - 4; ++x) {
            const uint8_t* p = pixels.PixelAt(origin.x + x, origin.y + y);
            if (!test::SameColor(rgb_color { p[2], p[1], p[0], 255 }, fill, 4))
                return true;
        }
    }
    return false;
}

TEST_F(ToolPaletteRun, BeginnerModeDescribesTheActiveToolWithAScrollBarOnlyWhenTheTextIsTooLong)
{
    RunApp([&](TestKavo& app, KavoWnd& window) {
        InstallTools(app, DescribedTools());
        ToolWnd& palette = Palette(window, true);
        ASSERT_EQ(palette.DockLayer(), window.mainLayer);
        KavoDoc* shown = palette.Document();
        KavoDoc document;
        // A tool's normal description needs a document; without one the disabled text would be
        // shown in its place.
        palette.SetDocument(&document);

        Send(palette, 3600);
        EXPECT_EQ(palette.DescribedTool(), ToolAt(app, 0));
        EXPECT_EQ(palette.DescribedText(), QV_String("Draws lines."));
        EXPECT_EQ(palette.DescriptionScrollBar(), nullptr);
        EXPECT_TRUE(DescriptionShowsText(window, palette));
        // This is the full area, taken while there is no scroll bar. The checks below compare
        // against it both while the bar takes part of the width and after the bar has gone.
        const QV_Rect area = palette.DescriptionRect();
        EXPECT_EQ(area, QV_Rect(1, palette.ToolBarAt(0)->Frame().bottom + 2, palette.Width() - 2,
                                palette.VideoButton()->Frame().top - 4));

        Send(palette, 3601);
        QV_ScrollBar* bar = palette.DescriptionScrollBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->Parent(), &palette);
        EXPECT_EQ(bar->fMessage, 4403);
        EXPECT_TRUE(bar->fVertical);
        // The bar takes over the right edge of the full area. If the right edge is 196 and the bar
        // 16 wide, the bar covers 181 to 196 and the text area ends at 180.
        EXPECT_EQ(bar->Frame(), QV_Rect(area.right - bar->Width() + 1, area.top, area.right, area.bottom));
        EXPECT_EQ(palette.DescriptionRect().right, area.right - bar->Width()) << "the text leaves room for it";
        EXPECT_EQ(bar->fValue, 0);
        // Measures the text with the plain font at the width of the full area less 3, not the
        // width narrowed by the bar. The result of TextWidthFit is used as a height.
        QV_Graphics measure;
        measure.fFont = FontSlot(FONT_ROLE_PLAIN + 1);
        const int32_t textHeight = measure.TextWidthFit(ToolAt(app, 1)->fBeginnerDescription.Buffer(),
                                                        area.right - area.left - 3);
        // The maximum is the height of the text plus one line and 31 pixels, less the distance
        // from the area's top to its bottom. With an area from 100 to 220, a line of 14 and a text
        // of 300 it is 100 + 14 + 300 - 220 + 31 = 225.
        EXPECT_EQ(bar->fMaximum, area.top + measure.fFont->LineHeight() + textHeight - area.bottom + 31);
        // Scrolling draws the text again, moved up.
        bar->SetValue(20);
        // The bar's own message must be taken as scrolling and not as a choice of tool, so B is
        // still the one described.
        bar->SendWhat(4403);
        EXPECT_EQ(palette.DescribedTool(), ToolAt(app, 1));

        Send(palette, 3602);
        EXPECT_EQ(palette.DescriptionScrollBar(), nullptr) << "a short text needs none";
        // Removing the bar gives its width back to the text area.
        EXPECT_EQ(palette.DescriptionRect(), area);
        palette.SetDocument(shown);
    });
}

TEST_F(ToolPaletteRun, RollingOverAToolDescribesItAndMovingOffTheBarsDescribesTheActiveToolAgain)
{
    RunApp([&](TestKavo& app, KavoWnd& window) {
        InstallTools(app, DescribedTools());
        ToolWnd& palette = Palette(window, true);
        KavoDoc* shown = palette.Document();
        KavoDoc document;
        palette.SetDocument(&document);
        Send(palette, 3600);
        QV_ShortButton* video = palette.VideoButton();
        // The button is attached and detached as the described tool changes, so its parent tells
        // whether it is on show.
        EXPECT_EQ(video->Parent(), &palette) << "the Video button comes with the active tool";
        EXPECT_EQ(video->fLabel, QV_String("Video"));
        EXPECT_EQ(video->fMessage, 4402);

        // No update of the button states follows this call, so the description has to find out for
        // itself that C is disabled.
        SetEnabled(app, "C", false);
        QV_Message rollover(4401);
        rollover.Set("rollover_msg", 3602);
        palette.HandleMessage(&rollover);
        // The rollover number is the message less 3600, so 3602 gives position 2. The -3601 seen
        // further down is -1 less the same 3600 and means that no tool is under the pointer.
        EXPECT_EQ(palette.RolloverNumber(), 2);
        EXPECT_EQ(palette.DescribedTool(), ToolAt(app, 2));
        EXPECT_EQ(palette.DescribedText(), QV_String("Select a vector layer first.")) << "disabled";
        EXPECT_EQ(video->Parent(), nullptr) << "not the active tool";
        SetEnabled(app, "C", true);
        rollover.Set("rollover_msg", 3601);
        palette.HandleMessage(&rollover);
        EXPECT_EQ(palette.DescribedTool(), ToolAt(app, 1));

        // Off the bars, in the description area: the active tool again, at every move.
        QV_Message event;
        const QV_Rect area = palette.DescriptionRect();
        palette.MouseMoved(area.left + 10, area.top + 10, 0, &event);
        EXPECT_EQ(palette.RolloverNumber(), -3601);
        EXPECT_EQ(palette.DescribedTool(), ToolAt(app, 0));
        EXPECT_EQ(palette.DescribedText(), QV_String("Draws lines."));
        EXPECT_EQ(video->Parent(), &palette);
        // A second round of rolling over and moving off shows that the return to the active tool
        // is not a one-time effect.
        rollover.Set("rollover_msg", 3602);
        palette.HandleMessage(&rollover);
        palette.MouseMoved(area.left + 12, area.top + 10, 0, &event);
        EXPECT_EQ(palette.DescribedTool(), ToolAt(app, 0));

        // A rollover without a number is the pointer leaving the cells.
        QV_Message leaving(4401);
        palette.HandleMessage(&leaving);
        EXPECT_EQ(palette.DescribedTool(), ToolAt(app, 0));
        EXPECT_EQ(palette.RolloverNumber(), -3601);

        // Without a document the disabled text shows.
        palette.SetDocument(nullptr);
        // The same message as before now meets a palette without a document. The active tool is A,
        // for which no disabled text was set.
        palette.HandleMessage(&leaving);
        EXPECT_EQ(palette.DescribedText(), QV_String(""));
        palette.SetDocument(shown);

        // Standard mode describes nothing.
        ToolWnd& standard = Palette(window, false);
        // The message still carries 3602, which would have given rollover number 2 in beginner
        // mode.
        standard.HandleMessage(&rollover);
        EXPECT_EQ(standard.RolloverNumber(), -3601) << "unchanged";
        EXPECT_EQ(video->Parent(), nullptr);
    });
}

TEST_F(ToolPaletteRun, TheVideoButtonOpensTheActiveToolsTutorialWithItsCodeAndTheEncodedSettings)
{
    // The last case holds characters that would break the query if passed on as they are. The
    // space becomes %20, & = and / are escaped, and the two UTF-8 bytes of the final letter are
    // escaped one by one as %C3%BC. A tool without a code still opens a page, with nothing after
    // vid=.
    const struct Case {
        const char* name;
        const char* table;
        const char* productCode;
        const char* expected;
    } cases[] = {
        { "a listed tool", "QV_Freehand", "VS", "https://help.example/v?f=video&p=VS&v=8.2&o=W&l=EN&vid=FREEHAND" },
        { "another", "QV_AddPoint", "VS", "https://help.example/v?f=video&p=VS&v=8.2&o=W&l=EN&vid=ADDPOINT" },
        { "a tool missing from the table", "QV_Mystery", "VS", "https://help.example/v?f=video&p=VS&v=8.2&o=W&l=EN&vid=" },
        { "a product code that needs encoding", "QV_PanW", "V S&x=1/\xC3\xBC",
          "https://help.example/v?f=video&p=V%20S%26x%3D1%2F%C3%BC&v=8.2&o=W&l=EN&vid=PAN" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the record before each run makes OpenedPaths hold just the address of this
        // case, so the comparison also proves that it was opened once.
        std::filesystem::remove(RecorderLog());
        RunApp([&](TestKavo& app, KavoWnd& window) {
            // The version goes into the address as v=8.2, so a different application version is
            // reported here and not as a wrong address.
            ASSERT_EQ(app.fVersion, QV_String("8.2"));
            app.fAppSettings.Set("HelpVideoAddress", "https://help.example/v?f=video");
            app.fAppSettings.Set("ProductCode", c.productCode);
            InstallTools(app, { Tool(c.table) });
            ToolWnd& palette = Palette(window, true);
            Send(palette, 3600);
            // The message goes out through the button, so the test covers the button's link to the
            // palette as well as the address.
            palette.VideoButton()->SendWhat(4402);
            EXPECT_EQ(OpenedPaths(), std::vector<std::string> { c.expected });
            EXPECT_TRUE(Alerts().shown.empty());
        });
    }
}

TEST_F(ToolPaletteRun, ATutorialBaseThatIsNoWebAddressShowsTheNoWebAddressAlertAndOpensNothing)
{
    // Two bases have a scheme other than http or https, one has a space inside and one has no
    // scheme at all. Ending in a fitting query does not help them.
    for (const char* base : { "", "javascript:alert(1)//?f=video", "file:///etc/passwd?f=video",
                              "https://help.example/v?f=video x", "help.example/v?f=video" }) {
        SCOPED_TRACE(base);
        std::filesystem::remove(RecorderLog());
        // The record of alerts outlives a single run, so it is emptied before each base.
        Alerts().shown.clear();
        RunApp([&](TestKavo& app, KavoWnd& window) {
            app.fAppSettings.Set("HelpVideoAddress", base);
            InstallTools(app, { Tool("QV_Freehand") });
            ToolWnd& palette = Palette(window, true);
            // Without an active tool the button does nothing.
            window.mainLayer->fActiveTool = nullptr;
            Send(palette, 4402);
            EXPECT_EQ(Alerts().Messages(), std::vector<std::string> {});
            // Choosing the tool gives the button something to open. Alerts are cleared after that,
            // so the single one counted below belongs to the button.
            Send(palette, 3600);
            Alerts().shown.clear();
            Send(palette, 4402);
            ASSERT_EQ(Alerts().shown.size(), 1u);
            EXPECT_EQ(Alerts().shown[0].kind, 0);
            EXPECT_EQ(Alerts().shown[0].message, "This page is not available in this installation.");
            EXPECT_TRUE(OpenedPaths().empty());
        });
    }
}

TEST(ToolWndTutorialAddress, QueryValuesAreEncodedAndOnlyWebBasesAreUsed)
{
    // The address is built by a static function, so these cases need no running application. DE
    // passes through, while FR and JA fall back to EN. The characters - _ . ~ stay as they are in
    // a product code, and # ? and the quotes and angle brackets are escaped.
    const struct {
        const char* base;
        const char* product;
        const char* locale;
        const char* table;
        const char* expected;
    } cases[] = {
        { "http://h.example/t?f=video", "VS", "DE", "QV_Shape", "http://h.example/t?f=video&p=VS&v=8.2&o=W&l=DE&vid=DRAWS" },
        { "https://h.example/t?f=video", "", "FR", "QV_RotateLayer",
          "https://h.example/t?f=video&p=&v=8.2&o=W&l=EN&vid=RLAYER" },
        { "https://h.example/t?f=video", "a-b_c.d~e", "JA", "", "https://h.example/t?f=video&p=a-b_c.d~e&v=8.2&o=W&l=EN&vid=" },
        { "https://h.example/t?f=video", "#?\"<>", "EN", "QV_ScaleLayer",
          "https://h.example/t?f=video&p=%23%3F%22%3C%3E&v=8.2&o=W&l=EN&vid=SLAYER" },
        { "ftp://h.example/t?f=video", "VS", "EN", "QV_Shape", "" },
        { "https://h.example/t?f=video\n", "VS", "EN", "QV_Shape", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToolWnd::TutorialAddress(QV_String(c.base), QV_String(c.product), QV_String("8.2"),
                                           QV_String(c.locale), QV_String(c.table)),
                  QV_String(c.expected))
            << c.base << " " << c.product;
    }
    // The last two names differ from QV_Shape only in case and by an added s, and neither may get
    // its code DRAWS. The lookup therefore compares whole names with their case.
    const char* codes[][2] = {
        { "QV_CreateShape", "CSHAPE" }, { "QV_DeleteEdge", "DELEDGE" },   { "QV_Freehand", "FREEHAND" },
        { "QV_ManipulateBones", "MBONES" }, { "QV_PaintBucket", "PAINT" }, { "QV_PanW", "PAN" },
        { "QV_RotateLayer", "RLAYER" }, { "QV_RotatePoints", "RPOINTS" }, { "QV_ScaleLayer", "SLAYER" },
        { "QV_ScalePoints", "SPOINTS" }, { "QV_SelectPoints", "SELECTP" }, { "QV_SelectShape", "SELECTS" },
        { "QV_Shape", "DRAWS" }, { "QV_TranslateLayer", "TLAYER" }, { "QV_TranslatePoints", "TPOINTS" },
        { "QV_AddPoint", "ADDPOINT" }, { "qv_shape", "" }, { "QV_Shapes", "" },
    };
    for (const auto& code : codes)
        EXPECT_STREQ(ToolWnd::TutorialCode(code[0]), code[1]) << code[0];
}

// Runs in another locale: the environment names the language.
class LocalePaletteRun : public ToolPaletteRun {
protected:
    // LANG is set before the application starts, because the checks expect CurrentLocale to show
    // the new language from inside the run.
    void RunIn(const char* language, const std::function<void(TestKavo&, KavoWnd&)>& check)
    {
        fEnv.emplace_back(new test::ScopedEnv("LANG", language));
        RunApp(check);
    }
};

TEST_F(LocalePaletteRun, TheGermanLocaleAsksForGermanVideos)
{
    RunIn("de_DE.UTF-8", [&](TestKavo& app, KavoWnd& window) {
        // Stops the test if the environment did not take effect, since an English run would then
        // report a wrong l= value instead of the real cause.
        ASSERT_STREQ(CurrentLocale(), "DE");
        app.fAppSettings.Set("HelpVideoAddress", "https://help.example/v?f=video");
        app.fAppSettings.Set("ProductCode", "VS");
        InstallTools(app, { Tool("QV_Freehand") });
        ToolWnd& palette = Palette(window, true);
        Send(palette, 3600);
        EXPECT_EQ(palette.VideoButton()->Parent(), &palette);
        Send(palette, 4402);
        EXPECT_EQ(OpenedPaths(),
                  std::vector<std::string> { "https://help.example/v?f=video&p=VS&v=8.2&o=W&l=DE&vid=FREEHAND" });
    });
}

TEST_F(LocalePaletteRun, TheJapaneseLocaleLeavesTheVideoButtonAsItIs)
{
    RunIn("ja_JP.UTF-8", [&](TestKavo& app, KavoWnd& window) {
        ASSERT_STREQ(CurrentLocale(), "JA");
        InstallTools(app, DescribedTools());
        ToolWnd& palette = Palette(window, true);
        Send(palette, 3600);
        // In this locale the palette never attaches the button by itself, although the tool is
        // active and beginner mode is on.
        EXPECT_EQ(palette.VideoButton()->Parent(), nullptr) << "not shown for the active tool";
        // The button is attached by hand to test the other direction. In other locales, rolling
        // over a tool that is not the active one takes the button away; here it must stay.
        palette.AddChild(palette.VideoButton());
        QV_Message rollover(4401);
        rollover.Set("rollover_msg", 3601);
        palette.HandleMessage(&rollover);
        EXPECT_EQ(palette.VideoButton()->Parent(), &palette) << "nor taken away for another";
        // Only the button is left alone in this locale; the description still follows the pointer
        // to B.
        EXPECT_EQ(palette.DescribedTool(), ToolAt(app, 1));
    });
}

} // namespace
