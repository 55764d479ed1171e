// The status bar's look, the playback controls' states and the preview movie command.
#include "app/mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/dialogs/genericprogress.h"
#include "app/palettes/layerwnd.h"
#include "framework/core/application/qv_framework.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/media/moviefiles/qtcompression.h"
#include "framework/media/moviefiles/qv_movie.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "platform/system/platform_tempfile.h"
#include "platform/windows/platform_events.h"
#include "platform/windows/platform_window.h"
#include "app/palettes/timelinewnd.h"
#include "framework/core/application/qv_stopwatch.h"
#include "framework/media/qv_audioplayer.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "platform/system/platform_sleep.h"
#include "scripting/qv_luastate.h"
#include "tests/app/mainlayer/mainlayer_commands_fixture.h"
#include "tests/app/mainlayer/mainlayerrun.h"
#include "tests/framework/media/moviefiles/movietestsupport.h"
#include "tests/support/fake_audio_backend.h"
#include "tests/support/sound_fixtures.h"

namespace fs = std::filesystem;

namespace {

using test::CountOf;
using test::MainLayerRun;
using test::TestKavo;
using test::VectorLayerWithPoints;

// The buffer is static so that the returned pointer stays usable after the function ends. The next
// call fills the same buffer again, so a caller has to read the pixel before asking for another
// one. Each call fetches the image afresh and therefore sees the latest drawing.
const uint8_t* BackPixel(MainLayer& layer, int32_t x, int32_t y)
{
    static QV_PixelBuffer pixels;
    EXPECT_EQ(layer.BackImage().GetPixelBuffer(pixels), 0);
    return pixels.PixelAt(x, y);
}

// All three bytes must be below 0x60. That lets text through but not the bar's own greys, 0x7B for
// the outline, 0xA3 for the inner frame and 0xCC for the background, so the column scan finds
// letters only.
bool IsDark(const uint8_t* p)
{
    return p[0] < 0x60 && p[1] < 0x60 && p[2] < 0x60;
}

TEST_F(MainLayerRun, TheStatusBarIsGreyWithADarkOutlineAndItsTwoTextsKeepApart)
{
    // The settings are written before RunApp, because the application starts inside it and the bar
    // is already built when the lambda runs.
    WriteSettings({ { "KavoVersion", "4021" }, { "BeginnerMode", "TRUE" }, { "TopStatusBar", "FALSE" } });
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        StatusBar& bar = *layer.fStatusBar;
        EXPECT_EQ(bar.FollowFlags(), FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_BOTTOM);
        // Three hundred wide letters make the help text too long for its space, so that its
        // cut-off can be measured. Both texts are set before RenderViews, which draws them into
        // the image that BackPixel reads.
        bar.fHelpText = std::string(300, 'W').c_str();
        bar.SetInfoText("Frame 12");
        layer.RenderViews();
        const QV_Rect frame = bar.Frame();
        const int32_t middle = (frame.top + frame.bottom) / 2;
        for (int32_t x : { frame.left, frame.right })
            EXPECT_EQ(BackPixel(layer, x, middle)[0], 0x7B) << x;
        // Two pixels in from the left edge keeps the sample clear of the corner, so it tests the
        // top and bottom lines and not the side.
        EXPECT_EQ(BackPixel(layer, frame.left + 2, frame.top)[0], 0x7B);
        EXPECT_EQ(BackPixel(layer, frame.left + 2, frame.bottom)[0], 0x7B);
        EXPECT_EQ(BackPixel(layer, frame.left + 1, middle)[0], 0xA3) << "the inner frame";
        // Column 3 is past the inner frame and just before column 4, where the help text may
        // begin, so nothing but background can be there.
        EXPECT_EQ(BackPixel(layer, frame.left + 3, middle)[0], 0xCC) << "the background";

        // The dark columns: the information text ends 4 pixels inside the right edge, the help
        // text starts 4 pixels inside the left one and stops 20 pixels before the information.
        std::vector<bool> dark(frame.right + 1, false);
        // Indexed by the window's x, hence the size of frame.right + 1: the right edge is itself a
        // pixel of the bar. The rows of the top and bottom outline are left out of the scan.
        for (int32_t x = frame.left; x <= frame.right; ++x)
            for (int32_t y = frame.top + 1; y < frame.bottom; ++y)
                if (IsDark(BackPixel(layer, x, y)))
                    dark[x] = true;
        // The scan can start on the edge because the outline is not dark enough to count. A letter
        // may have an empty column or two at its side, so the last dark column may lie 4 to 6
        // pixels inside the edge. The left side is measured in the same way.
        int32_t rightmost = frame.right;
        while (rightmost > 0 && !dark[rightmost])
            --rightmost;
        EXPECT_LE(rightmost, frame.right - 4);
        EXPECT_GE(rightmost, frame.right - 6);
        int32_t leftmost = frame.left + 1;
        while (leftmost < frame.right && !dark[leftmost])
            ++leftmost;
        EXPECT_GE(leftmost, frame.left + 4);
        EXPECT_LE(leftmost, frame.left + 6);
        const int32_t infoWidth = InterfaceFont(FONT_ROLE_PLAIN)->TextWidth("Frame 12");
        // With a right edge at 800 and a text 50 pixels wide, the help text must end by 730. The
        // information starts at 746, so the loop expects columns 731 to 745 to be free of dark
        // pixels.
        const int32_t helpEnd = frame.right - infoWidth - 20;
        for (int32_t x = helpEnd + 1; x < frame.right - 4 - infoWidth; ++x)
            EXPECT_FALSE(dark[x]) << "the help text is cut off before the information, at " << x;
        // An empty gap would also pass if the help text stopped far too early. One dark column
        // among the last four before the limit shows that it fills its space; four are allowed
        // because the cut may fall between strokes.
        EXPECT_TRUE(dark[helpEnd - 3] || dark[helpEnd - 2] || dark[helpEnd - 1] || dark[helpEnd])
            << "the help text reaches its limit";
    });
}

