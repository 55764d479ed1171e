// The main window: start-up, first run, recovery, documents, saving, recent files, autosave,
// palettes and closing, each through whole runs of the application.
#include "app/mainwindow/kavownd.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "app/application/kavoprefs.h"
#include "app/help/welcomescreen.h"
#include "app/librarywindows/librarywnd.h"
#include "app/mainlayer/mainlayer.h"
#include "app/palettes/layerwnd.h"
#include "app/palettes/stylewnd.h"
#include "app/palettes/timelinewnd.h"
#include "app/palettes/toolwnd.h"
#include "framework/core/application/qv_framework.h"
#include "framework/core/streams/qv_filestream.h"
#include "framework/graphics/imagefiles/pngwriter.h"
#include "framework/gui/docking/qv_dockingwnd.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_menubar.h"
#include "lib_kavo/draw/xgraphics.h"
#include "scripting/kavo/kavoscript.h"
#include "scripting/kavo/kavoview.h"
#include "framework/gui/shellstate.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "platform/media/platform_moviewriter.h"
#include "platform/system/platform_process.h"
#include "platform/windows/platform_events.h"
#include "platform/windows/platform_window.h"
#include "tests/app/mainwindow/mainwindowrun.h"

namespace {

namespace fs = std::filesystem;
using test::kTitle;
using test::MainWindowRun;
using test::ReadFile;
using test::TestKavo;
using test::WindowTitle;
using test::WriteDocument;
using test::WriteFile;


// Two starts share one set of settings files. The first finds no BeginnerMode key and asks; it
// writes the answer to the user file, so the second start finds the key and stays silent.
TEST_F(MainWindowRun, TheFirstRunAsksForTheInterfaceOnceAndKeepsTheAnswer)
{
    // Leaving BeginnerMode out is what brings up the question. Tests further down that write
    // settings of their own and want a quiet start include the key.
    WriteSettings({ { "KavoVersion", "4021" } });
    // An answer is the zero-based index of the button to press, so 1 picks "Standard Mode" and the
    // stored value becomes FALSE.
    Alerts().answers = { 1 };
    RunApp([](TestKavo&, KavoWnd&) { EXPECT_FALSE(KavoGlobals::BeginnerMode); });
    ASSERT_FALSE(Alerts().shown.empty());
    const test::ShellAlerts::Shown& question = Alerts().shown[0];
    EXPECT_EQ(question.kind, 3);
    EXPECT_EQ(question.message, "Choose your user interface:");
    EXPECT_EQ(question.buttons, (std::vector<std::string> { "Beginner Mode", "Standard Mode" }));
    EXPECT_EQ(Value(UserFile(), "BeginnerMode"), "FALSE");

    // Only the record of alerts is emptied. The settings on disk stay as the first run left them,
    // which is what the second run has to read.
    Alerts().shown.clear();
    RunApp([](TestKavo&, KavoWnd&) { EXPECT_FALSE(KavoGlobals::BeginnerMode); });
    EXPECT_TRUE(Alerts().shown.empty()) << "the next start does not ask";
}

// The first run checks what happens when the palette and library keys are absent, the second what
// happens when they are set to FALSE.
TEST_F(MainWindowRun, StartupOpensThePalettesTheLibraryAndADocument)
{
    // The checks run inside the callback because the windows exist only while the application
    // runs. A failed ASSERT in it leaves only the callback, so the code after RunApp still
    // executes.
    RunApp([](TestKavo& app, KavoWnd& window) {
        // The application's member, the accessor function and the global pointer must all lead to
        // the same window, since code may reach it by any of the three.
        EXPECT_EQ(app.mainWindow, &window);
        EXPECT_EQ(TheMainWindow(), &window);
        EXPECT_EQ(::MainWindow, &window);
        ASSERT_NE(window.mainLayer, nullptr);
        EXPECT_EQ(window.LayerAt(1), window.mainLayer);
        // The element type is spelled out so that the palette pointers convert to their common
        // docking base and one loop can check them all.
        for (QV_DockingView* panel : std::initializer_list<QV_DockingView*> { window.toolPanel, window.layerPanel,
                                                                             window.timelinePanel, window.stylePanel }) {
            ASSERT_NE(panel, nullptr);
            EXPECT_FALSE(panel->IsFloating()) << "a palette without a key docks";
            EXPECT_EQ(panel->DockLayer(), window.mainLayer);
        }
        EXPECT_NE(window.libraryWindow, nullptr) << "a missing LibraryWnd_Open opens the library";
        ASSERT_NE(window.document, nullptr);
        EXPECT_EQ(window.mainLayer->Document(), window.document);
        EXPECT_EQ(window.toolPanel->Document(), window.document);
        EXPECT_EQ(window.CountTimers(), 1) << "the autosave timer";
        EXPECT_EQ(WelcomeScreensShown(), 1);
        // Splash and About box are recorded in the same list and told apart by their timeout: the
        // start adds a 3, then command -1009 adds a 0 behind it.
        EXPECT_EQ(AboutWindows().timeouts, (std::vector<int32_t> { 3 })) << "the splash";
        Send(window, -1009);
        EXPECT_EQ(AboutWindows().timeouts.back(), 0) << "the About box";
        EXPECT_EQ(WindowTitle(&window), "Untitled.velm - " + kTitle);
    });
    // Read after the run has ended, because the palette keys reach the user file only then.
    // Neither key was set by this test; the docked state itself produced TRUE.
    EXPECT_EQ(Value(UserFile(), "ToolWnd_Docked"), "TRUE");
    EXPECT_EQ(Value(UserFile(), "TimelineWnd_Docked"), "TRUE");

    // A FALSE in StyleWnd_Docked still creates the palette, only floating, while a FALSE in
    // LibraryWnd_Open means that no library window is made at all.
    WriteSettings({ { "KavoVersion", "4021" }, { "BeginnerMode", "TRUE" }, { "LibraryWnd_Open", "FALSE" },
                    { "WelcomeScreen", "FALSE" }, { "StyleWnd_Docked", "FALSE" } });
    RunApp([](TestKavo&, KavoWnd& window) {
        EXPECT_EQ(window.libraryWindow, nullptr);
        EXPECT_EQ(WelcomeScreensShown(), 0);
        ASSERT_NE(window.stylePanel, nullptr);
        EXPECT_TRUE(window.stylePanel->IsFloating());
    });
}

// Three starts cover the three cases: no start-up file, a start-up file in the program folder, and
// a setting that names none although the file is there.
TEST_F(MainWindowRun, TheStartupDocumentOpensAsUntitledAndAnEmptyChoiceGivesANewOne)
{
    RunApp([](TestKavo&, KavoWnd& window) {
        ASSERT_NE(window.document, nullptr);
        EXPECT_STREQ(window.document->Name().Buffer(), "Untitled.velm");
        ASSERT_EQ(window.document->CountLayers(), 1);
        EXPECT_STREQ(window.document->Layer(0)->Name(), "Layer 1");
    });

    // The run above found nothing in this folder and built a new document. From here on the file
    // exists for both remaining runs.
    fs::create_directories(fRoot + "/program/Startup");
    WriteDocument(fRoot + "/program/Startup/StartupFile.velm", "From startup");
    RunApp([](TestKavo&, KavoWnd& window) {
        ASSERT_NE(window.document, nullptr);
        // The content comes from the file but the path stays empty, so a later Save asks for a
        // name instead of overwriting the start-up document.
        EXPECT_STREQ(window.document->Path().Buffer(), "");
        EXPECT_STREQ(window.document->Name().Buffer(), "Untitled.velm");
        EXPECT_EQ(window.document->CurFrame(), 0);
        EXPECT_STREQ(window.document->Layer(0)->Name(), "From startup");
        EXPECT_TRUE(window.recentFiles[0].IsEmpty()) << "the start-up document never enters";
    });

    // StartupFile.velm is still on disk, so the empty key alone must suppress it. If it were
    // opened after all, the layer would be called "From startup" and not "Layer 1".
    WriteSettings({ { "KavoVersion", "4021" }, { "BeginnerMode", "TRUE" }, { "StartupFile", "" } });
    RunApp([](TestKavo&, KavoWnd& window) {
        ASSERT_NE(window.document, nullptr);
        EXPECT_STREQ(window.document->Layer(0)->Name(), "Layer 1");
    });
}

// Pins the values a document gets when no file supplies them. A changed default shows up here
// first.
TEST_F(MainWindowRun, ANewDocumentTakesTheProjectDefaults)
{
    RunApp([](TestKavo&, KavoWnd& window) {
        KavoDoc* doc = window.document;
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->Width(), 720);
        EXPECT_EQ(doc->Height(), 534);
        EXPECT_FLOAT_EQ(doc->Fps(), 24.0f);
        EXPECT_EQ(doc->StartFrame(), 1);
        EXPECT_EQ(doc->EndFrame(), 240);
        EXPECT_EQ(doc->BackCol().r, 234);
        EXPECT_EQ(doc->BackCol().b, 234);
        EXPECT_TRUE(doc->Allow3D());
        // The cast also checks the kind of the first layer: a layer of another class gives null
        // and ends the checks before its fields are read.
        auto* layer = dynamic_cast<MeshLayer*>(doc->Layer(0));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(doc->fSelLayer, layer);
        // Noise sizes are stored relative to the document height, not in pixels: 6 pixels of 534
        // give about 0.0112 and 48 give about 0.0899. A different default height would change
        // both.
        EXPECT_FLOAT_EQ(layer->fNoiseAmp, 6.0f / 534.0f);
        EXPECT_FLOAT_EQ(layer->fNoiseScale, 48.0f / 534.0f);
        EXPECT_TRUE(layer->HasScaleCompensation());
        // The shadow and shading values are animated channels, so they are read at a frame, here
        // frame 0.
        EXPECT_FLOAT_EQ(layer->fShadowOffset.GetValue(0), 1.0f / 30.0f);
        EXPECT_FLOAT_EQ(layer->fShadowBlur.GetValue(0), 1.0f / 60.0f);
        EXPECT_FLOAT_EQ(layer->fShadingOffset.GetValue(0), 1.0f / 30.0f);
        EXPECT_FLOAT_EQ(layer->fShadingBlur.GetValue(0), 1.0f / 15.0f);
        // Applying the defaults must not count as an edit, or closing an untouched new document
        // would ask about saving.
        EXPECT_FALSE(doc->fDirty);
    });
}

