// The timeline palette's button bar, view tabs and sequencer strip, the floating title, the
// sound level strip, the wheel and Return, and the commands it passes to the main layer.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/mainlayer/mainlayer.h"
#include "app/palettes/timelinewnd.h"
#include "framework/gui/docking/qv_dockingwnd.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/buttons/qv_shortbutton.h"
#include "framework/gui/widgets/tabs/qv_tabbar.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "scripting/kavo/kavoview.h"
#include "scripting/kavo/scriptinterface.h"
#include "tests/app/mainwindow/mainwindowrun.h"
#include "tests/app/modalanswer.h"
#include "tests/app/palettes/timelinefixture.h"
#include "tests/support/sound_fixtures.h"

namespace {

using test::MainWindowRun;
using namespace timelinetest;

// The row of a channel id, or -1.
// A click in the middle of a widget, as its own coordinates see it.
void Click(QV_View& widget)
{
    const int32_t x = widget.Width() / 2;
    const int32_t y = widget.Height() / 2;
    // The release follows at the same point, so the widget sees a whole click. No event record
    // goes with it.
    widget.MouseDown(x, y, 1, 0, nullptr);
    widget.MouseUp(x, y, 1, 0, nullptr);
}

TEST_F(MainWindowRun, TimelineButtonBarHoldsTheTabsKeyButtonsAndZoom)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Fixture fixture(Ids({ 10000 }));
        // Declared after the fixture, so it is destroyed before the document it shows.
        TimelineWnd timeline(&window, &fixture.document);
        QV_TabBar& tabs = *timeline.TabBar();
        EXPECT_EQ(tabs.Parent(), &timeline);
        EXPECT_EQ(tabs.CountTabs(), 2);
        EXPECT_EQ(tabs.Frame().left, 30);
        EXPECT_EQ(tabs.Frame().bottom, timeline.ButtonBarHeight() - 1) << "the tabs sit on the bar's bottom";

        const int32_t messages[3] = { 3142, 3140, 3141 };
        // A frame's right and bottom edges are its last pixels, so the next view begins at right +
        // 1, here after a gap of 32. The buttons themselves stand 4 apart.
        int32_t left = tabs.Frame().right + 1 + 32;
        for (int32_t i = 0; i < 3; ++i) {
            QV_ShortButton& button = *timeline.EditButton(i);
            EXPECT_EQ(button.fMessage, messages[i]) << i;
            EXPECT_EQ(button.Frame().left, left) << i;
            EXPECT_EQ(button.Frame().top, 1) << i;
            left = button.Frame().right + 1 + 4;
        }
        QV_Button& in = *timeline.ZoomButton(true);
        QV_Button& out = *timeline.ZoomButton(false);
        EXPECT_EQ(in.fMessage, 7022);
        EXPECT_EQ(out.fMessage, 7021);
        // The zoom buttons are placed from the right: Width() - 1 is the last column and 2 columns
        // stay free, then zoom out sits 2 columns left of zoom in.
        EXPECT_EQ(in.Frame().right, timeline.Width() - 1 - 2);
        EXPECT_EQ(out.Frame().right, in.Frame().left - 1 - 2);
        EXPECT_EQ(in.FollowFlags(), FOLLOW_TOP | FOLLOW_RIGHT);
        EXPECT_EQ(in.fToolTipText, QV_String("Zoom In"));

        // The buttons' messages come to the palette.
        Click(out);
        // No message is posted by hand here: one click out leaves 4 pixels per frame, and one
        // click in doubles them to 8.
        EXPECT_EQ(timeline.PixelsPerFrame(), 4);
        Click(in);
        EXPECT_EQ(timeline.PixelsPerFrame(), 8);
    });
}

