// QV_Menu as a layer: columns and width, item rectangles, staying inside the client area, the
// open guard, the blink that sends the code, submenus, presses outside, and the drawing.
#include "tests/framework/gui/menus/menutestsupport.h"

#include "framework/gui/widgets/widgetmetrics.h"

#include <memory>

using namespace menutest;
using clicktest::SameColor;

namespace {

// Each test opens a QV_Menu on a window, drives it with mouse, clock and timer helpers, and reads
// back geometry, pixels, layers or the codes that reached fSent. fMenu owns the menu under test,
// so putting another in it deletes the previous one and leaves older raw pointers dangling.
// ItemRect and ItemUnder count from the menu's corner, clicks and frames from the window's.
class Menus : public MenuTest {
protected:
    void TearDown() override
    {
        // The menu goes before the base class tears down, so one left open comes off a window that
        // still exists. It also goes before fSent: members are destroyed in reverse order, so
        // without this reset the target would die first.
        fMenu.reset();
        MenuTest::TearDown();
    }
    // A context menu (interface font) of count items shown at (x, y).
    QV_Menu* Open(int32_t count, int32_t x = 10, int32_t y = 10)
    {
        // NumberedMenu gives item i the code 100 + i, which is why choosing index 2 later sends
        // 102.
        fMenu.reset(NumberedMenu("Context", count));
        fMenu->SetTarget(&fSent);
        fMenu->ShowAt(fWindow, x, y);
        return fMenu.get();
    }

    // Outlives the views, which log until the window goes.
    viewtest::Log fViewLog;
    std::unique_ptr<QV_Menu> fMenu;
    clicktest::MessageKeeper fSent;
};

} // namespace

TEST_F(Menus, ItemsFillAColumnAsFarAsTheClientHeightLessEightAllowsThenTheNextColumn)
{
    const int32_t lineHeight = PlainFont()->LineHeight();
    ASSERT_EQ(lineHeight, 15) << "the cases below are worked out for the built-in interface font";
    struct Case {
        int32_t clientHeight;
        int32_t count;
        int32_t perColumn;
        int32_t columns;
    };
    // Rows per column are (client height - 8) / 15 rounded down, held to at most the item count
    // and at least 1; columns are the items divided by that, rounded up. For height 400 and 10
    // items, 392 / 15 gives 26, lowered to 10.
    const Case cases[] = {
        { 382, 30, 24, 2 },   // 24 x 15 = 360 <= 374; 25 x 15 = 375 is not
        { 368, 30, 24, 2 },   // 360 <= 360 exactly
        { 367, 30, 23, 2 },   // one pixel less: 23 and 7
        { 383, 30, 25, 2 },   // 375 <= 375
        { 400, 10, 10, 1 },   // all fit: no more rows than items
        { 400, 0, 1, 1 },     // an empty menu is one empty column
        { 20, 3, 1, 3 },      // not even one row fits: one item per column
    };
    for (const Case& c : cases) {
        SizeClient(400, c.clientHeight);
        QV_Menu* menu = Open(c.count, 0, 0);
        ASSERT_EQ(menu->Window(), fWindow);
        EXPECT_EQ(menu->LineHeight(), lineHeight);
        EXPECT_EQ(menu->ItemsPerColumn(), c.perColumn) << c.clientHeight;
        EXPECT_EQ(menu->ColumnCount(), c.columns) << c.clientHeight;
        EXPECT_EQ(menu->ColumnHeight(), c.perColumn * lineHeight);
        EXPECT_EQ(menu->Width(), c.columns * menu->ColumnWidth());
        // The 4 extra pixels are a frame of 2 above and 2 below the rows, so 24 rows of 15 make
        // 364. The width adds nothing, because a column's width already includes its side margins.
        EXPECT_EQ(menu->Height(), c.perColumn * lineHeight + 4);
        menu->Close();
    }
}