// The steps build on each other: each one starts with the document and the recent list that the
// step before left behind.
TEST_F(MainWindowRun, OpeningFollowsLinksAndReportsMissingAndBrokenFiles)
{
    WriteDocument(File("real.velm"));
    fs::create_symlink(File("real.velm"), File("link.velm"));
    WriteFile(File("broken.velm"), "garbage text\n");
    RunApp([this](TestKavo&, KavoWnd& window) {
        Send(window, 3111, File("link.velm").c_str());
        ASSERT_NE(window.document, nullptr);
        EXPECT_STREQ(window.document->Layer(0)->Name(), "Drawn");
        // The content is read through the link, but the recent list and the title keep the name
        // the user opened, not the link's target.
        EXPECT_STREQ(window.recentFiles[0].Buffer(), File("link.velm").c_str());
        EXPECT_EQ(WindowTitle(&window), "link.velm - " + kTitle);

        // Existence is checked before the current document is closed, so a wrong path costs the
        // user nothing but an alert.
        Send(window, 3111, File("missing.velm").c_str());
        EXPECT_EQ(Alerts().shown.back().message, "The file does not exist.");
        EXPECT_NE(window.document, nullptr) << "nothing was closed";

        // Here the file exists, so the current document is closed before reading starts. When
        // reading then fails there is nothing to return to, and the window is left empty with the
        // bare title.
        Send(window, 3111, File("broken.velm").c_str());
        EXPECT_EQ(window.document, nullptr);
        EXPECT_EQ(Alerts().shown.back().message, "Could not open file.");
        EXPECT_EQ(Alerts().shown.back().detail, "Error details:");
        // The third text of the alert carries the reader's own message, which quotes the offending
        // input. The check looks for a word of it and not for the full wording.
        EXPECT_NE(Alerts().shown.back().third.find("garbage"), std::string::npos) << Alerts().shown.back().third;
        EXPECT_EQ(WindowTitle(&window), kTitle);

        // Send passes just a command and a path, so the message is built by hand to add the
        // template flag.
        QV_Message open(3111);
        open.Set("path", File("real.velm").c_str());
        open.Set("template", true);
        window.DispatchMessage(&open);
        ASSERT_NE(window.document, nullptr);
        EXPECT_STREQ(window.document->Name().Buffer(), "Untitled.velm");
        EXPECT_STREQ(window.document->Path().Buffer(), "");
        // The first slot still holds the link from the first step, which shows that opening
        // real.velm as a template did not push it down.
        EXPECT_STREQ(window.recentFiles[0].Buffer(), File("link.velm").c_str()) << "a template is not recent";
    });
}

