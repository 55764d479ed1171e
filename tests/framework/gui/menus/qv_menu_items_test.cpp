// QV_Menu items: order, sorting, check marks and enabling through submenus, lookups by code
// and label, and shortcuts.
#include "framework/gui/menus/qv_menu.h"

#include "framework/core/application/qv_handler.h"
#include "framework/core/records/qv_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(QV_MenuTest, ItemsKeepTheirOrderAndAddItemAnswersTheirIndex)
{
    QV_Menu menu("Edit");
    EXPECT_EQ(menu.Title(), "Edit");
    EXPECT_EQ(menu.CountItems(), 0);
    EXPECT_EQ(menu.AddItem("Cut", 'X', 100, 0), 0);
    // An item with an empty label and code 0 takes an index like any other, so "Paste" comes at 2.
    EXPECT_EQ(menu.AddItem("", 0, 0, 0), 1);
    EXPECT_EQ(menu.AddItem("Paste", 'V', 102, 1), 2);
    EXPECT_EQ(menu.CountItems(), 3);
    EXPECT_EQ(menu.LabelAt(0), "Cut");
    EXPECT_EQ(menu.ShortcutAt(0), 'X');
    EXPECT_EQ(menu.CodeAt(1), 0);
    EXPECT_TRUE(menu.LabelAt(1).IsEmpty());
    EXPECT_EQ(menu.CodeAt(2), 102);
    EXPECT_EQ(menu.ItemLabel(102), "Paste");
    EXPECT_TRUE(menu.ItemLabel(999).IsEmpty());
}

TEST(QV_MenuTest, IndexLookupsOutsideTheItemsAnswerNeutralValues)
{
    // A null title reads back as an empty one.
    QV_Menu menu(nullptr);
    menu.AddItem("One", 0, 1, 0);
    EXPECT_TRUE(menu.Title().IsEmpty());
    EXPECT_TRUE(menu.LabelAt(-1).IsEmpty());
    // The menu has one item, so 1 is the first index past the end.
    EXPECT_EQ(menu.CodeAt(1), 0);
    EXPECT_FALSE(menu.IsCheckedAt(5));
    // The index is valid here, but a plain item has no submenu to answer.
    EXPECT_EQ(menu.SubmenuAt(0), nullptr);
}

TEST(QV_MenuTest, SetCheckedMarksEveryItemWithTheCodeInSubmenusToo)
{
    QV_Menu menu("Top");
    menu.AddItem("A", 0, 7, 0);
    menu.AddItem("B", 0, 8, 0);
    QV_Menu* sub = new QV_Menu("Sub");
    sub->AddItem("A again", 0, 7, 0);
    // The submenu takes index 2 as an item of its own, which moves "A last" to 3. The menu owns it
    // from here on and the test must not delete it.
    menu.AddSubmenu(sub, "More");
    menu.AddItem("A last", 0, 7, 0);

    menu.SetChecked(7, true);
    EXPECT_TRUE(menu.IsCheckedAt(0));
    EXPECT_FALSE(menu.IsCheckedAt(1));
    EXPECT_TRUE(menu.IsCheckedAt(3));
    EXPECT_TRUE(sub->IsCheckedAt(0));
    EXPECT_TRUE(menu.IsChecked(7));
    EXPECT_FALSE(menu.IsChecked(8));

    menu.SetChecked(7, false);
    EXPECT_FALSE(menu.IsChecked(7));
    EXPECT_FALSE(sub->IsChecked(7));
}

TEST(QV_MenuTest, IsCheckedLooksOnlyAtTheMenusOwnItems)
{
    QV_Menu menu("Top");
    QV_Menu* sub = new QV_Menu("Sub");
    sub->AddItem("Deep", 0, 9, 0);
    menu.AddSubmenu(sub, "More");
    // Setting goes down into submenus, but asking does not: the mark lands on "Deep", and only the
    // submenu reports it.
    menu.SetChecked(9, true);
    EXPECT_TRUE(sub->IsChecked(9));
    EXPECT_FALSE(menu.IsChecked(9));
}

TEST(QV_MenuTest, ASubmenuTakesItsParentAndTheParentsTarget)
{
    QV_Handler handler;
    QV_Menu menu("Top");
    // The target is set before the submenu is added, since it is handed on as part of AddSubmenu.
    menu.SetTarget(&handler);
    QV_Menu* sub = new QV_Menu("Sub");
    EXPECT_EQ(menu.AddSubmenu(sub, "More"), 0);
    EXPECT_EQ(menu.SubmenuAt(0), sub);
    EXPECT_EQ(menu.LabelAt(0), "More");
    // The item that opens a submenu has code 0.
    EXPECT_EQ(menu.CodeAt(0), 0);
    EXPECT_EQ(sub->Parent(), &menu);
    EXPECT_EQ(sub->Target(), &handler);
}

