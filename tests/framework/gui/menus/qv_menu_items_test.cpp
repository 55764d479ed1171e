// Popup menus: the item list, check marks through submenus, and lookups by code.
#include "framework/gui/menus/qv_menu.h"

#include "framework/core/application/qv_handler.h"

#include <gtest/gtest.h>

TEST(QV_MenuTest, ItemsKeepTheirOrderAndAddItemAnswersTheirIndex)
{
    QV_Menu menu("Edit");
    EXPECT_EQ(menu.Title(), "Edit");
    EXPECT_EQ(menu.CountItems(), 0);
    EXPECT_EQ(menu.AddItem("Cut", 'X', 100, 0), 0);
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
    QV_Menu menu(nullptr);
    menu.AddItem("One", 0, 1, 0);
    EXPECT_TRUE(menu.Title().IsEmpty());
    EXPECT_TRUE(menu.LabelAt(-1).IsEmpty());
    EXPECT_EQ(menu.CodeAt(1), 0);
    EXPECT_FALSE(menu.IsCheckedAt(5));
    EXPECT_EQ(menu.SubmenuAt(0), nullptr);
}

TEST(QV_MenuTest, SetCheckedMarksEveryItemWithTheCodeInSubmenusToo)
{
    QV_Menu menu("Top");
    menu.AddItem("A", 0, 7, 0);
    menu.AddItem("B", 0, 8, 0);
    QV_Menu* sub = new QV_Menu("Sub");
    sub->AddItem("A again", 0, 7, 0);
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
    menu.SetChecked(9, true);
    EXPECT_TRUE(sub->IsChecked(9));
    EXPECT_FALSE(menu.IsChecked(9));
}

TEST(QV_MenuTest, ASubmenuTakesItsParentAndTheParentsTarget)
{
    QV_Handler handler;
    QV_Menu menu("Top");
    menu.SetTarget(&handler);
    QV_Menu* sub = new QV_Menu("Sub");
    EXPECT_EQ(menu.AddSubmenu(sub, "More"), 0);
    EXPECT_EQ(menu.SubmenuAt(0), sub);
    EXPECT_EQ(menu.LabelAt(0), "More");
    EXPECT_EQ(menu.CodeAt(0), 0);
    EXPECT_EQ(sub->Parent(), &menu);
    EXPECT_EQ(sub->Target(), &handler);
}