// A path on the command line replaces the start-up document even when it leads nowhere: the result
// is an empty window, not an untitled document. Comparing the whole list of messages also rules
// out a second alert.
TEST_F(MainWindowRun, ACommandLinePathThatNamesNoFileLeavesNoDocument)
{
    RunApp([](TestKavo&, KavoWnd& window) { EXPECT_EQ(window.document, nullptr); },
           (fRoot + "/files/nothing.velm").c_str());
    EXPECT_EQ(Alerts().Messages(), (std::vector<std::string> { "The file does not exist." }));
}

// The clip is made on the spot with known figures, 16 by 12 pixels, 25 frames a second and 7
// frames, so each document value can be traced to one of them.
TEST_F(MainWindowRun, AMovieBecomesADocumentOfItsSizeRateAndLength)
{
    Platform::MovieWriterSetup setup;
    setup.encoder = "rawvideo";
    setup.width = 16;
    setup.height = 12;
    setup.timeScale = 25;
    {
        // The block ends the writer's life before the application opens the clip.
        Platform::MovieWriter writer;
        ASSERT_EQ(writer.Open(File("clip.avi").c_str(), setup), 0);
        // Four bytes a pixel: 16 * 12 * 4 makes 768 bytes for the frame, and 16 * 4 makes a row
        // stride of 64. The same grey picture is added seven times because only the count matters.
        std::vector<uint8_t> frame(16 * 12 * 4, 128);
        for (int k = 0; k < 7; ++k)
            ASSERT_TRUE(writer.AddFrame(frame.data(), 16 * 4));
        ASSERT_TRUE(writer.Finish());
    }
    fs::create_directories(fRoot + "/program/scripts/tool");
    // The smallest script that can be loaded as this tool. It has to be in place before the run
    // starts, as the opened movie is expected to activate it by name.
    WriteFile(fRoot + "/program/scripts/tool/QV_VideoTracking.lua",
              "ScriptName = \"QV_VideoTracking\"\nQV_VideoTracking = {}\n"
              "function QV_VideoTracking:IsBeginnerScript() return true end\n");
    // QuickTimeAvailable is a global that outlives the run, so its value is kept here and put back
    // after the run for the tests that follow.
    const bool movies = QuickTimeAvailable;
    QuickTimeAvailable = true;
    RunApp([this](TestKavo&, KavoWnd& window) {
        Send(window, 3111, File("clip.avi").c_str());
        KavoDoc* doc = window.document;
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->Width(), 16);
        EXPECT_EQ(doc->Height(), 12);
        EXPECT_FLOAT_EQ(doc->Fps(), 25.0f);
        // Frames count from 1, so a movie of 7 frames ends at frame 7 and not at 6.
        EXPECT_EQ(doc->StartFrame(), 1);
        EXPECT_EQ(doc->EndFrame(), 7);
        ASSERT_EQ(doc->CountLayers(), 1);
        EXPECT_NE(dynamic_cast<ImageLayer*>(doc->Layer(0)), nullptr);
        EXPECT_STREQ(doc->Layer(0)->Name(), "clip.avi");
        // The document extension is added behind the movie's own instead of replacing it, and the
        // path stays empty: a Save must not have the movie file as its target.
        EXPECT_STREQ(doc->Name().Buffer(), "clip.avi.velm");
        EXPECT_STREQ(doc->Path().Buffer(), "");
        ASSERT_NE(window.mainLayer->fActiveTool, nullptr) << "the video tracking tool is active";
        // The tool is recorded twice, as the main layer's active tool and by name in the document,
        // and the two must agree.
        EXPECT_STREQ(window.mainLayer->fActiveTool->fTableName.Buffer(), "QV_VideoTracking");
        EXPECT_STREQ(doc->fCurrentTool.Buffer(), "QV_VideoTracking");
        EXPECT_TRUE(window.recentFiles[0].IsEmpty()) << "a movie never enters the recent files";
    });
    QuickTimeAvailable = movies;
}