TEST_F(Menus, TheColumnWidthIsTheWidestLabelPlusFortyPlusTheWidestShortcutFormat)
{
    QV_Font* font = PlainFont();
    const int32_t widest = font->TextWidth("Save Everything");
    struct Case {
        const char* name;
        std::vector<std::pair<char, int32_t>> shortcuts;
        const char* format;
    };
    // In each pair the first value is the key, 0 for no shortcut, and the second the modifiers,
    // where 1 means shift and 4 alt. One shifted item widens the column for all.
    const Case cases[] = {
        { "no shortcuts", { { 0, 0 }, { 0, 0 } }, nullptr },
        { "Ctrl+S and Ctrl+Shift+S", { { 'S', 0 }, { 'S', 1 } }, "Ctrl+Shift+%c" },
        { "Ctrl+Alt without shift", { { 'S', 0 }, { 'S', 4 } }, "Ctrl+Alt+%c" },
        { "shift wins over alt", { { 'S', 4 }, { 'T', 1 } }, "Ctrl+Shift+%c" },
        { "plain control", { { 0, 0 }, { 'S', 0 } }, "Ctrl+%c" },
    };
    for (const Case& c : cases) {
        fMenu = std::make_unique<QV_Menu>("Shortcuts");
        fMenu->AddItem("Save", c.shortcuts[0].first, 1, c.shortcuts[0].second);
        fMenu->AddItem("Save Everything", c.shortcuts[1].first, 2, c.shortcuts[1].second);
        fMenu->ShowAt(fWindow, 0, 0);
        // The format is measured with its %c still in it, so the room does not depend on which
        // letter an item uses. The 8 pixels are added only when some item has a shortcut.
        const int32_t shortcutRoom = c.format ? font->TextWidth(c.format) + 8 : 0;
        EXPECT_EQ(fMenu->ColumnWidth(), widest + shortcutRoom + 40) << c.name;
        fMenu->Close();
    }
    // Labels narrower than 8 pixels count as 8.
    fMenu = std::make_unique<QV_Menu>("Narrow");
    fMenu->AddItem("", 0, 0, 0);
    fMenu->AddItem(".", 0, 1, 0);
    ASSERT_LT(font->TextWidth("."), 8);
    fMenu->ShowAt(fWindow, 0, 0);
    EXPECT_EQ(fMenu->ColumnWidth(), 48);
}

TEST_F(Menus, ItemRectanglesRunDownTheColumnsAndSeparatorsAndDisabledItemsAreNeverUnderAPoint)
{
    SizeClient(400, 382);
    QV_Menu* menu = Open(30, 0, 0);
    const int32_t n = menu->ItemsPerColumn();
    const int32_t width = menu->ColumnWidth();
    const int32_t line = menu->LineHeight();
    for (int32_t i : { 0, 5, 23, 24, 29 }) {
        const int32_t column = i / n;
        const int32_t row = i - column * n;
        const QV_Rect rect = menu->ItemRect(i);
        // Right and bottom are the last pixels inside, not one past them. Row 5 runs from 2 + 75 =
        // 77 to 91, and in a column of width w the item spans 2 to w - 3, leaving 4 pixels between
        // neighbouring columns.
        EXPECT_EQ(rect, QV_Rect(2 + column * width, 2 + row * line, 2 + column * width + width - 5,
                                2 + row * line + line - 1))
            << i;
        EXPECT_EQ(menu->ItemUnder(rect.left, rect.top), i);
        EXPECT_EQ(menu->ItemUnder(rect.right, rect.bottom), i);
    }
    // Between the columns and in the frame lies no item.
    EXPECT_EQ(menu->ItemUnder(menu->ItemRect(0).right + 1, menu->ItemRect(0).top), -1);
    EXPECT_EQ(menu->ItemUnder(1, 1), -1);
    menu->Close();

    fMenu = std::make_unique<QV_Menu>("Mixed");
    fMenu->AddItem("Open", 0, 1, 0);
    fMenu->AddItem("", 0, 0, 0);
    fMenu->AddItem("Close", 0, 2, 0);
    // SetEnabled looks items up by code, not by index; here the code 2 and the index of Close
    // happen to be equal.
    fMenu->SetEnabled(2, false);
    fMenu->ShowAt(fWindow, 0, 0);
    EXPECT_EQ(fMenu->ItemUnder(10, fMenu->ItemRect(0).top + 1), 0);
    EXPECT_EQ(fMenu->ItemUnder(10, fMenu->ItemRect(1).top + 1), -1);
    EXPECT_EQ(fMenu->ItemUnder(10, fMenu->ItemRect(2).top + 1), -1);
}