TEST_F(MainLayerRun, TheStatusBarUnderTheToolStripFollowsTheTop)
{
    WriteSettings({ { "KavoVersion", "4021" }, { "BeginnerMode", "TRUE" }, { "TopStatusBar", "TRUE" } });
    RunApp([](TestKavo&, KavoWnd& window) {
        EXPECT_EQ(window.mainLayer->fStatusBar->FollowFlags(), FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_TOP);
    });
}

// Previous key, rewind, step back, play/stop, step forward, jump to end, next key.
std::vector<bool> ButtonStates(MainLayer& layer)
{
    // The states come in the order of fPlaybackButtons, so a whole row can be compared with a
    // case's list at once.
    std::vector<bool> states;
    for (QV_Button* button : layer.fPlaybackButtons)
        states.push_back(button->IsEnabled());
    return states;
}

TEST_F(MainLayerRun, ThePlaybackControlsFollowTheFramePlaybackAndDocument)
{
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        KavoDoc* shown = layer.Document();
        KavoDoc doc;
        doc.SetEndFrame(48);
        layer.SetDocument(&doc);
        // The play end is set by hand because no playback is started here. It makes frame 48 the
        // end in the last case, where only the jump to the end is off.
        layer.fPlayEnd = 48;
        const struct Case {
            const char* name;
            int32_t frame;
            bool playing;
            std::vector<bool> buttons;
        } cases[] = {
            { "frame 0", 0, false, { false, false, false, true, true, true, true } },
            { "frame 5", 5, false, { true, true, true, true, true, true, true } },
            { "playing", 5, true, { false, true, false, true, false, true, false } },
            { "at the end", 48, false, { true, true, true, true, true, false, true } },
        };
        for (const Case& c : cases) {
            doc.fCurFrame = c.frame;
            // Setting the flag directly shows the playing state without starting a timer. The two
            // key buttons and the two step buttons go off, while rewind, stop and jump to end
            // remain usable.
            layer.fPlaying = c.playing;
            layer.UpdatePlaybackControls();
            EXPECT_EQ(ButtonStates(layer), c.buttons) << c.name;
            EXPECT_TRUE(layer.fFrameField->IsEnabled()) << c.name;
            EXPECT_TRUE(layer.fEndFrameField->IsEnabled()) << c.name;
            EXPECT_TRUE(layer.fMuteButton->IsEnabled()) << c.name;
        }
        // The flag is cleared by hand, as it was set, so the application does not go on as if it
        // were playing.
        layer.fPlaying = false;
        EXPECT_STREQ(layer.fEndFrameField->Value(), "48");

        doc.SetEndFrame(0);
        layer.UpdatePlaybackControls();
        EXPECT_EQ(std::string(layer.fEndFrameField->Value()), std::to_string(doc.AnimDuration()))
            << "an end below 1 shows the animation's duration";

        // 240 frames at 24 frames a second are 10 seconds, shown as 00:00:10:00. The setting is
        // needed only during the update; the field keeps its text after it is switched off again.
        doc.SetEndFrame(240);
        doc.SetFps(24.0f);
        KavoGlobals::UseSMPTE = true;
        layer.UpdatePlaybackControls();
        KavoGlobals::UseSMPTE = false;
        EXPECT_STREQ(layer.fEndFrameField->Value(), "00:00:10:00");

        for (bool mute : { true, false }) {
            KavoGlobals::MuteSoundtrack = mute;
            layer.UpdatePlaybackControls();
            // The images are compared by identity, so the button has to use the very image that
            // the resource lookup returns for that name. The loop ends with the sound on.
            EXPECT_EQ(layer.fMuteButton->fImage, GetResourceImage(mute ? "mute" : "nomute")) << mute;
        }

        layer.SetDocument(nullptr);
        layer.UpdatePlaybackControls();
        EXPECT_EQ(ButtonStates(layer), std::vector<bool>(7, false));
        EXPECT_FALSE(layer.fFrameField->IsEnabled());
        EXPECT_FALSE(layer.fEndFrameField->IsEnabled());
        EXPECT_FALSE(layer.fMuteButton->IsEnabled());
        layer.SetDocument(shown);
    });
}