TEST_F(MainWindowRun, TimelineSequencerTabAddsTheStripAndChannelsTakesItAway)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Fixture fixture(Ids({ 10000 }));
        fixture.layer->Keys(0).SetValue(0, 1);
        fixture.layer->Keys(0).SetValue(6, 2);
        TimelineWnd timeline(&window, &fixture.document);
        QV_LayoutView& strip = *timeline.Strip();
        // The strip and its three buttons exist even while it has no parent, so they can be read
        // in either view.
        EXPECT_EQ(strip.Parent(), nullptr) << "no strip in the Channels view";
        EXPECT_EQ(strip.CountChildren(), 3);
        const int32_t messages[3] = { 3216, 3217, 3210 };
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(timeline.StripButton(i)->fMessage, messages[i]) << i;

        // The palette takes the view from the chosen tab when 7001 arrives, so the tab is selected
        // first.
        timeline.TabBar()->SelectTab(1);
        // This key is added after the palette has read its rows, so it reaches the cache only if
        // the change of view reads the channels again.
        fixture.layer->Keys(0).SetValue(9, 3);
        Post(timeline, 7001);
        EXPECT_EQ(timeline.Mode(), TimelineWnd::VIEW_SEQUENCER);
        EXPECT_EQ(strip.Parent(), &timeline);
        EXPECT_EQ(strip.Frame().left, timeline.EditButton(2)->Frame().right + 1 + 32);
        EXPECT_EQ(strip.Frame().top, 1);
        EXPECT_TRUE(timeline.Cache().Flags(0, 9) & KEY_EXISTS) << "the rows were rebuilt";

        timeline.TabBar()->SelectTab(0);
        Post(timeline, 7001);
        EXPECT_EQ(timeline.Mode(), TimelineWnd::VIEW_CHANNELS);
        EXPECT_EQ(strip.Parent(), nullptr);

        // The palette goes in the Sequencer view: the strip is its child then.
        auto* shown = new TimelineWnd(&window, &fixture.document);
        shown->TabBar()->SelectTab(1);
        Post(*shown, 7001);
        // The local palette above ends in the Channels view with a strip that has no parent, while
        // this one ends with the strip attached. The test thus runs both ways of destroying it.
        delete shown;
    });
}

TEST_F(MainWindowRun, TimelineStripButtonsFollowTheCurrentLayer)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        struct Case {
            const char* what;
            int32_t current;   // 0 vector, 1 audio, 2 image with sound
            int32_t sibling;   // 0 none, 1 movie with a tracking point, 2 movie without, 3 movie in another group
            bool restart, level, track;
        };
        // Restart is for audio layers, level for audio layers and a movie with sound, and tracking
        // needs a movie with a tracking point in the current layer's own group. The audio layer is
        // given no sound here and still has its first two buttons enabled.
        const Case cases[] = {
            { "a vector layer", 0, 0, false, false, false },
            { "an audio layer", 1, 0, true, true, false },
            { "a movie with sound", 2, 0, false, true, false },
            { "beside a tracked movie", 0, 1, false, false, true },
            { "beside an untracked movie", 0, 2, false, false, false },
            { "a tracked movie elsewhere", 0, 3, false, false, false },
        };
        for (const Case& c : cases) {
            KavoDoc document;
            KavoLayer* current = nullptr;
            if (c.current == 1) {
                current = new AudioLayer;
            } else if (c.current == 2) {
                auto* movie = new ImageLayer;
                // The assignment is evaluated first, so the sound that gets filled is the one the
                // layer already points to.
                FillSine(*(movie->fSound = new QV_SoundFile));
                current = movie;
            } else {
                current = new MeshLayer;
            }
            // The current layer is put in a group in each case, so that a movie added to the
            // document itself counts as being elsewhere.
            auto* group = new GroupLayer;
            group->AddLayer(current);
            document.AddLayer(group);
            if (c.sibling) {
                auto* movie = new ImageLayer;
                // The kind follows the name; the file need not exist.
                movie->SetSourceImage("/nowhere/clip.mov");
                if (c.sibling != 2) {
                    ASSERT_NE(movie->AddTrackingPoint(QV_Vector2(0, 0), 0), nullptr);
                }
                if (c.sibling == 3)
                    document.AddLayer(movie);
                else
                    group->AddLayer(movie);
            }
            // The layer is selected before the palette is built, because no message is posted
            // afterwards: the button states checked below come from the constructor.
            document.SetSelLayer(current);
            TimelineWnd timeline(&window, &document);
            EXPECT_EQ(timeline.StripButton(0)->IsEnabled(), c.restart) << c.what;
            EXPECT_EQ(timeline.StripButton(1)->IsEnabled(), c.level) << c.what;
            EXPECT_EQ(timeline.StripButton(2)->IsEnabled(), c.track) << c.what;
        }
    });
}

TEST_F(MainWindowRun, TimelineWithoutADocumentIsDisabledAndForgetsThePlayRange)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Fixture fixture(Ids({ 10000 }));
        TimelineWnd timeline(&window, &fixture.document);
        // The play range is static, shared by all timeline palettes, and would outlast this one.
        // Taking the document away has to put both ends back to -1, meaning no range.
        TimelineWnd::PlaybackRangeStart = 5;
        TimelineWnd::PlaybackRangeEnd = 20;
        timeline.SetDocument(nullptr);
        EXPECT_EQ(timeline.PlayRangeStart(), -1);
        EXPECT_EQ(timeline.PlayRangeEnd(), -1);
        EXPECT_FALSE(timeline.IsEnabled());
        // The three getters return pointers to different classes, so each is cast to the common
        // base to form one list.
        for (QV_View* child : { static_cast<QV_View*>(timeline.TabBar()), static_cast<QV_View*>(timeline.EditButton(0)),
                                static_cast<QV_View*>(timeline.ZoomButton(true)) })
            EXPECT_FALSE(child->IsEnabled());
        timeline.SetDocument(&fixture.document);
        EXPECT_TRUE(timeline.TabBar()->IsEnabled());
    });
}

