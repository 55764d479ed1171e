// QV_PopupMenu: its size, where its menu opens, the item under the press lighting up at once,
// keeping the choice, where the chosen code goes, and its open look.
#include "tests/framework/gui/menus/menutestsupport.h"

#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/widgetmetrics.h"

using namespace menutest;
using clicktest::SameColor;

namespace {

const int32_t kSmall = 1;
const int32_t kMedium = 2;
const int32_t kLarge = 3;

// A parent view that keeps the codes that bubble up to it.
class ParentView : public QV_View {
public:
    void HandleMessage(QV_Message* message) override { fWhats.push_back(message->fWhat); }
    std::vector<int32_t> fWhats;
};

// Each test places a popup button with its menu inside a parent view. Codes go from the menu to
// the button, which is the menu's target, and from there to the button's own target or else up to
// the parent, where fWhats records them.
class PopupMenus : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        SizeClient(400, 300);
        fParent = new ParentView;
        fParent->MoveTo(10, 10);
        fParent->SetSizeQuietly(380, 280);
        fBottom->AddView(fParent);
    }

    // A button of 120 at (x, y) in the window, its menu: Small, Medium, a submenu with another
    // Medium, Large.
    QV_PopupMenu* Place(bool showsChoice, int32_t x = 30, int32_t y = 40)
    {
        fPopup = new QV_PopupMenu(120, showsChoice, QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);
        // The parent sits at (10, 10), so 10 is taken off to turn window coordinates into the
        // parent's: the default (30, 40) becomes (20, 30).
        fPopup->MoveTo(x - 10, y - 10);
        fParent->AddChild(fPopup);
        fMenu = new QV_Menu("Size");
        // Indices run Small 0, Medium 1, More 2, Large 3, while SetChecked goes by code.
        fMenu->AddItem("Small", 0, kSmall, 0);
        fMenu->AddItem("Medium", 0, kMedium, 0);
        fSub = new QV_Menu("More");
        fSub->AddItem("Medium too", 0, kMedium, 0);
        fMenu->AddSubmenu(fSub, "More");
        fMenu->AddItem("Large", 0, kLarge, 0);
        fMenu->SetChecked(kSmall, true);
        fPopup->SetMenu(fMenu);
        fBottom->RenderViews();
        return fPopup;
    }
    // The default 5 is within the first 16 pixels, where the menu opens at the button's left edge.
    QV_Point ButtonPoint(int32_t dx = 5) const
    {
        return fPopup->LocalToWindow(QV_Point(dx, fPopup->Height() / 2));
    }
    // Opens the menu with a press on the button and chooses the item with a release after
    // the open guard, then lets the blink run out.
    void Choose(int32_t index)
    {
        PressAt(ButtonPoint());
        // A failed assertion here only leaves this helper; the calling test goes on.
        ASSERT_EQ(fMenu->Window(), fWindow);
        MoveTo(ItemPoint(fMenu, index));
        windowtest::Advance(0.6f);
        ReleaseAt(ItemPoint(fMenu, index));
        BlinkSteps(fMenu, index, QV_Menu::kBlinkSteps);
        ASSERT_EQ(fMenu->Window(), nullptr);
    }
    // The button in window coordinates.
    QV_Rect Face() const
    {
        const QV_Point corner = fPopup->LocalToWindow(QV_Point(0, 0));
        return QV_Rect(corner.x, corner.y, corner.x + fPopup->Width() - 1, corner.y + fPopup->Height() - 1);
    }
    // The face runs from the first gradient colour (yellow) to the second (cyan), the other way
    // round while the menu is open.
    bool FaceLooksOpen() const
    {
        const QV_Rect frame = Face();
        // Yellow has full red and cyan none, so red alone tells the two ends apart: low at the top
        // and high at the bottom means the gradient is reversed.
        return Pixel(frame.left + 6, frame.top + 2).r < 128 && Pixel(frame.left + 6, frame.bottom - 2).r > 128;
    }

    ParentView* fParent = nullptr;
    QV_PopupMenu* fPopup = nullptr;
    QV_Menu* fMenu = nullptr;
    QV_Menu* fSub = nullptr;
};

} // namespace