TEST_F(MainLayerRun, AChangeOfTheCurrentLayersFlatStateUpdatesTheLayersPalette)
{
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        ASSERT_NE(window.layerPanel, nullptr);
        KavoDoc* shown = layer.Document();
        KavoDoc doc;
        MeshLayer* vector = VectorLayerWithPoints(doc, 3, 0);
        auto* picture = new ImageLayer;
        doc.AddLayer(picture);
        layer.SetDocument(&doc);
        // The remembered state is matched to the vector layer and one update is run before the
        // counter is read, so that anything still pending is not counted as a change.
        layer.fLayerFlat = vector->IsFlat();
        layer.UpdatePlaybackControls();
        const int32_t updates = window.layerPanel->fUpdates;
        layer.UpdatePlaybackControls();
        EXPECT_EQ(window.layerPanel->fUpdates, updates) << "no change, no update";

        // The rotation makes the picture differ from the vector layer in flatness. The two
        // assertions below make sure of that; selecting a layer that is just as flat would not be
        // expected to update the palette.
        picture->fRotationX.SetValue(0, 0.5f);
        doc.SetSelLayer(picture);
        ASSERT_TRUE(vector->IsFlat());
        ASSERT_FALSE(picture->IsFlat());
        layer.UpdatePlaybackControls();
        // Exactly one more update: the change must reach the palette and must not reach it twice.
        EXPECT_EQ(window.layerPanel->fUpdates, updates + 1);
        EXPECT_EQ(layer.fLayerFlat, picture->IsFlat());
        layer.SetDocument(shown);
    });
}

// Gives each preview test a 12-frame document and a QuickTime that is present, plus helpers to
// find the written movies and to queue mouse presses. The tests show the document in the main
// layer themselves, inside RunApp.
class MainLayerPreview : public MainLayerRun {
protected:
    void SetUp() override
    {
        MainLayerRun::SetUp();
        // The held settings are shared state outside the fixture. They are cleared before and
        // after each test so that one preview does not start with the settings of another.
        SavedQtSettingsHeld = false;
        // The preview is half as wide as the document, so 720 leads to the movie width of 360
        // checked later. Frames 1 to 12, both included, make the 12 frames of a complete movie.
        fDoc.SetShape(720, 534);
        fDoc.SetFps(24.0f);
        fDoc.SetStartFrame(1);
        fDoc.SetEndFrame(12);
    }
    void TearDown() override
    {
        SavedQtSettingsHeld = false;
        MainLayerRun::TearDown();
    }
    // The movies left in the private temporary folder.
    static std::vector<std::string> Movies()
    {
        std::vector<std::string> movies;
        for (const auto& entry : fs::directory_iterator(Platform::PrivateTempFolder(nullptr)))
            if (entry.path().extension() == ".mov")
                movies.push_back(entry.path().string());
        return movies;
    }
    // A press queued for the window before the preview starts, at a point of the window.
    static void QueuePress(KavoWnd& window, int32_t x, int32_t y)
    {
        // Both halves of the click are queued, the press first and then the release. They wait
        // until something handles the window's events, which happens while the preview is being
        // written.
        for (Platform::NativeEventKind kind : { Platform::NATIVE_MOUSE_DOWN, Platform::NATIVE_MOUSE_UP }) {
            Platform::NativeEvent press;
            press.kind = kind;
            press.window = window.NativeId();
            press.x = x;
            press.y = y;
            press.button = Platform::NATIVE_BUTTON_LEFT;
            ASSERT_TRUE(Platform::InjectNativeEvent(press));
        }
    }
    // Where the progress panel lies: centred on the window's client area.
    static QV_Point PanelCentre(KavoWnd& window)
    {
        // The right and bottom edges are the last pixels inside the area, so the width is right +
        // 1: a right edge of 799 gives 800 and a centre of 400.
        const QV_Rect client = window.ClientRect();
        return QV_Point((client.right + 1) / 2, (client.bottom + 1) / 2);
    }