// One document goes through the three answers in turn: Cancel keeps it, Yes with a save that fails
// keeps it too, and No lets it go.
TEST_F(MainWindowRun, ClosingAChangedDocumentAsksAndAFailedSaveKeepsIt)
{
    RunApp([this](TestKavo&, KavoWnd& window) {
        ASSERT_NE(window.document, nullptr);
        window.document->SetDirty();
        // Answers follow the button order Yes, No, Cancel, so 2 is Cancel.
        Alerts().answers = { 2 };
        Send(window, 3112);
        ASSERT_NE(window.document, nullptr) << "Cancel keeps it";
        const test::ShellAlerts::Shown& question = Alerts().shown.back();
        EXPECT_EQ(question.kind, 2);
        EXPECT_EQ(question.message, "Save changes to this document?");
        EXPECT_EQ(question.buttons, (std::vector<std::string> { "Yes", "No", "Cancel" }));

        // Yes on a document whose folder is gone: the save fails and the document stays.
        window.document->SetPath((fRoot + "/gone/film.velm").c_str());
        window.document->SetDirty();
        Alerts().answers = { 0 };
        Send(window, 3112);
        ASSERT_NE(window.document, nullptr);
        // The failed save must leave the document marked as changed. The next close command relies
        // on that: a clean document would not bring up the question that the answer 1 is meant
        // for.
        EXPECT_TRUE(window.document->fDirty);
        // The last alert is now the save failure, shown after the question about saving was
        // answered.
        EXPECT_EQ(Alerts().shown.back().message, "The document wasn't saved properly.");

        Alerts().answers = { 1 };
        Send(window, 3112);
        EXPECT_EQ(window.document, nullptr) << "No closes";
        EXPECT_EQ(WindowTitle(&window), kTitle);
    });
}

TEST_F(MainWindowRun, SavingWritesTheCommentAndAFailureKeepsTheOldFile)
{
    RunApp([this](TestKavo&, KavoWnd& window) {
        ASSERT_NE(window.document, nullptr);
        // The name is given without an extension; the save command adds .velm, and path, recent
        // entry and title all use the completed name.
        Send(window, 3114, File("film").c_str());
        ASSERT_STREQ(window.document->Path().Buffer(), File("film.velm").c_str());
        const std::string saved = ReadFile(File("film.velm"));
        EXPECT_NE(saved.find("### Created in Kavo version 8.2, "), std::string::npos);
        EXPECT_FALSE(window.document->fDirty);
        EXPECT_STREQ(window.recentFiles[0].Buffer(), File("film.velm").c_str());
        EXPECT_EQ(WindowTitle(&window), "film.velm - " + kTitle);

        // A folder where the temporary file would go makes the save fail.
        fs::create_directories(File("film.velm") + ".tmp");
        fs::create_directories(File("film.velm") + ".new");
        // The target itself is turned into a folder as well, so neither a write beside it nor a
        // direct write to its name can succeed.
        fs::remove(File("film.velm"));
        fs::create_directories(File("film.velm"));
        // The first save cleared the flag, so it is set again here to show that the failing save
        // does not clear it.
        window.document->SetDirty();
        Send(window, 3113);
        EXPECT_TRUE(window.document->fDirty);
        EXPECT_EQ(Alerts().shown.back().message, "The document wasn't saved properly.");
        EXPECT_EQ(Alerts().shown.back().detail,
                  "The file may be marked read-only, or you may be trying to save to a read-only disk.");
    });
}

// Save As may take over the new path and name only once the file is written. After a failure a
// plain Save must still lead to first.velm, and the title must say so.
TEST_F(MainWindowRun, AFailedSaveAsKeepsThePathAndNameItHad)
{
    RunApp([this](TestKavo&, KavoWnd& window) {
        ASSERT_NE(window.document, nullptr);
        Send(window, 3114, File("first.velm").c_str());
        window.document->SetDirty();
        // The parent folders are never created, so the file cannot be opened for writing.
        Send(window, 3114, (fRoot + "/no/such/folder/second.velm").c_str());
        EXPECT_STREQ(window.document->Path().Buffer(), File("first.velm").c_str());
        EXPECT_STREQ(window.document->Name().Buffer(), "first.velm");
        EXPECT_TRUE(window.document->fDirty);
        EXPECT_EQ(WindowTitle(&window), "first.velm - " + kTitle);
    });
}

// A plain TEST without the fixture: the function works on text alone and needs no application and
// no files.
TEST(KavoWndExtension, TheSaveCommandsEndInVelmAndOnlyTheFileNameCounts)
{
    // Another extension is replaced and an existing .velm is kept in whatever case it has. A dot
    // in a folder name does not count, so "my.docs/film" gets the extension appended. A leading
    // dot starts a name and not an extension, so ".hidden" becomes ".hidden.velm", while a bare
    // ".velm" stays as it is.
    const struct {
        const char* path;
        const char* saved;
    } cases[] = {
        { "film.txt", "film.velm" },
        { "film", "film.velm" },
        { "film.VELM", "film.VELM" },
        { "film.velm", "film.velm" },
        { "my.docs/film", "my.docs/film.velm" },
        { "/a.b/c.d/film.kavo", "/a.b/c.d/film.velm" },
        { "film.", "film.velm" },
        { "/tmp/.velm", "/tmp/.velm" },
        { "/tmp/.hidden", "/tmp/.hidden.velm" },
    };
    for (const auto& c : cases)
        EXPECT_STREQ(WithDocumentExtension(c.path).Buffer(), c.saved) << c.path;
}

