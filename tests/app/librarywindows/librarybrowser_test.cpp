// The library window's folder-browser layout: the zoom tool bar, the path bar and its buttons,
// the folder view below them, and the view's open and import commands reaching the main window.
#include "app/librarywindows/librarylayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/application/kavoprefs.h"
#include "app/librarywindows/librarywnd.h"
#include "framework/core/application/qv_app.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/buttons/qv_shortbutton.h"
#include "framework/gui/widgets/lists/qv_scrollingview.h"
#include "framework/gui/widgets/widgetmetrics.h"
#include "lib_kavo/document/kavodoc.h"
#include "platform/windows/platform_events.h"
#include "tests/app/librarywindows/libraryrun.h"

namespace {

namespace fs = std::filesystem;
using test::TestKavo;

class LibraryBrowser : public test::LibraryRun {
protected:
    void SetUp() override
    {
        LibraryRun::SetUp();
        // The settings are written before the program runs. The library window is marked as
        // closed, so it is OpenAtHeroes that opens it, after the folders have been made.
        WriteSettings({ { "KavoVersion", "4021" }, { "BeginnerMode", "TRUE" }, { "LibraryWnd_Open", "FALSE" } });
        InstallPictures([](const std::string& name) {
            return name == "FolderIcon.png" || name == "DocumentIcon.png" || name == "missing_img.png"
                || name == "AudioIcon.png";
        });
    }

    // The library root with Characters/Heroes and a document in it; the browser opened there.
    LibraryWnd& OpenAtHeroes(TestKavo& app, KavoWnd& window)
    {
        // The folders, the document and the stored current folder all have to be in place before
        // Open, because the view takes its first folder from LibraryCurrentFolder when the window
        // is built.
        fLibrary = UserLibraryFolder(app).Buffer();
        fHeroes = fLibrary + "/Characters/Heroes";
        fs::create_directories(fHeroes);
        test::WriteDocument(fHeroes + "/Robot.velm", "Robot part");
        app.fUserSettings.Set("LibraryCurrentFolder", fHeroes.c_str());
        // This preference chooses the layout when the window is built: false gives the folder
        // browser, true the page.
        KavoPrefs::UseGorveLibrary = false;
        return Open(window);
    }

    static std::vector<std::string> Labels(const QV_LayoutView& bar)
    {
        std::vector<std::string> labels;
        for (int32_t i = 0; i < bar.CountChildren(); ++i) {
            auto* button = dynamic_cast<QV_ShortButton*>(bar.ChildAt(i));
            // A child that is not a short button yields "?", so a wrong bar shows up as a readable
            // difference in the compared lists rather than as a null access.
            labels.push_back(button ? button->fLabel.Buffer() : "?");
        }
        return labels;
    }
    // A click in window coordinates, as a person makes it.
    static void Click(LibraryWnd& library, const QV_Rect& frame)
    {
        // Press and release go through the window procedure at the middle of the frame. A frame
        // from 0 to 40 across, for example, is hit at x = 20. The frame must already be in window
        // coordinates, which is why callers pass it through RectToWindow.
        for (const Platform::NativeEventKind kind : { Platform::NATIVE_MOUSE_DOWN, Platform::NATIVE_MOUSE_UP }) {
            Platform::NativeEvent event;
            event.kind = kind;
            event.x = (frame.left + frame.right) / 2;
            event.y = (frame.top + frame.bottom) / 2;
            event.button = MOUSE_BUTTON_LEFT;
            library.WindowProcedure(event);
        }
    }

