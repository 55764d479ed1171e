// The timeline's rows, keys and row icons in the Channels view and the lanes of the Sequencer
// view, drawn into the palette's layer image.
#include <cmath>
#include <vector>

#include "app/palettes/timelinewnd.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/widgets/tabs/qv_tabbar.h"
#include "framework/media/qv_soundfile.h"
#include "lib_kavo/channels/animstring.h"
#include "lib_kavo/channels/interpsetting.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "tests/app/mainwindow/mainwindowrun.h"
#include "tests/app/palettes/timelinedrawfixture.h"
#include "tests/app/palettes/timelinefixture.h"
#include "tests/support/sound_fixtures.h"

namespace {

using namespace timelinetest;

// Text in the test's text colour, blended at its edges.
bool Bluish(const rgb_color& c)
{
    // Both margins must be exceeded: (100, 100, 161) passes and (100, 100, 160) does not. Greys
    // never pass, as their parts are equal, and neither does red.
    return c.b > c.r + 60 && c.b > c.g + 60;
}

// Checks single pixels at heights counted from the first row's top. A row is 17 pixels high and
// the separator gap is as high again, so the second row starts at 34 and the third at 51.
TEST_F(DrawRun, TimelineRowsDrawTheirLinesBarsIconsAndSeparatorGaps)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Theme theme;
        const QV_BaseImage* icon = GetResourceImage("keyframe_step");
        // The third value puts the separator gap behind row 0, and the fourth makes row 1
        // selection-based, which changes the colour of its line.
        std::vector<RowsLayer::Group> groups = { { 10000, 1, true }, { 10001, 1, false, true }, { 10002 } };
        groups[2].bar = true;
        groups[2].toggles = true;
        groups[0].icon = icon;
        groups[1].icon = icon;
        Fixture fixture(groups);
        RowsLayer& layer = *fixture.layer;
        for (int32_t row : { 0, 1 }) {
            layer.Keys(row).SetValue(5, 1.0);
            layer.Keys(row).SetValue(30, 2.0);
        }
        // Off, on from 10, off again from 20: the bar must cover just the middle stretch, and the
        // checks sample 5, 15 and 25, one frame in each.
        layer.Flag(2).SetValue(0, false);
        layer.Flag(2).SetValue(10, true);
        layer.Flag(2).SetValue(20, false);
        Drawn drawn(window, &fixture.document);
        TimelineWnd& timeline = *drawn.timeline;
        // Rows come from the layer's channels and Render draws what the rows hold, so the rebuild
        // goes first.
        timeline.RebuildRows(false);
        timeline.Render();
        const int32_t top = timeline.FirstRowTop();
        const struct {
            const char* what;
            int32_t y;
            rgb_color color;
        } rows[] = { { "plain", top, kShadow },
                     { "selection-based, after the gap", top + 34, rgb_color{ 223, 153, 153, 255 } } };
        for (const auto& row : rows) {
            // Frame 15 lies between the keys at 5 and 30, so no key picture covers the line at
            // this spot.
            const int32_t x = drawn.X(15);
            // The line is two pixels thick, at 8 and 9 below the row's top; the background at 7
            // and 10 shows that it is no thicker.
            EXPECT_TRUE(IsColor(drawn.At(x, row.y + 8), row.color)) << row.what;
            EXPECT_TRUE(IsColor(drawn.At(x, row.y + 9), row.color)) << row.what;
            EXPECT_TRUE(IsColor(drawn.At(x, row.y + 7), kBackground)) << row.what;
            EXPECT_TRUE(IsColor(drawn.At(x, row.y + 10), kBackground)) << row.what;
            EXPECT_TRUE(IsColor(drawn.At(drawn.X(1), row.y + 8), row.color)) << row.what << " from frame 1";
            // One pixel left of frame 1 is still background, so the line neither starts at frame 0
            // nor runs into the icon.
            EXPECT_TRUE(IsColor(drawn.At(drawn.X(1) - 1, row.y + 8), kBackground)) << row.what;
            EXPECT_TRUE(IsColor(drawn.At(timeline.KeyAreaRight(), row.y + 8), row.color)) << row.what;
            EXPECT_TRUE(ShowsPicture(drawn, icon, 0, row.y)) << row.what << "'s icon";
        }
        // The toggle row follows the second row directly: 34 for the first row and the gap, then
        // 17 for the second.
        const int32_t bar = top + 34 + 17;
        const rgb_color green{ 152, 203, 102, 255 };
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(15), bar + 8), green));
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(15), bar + 9), green));
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(15), bar + 10), kBackground));
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(5), bar + 8), kBackground)) << "off before 10";
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(25), bar + 8), kBackground)) << "off from 20";
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(17), top + 17 + 8), kBackground)) << "the separator gap stays empty";

    });
}