TEST_F(MainWindowRun, SaveAsWithoutAPathProposesTheNameInTheDocumentsFolder)
{
    WriteDocument(File("old.kavo"));
    RunApp([this](TestKavo&, KavoWnd& window) {
        Send(window, 3111, File("old.kavo").c_str());
        // Queued in advance: this is the path the dialog hands back when the command opens it.
        Dialogs().answers = { File("chosen.velm") };
        // Without a path the command has to ask. The tests above pass one and so skip the dialog.
        Send(window, 3114);
        ASSERT_EQ(Dialogs().requests.size(), 1u);
        EXPECT_EQ(Dialogs().requests[0].kind, Platform::FILE_DIALOG_SAVE);
        EXPECT_EQ(Dialogs().requests[0].title, "Save As");
        EXPECT_EQ(Dialogs().requests[0].fileName, "old.velm");
        EXPECT_EQ(Dialogs().requests[0].initialFolder, fRoot + "/files");
        ASSERT_NE(window.document, nullptr);
        EXPECT_STREQ(window.document->Path().Buffer(), File("chosen.velm").c_str());
        EXPECT_TRUE(fs::exists(File("chosen.velm")));

        // An untitled document's Save asks through the same dialog.
        Send(window, 3110);
        // The new document from command 3110 has no path, so even a plain Save must ask. Only the
        // number of requests is checked here.
        Send(window, 3113);
        EXPECT_EQ(Dialogs().requests.size(), 2u);
    });
}

// Six files compete for five places, and one of them is opened twice to show that it moves up
// instead of being listed again.
TEST_F(MainWindowRun, RecentFilesKeepOneEntryPerFileAndDropTheOldest)
{
    for (const char* name : { "a.velm", "b.velm", "c.velm", "d.velm", "e.velm", "f.velm" })
        WriteDocument(File(name));
    RunApp([this](TestKavo&, KavoWnd& window) {
        Send(window, 3111, File("a.velm").c_str());
        Send(window, 3111, File("b.velm").c_str());
        // Opening a again puts it before b and adds no third entry, which is why slot 2 is still
        // empty below.
        Send(window, 3111, File("a.velm").c_str());
        EXPECT_STREQ(window.recentFiles[0].Buffer(), File("a.velm").c_str());
        EXPECT_STREQ(window.recentFiles[1].Buffer(), File("b.velm").c_str());
        EXPECT_TRUE(window.recentFiles[2].IsEmpty());
        // The keys count from one and the array from zero, so RecentFile3 belongs to
        // recentFiles[2].
        EXPECT_EQ(Value(UserFile(), "RecentFile3"), "<missing>") << "empty slots are not written";
        // The list grows from a, b to c, a, b and so on until f arrives: f, e, d, c, a. That
        // pushes b out of the last place.
        for (const char* name : { "c.velm", "d.velm", "e.velm", "f.velm" })
            Send(window, 3111, File(name).c_str());
        EXPECT_STREQ(window.recentFiles[0].Buffer(), File("f.velm").c_str());
        // a, b and a again, then four more: b, the oldest, has gone.
        EXPECT_STREQ(window.recentFiles[4].Buffer(), File("a.velm").c_str());
        for (int i = 0; i < KavoWnd::kRecentFileCount; ++i)
            EXPECT_STRNE(window.recentFiles[i].Buffer(), File("b.velm").c_str());
        // Menu commands start at 3300 for slot 0, and the label shows the file name without its
        // folder.
        EXPECT_STREQ(window.mainLayer->fRecentMenu->ItemLabel(3300).Buffer(), "f.velm") << "the menu follows";

        // 3304 is 3300 plus 4, so it opens the last slot, which holds a. Opening it moves a back
        // to the front, and that order is what the user file and the next start must show.
        Send(window, 3304);
        EXPECT_STREQ(window.document->Path().Buffer(), File("a.velm").c_str()) << "recent file 5";
        EXPECT_STREQ(window.recentFiles[0].Buffer(), File("a.velm").c_str());
    });
    EXPECT_EQ(Value(UserFile(), "RecentFile1"), File("a.velm"));
    RunApp([this](TestKavo&, KavoWnd& window) {
        EXPECT_STREQ(window.recentFiles[0].Buffer(), File("a.velm").c_str()) << "read at the next start";
    });
}

// Each row of the table is a whole run with one obstacle at most. The bone tools block the
// autosave on frame 0 alone, so they appear with frame 1 as well, and frame 0 appears with another
// tool.
TEST_F(MainWindowRun, AutosaveWritesEveryThirtySecondsOnlyWhenNothingStandsInTheWay)
{
    const struct {
        const char* name;
        bool document;
        bool autoSave;
        bool playing;
        bool busy;
        int32_t frame;
        const char* tool;
        bool written;
    } cases[] = {
        { "a document at rest", true, true, false, false, 1, "", true },
        { "no document", false, true, false, false, 1, "", false },
        { "autosave off", true, false, false, false, 1, "", false },
        { "playing", true, true, true, false, 1, "", false },
        { "a render window runs", true, true, false, true, 1, "", false },
        { "frame 0 with the bone tool", true, true, false, false, 0, "QV_ManipulateBones", false },
        { "frame 0 with bone strength", true, true, false, false, 0, "QV_BoneStrength", false },
        { "frame 1 with the bone tool", true, true, false, false, 1, "QV_ManipulateBones", true },
        { "frame 0 with another tool", true, true, false, false, 0, "QV_TransformPoints", true },
    };
    for (const auto& c : cases) {
        RunApp([&](TestKavo&, KavoWnd& window) {
            // A normal start brings a document along, so the row without one has to close it
            // first.
            if (!c.document)
                Send(window, 3112);
            KavoPrefs::AutoSave = c.autoSave;
            window.mainLayer->fPlaying = c.playing;
            window.busy = c.busy;
            if (window.document) {
                window.document->SetCurFrame(c.frame);
                window.document->fCurrentTool = c.tool;
            }
            // Two steps pin down the interval: nothing may exist after 29 seconds, and the file is
            // due when the thirtieth has passed.
            Advance(29.0f);
            EXPECT_FALSE(fs::exists(AutosaveFile())) << c.name;
            Advance(1.0f);
            EXPECT_EQ(fs::exists(AutosaveFile()), c.written) << c.name;
            if (c.written) {
                EXPECT_NE(ReadFile(AutosaveFile()).find("### Autosave"), std::string::npos);
                EXPECT_FALSE(fs::exists(AutosaveFile() + ".tmp")) << "written beside and put in place";
            }
            // The obstacles are removed before the run ends so that closing meets a window at
            // rest. AutoSave is a static preference and would otherwise carry over into the next
            // row.
            window.mainLayer->fPlaying = false;
            window.busy = false;
            KavoPrefs::AutoSave = true;
        });
        // This also prepares the next row, whose check at 29 seconds relies on no file being left
        // over.
        EXPECT_FALSE(fs::exists(AutosaveFile())) << "a normal end deletes it: " << c.name;
    }
}

