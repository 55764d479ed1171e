// QV_ToolTip on the test clock: its size and place, the delay and the pointer's distance, what
// makes a shown tip go, one tip at a time, retitling, and the tip as a popup of its window.
#include "tests/framework/gui/widgets/buttons/clickwidgettestsupport.h"

#include "framework/gui/eventcodes.h"

using namespace clicktest;
using namespace windowtest;

namespace {

// Short enough to stay on one line and to fit inside the client area, so tests that are not about
// layout use it.
const char kShort[] = "Pen";
// Wider than the 200-pixel client area in the built-in font.
const char kLongWords[] = "Freehand drawing with pressure and smoothing";
// Too wide as well, but without a space there is nowhere to split it.
const char kLongWord[] = "Freehanddrawingwithpressureandsmoothing!!";
// The first space is at index 0. Splitting there would leave an empty first line, so this text
// stays on one line although it has later spaces.
const char kLongLeadingSpace[] = " Freehand drawing with pressure and smoothing";

// Fixture for tips on the 200 by 150 window. With no tip showing, that window counts one layer and
// no timers, which is what the layer and timer checks below compare with.
class ToolTips : public ClickWidgetTest {
protected:
    // Shows the tip at the point with the pointer there and lets the delay pass.
    void ShowNow(QV_ToolTip& tip, int32_t x, int32_t y, const char* text = kShort)
    {
        // The pointer has to be at the anchor when the delay ends, or the tip stays away, so it is
        // put there before the timer starts.
        Move(x, y);
        tip.ShowAt(fWindow, x, y, text);
        Tick(QV_ToolTip::kShowDelay);
    }
    // Both halves matter: the flag is the tip's own belief, the top layer is what the window
    // really holds. Checking them together catches a tip and a window that disagree.
    bool OnWindow(QV_ToolTip& tip) const { return fWindow->TopLayer() == &tip && tip.fShown; }
};

} // namespace

TEST_F(ToolTips, TheTipIsAsWideAsItsTextPlusFourteenAndSplitsOnlyAtAFirstSpaceAfterTheStart)
{
    QV_Font* font = PlainFont();
    const int32_t line = font->LineHeight();
    // These two guards keep the table honest: in a narrower font the long texts would fit, and the
    // cases would no longer test splitting.
    ASSERT_GT(font->TextWidth(kLongWords) + 14, 200);
    ASSERT_GT(font->TextWidth(kLongWord) + 14, 200);
    struct Case {
        const char* text;
        bool twoLines;
        const char* first;
        const char* second;
    };
    // In the second case the first space is at index 8, so "Freehand" goes above and the rest,
    // later spaces included, stays together below. The space itself belongs to neither line.
    const Case cases[] = {
        { kShort, false, "", "" },
        { kLongWords, true, "Freehand", "drawing with pressure and smoothing" },
        { kLongWord, false, "", "" },
        { kLongLeadingSpace, false, "", "" },
    };
    for (const Case& c : cases) {
        QV_ToolTip tip;
        // Size and lines are settled inside ShowAt, so no tick is needed before reading them. The
        // tip is still waiting when it goes out of scope at the end of the round.
        tip.ShowAt(fWindow, 5, 5, c.text);
        EXPECT_EQ(tip.fTwoLines, c.twoLines) << c.text;
        if (c.twoLines) {
            EXPECT_EQ(tip.fFirstLine, c.first);
            EXPECT_EQ(tip.fSecondLine, c.second);
            // The wider of the two lines sets the width, so neither is cut off. Only the height
            // grows with the second line; the 4 extra pixels are added once, not per line.
            const int32_t wider = std::max(font->TextWidth(c.first), font->TextWidth(c.second));
            EXPECT_EQ(tip.Width(), wider + 14);
            EXPECT_EQ(tip.Height(), 2 * line + 4);
        } else {
            EXPECT_EQ(tip.Width(), font->TextWidth(c.text) + 14) << c.text;
            EXPECT_EQ(tip.Height(), line + 4) << c.text;
        }
        // The full text is kept even when the tip is split, so a later ShowAt can be compared with
        // what was asked for.
        EXPECT_EQ(tip.fText, c.text);
    }
}

