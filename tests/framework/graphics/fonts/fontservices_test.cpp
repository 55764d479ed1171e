// The font slots, the interface fonts and the FreeType library's life.
#include "framework/graphics/fonts/fontservices.h"

#include <gtest/gtest.h>

#include "framework/graphics/fonts/qv_font.h"

namespace {

// Checks the font slots, the roles that point into them, and the starting and stopping of
// FreeType. Each test runs with the library started and fills the slots itself where it needs
// them; the teardown empties them again. The faces come from one installed TrueType file, so the
// tests depend on that file being on the machine.
const char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontServicesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(StartFreeType()); }
    void TearDown() override
    {
        // The slots may hold FreeType faces, and an open face keeps the library from being
        // released, so the fonts go first.
        DeleteFonts();
        StopFreeType();
    }
};

TEST_F(FontServicesTest, TheSlotsStartWithTheBuiltinFontsAndTheFirstThreeServeTheInterface)
{
    ASSERT_TRUE(CreateBuiltinFonts());
    for (int32_t slot = 1; slot <= kFontSlotCount; ++slot) {
        ASSERT_NE(FontSlot(slot), nullptr);
        EXPECT_EQ(FontSlot(slot)->Kind(), FONT_KIND_BITMAP);
        EXPECT_EQ(FontSlot(slot)->LineHeight(), slot <= 3 ? 15 : 18);
    }
    // The plain font advances 8 for A and 11 for W; the bold one advances 9 and 12.
    EXPECT_EQ(FontSlot(1)->TextWidth("AW"), 19);
    EXPECT_EQ(FontSlot(2)->TextWidth("AW"), 21);
    EXPECT_EQ(InterfaceFont(FONT_ROLE_PLAIN), FontSlot(1));
    EXPECT_EQ(InterfaceFont(FONT_ROLE_BOLD), FontSlot(2));
    EXPECT_EQ(InterfaceFont(FONT_ROLE_ITALIC), FontSlot(3));
    EXPECT_EQ(FontSlot(0), nullptr);
    EXPECT_EQ(FontSlot(7), nullptr);
    EXPECT_EQ(InterfaceFont(FONT_ROLE_COUNT), nullptr);

    // The large fonts lie three slots on, whichever slot the role points at.
    EXPECT_EQ(LargeInterfaceFont(FONT_ROLE_PLAIN), FontSlot(4));
    EXPECT_EQ(LargeInterfaceFont(FONT_ROLE_ITALIC), FontSlot(6));
    EXPECT_EQ(LargeInterfaceFont(FONT_ROLE_COUNT), nullptr);
    EXPECT_EQ(LargeInterfaceFont(-1), nullptr);

    PointInterfaceFont(FONT_ROLE_BOLD, 5);
    EXPECT_EQ(InterfaceFont(FONT_ROLE_BOLD), FontSlot(5));
    EXPECT_EQ(LargeInterfaceFont(FONT_ROLE_BOLD), FontSlot(5));
    // An unknown slot leaves the role where it was, at slot 5.
    PointInterfaceFont(FONT_ROLE_BOLD, 9);
    EXPECT_EQ(InterfaceFont(FONT_ROLE_BOLD), FontSlot(5));

    DeleteFonts();
    EXPECT_EQ(FontSlot(1), nullptr);
    EXPECT_EQ(InterfaceFont(FONT_ROLE_PLAIN), nullptr);
}

TEST_F(FontServicesTest, ReplacingASlotDeletesItsFontAndOutOfRangeSlotsDeleteTheNewOne)
{
    ASSERT_TRUE(CreateBuiltinFonts());
    QV_Font* face = QV_Font::OpenTrueType(kDejaVuSans, 0);
    ASSERT_NE(face, nullptr);
    // The slot now owns the face, so the test must not delete it.
    ReplaceFontSlot(3, face);
    EXPECT_EQ(InterfaceFont(FONT_ROLE_ITALIC), face);
    ReplaceFontSlot(0, QV_Font::CreateBuiltin(1));
    ReplaceFontSlot(7, QV_Font::OpenTrueType(kDejaVuSans, 0));
    // The sanitizers' leak check proves the fonts given to bad slots were deleted.
}

TEST_F(FontServicesTest, FreeTypeIsReleasedOnlyOnceItsLastFaceIsClosed)
{
    QV_Font* font = QV_Font::OpenTrueType(kDejaVuSans, 0);
    ASSERT_NE(font, nullptr);
    StopFreeType();
    EXPECT_FALSE(FreeTypeStarted());
    // After the stop no new face opens, yet the one already open keeps working until it is
    // deleted.
    EXPECT_EQ(QV_Font::OpenTrueType(kDejaVuSans, 0), nullptr);
    EXPECT_GT(font->TextWidth("still here"), 0);
    delete font;
    ASSERT_TRUE(StartFreeType());
    EXPECT_TRUE(FreeTypeStarted());
}

} // namespace