// A normal end deletes the autosave, so finding one at the start means that the last run did not
// end normally. The test answers the offer once with Yes and once with No.
TEST_F(MainWindowRun, RecoveryOpensTheAutosaveAsARecoveredFileWithoutPath)
{
    // Both files are present and the second is also named on the command line, so the layer name
    // tells which of them was opened. An accepted recovery wins over the given path.
    WriteDocument(AutosaveFile(), "Saved by autosave");
    WriteDocument(File("given.velm"), "Given");
    Alerts().answers = { 0 };
    RunApp(
        [](TestKavo&, KavoWnd& window) {
            const test::ShellAlerts::Shown& question = Alerts().shown.at(0);
            EXPECT_EQ(question.kind, 1);
            EXPECT_EQ(question.message, "It appears that a file was not properly saved last time.");
            EXPECT_EQ(question.detail, "Would you like to recover it?");
            EXPECT_EQ(question.buttons, (std::vector<std::string> { "Yes", "No" }));
            ASSERT_NE(window.document, nullptr);
            EXPECT_STREQ(window.document->Layer(0)->Name(), "Saved by autosave");
            EXPECT_STREQ(window.document->Name().Buffer(), "Recovered File.velm");
            // With no path a Save has to ask for a name, so the recovered work is not saved into
            // the autosave file, which is soon deleted.
            EXPECT_STREQ(window.document->Path().Buffer(), "");
            EXPECT_EQ(WindowTitle(&window), "Recovered File.velm - " + kTitle);
            // The autosave goes at the next normal end: it must not be offered as a recent file.
            EXPECT_TRUE(window.recentFiles[0].IsEmpty());
        },
        File("given.velm").c_str());

    // The first run ended normally and removed the autosave, so it is written again for the second
    // round.
    WriteDocument(AutosaveFile(), "Saved by autosave");
    // A fresh record drops the alerts and answers of the first round, so that the 1 below answers
    // the new question with No.
    Alerts() = test::ShellAlerts();
    Alerts().answers = { 1 };
    RunApp(
        [this](TestKavo&, KavoWnd& window) {
            ASSERT_NE(window.document, nullptr);
            EXPECT_STREQ(window.document->Layer(0)->Name(), "Given");
            EXPECT_TRUE(fs::exists(AutosaveFile())) << "declining leaves the file";
        },
        File("given.velm").c_str());
}

// The autosave belongs to the instance that holds the lock. One that starts later must leave it
// alone at all three moments: at the start, when the timer fires and at the end.
TEST_F(MainWindowRun, ASecondInstanceNeitherOffersWritesNorDeletesTheAutosave)
{
    WriteDocument(AutosaveFile(), "The first instance's");
    const std::string before = ReadFile(AutosaveFile());
    // The first instance holds the lock the whole time.
    bool held = true;
    // The lock is taken under the same id that the application makes for itself, so the run below
    // finds it occupied and sets fAlreadyRunning.
    Platform::InstanceLock* running = Platform::AcquireInstanceLock(MakeInstanceId().Buffer(), nullptr, &held);
    ASSERT_NE(running, nullptr);
    RunApp([](TestKavo& app, KavoWnd& window) {
        EXPECT_TRUE(app.fAlreadyRunning);
        EXPECT_TRUE(Alerts().shown.empty()) << "no recovery offered";
        ASSERT_NE(window.document, nullptr);
        window.document->SetCurFrame(3);
        // A full interval passes with a document open, so an autosave would be due here if this
        // instance were allowed to write one.
        Advance(30.0f);
    });
    Platform::ReleaseInstanceLock(running);
    // Comparing the content after the run covers both dangers: an overwritten file would differ,
    // and a deleted one could not be read back.
    EXPECT_EQ(ReadFile(AutosaveFile()), before);
}