TEST_F(Menus, AMenuPassingTheClientEdgesMovesBackInsideAndShowAtOnAnOpenMenuDoesNothing)
{
    QV_Menu* menu = Open(4, 190, 140);
    const int32_t width = menu->Width();
    const int32_t height = menu->Height();
    // The frame ends on the last client pixels, 199 and 149, of a 200 by 150 client. Four rows of
    // 15 plus 4 make a height of 64, so the top moves from 140 up to 86.
    EXPECT_EQ(menu->Frame(), QV_Rect(200 - width, 150 - height, 199, 149));

    const int32_t layers = fWindow->CountLayers();
    menu->ShowAt(fWindow, 5, 5);
    EXPECT_EQ(menu->Frame().left, 200 - width);
    EXPECT_EQ(fWindow->CountLayers(), layers);
    menu->Close();

    menu->ShowAt(fWindow, 5, 5);
    EXPECT_EQ(menu->Frame(), QV_Rect(5, 5, 5 + width - 1, 5 + height - 1)) << "inside, it stays where it was put";
}

TEST_F(Menus, AnOpenMenuNeverKeepsItsWindowFromClosingAndTheWindowDoesNotDeleteIt)
{
    QV_Menu* menu = Open(3);
    EXPECT_TRUE(menu->IsPopup());
    EXPECT_FALSE(menu->BlocksClose());
    EXPECT_TRUE(fWindow->CanClose());

    QV_Wnd* other = new QV_Wnd(0, "Other", true, nullptr, QV_Rect(0, 0, 199, 149));
    // Closing first is required: ShowAt on an open menu does nothing, so the menu would otherwise
    // stay on fWindow.
    menu->Close();
    menu->ShowAt(other, 0, 0);
    ASSERT_EQ(menu->Window(), other);
    // Destroying the window has to take the menu off it without deleting it, since fMenu still
    // owns it.
    other->DestroyWindow();
    // Still alive (the sanitizer would see a use after free) and free to open elsewhere.
    EXPECT_EQ(menu->Window(), nullptr);
    menu->ShowAt(fWindow, 0, 0);
    EXPECT_EQ(fWindow->TopLayer(), menu);
}

TEST_F(Menus, AReleaseWithinHalfASecondOfOpeningIsIgnoredAndAClickThenChoosesAfterFiveBlinks)
{
    QV_Menu* menu = Open(4, 20, 20);
    const QV_Point item = ItemPoint(menu, 2);
    MoveTo(item);
    ReleaseAt(item);   // the release of the press that opened it
    EXPECT_EQ(menu->BlinkCount(), -1);
    EXPECT_EQ(menu->Window(), fWindow);
    EXPECT_EQ(menu->Highlight(), 2);

    windowtest::Advance(0.2f);
    bool closedWhenTheCodeArrived = false;
    fSent.fOnMessage = [&](QV_Message&) { closedWhenTheCodeArrived = menu->Window() == nullptr; };
    PressAt(item);
    ReleaseAt(item);
    EXPECT_EQ(menu->BlinkCount(), 0);
    EXPECT_TRUE(ShowsHighlight(menu, 2));
    // Hidden, shown, hidden, shown, hidden; the code goes out with the fifth step.
    EXPECT_EQ(BlinkSteps(menu, 2, 4), (std::vector<bool> { false, true, false, true }));
    // Four of the five steps are done, so nothing may have been sent and the menu must still be
    // open; the fifth closes it and sends 100 + 2.
    EXPECT_TRUE(fSent.fWhats.empty());
    EXPECT_EQ(menu->Window(), fWindow);
    EXPECT_EQ(BlinkSteps(menu, 2, 1), (std::vector<bool> { false }));
    EXPECT_EQ(fSent.fWhats, (std::vector<int32_t> { 102 }));
    EXPECT_TRUE(closedWhenTheCodeArrived);
    EXPECT_EQ(fWindow->CountTimers(), 0);
}