namespace {

// Notes the fWhat of each message in order of arrival. For a menu item that is its code, so the
// list shows which items fired.
class CodeRecorder : public QV_Handler {
public:
    void HandleMessage(QV_Message* message) override { fWhats.push_back(message->fWhat); }
    std::vector<int32_t> fWhats;
};

std::vector<std::string> Labels(const QV_Menu& menu)
{
    std::vector<std::string> labels;
    for (int32_t i = 0; i < menu.CountItems(); ++i)
        labels.push_back(menu.LabelAt(i).Buffer());
    return labels;
}

} // namespace

TEST(QV_MenuTest, AddItemAlphabeticallySortsByBytesAndPutsEqualLabelsAfterTheOldOnes)
{
    QV_Menu menu("Sorted");
    menu.AddItemAlphabetically("beta", 0, 1);
    menu.AddItemAlphabetically("Zulu", 0, 2);   // upper case sorts before lower case
    menu.AddItemAlphabetically("alpha", 0, 3);
    // The order is Zulu, alpha, beta at this point. The new "beta" goes behind the old one, at
    // index 3.
    EXPECT_EQ(menu.AddItemAlphabetically("beta", 'B', 4), 3);
    // An empty label sorts before all others and moves them up by one, so the two "beta" items are
    // now at 3 and 4.
    EXPECT_EQ(menu.AddItemAlphabetically("", 0, 5), 0);
    EXPECT_EQ(Labels(menu), (std::vector<std::string> { "", "Zulu", "alpha", "beta", "beta" }));
    // Code 1 was added first and code 4 later, which shows that equal labels keep the order they
    // were added in.
    EXPECT_EQ(menu.CodeAt(3), 1);
    EXPECT_EQ(menu.CodeAt(4), 4);
    EXPECT_EQ(menu.ShortcutAt(4), 'B');
    EXPECT_EQ(menu.ModifiersAt(4), 0);
    EXPECT_TRUE(menu.IsEnabledAt(4));
    EXPECT_FALSE(menu.IsCheckedAt(4));
}

TEST(QV_MenuTest, RemoveAllItemsEmptiesTheMenuAndDeletesItsSubmenus)
{
    QV_Menu menu("Top");
    menu.AddItem("One", 0, 1, 0);
    QV_Menu* sub = new QV_Menu("Sub");
    // Two levels of submenus, so deleting the items has to go further than the menu's direct
    // children.
    sub->AddSubmenu(new QV_Menu("Deeper"), "Deeper");
    menu.AddSubmenu(sub, "More");
    menu.RemoveAllItems();
    EXPECT_EQ(menu.CountItems(), 0);
    EXPECT_EQ(menu.FirstChecked(), -1);
    // The emptied menu can be filled again, and indices start from 0.
    menu.AddItem("Again", 0, 2, 0);
    EXPECT_EQ(Labels(menu), (std::vector<std::string> { "Again" }));
}

TEST(QV_MenuTest, SetEnabledAndSetCheckedLabelReachEveryMatchingItemInSubmenus)
{
    QV_Menu menu("Top");
    menu.AddItem("Red", 0, 7, 0);
    QV_Menu* sub = new QV_Menu("Sub");
    sub->AddItem("Red", 0, 7, 0);
    sub->AddItem("Redder", 0, 8, 0);
    menu.AddSubmenu(sub, "More");

    menu.SetEnabled(7, false);
    EXPECT_FALSE(menu.IsEnabledAt(0));
    EXPECT_FALSE(sub->IsEnabledAt(0));
    EXPECT_TRUE(sub->IsEnabledAt(1));
    menu.SetEnabled(7, true);
    EXPECT_TRUE(sub->IsEnabledAt(0));

    menu.SetCheckedLabel("Red", true);
    EXPECT_TRUE(menu.IsCheckedAt(0));
    EXPECT_TRUE(sub->IsCheckedAt(0));
    EXPECT_FALSE(sub->IsCheckedAt(1)) << "the label must match exactly";
    // The item that opens the submenu stays unmarked even though an item inside it was checked.
    EXPECT_FALSE(menu.IsCheckedAt(1));
}

TEST(QV_MenuTest, UncheckAllAndTheFirstCheckedLookupsCoverOnlyTheMenusOwnItems)
{
    QV_Menu menu("Top");
    EXPECT_EQ(menu.FirstChecked(), -1);
    EXPECT_EQ(menu.FirstCheckedMsg(), -1);
    EXPECT_TRUE(menu.FirstCheckedLabel().IsEmpty());

    menu.AddItem("A", 0, 10, 0);
    menu.AddItem("B", 0, 11, 0);
    menu.AddItem("C", 0, 11, 0);
    QV_Menu* sub = new QV_Menu("Sub");
    sub->AddItem("D", 0, 11, 0);
    menu.AddSubmenu(sub, "More");
    // Marks B and C here and D in the submenu. The lookups answer the first in order, B at index
    // 1.
    menu.SetChecked(11, true);
    EXPECT_EQ(menu.FirstChecked(), 1);
    EXPECT_EQ(menu.FirstCheckedMsg(), 11);
    EXPECT_EQ(menu.FirstCheckedLabel(), "B");

    menu.UncheckAll();
    EXPECT_EQ(menu.FirstChecked(), -1);
    EXPECT_EQ(menu.FirstCheckedMsg(), -1);
    EXPECT_TRUE(menu.FirstCheckedLabel().IsEmpty());
    EXPECT_TRUE(sub->IsCheckedAt(0)) << "submenus keep their marks";
}