// Keys are drawn as pictures at the starting zoom and as ovals at 2 pixels a frame. Cycle keys are
// the exception and keep their picture at both.
TEST_F(DrawRun, TimelineKeysShowTheirModesPicturesOrOvalsByZoom)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Theme theme;
        Fixture fixture(Ids({ 10000 }));
        RowsLayer& layer = *fixture.layer;
        layer.Keys(0).SetValue(6, 1.0);
        layer.Keys(0).SetValue(40, 2.0);
        Drawn drawn(window, &fixture.document);
        TimelineWnd& timeline = *drawn.timeline;
        const int32_t y = timeline.FirstRowTop() + 8;
        const struct {
            int32_t mode;
            const char* picture;
        } cases[] = { { INTERP_LINEAR, "keyframe_linear" }, { INTERP_SMOOTH, "keyframe" },
                      { INTERP_EASE, "keyframe_ease" },     { INTERP_STEP, "keyframe_step" },
                      { INTERP_NOISY, "keyframe_noisy" },   { INTERP_EASE_IN, "keyframe_easein" },
                      { INTERP_EASE_OUT, "keyframe_easeout" } };
        for (bool selected : { false, true }) {
            for (const auto& c : cases) {
                layer.Keys(0).SetKeyInterp(6, c.mode, 0.1f, 0.5f);
                // The mode is changed directly on the layer, so the rows are rebuilt before
                // drawing, and the selection is made on the rebuilt rows.
                timeline.RebuildRows(false);
                if (selected)
                    Post(timeline, 3206);
                timeline.Render();
                // Selected keys use the same picture name with a suffix, such as keyframe_step_sel
                // for keyframe_step.
                const std::string name = std::string(c.picture) + (selected ? "_sel" : "");
                // The picture's corner lies 3 pixels left of the frame's position and 3 above the
                // row's line.
                EXPECT_TRUE(ShowsPicture(drawn, GetResourceImage(name.c_str()), drawn.X(6) - 3, y - 3)) << name;
                EXPECT_EQ(timeline.KeyIcon(c.mode, selected), GetResourceImage(name.c_str())) << name;
            }
        }
        // Cycle and pose keys are only looked up here. Where they are drawn, below and in the next
        // test, their pictures start one pixel higher, at y - 4.
        EXPECT_EQ(timeline.KeyIcon(INTERP_CYCLE, false), GetResourceImage("keyframe_cycle"));
        EXPECT_EQ(timeline.KeyIcon(INTERP_POSE, true), GetResourceImage("keyframe_ref_sel"));
        EXPECT_EQ(timeline.KeyIcon(42, false), GetResourceImage("keyframe")) << "unknown and mixed modes";

        // At 2 pixels a frame: ovals, red when selected; cycle keys keep their picture.
        layer.Keys(0).SetKeyInterp(6, INTERP_LINEAR, 0.1f, 0.5f);
        layer.Keys(0).SetKeyInterp(40, INTERP_CYCLE, 30.0f, -1.0f);
        timeline.RebuildRows(false);
        // Two zoom steps lead to 2 pixels a frame. The zoom is asserted because the oval checks
        // below make sense at that size alone, and frame positions are asked for anew afterwards.
        Post(timeline, 7021);
        Post(timeline, 7021);
        ASSERT_EQ(timeline.PixelsPerFrame(), 2);
        timeline.Render();
        // Three pixels wide, the oval's middle takes some of its anti-aliased outline (23, 47, 90).
        const rgb_color plainOval = drawn.At(drawn.X(6) + 1, y + 1);
        // The thresholds leave room for the blended outline: blue must clearly exceed red, while
        // red above 100 rules out the bare outline colour, whose red is 23.
        EXPECT_TRUE(plainOval.b > plainOval.r + 20 && plainOval.r > 100) << int(plainOval.r) << " " << int(plainOval.b);
        EXPECT_TRUE(ShowsPicture(drawn, GetResourceImage("keyframe_cycle"), drawn.X(40) - 3, y - 4));
        Post(timeline, 3206);
        timeline.Render();
        const rgb_color selectedOval = drawn.At(drawn.X(6) + 1, y + 1);
        // Asks for a strong red with little green and not for one exact colour, as the outline
        // blends into this pixel too.
        EXPECT_TRUE(selectedOval.r > 180 && selectedOval.g < 60) << int(selectedOval.r) << " " << int(selectedOval.g);
        EXPECT_TRUE(ShowsPicture(drawn, GetResourceImage("keyframe_cycle_sel"), drawn.X(40) - 3, y - 4));
    });
}