TEST_F(ToolTips, TheTipGoesTwentyPixelsBelowThePointerAndStaysInsideTheClientArea)
{
    const int32_t width = PlainFont()->TextWidth(kShort) + 14;
    const int32_t height = PlainFont()->LineHeight() + 4;
    struct Case {
        const char* what;
        const char* text;
        int32_t x, y;
        int32_t left, top;
    };
    // The client area ends at x 199 and y 149. A tip at 200 - width has its last column on 199 and
    // stays; one pixel further it is pulled back until 6 columns are free on its right. If that
    // gives a negative left, as for the long word, left becomes 0. At the bottom, y = 131 - height
    // would put the last row on 150, so the top goes 20 pixels above the pointer instead of below:
    // 131 - height - 20 = 111 - height.
    const Case cases[] = {
        { "room everywhere", kShort, 30, 40, 30, 60 },
        { "just fits at the right edge", kShort, 200 - width, 40, 200 - width, 60 },
        { "crosses the right edge", kShort, 201 - width, 40, 199 - (width - 1) - 6, 60 },
        { "at the right edge", kShort, 199, 40, 199 - (width - 1) - 6, 60 },
        { "wider than the client area", kLongWord, 50, 40, 0, 60 },
        { "just fits above the bottom edge", kShort, 30, 150 - 20 - height, 30, 150 - height },
        { "crosses the bottom edge", kShort, 30, 131 - height, 30, 111 - height },
        { "at the bottom right corner", kShort, 199, 149, 199 - (width - 1) - 6, 129 },
    };
    for (const Case& c : cases) {
        QV_ToolTip tip;
        tip.ShowAt(fWindow, c.x, c.y, c.text);
        EXPECT_EQ(tip.Frame().left, c.left) << c.what;
        EXPECT_EQ(tip.Frame().top, c.top) << c.what;
    }
}

TEST_F(ToolTips, TheTipShowsAfterTheDelayOnlyWhileThePointerIsWithinTenPixelsOfTheAnchor)
{
    struct Case {
        int32_t dx, dy;
        bool shows;
    };
    // Each axis is measured by itself and 10 still counts as near. So (10, -10) shows although it
    // is about 14 pixels away in a straight line, while (11, 0) does not.
    const Case cases[] = {
        { 0, 0, true }, { 10, -10, true }, { -10, 10, true }, { 11, 0, false }, { 0, -11, false }, { 30, 30, false },
    };
    for (const Case& c : cases) {
        QV_ToolTip tip;
        Move(60, 60);
        tip.ShowAt(fWindow, 60, 60, kShort);
        // Moving after ShowAt leaves the anchor at (60, 60), so the pointer's distance from it is
        // what decides when the delay runs out.
        Move(60 + c.dx, 60 + c.dy);
        Tick(0.74f);
        EXPECT_FALSE(tip.fShown) << "not before 0.75 s";
        Tick(0.01f);
        EXPECT_EQ(OnWindow(tip), c.shows) << c.dx << "," << c.dy;
        // The second layer is the tip itself; a tip that stays hidden must not be left on the
        // window.
        EXPECT_EQ(fWindow->CountLayers(), c.shows ? 2 : 1);
        EXPECT_EQ(fWindow->CountTimers(), c.shows ? 1 : 0) << "the show timer ran once; a shown tip waits to hide";
    }
}

// The three seconds count from the moment the tip appears, not from ShowAt. ActiveToolTip names
// the tip while it shows and has to be null again afterwards, or it would point at a tip that is
// no longer up.
TEST_F(ToolTips, AShownTipHidesAfterThreeSecondsAndLeavesNoTimerBehind)
{
    QV_ToolTip tip;
    ShowNow(tip, 60, 60);
    ASSERT_TRUE(OnWindow(tip));
    EXPECT_EQ(ActiveToolTip, &tip);
    Tick(2.99f);
    EXPECT_TRUE(OnWindow(tip));
    Tick(0.01f);
    EXPECT_FALSE(tip.fShown);
    EXPECT_EQ(fWindow->CountLayers(), 1);
    EXPECT_EQ(fWindow->CountTimers(), 0);
    EXPECT_EQ(ActiveToolTip, nullptr);
}