    // Both paths stay empty until OpenAtHeroes fills them, since the library root is known only
    // once the program runs.
    std::string fLibrary;
    std::string fHeroes;
};

TEST_F(LibraryBrowser, TheToolBarSitsTopRightThePathBarTopLeftAndTheFolderViewFillsTheRest)
{
    RunApp([&](TestKavo& app, KavoWnd& window) {
        LibraryWnd& library = OpenAtHeroes(app, window);
        // The two layouts exclude each other: in the folder layout the page layer is null and the
        // browser layer exists.
        EXPECT_EQ(library.LibraryKind(), LibraryWnd::kFolderLayout);
        EXPECT_EQ(library.PageLayer(), nullptr);
        ASSERT_NE(library.BrowserLayer(), nullptr);
        LibraryLayer& layer = *library.BrowserLayer();
        EXPECT_EQ(layer.Width(), 400);
        EXPECT_EQ(layer.Height(), 480);

        const QV_LayoutView& tools = *layer.ToolBar();
        ASSERT_EQ(tools.CountChildren(), 2);
        const struct {
            const char* picture;
            const char* tip;
            int32_t message;
        } buttons[] = { { "zoom_out", "Zoom Out", 9303 }, { "zoom_in", "Zoom In", 9304 } };
        for (int32_t i = 0; i < 2; ++i) {
            auto* button = dynamic_cast<QV_Button*>(tools.ChildAt(i));
            ASSERT_NE(button, nullptr);
            // The null check is needed beside the comparison below, because two missing pictures
            // would compare equal.
            EXPECT_NE(button->fImage, nullptr);
            EXPECT_EQ(button->fImage, GetResourceImage(buttons[i].picture));
            EXPECT_STREQ(button->fToolTipText.Buffer(), buttons[i].tip);
            EXPECT_EQ(button->fMessage, buttons[i].message);
        }
        // The bar is placed from the last pixel column. The layer is 400 wide, so its columns run
        // from 0 to 399 and the left edge is 399 less the width of the bar.
        EXPECT_EQ(tools.Frame().left, 399 - tools.Width());
        EXPECT_EQ(tools.Frame().top, 0);
        const int32_t top = StandardWidgetHeight();
        // The scroller begins one standard widget height down, below the two bars, and ends at the
        // inclusive corner 399, 479 of the 400 by 480 layer.
        EXPECT_EQ(layer.Scroller()->Frame(), QV_Rect(0, top, 399, 479));
        EXPECT_EQ(layer.Scroller()->fContent, layer.Folders());

        const FolderView& view = *layer.Folders();
        EXPECT_STREQ(view.CurrentFolder().Buffer(), fHeroes.c_str());
        EXPECT_EQ(view.CountItems(), 1);
        // The column count is kept before the resize, as the check at the end needs the earlier
        // value to compare with.
        const int32_t columns = view.Columns();

        // Wider: the tool bar keeps to the right edge and the grid takes more columns.
        Platform::NativeEvent size;
        size.kind = Platform::NATIVE_SIZE;
        size.x = 800;
        size.y = 480;
        library.WindowProcedure(size);
        EXPECT_EQ(layer.Width(), 800);
        // At a width of 800 the last column is 799, so the same rule as before moves the bar to
        // the right.
        EXPECT_EQ(tools.Frame().left, 799 - tools.Width());
        EXPECT_GT(view.Columns(), columns);
    });
}

TEST_F(LibraryBrowser, ThePathBarRunsFromTheRootsNameToTheFolderAndItsButtonsGoUp)
{
    RunApp([&](TestKavo& app, KavoWnd& window) {
        LibraryWnd& library = OpenAtHeroes(app, window);
        LibraryLayer& layer = *library.BrowserLayer();
        FolderView& view = *layer.Folders();
        ASSERT_NE(layer.PathBar(), nullptr);
        // The first button shows the last part of the library root's path, not the whole path, so
        // the expected label is derived from the folder the program chose.
        const std::string rootName = fs::path(fLibrary).filename().string();
        EXPECT_EQ(Labels(*layer.PathBar()), (std::vector<std::string> { rootName, "Characters", "Heroes" }));
        EXPECT_EQ(library.PathButtonCount(), 3);
        EXPECT_EQ(layer.PathBar()->Frame().left, 0);
        EXPECT_EQ(layer.PathBar()->Frame().top, 0);
        for (int32_t i = 0; i < 3; ++i) {
            auto* button = dynamic_cast<QV_ShortButton*>(layer.PathBar()->ChildAt(i));
            ASSERT_NE(button, nullptr);
            // A button's message is 9350 plus its place in the bar: the root sends 9350,
            // Characters 9351 and Heroes 9352. The window gets the folder back from that offset.
            EXPECT_EQ(button->fMessage, 9350 + i);
        }

        // The last button is the folder shown; one outside the bar is nobody's.
        Click(library, layer.PathBar()->ChildAt(2)->RectToWindow(layer.PathBar()->ChildAt(2)->Bounds()));
        // 9360 would be the button at index 10 of a bar with three. It must be ignored, and the
        // folder shown stays Heroes.
        QV_Message outside(9360);
        library.DispatchMessage(&outside);
        EXPECT_STREQ(view.CurrentFolder().Buffer(), fHeroes.c_str());

        // Pressed, the middle one shows its folder and the bar is built anew under the press.
        Click(library, layer.PathBar()->ChildAt(1)->RectToWindow(layer.PathBar()->ChildAt(1)->Bounds()));
        EXPECT_STREQ(view.CurrentFolder().Buffer(), (fLibrary + "/Characters").c_str());
        EXPECT_EQ(Labels(*layer.PathBar()), (std::vector<std::string> { rootName, "Characters" }));
        // Pending events are run before the next click, so that what the last press left behind is
        // finished while the bar is new.
        test::DrainEvents();
        // The button is fetched from the layer again, because the bar was rebuilt and pointers to
        // the earlier buttons may no longer hold.
        Click(library, layer.PathBar()->ChildAt(0)->RectToWindow(layer.PathBar()->ChildAt(0)->Bounds()));
        EXPECT_STREQ(view.CurrentFolder().Buffer(), fLibrary.c_str());
        EXPECT_EQ(Labels(*layer.PathBar()), (std::vector<std::string> { rootName }));
        // At the root one button is left, and the window's count of valid path messages has to
        // shrink with the bar.
        EXPECT_EQ(library.PathButtonCount(), 1);
    });
}

TEST_F(LibraryBrowser, TheZoomButtonsStepTheIconSizeThroughItsTable)
{
    RunApp([&](TestKavo& app, KavoWnd& window) {
        LibraryWnd& library = OpenAtHeroes(app, window);
        LibraryLayer& layer = *library.BrowserLayer();
        FolderView& view = *layer.Folders();
        // From 64 the step down gives 48 and the step up 96. The ends hold: 32 stays 32 and 128
        // stays 128. A size that is not in the table, such as 40, becomes 64 in either direction.
        const struct {
            int32_t start, what, result;
        } cases[] = { { 64, 9303, 48 },  { 64, 9304, 96 },  { 32, 9303, 32 }, { 128, 9304, 128 },
                      { 40, 9303, 64 },  { 40, 9304, 64 } };
        for (const auto& c : cases) {
            view.SetIconSize(c.start);
            QV_Message zoom(c.what);
            library.DispatchMessage(&zoom);
            EXPECT_EQ(view.IconSize(), c.result) << c.start << " " << c.what;
            int32_t stored = 0;
            // The stored size must match the view after each step, including those at the ends of
            // the table where the size does not change.
            EXPECT_TRUE(app.fUserSettings.FindInt("LibraryIconSize", stored));
            EXPECT_EQ(stored, c.result);
        }
        view.SetIconSize(64);
        // The loop above sent the messages directly. This goes through the second button itself,
        // so it also checks that a click on it reaches the view.
        Click(library, layer.ToolBar()->ChildAt(1)->RectToWindow(layer.ToolBar()->ChildAt(1)->Bounds()));
        EXPECT_EQ(view.IconSize(), 96) << "the Zoom In button";
        EXPECT_EQ(Labels(*layer.PathBar()).size(), 3u) << "the reloaded folder keeps its path bar";
    });
}

TEST_F(LibraryBrowser, TheFolderViewsOpenAndImportCommandsReachTheMainWindow)
{
    RunApp([&](TestKavo& app, KavoWnd& window) {
        LibraryWnd& library = OpenAtHeroes(app, window);
        FolderView& view = *library.BrowserLayer()->Folders();
        ASSERT_EQ(view.CountItems(), 1);
        // Two presses 100 apart on the hand-driven clock count as a double click. The jump of 1000
        // afterwards keeps the first press of the next call from pairing with the last press of
        // this one.
        auto doubleClick = [&] {
            view.MouseDown(20, 20, MOUSE_BUTTON_LEFT, 0, nullptr);
            test::ShellClock() += 100;
            view.MouseDown(20, 20, MOUSE_BUTTON_LEFT, 0, nullptr);
            view.MouseUp(20, 20, MOUSE_BUTTON_LEFT, 0, nullptr);
            test::ShellClock() += 1000;
        };
        // The program may have a document open at this point. It has to be closed, since an open
        // document turns the double click into an import.
        if (window.document)
            window.CloseDocument();
        ASSERT_EQ(window.document, nullptr);
        // With no document open the double click opens the file, so the document takes its path
        // and has the file's single layer.
        doubleClick();
        ASSERT_NE(window.document, nullptr) << "opened (3111)";
        EXPECT_STREQ(window.document->Path().Buffer(), (fHeroes + "/Robot.velm").c_str());
        EXPECT_EQ(window.document->CountLayers(), 1);

        // The same gesture now meets an open document. The path stays as it was and the layer
        // count goes from 1 to 2, which tells an import from opening the file again.
        doubleClick();
        EXPECT_STREQ(window.document->Path().Buffer(), (fHeroes + "/Robot.velm").c_str());
        EXPECT_EQ(window.document->CountLayers(), 2) << "imported into the open document (3126)";
    });
}

} // namespace