TEST_F(Menus, WhileTheChosenItemBlinksTheMouseChangesNothing)
{
    QV_Menu* menu = Open(4, 20, 20);
    windowtest::Advance(0.6f);
    ReleaseAt(ItemPoint(menu, 1));
    ASSERT_EQ(menu->BlinkCount(), 0);
    MoveTo(ItemPoint(menu, 3));
    ReleaseAt(ItemPoint(menu, 3));
    EXPECT_EQ(menu->Highlight(), 1);
    BlinkSteps(menu, 1, 5);
    EXPECT_EQ(fSent.fWhats, (std::vector<int32_t> { 101 }));
}

TEST_F(Menus, AReleaseOverNoItemClosesTheMenuOnlyAfterHalfASecond)
{
    QV_Menu* menu = Open(4, 20, 20);
    menu->AddItem("", 0, 0, 0);
    windowtest::Advance(0.3f);
    const QV_Point separator = ItemPoint(menu, 4);
    ReleaseAt(separator);
    EXPECT_EQ(menu->Window(), fWindow);
    // The two steps put the releases on either side of the half second: the first is too early and
    // is ignored, the second closes the menu without sending a code.
    windowtest::Advance(0.3f);
    ReleaseAt(separator);
    EXPECT_EQ(menu->Window(), nullptr);
    EXPECT_TRUE(fSent.fWhats.empty());
}

TEST_F(Menus, APressOutsideClosesTheMenuAndActsOnTheViewUnderThePoint)
{
    fBottom->AddView(new viewtest::ProbeView(&fViewLog, "view", QV_Rect(150, 100, 190, 140)));
    // Three rows make the menu 3 * 15 + 4 = 49 high, so it ends at y 58 and the click at y 110
    // lies outside it. The view starts at (150, 100) and therefore sees the click at its own
    // 10,10.
    QV_Menu* menu = Open(3, 10, 10);
    Click(160, 110);
    EXPECT_EQ(menu->Window(), nullptr);
    EXPECT_EQ(viewtest::Lines(fViewLog, "view down"), (viewtest::Log { "view down 10,10 b1" }));
    EXPECT_EQ(viewtest::Lines(fViewLog, "view up"), (viewtest::Log { "view up 10,10 b1" }));
    EXPECT_TRUE(fSent.fWhats.empty());
}