TEST_F(ToolTips, AShownTipStaysWhileThePointerMovesNearTheAnchorAndHidesOnAMoveBeyond)
{
    QV_ToolTip tip;
    ShowNow(tip, 60, 60);
    Move(70, 50);
    EXPECT_TRUE(OnWindow(tip)) << "10 pixels on both axes";
    // 11 pixels down is one too many. The tip goes during the move itself, without a tick, and
    // takes its hide timer with it.
    Move(60, 71);
    EXPECT_FALSE(tip.fShown);
    EXPECT_EQ(fWindow->CountLayers(), 1);
    EXPECT_EQ(fWindow->CountTimers(), 0);
}

TEST_F(ToolTips, AKeyHidesTheTipAndReachesTheWindowOnce)
{
    // The probe covers the whole client area and logs the input it gets, which shows what passes
    // through the tip.
    ProbeLayer* below = new ProbeLayer(&fLog, "below", QV_Rect(0, 0, 199, 149));
    fWindow->AddLayer(below);
    QV_ToolTip tip;
    ShowNow(tip, 60, 60);
    ASSERT_TRUE(OnWindow(tip));
    // The moves made while showing the tip are dropped from the log, so what remains comes from
    // the key alone.
    fLog.clear();
    fWindow->WindowProcedure(Key(Platform::NATIVE_CHARACTER, 'k'));
    EXPECT_FALSE(tip.fShown);
    // Exactly one entry: a tip that swallowed the key would leave none, and one that passed it on
    // while the window also delivered it would leave two.
    ASSERT_EQ(Input().size(), 1u);
    EXPECT_EQ(Input()[0].what, "keydown");
    EXPECT_EQ(Input()[0].x, 'k');
}

TEST_F(ToolTips, APressOnTheTipHidesItAndReachesWhatLiesBelowAsAWindowPress)
{
    ProbeLayer* below = new ProbeLayer(&fLog, "below", QV_Rect(0, 0, 199, 149));
    fWindow->AddLayer(below);
    struct Case {
        const char* what;
        bool onTheTip;
    };
    for (const Case& c : { Case { "on the tip", true }, Case { "beside the tip", false } }) {
        QV_ToolTip tip;
        ShowNow(tip, 60, 60);
        ASSERT_TRUE(OnWindow(tip)) << c.what;
        // The tip is read for its place before the press, since the press hides it. With the
        // anchor at (60, 60) its top is at 80, so the first case presses at (62, 82).
        const QV_Point at = c.onTheTip ? QV_Point(tip.Frame().left + 2, tip.Frame().top + 2) : QV_Point(5, 5);
        fLog.clear();
        Press(at.x, at.y);
        EXPECT_FALSE(tip.fShown) << c.what;
        ASSERT_EQ(Input().size(), 1u) << c.what << ": the press arrives once";
        EXPECT_EQ(Input()[0].what, "down") << c.what;
        // The probe starts at (0, 0), so its own coordinates equal the window's. A press still
        // measured from the tip's corner would arrive as (2, 2).
        EXPECT_EQ(QV_Point(Input()[0].x, Input()[0].y), at) << c.what << ": in the layer's coordinates";
        EXPECT_EQ(fWindow->CapturedLayer(), below) << c.what << ": the release goes there too";
        Release(at.x, at.y);
        EXPECT_EQ(Input().back().what, "up") << c.what;
        // Time passes so that the press of the next round stands apart from this one.
        Advance(1.0f);
    }
}

TEST_F(ToolTips, OnlyOneTipShowsAtATime)
{
    QV_ToolTip first;
    QV_ToolTip second;
    ShowNow(first, 60, 60);
    ASSERT_TRUE(OnWindow(first));
    // The pointer moves only 4 pixels on each axis and less than three seconds go by, so neither
    // distance nor time hides the first tip. It goes because the second one shows.
    ShowNow(second, 64, 64);
    EXPECT_TRUE(OnWindow(second));
    EXPECT_FALSE(first.fShown);
    EXPECT_EQ(fWindow->CountLayers(), 2);
    EXPECT_EQ(ActiveToolTip, &second);
    EXPECT_EQ(fWindow->CountTimers(), 1) << "only the shown tip's hide timer";
}

