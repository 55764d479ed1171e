// Native windows under SDL's dummy driver: ids, placement, size limits, showing an image, and
// the clipboard.
#include "platform/windows/platform_clipboard.h"
#include "platform/windows/platform_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Makes a window whose client area is 120 by 80 at (40, 30) unless a test asks for another size.
// The caller owns the result and has to hand it to DestroyNativeWindow; each test first checks it
// for null.
Platform::NativeWindow* MakeWindow(int32_t width = 120, int32_t height = 80)
{
    Platform::NativeWindowSpec spec;
    spec.title = "Probe";
    spec.x = 40;
    spec.y = 30;
    spec.width = width;
    spec.height = height;
    return Platform::CreateNativeWindow(spec);
}

} // namespace

TEST(NativeWindow, AWindowIsFoundByItsIdUntilItIsDestroyed)
{
    Platform::NativeWindow* first = MakeWindow();
    Platform::NativeWindow* second = MakeWindow();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The id is copied while the window exists, because after DestroyNativeWindow the pointer can
    // no longer be asked for it.
    const uint32_t id = Platform::NativeWindowId(first);
    EXPECT_NE(id, Platform::NativeWindowId(second));
    EXPECT_EQ(Platform::NativeWindowFromId(id), first);
    int owner = 0;
    Platform::SetNativeWindowData(first, &owner);
    EXPECT_EQ(Platform::NativeWindowData(first), &owner);
    EXPECT_TRUE(Platform::NativeWindowEnabled(first));
    Platform::SetNativeWindowEnabled(first, false);
    EXPECT_FALSE(Platform::NativeWindowEnabled(first));
    Platform::DestroyNativeWindow(first);
    EXPECT_EQ(Platform::NativeWindowFromId(id), nullptr);
    // The third window is made after the first is gone but while the second still lives, so its id
    // has to differ from one that is no longer in use.
    Platform::NativeWindow* third = MakeWindow();
    EXPECT_NE(Platform::NativeWindowId(third), id) << "ids are never reused";
    Platform::DestroyNativeWindow(second);
    Platform::DestroyNativeWindow(third);
}

TEST(NativeWindow, TheClientAreaIsPlacedAndSizedWithinItsLimits)
{
    Platform::NativeWindow* window = MakeWindow();
    ASSERT_NE(window, nullptr);
    int32_t x = 0, y = 0, width = 0, height = 0;
    Platform::NativeClientSize(window, &width, &height);
    EXPECT_EQ(width, 120);
    EXPECT_EQ(height, 80);
    Platform::SetNativeClientPosition(window, 200, 150);
    Platform::NativeClientPosition(window, &x, &y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 150);
    // The limits are given as minimum width and height, then maximum width and height. Each axis
    // is held on its own: the request for 20 by 500 is raised to 64 in width and cut to 300 in
    // height.
    Platform::SetNativeSizeLimits(window, 64, 8, 300, 300);
    Platform::SetNativeClientSize(window, 20, 500);
    Platform::NativeClientSize(window, &width, &height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 300);
    // The starting values of -1 show that the call writes its results: left untouched they would
    // add up to -4, not 0.
    int32_t top = -1, left = -1, bottom = -1, right = -1;
    Platform::NativeFrameSize(window, &top, &left, &bottom, &right);
    EXPECT_EQ(top + left + bottom + right, 0) << "the dummy driver knows no frame";
    Platform::DestroyNativeWindow(window);
}

TEST(NativeWindow, AClientImageIsShownTopDownOrBottomUp)
{
    Platform::NativeWindow* window = MakeWindow(4, 3);
    ASSERT_NE(window, nullptr);
    // Three rows of four pixels at four bytes each, 48 bytes in all, so one row takes 16 bytes.
    std::vector<uint8_t> pixels(4 * 4 * 3, 0x80);
    EXPECT_TRUE(Platform::PresentNativeWindow(window, pixels.data(), 4, 3, 16));
    // Bottom-up: the top row is the last in memory and rows step backwards.
    EXPECT_TRUE(Platform::PresentNativeWindow(window, pixels.data() + 32, 4, 3, -16));
    // An empty width and a null image are both refused with false.
    EXPECT_FALSE(Platform::PresentNativeWindow(window, pixels.data(), 0, 3, 16));
    EXPECT_FALSE(Platform::PresentNativeWindow(window, nullptr, 4, 3, 16));
    Platform::DestroyNativeWindow(window);
}

