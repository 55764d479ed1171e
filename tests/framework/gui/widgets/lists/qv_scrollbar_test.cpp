// QV_ScrollBar: its size and geometry, the press-and-repeat cycle on the test clock, thumb
// dragging, the setters and Reset, a disabled bar, and the empty range.
#include "tests/framework/gui/widgets/widgettestsupport.h"

#include "framework/gui/eventcodes.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/widgets/lists/qv_scrollbar.h"

using namespace windowtest;
using namespace viewtest;
using namespace widgettest;

namespace {

// The code every bar here is made with. Tests call the bar's mouse methods directly in its own
// coordinates and move the test clock by hand, then compare the value, the timers and the messages
// that reached the parent or the target. Counting these codes shows how often the bar sent, even
// when its value did not change.
const int32_t kMessage = 77;

// A parent that keeps the codes of the messages its children pass up.
class MessageLog : public QV_View {
public:
    // Keeps only the code and passes nothing further up.
    void HandleMessage(QV_Message* message) override { fWhats.push_back(message->fWhat); }
    std::vector<int32_t> fWhats;
};

// Builds a bar inside a logging parent on a window and steps its repeat timer. Tests that need
// only geometry make a loose bar instead and never call MakeBar, so fParent stays null in them.
class ScrollBars : public WindowTest {
protected:
    void TearDown() override
    {
        // Some tests change the interface colours, which are shared and would carry over into
        // later tests.
        ResetInterfaceColors();
        WindowTest::TearDown();
    }

    // A vertical bar 18 x 200 (range 0..100) in a parent that logs its messages, on a window.
    QV_ScrollBar* MakeBar(bool vertical = true)
    {
        fWindow = MakeWindow();
        QV_Layer* layer = PlacedLayer(QV_Rect(0, 0, 199, 149));
        fParent = new MessageLog;
        fParent->SetSizeQuietly(200, 150);
        // The bar lies at the parent's origin, so its coordinates are also those of the layer and
        // the window. It is longer than the layer's 150 rows, so pixels can be checked only above
        // that, while presses may use the full 200.
        QV_ScrollBar* bar = new QV_ScrollBar(vertical, 200, kMessage, QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);
        fParent->AddChild(bar);
        layer->AddView(fParent);
        fWindow->AddLayer(layer);
        return bar;
    }

    static void Tick()
    {
        // One repeat interval: the clock moves first, then the ticks that have come due are sent.
        Advance(0.11f);
        QV_Wnd::SendDueTicks();
    }

    size_t Sent() const { return fParent->fWhats.size(); }

    QV_Wnd* fWindow = nullptr;
    MessageLog* fParent = nullptr;
};

} // namespace

TEST_F(ScrollBars, AreAsThickAsEightNinthsOfAWidgetHeight)
{
    EXPECT_EQ(StandardScrollBarWidth(), 18) << "20 x 0.889 = 17.78";
    QV_ScrollBar vertical(true, 120, kMessage, 14);
    QV_ScrollBar horizontal(false, 120, kMessage, 13);
    EXPECT_EQ(vertical.Size(), QV_Point(18, 120));
    EXPECT_EQ(horizontal.Size(), QV_Point(120, 18));
    EXPECT_EQ(vertical.FollowFlags(), 14);
    EXPECT_EQ(horizontal.fMaximum, 100);
    EXPECT_EQ(horizontal.fArrowStep, 5);
    EXPECT_EQ(horizontal.fPageStep, 20);
}

TEST_F(ScrollBars, GeometryOfABarTwoHundredLong)
{
    for (bool vertical : { true, false }) {
        QV_ScrollBar bar(vertical, 200, kMessage, 0);
        // An arrow is 18 long and the thumb 36, so the track runs between the thumb's extreme
        // centres: 18 + 18 = 36 and 200 - 1 - 36 = 163.
        EXPECT_EQ(bar.TrackStart(), 36);
        EXPECT_EQ(bar.TrackEnd(), 163);
        struct Case {
            int32_t value, thumbStart, thumbEnd;
        };
        // The start moves over 128 pixels, from 18 to 146, so value 50 gives 18 + 64 = 82. At 100
        // the thumb ends at 181, right before the second arrow.
        for (const Case& c : { Case { 0, 18, 53 }, Case { 50, 82, 117 }, Case { 100, 146, 181 } }) {
            bar.fValue = c.value;
            EXPECT_EQ(bar.ThumbStart(), c.thumbStart) << c.value;
            EXPECT_EQ(bar.ThumbEnd(), c.thumbEnd) << c.value;
        }
        // Along the bar, and across it at 5; the thumb sits at the minimum.
        bar.fValue = 0;
        struct Point {
            int32_t along, across, part;
        };
        // Pairs on both sides of each border. The codes are 1 and 2 for the arrows before and
        // after, 4 for the thumb, 16 for the track after it and 0 for outside the bar.
        const Point points[] = {
            { 0, 5, 1 }, { 17, 5, 1 }, { 18, 5, 4 }, { 53, 5, 4 }, { 54, 5, 16 }, { 181, 5, 16 },
            { 182, 5, 2 }, { 199, 5, 2 }, { 200, 5, 0 }, { -1, 5, 0 }, { 100, 18, 0 }, { 100, -1, 0 },
        };
        for (const Point& p : points) {
            // PartAt takes x and y, so the two swap with the orientation.
            const int32_t part = vertical ? bar.PartAt(p.across, p.along) : bar.PartAt(p.along, p.across);
            EXPECT_EQ(part, p.part) << (vertical ? "vertical " : "horizontal ") << p.along << "," << p.across;
        }
        bar.fValue = 100;
        // The thumb now starts at 146, which makes 145 the last pixel of the track before it, code
        // 8.
        EXPECT_EQ(vertical ? bar.PartAt(5, 145) : bar.PartAt(145, 5), 8);
    }
}

