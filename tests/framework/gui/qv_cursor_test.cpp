// Cursors from 32-bit pictures, and the built-in I-beam of text fields.
#include "framework/gui/qv_cursor.h"

#include <gtest/gtest.h>

#include "framework/graphics/images/qv_baseimage.h"
#include "platform/windows/platform_cursor.h"
#include "tests/framework/graphics/imagetestsupport.h"

using test::Bgra;
using test::TestImage;

namespace {

// Reads straight through the raw handle, so the tests that build a cursor from a picture assert
// that fHandle is not null before they call this.
Platform::CursorPixel At(const QV_Cursor& cursor, int32_t x, int32_t y)
{
    return Platform::CursorPixelAt(cursor.fHandle, x, y);
}

} // namespace

TEST(QV_Cursor, SolidPixelsShowWhiteOrBlackAndTransparentOnesShowTheScreen)
{
    TestImage picture(16, 16);
    picture.Fill(Bgra(255, 255, 255, 255));
    picture.Set(3, 4, Bgra(0, 0, 0, 255));
    picture.Set(5, 4, Bgra(0, 0, 0, 0));
    // Almost black and almost transparent: one colour channel at 9 and alpha at 1 are already
    // enough for white, so neither value is rounded to the nearer extreme.
    picture.Set(6, 4, Bgra(0, 0, 9, 1));
    // The two hot spot coordinates differ, so a swap of x and y would show when they are read back
    // below.
    QV_Cursor cursor(picture.Buffer(), 2, 3);
    ASSERT_NE(cursor.fHandle, nullptr);
    EXPECT_EQ(At(cursor, 0, 0), Platform::CURSOR_WHITE);
    EXPECT_EQ(At(cursor, 15, 15), Platform::CURSOR_WHITE);
    EXPECT_EQ(At(cursor, 3, 4), Platform::CURSOR_BLACK);
    EXPECT_EQ(At(cursor, 5, 4), Platform::CURSOR_TRANSPARENT);
    EXPECT_EQ(At(cursor, 6, 4), Platform::CURSOR_WHITE);
    // The cursor is the system's size; beyond the picture it is transparent.
    EXPECT_EQ(At(cursor, 16, 0), Platform::CURSOR_TRANSPARENT);
    EXPECT_EQ(At(cursor, 31, 31), Platform::CURSOR_TRANSPARENT);
    int32_t x = 0, y = 0;
    Platform::CursorHotSpot(cursor.fHandle, &x, &y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 3);
}

TEST(QV_Cursor, ATransparentPictureShowsNothing)
{
    // Nothing is drawn into the picture, so the test relies on a new TestImage starting with alpha
    // 0. The loops cover the picture's 20 by 18 pixels and the padding around them.
    TestImage picture(20, 18);
    QV_Cursor cursor(picture.Buffer(), 0, 0);
    ASSERT_NE(cursor.fHandle, nullptr);
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 32; ++x)
            ASSERT_EQ(At(cursor, x, y), Platform::CURSOR_TRANSPARENT);
    }
}

TEST(QV_Cursor, APictureLargerThanTheCursorIsCutAtItsCorner)
{
    QV_BaseImage picture;
    ASSERT_EQ(picture.Allocate(40, 40, 32), 0);
    QV_PixelBuffer pixels;
    picture.GetPixelBuffer(pixels);
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 40; ++x)
            *reinterpret_cast<uint32_t*>(pixels.PixelAt(x, y)) = 0xFF000000u;
    }
    // The hot spot is the last pixel of a 32 by 32 cursor. Picture columns and rows 32 to 39 have
    // no place in it.
    QV_Cursor cursor(picture, 31, 31);
    ASSERT_NE(cursor.fHandle, nullptr);
    EXPECT_EQ(At(cursor, 31, 31), Platform::CURSOR_BLACK);
}

TEST(QV_Cursor, PicturesTooSmallOrNotThirtyTwoBitsGiveNoHandle)
{
    // Filled with opaque white, so the missing handle comes from the size and not from a lack of
    // visible pixels.
    TestImage small(12, 12);
    small.Fill(Bgra(255, 255, 255, 255));
    EXPECT_EQ(QV_Cursor(small.Buffer(), 0, 0).fHandle, nullptr);
    // One short side is enough: 15 is one below the 16 accepted in the first test, although the
    // height is ample.
    TestImage narrow(15, 40);
    EXPECT_EQ(QV_Cursor(narrow.Buffer(), 0, 0).fHandle, nullptr);
    // The size is accepted at 32 bits, so here only the depth of 16 can be the reason.
    TestImage words(16, 16, 16);
    EXPECT_EQ(QV_Cursor(words.Buffer(), 0, 0).fHandle, nullptr);
    QV_BaseImage empty;
    EXPECT_EQ(QV_Cursor(empty, 0, 0).fHandle, nullptr);
}

TEST(QV_Cursor, TheTextCursorIsAnIBeamWithItsHotSpotOnTheBar)
{
    // The text cursor is shared: CreateTextCursor must come before TextCursor gives a pointer, and
    // the pixels must be read before DeleteTextCursor, after which TextCursor gives null again.
    ASSERT_TRUE(CreateTextCursor());
    ASSERT_NE(TextCursor(), nullptr);
    const QV_Cursor& cursor = *TextCursor();
    int32_t x = 0, y = 0;
    Platform::CursorHotSpot(cursor.fHandle, &x, &y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 7);
    for (int32_t row = 2; row <= 13; ++row)
        EXPECT_EQ(At(cursor, 7, row), Platform::CURSOR_BLACK) << row;
    // The bar stands in column 7, and the strokes at its ends lie in rows 1 and 14, reaching at
    // least three columns to the left at the top and to the right at the bottom.
    EXPECT_EQ(At(cursor, 4, 1), Platform::CURSOR_BLACK);
    EXPECT_EQ(At(cursor, 10, 14), Platform::CURSOR_BLACK);
    EXPECT_EQ(At(cursor, 6, 7), Platform::CURSOR_WHITE);
    EXPECT_EQ(At(cursor, 0, 0), Platform::CURSOR_TRANSPARENT);
    EXPECT_EQ(At(cursor, 15, 7), Platform::CURSOR_TRANSPARENT);
    DeleteTextCursor();
    EXPECT_EQ(TextCursor(), nullptr);
}