TEST(NativeWindow, AChangedRectangleIsAllThatIsTakenFromTheImageOnceShown)
{
    Platform::NativeWindow* window = MakeWindow(8, 6);
    ASSERT_NE(window, nullptr);
    std::vector<uint32_t> pixels(8 * 6, 0xFF112233u);
    // This pointer stays good through the whole test, because the later std::fill overwrites the
    // elements in place and the vector is not resized.
    const uint8_t* top = reinterpret_cast<const uint8_t*>(pixels.data());
    uint32_t shown = 0;
    EXPECT_FALSE(Platform::ShownPixel(window, 0, 0, &shown)) << "nothing shown yet";
    // The first image is taken whole, whatever rectangle is named.
    ASSERT_TRUE(Platform::PresentNativeWindow(window, top, 8, 6, 32, 2, 2, 2, 2));
    // (7, 5) is the last pixel of the 8 by 6 image and lies far outside the named rectangle, so
    // finding it shown proves the whole image was taken.
    ASSERT_TRUE(Platform::ShownPixel(window, 7, 5, &shown));
    EXPECT_EQ(shown, 0xFF112233u);

    // Every pixel in memory changes, but the next call names only a part of them. What still shows
    // the old colour was therefore not copied.
    std::fill(pixels.begin(), pixels.end(), 0xFF445566u);
    // The rectangle is left, top, right, bottom with both ends included: columns 1 to 3 and rows 2
    // to 4. So (3, 4) takes the new colour while (4, 4) and (1, 1) keep the old one.
    ASSERT_TRUE(Platform::PresentNativeWindow(window, top, 8, 6, 32, 1, 2, 3, 4));
    ASSERT_TRUE(Platform::ShownPixel(window, 1, 2, &shown));
    EXPECT_EQ(shown, 0xFF445566u);
    ASSERT_TRUE(Platform::ShownPixel(window, 3, 4, &shown));
    EXPECT_EQ(shown, 0xFF445566u);
    ASSERT_TRUE(Platform::ShownPixel(window, 4, 4, &shown));
    EXPECT_EQ(shown, 0xFF112233u) << "outside the changed rectangle";
    ASSERT_TRUE(Platform::ShownPixel(window, 1, 1, &shown));
    EXPECT_EQ(shown, 0xFF112233u);
    // A rectangle reaching beyond the image is cut to it; one wholly outside changes nothing.
    EXPECT_TRUE(Platform::PresentNativeWindow(window, top, 8, 6, 32, 6, -3, 20, 0));
    // Columns 6 to 20 and rows -3 to 0 are cut to columns 6 and 7 of row 0, so the top right pixel
    // is now the new colour.
    ASSERT_TRUE(Platform::ShownPixel(window, 7, 0, &shown));
    EXPECT_EQ(shown, 0xFF445566u);
    // Column 9 lies past the last column, 7, so nothing is left to copy, yet the call still
    // reports success.
    EXPECT_TRUE(Platform::PresentNativeWindow(window, top, 8, 6, 32, 9, 0, 12, 3));
    EXPECT_FALSE(Platform::ShownPixel(window, 8, 0, &shown));
    Platform::DestroyNativeWindow(window);
}

TEST(Clipboard, TextWithNonAsciiCharactersRoundTripsAndAnImageTakesItsPlace)
{
    Platform::NativeWindow* window = MakeWindow();
    ASSERT_NE(window, nullptr);
    // The lead bytes E2 and E6 start three-byte UTF-8 sequences and F0 a four-byte one, which
    // UTF-16 can hold only as a surrogate pair. A conversion that handles single units alone would
    // fail here.
    const std::string text = "Ebene \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80";
    ASSERT_TRUE(Platform::SetClipboardText(text.c_str()));
    std::string read;
    ASSERT_TRUE(Platform::GetClipboardText(&read));
    EXPECT_EQ(read, text);
    std::vector<uint8_t> image;
    EXPECT_FALSE(Platform::GetClipboardImage(&image));

    // The zeros among the bytes show that the image is stored by its length and not ended at the
    // first zero, as text would be.
    const uint8_t bytes[] = { 40, 0, 0, 0, 1, 2, 3 };
    ASSERT_TRUE(Platform::SetClipboardImage(bytes, sizeof bytes));
    EXPECT_FALSE(Platform::GetClipboardText(&read)) << "the image replaced the text";
    ASSERT_TRUE(Platform::GetClipboardImage(&image));
    EXPECT_EQ(image, std::vector<uint8_t>(bytes, bytes + sizeof bytes));

    ASSERT_TRUE(Platform::SetClipboardText("again"));
    EXPECT_FALSE(Platform::GetClipboardImage(&image)) << "text replaced the image";
    Platform::DestroyNativeWindow(window);
}
