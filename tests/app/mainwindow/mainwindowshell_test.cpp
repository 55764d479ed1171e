// The shell the application installs for scripts, answered by the running main window: the Gorve
// window's state, the timeline's channel refresh and channel commands, and no shell once the
// run ends.
#include "app/librarywindows/gorvewnd.h"
#include "app/mainwindow/mainwindowshell.h"
#include "app/palettes/timelinewnd.h"
#include "scripting/kavo/scriptinterface.h"
#include "tests/app/mainwindow/mainwindowrun.h"

namespace {

using test::MainWindowRun;

} // namespace

TEST_F(MainWindowRun, ScriptsReachTheTimelineAndTheGorveWindowThroughTheInstalledShell)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        ASSERT_EQ(KavoShell::Installed(), &TheMainWindowShell());
        ASSERT_NE(window.timelinePanel, nullptr);
        ScriptInterface si(window.document, nullptr);

        EXPECT_FALSE(TheMainWindowShell().GorveWindowOpen());
        si.OpenGorvePalette();
        ASSERT_NE(window.gorveWindow, nullptr);
        EXPECT_TRUE(TheMainWindowShell().GorveWindowOpen());
        GorveWnd* opened = window.gorveWindow;
        si.OpenGorvePalette();
        EXPECT_EQ(window.gorveWindow, opened) << "an open window stays open";

        const int32_t refreshes = window.timelinePanel->fChannelSelectionRefreshes;
        si.UpdateSelectedChannels();
        EXPECT_EQ(window.timelinePanel->fChannelSelectionRefreshes, refreshes + 1);

        si.NewKeyframe(10042);
        EXPECT_EQ(window.timelinePanel->fLastChannelCommand, 10042);
        si.NewKeyframe(10104);
        EXPECT_EQ(window.timelinePanel->fLastChannelCommand, 10042);
    });
    EXPECT_EQ(KavoShell::Installed(), nullptr);
    ScriptInterface detached(nullptr, nullptr);
    detached.UpdateSelectedChannels();
    detached.OpenGorvePalette();
    EXPECT_FALSE(detached.IsCopyable());
}
