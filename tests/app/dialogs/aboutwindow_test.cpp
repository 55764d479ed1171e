// The about window: its size and kind, the splash's timeout, the About box's scrolling credits
// and how they are drawn, and closing by a key.
#include "app/dialogs/aboutwindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "app/dialogs/aboutlayer.h"
#include "app/dialogs/aboutwnd.h"
#include "framework/core/application/alert.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/resourceimages.h"
#include "platform/windows/platform_events.h"
#include "platform/windows/platform_window.h"
#include "tests/framework/gui/windowtestsupport.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

// Every pixel of the layer's back image, row by row.
std::vector<uint8_t> Pixels(AboutLayer& layer)
{
    // Copies the rows one at a time through PixelAt, four bytes to a pixel, so padding between
    // rows stays out and two results compare as pure picture content.
    QV_PixelBuffer pixels;
    layer.BackImage().GetPixelBuffer(pixels);
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < pixels.height; ++y)
        bytes.insert(bytes.end(), pixels.PixelAt(0, y), pixels.PixelAt(0, y) + pixels.width * 4);
    return bytes;
}

// Gives the tests a program folder of their own that holds just the English splash picture, so
// what the window finds on disk is under the test's control. Alerts are recorded and counted
// instead of being waited on.
class AboutWindow : public windowtest::WindowTest {
protected:
    void SetUp() override
    {
        windowtest::WindowTest::SetUp();
        fs::create_directories(fProgram.Join("Resources"));
        fs::copy_file(std::string(VELMO_RESOURCES_DIR) + "/velmo_splash.EN.png",
                      fProgram.Join("Resources/velmo_splash.EN.png"));
        QV_App::OverrideProgramFolder(fProgram.Path().c_str());
        // Comes after the folder is switched, so that the window looks its picture up in the new
        // folder and not among images loaded by an earlier test.
        ReleaseResourceImages();
        ClearRecordedAlerts();
    }
    void TearDown() override
    {
        windowtest::WindowTest::TearDown();
        // Undoes the fonts that AboutCredits creates. The scroll test in this fixture relies on
        // there being none, since its numbers assume the line height of 12.
        DeleteFonts();
        ReleaseResourceImages();
        ClearRecordedAlerts();
        QV_App::OverrideProgramFolder("");
    }
    // Sends every tick due after the clock moves on by seconds, in steps of one tick.
    static void Run(float seconds)
    {
        // Adding 0.5 rounds to the nearest count. With a tick of 0.04 seconds, 0.2 seconds is 5
        // ticks, even if the float division comes out just under 5.
        const int ticks = static_cast<int>(seconds / AboutLayer::kTickSeconds + 0.5f);
        for (int tick = 0; tick < ticks; ++tick) {
            // The clock moves by one tick before each send, so a pass of the loop stands for one
            // tick. The scroll test counts on this to see one pixel per pass.
            windowtest::Advance(AboutLayer::kTickSeconds);
            QV_Wnd::SendDueTicks();
        }
    }

    test::TempFolder fProgram { "velmo_about" };
};

TEST_F(AboutWindow, IsABorderlessWindowTitledWithTheNameAndSizedToItsPicture)
{
    // Set before the window is made, because the title is checked without anything else happening
    // in between.
    fApp.fName = "Velmo Studio Dovra";
    auto* window = new AboutWnd(nullptr, ABOUT_SPLASH);
    EXPECT_EQ(window->Kind(), 4);
    EXPECT_STREQ(Platform::NativeWindowTitle(window->NativeHandle()), "Velmo Studio Dovra");
    const QV_Rect client = window->ClientRect();
    // The client rectangle includes its right and bottom edges, so a width of 400 shows as right =
    // 399.
    EXPECT_EQ(client.right + 1, 400);
    EXPECT_EQ(client.bottom + 1, 280);
    EXPECT_EQ(window->LayerAt(1), window->Layer());
    EXPECT_EQ(RecordedAlertCount(), 0);
    window->Show();
    EXPECT_NE(window->Layer()->TimerId(), 0) << "attaching starts the tick";
    EXPECT_EQ(window->CountTimers(), 1);
    window->DestroyWindow();
}