    // A member and not a local of the lambda, so the document outlives the whole run of the
    // application.
    KavoDoc fDoc;
    test::ScopedQuickTime fQuickTime { true };
};

TEST_F(MainLayerPreview, ThePreviewMovieIsWrittenAndOpenedUnlessThePanelIsPressed)
{
    const struct Case {
        const char* name;
        bool press;
        bool onPanel;
        bool opened;
    } cases[] = {
        { "no press", false, false, true },
        { "a press beside the panel", true, false, true },
        { "a press on the panel", true, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log of opened files and the movies are removed before each case; otherwise the
        // counts of one would include what an earlier case left.
        if (fs::exists(RecorderLog()))
            fs::remove(RecorderLog());
        for (const std::string& movie : Movies())
            fs::remove(movie);
        RunApp([&](TestKavo&, KavoWnd& window) {
            MainLayer& layer = *window.mainLayer;
            KavoDoc* shown = layer.Document();
            layer.SetDocument(&fDoc);
            // Taken before the preview so that a progress panel left in the window would show up
            // as one layer too many.
            const int32_t layers = window.CountLayers();
            if (c.press) {
                const QV_Point centre = PanelCentre(window);
                // The two presses differ only in x: 4 lies close to the left edge, outside the
                // centred panel. The press must be queued before the call below, since
                // PreviewAnimation returns only when the export has ended.
                QueuePress(window, c.onPanel ? centre.x : 4, c.onPanel ? centre.y : centre.y);
            }
            layer.PreviewAnimation();
            EXPECT_EQ(window.CountLayers(), layers) << "the progress panel is gone";
            layer.SetDocument(shown);
            // The run removes its temporary files when it ends: look before.
            const std::vector<std::string> movies = Movies();
            ASSERT_EQ(movies.size(), 1u);
            // A press on the panel stops the export, so the movie is not opened. The file stays
            // behind with the frames written so far and can still be read.
            EXPECT_EQ(OpenedPaths().size(), c.opened ? 1u : 0u);
            QV_Movie movie;
            ASSERT_TRUE(movie.Open(movies[0].c_str()));
            EXPECT_EQ(movie.Width(), 360);
            if (c.opened)
                EXPECT_EQ(movie.FrameCount(), 12);
            else
                EXPECT_LT(movie.FrameCount(), 12) << "the frames written before the press";
        });
    }
}

TEST_F(MainLayerPreview, WithoutQuickTimeOrADocumentNothingHappens)
{
    RunApp([&](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        KavoDoc* shown = layer.Document();
        // The two conditions are tried one at a time: first no document while QuickTime is there,
        // then a document without QuickTime. That way neither check can hide behind the other.
        layer.SetDocument(nullptr);
        layer.PreviewAnimation();
        layer.SetDocument(&fDoc);
        {
            // The inner scope limits the absence of QuickTime to this one call; the fixture's own
            // setting holds again after it.
            test::ScopedQuickTime none(false);
            layer.PreviewAnimation();
        }
        layer.SetDocument(shown);
        EXPECT_TRUE(Movies().empty());
        EXPECT_TRUE(OpenedPaths().empty());
        EXPECT_EQ(GenericProgress::Current(), nullptr) << "no progress panel was shown";
    });
}

// Playback on a clock of the test's own: ticks are sent by hand, the tick's sleep advances the
// clock, and a tool's widget update can make a frame take time.
uint32_t gClock = 0;
// The length of each sleep asked for, in order. An empty list means that the tick did not sleep at
// all.
std::vector<int32_t> gSleeps;

uint32_t TestNow()
{
    return gClock;
}

void TestSleep(int32_t milliseconds)
{
    // Nothing really waits. Moving the clock on by the same amount makes a stopwatch see the sleep
    // as time that has passed, while the test itself runs at full speed.
    gSleeps.push_back(milliseconds);
    gClock += static_cast<uint32_t>(milliseconds);
}

// Called from the Slow tool's script with a number of milliseconds. An argument that is not an
// integer raises a Lua error, and the 0 returned is the number of results for the script.
int AdvanceClock(lua_State* interpreter)
{
    gClock += static_cast<uint32_t>(luaL_checkinteger(interpreter, 1));
    return 0;
}

// Installed for the length of a check only, so the application's own loop keeps real time.
struct TestClock {
    TestClock()
    {
        // The clock starts at a known value, so a restarted watch can be recognised by its start
        // time of 100000. The list of sleeps is emptied for the same reason: each check sees only
        // its own.
        gClock = 100000;
        gSleeps.clear();
        QV_StopWatch::SetTickSource(TestNow);
        Platform::SetSleepHook(TestSleep);
    }
    ~TestClock()
    {
        QV_StopWatch::SetTickSource(nullptr);
        Platform::SetSleepHook(nullptr);
    }
};

// Adds a tool whose widget update can use up time on the test clock, and helpers to start playback
// and to add a sound. Playback is driven by sending commands: 1104 starts or stops it, 1108 is one
// tick and 1103 stops it.
class PlaybackRun : public test::MainLayerCommands {
protected:
    void SetUp() override
    {
        MainLayerCommands::SetUp();
        const std::string tools = fRoot + "/program/scripts/tool/";
        // The script does nothing until SlowMs is set, so AdvanceClock need not be registered in
        // tests that never set it. In Lua 0 counts as true, so a SlowMs of 0 still calls the
        // function and moves the clock by nothing.
        test::WriteFile(tools + "Slow.lua",
                        test::LoggingTool("Slow", "function Slow:UpdateWidgets(si) if SlowMs then AdvanceClock(SlowMs) "
                                                  "end end\n"));
        // The tool list is read back and written again with the new entry at its end, so the tools
        // put there by the base SetUp remain. That is why the base has to run first.
        test::WriteFile(tools + "_tool_list.txt", test::ReadFile(tools + "_tool_list.txt") + " tool Slow w");
        fRescale = KavoGlobals::RescaleSoundtrack;
    }
    void TearDown() override
    {
        KavoGlobals::RescaleSoundtrack = fRescale;
        MainLayerCommands::TearDown();
    }

    // Starts playback at the rate and frame; the layer is left playing.
    static void Play(MainLayer& layer, KavoDoc& doc, float fps, int32_t frame)
    {
        // The rate and the frame are set first because the command refuses to play without a
        // positive rate. The command is a toggle: sent to a layer that is already playing it would
        // stop it, so each user stops playback before calling this again.
        doc.SetFps(fps);
        doc.SetCurFrame(frame);
        Command(layer, 1104);
        ASSERT_TRUE(layer.fPlaying);
    }

    AudioLayer* AddAudioLayer(KavoDoc& doc)
    {
        // Three seconds of a constant level in one channel, 132300 samples, which is longer than
        // any stretch of sound the tests play.
        EXPECT_TRUE(test::WriteSoundFile(File("tone.wav"), 44100, 1, std::vector<float>(44100 * 3, 0.25f)));
        KavoLayer* current = doc.fSelLayer;
        auto* audio = new AudioLayer;
        audio->SetDocument(&doc);
        audio->SetAudioFile(File("tone.wav").c_str(), false);
        audio->fAudioLevel.SetValue(0, 0.5f);
        doc.AddLayer(audio);
        // The layer that was current before stays current, so adding the sound does not change
        // what the test works on.
        doc.SetSelLayer(current);
        return audio;
    }

    bool fRescale = false;
};

TEST_F(PlaybackRun, PlayStartsTheTimerAndTheStripAndPlayAgainStops)
{
    WithDocument([](MainLayer& layer, test::CommandDocument& fixture, KavoWnd& window) {
        KavoDoc& doc = fixture.doc;
        doc.SetEndFrame(48);
        // At 8 frames a second the timer waits the whole frame, 1000 / 8 = 125 ms. At 30 it fires
        // after 3 ms, far below the 33 ms of a frame, so there the tick has to keep the pace
        // itself.
        const struct {
            float fps;
            int32_t intervalMs;
        } cases[] = { { 8.0f, 125 }, { 30.0f, 3 } };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.fps);
            TestClock clock;
            const int32_t timers = window.CountTimers();
            Play(layer, doc, c.fps, 10);
            EXPECT_EQ(window.CountTimers(), timers + 1);
            EXPECT_EQ(QV_Wnd::MillisecondsUntilNextTick(), c.intervalMs);
            EXPECT_EQ(layer.fFramesPlayed, 0);
            EXPECT_EQ(layer.fSkipFrames, 0);
            EXPECT_EQ(layer.fMeasuredFps, c.fps);
            EXPECT_EQ(layer.fPlayEnd, doc.EffectiveEndFrame());
            // Only buttons 1 to 5 are compared; the two key buttons at the ends are left out.
            const bool enabled[7] = { false, true, false, true, false, true, false };
            for (int32_t i = 1; i < 6; ++i)
                EXPECT_EQ(layer.fPlaybackButtons[i]->IsEnabled(), enabled[i]) << "button " << i;
            EXPECT_EQ(layer.fPlaybackButtons[3]->fImage, GetResourceImage("stop"));

            window.timelinePanel->fReceived.clear();
            const size_t mark = layer.fReceived.size();
            // A wrong value is put in on purpose. That it returns to the document's rate shows
            // that stopping resets it.
            layer.fMeasuredFps = 3.0f;
            Command(layer, 1104);
            EXPECT_FALSE(layer.fPlaying);
            EXPECT_EQ(window.CountTimers(), timers);
            EXPECT_EQ(layer.fMeasuredFps, c.fps);
            EXPECT_EQ(layer.fPlaybackButtons[3]->fImage, GetResourceImage("play"));
            const std::vector<int32_t> sent = ReceivedSince(layer, mark);
            EXPECT_EQ(CountOf(sent, 1103), 1);
            EXPECT_EQ(CountOf(sent, 1004), 1);
            EXPECT_EQ(CountOf(window.timelinePanel->fReceived, 1007), 1) << "all views updated as stopped";
            EXPECT_FALSE(layer.fNoSoundRebuild);
        }
    });
}