TEST_F(ScrollBars, HoldingAnArrowStepsAtOnceThenEveryElevenHundredthsWhileThePointerStaysOnIt)
{
    QV_ScrollBar* bar = MakeBar();
    bar->fValue = 50;
    // 190 lies in the arrow after, which covers 182..199.
    bar->MouseDown(5, 190, 1, 0, nullptr);
    EXPECT_EQ(bar->fValue, 55) << "the press steps at once";
    EXPECT_EQ(Sent(), 1u);
    EXPECT_EQ(fWindow->CountTimers(), 1);
    EXPECT_EQ(QV_Wnd::MillisecondsUntilNextTick(), 110);
    EXPECT_EQ(bar->ShownPressedPart(), QV_ScrollBar::PART_ARROW_AFTER);
    Tick();
    EXPECT_EQ(bar->fValue, 60);

    bar->MouseMoved(5, 100, 0, nullptr);
    EXPECT_EQ(bar->ShownPressedPart(), 0) << "shown released off the arrow";
    // The timer keeps running off the arrow, but its ticks neither step nor send; that is why the
    // steps can resume without a new press.
    Tick();
    Tick();
    EXPECT_EQ(bar->fValue, 60);
    EXPECT_EQ(Sent(), 2u);

    bar->MouseMoved(5, 195, 0, nullptr);
    EXPECT_EQ(bar->ShownPressedPart(), QV_ScrollBar::PART_ARROW_AFTER);
    Tick();
    EXPECT_EQ(bar->fValue, 65) << "back on the arrow the steps resume";

    bar->MouseUp(5, 195, 1, 0, nullptr);
    EXPECT_EQ(fWindow->CountTimers(), 0);
    EXPECT_EQ(bar->fPressedPart, 0);
    Tick();
    EXPECT_EQ(bar->fValue, 65);
    // One message for each of the steps to 55, 60 and 65.
    EXPECT_EQ(fParent->fWhats, (std::vector<int32_t>(3, kMessage)));

    // The arrow before steps down the same way.
    bar->MouseDown(5, 3, 1, 0, nullptr);
    EXPECT_EQ(bar->fValue, 60);
    bar->MouseUp(5, 3, 1, 0, nullptr);
}

TEST_F(ScrollBars, AnArrowHeldAtTheLimitKeepsSendingTheUnchangedValue)
{
    QV_ScrollBar* bar = MakeBar();
    bar->fValue = 100;
    bar->MouseDown(5, 190, 1, 0, nullptr);
    Tick();
    Tick();
    EXPECT_EQ(bar->fValue, 100);
    // The press and two ticks each send, although the value stays at 100.
    EXPECT_EQ(Sent(), 3u);
    bar->MouseUp(5, 190, 1, 0, nullptr);
}

TEST_F(ScrollBars, APressInTheTrackPagesUntilTheThumbReachesThePointer)
{
    QV_ScrollBar* bar = MakeBar();
    bar->MouseDown(5, 150, 1, 0, nullptr);
    EXPECT_EQ(bar->fValue, 20);
    // At 60 the thumb covers 95..130 and misses 150; at 80 it covers 120..155, so paging stops
    // there.
    const int32_t expected[] = { 40, 60, 80, 80, 80 };
    for (int32_t value : expected) {
        Tick();
        EXPECT_EQ(bar->fValue, value);
    }
    EXPECT_EQ(bar->PartAt(5, 150), QV_ScrollBar::PART_THUMB);
    // The press and three ticks. Unlike an arrow at its limit, a page step that does not happen
    // sends nothing.
    EXPECT_EQ(Sent(), 4u) << "no message once the thumb lies under the pointer";
    bar->MouseUp(5, 150, 1, 0, nullptr);

    // And back up from above the thumb.
    bar->MouseDown(5, 40, 1, 0, nullptr);
    EXPECT_EQ(bar->fValue, 60);
    bar->MouseUp(5, 40, 1, 0, nullptr);
}

