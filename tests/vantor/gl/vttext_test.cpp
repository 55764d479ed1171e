/*
 * Draws text through VTText into a 256 by 256 off-screen target and judges the result by counting
 * the pixels that are no longer black. The fixture sets up the projection once for a test, and its
 * Draw helper clears, draws and counts. The font cache is static and shared by the tests, so it is
 * emptied after each one, while the context is still current.
 */
#include "vantor/vttext.h"

#include "platform/brevik/bmapstringtoptr.h"
#include "platform/brevik/bstring.h"
#include "tests/vantor/gl/osmesa_target.h"

#include <gtest/gtest.h>

namespace {

class VTTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(target.IsCurrent());
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Both spans are 256 units over 256 pixels, so one unit is one pixel; y = 0 lies 64 pixels
        // above the bottom, leaving room for descenders.
        glOrtho(0.0, 256.0, -64.0, 192.0, -500.0, 500.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor3f(1.0f, 1.0f, 1.0f);
    }
    void TearDown() override { VTText::ClearFontFileCache(); }

    // Pixels lit by drawing the text on a black target.
    int Draw(const char* text, const char* fontFile)
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // With these arguments the call draws straight into the current context and returns null
        // even on success, so only the pixels tell whether it worked.
        EXPECT_EQ(VTText::CreateTextGeom(BString(text), BString(fontFile), 72.0f, 10.0f, false), nullptr);
        return target.CountDiffering({0, 0, 0}, 0);
    }

    OSMesaTarget target{256, 256};
};

TEST_F(VTTextTest, OneFontPerFileDrawsEveryText)
{
    EXPECT_GT(Draw("Velmo", VELMO_FONT_FILE), 1000);
    EXPECT_EQ(VTText::mFontFileCache.GetCount(), 1);
    void* first = nullptr;
    ASSERT_TRUE(VTText::mFontFileCache.Lookup(VELMO_FONT_FILE, first));
    EXPECT_GT(Draw("Text", VELMO_FONT_FILE), 500);
    EXPECT_EQ(VTText::mFontFileCache.GetCount(), 1);
    void* second = nullptr;
    ASSERT_TRUE(VTText::mFontFileCache.Lookup(VELMO_FONT_FILE, second));
    // The same pointer shows that the second text reused the cached font; the count alone would
    // not reveal a replaced entry.
    EXPECT_EQ(first, second);
    VTText::ClearFontFileCache();
    EXPECT_TRUE(VTText::mFontFileCache.IsEmpty());
    // Drawing again after clearing makes the font anew.
    EXPECT_GT(Draw("V", VELMO_FONT_FILE), 100);
    EXPECT_EQ(VTText::mFontFileCache.GetCount(), 1);
}

TEST_F(VTTextTest, AFontFileThatCannotBeOpenedIsNotKeptAndDrawsNothing)
{
    const char* missing = VELMO_TEST_DATA "/no-such-font.ttf";
    EXPECT_EQ(Draw("Velmo", missing), 0);
    // Repeated to show that the first failure left nothing behind that a second call would pick
    // up.
    EXPECT_EQ(Draw("Velmo", missing), 0);
    EXPECT_TRUE(VTText::mFontFileCache.IsEmpty());
    EXPECT_EQ(Draw("Velmo", ""), 0);
    EXPECT_TRUE(VTText::mFontFileCache.IsEmpty());
}

TEST_F(VTTextTest, SizesBelowOnePointDrawNothing)
{
    // The last value is far too large rather than too small, and must be turned away as well.
    for (float size : {0.0f, 0.5f, -12.0f, 1.0e20f}) {
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(VTText::CreateTextGeom(BString("Velmo"), BString(VELMO_FONT_FILE), size, 10.0f, false), nullptr);
        EXPECT_EQ(target.CountDiffering({0, 0, 0}, 0), 0) << size;
    }
}

} // namespace