TEST_F(PlaybackRun, ADocumentWithoutAPositiveFrameRateDoesNotPlay)
{
    WithDocument([](MainLayer& layer, test::CommandDocument& fixture, KavoWnd& window) {
        for (float fps : { 0.0f, -5.0f }) {
            SCOPED_TRACE(fps);
            fixture.doc.SetFps(fps);
            const int32_t timers = window.CountTimers();
            Command(layer, 1104);
            EXPECT_FALSE(layer.fPlaying);
            EXPECT_EQ(window.CountTimers(), timers);
            // The tick's neighbour command 1004 is also sent with such a rate and must leave the
            // frame where it is.
            fixture.doc.SetCurFrame(3);
            Command(layer, 1004);
            EXPECT_EQ(fixture.doc.CurFrame(), 3);
        }
    });
}

TEST_F(PlaybackRun, TicksAdvanceWrapInThePlayRangeSkipLateFramesAndSleepOutFastOnes)
{
    WithDocument([this](MainLayer& layer, test::CommandDocument& fixture, KavoWnd& window) {
        KavoDoc& doc = fixture.doc;
        doc.SetEndFrame(100);
        // The function is registered before a case sets SlowMs, since the script would otherwise
        // fail on an unknown name during the tick.
        lua_register(fApp->scriptManager->Interpreter(), "AdvanceClock", AdvanceClock);
        TimelineWnd& timeline = *window.timelinePanel;
        // At 24 frames a second a frame lasts 41 whole milliseconds, and a tick that takes no time
        // sleeps all of them. At 30 a frame lasts 33 ms, so a tick of 60 ms is late by one whole
        // frame: it does not sleep and leaves skipFrames at 1. A range of -1 to -1 means that none
        // is set.
        const struct {
            const char* name;
            float fps;
            int32_t from;
            bool skipping;
            int32_t rangeStart, rangeEnd;
            int32_t slowMs;
            int32_t next;
            int32_t skipFrames;
            std::vector<int32_t> sleeps;
        } cases[] = {
            { "one frame on", 24.0f, 5, false, -1, -1, 0, 6, 0, { 41 } },
            { "beyond the range wraps", 24.0f, 25, false, 10, 20, 0, 10, 0, { 41 } },
            { "below the range starts it", 24.0f, 3, false, 10, 20, 0, 10, 0, { 41 } },
            { "a late frame is skipped next", 30.0f, 5, true, -1, -1, 60, 6, 1, {} },
            { "no skipping keeps every frame", 30.0f, 5, false, -1, -1, 60, 6, 1, {} },
            { "slow rates never sleep", 8.0f, 5, false, -1, -1, 0, 6, 0, {} },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // The clock is installed before Play so that the play watch starts on it.
            TestClock clock;
            KavoGlobals::FrameSkipping = c.skipping;
            TimelineWnd::PlaybackRangeStart = c.rangeStart;
            TimelineWnd::PlaybackRangeEnd = c.rangeEnd;
            layer.ActivateTool(Tool(*fApp, "Slow"));
            Play(layer, doc, c.fps, c.from);
            // Any number other than 0 will do here. It makes a restart visible: after a wrap the
            // count is 1, not 8.
            layer.fFramesPlayed = 7;
            // The delay is set only after playback has started and is taken back after the tick,
            // so the time is spent inside that tick alone.
            RunLua(*fApp, "SlowMs = " + std::to_string(c.slowMs));
            Command(layer, 1108);
            RunLua(*fApp, "SlowMs = 0");
            EXPECT_EQ(doc.CurFrame(), c.next);
            EXPECT_EQ(layer.fSkipFrames, c.skipFrames);
            EXPECT_EQ(gSleeps, c.sleeps);
            // Only the case that starts beyond its range, 25 with an end of 20, gets in here. The
            // watch starts again before the 41 ms sleep, so its start time is still 100000.
            if (c.rangeStart >= 0 && c.from > c.rangeEnd) {
                EXPECT_EQ(layer.fFramesPlayed, 1) << "the counters restart";
                EXPECT_EQ(layer.fPlayWatch.fStartTime, 100000u) << "the watch restarts";
            }
            // The lateness counted by the first tick takes effect in the second. With skipping on,
            // frame 6 is followed by 8; with it off, the count is kept but not used, and 7
            // follows.
            if (c.skipFrames > 0) {
                Command(layer, 1108);
                EXPECT_EQ(doc.CurFrame(), c.skipping ? c.next + 2 : c.next + 1);
            }
            // Each case has to end stopped, or the toggle in the next Play would stop playback
            // instead of starting it.
            Command(layer, 1103);
        }
        // The range is static and would otherwise limit the playback of later tests as well.
        TimelineWnd::PlaybackRangeStart = -1;
        TimelineWnd::PlaybackRangeEnd = -1;

        // Playback that started at frame 0 updates all views after the tick.
        TestClock clock;
        KavoGlobals::FrameSkipping = false;
        Play(layer, doc, 24.0f, 0);
        timeline.fReceived.clear();
        Command(layer, 1108);
        EXPECT_EQ(doc.CurFrame(), 1);
        EXPECT_GE(CountOf(timeline.fReceived, 1006), 1);
        Command(layer, 1103);
    });
}

