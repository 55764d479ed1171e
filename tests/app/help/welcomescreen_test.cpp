// The welcome screen: its window, its clickable areas, closing it, the version line, turning it
// off and a missing picture, through whole runs of the application.
#include "app/help/welcomescreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "app/application/kavoprefs.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/fonts/fontservices.h"
#include "platform/windows/platform_events.h"
#include "platform/windows/platform_keyboard.h"
#include "tests/app/mainwindow/mainwindowrun.h"

namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TestKavo;

// A click is a press and a release at the same point, sent in that order. The events go straight
// into the window procedure rather than through a queue, so their effect can be checked as soon as
// this returns.
void Press(QV_Wnd& window, int32_t x, int32_t y)
{
    for (Platform::NativeEventKind kind : { Platform::NATIVE_MOUSE_DOWN, Platform::NATIVE_MOUSE_UP }) {
        Platform::NativeEvent event;
        event.kind = kind;
        event.x = x;
        event.y = y;
        event.button = 1;
        window.WindowProcedure(event);
    }
}

// What the desktop's opener was given, one line per start.
std::vector<std::string> Opened(const std::string& log)
{
    std::vector<std::string> opened;
    // No log file means that nothing was started, which is a valid result and not an error.
    if (!fs::exists(log))
        return opened;
    std::istringstream in(ReadFile(log));
    for (std::string line; std::getline(in, line);) {
        // rfind with position 0 only tests the start of the line. "xdg-open " has nine characters,
        // so substr(9) leaves just the address or path; lines of other programs are passed over.
        if (line.rfind("xdg-open ", 0) == 0)
            opened.push_back(line.substr(9));
    }
    return opened;
}

// Adds the quick start guide to the application's files, so that the area which opens it has a
// real file to hand to the desktop.
class WelcomeScreen : public test::MainWindowRun {
protected:
    void SetUp() override
    {
        // The base class goes first because fRoot is used on the next line.
        test::MainWindowRun::SetUp();
        const std::string guide = fRoot + "/program/Manuals/English/Velmo Studio Dovra 8 Quick Start.pdf";
        fs::create_directories(fs::path(guide).parent_path());
        test::WriteFile(guide, "%PDF-1.4\n");
    }

    // Shows the screen from the Help menu; the watcher sees it while its loop runs.
    static void ShowFromHelp(KavoWnd& window, const WelcomeScreenWatcher& watcher)
    {
        // Set before the command, since Send comes back only when the screen's loop has ended.
        // Each watcher therefore has to close the screen itself, by a press that closes it or by
        // PressKey.
        SetWelcomeScreenWatcher(watcher);
        Send(window, 3286);
        // The watchers capture local variables of the tests by reference, so none may stay
        // installed. PressKey takes over and simply closes any later screen.
        SetWelcomeScreenWatcher(KavoHome::PressKey);
    }
};

TEST_F(WelcomeScreen, ItIsABorderlessWindowOfThePictureCentredOnTheScreenAndOwnedByTheMainWindow)
{
    RunApp([](TestKavo&, KavoWnd& window) {
        // Remembered first, because screens shown earlier in the run, such as the one at start,
        // are already in the count.
        const int shown = WelcomeScreensShown();
        // The checks sit inside the watcher and would be skipped silently if no screen came up;
        // this flag makes that a failure.
        bool seen = false;
        ShowFromHelp(window, [&](WelcomeWnd& welcome) {
            seen = true;
            EXPECT_EQ(welcome.Kind(), 4);
            EXPECT_EQ(test::WindowTitle(&welcome), "Velmo Studio Dovra");
            EXPECT_EQ(welcome.Owner(), &window);
            EXPECT_TRUE(welcome.IsModalRunning());
            const QV_Rect client = welcome.ClientRect();
            // The client rectangle names its last column and row, so the size is one more: 379 + 1
            // = 380 and 499 + 1 = 500. Centred, that puts the frame at (322, 134).
            EXPECT_EQ(client.right + 1, 380);
            EXPECT_EQ(client.bottom + 1, 500);
            // The dummy display is 1024 x 768.
            EXPECT_EQ(welcome.FrameOrigin().x, (1024 - 380) / 2);
            EXPECT_EQ(welcome.FrameOrigin().y, (768 - 500) / 2);
            ASSERT_NE(welcome.Layer(), nullptr);
            EXPECT_EQ(welcome.TopLayer(), welcome.Layer());
            KavoHome::PressKey(welcome);
            // The key only marks the layer as closing; the window still exists here and goes when
            // the loop ends.
            EXPECT_TRUE(welcome.Layer()->Closing());
        });
        EXPECT_TRUE(seen);
        EXPECT_EQ(WelcomeScreensShown(), shown + 1);
        // The window went with its loop.
        for (int32_t i = 0; i < QV_Wnd::CountWindows(); ++i)
            EXPECT_EQ(dynamic_cast<WelcomeWnd*>(QV_Wnd::WindowAt(i)), nullptr);
    });
}

