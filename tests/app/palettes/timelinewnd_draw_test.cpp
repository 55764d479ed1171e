// The timeline's frame, ruler, key area and current-frame line drawn into its layer's image:
// ticks and numbers by zoom, the seconds grid, the ruler's marks, the shading of hidden frames
// and the partial repaint of playback.
#include <cmath>

#include "app/palettes/timelinewnd.h"
#include "framework/gui/widgets/lists/qv_scrollbar.h"
#include "lib_kavo/channels/animbool.h"
#include "lib_kavo/kavoglobals.h"
#include "tests/app/mainwindow/mainwindowrun.h"
#include "tests/app/palettes/timelinedrawfixture.h"
#include "tests/app/palettes/timelinefixture.h"

namespace {

using namespace timelinetest;

// Text in the test's text colour, blended at its edges.
bool Bluish(const rgb_color& c)
{
    // Edge pixels of text are a mix with what lies behind them, so an exact match would miss them.
    // Blue has to lead both other parts by more than 60, which a grey of whatever brightness
    // fails.
    return c.b > c.r + 60 && c.b > c.g + 60;
}

bool Reddish(const rgb_color& c)
{
    return c.r > 150 && c.g < 90 && c.b < 90;
}

// The border between the row-icon column and the key area has its shadow at x 26 and its outline
// at 27. Samples 20 pixels under the ruler stay clear of the ruler's own lines.
TEST_F(DrawRun, TimelineWithoutADocumentDrawsItsFrameAndAnEmptyRuler)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Theme theme;
        Drawn drawn(window, nullptr);
        drawn.timeline->Render();
        const int32_t below = drawn.RulerBottom() + 20;
        EXPECT_TRUE(IsColor(drawn.At(10, below), kBackground));
        EXPECT_TRUE(IsColor(drawn.At(27, below), kOutline));
        EXPECT_TRUE(IsColor(drawn.At(26, below), kShadow));
        EXPECT_TRUE(IsColor(drawn.At(27, 2), kOutline)) << "over the full height";
        EXPECT_TRUE(IsColor(drawn.At(200, drawn.RulerTop()), kShadow));
        EXPECT_TRUE(IsColor(drawn.At(200, drawn.RulerBottom()), kShadow));
        const rgb_color high = drawn.At(200, drawn.RulerTop() + 1);
        const rgb_color low = drawn.At(200, drawn.RulerBottom() - 1);
        // The exact blend at these rows depends on the ruler's height, so the samples are judged
        // by which end colour they are nearer to.
        EXPECT_LT(std::abs(high.r - kGradient1.r), std::abs(high.r - kGradient2.r)) << "the gradient starts at the top";
        EXPECT_LT(std::abs(low.r - kGradient2.r), std::abs(low.r - kGradient1.r));
        EXPECT_EQ(drawn.timeline->fRepaints, 0) << "no document, no repaint";
    });
}

// In the table, pixels times every is 48 throughout (8 x 6, 4 x 12, 2 x 24, 1 x 48), so numbers
// stay 48 pixels apart at these zooms.
TEST_F(DrawRun, TimelineRulerTicksAndNumbersFollowTheZoom)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Theme theme;
        Fixture fixture(Ids({ 10000 }));
        Drawn drawn(window, &fixture.document);
        TimelineWnd& timeline = *drawn.timeline;
        const struct {
            int32_t pixels;
            int32_t every;
        } cases[] = { { 8, 6 }, { 4, 12 }, { 2, 24 }, { 1, 48 } };
        for (const auto& c : cases) {
            // The cases run from wide to narrow because 7021 lowers the width; one timeline is
            // carried through them, and the assert below catches a step that skips the wanted
            // width.
            while (timeline.PixelsPerFrame() > c.pixels)
                Post(timeline, 7021);
            ASSERT_EQ(timeline.PixelsPerFrame(), c.pixels);
            timeline.Render();
            const int32_t bottom = drawn.RulerBottom();
            for (int32_t f : { c.every, 2 * c.every }) {
                const int32_t x = drawn.X(f);
                EXPECT_TRUE(IsColor(drawn.At(x, bottom - 3), kOutline)) << c.pixels << ": frame " << f << " has 3";
                EXPECT_TRUE(IsColor(drawn.At(x, bottom - 1), kOutline));
                // The window of 32 columns round the tick is narrower than the 48 between numbers,
                // so a neighbour's number, centred 48 pixels away, is not taken for this one. It
                // ends above the 3-pixel tick.
                EXPECT_GT(drawn.ColumnsWhere(Bluish, x - 16, x + 15, drawn.RulerTop() + 1, bottom - 4), 0)
                    << c.pixels << ": frame " << f << " is numbered";
            }
            const int32_t plain = drawn.X(c.every + 1);
            EXPECT_TRUE(IsColor(drawn.At(plain, bottom - 1), kOutline)) << c.pixels;
            EXPECT_FALSE(IsColor(drawn.At(plain, bottom - 2), kOutline)) << c.pixels << ": others are 1 pixel";
            const int32_t unnumbered = drawn.X(c.every / 2);
            if (c.every / 2 % c.every != 0) {
                EXPECT_EQ(drawn.ColumnsWhere(Bluish, unnumbered - 2, unnumbered + 2, drawn.RulerTop() + 1, bottom - 4), 0)
                    << c.pixels;
            }
            int32_t red = 0;
            for (int32_t x = drawn.X(0) - 16; x <= drawn.X(0) + 15; ++x)
                for (int32_t y = drawn.RulerTop() + 1; y < bottom - 3; ++y)
                    red += Reddish(drawn.At(x, y)) ? 1 : 0;
            EXPECT_GT(red, 0) << c.pixels << ": frame 0's number is red";
        }
    });
}

