// The installed scripts dialog over tool and menu lists of the tests' own: the lines its walk
// gives, the view's height from those lines, what each line draws, and the dialog that 3281
// shows.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/dialogs/aboutscripts.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/widgets/lists/qv_scrollbar.h"
#include "framework/gui/widgets/lists/qv_scrollingview.h"
#include "tests/app/modalanswer.h"
#include "tests/app/palettes/toolpaletterun.h"

namespace {

using test::Spacer;
using test::TestKavo;
using test::Tool;
using test::ToolEntry;

using Line = AboutScriptsView::Line;
// A menu script's name and category.
using MenuEntry = std::pair<std::string, std::string>;

// Adds menu scripts to the tool lists of the base class. fAnswers belongs to the fixture because a
// registered answer has to outlive the call that shows the dialog.
class InstalledScriptsRun : public test::ToolPaletteRun {
protected:
    static void InstallMenuScripts(TestKavo& app, const std::vector<MenuEntry>& entries)
    {
        ScriptManager& scripts = *app.scriptManager;
        // The expected lines list only the test's own entries, so nothing may be installed
        // beforehand. A failure here leaves just this function, and the test then goes on to fail
        // on its lines.
        ASSERT_EQ(scripts.fMenuScripts.CountItems(), 0);
        for (const MenuEntry& entry : entries) {
            auto* menu = new MenuScript(&scripts, "");
            menu->fName = entry.first.c_str();
            menu->fCategoryLabel = entry.second.c_str();
            menu->fVersion = "1.0";
            menu->fCreator = "Menu maker";
            // MenuLines spells out the same creator and description, so the two have to change
            // together.
            menu->fDescription = (entry.first + " does its work").c_str();
            scripts.fMenuScripts.Add(menu);
        }
    }
    test::ModalAnswers fAnswers;
};

// Each line as its kind and text: "H" heading, "S" separator, "N" name, "C" creator, "D"
// description.
std::vector<std::string> Described(const std::vector<Line>& lines)
{
    // The letters are indexed by line.kind and must therefore follow the order of the view's line
    // kinds.
    const char* kinds = "HSNCD";
    std::vector<std::string> described;
    for (const Line& line : lines)
        described.push_back(std::string(1, kinds[line.kind]) + " " + line.text.Buffer());
    return described;
}

// The three lines of a script with the record's defaults.
std::vector<std::string> ToolLines(const std::string& name)
{
    // Tools are installed without a creator or description, so both show the placeholder.
    return { "N " + name, "C ???", "D ???" };
}

std::vector<std::string> MenuLines(const std::string& name)
{
    return { "N " + name, "C Menu maker", "D " + name + " does its work" };
}

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(InstalledScriptsRun, TheListGroupsToolsThenMenuScriptsWithOneSeparatorPerGroupAndSkipsSpacers)
{
    const std::vector<std::string> tools = { "H Tool Scripts" };
    const std::vector<std::string> menus = { "H Menu Scripts" };
    // A separator stands where the group differs from that of the script before, and each section
    // starts with the empty group. Hence ungrouped scripts at the start get none, a change from
    // "Draw" to an empty group gives a blank one, and "Bones" is announced again among the menu
    // scripts although the tools ended with it. A spacer that counted would show up as "S Odd" in
    // the second case.
    const struct Case {
        const char* name;
        std::vector<ToolEntry> tools;
        std::vector<MenuEntry> menus;
        std::vector<std::string> lines;
    } cases[] = {
        { "nothing installed", {}, {}, Concat({ tools, menus }) },
        { "spacers start no group", { Tool("A", ""), Spacer("Odd"), Spacer(""), Tool("B", "") }, {},
          Concat({ tools, ToolLines("A"), ToolLines("B"), menus }) },
        { "two tools of a group share a separator", { Tool("A", "Draw"), Tool("B", "Draw") }, {},
          Concat({ tools, { "S Draw" }, ToolLines("A"), ToolLines("B"), menus }) },
        { "an empty group after a labelled one", { Tool("A", "Draw"), Spacer("Draw"), Tool("B", "") }, {},
          Concat({ tools, { "S Draw" }, ToolLines("A"), { "S " }, ToolLines("B"), menus }) },
        { "menu scripts by category, starting outside any group",
          { Tool("A", "Bones") },
          { { "M1", "Bones" }, { "M2", "Bones" }, { "M3", "Draw" }, { "M4", "" } },
          Concat({ tools, { "S Bones" }, ToolLines("A"), menus, { "S Bones" }, MenuLines("M1"), MenuLines("M2"),
                   { "S Draw" }, MenuLines("M3"), { "S " }, MenuLines("M4") }) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunApp([&](TestKavo& app, KavoWnd&) {
            InstallTools(app, c.tools);
            InstallMenuScripts(app, c.menus);
            const std::vector<Line> lines = AboutScriptsView::Lines();
            EXPECT_EQ(Described(lines), c.lines);
            // Bands one below the other: headings in the large second font, the rest text lines.
            const int32_t heading = LargeInterfaceFont(FONT_ROLE_BOLD)->LineHeight();
            const int32_t text = InterfaceFont(FONT_ROLE_PLAIN)->LineHeight();
            // Recomputes each top by adding up the heights so far, so a gap or an overlap between
            // two lines fails at the first line it moves.
            int32_t top = 0;
            for (const Line& line : lines) {
                EXPECT_EQ(line.top, top);
                EXPECT_EQ(line.height, line.kind == AboutScriptsView::LINE_HEADING ? heading : text);
                top += line.height;
            }
            // The view's height comes from ContentHeight, so it must end exactly where the last
            // line does.
            EXPECT_EQ(AboutScriptsView::ContentHeight(), top);
        });
    }
}

TEST_F(InstalledScriptsRun, TheViewIsAsHighAsItsLinesSoNoGroupIsCutOff)
{
    RunApp([&](TestKavo& app, KavoWnd& window) {
        std::vector<ToolEntry> tools;
        std::vector<MenuEntry> menus;
        // Each script gets a group of its own, the case with the most separators per script.
        for (int32_t i = 0; i < 40; ++i) {
            tools.push_back(Tool("T" + std::to_string(i), "Group " + std::to_string(i)));
            menus.push_back({ "M" + std::to_string(i), "Category " + std::to_string(i) });
        }
        InstallTools(app, tools);
        InstallMenuScripts(app, menus);
        // The dialog is built but never shown, so the test deletes it itself, after the last use
        // of the view and scroller inside it.
        auto* dialog = new AboutScripts(&window);
        AboutScriptsView& view = *dialog->ListView();
        const int32_t heading = LargeInterfaceFont(FONT_ROLE_BOLD)->LineHeight();
        const int32_t text = InterfaceFont(FONT_ROLE_PLAIN)->LineHeight();
        // Two headings and, per script, a separator and three lines.
        EXPECT_EQ(view.Height(), 2 * heading + 80 * 4 * text);
        // The estimate allows 96 scripts of three lines, 288 text lines, while the real list needs
        // 80 * 4 = 320. A height guessed that way would cut off the last groups.
        EXPECT_GT(view.Height(), (40 + 40 + 16) * 3 * text + 2 * heading) << "more than a guess by counts";
        const std::vector<Line> lines = AboutScriptsView::Lines();
        EXPECT_EQ(lines.back().top + lines.back().height, view.Height());
        EXPECT_EQ(lines.back().text, QV_String("M39 does its work"));
        // The scroll bar reaches the last line.
        QV_ScrollingView& scroller = *dialog->ScrollingView();
        const QV_Rect viewport = scroller.ViewportBounds();
        ASSERT_NE(scroller.fVScrollBar, nullptr);
        // The viewport's bottom is inclusive, hence the + 1. With 300 visible rows and a content
        // of 5000 the maximum is 4700, which puts the last row at the lower edge.
        EXPECT_EQ(scroller.fVScrollBar->fMaximum, view.Height() - (viewport.bottom + 1));
        delete dialog;
    });
}

// The view painted into a picture of its own size.
class Painted {
public:
    // The view paints straight into the image's pixels, without a window. The buffer and graphics
    // end with the constructor, while the image stays for At and FirstInk to read.
    explicit Painted(AboutScriptsView& view)
    {
        EXPECT_EQ(fImage.Allocate(view.Width(), view.Height(), 32), 0);
        QV_PixelBuffer pixels;
        EXPECT_EQ(fImage.GetPixelBuffer(pixels), 0);
        QV_Graphics graphics;
        EXPECT_EQ(graphics.SetTarget(&pixels), 0);
        graphics.BeginDraw();
        view.Paint(graphics);
        graphics.EndDraw();
    }
    rgb_color At(int32_t x, int32_t y) const { return test::PixelOf(fImage, x, y); }
    // The leftmost pixel of the band far from the background; -1 when none.
    int32_t FirstInk(const Line& line) const
    {
        const rgb_color background = InterfaceColor(IC_WINDOW_BACKGROUND);
        // Columns are the outer loop, so the first hit is the leftmost one whichever row it is in.
        // The tolerance of 60 passes over faint edge pixels of smoothed text.
        for (int32_t x = 0; x < fImage.Width(); ++x) {
            for (int32_t y = line.top; y < line.top + line.height; ++y) {
                if (!test::SameColor(At(x, y), background, 60))
                    return x;
            }
        }
        return -1;
    }

private:
    QV_BaseImage fImage;
};

TEST_F(InstalledScriptsRun, EachLineDrawsItsHeadingSeparatorIconAndIndentedTexts)
{
    RunApp([&](TestKavo& app, KavoWnd&) {
        std::vector<ToolEntry> tools = { Tool("Iconed", "Draw"), Tool("Plain", "Draw") };
        // The second tool has no picture, so the same painting shows a name with and without an
        // icon.
        tools[1].picture = false;
        InstallTools(app, tools);
        InstallMenuScripts(app, { { "Menu", "" } });
        AboutScriptsView view(300);
        const std::vector<Line> lines = AboutScriptsView::Lines();
        // The checks below use fixed indexes: 0 and 8 are headings, 1 the separator, 2 to 4 the
        // tool with the icon, 5 to 7 the one without, 9 to 11 the menu script. If the list
        // differs, stop here instead of reading the wrong lines.
        ASSERT_EQ(Described(lines), Concat({ { "H Tool Scripts", "S Draw" }, ToolLines("Iconed"), ToolLines("Plain"),
                                             { "H Menu Scripts" }, MenuLines("Menu") }));
        Painted painted(view);
        const rgb_color selection = InterfaceColor(IC_SELECTION);
        const rgb_color background = InterfaceColor(IC_WINDOW_BACKGROUND);
        const int32_t text = InterfaceFont(FONT_ROLE_PLAIN)->LineHeight();

        for (const Line* heading : { &lines[0], &lines[8] }) {
            // A pixel near the left edge and one near the right edge of the 300 wide view show
            // that the heading's band runs across it.
            EXPECT_TRUE(test::SameColor(painted.At(1, heading->top + 1), selection));
            EXPECT_TRUE(test::SameColor(painted.At(298, heading->top + heading->height - 1), selection));
        }
        // The separator: a rule 2 pixels high from 8 to 8 inside the edges, under the label's box.
        const Line& separator = lines[1];
        // The rule covers the row above the middle and the middle itself: a separator 20 high at
        // 30 has its middle at 40 and the rule in rows 39 and 40. Across, it spans 8 to 291,
        // leaving 8 pixels free on both sides of 300.
        const int32_t middle = separator.top + separator.height / 2;
        for (const int32_t y : { middle - 1, middle }) {
            EXPECT_TRUE(test::SameColor(painted.At(8, y), selection)) << y;
            EXPECT_TRUE(test::SameColor(painted.At(291, y), selection)) << y;
            EXPECT_TRUE(test::SameColor(painted.At(7, y), background)) << y;
            EXPECT_TRUE(test::SameColor(painted.At(292, y), background)) << y;
        }
        EXPECT_TRUE(test::SameColor(painted.At(8, middle - 2), background));
        EXPECT_TRUE(test::SameColor(painted.At(8, middle + 1), background));
        QV_Font& bold = *InterfaceFont(FONT_ROLE_BOLD);
        // The label is centered in a box as wide as its text with two trailing spaces. For a box
        // of 60 the left edge is (300 - 60) / 2 = 120, so 121 must show the background and 118
        // still the rule.
        const int32_t box = bold.TextWidth("Draw  ");
        EXPECT_TRUE(test::SameColor(painted.At((300 - box) / 2 + 1, middle), background)) << "the label's box";
        EXPECT_TRUE(test::SameColor(painted.At((300 - box) / 2 - 2, middle), selection));

        // The icon at the left edge, its name after it; without one the name starts at the edge.
        EXPECT_TRUE(test::SameColor(painted.At(2, lines[2].top + 2), test::kIconColor));
        EXPECT_EQ(painted.FirstInk(lines[2]), 0);
        // FirstInk would stop at the icon, so the search for the name starts right of it. The
        // condition on nameInk ends the outer loop once the inner one has broken off.
        int32_t nameInk = -1;
        for (int32_t x = test::kIconSize; x < 300 && nameInk < 0; ++x) {
            for (int32_t y = lines[2].top; y < lines[2].top + text; ++y) {
                if (!test::SameColor(painted.At(x, y), background, 60)) {
                    nameInk = x;
                    break;
                }
            }
        }
        EXPECT_GE(nameInk, test::kIconSize);
        EXPECT_LT(nameInk, test::kIconSize + 4);
        // FirstInk gives -1 for an empty band, which the upper bound alone would let through.
        EXPECT_GE(painted.FirstInk(lines[5]), 0);
        EXPECT_LT(painted.FirstInk(lines[5]), 3) << "no icon: the name at the left edge";
        // Creator and description indented by two lines' height, the icon or not (the icon,
        // taller than a line, reaches into the creator's line).
        for (const int32_t index : { 4, 6, 7, 10, 11 }) {
            EXPECT_GE(painted.FirstInk(lines[index]), 2 * text) << index;
            EXPECT_LT(painted.FirstInk(lines[index]), 2 * text + 4) << index;
        }
    });
}

TEST_F(InstalledScriptsRun, TheHelpCommandShowsTheDialogWithItsScrollingListAndOneOkButton)
{
    RunApp([&](TestKavo& app, KavoWnd& window) {
        InstallTools(app, { Tool("A") });
        // The answer is registered before the command is sent, because dispatching it shows the
        // dialog and runs these checks while it is open. Returning MSG_OK then ends it as the
        // button would.
        test::ModalAnswer& answer = fAnswers.Answer<AboutScripts>(window, [](AboutScripts& dialog) {
            EXPECT_EQ(dialog.fTitle, QV_String("Installed Scripts"));
            QV_ScrollingView& scroller = *dialog.ScrollingView();
            EXPECT_EQ(scroller.Width(), 700);
            EXPECT_EQ(scroller.Height(), 300);
            EXPECT_EQ(scroller.fContent, dialog.ListView());
            EXPECT_EQ(dialog.ListView()->Parent(), scroller.fViewport);
            // The list fills the viewport and not the whole 700, so nothing of it lies under the
            // scroll bar.
            EXPECT_EQ(dialog.ListView()->Width(), scroller.ViewportBounds().right + 1);
            EXPECT_EQ(dialog.ListView()->Height(), AboutScriptsView::ContentHeight());
            EXPECT_NE(dialog.fDefaultButton, nullptr);
            EXPECT_EQ(dialog.fCancelButton, dialog.fDefaultButton) << "OK is also the cancel button";
            return MSG_OK;
        });
        QV_Message command(3281);
        window.DispatchMessage(&command);
        // Without this the test would pass if the command showed no dialog, since none of the
        // checks above would have run.
        EXPECT_TRUE(answer.fShown);
    });
}

} // namespace