TEST_F(WelcomeScreen, EachAreaDoesItsWorkAndEveryOtherPressCloses)
{
    RunApp([this](TestKavo& app, KavoWnd& window) {
        app.fAppSettings.Set("BonusContentPage", "https://example.org/bonus");
        app.fAppSettings.Set("ContentStorePage", "https://example.org/store");
        const std::string guide = fRoot + "/program/Manuals/English/Velmo Studio Dovra 8 Quick Start.pdf";
        // Pairs of neighbouring points pin down the edges: x from 33 to 346 belongs to an area,
        // while 32 and 347 already close the screen. The word "guide" stands for the full path of
        // the guide, put in at the comparison below, and a null pointer in opens means that
        // nothing may be started.
        const struct {
            int32_t x;
            int32_t y;
            const char* opens;
            bool closes;
        } cases[] = {
            { 33, 120, "guide", false },   { 32, 120, nullptr, true },
            { 346, 168, "guide", false },  { 347, 168, nullptr, true },
            { 33, 210, "https://example.org/bonus", false },
            { 346, 260, "https://example.org/bonus", false },
            { 33, 392, "https://example.org/store", false },
            { 200, 441, nullptr, true },   { 200, 300, nullptr, true },
            { 0, 0, nullptr, true },
        };
        for (const auto& c : cases) {
            // The log is removed before each case, so Opened returns only what this one press
            // started.
            fs::remove(RecorderLog());
            bool closed = false;
            ShowFromHelp(window, [&](WelcomeWnd& welcome) {
                Press(welcome, c.x, c.y);
                // Read inside the watcher, as the window and its layer are gone once ShowFromHelp
                // returns.
                closed = welcome.Layer()->Closing();
                // A press on an area leaves the screen open, so a key has to end the loop or the
                // run would not go on.
                if (!closed)
                    KavoHome::PressKey(welcome);
            });
            EXPECT_EQ(closed, c.closes) << c.x << ", " << c.y;
            const std::vector<std::string> opened = Opened(RecorderLog());
            if (!c.opens) {
                EXPECT_TRUE(opened.empty()) << c.x << ", " << c.y;
                continue;
            }
            ASSERT_EQ(opened.size(), 1u) << c.x << ", " << c.y;
            EXPECT_EQ(opened[0], std::string(c.opens) == "guide" ? guide : c.opens) << c.x << ", " << c.y;
        }
        EXPECT_TRUE(KavoPrefs::WelcomeScreen) << "only its own box turns the screen off";

        // An address that is not configured is said to be missing, and the screen stays.
        app.fAppSettings.Set("ContentStorePage", "");
        // Emptied so that the count of one below covers this press alone.
        Alerts().shown.clear();
        ShowFromHelp(window, [](WelcomeWnd& welcome) {
            Press(welcome, 100, 400);
            EXPECT_FALSE(welcome.Layer()->Closing());
            KavoHome::PressKey(welcome);
        });
        ASSERT_EQ(Alerts().shown.size(), 1u);
        EXPECT_EQ(Alerts().shown[0].message, "This page is not available in this installation.");

        // A press outside the layer closes it too.
        ShowFromHelp(window, [](WelcomeWnd& welcome) {
            // The layer measures 380 x 500. After the window has grown to 420 x 520, the point
            // (400, 510) is inside the window but beyond the layer.
            welcome.SetClientSize(420, 520);
            Press(welcome, 400, 510);
            EXPECT_TRUE(welcome.Layer()->Closing());
        });
    });
}