TEST_F(MainWindowRun, AFloatingTimelineNamesTheEditedAction)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Fixture fixture(Ids({ 10000 }));
        TimelineWnd timeline(&window, &fixture.document);
        timeline.Float();
        ASSERT_NE(timeline.FloatingWindow(), nullptr);
        fixture.layer->ActivatePose("Walk", true);
        Post(timeline, 1006);
        EXPECT_EQ(test::WindowTitle(timeline.FloatingWindow()), "Timeline : Walk");
        // The action changes from Walk to Run, but 1007 leaves the title as it was. Only the 1006
        // posted further down reads the action's name again.
        fixture.layer->ActivatePose("Run", true);
        Post(timeline, 1007);
        EXPECT_EQ(test::WindowTitle(timeline.FloatingWindow()), "Timeline : Walk") << "a rebuild keeping the keys";
        fixture.layer->ActivatePose("", false);
        Post(timeline, 1006);
        EXPECT_EQ(test::WindowTitle(timeline.FloatingWindow()), "Timeline");
        timeline.Close();
    });
}

TEST_F(MainWindowRun, TimelineSoundStripFollowsTheAudibleLayers)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        KavoDoc document;
        // The rate is set before the palette is built, since the constructor already measures the
        // levels: one second of sound at 24 frames a second fills 24 frames.
        document.SetFps(24.0f);
        auto* sound = new AudioLayer;
        FillSine(*(sound->fSound = new QV_SoundFile));
        auto* drawing = new MeshLayer;
        document.AddLayer(sound);
        document.AddLayer(drawing);
        document.SetSelLayer(sound);
        TimelineWnd timeline(&window, &document);
        ASSERT_TRUE(timeline.HasAudioLevels());
        // Frame 1 plays the sound's start, so one second covers frames 1 to 24.
        EXPECT_FLOAT_EQ(timeline.Cache().Level(0), 0.0f);
        EXPECT_FLOAT_EQ(timeline.Cache().Level(25), 0.0f);
        float loudest = 0.0f;
        for (int32_t frame = 1; frame <= 24; ++frame) {
            EXPECT_GT(timeline.Cache().Level(frame), 0.0f) << frame;
            loudest = std::max(loudest, timeline.Cache().Level(frame));
        }
        // Levels are scaled so that the loudest frame stays a little below full height: 1 / 1.1 is
        // about 0.909.
        EXPECT_FLOAT_EQ(loudest, 1.0f / 1.1f);

        // Another current layer: every audio layer of the document counts.
        document.SetSelLayer(drawing);
        Post(timeline, 1006);
        EXPECT_TRUE(timeline.HasAudioLevels());
        float again = 0.0f;
        for (int32_t frame = 1; frame <= 24; ++frame)
            again = std::max(again, timeline.Cache().Level(frame));
        EXPECT_FLOAT_EQ(again, 1.0f / 1.1f);

        sound->SetVisible(false);
        // A change to the layer shows only after a rebuild, so each step below posts 1006 before
        // it reads the cache. The levels measured earlier must be gone as well, hence the check of
        // frame 12, which lies inside the sound.
        Post(timeline, 1006);
        EXPECT_FALSE(timeline.HasAudioLevels()) << "hidden";
        EXPECT_FLOAT_EQ(timeline.Cache().Level(12), 0.0f);
        sound->SetVisible(true);
        // With a single key, a level of 0 means the layer can never be heard, so it is left out
        // altogether. The second key added further down makes the channel animated, and then the
        // layer counts although both keys are 0.
        sound->fAudioLevel.SetValue(0, 0.0f);
        Post(timeline, 1006);
        EXPECT_FALSE(timeline.HasAudioLevels()) << "silent";
        EXPECT_FLOAT_EQ(timeline.Cache().Level(12), 0.0f);

        // Keyed to 0 throughout it still counts, but nothing divides by its silence; a frame
        // rate of 0 from a file measures as the default.
        sound->fAudioLevel.SetValue(10, 0.0f);
        Post(timeline, 1006);
        EXPECT_TRUE(timeline.HasAudioLevels());
        EXPECT_FLOAT_EQ(timeline.Cache().Level(12), 0.0f);
        // Both keys go back to 1 so that the layer is audible again. With a level of 0 the checks
        // below could not tell whether the frame rate of 0 was handled.
        sound->fAudioLevel.SetValue(0, 1.0f);
        sound->fAudioLevel.SetValue(10, 1.0f);
        document.SetFps(0.0f);
        Post(timeline, 1006);
        EXPECT_FALSE(std::isnan(timeline.Cache().Level(12)));
        EXPECT_GT(timeline.Cache().Level(12), 0.0f);
        // Frame 12 need not be the loudest one, so it is only held to the upper bound.
        EXPECT_LE(timeline.Cache().Level(12), 1.0f / 1.1f);
    });
}