TEST_F(Menus, ASubmenuOpensAtItsItemsTopRightCornerAndTheHighlightWaitsOnItsItem)
{
    fMenu = std::make_unique<QV_Menu>("Top");
    fMenu->AddItem("First", 0, 1, 0);
    QV_Menu* sub = new QV_Menu("Sub");
    sub->AddItem("Deep one", 0, 11, 0);
    sub->AddItem("Deep two", 0, 12, 0);
    fMenu->AddSubmenu(sub, "More");
    fMenu->AddItem("Last", 0, 3, 0);
    // Added after the submenu: the submenu has no target of its own.
    fMenu->SetTarget(&fSent);
    ASSERT_EQ(sub->Target(), nullptr);
    fMenu->ShowAt(fWindow, 10, 10);
    QV_Menu* menu = fMenu.get();

    MoveTo(ItemPoint(menu, 1));
    ASSERT_EQ(menu->OpenSubmenu(), sub);
    ASSERT_EQ(sub->Window(), fWindow);
    const QV_Rect item = menu->ItemRect(1);
    // ItemRect counts from the menu's corner, so the frame's origin is added to get window
    // coordinates. The submenu starts on the item's last pixel column, which is w - 3 in a menu of
    // width w, and so overlaps the parent by 3 pixels.
    EXPECT_EQ(sub->Frame().left, menu->Frame().left + item.right);
    EXPECT_EQ(sub->Frame().top, menu->Frame().top + item.top);
    EXPECT_EQ(sub->Font(), LargeFont()) << "submenus use the large font";
    EXPECT_EQ(menu->Font(), PlainFont());

    // Over no item (the menu's frame), the highlight stays and the submenu stays open.
    Move(menu->Frame().left + 1, menu->Frame().top + 1);
    EXPECT_EQ(menu->Highlight(), 1);
    EXPECT_EQ(menu->OpenSubmenu(), sub);

    // Another item closes it.
    MoveTo(ItemPoint(menu, 2));
    EXPECT_EQ(menu->Highlight(), 2);
    EXPECT_EQ(menu->OpenSubmenu(), nullptr);
    EXPECT_EQ(sub->Window(), nullptr);

    // Back into the submenu and a release there chooses there; the parent's target hears it.
    MoveTo(ItemPoint(menu, 1));
    MoveTo(ItemPoint(sub, 1));
    EXPECT_EQ(sub->Highlight(), 1);
    EXPECT_EQ(menu->Highlight(), 1);
    windowtest::Advance(0.6f);
    ReleaseAt(ItemPoint(sub, 1));
    EXPECT_EQ(sub->BlinkCount(), 0);
    BlinkSteps(sub, 1, 5);
    // The submenu has no target, so its code 12 reaches the one set on the parent, and it arrives
    // once although two menus close.
    EXPECT_EQ(fSent.fWhats, (std::vector<int32_t> { 12 }));
    EXPECT_EQ(sub->Window(), nullptr);
    EXPECT_EQ(menu->Window(), nullptr) << "the menus it came from close too";
}

TEST_F(Menus, APressOutsideASubmenuClosesItAndItsParent)
{
    fBottom->AddView(new viewtest::ProbeView(&fViewLog, "view", QV_Rect(150, 100, 190, 140)));
    fMenu = std::make_unique<QV_Menu>("Top");
    QV_Menu* sub = new QV_Menu("Sub");
    sub->AddItem("Deep", 0, 11, 0);
    fMenu->AddSubmenu(sub, "More");
    fMenu->ShowAt(fWindow, 10, 10);
    MoveTo(ItemPoint(fMenu.get(), 0));
    ASSERT_EQ(sub->Window(), fWindow);
    Click(170, 120);
    EXPECT_EQ(sub->Window(), nullptr);
    EXPECT_EQ(fMenu->Window(), nullptr);
    EXPECT_EQ(fWindow->CountLayers(), 1);
    EXPECT_EQ(viewtest::Lines(fViewLog, "view down").size(), 1u);
}

TEST_F(Menus, DeletingAnOpenMenuTakesItAndItsOpenSubmenuOffTheWindow)
{
    fMenu = std::make_unique<QV_Menu>("Top");
    QV_Menu* sub = new QV_Menu("Sub");
    sub->AddItem("Deep", 0, 11, 0);
    fMenu->AddSubmenu(sub, "More");
    fMenu->ShowAt(fWindow, 10, 10);
    MoveTo(ItemPoint(fMenu.get(), 0));
    ASSERT_EQ(fWindow->CountLayers(), 3);
    fMenu.reset();
    EXPECT_EQ(fWindow->CountLayers(), 1);
    // This point lay inside the deleted menu, so the move would run into any pointer the window
    // had kept to it.
    Move(20, 20);
}

