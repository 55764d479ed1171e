// Cursors kept as AND / XOR masks, and showing one without a display.
#include "platform/windows/platform_cursor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Platform::CursorPixelAt;

} // namespace

// A mask byte is read from its high bit, so the leftmost pixel is bit 7. The AND byte is 0xAF,
// bits 1010 1111, and the XOR byte is 0xC0, bits 1100 0000. Pixel 0 therefore has the pair 1/1
// (inverted), pixel 1 has 0/1 (white), pixel 2 has 1/0 (transparent) and pixel 3 has 0/0 (black).
TEST(PlatformCursor, EachMaskBitPairShowsItsKindOfPixel)
{
    // Row 0 of an 8 x 1 cursor: pixels 0..3 take the four AND / XOR pairs.
    const uint8_t andMask[] = { 0xA0 | 0x0F };  // 1 0 1 0 then transparent
    const uint8_t xorMask[] = { 0xC0 };         // 1 1 0 0
    Platform::Cursor* cursor = Platform::CreateCursor(andMask, xorMask, 8, 1, 3, 0);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(CursorPixelAt(cursor, 0, 0), Platform::CURSOR_INVERTED);
    EXPECT_EQ(CursorPixelAt(cursor, 1, 0), Platform::CURSOR_WHITE);
    EXPECT_EQ(CursorPixelAt(cursor, 2, 0), Platform::CURSOR_TRANSPARENT);
    EXPECT_EQ(CursorPixelAt(cursor, 3, 0), Platform::CURSOR_BLACK);
    // Column 8 is one past the last pixel; it has to read as transparent instead of reaching
    // beyond the one-byte row.
    EXPECT_EQ(CursorPixelAt(cursor, 8, 0), Platform::CURSOR_TRANSPARENT);
    int32_t x = -1, y = -1;
    Platform::CursorHotSpot(cursor, &x, &y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 0);
    Platform::DestroyCursor(cursor);
}

TEST(PlatformCursor, MasksThatCannotMakeACursorAreRefused)
{
    // 2048 bytes is exactly 128 * 128 / 8, so even the largest case below has enough mask data and
    // is refused for its size alone.
    std::vector<uint8_t> mask(2048, 0xFF);
    EXPECT_EQ(Platform::CreateCursor(mask.data(), mask.data(), 12, 16, 0, 0), nullptr);
    EXPECT_EQ(Platform::CreateCursor(mask.data(), mask.data(), 0, 16, 0, 0), nullptr);
    // A hot spot must lie inside the cursor: with a width of 16 the last valid column is 15.
    EXPECT_EQ(Platform::CreateCursor(mask.data(), mask.data(), 16, 16, 16, 0), nullptr);
    EXPECT_EQ(Platform::CreateCursor(mask.data(), mask.data(), 16, 16, 0, -1), nullptr);
    EXPECT_EQ(Platform::CreateCursor(mask.data(), mask.data(), 128, 128, 0, 0), nullptr);
    EXPECT_EQ(Platform::CreateCursor(nullptr, mask.data(), 16, 16, 0, 0), nullptr);
    Platform::DestroyCursor(nullptr);
}

TEST(PlatformCursor, TheSystemSizeIsThirtyTwoSquare)
{
    int32_t width = 0, height = 0;
    Platform::SystemCursorSize(&width, &height);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
}

TEST(PlatformCursor, WithoutADisplayNothingIsShownAndDestroyingStillWorks)
{
    // One bit per pixel makes 32 * 32 / 8 = 128 bytes for each mask.
    std::vector<uint8_t> andMask(128, 0x00), xorMask(128, 0x00);
    Platform::Cursor* cursor = Platform::CreateCursor(andMask.data(), xorMask.data(), 32, 32, 1, 1);
    ASSERT_NE(cursor, nullptr);
    // A failed show leaves the cursor with the caller, who still has to destroy it.
    EXPECT_FALSE(Platform::ShowCursor(cursor));
    EXPECT_FALSE(Platform::ShowCursor(nullptr));
    Platform::DestroyCursor(cursor);
}