TEST_F(AboutWindow, AMissingPictureForTheLanguageShowsTheStandInAndOneAlert)
{
    // SetUp has already copied the picture, so it is taken away here, before the constructor looks
    // for it. The alert is counted right after construction, before the window is shown.
    fs::remove(fProgram.Join("Resources/velmo_splash.EN.png"));
    auto* window = new AboutWnd(nullptr, ABOUT_BOX);
    EXPECT_EQ(RecordedAlertCount(), 1);
    EXPECT_EQ(window->Layer()->Width(), 32) << "the stand-in square";
    window->Show();
    // Five ticks on a layer of 32 pixels: scrolling and drawing the credits must also get through
    // when the picture is far smaller than the real one.
    Run(0.2f);
    window->DestroyWindow();
}

TEST_F(AboutWindow, TheSplashClosesAtTheFirstTickAfterItsTimeoutAndDrawsNoCredits)
{
    auto* window = new AboutWnd(nullptr, ABOUT_SPLASH);
    window->Show();
    AboutLayer* layer = window->Layer();
    const std::vector<uint8_t> before = Pixels(*layer);
    // 74 ticks of 0.04 seconds bring the clock to 2.96. The next one lands on 3.00, which does not
    // yet close the splash, and the one after on 3.04, which does. A comparison with "at least"
    // would fail at the middle step.
    Run(2.96f);
    EXPECT_NE(layer->TimerId(), 0);
    windowtest::Advance(0.04f);
    QV_Wnd::SendDueTicks();
    EXPECT_NE(layer->TimerId(), 0) << "exactly three seconds are not more than three";
    windowtest::Advance(0.04f);
    QV_Wnd::SendDueTicks();
    // No modal loop runs here, so the stopped timer is the sign that the splash has ended.
    EXPECT_EQ(layer->TimerId(), 0);
    EXPECT_EQ(window->CountTimers(), 0);
    EXPECT_EQ(Pixels(*layer), before) << "the picture as drawn";
    window->DestroyWindow();
}

TEST_F(AboutWindow, TheAboutBoxStaysUntilAPressOrAKeyEndsItsLoop)
{
    auto* window = new AboutWnd(nullptr, ABOUT_BOX);
    window->Show();
    AboutLayer* layer = window->Layer();
    // One jump of ten minutes, far past the splash's three seconds, followed by ordinary ticks:
    // the timer must still be running afterwards.
    windowtest::Advance(600.0f);
    QV_Wnd::SendDueTicks();
    Run(0.2f);
    EXPECT_NE(layer->TimerId(), 0) << "no timeout";
    // The point lies above and to the left of the layer, so a press that misses the picture ends
    // the box too.
    layer->MouseDownOutside(-5, -5, 1, 0, nullptr);
    EXPECT_EQ(layer->TimerId(), 0);
    window->DestroyWindow();

    // A key ends the modal run with OK.
    auto* box = new AboutWnd(nullptr, ABOUT_BOX);
    Platform::NativeEvent key;
    key.kind = Platform::NATIVE_CHARACTER;
    key.window = box->NativeId();
    key.key = 'a';
    box->Show();
    // Queued before RunModal, because that call returns only once its loop has ended. The loop
    // then finds the key waiting; injected afterwards it would come too late.
    Platform::InjectNativeEvent(key);
    EXPECT_EQ(box->RunModal(), -1006);
}

TEST_F(AboutWindow, CreditsRiseOnePixelATickAndStartAgainOnceTheLastLineHasLeft)
{
    auto* window = new AboutWnd(nullptr, ABOUT_BOX);
    AboutLayer* layer = window->Layer();
    // Without interface fonts the line height is 12.
    layer->ClearCreditLines();
    for (int i = 0; i < 100; ++i)
        layer->AddCreditLine("line");
    // Both edges count, so the rectangle is 300 high. 100 lines of 12 make 1200, and 1200 + 300 =
    // 1500 is the last offset before the credits start again.
    layer->SetCreditsRect(QV_Rect(10, 10, 109, 309));
    window->Show();
    Run(0.04f);
    EXPECT_EQ(layer->ScrollOffset(), 1);
    // Jumps close to the end instead of sending 1499 ticks. The next tick gives 1500, which is
    // still allowed, and the one after wraps to 0.
    layer->SetScrollOffset(1499);
    Run(0.04f);
    EXPECT_EQ(layer->ScrollOffset(), 1500);
    Run(0.04f);
    EXPECT_EQ(layer->ScrollOffset(), 0) << "1501 would leave the last line above the rectangle";
    window->DestroyWindow();
}