TEST_F(ToolTips, WithSuppressToolTipsSetNothingShows)
{
    SuppressToolTips = true;
    QV_ToolTip tip;
    ShowNow(tip, 60, 60);
    EXPECT_FALSE(tip.fShown);
    EXPECT_EQ(fWindow->CountLayers(), 1);
    // No timer is left waiting either, so the tip cannot turn up later.
    EXPECT_EQ(fWindow->CountTimers(), 0);
}

TEST_F(ToolTips, AShownTipGivenANewTextRetitlesInPlaceAndStaysAnotherThreeSeconds)
{
    QV_ToolTip tip;
    ShowNow(tip, 60, 60);
    Tick(2.0f);
    // A tip that is already up takes the new text and size at once, without waiting for the show
    // delay again. Its hide time now counts from here: 2 s + 3 s = 5 s after it first showed.
    tip.ShowAt(fWindow, 60, 60, "Freehand");
    EXPECT_TRUE(OnWindow(tip));
    EXPECT_EQ(tip.fText, "Freehand");
    EXPECT_EQ(tip.Width(), PlainFont()->TextWidth("Freehand") + 14);
    EXPECT_EQ(fWindow->CountTimers(), 1);
    Tick(2.0f);
    EXPECT_TRUE(OnWindow(tip)) << "4 s after showing, 2 s after the new text";
    Tick(1.0f);
    EXPECT_FALSE(tip.fShown);

    // The same text again changes nothing, the hide time included.
    ShowNow(tip, 60, 60);
    Tick(2.0f);
    tip.ShowAt(fWindow, 60, 60, kShort);
    // 2 s + 1 s makes three seconds since showing. Had the repeated call restarted the hide timer,
    // the tip would still be up here.
    Tick(1.0f);
    EXPECT_FALSE(tip.fShown);
}

TEST_F(ToolTips, AShowAtWhileWaitingStartsTheDelayAgain)
{
    QV_ToolTip tip;
    Move(60, 60);
    tip.ShowAt(fWindow, 60, 60, kShort);
    Tick(0.5f);
    tip.ShowAt(fWindow, 60, 60, kShort);
    // A full second has passed since the first call, more than the delay, but only half a second
    // since the second. The last 0.25 s completes 0.75 s from that second call.
    Tick(0.5f);
    EXPECT_FALSE(tip.fShown);
    // The second call replaces the waiting timer and does not add one beside it.
    EXPECT_EQ(fWindow->CountTimers(), 1);
    Tick(0.25f);
    EXPECT_TRUE(OnWindow(tip));
}

TEST_F(ToolTips, ATipWithoutDelayShowsAtTheNextTick)
{
    QV_ToolTip tip;
    // The delay belongs to each tip and is set before ShowAt starts the wait. With zero, a tick of
    // no length is enough.
    tip.fDelay = 0.0f;
    Move(60, 60);
    tip.ShowAt(fWindow, 60, 60, kShort);
    Tick(0.0f);
    EXPECT_TRUE(OnWindow(tip));
}

TEST_F(ToolTips, TheTipDrawsItsTextOnItsBackgroundInsideAFrame)
{
    QV_ToolTip tip;
    ShowNow(tip, 60, 60, "ii");
    QV_PixelBuffer pixels;
    tip.BackImage().GetPixelBuffer(pixels);
    const rgb_color text = InterfaceColor(IC_TEXT);
    const rgb_color background = InterfaceColor(IC_TOOL_TIP_BACKGROUND);
    // Two opposite corners are sampled, which between them touch all four sides of the frame.
    for (const QV_Point& corner : { QV_Point(0, 0), QV_Point(tip.Width() - 1, tip.Height() - 1) })
        EXPECT_TRUE(SameColor(GetImagePixel(pixels, corner.x, corner.y), text)) << "the frame";
    EXPECT_TRUE(SameColor(GetImagePixel(pixels, 1, 1), background));
    EXPECT_TRUE(SameColor(GetImagePixel(pixels, 2, tip.Height() - 2), background));
    int32_t textPixels = 0;
    // The frame has the same colour as the text, so the outermost rows and columns are left out;
    // otherwise the count would be above zero with no text drawn.
    for (int32_t y = 1; y < tip.Height() - 1; ++y) {
        for (int32_t x = 1; x < tip.Width() - 1; ++x)
            textPixels += SameColor(GetImagePixel(pixels, x, y), text);
    }
    EXPECT_GT(textPixels, 0);
    // What the window shows is the tip's image.
    const QV_Rect frame = tip.Frame();
    EXPECT_EQ(viewtest::PixelAt(fWindow->ClientImage(), frame.left + 1, frame.top + 1), viewtest::Packed(background));
}