TEST_F(WelcomeScreen, TheVersionLineStandsAtTheBottomLeftTwoPixelsIn)
{
    // The framework's start, which makes the fonts, does not run in tests.
    ASSERT_TRUE(CreateBuiltinFonts());
    RunApp([](TestKavo&, KavoWnd& window) {
        ShowFromHelp(window, [](WelcomeWnd& welcome) {
            WelcomeLayer* layer = welcome.Layer();
            // Draws the views into the back image, which is then compared with the bare picture
            // pixel by pixel.
            layer->RenderViews();
            QV_PixelBuffer pixels;
            QV_PixelBuffer picture;
            ASSERT_EQ(layer->BackImage().GetPixelBuffer(pixels), 0);
            ASSERT_EQ(layer->Picture()->GetPixelBuffer(picture), 0);
            // What differs from the picture is the version line.
            int32_t left = pixels.width, right = -1, top = pixels.height, bottom = -1;
            bool fullColour = false;
            for (int32_t y = 0; y < pixels.height; ++y) {
                for (int32_t x = 0; x < pixels.width; ++x) {
                    const uint8_t* p = pixels.PixelAt(x, y);
                    const uint8_t* q = picture.PixelAt(x, y);
                    // Only the three colour bytes are compared; a difference in the fourth byte
                    // does not count as text.
                    if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2])
                        continue;
                    // The box around the text starts inside out, left at the width and right at
                    // -1, so the first differing pixel sets all four sides.
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    // Smoothed edges blend with the picture, so at least one pixel must carry the
                    // pure text colour to prove which colour was used.
                    fullColour = fullColour || (p[0] == 64 && p[1] == 64 && p[2] == 64);
                }
            }
            EXPECT_TRUE(fullColour) << "drawn in (64, 64, 64)";
            // The few pixels of play allow for the space a glyph leaves at its own left side.
            EXPECT_GE(left, 2);
            EXPECT_LE(left, 4);
            // Row 497 is the lowest allowed, which keeps rows 498 and 499 clear: the two pixels of
            // the margin. With the limits below, the lowest text row lies in 492 to 497 and
            // nothing is drawn above row 479.
            EXPECT_LE(bottom, 500 - 3);
            EXPECT_GE(bottom, 500 - 8);
            EXPECT_GE(top, 500 - 3 - 18);
            EXPECT_GT(right, left + 100) << "the whole line: Version 8.2, Build 4021";
            KavoHome::PressKey(welcome);
        });
    });
    // Gives back the fonts made at the top of this test, after the run that used them has ended.
    DeleteFonts();
}

TEST_F(WelcomeScreen, ItsOwnBoxTurnsItOffForTheNextStartButTheHelpCommandStillShowsIt)
{
    RunApp([](TestKavo&, KavoWnd& window) {
        EXPECT_EQ(WelcomeScreensShown(), 1) << "shown at start";
        ShowFromHelp(window, [](WelcomeWnd& welcome) {
            // This point lies on the box that turns the screen off; the press clears the setting
            // and closes the screen at once.
            Press(welcome, 100, 470);
            EXPECT_TRUE(welcome.Layer()->Closing());
        });
        EXPECT_FALSE(KavoPrefs::WelcomeScreen);
    });
    // Read after the run is over, from the user's settings file: the choice has to last beyond the
    // run, and the second run below starts from it.
    EXPECT_EQ(Value(UserFile(), "WelcomeScreen"), "FALSE");
    RunApp([](TestKavo&, KavoWnd& window) {
        // The count begins anew with each run, so 0 means that this start showed no screen.
        EXPECT_EQ(WelcomeScreensShown(), 0);
        Send(window, 3286);
        EXPECT_EQ(WelcomeScreensShown(), 1);
    });
}

TEST_F(WelcomeScreen, WithoutThePictureTheWindowKeepsItsFirstSizeDrawsNothingAndAClickCloses)
{
    WriteSettings({ { "KavoVersion", "4021" }, { "BeginnerMode", "TRUE" }, { "Locale", "DE" } });
    bool seen = false;
    // Installed before the run, because the screen appears during the start and not through the
    // menu. That is also why the body of the run below is empty.
    SetWelcomeScreenWatcher([&](WelcomeWnd& welcome) {
        seen = true;
        EXPECT_EQ(welcome.Layer()->Picture(), nullptr);
        EXPECT_EQ(welcome.ClientRect().right, 320);
        EXPECT_EQ(welcome.ClientRect().bottom, 240);
        Press(welcome, 10, 10);
        EXPECT_TRUE(welcome.Layer()->Closing());
    });
    RunApp([](TestKavo&, KavoWnd&) {});
    EXPECT_TRUE(seen);
    ASSERT_EQ(Alerts().shown.size(), 1u);
    EXPECT_EQ(Alerts().shown[0].detail, "Missing resource image!");
    // The name that was looked for ends in the Locale value written above, which shows that the
    // language picks the picture.
    EXPECT_EQ(Alerts().shown[0].third, "velmo_welcome.DE");
}

TEST_F(WelcomeScreen, AFreshStartAsksTheFirstRunQuestionAndShowsTheScreenWithNoOtherAlert)
{
    // Without the user's settings file the application takes this for its first start.
    fs::remove(UserFile());
    RunApp([](TestKavo&, KavoWnd& window) {
        EXPECT_NE(window.document, nullptr);
        EXPECT_EQ(WelcomeScreensShown(), 1);
    });
    // Exactly one alert, the question about the interface: a complaint about the welcome picture,
    // for example, would make it two.
    ASSERT_EQ(Alerts().shown.size(), 1u);
    EXPECT_EQ(Alerts().shown[0].message, "Choose your user interface:");
}

} // namespace
