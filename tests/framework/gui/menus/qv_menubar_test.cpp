// QV_MenuBar: its size and titles, a press that drags down to an item, a click that leaves the
// menu open, sliding along the titles, shortcuts, enabling through every menu, and its look.
#include "tests/framework/gui/menus/menutestsupport.h"

#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/menus/qv_menubar.h"

#include <algorithm>

using namespace menutest;
using clicktest::SameColor;

namespace {

const int32_t kOpen = 1;
const int32_t kSave = 2;
const int32_t kSaveAs = 3;
const int32_t kUndo = 10;
const int32_t kRedo = 11;
const int32_t kPasteInPlace = 12;

// Each test drives a two-menu bar that is the main view of the bottom layer and starts at the
// window's corner. The bar and its menus are made with new and handed on, so the pointers here
// only observe. Codes arrive in fSent, which is set as the target on the bar alone.
class MenuBars : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        fBar = new QV_MenuBar;
        fBar->fTarget = &fSent;
        fFile = new QV_Menu("File");
        // The order fixes the indices used below: Open 0, separator 1, Save 2, Save As 3. Save and
        // Save As share the letter S and differ only in shift.
        fFile->AddItem("Open", 'O', kOpen, 0);
        fFile->AddItem("", 0, 0, 0);
        fFile->AddItem("Save", 'S', kSave, 0);
        fFile->AddItem("Save As", 'S', kSaveAs, MODIFIER_SHIFT);
        fEdit = new QV_Menu("Edit");
        fEdit->AddItem("Undo", 'Z', kUndo, 0);
        fEdit->AddItem("Redo", 'Z', kRedo, MODIFIER_SHIFT);
        fPaste = new QV_Menu("Paste Special");
        fPaste->AddItem("Paste in Place", 'V', kPasteInPlace, MODIFIER_SHIFT);
        // The submenu is item 2 of Edit, and its entry is the one item with V, so it shows whether
        // a shortcut search goes into submenus.
        fEdit->AddSubmenu(fPaste, "Paste Special");
        ASSERT_TRUE(fBar->AddMenu(fFile));
        ASSERT_TRUE(fBar->AddMenu(fEdit));
        // Room for the menus below their titles.
        SizeClient(400, 300);
        fBottom->SetMainView(fBar);
        fBottom->RenderViews();
    }

    // The bar starts at (0, 0) of the window, so a title's centre in the bar's coordinates is also
    // the point to click.
    QV_Point TitlePoint(int32_t index) const
    {
        const QV_Rect rect = fBar->TitleRect(index);
        return QV_Point((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
    // Every pixel of the colour inside the rectangle (window coordinates) of the bottom layer;
    // the bounding box of them, empty when there are none.
    QV_Rect Extent(const QV_Rect& rect, const rgb_color& colour) const
    {
        // Right at -1 marks an empty result, which callers test for. The first match seeds the box
        // and later ones widen it: pixels (5, 4) and (3, 6) give 3, 4, 5, 6.
        QV_Rect found(0, 0, -1, -1);
        bool any = false;
        for (int32_t y = rect.top; y <= rect.bottom; ++y) {
            for (int32_t x = rect.left; x <= rect.right; ++x) {
                if (!SameColor(Pixel(x, y), colour))
                    continue;
                if (!any)
                    found = QV_Rect(x, y, x, y);
                found.left = std::min(found.left, x);
                found.top = std::min(found.top, y);
                found.right = std::max(found.right, x);
                found.bottom = std::max(found.bottom, y);
                any = true;
            }
        }
        return found;
    }
    // The bottom layer is taken off the count; an open submenu is a layer too and counts as one
    // more.
    int32_t OpenMenus() const { return fWindow->CountLayers() - 1; }

    clicktest::MessageKeeper fSent;
    QV_MenuBar* fBar = nullptr;
    QV_Menu* fFile = nullptr;
    QV_Menu* fEdit = nullptr;
    QV_Menu* fPaste = nullptr;
};

} // namespace

TEST_F(MenuBars, TheBarIsALineAndAQuarterOfTheLargeFontHighAndTitlesSitSideBySide)
{
    const int32_t line = LargeFont()->LineHeight();
    QV_MenuBar fresh;
    // The height is worked out in whole pixels, so the quarter is rounded down: a line of 18 would
    // give 18 + 4 = 22.
    EXPECT_EQ(fresh.Size(), QV_Point(64, line + line / 4));
    EXPECT_EQ(fresh.fFont, LargeFont());
    EXPECT_EQ(fresh.FollowFlags(), QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP | QV_View::FOLLOW_RIGHT);

    // Each title is its text plus 16 pixels, and its rectangle ends on its last pixel, so Edit
    // starts at exactly fileWidth. fileWidth + editWidth is the first pixel past both titles,
    // where TitleUnder gives -1.
    const int32_t fileWidth = LargeFont()->TextWidth("File") + 16;
    const int32_t editWidth = LargeFont()->TextWidth("Edit") + 16;
    const int32_t bottom = fBar->Height() - 1;
    EXPECT_EQ(fBar->TitleRect(0), QV_Rect(0, 0, fileWidth - 1, bottom));
    EXPECT_EQ(fBar->TitleRect(1), QV_Rect(fileWidth, 0, fileWidth + editWidth - 1, bottom));
    EXPECT_EQ(fBar->TitleUnder(fileWidth, 3), 1);
    EXPECT_EQ(fBar->TitleUnder(fileWidth + editWidth, 3), -1);

    // A title without text shows its picture: the picture's width + 8.
    QV_Menu* pictured = new QV_Menu("");
    ASSERT_EQ(pictured->TitlePicture().Allocate(12, 10, 32), 0);
    ASSERT_TRUE(fBar->AddMenu(pictured));
    EXPECT_EQ(fBar->TitleRect(2).right - fBar->TitleRect(2).left + 1, 20);
}

TEST_F(MenuBars, AThirteenthMenuIsRefusedAndStaysTheCallers)
{
    for (int32_t i = fBar->CountMenus(); i < QV_MenuBar::kMaxMenus; ++i)
        ASSERT_TRUE(fBar->AddMenu(new QV_Menu("More")));
    // SetUp added two menus and the loop ten more, so this is the thirteenth. It lives on the
    // stack, so the refusing bar must keep no pointer to it.
    QV_Menu extra("Extra");
    EXPECT_FALSE(fBar->AddMenu(&extra));
    EXPECT_FALSE(fBar->AddMenu(nullptr));
    EXPECT_EQ(fBar->CountMenus(), 12);
    EXPECT_EQ(extra.MenuBar(), nullptr);
    EXPECT_EQ(fBar->MenuAt(12), nullptr);
}

TEST_F(MenuBars, PressOnATitleDragToAnItemAndReleaseLaterBlinksThenSendsTheCodeToTheBarsTarget)
{
    PressAt(TitlePoint(0));
    ASSERT_EQ(fFile->Window(), fWindow);
    EXPECT_EQ(fLayer->fPrepared, 1) << "the layer prepares its menus before one opens";
    EXPECT_EQ(fFile->Frame().left, 0);
    // The menu starts on the bar's last pixel row, so the two overlap by one row.
    EXPECT_EQ(fFile->Frame().top, fBar->Height() - 1);
    EXPECT_EQ(fFile->Font(), LargeFont());
    EXPECT_TRUE(fBar->IsTracking());
    EXPECT_EQ(fBar->OpenIndex(), 0);

    MoveTo(ItemPoint(fFile, 2));
    EXPECT_EQ(fFile->Highlight(), 2);
    windowtest::Advance(0.6f);
    bool closedWhenTheCodeArrived = false;
    fSent.fOnMessage = [&](QV_Message&) { closedWhenTheCodeArrived = fFile->Window() == nullptr; };
    ReleaseAt(ItemPoint(fFile, 2));
    EXPECT_EQ(BlinkSteps(fFile, 2, 5), (std::vector<bool> { false, true, false, true, false }));
    EXPECT_EQ(fSent.fWhats, (std::vector<int32_t> { kSave }));
    EXPECT_TRUE(closedWhenTheCodeArrived);
    EXPECT_EQ(fBar->OpenIndex(), -1);
    EXPECT_FALSE(fBar->IsTracking());
}

TEST_F(MenuBars, AQuickClickOnATitleLeavesTheMenuOpenAndASecondClickOnAnItemChoosesIt)
{
    Click(TitlePoint(0).x, TitlePoint(0).y);
    ASSERT_EQ(fFile->Window(), fWindow);
    EXPECT_EQ(fBar->OpenIndex(), 0) << "the title stays open while its menu is";
    EXPECT_TRUE(fSent.fWhats.empty());

    Click(ItemPoint(fFile, 0).x, ItemPoint(fFile, 0).y);
    BlinkSteps(fFile, 0, 5);
    EXPECT_EQ(fSent.fWhats, (std::vector<int32_t> { kOpen }));
    EXPECT_EQ(OpenMenus(), 0);
}

TEST_F(MenuBars, AfterHalfASecondAClickOverNoItemClosesTheMenuAndTellsTheBar)
{
    Click(TitlePoint(0).x, TitlePoint(0).y);
    ASSERT_EQ(fFile->Window(), fWindow);
    // The separator is no item; the click lands a second after opening.
    Click(ItemPoint(fFile, 1).x, ItemPoint(fFile, 1).y);
    EXPECT_EQ(fFile->Window(), nullptr);
    EXPECT_EQ(fBar->OpenIndex(), -1);
    EXPECT_FALSE(fBar->IsTracking());
    EXPECT_TRUE(fSent.fWhats.empty());
}

TEST_F(MenuBars, MovingOverAnotherTitleSwitchesMenusAndNeverLeavesTwoOpen)
{
    PressAt(TitlePoint(0));
    MoveTo(TitlePoint(1));
    EXPECT_EQ(fFile->Window(), nullptr);
    EXPECT_EQ(fEdit->Window(), fWindow);
    EXPECT_EQ(fEdit->Frame().left, fBar->TitleRect(1).left);
    EXPECT_EQ(fBar->OpenIndex(), 1);
    EXPECT_TRUE(fBar->IsTracking());
    EXPECT_EQ(OpenMenus(), 1);
    ReleaseAt(TitlePoint(1));

    // The released menu stays open; the mouse sliding back to the first title swaps them again.
    EXPECT_EQ(fEdit->Window(), fWindow);
    // The button is up by now; while a menu is open, moving over a title is enough to change
    // menus.
    MoveTo(TitlePoint(0));
    EXPECT_EQ(fEdit->Window(), nullptr);
    EXPECT_EQ(fFile->Window(), fWindow);
    EXPECT_EQ(OpenMenus(), 1);
}

TEST_F(MenuBars, APressOutsideAnOpenMenuClosesItTellsTheBarAndReachesTheLayer)
{
    Click(TitlePoint(1).x, TitlePoint(1).y);
    MoveTo(ItemPoint(fEdit, 2));
    ASSERT_EQ(fPaste->Window(), fWindow);
    // Edit and its submenu are both open at this moment, and one press outside has to close the
    // two and clear the bar's open index.
    Click(350, 250);
    EXPECT_EQ(OpenMenus(), 0);
    EXPECT_EQ(fBar->OpenIndex(), -1);
    EXPECT_FALSE(fBar->IsTracking());

    // A press on another title while a menu is open closes it and opens that title's menu.
    Click(TitlePoint(1).x, TitlePoint(1).y);
    ASSERT_EQ(fEdit->Window(), fWindow);
    // The single press does two jobs: as a press outside Edit it closes that menu, then it goes on
    // to the bar, which opens File.
    PressAt(TitlePoint(0));
    EXPECT_EQ(fEdit->Window(), nullptr);
    EXPECT_EQ(fFile->Window(), fWindow);
    EXPECT_EQ(fBar->OpenIndex(), 0);
}

TEST_F(MenuBars, ControlKeysPrepareTheMenusThenFireTheMatchingShortcutsOfEveryMenu)
{
    // Redo starts disabled and is enabled only in the prepare step, so it can fire only if
    // preparing comes before the search for the shortcut.
    fBar->SetEnabled(kRedo, false);
    // The layer brings its menus up to date first: Redo is enabled again in time.
    fLayer->fOnPrepare = [this] { fBar->SetEnabled(kRedo, true); };
    Platform::NativeEvent key;
    key.kind = Platform::NATIVE_CHARACTER;
    // A control character is the letter's place in the alphabet: 26 + 64 = 90 is Z, 19 + 64 = 83
    // is S and 22 + 64 = 86 is V. Shift does not show in it, so the modifiers tell Redo from Undo.
    key.key = 26;   // Ctrl+Z as the system delivers it
    key.modifiers = MODIFIER_CONTROL | MODIFIER_SHIFT;
    fWindow->WindowProcedure(key);
    EXPECT_EQ(fLayer->fPrepared, 1);
    EXPECT_EQ(fSent.fWhats, (std::vector<int32_t> { kRedo }));

    fSent.fWhats.clear();
    key.key = 19;   // Ctrl+S
    key.modifiers = MODIFIER_CONTROL;
    fWindow->WindowProcedure(key);
    EXPECT_EQ(fSent.fWhats, (std::vector<int32_t> { kSave }));

    // Submenus are not searched by shortcut.
    fSent.fWhats.clear();
    key.key = 22;   // Ctrl+Shift+V
    key.modifiers = MODIFIER_CONTROL | MODIFIER_SHIFT;
    fWindow->WindowProcedure(key);
    EXPECT_TRUE(fSent.fWhats.empty());
}

TEST_F(MenuBars, SetEnabledOnTheBarDisablesTheItemInEveryMenuAndSubmenu)
{
    // The new item becomes index 4 of File and shares its code with the entry in the Edit submenu.
    // SetEnabled goes by code, so one call reaches both; IsEnabledAt goes by index.
    fFile->AddItem("Paste in Place too", 0, kPasteInPlace, 0);
    fBar->SetEnabled(kPasteInPlace, false);
    EXPECT_FALSE(fFile->IsEnabledAt(4));
    EXPECT_FALSE(fPaste->IsEnabledAt(0));

    Click(TitlePoint(0).x, TitlePoint(0).y);
    MoveTo(ItemPoint(fFile, 4));
    EXPECT_EQ(fFile->Highlight(), -1);
    // A click on it is a click on no item: the menu closes and nothing is sent.
    Click(ItemPoint(fFile, 4).x, ItemPoint(fFile, 4).y);
    EXPECT_EQ(fFile->Window(), nullptr);
    EXPECT_TRUE(fSent.fWhats.empty());

    fBar->SetEnabled(kPasteInPlace, true);
    Click(TitlePoint(0).x, TitlePoint(0).y);
    MoveTo(ItemPoint(fFile, 4));
    EXPECT_EQ(fFile->Highlight(), 4);
}

TEST_F(MenuBars, TheOpenTitleIsHighlightedAndItsTextMovesTwoRightAndOneDown)
{
    const QV_Rect title = fBar->TitleRect(0);
    const QV_Rect closedText = Extent(title, InterfaceColor(IC_TEXT));
    ASSERT_GT(closedText.right, closedText.left);
    EXPECT_TRUE(SameColor(Pixel(1, 1), InterfaceColor(IC_BUTTON_GRADIENT1)) ||
                SameColor(Pixel(0, 0), InterfaceColor(IC_WIDGET_OUTLINE)));
    EXPECT_TRUE(SameColor(Pixel(0, 3), InterfaceColor(IC_WIDGET_OUTLINE)));

    Click(TitlePoint(0).x, TitlePoint(0).y);
    // The open title is drawn in another colour, so its box is searched by that colour; the same
    // text moved over shifts the box by exactly 2 and 1.
    const QV_Rect openText = Extent(title, InterfaceColor(IC_SELECTED_TEXT));
    EXPECT_EQ(openText.left, closedText.left + 2);
    EXPECT_EQ(openText.top, closedText.top + 1);
    EXPECT_EQ(Extent(title, InterfaceColor(IC_TEXT)).right, -1) << "no plain text left on the open title";
    EXPECT_TRUE(SameColor(Pixel(title.left + 3, title.top + 2), InterfaceColor(IC_SELECTION)));
    // The other title keeps its plain look.
    EXPECT_GT(Extent(fBar->TitleRect(1), InterfaceColor(IC_TEXT)).right, -1);

    // Closing the menu directly, without the mouse, must also reach the bar and bring the plain
    // title back to the same place.
    fFile->Close();
    EXPECT_EQ(Extent(title, InterfaceColor(IC_TEXT)), closedText);
}
