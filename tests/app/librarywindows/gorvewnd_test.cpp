// The Gorve parameters window opened by the main window: its frame and lines, the document it
// follows, and the update notification it keeps to itself.
#include "app/librarywindows/gorvewnd.h"

#include <gtest/gtest.h>

#include "app/exportwindows/audiorecordingwnd.h"
#include "app/mainwindow/kavownd.h"
#include "framework/core/records/qv_message.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/screenquery.h"
#include "framework/gui/widgets/labels/qv_dynamictext.h"
#include "lib_kavo/document/kavodoc.h"
#include "platform/windows/platform_window.h"
#include "tests/app/mainwindow/mainwindowrun.h"

namespace {

using test::MainWindowRun;
using test::TestKavo;

TEST_F(MainWindowRun, TheGorveWindowOpensBesideTheScreenEdgeWithTwoEmptyLines)
{
    // Command 3257 is a toggle: sent with no window open it creates one, and sent again at the end
    // it closes it and clears the main window's pointer.
    RunApp([](TestKavo&, KavoWnd& window) {
        ASSERT_EQ(window.gorveWindow, nullptr);
        Send(window, 3257);
        GorveWnd* gorve = window.gorveWindow;
        ASSERT_NE(gorve, nullptr);
        EXPECT_EQ(test::WindowTitle(gorve), "Gorve Parameters");
        EXPECT_EQ(gorve->fLocationKeyName.Buffer(), std::string("GorveWnd"));
        EXPECT_EQ(gorve->Kind(), 5);
        EXPECT_TRUE(gorve->IsResizable());

        const QV_Rect screen = GetScreenRect();
        int32_t x = 0, y = 0, width = 0, height = 0;
        Platform::NativeClientPosition(gorve->NativeHandle(), &x, &y);
        Platform::NativeClientSize(gorve->NativeHandle(), &width, &height);
        EXPECT_EQ(x, screen.left + 100);
        // The client area is 512 high, so its lower edge lies at screen.bottom - 544 + 512, which
        // is 32 above the bottom of the screen.
        EXPECT_EQ(y, screen.bottom - 544);
        EXPECT_EQ(width, 512);
        EXPECT_EQ(height, 512);

        // MinMaxSize fills both points. The opening size of 512 by 512 lies inside these limits.
        QV_Point minimum, maximum;
        gorve->MinMaxSize(minimum, maximum);
        EXPECT_EQ(minimum.x, 256);
        EXPECT_EQ(minimum.y, 256);
        EXPECT_EQ(maximum.x, 8192);
        EXPECT_EQ(maximum.y, 8192);

        ASSERT_EQ(gorve->CountLayers(), 1);
        GorveLayer* layer = gorve->Layer();
        // Layers are counted from 1 here: the window has one layer, and it is found at index 1.
        ASSERT_EQ(gorve->LayerAt(1), layer);
        for (QV_DynamicText* line : layer->fLines) {
            ASSERT_NE(line, nullptr);
            EXPECT_STREQ(line->fText.Buffer(), "");
            // The lines are empty, so this width cannot come from their text. It has to be
            // reserved, and it matches the opening width of the window.
            EXPECT_GE(line->PreferredSize().x, 512);
            EXPECT_EQ(line->Parent(), layer->fColumn);
        }
        EXPECT_EQ(layer->fColumn->Spacing(), 8);

        Send(window, 3257);
        EXPECT_EQ(window.gorveWindow, nullptr) << "the command closes it again";
    });
}

TEST_F(MainWindowRun, TheGorveWindowFollowsTheDocumentAndKeepsUpdatesToItself)
{
    RunApp([](TestKavo&, KavoWnd& window) {
        // The document is closed first so that the window opens with none, the case in which both
        // it and its layer must hold null.
        window.CloseDocument();
        ASSERT_EQ(window.document, nullptr);
        Send(window, 3257);
        GorveWnd* gorve = window.gorveWindow;
        ASSERT_NE(gorve, nullptr);
        EXPECT_EQ(gorve->Document(), nullptr);
        EXPECT_EQ(gorve->Layer()->fDocument, nullptr);

        window.NewDocument();
        ASSERT_NE(window.document, nullptr);
        // The window stays open while the document arrives, so the new pointer must be pushed to
        // it. The layer keeps a pointer of its own, which has to follow as well.
        EXPECT_EQ(gorve->Document(), window.document);
        EXPECT_EQ(gorve->Layer()->fDocument, window.document);

        // Passed on, 1006 would reach the owner, which sends it to every palette it has.
        Send(window, 3256);
        // The recording window serves as the witness: its update counter shows whether a 1006
        // reached the other palettes.
        ASSERT_NE(window.recordingWindow, nullptr);
        const int32_t updates = window.recordingWindow->fUpdates;
        QV_Message update(1006);
        // The message is given straight to the Gorve window. An unchanged counter means it stopped
        // there.
        gorve->DispatchMessage(&update);
        EXPECT_EQ(window.recordingWindow->fUpdates, updates) << "1006 is not passed on";
        Send(window, 1006);
        // This is the counter-check: the same message sent to the owner does raise the counter, so
        // the equality above was no accident of a counter that stands still.
        EXPECT_GT(window.recordingWindow->fUpdates, updates) << "the owner does pass it";
        EXPECT_EQ(gorve->Document(), window.document);
    });
}

} // namespace
