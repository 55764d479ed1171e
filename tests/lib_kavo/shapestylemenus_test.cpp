// The fill and line effect menus: their titles, items in order, the separator and the checked plain item.
#include "lib_kavo/shapestylemenus.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/gui/qv_menu.h"

namespace {

struct Expected {
    const char* label;
    int32_t command;
};

void ExpectItems(const QV_Menu& menu)
{
    // Rows are compared by index, so order matters. The row with command 0 is the separator, which
    // takes an index of its own: one plain item, one separator and six effects make 8.
    const Expected items[] = {{"<plain>", 10202},   {"", 0},         {"Shaded", 10203},        {"Soft Edge", 10205},
                              {"Halo", 10207},      {"Gradient", 10212}, {"Image Texture", 10213}, {"Drop Shadow", 10214}};
    // A wrong count returns from this helper at once, so the loop reads no index the menu lacks.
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
    // The test owns the menu it gets back and deletes it on leaving.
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
