// The fill and line effect menus: their titles, items in order, the separator and the checked plain item.
#include "app/shapestylemenus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/core/text/localize.h"
#include "framework/core/text/qv_stringtable.h"
#include "framework/gui/menus/qv_menu.h"
#include "tests/support/test_files.h"

namespace {

struct Expected {
    const char* label;
    int32_t command;
};

// Both menus go through this one check, so they must keep the same labels, commands and order;
// only their titles are compared in the tests.
void ExpectItems(const QV_Menu& menu)
{
    // The separator is the entry with an empty label and command 0, and it takes up an index:
    // "Soft Edge" is therefore at 3 and "Drop Shadow" at 7.
    const Expected items[] = {{"<plain>", 10202},   {"", 0},         {"Shaded", 10203},        {"Soft Edge", 10205},
                              {"Halo", 10207},      {"Gradient", 10212}, {"Image Texture", 10213}, {"Drop Shadow", 10214}};
    // A wrong count returns from here, so the loop never asks for an item the menu lacks.
    ASSERT_EQ(menu.CountItems(), 8);
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(menu.LabelAt(i), items[i].label) << i;
        EXPECT_EQ(menu.CodeAt(i), items[i].command) << i;
        EXPECT_EQ(menu.ShortcutAt(i), 0) << i;
        EXPECT_EQ(menu.IsCheckedAt(i), i == 0) << i;
    }
}

} // namespace

TEST(ShapeStyleMenusTest, TheFillMenuOffersThePlainItemCheckedAndSixEffects)
{
    std::unique_ptr<QV_Menu> menu(CreateFillStyleMenu());
    EXPECT_EQ(menu->Title(), "Fill Style");
    ExpectItems(*menu);
}

TEST(ShapeStyleMenusTest, TheLineMenuOffersTheSameItems)
{
    std::unique_ptr<QV_Menu> menu(CreateLineStyleMenu());
    EXPECT_EQ(menu->Title(), "Line Style");
    ExpectItems(*menu);
}

TEST(ShapeStyleMenusTest, EachMenuLooksItsLabelsUpUnderItsOwnKeys)
{
    test::TempFolder folder;
    std::string path = folder.Join("Strings.DE.txt");
    // Each key is given for one menu only, so a menu that used the other's keys would show the
    // wrong text; keys left out fall back to the English label.
    test::WriteFile(path, "/Menus/FillStyle/Plain=<ohne>\n/Menus/FillStyle/DropShadow=Schlagschatten\n"
                          "/Menus/LineStyle/SoftEdge=Weiche Kante\n");
    QV_StringTable table;
    ASSERT_TRUE(table.Load(path.c_str()));
    SetLocalizationTable(&table);
    std::unique_ptr<QV_Menu> fill(CreateFillStyleMenu());
    std::unique_ptr<QV_Menu> line(CreateLineStyleMenu());
    // The table is a local, so the global pointer is cleared before it goes away; the labels
    // checked below were already looked up when the menus were created.
    SetLocalizationTable(nullptr);

    EXPECT_EQ(fill->Title(), "Fill Style") << "the title is not localised";
    EXPECT_EQ(fill->LabelAt(0), "<ohne>");
    EXPECT_EQ(fill->LabelAt(3), "Soft Edge");
    EXPECT_EQ(fill->LabelAt(7), "Schlagschatten");
    EXPECT_EQ(line->LabelAt(0), "<plain>");
    EXPECT_EQ(line->LabelAt(3), "Weiche Kante");
    EXPECT_EQ(line->LabelAt(7), "Drop Shadow");
}
