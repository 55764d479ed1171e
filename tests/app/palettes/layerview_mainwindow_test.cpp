// The layer tree view inside a running main window: a visibility toggle also refreshes the
// main window's timeline directly.
#include <vector>

#include "app/palettes/layerview.h"
#include "app/palettes/timelinewnd.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/widgets/lists/qv_scrollingview.h"
#include "tests/app/mainwindow/mainwindowrun.h"

namespace {

using test::MainWindowRun;

// Notes the code of each message and then lets the real timeline handle it, so the panel still
// behaves as usual while the test watches what the view sends.
class RecordingTimeline : public TimelineWnd {
public:
    using TimelineWnd::TimelineWnd;
    void HandleMessage(QV_Message* message) override
    {
        if (message)
            fWhats.push_back(message->fWhat);
        TimelineWnd::HandleMessage(message);
    }
    std::vector<int32_t> fWhats;
};

} // namespace

TEST_F(MainWindowRun, TheVisibilityBoxAlsoRefreshesTheTimeline)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        KavoDoc document;
        MeshLayer* layer = new MeshLayer;
        document.AddLayer(layer);
        document.SetSelLayer(layer);
        RecordingTimeline timeline(&window, &document);
        TimelineWnd* shown = window.timelinePanel;
        // The view reaches the timeline through the window's pointer, so the recorder has to take
        // the panel's place before the first press.
        window.timelinePanel = &timeline;

        QV_ScrollingView scroller(200, 150, QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);
        auto* view = new LayerView(&scroller);
        scroller.fContent = view;
        scroller.fViewport->AddChild(view);
        view->SetDocument(&document);
        // The box begins at the margin, so two pixels further is inside it. The document has one
        // layer, which puts half a row height in the middle of its row.
        const int32_t eyeX = view->Margin() + 2;
        view->MouseDown(eyeX, view->RowHeight() / 2, MOUSE_BUTTON_LEFT, 0, nullptr);
        EXPECT_FALSE(layer->IsVisible());
        EXPECT_EQ(timeline.fWhats, std::vector<int32_t>{ 1006 });
        // The layer is hidden by now, so alt shows it instead of making a solo, and the timeline
        // is told a second time.
        view->MouseDown(eyeX, view->RowHeight() / 2, MOUSE_BUTTON_LEFT, MODIFIER_ALT, nullptr);
        EXPECT_TRUE(layer->IsVisible());
        EXPECT_EQ(timeline.fWhats, (std::vector<int32_t>{ 1006, 1006 }));

        timeline.fWhats.clear();
        view->MouseDown(view->Width() - 4, view->RowHeight() / 2, MOUSE_BUTTON_LEFT, 0, nullptr);
        view->MouseUp(view->Width() - 4, view->RowHeight() / 2, MOUSE_BUTTON_LEFT, 0, nullptr);
        EXPECT_TRUE(timeline.fWhats.empty()) << "only the visibility box tells it";
        // The recorder is a local object. The window gets its own panel back before the recorder
        // is destroyed, or it would keep a dangling pointer.
        window.timelinePanel = shown;
        view->SetDocument(nullptr);
        EXPECT_TRUE(test::ShellAlerts::Current().shown.empty()) << "every picture was found";
    });
}