TEST_F(PopupMenus, TheButtonIsOneStandardWidgetHighAndShowsTheTitleOrTheChoice)
{
    QV_PopupMenu bare(90, true, QV_View::FOLLOW_LEFT);
    EXPECT_EQ(bare.Size(), QV_Point(90, StandardWidgetHeight()));
    EXPECT_EQ(bare.fFont, PlainFont());
    EXPECT_EQ(bare.Text(), "");

    Place(false);
    EXPECT_EQ(fPopup->Text(), "Size");
    // SetMenu makes the button the menu's target and gives the menu a way back to it, so the
    // button hears of a choice first.
    EXPECT_EQ(fMenu->Target(), fPopup);
    EXPECT_EQ(fMenu->PopupButton(), fPopup);
    fPopup->fShowsChoice = true;
    EXPECT_EQ(fPopup->Text(), "Small");
    // With the flag set the text is the label of the checked item, so with no mark left it is
    // empty.
    fMenu->UncheckAll();
    EXPECT_EQ(fPopup->Text(), "");
}

TEST_F(PopupMenus, APressOpensTheMenuAtTheBottomLeftCornerOrSixteenLeftOfAFurtherPress)
{
    Place(false);
    const QV_Point corner = fPopup->LocalToWindow(QV_Point(0, fPopup->Height() - 1));
    struct Case {
        int32_t pressX;
        int32_t menuLeft;
    };
    // The menu's left edge is the corner plus the press's x less 16, but never left of the corner:
    // 5 and 16 give 0, 17 gives 1, 100 gives 84.
    const Case cases[] = {
        { 5, corner.x },
        { 16, corner.x },
        { 17, corner.x + 1 },
        { 100, corner.x + 84 },
    };
    for (const Case& c : cases) {
        PressAt(ButtonPoint(c.pressX));
        ASSERT_EQ(fMenu->Window(), fWindow) << c.pressX;
        EXPECT_TRUE(fPopup->fOpen);
        EXPECT_EQ(fMenu->Frame().left, c.menuLeft) << c.pressX;
        EXPECT_EQ(fMenu->Frame().top, corner.y);
        EXPECT_EQ(fMenu->Font(), PlainFont());
        EXPECT_TRUE(FaceLooksOpen());
        ReleaseAt(ButtonPoint(c.pressX));
        EXPECT_EQ(fMenu->Window(), fWindow) << "the release of the opening press chooses nothing";
        Click(350, 250);
        EXPECT_EQ(fMenu->Window(), nullptr);
        EXPECT_FALSE(fPopup->fOpen) << "the menu tells its button it closed";
        EXPECT_FALSE(FaceLooksOpen());
    }
}

TEST_F(PopupMenus, AMenuPushedUpOverTheButtonHighlightsTheItemUnderThePressAtOnce)
{
    // The button sits near the bottom of the 300-high client, so a menu opened below it would pass
    // the edge. Four rows of 15 plus 4 need 64 pixels, which moves its top to 236, above the
    // button.
    Place(false, 30, 260);
    const QV_Point press = ButtonPoint();
    PressAt(press);
    ASSERT_EQ(fMenu->Window(), fWindow);
    ASSERT_LE(fMenu->Frame().bottom, 299);
    // The press is turned into the menu's coordinates by taking off its frame corner. No mouse
    // move follows the press, so the highlight must come from the opening itself.
    const int32_t under = fMenu->ItemUnder(press.x - fMenu->Frame().left, press.y - fMenu->Frame().top);
    ASSERT_GE(under, 0) << "the menu covers the press point";
    EXPECT_EQ(fMenu->Highlight(), under);
}