TEST_F(PlaybackRun, ThePlayingSoundLeadsAndIsSoughtAgainTwiceASecond)
{
    for (bool device : { true, false }) {
        SCOPED_TRACE(device ? "with a sound device" : "without one");
        test::ScopedFakeAudio audio;
        // Without this the fake audio has no default output, and the player exists but does not
        // play.
        if (device)
            audio->fDefaultOutput = audio->AddDevice(0, 2, { 44100 });
        WithDocument([&](MainLayer& layer, test::CommandDocument& fixture, KavoWnd&) {
            KavoDoc& doc = fixture.doc;
            doc.SetEndFrame(200);
            AddAudioLayer(doc);
            TestClock clock;
            KavoGlobals::FrameSkipping = true;
            Play(layer, doc, 24.0f, 1);
            QV_AudioPlayer* player = layer.SoundPlayer();
            ASSERT_NE(player, nullptr);
            EXPECT_EQ(player->IsPlaying(), device);
            if (device) {
                ASSERT_NE(audio->fStream, nullptr);
                // Half a second of sound: 0.5 x 24 + 0.5 / 24 rounds to frame 12.
                std::vector<float> out(22050 * 2);
                // Running the stream by hand moves the player on by 22050 of 44100 samples a
                // second. The buffer holds two values for each sample because the device has two
                // channels.
                audio->fStream->Run(nullptr, out.data(), 22050);
            }
            Command(layer, 1108);
            EXPECT_EQ(doc.CurFrame(), device ? 12 : 2) << "without a device the timer alone leads";

            // Without frame skipping the player is sought only now and then: half is 12.
            KavoGlobals::FrameSkipping = false;
            const struct {
                int32_t played;
                bool seeks;
            } seeks[] = { { 5, true }, { 13, false }, { 24, true } };
            for (const auto& c : seeks) {
                // The seek checks need a player that is playing, so the pass without a device
                // leaves them out.
                if (!device)
                    break;
                SCOPED_TRACE(c.played);
                doc.SetCurFrame(30);
                layer.fFramesPlayed = c.played;
                // The player is put at 0 so that a seek can be told from none: it either jumps to
                // 30 / 24 = 1.25 seconds or stays at 0. The time belongs to frame 30, where the
                // tick began, although the document ends on 31.
                player->Seek(0.0f);
                Command(layer, 1108);
                EXPECT_EQ(doc.CurFrame(), 31);
                EXPECT_NEAR(player->CurrentTime(), c.seeks ? 30.0f / 24.0f : 0.0f, 0.001f);
            }
            Command(layer, 1103);
            // Playback is stopped and the player reset before the fake audio of this pass goes
            // away.
            player->Reset();
        });
    }
}