TEST_F(Menus, TheHighlightSeparatorsMarksAndArrowsAreDrawnInTheirColours)
{
    fMenu = std::make_unique<QV_Menu>("Look");
    fMenu->AddItem("Plain", 0, 1, 0);
    fMenu->AddItem("", 0, 0, 0);
    fMenu->AddItem("Checked", 0, 2, 0);
    QV_Menu* sub = new QV_Menu("Sub");
    sub->AddItem("Deep", 0, 3, 0);
    fMenu->AddSubmenu(sub, "More");
    fMenu->SetChecked(2, true);
    fMenu->ShowAt(fWindow, 10, 10);
    QV_Menu* menu = fMenu.get();
    const rgb_color fill = InterfaceColor(IC_WIDGET_FILL);
    const rgb_color text = InterfaceColor(IC_TEXT);

    EXPECT_TRUE(SameColor(MenuPixel(menu, 0, 0), InterfaceColor(IC_WIDGET_OUTLINE)));
    EXPECT_TRUE(SameColor(MenuPixel(menu, 1, 1), fill));
    EXPECT_FALSE(ShowsHighlight(menu, 0));
    // The mouse stays on item 0 from here on, which is why the unchecked item is later compared
    // with the selection colour and not the menu's fill.
    MoveTo(ItemPoint(menu, 0));
    EXPECT_TRUE(ShowsHighlight(menu, 0));
    const QV_Rect plain = menu->ItemRect(0);
    EXPECT_EQ(FontScaleUnit(), 1);
    // The rounded corner leaves the very corner pixel outside the fill.
    EXPECT_FALSE(SameColor(MenuPixel(menu, plain.left, plain.top), InterfaceColor(IC_SELECTION)));

    const QV_Rect groove = menu->ItemRect(1);
    // Item 1 starts at 2 + 15 = 17, so its middle is 17 + 15 / 2 = 24: the shadow line lies on row
    // 24, the highlight line on row 25. The groove begins 8 pixels in, so left + 7 still shows the
    // fill.
    const int32_t middle = groove.top + (groove.bottom - groove.top + 1) / 2;
    EXPECT_TRUE(SameColor(MenuPixel(menu, groove.left + 8, middle), InterfaceColor(IC_WIDGET_SHADOW)));
    EXPECT_TRUE(SameColor(MenuPixel(menu, groove.right - 8, middle + 1), InterfaceColor(IC_WIDGET_HIGHLIGHT)));
    EXPECT_TRUE(SameColor(MenuPixel(menu, groove.left + 7, middle), fill));

    // The check mark's corner at (left + 4, middle + 3) and the arrow's middle, in the label colour.
    const QV_Rect checked = menu->ItemRect(2);
    const int32_t checkMiddle = checked.top + (checked.bottom - checked.top + 1) / 2;
    EXPECT_TRUE(SameColor(MenuPixel(menu, checked.left + 4, checkMiddle + 2), text));
    EXPECT_TRUE(SameColor(MenuPixel(menu, plain.left + 4, plain.top + (plain.bottom - plain.top + 1) / 2 + 2),
                          InterfaceColor(IC_SELECTION)))
        << "an unchecked item has no mark";
    const QV_Rect arrow = menu->ItemRect(3);
    const int32_t h = arrow.bottom - arrow.top + 1;
    EXPECT_TRUE(SameColor(MenuPixel(menu, arrow.right - h / 2, arrow.top + h / 2), text));
}