// At 24 frames a second, 1440 is 60 seconds and 1464 is 61, the grid line that is sampled. The
// cache is lengthened to 2400 first, so that the scroll to 1440 lies within it.
TEST_F(DrawRun, TimelineSecondsGridIsLabelledInSecondsOrAsTimeCode)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Theme theme;
        const bool smpte = KavoGlobals::UseSMPTE;
        Fixture fixture(Ids({ 10000 }));
        fixture.document.SetFps(24.0f);
        Drawn drawn(window, &fixture.document);
        TimelineWnd& timeline = *drawn.timeline;
        timeline.ResizeKeyCache(2400);
        timeline.HorizontalBar()->SetValue(1440);
        const rgb_color grid{ 78, 78, 78, 255 };
        const int32_t x = timeline.FrameX(1464, 1440);
        const int32_t labelTop = drawn.KeyTop();
        const int32_t labelBottom = timeline.FirstRowTop() - 1;
        int32_t widths[2] = {};
        for (bool on : { false, true }) {
            KavoGlobals::UseSMPTE = on;
            timeline.Render();
            const int32_t low = timeline.KeyAreaBottom() - 2;
            EXPECT_TRUE(IsColor(drawn.At(x, low), grid)) << "0.65 x the shadow";
            EXPECT_TRUE(IsColor(drawn.At(x + 1, low), kFill));
            EXPECT_TRUE(IsColor(drawn.At(timeline.FrameX(1463, 1440), low), kBackground)) << "only whole seconds";
            // The label's width is the number of columns with a dark pixel, within 60 pixels of
            // the line. The flag serves as the index: 0 for seconds, 1 for time code.
            widths[on] = drawn.ColumnsWhere([](const rgb_color& c) { return c.r < 170; }, x - 60, x + 60, labelTop, labelBottom);
        }
        KavoGlobals::UseSMPTE = smpte;
        // A rate that is no usable number counts 24 frames a second instead of dividing by it.
        for (float rate : { 0.0f, -5.0f, std::nanf("") }) {
            // At 24 frames a second the line stays at frame 1464, so the same x shows that the
            // fallback was used. NaN is worth its own case because it compares false with
            // everything and slips past a plain test for rate <= 0.
            fixture.document.SetFps(rate);
            timeline.Render();
            EXPECT_TRUE(IsColor(drawn.At(x, timeline.KeyAreaBottom() - 2), grid)) << rate;
        }
        EXPECT_GT(widths[0], 3) << "\"61\"";
        EXPECT_LT(widths[0], 20);
        EXPECT_GT(widths[1], 2 * widths[0] + 20) << "\"00:01:01:00\" is much wider";
    });
}