TEST_F(PlaybackRun, AFrameChangeWhileStoppedPlaysOneFrameOfSound)
{
    test::ScopedFakeAudio audio;
    audio->fDefaultOutput = audio->AddDevice(0, 2, { 44100 });
    WithDocument([this](MainLayer& layer, test::CommandDocument& fixture, KavoWnd&) {
        KavoDoc& doc = fixture.doc;
        AddAudioLayer(doc);
        doc.SetFps(24.0f);
        // No playback is started in this test, so the soundtrack is built by hand before the
        // player is used.
        layer.RebuildSoundtrack();
        QV_AudioPlayer* player = layer.SoundPlayer();
        const bool muted = KavoGlobals::MuteSoundtrack;
        // Frame 1 is at the start of the sound, so frame 25 at 24 frames a second begins at (25 -
        // 1) / 24 = 1.0 second. Frame 0 would come out below zero and begins at 0 instead. The
        // start value is compared only in cases that play.
        const struct {
            const char* name;
            float fps;
            int32_t frame;
            bool mute;
            bool plays;
            float start;
        } cases[] = {
            { "one frame's span", 24.0f, 25, false, true, 1.0f },
            { "frame 0 starts at 0", 24.0f, 0, false, true, 0.0f },
            { "muted", 24.0f, 25, true, false, 0.0f },
            { "no rate", 0.0f, 25, false, false, 0.0f },
            { "a negative rate", -24.0f, 25, false, false, 0.0f },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            player->Seek(0.0f);
            // A span that has played out leaves nothing ahead.
            player->PlayRange(0.0f, 0.0f, 1.0f);
            // Makes sure that a range found ahead after the command was started by that command
            // and is not left from the case before.
            ASSERT_FALSE(player->PlaysRangeAhead());
            doc.SetFps(c.fps);
            // The rate, the mute setting and the frame are all in place before 1004 is sent,
            // because the command decides from them whether to play anything.
            KavoGlobals::MuteSoundtrack = c.mute;
            doc.SetCurFrame(c.frame);
            Command(layer, 1004);
            EXPECT_EQ(player->PlaysRangeAhead(), c.plays);
            if (c.plays) {
                EXPECT_NEAR(player->CurrentTime(), c.start, 0.001f);
            }
        }
        KavoGlobals::MuteSoundtrack = muted;
        player->Reset();
    });
}

} // namespace