TEST_F(MainWindowRun, TimelineAudioRowsShowByTheLayersSound)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        struct Case {
            const char* what;
            bool image;
            bool withSound;
            bool levelShown, jumpShown;
        };
        // Row 10085 follows the sound and is hidden when the layer has none. Row 10086 follows the
        // kind of layer: it shows for an audio layer even without sound, and not for a movie.
        const Case cases[] = {
            { "audio layer with sound", false, true, true, true },
            { "audio layer without sound", false, false, false, true },
            { "movie with sound", true, true, true, false },
        };
        const bool master = KavoGlobals::UseMasterAnimChannel;
        // The flag is global, so its value is read first and put back after the loop.
        KavoGlobals::UseMasterAnimChannel = false;
        for (const Case& c : cases) {
            KavoDoc document;
            // An image layer is also an audio layer, which lets one pointer type and the same
            // sound member serve all the cases.
            AudioLayer* layer = c.image ? new ImageLayer : new AudioLayer;
            if (c.withSound)
                FillSine(*(layer->fSound = new QV_SoundFile));
            document.AddLayer(layer);
            document.SetSelLayer(layer);
            TimelineWnd timeline(&window, &document);
            // Both rows are in the list whether shown or not. RowOf gives -1 for a missing row, so
            // this is checked before the result is used as an index.
            ASSERT_GE(RowOf(timeline, 10085), 0) << c.what;
            EXPECT_EQ(timeline.IsRowShown(RowOf(timeline, 10085)), c.levelShown) << c.what;
            EXPECT_EQ(timeline.IsRowShown(RowOf(timeline, 10086)), c.jumpShown) << c.what;
        }
        KavoGlobals::UseMasterAnimChannel = master;
    });
}

TEST_F(MainWindowRun, TimelineWheelStepsTheFrameAndReturnGivesTheFocusBack)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        Fixture fixture(Ids({ 10000 }));
        TimelineWnd timeline(&window, &fixture.document);
        struct Case {
            int32_t from;
            float distance;
            bool handled;
            int32_t to;
            std::vector<int32_t> sent;
        };
        // A positive distance steps one frame back and a negative one a frame forward, stopping at
        // frame 0. 1103 is sent even when the frame cannot move, as at 0 with distance 1; 1004
        // follows a real change, and 1000 is added when the step arrives at or leaves frame 0. A
        // distance of 0 sends nothing.
        const Case cases[] = {
            { 5, 1.0f, false, 4, { 1103, 1004 } },
            { 5, -1.0f, false, 6, { 1103, 1004 } },
            { 1, 1.0f, false, 0, { 1103, 1004, 1000 } },
            { 0, -1.0f, false, 1, { 1103, 1004, 1000 } },
            { 0, 1.0f, false, 0, { 1103 } },
            { 5, 0.0f, false, 5, {} },
            { 5, 1.0f, true, 5, {} },
        };
        for (const Case& c : cases) {
            fixture.document.SetCurFrame(c.from);
            // Cleared after the frame is set, so that only what the wheel sends is compared.
            timeline.fSent.clear();
            QV_Message event(0);
            // This entry in the event says that the wheel has already been dealt with, and the
            // palette then leaves the frame alone.
            if (c.handled)
                event.Set("HandledMouseWheel", true);
            timeline.MouseWheel(c.distance, 40, 60, 0, &event);
            EXPECT_EQ(fixture.document.CurFrame(), c.to) << c.from << " by " << c.distance;
            EXPECT_EQ(timeline.fSent, c.sent) << c.from << " by " << c.distance;
        }

        // Return only while a view of the layer holding the palette has the focus.
        TimelineWnd& docked = *window.timelinePanel;
        // The docked palette is used from here on, because the check for Return needs the layer
        // that holds the palette and that layer's focus view.
        MainLayer& holder = *window.mainLayer;
        ASSERT_EQ(docked.FindLayer(), &holder);
        ASSERT_NE(holder.fActiveView, nullptr);
        holder.SetFocusView(holder.fActiveView);
        docked.fSent.clear();
        docked.KeyDown(KEY_PAGEUP, 0);
        EXPECT_TRUE(docked.fSent.empty()) << "no other key";
        docked.KeyDown(KEY_RETURN, 0);
        EXPECT_EQ(docked.fSent, std::vector<int32_t> { 1008 });
        holder.SetFocusView(nullptr);
        docked.fSent.clear();
        docked.KeyDown(KEY_RETURN, 0);
        EXPECT_TRUE(docked.fSent.empty()) << "nothing has the focus";
    });
}