TEST(QV_MenuTest, SetItemLabelRenamesEveryItemOfTheMenuWithTheCode)
{
    QV_Menu menu("Top");
    menu.AddItem("Undo", 'Z', 20, 0);
    menu.AddItem("Redo", 'Z', 21, 1);
    menu.AddItem("Undo again", 0, 20, 0);
    // Both items with code 20 change. "Redo" has the same shortcut key but another code and keeps
    // its label.
    menu.SetItemLabel(20, "Undo Move");
    EXPECT_EQ(Labels(menu), (std::vector<std::string> { "Undo Move", "Redo", "Undo Move" }));
    EXPECT_EQ(menu.ItemLabel(20), "Undo Move");
    // An unknown code adds no item, so asking for its label still gives an empty string.
    menu.SetItemLabel(99, "Nothing");
    EXPECT_EQ(menu.ItemLabel(99), "");
}

TEST(QV_MenuTest, HandleShortcutFiresEveryEnabledItemWhoseKeyAndModifiersMatch)
{
    struct Case {
        const char* name;
        int32_t key;
        int32_t modifiers;
        std::vector<int32_t> codes;
    };
    // The modifiers of a key press are 1 for Shift, 2 for Ctrl and 4 for Alt, added up. An item
    // stores only what comes on top of Ctrl: 0 answers to 2, 1 to 3 and 4 to 6. The match is
    // exact, so 7 fires nothing.
    const Case cases[] = {
        { "Ctrl+Shift+Z arrives as 'z' with modifiers 3", 'z', 3, { 31, 33 } },
        { "Ctrl+Z", 'z', 2, { 30 } },
        { "an upper-case key matches too", 'Z', 2, { 30 } },
        { "Ctrl+Alt+Z", 'z', 6, { 34 } },
        { "no item has Ctrl+Shift+Alt+Z", 'z', 7, {} },
        { "no item has Ctrl+Q", 'q', 2, {} },
    };
    CodeRecorder target;
    QV_Menu menu("Edit");
    menu.SetTarget(&target);
    menu.AddItem("Undo", 'Z', 30, 0);
    menu.AddItem("Redo", 'Z', 31, 1);
    menu.AddItem("Disabled redo", 'Z', 32, 1);
    menu.AddItem("Redo again", 'Z', 33, 1);
    menu.AddItem("Alt undo", 'Z', 34, 4);
    QV_Menu* sub = new QV_Menu("Sub");
    // Same key and modifiers as "Redo", so code 35 would turn up in the first case if submenus
    // were searched.
    sub->AddItem("Submenus are not searched", 'Z', 35, 1);
    menu.AddSubmenu(sub, "More");
    // Leaves 31 and 33 to fire for Ctrl+Shift+Z; the disabled 32 between them is passed over.
    menu.SetEnabled(32, false);
    for (const Case& c : cases) {
        // The recorder is shared by all cases, so codes from the one before must go first.
        target.fWhats.clear();
        menu.HandleShortcut(c.key, c.modifiers);
        EXPECT_EQ(target.fWhats, c.codes) << c.name;
    }
}

TEST(QV_MenuTest, AShortcutInASubmenuWithoutTargetReachesTheTopmostParentsTarget)
{
    CodeRecorder top, middle;
    QV_Menu menu("Top");
    QV_Menu* mid = new QV_Menu("Middle");
    QV_Menu* low = new QV_Menu("Low");
    low->AddItem("Deep", 'D', 40, 0);
    mid->AddSubmenu(low, "Low");
    menu.AddSubmenu(mid, "Middle");
    // Set after the submenus were added, so neither of them got this target when it was attached.
    // The shortcut has to find it by going up through the parents.
    menu.SetTarget(&top);
    low->HandleShortcut('d', 2);
    EXPECT_EQ(top.fWhats, (std::vector<int32_t> { 40 }));
    // The middle menu is nearer to the item, yet the search goes on to the top, and this target
    // receives nothing.
    mid->SetTarget(&middle);
    low->HandleShortcut('d', 2);
    EXPECT_EQ(top.fWhats, (std::vector<int32_t> { 40, 40 })) << "the topmost parent with a target wins";
    EXPECT_TRUE(middle.fWhats.empty());
}