TEST_F(ScrollBars, DraggingTheThumbFollowsThePointerAndClampsOutsideTheTrack)
{
    QV_ScrollBar* bar = MakeBar();
    // At value 0 the thumb covers 18..53. The press alone neither moves it nor sends.
    bar->MouseDown(5, 30, 1, 0, nullptr);
    EXPECT_EQ(bar->fPressedPart, QV_ScrollBar::PART_THUMB);
    EXPECT_EQ(fWindow->CountTimers(), 0) << "the thumb does not repeat";
    EXPECT_EQ(Sent(), 0u);

    struct Move {
        int32_t x, y, value;
    };
    // (y - 36) / 127 of the range, rounded half away from zero.
    const Move moves[] = { { 5, 100, 50 }, { 5, 163, 100 }, { 5, 37, 1 }, { 5, -40, 0 }, { 5, 500, 100 }, { 60, 99, 50 } };
    for (const Move& m : moves) {
        // The last move has x = 60, far off the bar's side: only the position along the bar counts
        // during a drag.
        bar->MouseMoved(m.x, m.y, 0, nullptr);
        EXPECT_EQ(bar->fValue, m.value) << m.y;
    }
    bar->MouseMoved(5, 100, 0, nullptr);
    EXPECT_EQ(bar->ThumbCenter(), 100) << "the centre jumps to the pointer";
    // Six moves in the loop and one after it. That one left the value at 50, so a drag sends on
    // every move, changed or not.
    EXPECT_EQ(fParent->fWhats, (std::vector<int32_t>(7, kMessage)));
    bar->MouseUp(5, 100, 1, 0, nullptr);
    bar->MouseMoved(5, 150, 0, nullptr);
    EXPECT_EQ(bar->fValue, 50) << "released";
}

TEST_F(ScrollBars, TheRepeatTimerStopsWithTheBar)
{
    QV_ScrollBar* bar = MakeBar();
    bar->MouseDown(5, 190, 1, 0, nullptr);
    EXPECT_EQ(fWindow->CountTimers(), 1);
    fParent->RemoveChild(bar);
    delete bar;
    EXPECT_EQ(fWindow->CountTimers(), 0);
    // A timer still alive here would tick into a deleted bar.
    Tick();
    EXPECT_EQ(Sent(), 1u);
}

TEST_F(ScrollBars, DisablingAHeldBarLetsGo)
{
    QV_ScrollBar* bar = MakeBar();
    bar->MouseDown(5, 190, 1, 0, nullptr);
    bar->Enable(false);
    EXPECT_EQ(fWindow->CountTimers(), 0);
    Tick();
    // Only the step of the press itself; the tick after disabling adds nothing.
    EXPECT_EQ(bar->fValue, 5);
}

TEST_F(ScrollBars, OnlyResetSendsAndEveryOperationLeavesTheValueInRange)
{
    QV_ScrollBar* bar = MakeBar();
    bar->SetValue(500);
    EXPECT_EQ(bar->fValue, 100);
    bar->SetValue(-5);
    EXPECT_EQ(bar->fValue, 0);
    bar->SetValue(70);
    // Lowering the maximum below the value pulls the value down with it, from 70 to 30.
    bar->SetMaximum(30);
    EXPECT_EQ(bar->fValue, 30);
    EXPECT_EQ(bar->fMinimum, 0);
    EXPECT_EQ(Sent(), 0u);

    struct Case {
        int32_t minimum, maximum, reset;
    };
    // Reset goes to 0 where the range holds it, otherwise to the end nearest 0: 3 for 3..10 and -3
    // for -10..-3.
    const Case cases[] = { { 0, 100, 0 }, { 3, 10, 3 }, { -10, -3, -3 }, { -5, 5, 0 } };
    for (const Case& c : cases) {
        bar->fMinimum = c.minimum;
        bar->fMaximum = c.maximum;
        bar->fValue = c.maximum;
        bar->Reset();
        EXPECT_EQ(bar->fValue, c.reset) << c.minimum << ".." << c.maximum;
    }
    // Four resets, four messages, including the one for -10..-3, where the value was already -3.
    EXPECT_EQ(fParent->fWhats, (std::vector<int32_t>(4, kMessage)));
}