// T is the layer's offset, and a channel frame shows at that frame minus T. With T = -3 and a
// duration of 30 the start mark is at 1 + 3 = 4 and the end mark at 30 + 3 = 33.
TEST_F(DrawRun, TimelineRulerMarksTheLayerTheRangesAndTheCurrentFrame)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Theme theme;
        Fixture fixture(Ids({ 10000 }));
        fixture.layer->SetTimingOffset(-3);
        fixture.layer->fDuration = 30;
        Drawn drawn(window, &fixture.document);
        TimelineWnd& timeline = *drawn.timeline;
        TimelineWnd::PlaybackRangeStart = 20;
        TimelineWnd::PlaybackRangeEnd = 40;
        timeline.SetCurrentFrame(false, 50);
        timeline.Render();
        const int32_t T = fixture.layer->TotalTimingOffset();
        ASSERT_EQ(T, -3);
        const int32_t middle = (drawn.RulerTop() + drawn.RulerBottom()) / 2;
        // Both marks extend inwards: the start is drawn to the right of its frame and the end to
        // the left, hence a hit on one side and a miss on the other.
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(1 - T) + 1, middle), rgb_color{ 0, 128, 0, 255 })) << "start";
        EXPECT_FALSE(IsColor(drawn.At(drawn.X(1 - T) - 1, middle), rgb_color{ 0, 128, 0, 255 }));
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(30 - T) - 1, middle), rgb_color{ 128, 0, 0, 255 })) << "end";
        EXPECT_FALSE(IsColor(drawn.At(drawn.X(30 - T) + 1, middle), rgb_color{ 128, 0, 0, 255 }));

        const rgb_color start = drawn.At(drawn.X(20), drawn.RulerTop() + 2);
        EXPECT_TRUE(start.g > 150 && start.r < 100) << "the play range starts green";
        const rgb_color end = drawn.At(drawn.X(40), drawn.RulerTop() + 2);
        EXPECT_TRUE(end.r > 150 && end.g < 100) << "and ends red";

        const int32_t x = drawn.X(50);
        const int32_t bottom = drawn.RulerBottom();
        // The marker is a triangle standing on its tip: k rows above the ruler's bottom it reaches
        // k pixels to either side, so it is 3 wide at k = 1 and 9 wide at k = 4.
        for (int32_t k = 1; k <= 4; ++k) {
            EXPECT_TRUE(IsColor(drawn.At(x - k, bottom - k), kRed)) << k;
            EXPECT_TRUE(IsColor(drawn.At(x + k, bottom - k), kRed)) << k;
            EXPECT_FALSE(IsColor(drawn.At(x - k - 1, bottom - k), kRed)) << k;
        }
        EXPECT_TRUE(IsColor(drawn.At(x, timeline.KeyAreaBottom() - 1), kRed)) << "the line over the key area";

        // The document's range lies in the ruler behind the marks, with the selection half over.
        const rgb_color inRange = drawn.At(drawn.X(10), drawn.RulerTop() + 2);
        const rgb_color outside = drawn.At(drawn.X(fixture.document.EndFrame() + 8), drawn.RulerTop() + 2);
        // Outside the range red and green are nearly equal, so their difference is close to 0; the
        // range's tint shows as a clear surplus of green.
        EXPECT_GT(inRange.g - inRange.r, 20);
        EXPECT_LT(std::abs(outside.g - outside.r), 5);

        // The flag is set directly, without a drag, to get the ticks that go with an offset drag.
        // They fall at 3 (3 - 3 = 0) and 27 (27 - 3 = 24) but not at 21 (21 - 3 = 18).
        timeline.fDraggingOffset = true;
        timeline.Render();
        const rgb_color green{ 0, 128, 0, 255 };
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(12 - T - 12), middle), green)) << "(f + T) a multiple of 12";
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(24 - T), middle), green));
        EXPECT_FALSE(IsColor(drawn.At(drawn.X(18 - T), middle), green));
        // The range is static and would otherwise show up in the rulers of later tests.
        TimelineWnd::PlaybackRangeStart = TimelineWnd::PlaybackRangeEnd = -1;
    });
}