TEST_F(PopupMenus, WithTheShowsChoiceFlagTheChosenCodeBecomesTheOnlyCheckedOneAndGoesToTheParent)
{
    Place(true);
    fSub->SetChecked(kLarge, true);   // a stray mark in the submenu goes too
    Choose(1);
    EXPECT_EQ(fParent->fWhats, (std::vector<int32_t> { kMedium }));
    EXPECT_FALSE(fMenu->IsCheckedAt(0));
    EXPECT_TRUE(fMenu->IsCheckedAt(1));
    EXPECT_TRUE(fSub->IsCheckedAt(0)) << "every item with the code, submenus too";
    EXPECT_FALSE(fMenu->IsCheckedAt(3));
    EXPECT_EQ(fPopup->Text(), "Medium");
    EXPECT_FALSE(fPopup->fOpen);
}

TEST_F(PopupMenus, WithoutTheFlagTheMarksStayAndATargetTakesTheCodeInsteadOfTheParent)
{
    Place(false);
    Choose(3);
    EXPECT_EQ(fParent->fWhats, (std::vector<int32_t> { kLarge }));
    // Item 3 was chosen, but without the flag the mark stays on Small and the button keeps showing
    // the menu's title.
    EXPECT_EQ(fMenu->FirstCheckedMsg(), kSmall);
    EXPECT_EQ(fPopup->Text(), "Size");

    clicktest::MessageKeeper target;
    fPopup->fTarget = &target;
    fPopup->fShowsChoice = true;
    windowtest::Advance(1.0f);
    Choose(3);
    EXPECT_EQ(target.fWhats, (std::vector<int32_t> { kLarge }));
    // The parent's count stays at the one code from before: a target replaces the parent and does
    // not share the code with it.
    EXPECT_EQ(fParent->fWhats.size(), 1u);
    EXPECT_EQ(fPopup->Text(), "Large") << "the choice is kept whoever receives the code";
}

TEST_F(PopupMenus, TheShownTextFollowsTheChoiceOnScreen)
{
    Place(true);
    const QV_Rect face = Face();
    auto textPixels = [&] {
        // The pixels are gathered row by row, so two equal texts give equal lists and the lists
        // can be compared whole.
        std::vector<std::pair<int32_t, int32_t>> found;
        for (int32_t y = face.top; y <= face.bottom; ++y) {
            for (int32_t x = face.left; x <= face.right; ++x) {
                if (SameColor(Pixel(x, y), InterfaceColor(IC_TEXT)))
                    found.emplace_back(x, y);
            }
        }
        return found;
    };
    const auto small = textPixels();
    ASSERT_FALSE(small.empty());
    Choose(3);
    const auto large = textPixels();
    ASSERT_FALSE(large.empty());
    EXPECT_NE(small, large);
}

TEST_F(PopupMenus, ADisabledButtonDoesNotOpenAndAButtonWithoutMenuStaysClosed)
{
    Place(false);
    fPopup->Enable(false);
    PressAt(ButtonPoint());
    EXPECT_EQ(fMenu->Window(), nullptr);
    EXPECT_FALSE(fPopup->fOpen);
    ReleaseAt(ButtonPoint());

    QV_PopupMenu* empty = new QV_PopupMenu(60, false, QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);
    empty->MoveTo(200, 30);
    fParent->AddChild(empty);
    Click(empty->LocalToWindow(QV_Point(5, 5)).x, empty->LocalToWindow(QV_Point(5, 5)).y);
    EXPECT_FALSE(empty->fOpen);
    EXPECT_EQ(fWindow->CountLayers(), 1);
}

TEST_F(PopupMenus, SetMenuReplacesAndDeletesTheOldMenu)
{
    Place(false);
    QV_Menu* other = new QV_Menu("Other");
    fPopup->SetMenu(other);
    EXPECT_EQ(fPopup->Menu(), other);
    EXPECT_EQ(fPopup->Text(), "Other");
    // Setting the same menu again must not delete it as the old one, or the button would be left
    // with a dangling pointer.
    fPopup->SetMenu(other);
    EXPECT_EQ(fPopup->Menu(), other);
}