// An arrow runs above the row's line from a cycle key to its target, its colour depending on the
// side the target lies on. A pose key gets a box as long as its action.
TEST_F(DrawRun, TimelineCycleArrowsAndPoseBoxes)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Theme theme;
        Fixture fixture(Ids({ 10000, 10001 }));
        RowsLayer& layer = *fixture.layer;
        // Row 0: a cycle back 10 frames at 30, and one to the absolute frame 50 at 40.
        layer.Keys(0).SetValue(0, 1.0);
        layer.Keys(0).SetValue(30, 2.0);
        layer.Keys(0).SetValue(40, 3.0);
        // With -1 as the second value the first one counts frames back: 30 - 10 = 20. The key at
        // 40 has 50 there, so it points at frame 50 and its first value plays no part.
        layer.Keys(0).SetKeyInterp(30, INTERP_CYCLE, 10.0f, -1.0f);
        layer.Keys(0).SetKeyInterp(40, INTERP_CYCLE, 0.0f, 50.0f);
        // Row 1: a pose of a missing action at 10.
        layer.Keys(1).SetValue(0, 1.0);
        layer.Keys(1).SetValue(10, 2.0);
        // No action 7 was created, so the pose has neither a length nor a name to show; the box
        // falls back to one frame and stays empty.
        layer.Keys(1).SetKeyInterp(10, INTERP_POSE, 7.0f, -1.0f);
        Drawn drawn(window, &fixture.document);
        TimelineWnd& timeline = *drawn.timeline;
        timeline.RebuildRows(false);
        timeline.Render();
        const int32_t y = timeline.FirstRowTop() + 8;
        const rgb_color pale{ 214, 150, 150, 255 };
        // Frame 25 is halfway between the key at 30 and its target at 20, so the pixel lies on the
        // arrow itself and away from both ends. Frame 45 does the same for the other arrow.
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(25), y - 6), kRed)) << "target left of the key";
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(20), y - 2), kRed)) << "the head at the target";
        // The head widens outwards from the target: to the left at 20 and, mirrored, to the right
        // at 50.
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(20) - 3, y - 2), kRed));
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(45), y - 6), pale)) << "target right of the key";
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(50) + 4, y - 2), pale));
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(50), y + 1), pale));

        // Row 1 lies 17 pixels below row 0, so this is the height of its line.
        const int32_t poseY = y + 17;
        const int32_t x = drawn.X(10);
        EXPECT_TRUE(IsColor(drawn.At(x + 8, poseY - 6), kRed)) << "one frame's box";
        EXPECT_TRUE(IsColor(drawn.At(x + 8, poseY + 7), kRed));
        // The row's own line shows again right beside the box, which proves that the box ends here
        // and the line continues.
        EXPECT_TRUE(IsColor(drawn.At(x + 9, poseY), kShadow)) << "no more than one frame";
        // Searches the inside of the box, one pixel in from its border, for text-coloured columns;
        // a drawn name would leave some.
        EXPECT_EQ(drawn.ColumnsWhere(Bluish, x + 1, x + 7, poseY - 5, poseY + 6), 0) << "no name";
        EXPECT_TRUE(ShowsPicture(drawn, GetResourceImage("keyframe_ref"), x - 3, poseY - 4));
    });
}

