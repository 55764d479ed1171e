// Widget metrics: multiples of the interface font's ascent over 11, rounded half away from zero.
#include "framework/gui/widgets/widgetmetrics.h"

#include <gtest/gtest.h>

#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"

namespace {

const char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class WidgetMetrics : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(StartFreeType()); }
    void TearDown() override
    {
        DeleteFonts();
        StopFreeType();
    }

    // Makes the plain interface font a face sized so that its ascent is exactly the value.
    static void UseInterfaceFontOfAscent(int32_t ascent)
    {
        QV_Font* face = QV_Font::OpenTrueType(kDejaVuSans, 0);
        ASSERT_NE(face, nullptr);
        for (int32_t pixels = 1; pixels <= 100 && face->Ascent() != ascent; ++pixels)
            face->SetPixelSize(pixels);
        ASSERT_EQ(face->Ascent(), ascent);
        ReplaceFontSlot(1, face);
        PointInterfaceFont(FONT_ROLE_PLAIN, 1);
    }
};

} // namespace

TEST_F(WidgetMetrics, EachAscentGivesTheUnitTheSpacingAndTheWidgetHeight)
{
    struct Case {
        int32_t ascent;
        int32_t unit;
        int32_t spacing;
        int32_t height;
    };
    const Case cases[] = {
        { 11, 1, 2, 20 },
        // 16 / 11 = 1.45, x 2 = 2.91, x 20 = 29.09.
        { 16, 1, 3, 29 },
        // 0.45, 0.91, 9.09.
        { 5, 0, 1, 9 },
        // 0.55, 1.09, 10.91: a half and more rounds up.
        { 6, 1, 1, 11 },
        // 1.55, 3.09, 30.91.
        { 17, 2, 3, 31 },
        { 22, 2, 4, 40 },
        { 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScaleByFontAscent(c.ascent, 1), c.unit) << c.ascent;
        EXPECT_EQ(ScaleByFontAscent(c.ascent, 2), c.spacing) << c.ascent;
        EXPECT_EQ(ScaleByFontAscent(c.ascent, 20), c.height) << c.ascent;
    }
}

TEST_F(WidgetMetrics, TheMetricsFollowTheInterfaceFont)
{
    // Before the fonts are made the nominal ascent stands in.
    EXPECT_EQ(FontScaleUnit(), 1);
    EXPECT_EQ(StandardSpacing(), 2);
    EXPECT_EQ(StandardWidgetHeight(), 20);

    ASSERT_TRUE(CreateBuiltinFonts());
    UseInterfaceFontOfAscent(11);
    EXPECT_EQ(FontScaleUnit(), 1);
    EXPECT_EQ(StandardSpacing(), 2);
    EXPECT_EQ(StandardWidgetHeight(), 20);

    UseInterfaceFontOfAscent(16);
    EXPECT_EQ(FontScaleUnit(), 1);
    EXPECT_EQ(StandardSpacing(), 3);
    EXPECT_EQ(StandardWidgetHeight(), 29);
}