TEST_F(ToolTips, TheTipIsAPopupThatNeverBlocksClosingAndOutlivesItsWindow)
{
    // Allocated on the heap so that the test decides which goes first, the window or the tip. Both
    // orders are tried, with the same tip.
    QV_ToolTip* tip = new QV_ToolTip;
    EXPECT_TRUE(tip->IsPopup());
    EXPECT_FALSE(tip->BlocksClose());
    EXPECT_FALSE(tip->UsesTabNavigation());
    ShowNow(*tip, 60, 60);
    ASSERT_TRUE(OnWindow(*tip));
    EXPECT_TRUE(fWindow->CanClose());

    // The window goes first: it neither deletes the tip nor leaves it pointing at the window.
    fWindow->DestroyWindow();
    EXPECT_EQ(tip->Window(), nullptr);
    QV_Wnd* other = MakeWindow();
    other->AddLayer(viewtest::PlacedLayer(QV_Rect(0, 0, 199, 149)));
    // Move takes no window, so the pointer message goes straight to the second window. Its pointer
    // must be at the anchor for the tip to show there.
    other->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_MOVED, 30, 30));
    tip->ShowAt(other, 30, 30, kShort);
    Tick(QV_ToolTip::kShowDelay);
    EXPECT_EQ(other->TopLayer(), tip);

    // The tip goes first: it takes itself off the window.
    delete tip;
    // The one layer left is the one added above.
    EXPECT_EQ(other->CountLayers(), 1);
    EXPECT_EQ(other->CountTimers(), 0);
    EXPECT_EQ(ActiveToolTip, nullptr);
}

TEST_F(ToolTips, ADeletedWaitingTipLeavesNoTimerAndATipMovedToAnotherWindowStopsItsFirstTimer)
{
    QV_ToolTip* tip = new QV_ToolTip;
    // Never ticked, so the tip is deleted while its show timer is still pending. Its destructor
    // has to stop that timer, which would otherwise fire for a deleted object.
    tip->ShowAt(fWindow, 60, 60, kShort);
    EXPECT_EQ(fWindow->CountTimers(), 1);
    delete tip;
    EXPECT_EQ(fWindow->CountTimers(), 0);

    QV_Wnd* other = MakeWindow();
    QV_ToolTip moving;
    moving.ShowAt(fWindow, 60, 60, kShort);
    moving.ShowAt(other, 60, 60, kShort);
    EXPECT_EQ(fWindow->CountTimers(), 0) << "the first window's timer would tick a tip that left it";
    EXPECT_EQ(other->CountTimers(), 1);
}

TEST_F(ToolTips, AWindowWithAFullLayerStackRefusesTheTipWhichThenCountsAsHidden)
{
    // Fills the stack to its limit, so that adding the tip fails when the delay ends.
    while (fWindow->CountLayers() < QV_Wnd::kMaxLayers)
        fWindow->AddLayer(viewtest::PlacedLayer(QV_Rect(0, 0, 9, 9)));
    QV_ToolTip tip;
    ShowNow(tip, 60, 60);
    EXPECT_FALSE(tip.fShown);
    EXPECT_EQ(fWindow->CountTimers(), 0) << "no hide timer for a tip that never showed";
    tip.ShowAt(fWindow, 60, 60, "Freehand");
    EXPECT_EQ(fWindow->CountTimers(), 1) << "it waits again instead of retitling";
}

TEST_F(ToolTips, OtherMessagesGoToTheWindow)
{
    QV_ToolTip tip;
    // The tip is still waiting and is not a layer yet; ShowAt alone has tied it to the window. The
    // message then travels from the tip to the window and on to the application, where it is
    // recorded.
    tip.ShowAt(fWindow, 60, 60, kShort);
    tip.SendWhat(77);
    EXPECT_EQ(fApp.fWhats, std::vector<int32_t> { 77 });
}