TEST_F(Menus, ColumnsAreSeparatedByAGrooveAndDisabledLabelsUseTheDisabledColour)
{
    SizeClient(400, 382);
    QV_Menu* menu = Open(30, 0, 0);
    // Code 100 is item 0. The menu is closed and opened again so that the pixels read below come
    // from a drawing made after the change.
    menu->SetEnabled(100, false);
    menu->Close();
    menu->ShowAt(fWindow, 0, 0);
    // The groove sits on the seam: the last pixel of column 0 and the first of column 1. It stops
    // short of the top, so row 3 shows the fill.
    const int32_t x = menu->ColumnWidth();
    EXPECT_TRUE(SameColor(MenuPixel(menu, x - 1, 100), InterfaceColor(IC_WIDGET_SHADOW)));
    EXPECT_TRUE(SameColor(MenuPixel(menu, x, 100), InterfaceColor(IC_WIDGET_HIGHLIGHT)));
    EXPECT_TRUE(SameColor(MenuPixel(menu, x, 3), InterfaceColor(IC_WIDGET_FILL)));

    auto countColour = [&](int32_t index, const rgb_color& colour) {
        const QV_Rect rect = menu->ItemRect(index);
        int32_t count = 0;
        for (int32_t y = rect.top; y <= rect.bottom; ++y) {
            for (int32_t px = rect.left; px <= rect.right; ++px)
                count += SameColor(MenuPixel(menu, px, y), colour) ? 1 : 0;
        }
        return count;
    };
    EXPECT_GT(countColour(0, InterfaceColor(IC_DISABLED_TEXT)), 0);
    EXPECT_EQ(countColour(0, InterfaceColor(IC_TEXT)), 0);
    EXPECT_GT(countColour(1, InterfaceColor(IC_TEXT)), 0);
}

TEST_F(Menus, TheReceiverOfTheCodeMayDeleteOrReopenTheMenu)
{
    QV_Menu* menu = Open(3, 20, 20);
    windowtest::Advance(0.6f);
    // The handler runs inside the menu's own send and opens the menu again at once, so the closing
    // must be complete by then and no later step may undo the new opening.
    fSent.fOnMessage = [&](QV_Message&) { menu->ShowAt(fWindow, 40, 40); };
    ReleaseAt(ItemPoint(menu, 0));
    BlinkSteps(menu, 0, 5);
    ASSERT_EQ(fSent.fWhats, (std::vector<int32_t> { 100 }));
    EXPECT_EQ(menu->Window(), fWindow) << "closed before the code went out, so it can open again";
    EXPECT_EQ(menu->Frame().left, 40);
    EXPECT_EQ(menu->Highlight(), -1);

    windowtest::Advance(0.6f);
    fSent.fOnMessage = [&](QV_Message&) { fMenu.reset(); };
    ReleaseAt(ItemPoint(menu, 1));
    BlinkSteps(menu, 1, 4);
    // The last step is a plain Tick because it deletes the menu: BlinkSteps works on the menu it
    // is given, which would be gone by the time the step returns.
    Tick(QV_Menu::kBlinkSeconds);
    EXPECT_EQ(fSent.fWhats, (std::vector<int32_t> { 100, 101 }));
    EXPECT_EQ(fMenu, nullptr);
    EXPECT_EQ(fWindow->CountLayers(), 1);
    EXPECT_EQ(fWindow->CountTimers(), 0);
}

TEST_F(Menus, APressOutsideDuringTheBlinkCancelsTheChoice)
{
    QV_Menu* menu = Open(3, 20, 20);
    windowtest::Advance(0.6f);
    ReleaseAt(ItemPoint(menu, 1));
    BlinkSteps(menu, 1, 2);
    Click(180, 140);
    EXPECT_EQ(menu->Window(), nullptr);
    EXPECT_EQ(fWindow->CountTimers(), 0);
    Tick(1.0f);
    EXPECT_TRUE(fSent.fWhats.empty());

    // Opened again it tracks and chooses as before.
    menu->ShowAt(fWindow, 20, 20);
    // The count must be back at -1; a leftover blink would make the menu ignore the mouse, as it
    // does while a chosen item blinks.
    EXPECT_EQ(menu->BlinkCount(), -1);
    windowtest::Advance(0.6f);
    ReleaseAt(ItemPoint(menu, 2));
    BlinkSteps(menu, 2, 5);
    EXPECT_EQ(fSent.fWhats, (std::vector<int32_t> { 102 }));
}