// The commands act on the state they find: they switch an existing palette between docked and
// floating, and create one that is gone.
TEST_F(MainWindowRun, PalettesToggleBetweenDockedAndFloatingAndRememberIt)
{
    RunApp([this](TestKavo& app, KavoWnd& window) {
        ASSERT_NE(window.toolPanel, nullptr);
        Send(window, 3250);
        EXPECT_TRUE(window.toolPanel->IsFloating());
        Send(window, 3250);
        EXPECT_FALSE(window.toolPanel->IsFloating());
        EXPECT_EQ(window.toolPanel->DockLayer(), window.mainLayer);

        // Closing a floating palette's window forgets it and writes its key off.
        Send(window, 3251);
        ASSERT_TRUE(window.layerPanel->IsFloating());
        // This closes the window around the palette and not the palette by command. The main
        // window must notice and clear its pointer, or the next toggle would use a destroyed
        // object.
        window.layerPanel->FloatingWindow()->DestroyWindow();
        EXPECT_EQ(window.layerPanel, nullptr);
        EXPECT_EQ(Value(UserFile(), "LayerWnd_Docked"), "<missing>") << "not saved yet";
        const char* text = nullptr;
        // The settings in memory already hold FALSE while the file has no key yet. The file
        // catches up when the run ends.
        ASSERT_TRUE(app.fUserSettings.GetString("LayerWnd_Docked", text));
        EXPECT_STREQ(text, "FALSE");
        // With no palette left, the command creates one and takes its place from the key just
        // written, so it comes back floating and not docked.
        Send(window, 3251);
        ASSERT_NE(window.layerPanel, nullptr);
        EXPECT_TRUE(window.layerPanel->IsFloating()) << "made anew from its key";

        // The windows open and close.
        Send(window, 3254);
        EXPECT_NE(window.actionWindow, nullptr);
        Send(window, 3254);
        EXPECT_EQ(window.actionWindow, nullptr);
        Send(window, 3257);
        EXPECT_NE(window.gorveWindow, nullptr);
        // The library was opened at the start, so the first of these commands closes it and the
        // second opens it.
        Send(window, 3255);
        EXPECT_EQ(window.libraryWindow, nullptr);
        Send(window, 3255);
        ASSERT_NE(window.libraryWindow, nullptr);
        EXPECT_EQ(window.libraryWindow->LibraryKind(), 7);
        // Destroying the window directly, without the command, must clear the pointer as well.
        window.libraryWindow->DestroyWindow();
        EXPECT_EQ(window.libraryWindow, nullptr);
    });
    // The keys record the last state of each palette: the layer palette was floating at the end,
    // while the tool palette had been docked again.
    EXPECT_EQ(Value(UserFile(), "LayerWnd_Docked"), "FALSE");
    EXPECT_EQ(Value(UserFile(), "ToolWnd_Docked"), "TRUE");
}

// Quitting runs through the same question as closing a document, and Cancel there must stop the
// whole shutdown.
TEST_F(MainWindowRun, QuittingAsksTheDocumentStoresTheLibraryStateAndEndsTheRun)
{
    // The application is driven directly instead of through RunApp, because here the test itself
    // sends the command that ends the run.
    TestKavo app;
    app.fKeepRunning = true;
    app.fAfterStartup = [](TestKavo& self) {
        KavoWnd* window = self.mainWindow;
        ASSERT_NE(window, nullptr);
        // Without a change there would be no question, and the first quit command would already
        // end the program.
        window->document->SetDirty();
        Alerts().answers = { 2 };
        Send(*window, -1008);
        EXPECT_EQ(self.mainWindow, window) << "Cancel keeps the program open";
        Alerts().answers = { 1 };
        Send(*window, -1008);
        // The window is gone when Send returns, so from here the local pointer may no longer be
        // used; the checks go through the application.
        EXPECT_EQ(self.mainWindow, nullptr);
        EXPECT_EQ(TheMainWindow(), nullptr);
        EXPECT_TRUE(self.fQuitRequested);
    };
    app.Run();
    // The library was still open when the program quit. Its state must be stored as it was before
    // the closing window took it down, or the key would read FALSE.
    EXPECT_EQ(Value(UserFile(), "LibraryWnd_Open"), "TRUE");
    for (const char* key : { "LayerWnd_Docked", "ToolWnd_Docked", "TimelineWnd_Docked", "StyleWnd_Docked" })
        EXPECT_EQ(Value(UserFile(), key), "TRUE") << key;
}

// Two conditions have to hold together: the preference must allow layer scripts at all, and the
// user must say Yes for this document. The loops go through the four combinations.
TEST_F(MainWindowRun, LayerScriptsOfAnOpenedDocumentRunOnlyWhenTheUserAllowsThem)
{
    {
        KavoDoc doc;
        auto* layer = new MeshLayer;
        // The test does not create the script itself. A path stored in a layer is enough for the
        // document to count as containing scripts.
        layer->SetLayerScript((fRoot + "/files/script.lua").c_str());
        doc.AddLayer(layer);
        // The stream lives in this block, so the file is closed before a run opens it.
        QV_FileStream stream;
        ASSERT_EQ(stream.Open(File("scripted.velm").c_str(), false), 0);
        doc.WriteDocument(stream, nullptr);
    }
    for (bool preference : { false, true }) {
        for (int answer : { 0, 1 }) {
            Alerts() = test::ShellAlerts();
            RunApp([&](TestKavo&, KavoWnd& window) {
                KavoGlobals::AllowLayerScripts = preference;
                Alerts().answers = { answer };
                Send(window, 3111, File("scripted.velm").c_str());
                ASSERT_NE(window.document, nullptr);
                // With the preference off the scripts stay blocked without a question, so the
                // queued answer plays no part. The return leaves only this callback; the loops go
                // on.
                if (!preference) {
                    EXPECT_TRUE(Alerts().shown.empty());
                    EXPECT_FALSE(window.document->LayerScriptsAllowed());
                    return;
                }
                ASSERT_EQ(Alerts().shown.size(), 1u);
                EXPECT_EQ(Alerts().shown[0].kind, 2);
                EXPECT_EQ(Alerts().shown[0].message, "This document contains layer scripts.");
                EXPECT_EQ(Alerts().shown[0].detail, "Do you want to allow them to run?");
                // Answer 0 is Yes, the one case of the four in which scripts may run.
                EXPECT_EQ(window.document->LayerScriptsAllowed(), answer == 0);
                EXPECT_EQ(Alerts().shown.size(), 1u) << "asked once";
            });
            // The preference is a global and is put back for the next pass and for later tests.
            KavoGlobals::AllowLayerScripts = false;
        }
    }
}