// The rows, within the credits rectangle, that hold text: the glyphs are smoothed, so a text
// pixel is one much darker than the light panel behind.
std::vector<int32_t> TextRows(AboutLayer& layer)
{
    QV_PixelBuffer pixels;
    layer.BackImage().GetPixelBuffer(pixels);
    const QV_Rect& rect = layer.CreditsRect();
    std::vector<int32_t> rows;
    for (int32_t y = rect.top; y <= rect.bottom; ++y) {
        for (int32_t x = rect.left; x <= rect.right; ++x) {
            const uint8_t* p = pixels.PixelAt(x, y);
            // The shadow's default grey of 192 is above 150 and so is not counted; the text's 64
            // is below it.
            if (p[0] < 150 && p[1] < 150 && p[2] < 150) {
                // Rows are counted from the top of the rectangle. Leaving the inner loop at the
                // first dark pixel enters a row once, so the list is ascending without duplicates,
                // and its front and back are the text's top and bottom rows.
                rows.push_back(y - rect.top);
                break;
            }
        }
    }
    return rows;
}

class AboutCredits : public AboutWindow {
protected:
    void SetUp() override
    {
        AboutWindow::SetUp();
        // The fonts have to exist before anything is drawn or LineHeight is asked for. If this
        // fails, SetUp stops here with both pointers null, and the test body is not run.
        ASSERT_TRUE(CreateBuiltinFonts());
        fWindow = new AboutWnd(nullptr, ABOUT_BOX);
        fLayer = fWindow->Layer();
        // 200 pixels wide and 100 high, both edges counted. The offsets the tests pass, 60 to 90,
        // are below that height, so the lines have risen into view and not yet left.
        fLayer->SetCreditsRect(QV_Rect(20, 150, 219, 249));
        fLayer->ClearCreditLines();
        // Showing starts the timer, but the tests of this fixture send no ticks, so the offset
        // stays where Draw puts it.
        fWindow->Show();
    }
    void Draw(std::initializer_list<const char*> lines, int32_t offset)
    {
        fLayer->ClearCreditLines();
        for (const char* line : lines)
            fLayer->AddCreditLine(line);
        fLayer->SetScrollOffset(offset);
        fLayer->DrawCredits();
    }
    std::vector<uint8_t> Rectangle()
    {
        QV_PixelBuffer pixels;
        fLayer->BackImage().GetPixelBuffer(pixels);
        const QV_Rect& rect = fLayer->CreditsRect();
        std::vector<uint8_t> bytes;
        for (int32_t y = rect.top; y <= rect.bottom; ++y) {
            const uint8_t* row = pixels.PixelAt(rect.left, y);
            // The right edge is included, hence the + 1: 200 pixels of 4 bytes are 800 bytes a
            // row. The bytes are copied, so a result survives the next Draw.
            bytes.insert(bytes.end(), row, row + (rect.right - rect.left + 1) * 4);
        }
        return bytes;
    }
    int32_t LineHeight() const { return InterfaceFont(FONT_ROLE_PLAIN)->LineHeight(); }

    AboutWnd* fWindow = nullptr;
    AboutLayer* fLayer = nullptr;
};

TEST_F(AboutCredits, AHeadingIsDrawnWithoutItsDotInTheSecondFont)
{
    Draw({ ".Heading" }, 60);
    const std::vector<uint8_t> heading = Rectangle();
    Draw({ "Heading" }, 60);
    EXPECT_NE(Rectangle(), heading) << "a plain line is in the other font";
    // Makes the plain role use the second font. If the heading had kept its dot or used another
    // font, the last comparison would differ.
    PointInterfaceFont(FONT_ROLE_PLAIN, 2);
    Draw({ "Heading" }, 60);
    EXPECT_EQ(Rectangle(), heading) << "the same text in the second font";
}