TEST_F(ScrollBars, WithATargetTheMessageGoesThereAndTheTickStaysWithTheBar)
{
    QV_ScrollBar* bar = MakeBar();
    Recorder target;
    bar->fTarget = &target;
    bar->MouseDown(5, 190, 1, 0, nullptr);
    Tick();
    // The press and one tick make two steps of 5, so the timer still reached the bar although its
    // messages go elsewhere.
    EXPECT_EQ(bar->fValue, 10);
    EXPECT_EQ(target.fWhats, (std::vector<int32_t> { kMessage, kMessage }));
    EXPECT_EQ(Sent(), 0u);
    bar->MouseUp(5, 190, 1, 0, nullptr);
}

TEST_F(ScrollBars, ADisabledBarDrawsNoThumbAndIgnoresThePointer)
{
    // Set before MakeBar, because the bar is drawn as soon as its layer joins the window. With
    // both ends equal, the gradient is one exact colour.
    InterfaceColor(IC_THUMB_GRADIENT1) = kGreen;
    InterfaceColor(IC_THUMB_GRADIENT2) = kGreen;
    QV_ScrollBar* bar = MakeBar();
    QV_Layer* layer = bar->FindLayer();
    // Inside the thumb at the minimum, clear of its frame and grip lines; the window's
    // layer rendered it when it came on.
    EXPECT_EQ(PixelAt(layer->BackImage(), 9, 25), Packed(kGreen));

    bar->Enable(false);
    EXPECT_NE(PixelAt(layer->BackImage(), 9, 25), Packed(kGreen));
    EXPECT_NE(PixelAt(fWindow->ClientImage(), 9, 25), Packed(kGreen)) << "the redraw reaches the window";
    bar->MouseDown(5, 190, 1, 0, nullptr);
    bar->MouseMoved(5, 100, 0, nullptr);
    bar->MouseUp(5, 100, 1, 0, nullptr);
    EXPECT_EQ(bar->fValue, 0);
    EXPECT_EQ(bar->fPressedPart, 0);
    EXPECT_EQ(fWindow->CountTimers(), 0);
    EXPECT_EQ(Sent(), 0u);
}

TEST_F(ScrollBars, AnEmptyRangeOrATooShortBarPutsTheThumbAtTheStart)
{
    // Divisions by the range or the track would be undefined here; the sanitizer watches.
    QV_ScrollBar* bar = MakeBar();
    bar->SetMaximum(0);
    EXPECT_EQ(bar->ThumbStart(), 18);
    EXPECT_EQ(bar->ValueAt(5, 150), 0);
    bar->Redraw(true);

    // 73 pixels hold two arrows of 18, a thumb of 36 and one more, so the track starts and ends at
    // 36.
    QV_ScrollBar shortBar(true, 4 * 18 + 1, kMessage, 0);
    EXPECT_EQ(shortBar.TrackEnd() - shortBar.TrackStart(), 0);
    shortBar.fValue = 60;
    EXPECT_EQ(shortBar.ValueAt(5, 40), 0) << "no track: every point is the minimum";
}

TEST_F(ScrollBars, APressedPartLooksPressedOnlyWhileThePointerIsOverIt)
{
    InterfaceColor(IC_THUMB_GRADIENT1) = kGreen;
    InterfaceColor(IC_THUMB_GRADIENT2) = kGreen;
    InterfaceColor(IC_BUTTON_GRADIENT1) = kRed;
    InterfaceColor(IC_BUTTON_GRADIENT2) = kBlue;
    QV_ScrollBar* bar = MakeBar();
    // A reference, so each later read sees what has been redrawn since.
    const QV_BaseImage& shown = fWindow->ClientImage();
    EXPECT_NE(PixelAt(shown, 9, 120), Packed(kGreen));

    // The track after the thumb, held: filled in the thumb's light colour.
    bar->MouseDown(5, 140, 1, 0, nullptr);
    // The press also pages to 20, which moves the thumb to 44..79; row 120 is still track, so the
    // green is not the thumb's.
    EXPECT_EQ(PixelAt(shown, 9, 120), Packed(kGreen));
    bar->MouseMoved(5, 10, 0, nullptr);
    EXPECT_NE(PixelAt(shown, 9, 120), Packed(kGreen)) << "off the part it shows released";
    bar->MouseUp(5, 10, 1, 0, nullptr);

    // An arrow's gradient turns over while it is held.
    auto redOverBlue = [&](int32_t y) {
        const uint32_t pixel = PixelAt(shown, 9, y);
        // Red is in bits 16 to 23 of the packed pixel and blue in the lowest 8. Row 3 is near the
        // arrow's top, where the gradient's first colour prevails until it is turned over.
        return ((pixel >> 16) & 0xFF) > (pixel & 0xFF);
    };
    EXPECT_TRUE(redOverBlue(3));
    bar->MouseDown(5, 5, 1, 0, nullptr);
    EXPECT_FALSE(redOverBlue(3));
    bar->MouseUp(5, 5, 1, 0, nullptr);
    EXPECT_TRUE(redOverBlue(3));
}