TEST_F(MainWindowRun, TimelineRefreshesOnlyTheSelectionBasedRows)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        std::vector<RowsLayer::Group> groups = Ids({ 10030, 10031 });
        groups[1].selectionBased = true;
        Fixture fixture(groups);
        for (int32_t row : { 0, 1 }) {
            // The keys are set before the palette is built, so its cache starts with frames 0 and
            // 5 in both rows. The keys at 9 come afterwards and stay unknown until a row is read
            // again.
            fixture.layer->Keys(row).SetValue(0, 1);
            fixture.layer->Keys(row).SetValue(5, 1);
        }
        TimelineWnd timeline(&window, &fixture.document);
        for (int32_t row : { 0, 1 })
            fixture.layer->Keys(row).SetValue(9, 1);
        // 3206 selects the keys first, so that the refresh by 1009 has marks to remove in row 1
        // and marks to leave in row 0.
        Post(timeline, 3206);
        Post(timeline, 1009);
        EXPECT_TRUE(timeline.Cache().Flags(1, 9) & KEY_EXISTS) << "the selection-based row is read again";
        EXPECT_FALSE(timeline.Cache().Flags(1, 5) & KEY_SELECTED) << "and loses its marks";
        EXPECT_FALSE(timeline.Cache().Flags(0, 9) & KEY_EXISTS) << "the other row keeps its cells";
        EXPECT_TRUE(timeline.Cache().Flags(0, 5) & KEY_SELECTED);

        // Scripts reach the main window's timeline the same way.
        TimelineWnd& shown = *window.timelinePanel;
        shown.SetDocument(&fixture.document);
        // Set after the palette has taken the document, so only the script call below can bring
        // this key into the cache.
        fixture.layer->Keys(1).SetValue(14, 1);
        ScriptInterface(&fixture.document, nullptr).UpdateSelectedChannels();
        EXPECT_TRUE(shown.Cache().Flags(1, 14) & KEY_EXISTS);
        // The main window's palette must let go of the fixture's document before the fixture is
        // destroyed at the end of this block.
        shown.SetDocument(window.document);
    });
}

TEST_F(MainWindowRun, TimelinePassesTheSoundAndTrackingCommandsToTheMainLayer)
{
    // Declared outside the run and captured by reference, so the prepared answers outlive the
    // dialogs that use them.
    test::ModalAnswers answers;
    RunApp([&answers](test::TestKavo&, KavoWnd& window) {
        auto* sound = new AudioLayer;
        window.document->AddLayer(sound);
        window.document->SetSelLayer(sound);
        // A frame other than 0 shows that the restart key goes to the current frame and not just
        // to the start.
        window.document->SetCurFrame(7);
        TimelineWnd& timeline = *window.timelinePanel;
        timeline.SetDocument(window.document);
        // Messages from setting up the layer are dropped, so the list starts with the commands
        // posted below.
        window.mainLayer->fReceived.clear();
        Post(timeline, 3216);
        EXPECT_TRUE(sound->fJumpToFrame.HasKey(7)) << "the audio track restarts at the current frame";
        // Audio Level opens its dialog for the sound layer.
        test::ModalAnswer& level = answers.Answer(window, MSG_CANCEL);
        Post(timeline, 3217);
        EXPECT_TRUE(level.fShown);
        // An answer is prepared before its command is posted, because the dialog is modal and
        // would otherwise wait with nobody to close it.
        test::ModalAnswer& tracking = answers.Answer(window, MSG_CANCEL);
        Post(timeline, 3210);
        EXPECT_TRUE(tracking.fShown);
        std::vector<int32_t> passed;
        // The main layer receives other messages too. Picking out the three commands keeps their
        // order, so the comparison also shows that each was passed on once and in the order
        // posted.
        for (int32_t what : window.mainLayer->fReceived) {
            if (what == 3210 || what == 3216 || what == 3217)
                passed.push_back(what);
        }
        EXPECT_EQ(passed, (std::vector<int32_t> { 3216, 3217, 3210 }));
    });
}

} // namespace