TEST_F(AboutCredits, AnEmptyLineOnlyAdvancesByOneLineHeight)
{
    Draw({ "A", "B" }, 70);
    const std::vector<int32_t> close = TextRows(*fLayer);
    Draw({ "A", "", "B" }, 70);
    const std::vector<int32_t> apart = TextRows(*fLayer);
    // Calling front or back on an empty vector is undefined, so the test has to stop here if no
    // text was found.
    ASSERT_FALSE(close.empty());
    ASSERT_FALSE(apart.empty());
    EXPECT_EQ(apart.front(), close.front()) << "the first line stays";
    EXPECT_EQ(apart.back(), close.back() + LineHeight());
}

// With the text in blue and its shadow in red, the red part lies one pixel lower and to the right,
// and where they overlap the text, drawn last, covers the shadow.
TEST_F(AboutCredits, TheShadowLiesOnePixelDownAndRightUnderTheText)
{
    // The default colours are checked before they are replaced by pure red and blue, which can be
    // told apart by channel.
    EXPECT_EQ(PackColor(fLayer->fShadowColor), PackColor(rgb_color { 192, 192, 192, 255 }));
    EXPECT_EQ(PackColor(fLayer->fTextColor), PackColor(rgb_color { 64, 64, 64, 255 }));
    fLayer->fShadowColor = rgb_color { 255, 0, 0, 255 };
    fLayer->fTextColor = rgb_color { 0, 0, 255, 255 };
    Draw({ "I" }, 60);
    QV_PixelBuffer pixels;
    fLayer->BackImage().GetPixelBuffer(pixels);
    const QV_Rect& rect = fLayer->CreditsRect();
    // The boxes start inside out, so the first pixel found sets all four edges. If none is found,
    // right stays below left and the assertions after the loops catch it.
    QV_Rect text(10000, 10000, -1, -1);
    QV_Rect shadow(10000, 10000, -1, -1);
    auto include = [](QV_Rect& box, int32_t x, int32_t y) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x);
        box.bottom = std::max(box.bottom, y);
    };
    for (int32_t y = rect.top; y <= rect.bottom; ++y) {
        for (int32_t x = rect.left; x <= rect.right; ++x) {
            const uint8_t* p = pixels.PixelAt(x, y);
            // B, G, R: the text is blue, the shadow red.
            if (p[0] > 200 && p[2] < 60)
                include(text, x, y);
            if (p[2] > 200 && p[0] < 60)
                include(shadow, x, y);
        }
    }
    ASSERT_GE(text.right, text.left);
    ASSERT_GE(shadow.right, shadow.left);
    // Right and bottom are compared because there the shadow reaches past the text that covers
    // part of it.
    EXPECT_EQ(shadow.right, text.right + 1);
    EXPECT_EQ(shadow.bottom, text.bottom + 1);
}

TEST_F(AboutCredits, TheTextFadesAtBothEdgesAndThePictureIsRestoredEachTick)
{
    // Drawing no lines leaves the bare picture, which is the reference for the last comparison.
    Draw({}, 0);
    const std::vector<uint8_t> picture = Rectangle();
    Draw({ "one", "two", "three", "four", "five", "six", "seven", "eight" }, 90);
    QV_PixelBuffer buffer;
    fLayer->CreditsBuffer().GetPixelBuffer(buffer);
    // The fourth byte is the alpha. It is 0 in the first and last rows, 255 in the middle one and
    // in between at row 5, so lines fade in and out instead of being cut off.
    EXPECT_EQ(buffer.PixelAt(50, 0)[3], 0);
    EXPECT_EQ(buffer.PixelAt(50, buffer.height - 1)[3], 0);
    EXPECT_EQ(buffer.PixelAt(50, buffer.height / 2)[3], 255);
    EXPECT_GT(buffer.PixelAt(50, 5)[3], 0);
    EXPECT_LT(buffer.PixelAt(50, 5)[3], 255);
    EXPECT_NE(Rectangle(), picture);
    // Passes only if DrawCredits puts the picture back before it draws; otherwise the eight lines
    // from above would still show.
    Draw({}, 0);
    EXPECT_EQ(Rectangle(), picture) << "nothing of the last lines is left";
}

} // namespace