// The flag keys hide frames 5 to 9, and the key at 10 shows the layer again. Sampling one pixel
// above the key area's bottom keeps clear of the rows.
TEST_F(DrawRun, TimelineKeyAreaShadesHiddenFramesAndTakesTheTextColourForActions)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Theme theme;
        Fixture fixture(Ids({ 10000 }));
        AnimBool& visibility = fixture.layer->fVisibility;
        visibility.SetValue(0, true);
        visibility.SetValue(5, false);
        visibility.SetValue(10, true);
        Drawn drawn(window, &fixture.document);
        TimelineWnd& timeline = *drawn.timeline;
        timeline.Render();
        const int32_t y = timeline.KeyAreaBottom() - 1;
        const rgb_color shaded{ 211, 160, 160, 255 };
        for (int32_t f : { 5, 7, 9 })
            EXPECT_TRUE(IsColor(drawn.At(drawn.X(f), y), shaded)) << f;
        // A frame's column is 8 pixels wide and runs from x - 4 to x + 3, so these two samples are
        // the first shaded pixel of frame 5 and the last of frame 9.
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(5) - 4, y), shaded)) << "the column is centred on the frame";
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(9) + 3, y), shaded));
        for (int32_t f : { 3, 11 })
            EXPECT_TRUE(IsColor(drawn.At(drawn.X(f), y), kBackground)) << f;

        fixture.layer->ActivatePose("Walk", true);
        timeline.Render();
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(3), y), kTextBackground)) << "while an action is edited";
        fixture.layer->ActivatePose("", false);
    });
}

// A playback step (first argument true) puts the saved column back and draws the line at the new
// frame. The rows are not drawn again, so a mark painted beside the line has to survive forward
// steps and vanish when the frame goes back.
TEST_F(DrawRun, TimelinePlaybackRepaintsOnlyTheBandAndMovesTheLineOverTheSavedColumn)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Theme theme;
        Fixture fixture(Ids({ 10000 }));
        fixture.layer->Keys(0).SetValue(0, 0.0);
        fixture.layer->Keys(0).SetValue(30, 1.0);
        Drawn drawn(window, &fixture.document);
        TimelineWnd& timeline = *drawn.timeline;
        timeline.RebuildRows(false);
        timeline.SetCurrentFrame(false, 10);
        timeline.Render();
        // This height crosses the line drawn between the row's keys at 0 and 30, so a restored
        // column shows kShadow here and plain background at low.
        const int32_t rowLine = timeline.FirstRowTop() + 8;
        const int32_t low = timeline.KeyAreaBottom() - 1;
        const rgb_color underLine = drawn.At(drawn.X(10), rowLine);
        EXPECT_TRUE(IsColor(underLine, kRed));

        // Marks outside the band show whether it was redrawn.
        QV_PixelBuffer pixels;
        ASSERT_EQ(drawn.layer.BackImage().GetPixelBuffer(pixels), 0);
        auto paint = [&](int32_t x, int32_t y) {
            // A redraw would replace the mark, so its survival proves that the spot was left
            // alone.
            uint8_t* p = pixels.PixelAt(x, y);
            p[0] = 7, p[1] = 7, p[2] = 7;
        };
        const int32_t farRuler = drawn.X(40);
        paint(farRuler, drawn.RulerBottom() - 2);
        paint(drawn.X(12) + 2, low);
        const int32_t repaints = timeline.fRepaints;
        for (int32_t frame : { 11, 12 }) {
            timeline.SetCurrentFrame(true, frame);
            EXPECT_TRUE(IsColor(drawn.At(drawn.X(frame), low), kRed)) << frame;
            EXPECT_TRUE(IsColor(drawn.At(drawn.X(frame - 1), rowLine), kShadow)) << "the old column is back " << frame;
            EXPECT_TRUE(IsColor(drawn.At(drawn.X(frame - 1), low), kBackground)) << frame;
            EXPECT_TRUE(IsColor(drawn.At(drawn.X(frame) - 1, drawn.RulerBottom() - 2), kRed)) << "the ruler's marker moved";
            EXPECT_FALSE(IsColor(drawn.At(drawn.X(frame - 1) - 1, drawn.RulerBottom() - 2), kRed)) << frame;
        }
        EXPECT_EQ(timeline.fRepaints, repaints + 2);
        EXPECT_TRUE(IsColor(drawn.At(farRuler, drawn.RulerBottom() - 2), rgb_color{ 7, 7, 7, 255 })) << "outside the band";
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(12) + 2, low), rgb_color{ 7, 7, 7, 255 })) << "rows are not redrawn";

        timeline.SetCurrentFrame(true, 8);
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(12) + 2, low), kBackground)) << "going back repaints the key area";
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(12), rowLine), kShadow));
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(8), rowLine), kRed));
    });
}

} // namespace