// Checks the finished picture and not just the objects: it draws the window, reads its pixels back
// and looks for the expected colours at computed places.
TEST_F(MainWindowRun, TheWindowFillsTheUsableScreenAndShowsItsTitle)
{
    // The welcome screen over the main window at start, for looking at, closed by a click.
    bool welcomed = false;
    // The watcher must be set before the run, because the welcome screen appears during the start,
    // before the callback below is called.
    SetWelcomeScreenWatcher([&](WelcomeWnd& welcome) {
        welcomed = true;
        welcome.RedrawRect(welcome.ClientRect());
        fs::create_directories(VELMO_TEST_OUTPUT_DIR);
        EXPECT_TRUE(WritePngImage((std::string(VELMO_TEST_OUTPUT_DIR) + "/welcome.png").c_str(), welcome.ClientPixels()));
        Platform::NativeEvent click;
        click.kind = Platform::NATIVE_MOUSE_DOWN;
        click.x = 200;
        click.y = 300;
        click.button = 1;
        // The click goes straight to the window procedure. The layer then only has to report that
        // it is closing.
        welcome.WindowProcedure(click);
        EXPECT_TRUE(welcome.Layer()->Closing());
    });
    RunApp([&](TestKavo&, KavoWnd& window) {
        EXPECT_TRUE(welcomed);
        // The dummy display is 1024 x 768.
        const QV_Rect client = window.ClientRect();
        // Rectangle edges are inclusive, so the width is right plus one. 1009 by 753 is 15 less
        // than the display in both directions, and the window starts 8 pixels in.
        EXPECT_EQ(client.right + 1, 1009);
        EXPECT_EQ(client.bottom + 1, 753);
        EXPECT_EQ(window.FrameOrigin().x, 8);
        EXPECT_EQ(window.FrameOrigin().y, 8);
        EXPECT_EQ(WindowTitle(&window), "Untitled.velm - " + kTitle);

        // What a person would see, for looking at, with the one-canvas layout.
        window.mainLayer->SetViewLayout(1);
        // The order matters: the layout decides which views exist in the picture, the views are
        // rendered, the window is redrawn, and only then are the pixels read.
        window.mainLayer->RenderViews();
        window.RedrawRect(window.ClientRect());
        QV_PixelBuffer pixels = window.ClientPixels();
        fs::create_directories(VELMO_TEST_OUTPUT_DIR);
        EXPECT_TRUE(WritePngImage((std::string(VELMO_TEST_OUTPUT_DIR) + "/startup.png").c_str(), pixels));

        // The menu bar along the top, the canvas with its background and the camera frame below.
        auto shown = [&pixels](const QV_Point& point) {
            const uint8_t* p = pixels.PixelAt(point.x, point.y);
            return rgb_color { p[2], p[1], p[0], p[3] };
        };
        // Alpha is left out of the comparison, as only the visible colour matters here.
        auto same = [](const rgb_color& a, const rgb_color& b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
        MainLayer& layer = *window.mainLayer;
        ASSERT_NE(layer.fMenuBar, nullptr);
        const QV_Rect bar = layer.fMenuBar->RectToWindow(layer.fMenuBar->Bounds());
        EXPECT_EQ(bar.top, 0);
        EXPECT_GT(bar.right - bar.left, (client.right - client.left) / 2);
        KavoView* canvas = layer.fViews[0];
        ASSERT_NE(canvas, nullptr);
        const QV_Rect area = canvas->RectToWindow(canvas->Bounds());
        EXPECT_GT(area.top, bar.bottom) << "the canvas lies below the menu bar";
        // Two pixels in from the left and halfway down lies bar surface. The canvas background
        // colour at that place would mean that the bar was not drawn.
        EXPECT_FALSE(same(shown(QV_Point(bar.left + 2, (bar.top + bar.bottom) / 2)), KavoGlobals::BackCol));
        XGraphics& graphics = *canvas->Graphics();
        graphics.BeginDraw();
        QV_Point frameTop, frameLeft;
        // In world units the frame reaches 1 above the centre and the aspect ratio to each side.
        // At 720 by 534 that is about 1.348, so the middle of the left edge lies at (-1.348, 0).
        graphics.WorldToScreen(QV_Vector2(0.0f, 1.0f), frameTop);
        const float aspect = static_cast<float>(window.document->Width()) / static_cast<float>(window.document->Height());
        graphics.WorldToScreen(QV_Vector2(-aspect, 0.0f), frameLeft);
        graphics.EndDraw();
        const rgb_color frameColor { 152, 152, 203, 255 };
        // The points are relative to the canvas while the pixels belong to the whole window, so
        // each is converted before it is looked up.
        EXPECT_TRUE(same(shown(canvas->LocalToWindow(frameTop)), frameColor)) << "the frame's top edge";
        EXPECT_TRUE(same(shown(canvas->LocalToWindow(frameLeft)), frameColor)) << "its left edge";
        // Three pixels in from the canvas edge at the height of the left edge's middle: the same
        // row, but outside the frame.
        EXPECT_TRUE(same(shown(canvas->LocalToWindow(QV_Point(3, frameLeft.y))), KavoGlobals::BackCol))
            << "the background beside the frame";

        Send(window, 3112);
        EXPECT_EQ(WindowTitle(&window), kTitle);
    });
}

// Runs the built program as a separate process, since the exit status and the printed text can
// only be seen from outside.
TEST_F(MainWindowRun, WithoutADisplayTheProgramSaysHowToRunItAndEndsWithStatusOne)
{
    const std::string output = fRoot + "/output.txt";
    // SDL's own leak in its display probe is none of ours.
    const std::string command = "env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=:99 ASAN_OPTIONS=detect_leaks=0 '" +
                                std::string(VELMO_PROGRAM) + "' > '" + output + "' 2>&1";
    const int status = std::system(command.c_str());
    // The exit status means something only after a normal exit, so this is asserted first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The text is passed along as the failure message too, so a failing run shows what the program
    // did print.
    EXPECT_NE(ReadFile(output).find("xvfb-run -a ./dev.sh run"), std::string::npos) << ReadFile(output);
}

} // namespace