// One lane per layer, each sampled at its middle inside and outside the stretch where the layer
// counts. The selection colour marks the current layer's bar and the stretches in which a switch
// child is chosen.
TEST_F(DrawRun, TimelineSequencerLanesShowLayersVisibilitySoundsAndSwitchChoices)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Theme theme;
        KavoDoc document;
        // The rate decides how long the sound's bar is: 8000 samples at 8000 a second last one
        // second, which is 24 frames.
        document.SetFps(24.0f);
        // The layers are created with new and not deleted in this test; they are handed to the
        // document or, for X and Y, to the switch layer.
        auto* plain = new MeshLayer;
        plain->SetName("A");
        plain->fVisibility.SetValue(0, false);
        plain->fVisibility.SetValue(10, true);
        plain->fVisibility.SetValue(20, false);
        auto* sound = new AudioLayer;
        sound->SetName("S");
        std::vector<float> samples(8000);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float>(std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / 8000.0));
        // The sound file is assigned to the layer within the argument, so the layer already holds
        // it while it is being filled.
        test::FillSound(*(sound->fSound = new QV_SoundFile), 8000, 1, samples);
        auto* chooser = new SwitchLayer;
        chooser->SetName("W");
        // An open group gives its children lanes of their own; closing it at the end takes them
        // away.
        chooser->Expand(true);
        auto* first = new MeshLayer;
        first->SetName("X");
        auto* second = new MeshLayer;
        second->SetName("Y");
        chooser->AddLayer(first);
        chooser->AddLayer(second);
        // The values pick a child by name, so they must match the names set above: X from frame 0,
        // Y from 30.
        chooser->SwitchValues().SetValue(0, QV_String("X"));
        chooser->SwitchValues().SetValue(30, QV_String("Y"));
        auto* current = new MeshLayer;
        current->SetName("C");
        current->SetTimingOffset(5);
        current->fVisibility.SetValue(0, false);
        current->fVisibility.SetValue(30, true);
        current->fVisibility.SetValue(40, false);
        // Lanes run from the last added layer to the first, so the current layer is lane 0 and the
        // plain one lane 5. The lane numbers below depend on this order.
        for (KavoLayer* layer : std::vector<KavoLayer*>{ plain, sound, chooser, current })
            document.AddLayer(layer);
        document.SetSelLayer(current);
        Drawn drawn(window, &document);
        TimelineWnd& timeline = *drawn.timeline;
        timeline.TabBar()->SelectTab(1);
        Post(timeline, 7001);
        // Asserted, because the checks below read lanes, and the Channels view draws rows instead.
        ASSERT_EQ(timeline.Mode(), TimelineWnd::VIEW_SEQUENCER);
        timeline.Render();
        EXPECT_EQ(timeline.SequencerLanes(), 6) << "C, W, its children Y and X, S, A";
        const int32_t top = timeline.FirstRowTop();
        // Lanes are 32 pixels high and this returns the middle of one: lane 2 is at top + 64 + 16.
        auto lane = [&](int32_t index) { return top + 32 * index + 16; };
        // Taken from the layer and not written as 5. With an offset of 5, channel frame 35 is
        // drawn at frame 30, inside the visible stretch from 30 to 40.
        const int32_t T = current->TotalTimingOffset();
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(35 - T), lane(0)), kSelection)) << "the current layer, shifted";
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(45 - T), lane(0)), kBackground));
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(25 - T), lane(0)), kBackground));

        EXPECT_TRUE(IsColor(drawn.At(drawn.X(40), lane(2)), kSelection)) << "Y is chosen from 30";
        // Only rules out the selection colour, leaving open how a child looks while it is not
        // chosen.
        EXPECT_FALSE(IsColor(drawn.At(drawn.X(20), lane(2)), kSelection));
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(20), lane(3)), kSelection)) << "X is chosen up to 30";
        EXPECT_FALSE(IsColor(drawn.At(drawn.X(40), lane(3)), kSelection));

        const rgb_color wave{ 150, 150, 150, 255 };
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(15), lane(4)), wave)) << "the waveform while the sound plays";
        // One pixel below the lane's upper edge: the tone swings through the full range, so its
        // waveform must fill nearly the whole height.
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(15), lane(4) - 15), wave));
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(40), lane(4)), kBackground)) << "a second at 24 frames";

        const rgb_color inBar = drawn.At(drawn.X(15), lane(5));
        // The exact colour of this bar is left open; it must differ from the background and from
        // the current layer's colour.
        EXPECT_FALSE(Same(inBar, kBackground)) << "A shows from 10";
        EXPECT_FALSE(Same(inBar, kSelection));
        EXPECT_TRUE(IsColor(drawn.At(drawn.X(25), lane(5)), kBackground)) << "and ends at 20";

        chooser->Expand(false);
        // The lanes are counted after drawing again: the children X and Y drop out, 6 - 2 = 4,
        // leaving C, W, S and A.
        timeline.Render();
        EXPECT_EQ(timeline.SequencerLanes(), 4) << "a closed group keeps its children";
    });
}

} // namespace
