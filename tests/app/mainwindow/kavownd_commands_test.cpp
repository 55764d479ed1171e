// The main window's export, import, render, help, web-page, upload and routing commands, and
// closing with export windows open, each through whole runs of the application.
#include "app/mainwindow/kavownd.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "app/application/kavoprefs.h"
#include "app/charwizard/characterwizarddialog.h"
#include "app/dialogs/genericprogress.h"
#include "app/dialogs/insertlayerdlog.h"
#include "app/dialogs/prefsdlog.h"
#include "app/dialogs/projdlog.h"
#include "app/dialogs/videouploaddlog.h"
#include "app/exportwindows/animwnd.h"
#include "app/exportwindows/batchwnd.h"
#include "app/exportwindows/renderwnd.h"
#include "app/mainlayer/mainlayer.h"
#include "app/palettes/timelinewnd.h"
#include "framework/core/application/qv_app.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/imagefiles/pngwriter.h"
#include "framework/gui/dialogs/qv_dialogwnd.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/lists/qv_textlist.h"
#include "framework/gui/widgets/tabs/qv_tabview.h"
#include "framework/gui/eventcodes.h"
#include "lib_kavo/document/vectorimporters.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/shapebuildoptions.h"
#include "lib_kavo/import/svgreader.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "scripting/kavo/kavoscript.h"
#include "scripting/kavo/scriptmanager.h"
#include "tests/app/exportwindows/exportdialogscript.h"
#include "tests/app/mainwindow/mainwindowrun.h"
#include "tests/app/modalanswer.h"

namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TestKavo;
using test::WriteDocument;

// The file with its folders.
void WriteFile(const std::string& path, const std::string& content)
{
    // Makes the missing parent folders first. The call below needs its test:: prefix, because the
    // plain name would find this function again and recurse without end.
    fs::create_directories(fs::path(path).parent_path());
    test::WriteFile(path, content);
}

// A 4 x 3 picture.
void WritePicture(const std::string& path)
{
    // Allocate reports success as 0. The pixel buffer is a view of the image's memory, so the
    // image has to stay alive until the picture is written.
    QV_BaseImage image;
    ASSERT_EQ(image.Allocate(4, 3, 32), 0);
    QV_PixelBuffer pixels;
    image.GetPixelBuffer(pixels);
    ASSERT_TRUE(WritePngImage(path.c_str(), pixels));
}

// Splits at line feeds and drops them. A last line without one still counts and a closing one adds
// no empty entry: "a\nb" and "a\nb\n" both give two lines. The uploader's log ends without a line
// feed when its input does, so this matters there.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Stand-in readers of the vector imports: a triangle each, and the title of the panel that was
// showing meanwhile.
std::string gPanelTitle;
int gEpsValueA = -1;
// The second argument runs -1, 0, 1, one less than the index of the point being added; the first
// point has none before it.
void AddTriangle(K_Mesh* mesh)
{
    mesh->AddPoint(QV_Vector2(0.0f, 0.0f), -1, 0);
    mesh->AddPoint(QV_Vector2(1.0f, 0.0f), 0, 0);
    mesh->AddPoint(QV_Vector2(0.0f, 1.0f), 1, 0);
}
// The panel's title is copied during the call because the panel is gone by the time the command
// returns. An empty title would mean that no panel was up while the reader ran. Returning true
// reports a successful read.
bool ReadSvg(QV_IoStream&, int64_t, ShapeBuildOptions* options, ProgressCallback, QV_String&)
{
    gPanelTitle = GenericProgress::Current() ? GenericProgress::Current()->Title().Buffer() : "";
    AddTriangle(options->fMesh);
    return true;
}
// Works like ReadSvg but has no result to return; it also keeps valueA so that the test can see
// what the command passed on.
void ReadEps(int32_t, ShapeBuildOptions* options, QV_IoStream&, int32_t valueA, ProgressCallback, int32_t)
{
    gPanelTitle = GenericProgress::Current() ? GenericProgress::Current()->Title().Buffer() : "";
    gEpsValueA = valueA;
    AddTriangle(options->fMesh);
}

// Fixture for commands sent to a running main window. It prepares answers for modal dialogs,
// collects what the desktop's opener was given, and can install a shell script in place of the
// video uploader. A test registers its answers before Send, because a command that opens a dialog
// returns only after that dialog has closed.
class MainWindowCommands : public test::MainWindowRun {
protected:
    // The layers' pictures are not shipped yet: stand-ins keep their missing-picture alerts
    // out of what the commands said.
    void SetUp() override
    {
        // The base has to go first: it sets up the program folder under fRoot from which the icon
        // is copied.
        test::MainWindowRun::SetUp();
        for (const char* picture : { "audio_type", "missing_img" })
            fs::copy_file(fRoot + "/program/Resources/document_icon.png", fRoot + "/program/Resources/" + picture + ".png",
                          fs::copy_options::overwrite_existing);
    }

    void TearDown() override
    {
        // The readers, preferences and credentials are static and outlive each run of the
        // application, so whatever a test put in them is taken back here before the next one
        // starts.
        VectorImporters::ImportSvgFile = ::ImportSvgFile;
        VectorImporters::ImportIllustratorFile = nullptr;
        KavoPrefs::PreviousExportedMovie = "";
        KavoPrefs::YouTubePrivateUploads = false;
        KavoCredentials::YTU = "";
        KavoCredentials::YTP = "";
        test::MainWindowRun::TearDown();
    }

    // The dialog of that class is answered inside the next modal loop.
    template <class Dialog>
    test::ModalAnswer& AnswerDialog(KavoWnd& window, std::function<int32_t(Dialog&)> answer)
    {
        // The returned answer is kept by the caller, whose fShown tells after the command whether
        // the dialog came up at all. Without that check, a command that skipped its dialog could
        // look like one that was cancelled.
        return fAnswers.Answer<Dialog>(window, std::move(answer));
    }
    test::ModalAnswers fAnswers;

    // The upload dialog of the next command answers so.
    test::ModalAnswer& AnswerUpload(KavoWnd& window, int32_t answer)
    {
        // The answer is captured by value, since the lambda runs in a later modal loop, after this
        // function has returned.
        return AnswerDialog<VideoUploadDlog>(window, [answer](VideoUploadDlog&) { return answer; });
    }

    // What the desktop's opener was given, one line per start.
    std::string Recorded() const
    {
        std::string opened;
        for (const std::string& path : OpenedPaths())
            opened += "xdg-open " + path + "\n";
        return opened;
    }
    std::string LibraryFolder() const { return fRoot + "/docs/Halvarn/Velmo Studio Dovra/8/Library"; }

    // An uploader that writes its arguments, one a line, then its standard input.
    std::string UploadLog() const { return fRoot + "/upload.log"; }
    // The script writes into a .part file and renames it at the end, so the log's final name
    // appears only when the content is complete. Quoting "$@" keeps arguments with spaces whole,
    // giving one "arg" line each. cat reads until standard input is closed, so the log also
    // depends on the program closing its end.
    void InstallUploader() const
    {
        const std::string program = fRoot + "/program/Tools/Video Uploader/video_upload.exe";
        WriteFile(program, "#!/bin/sh\nfor a in \"$@\"; do printf 'arg %s\\n' \"$a\"; done > \"" + UploadLog() +
                               ".part\"\nprintf 'input ' >> \"" + UploadLog() + ".part\"\ncat >> \"" + UploadLog() +
                               ".part\"\nmv \"" + UploadLog() + ".part\" \"" + UploadLog() + "\"\n");
        // The script is started as a program through its first line, which needs the execute
        // permission.
        chmod(program.c_str(), 0755);
    }
    // The uploader runs on without the program waiting: its log comes when it has ended.
    std::string WaitForUpload() const
    {
        // Looks every 10 ms, at most 500 times, which is about five seconds. If the log has not
        // come by then, an empty string is returned and the caller's comparison fails instead of
        // hanging.
        for (int i = 0; i < 500 && !fs::exists(UploadLog()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fs::exists(UploadLog()) ? ReadFile(UploadLog()) : std::string();
    }
};

TEST_F(MainWindowCommands, GatherMediaWritesACopyWithItsMediaAndLeavesTheOpenDocumentAsItWas)
{
    WritePicture(File("pic.png"));
    // Command 3115 is not expected to make the target's folder, as the later send to a missing
    // folder shows, so it is made here.
    fs::create_directories(fRoot + "/gathered");
    RunApp([this](TestKavo&, KavoWnd& window) {
        ASSERT_NE(window.document, nullptr);
        auto* layer = new ImageLayer;
        ASSERT_EQ(layer->SetSourceImage(File("pic.png").c_str()), 0);
        window.document->AddLayer(layer);
        window.document->SetPath(File("film.velm").c_str());
        // The document is marked as changed so that the check further down can tell a gathered
        // copy from an ordinary save, which would clear the mark.
        window.document->SetDirty();

        // The path asks for copy.txt, but the file written is copy.velm: the document's extension
        // replaces the one given. The picture goes into an Images folder beside it, and the copy
        // refers to it there.
        Send(window, 3115, (fRoot + "/gathered/copy.txt").c_str());
        ASSERT_TRUE(fs::exists(fRoot + "/gathered/copy.velm")) << "the extension rule";
        EXPECT_TRUE(fs::exists(fRoot + "/gathered/Images/pic.png"));
        const std::string saved = ReadFile(fRoot + "/gathered/copy.velm");
        EXPECT_NE(saved.find("Images/pic.png"), std::string::npos) << "the copy names the gathered file";
        EXPECT_NE(saved.find("### Created in Kavo version 8.2, "), std::string::npos);
        EXPECT_FALSE(fs::exists(fRoot + "/gathered/copy.velm.tmp"));
        // Path, name, changed mark and the layer's picture are all compared, because gathering has
        // to redirect the media in the copy without touching the document that stays open.
        EXPECT_STREQ(window.document->Path().Buffer(), File("film.velm").c_str());
        EXPECT_STREQ(window.document->Name().Buffer(), "film.velm");
        EXPECT_TRUE(window.document->fDirty);
        EXPECT_STREQ(layer->SourceImage().Buffer(), File("pic.png").c_str()) << "the open document keeps its media";
        EXPECT_TRUE(Alerts().shown.empty());

        // A place that cannot be written is silent; a copy that cannot be put in place says so
        // and leaves what stood there.
        Send(window, 3115, (fRoot + "/no/such/folder/copy.velm").c_str());
        EXPECT_TRUE(Alerts().shown.empty());
        // Writing inside.txt makes taken.velm a folder with something in it. The copy can be
        // written under its temporary name but cannot replace that folder, so this gives the one
        // alert, and the temporary file has to be removed again.
        WriteFile(fRoot + "/gathered/taken.velm/inside.txt", "kept");
        Send(window, 3115, (fRoot + "/gathered/taken.velm").c_str());
        ASSERT_EQ(Alerts().shown.size(), 1u);
        EXPECT_EQ(Alerts().shown[0].message, "The document wasn't saved properly.");
        EXPECT_EQ(ReadFile(fRoot + "/gathered/taken.velm/inside.txt"), "kept");
        EXPECT_FALSE(fs::exists(fRoot + "/gathered/taken.velm.tmp"));
    });
}

TEST_F(MainWindowCommands, RenderRunsModallyWhileBusyAndSavesTheFrameInTheFormatOfThePath)
{
    WritePicture(File("pic.png"));
    RunApp([this](TestKavo&, KavoWnd& window) {
        KavoDoc* doc = window.document;
        ASSERT_NE(doc, nullptr);
        // A frame of several render steps, more than the messages that arrive meanwhile.
        for (int i = 0; i < 8; ++i) {
            auto* layer = new ImageLayer;
            ASSERT_EQ(layer->SetSourceImage(File("pic.png").c_str()), 0);
            doc->AddLayer(layer);
        }
        // The document is moved off its first frame, so that the frame change belonging to this
        // render has an effect the main layer can notice.
        doc->SetCurFrame(2);
        // The log is emptied here so that the comparison after the render holds only what came
        // from the render and the posted messages.
        window.mainLayer->fReceived.clear();
        // Messages that arrive while the frame renders: an autosave tick and New.
        QV_Wnd::PostRecord(window.NativeId(), new QV_Message(1501));
        // PostRecord queues a message instead of delivering it, so these are handled by the
        // message loop that runs inside the render command. Of the three, 1004 is let through to
        // the main layer, while the tick and New have no effect as long as the window is busy.
        QV_Wnd::PostRecord(window.NativeId(), new QV_Message(3110));
        QV_Wnd::PostRecord(window.NativeId(), new QV_Message(1004));
        // No path is given, so the command returns with the finished frame still in its window.
        Send(window, 3119);
        // Leaving frame 0 behind, the frame change refreshes the controls (1000).
        EXPECT_EQ(window.mainLayer->fReceived, (std::vector<int32_t> { 1103, 1004, 1000 }))
            << "playback stopped first, and the posted messages came while the frame rendered";
        EXPECT_FALSE(fs::exists(AutosaveFile())) << "the tick came while busy";
        EXPECT_EQ(window.document, doc) << "New was refused while the frame rendered";
        EXPECT_FALSE(window.busy);
        ASSERT_EQ(window.renderWindows.CountItems(), 1) << "without a path the window stays open";
        auto* render = static_cast<RenderWnd*>(window.renderWindows.ItemAt(0));
        EXPECT_TRUE(render->IsDone());
        EXPECT_EQ(test::WindowTitle(render), "Render...done!");
        EXPECT_EQ(render->Image().Width(), 720);
        // Destroying the window also takes it out of the main window's list, which the count of 0
        // confirms before the next renders are counted.
        render->DestroyWindow();
        EXPECT_EQ(window.renderWindows.CountItems(), 0);
        // The same tick that did nothing during the render now writes the autosave file, so it was
        // the busy state that held it back.
        Send(window, 1501);
        EXPECT_TRUE(fs::exists(AutosaveFile())) << "no longer busy";

        const struct {
            const char* name;
            // True when the extension names a format that can be written. After a written file the
            // render window closes, while the gif leaves no file and its window stays open, so the
            // expected window count is 0 or 1.
            bool written;
        } cases[] = { { "frame.png", true }, { "frame.jpg", true }, { "frame.tga", true }, { "frame.bmp", true },
                      { "frame.gif", false } };
        for (const auto& c : cases) {
            Send(window, 3118, File(c.name).c_str());
            EXPECT_EQ(fs::exists(File(c.name)), c.written) << c.name;
            if (c.written) {
                // Each file is loaded again, which shows that it holds a readable picture at the
                // full 720 x 534 and not just that something was created.
                QV_BaseImage image;
                EXPECT_EQ(LoadImageFile(File(c.name).c_str(), image, 0, false), 0) << c.name;
                EXPECT_EQ(image.Width(), 720) << c.name;
                EXPECT_EQ(image.Height(), 534) << c.name;
            }
            EXPECT_EQ(window.renderWindows.CountItems(), c.written ? 0 : 1) << c.name;
        }
        ASSERT_EQ(window.renderWindows.CountItems(), 1);
        EXPECT_EQ(test::WindowTitle(static_cast<QV_Wnd*>(window.renderWindows.ItemAt(0))), "Preview...done!");

        // Closing the document does not close the window left by the gif. The next render adds
        // none, so the count stays at that one window.
        Send(window, 3112);
        Send(window, 3119);
        EXPECT_EQ(window.renderWindows.CountItems(), 1) << "without a document nothing renders";
    });
}

TEST_F(MainWindowCommands, ExportAnimationCentresItsWindowAndCancelMakesNone)
{
    RunApp([this](TestKavo&, KavoWnd& window) {
        test::ExportDialogScript script;
        // The first export is cancelled and the second accepted. Shown then counts 2, which proves
        // that the dialog also came up for the cancelled one.
        script.Cancel(&window);
        Send(window, 3120);
        EXPECT_EQ(window.exportWindows.CountItems(), 0) << "the dialog was cancelled";
        script.Accept(&window, File("walk.avi"));
        Send(window, 3120);
        EXPECT_EQ(script.Shown(), 2);
        ASSERT_EQ(window.exportWindows.CountItems(), 1);
        auto* exporter = static_cast<AnimWnd*>(window.exportWindows.ItemAt(0));
        EXPECT_STREQ(exporter->Settings()->fOutputPath.Buffer(), File("walk.avi").c_str());
        // 720 x 534 on the dummy display's 1024 x 768.
        const QV_Rect placed = exporter->PlacedRect();
        // The window is the frame plus 32 in each direction: 720 + 32 = 752 and 534 + 32 = 566.
        // Centred, that gives (1024 - 752) / 2 = 136 and (768 - 566) / 2 = 101. The right and
        // bottom edges belong to the rectangle, hence the + 1 in the sizes.
        EXPECT_EQ(placed.left, 136);
        EXPECT_EQ(placed.top, 101);
        EXPECT_EQ(placed.right - placed.left + 1, 752);
        EXPECT_EQ(placed.bottom - placed.top + 1, 566);
        EXPECT_EQ(exporter->ClientRect().right + 1, 752);
        EXPECT_NE(exporter->Settings(), nullptr);
        EXPECT_EQ(test::WindowTitle(exporter), "Exporting walk.avi");
        exporter->DestroyWindow();
        EXPECT_EQ(window.exportWindows.CountItems(), 0);
    });
}

TEST_F(MainWindowCommands, ObjAndPovExportsWriteTheSceneThroughATemporaryFileAndReportFailures)
{
    RunApp([this](TestKavo&, KavoWnd& window) {
        ASSERT_NE(window.document, nullptr);
        // The suggested folder and file names come from this path: scene.velm in the files folder
        // becomes scene.obj and scene.pov there.
        window.document->SetPath(File("scene.velm").c_str());
        // Without a path the command asks for one; with a path, as in the sends further down, it
        // exports straight away.
        Send(window, 3121);
        Send(window, 3122);
        ASSERT_EQ(Dialogs().requests.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(Dialogs().requests[i].kind, Platform::FILE_DIALOG_SAVE);
            EXPECT_EQ(Dialogs().requests[i].title, "Save As");
            EXPECT_EQ(Dialogs().requests[i].initialFolder, fRoot + "/files");
        }
        EXPECT_EQ(Dialogs().requests[0].fileName, "scene.obj");
        EXPECT_EQ(Dialogs().requests[1].fileName, "scene.pov");

        Send(window, 3121, File("scene.obj").c_str());
        Send(window, 3122, File("scene.pov").c_str());
        EXPECT_TRUE(fs::exists(File("scene.obj")));
        EXPECT_NE(ReadFile(File("scene.pov")).find("camera"), std::string::npos) << ReadFile(File("scene.pov"));
        // The export works in a hidden folder beside the target, named after it, and removes it on
        // success. The same is checked for the failed export to taken.pov at the end.
        EXPECT_FALSE(fs::exists(File(".scene.obj.export"))) << "the work folder goes";
        EXPECT_TRUE(Alerts().shown.empty());

        const struct {
            int32_t what;
            const char* message;
        } failures[] = { { 3121, "Error exporting OBJ" }, { 3122, "Error exporting POV" } };
        for (const auto& f : failures) {
            // The folder does not exist, so neither format can be written there. Each command has
            // its own message, shown as an alert of kind 1.
            Send(window, f.what, (fRoot + "/no/such/folder/scene.x").c_str());
            ASSERT_FALSE(Alerts().shown.empty());
            EXPECT_EQ(Alerts().shown.back().message, f.message);
            EXPECT_EQ(Alerts().shown.back().kind, 1);
        }
        // A target that is a folder cannot be replaced: the export fails and the folder stays.
        fs::create_directories(File("taken.pov"));
        Send(window, 3122, File("taken.pov").c_str());
        EXPECT_EQ(Alerts().shown.back().message, "Error exporting POV");
        EXPECT_TRUE(fs::is_directory(File("taken.pov")));
        EXPECT_FALSE(fs::exists(File(".taken.pov.export")));
    });
}

TEST_F(MainWindowCommands, BatchExportOpensOneCentredWindowAndQueuesASavedDocument)
{
    RunApp([this](TestKavo&, KavoWnd& window) {
        Send(window, 3125);
        ASSERT_NE(window.batchWindow, nullptr);
        const QV_Rect placed = window.batchWindow->PlacedRect();
        // The window is 400 x 300 and the display 1024 x 768: left is (1024 - 400) / 2 = 312 and
        // top (768 - 300) / 2 = 234. With the edges included, right is 312 + 399 = 711 and bottom
        // 234 + 299 = 533.
        EXPECT_EQ(placed.left, 312);
        EXPECT_EQ(placed.top, 234);
        EXPECT_EQ(placed.right, 711);
        EXPECT_EQ(placed.bottom, 533);
        EXPECT_TRUE(window.batchWindow->Queue().empty()) << "an untitled document is not queued";

        // Saving gives the document a path and leaves it without unsaved changes, which is the
        // state in which the next 3125 puts it in the queue.
        Send(window, 3114, File("saved.velm").c_str());
        // The pointer is kept to show that the second command reuses the open window instead of
        // making another.
        BatchWnd* batch = window.batchWindow;
        Send(window, 3125);
        EXPECT_EQ(window.batchWindow, batch) << "the open window is shown again";
        EXPECT_EQ(batch->Queue(), (std::vector<std::string> { File("saved.velm") }));
        window.document->SetDirty();
        Send(window, 3125);
        EXPECT_EQ(batch->Queue().size(), 1u) << "unsaved changes are not queued";
        // Destroying the window has to clear the main window's pointer too, since 3125 and
        // quitting both go by it.
        batch->DestroyWindow();
        EXPECT_EQ(window.batchWindow, nullptr);
    });
}

TEST_F(MainWindowCommands, ImportingADocumentInsertsItsOnlyLayerAndReportsUnreadableFiles)
{
    WriteDocument(File("one.velm"), "Imported");
    WriteDocument(File("two.velm"), { "First", "Second" });
    WriteFile(File("broken.velm"), "garbage text\n");
    RunApp([this](TestKavo&, KavoWnd& window) {
        // The document of the startup is closed first, so that the import has to make one. That
        // new document brings one layer, and with the imported one there are two.
        Send(window, 3112);
        ASSERT_EQ(window.document, nullptr);
        Send(window, 3126, File("one.velm").c_str());
        ASSERT_NE(window.document, nullptr) << "a new document first";
        ASSERT_EQ(window.document->CountLayers(), 2);
        EXPECT_STREQ(window.document->fSelLayer->Name(), "Imported");
        EXPECT_EQ(window.document->LayerID(window.document->fSelLayer), 1) << "after the selected layer";
        // This refers to the main layer's live log and is searched rather than compared whole,
        // because making the new document sends messages of its own.
        const std::vector<int32_t>& received = window.mainLayer->fReceived;
        EXPECT_NE(std::find(received.begin(), received.end(), 1005), received.end());
        EXPECT_NE(std::find(received.begin(), received.end(), 1000), received.end()) << "1006 updated the views";

        // Two layers ask the dialog, which lists the front layer first: Cancel inserts nothing,
        // OK the chosen one.
        test::ModalAnswer& cancelled =
            AnswerDialog<InsertLayerDlog>(window, [](InsertLayerDlog&) { return MSG_CANCEL; });
        Send(window, 3126, File("two.velm").c_str());
        EXPECT_TRUE(cancelled.fShown);
        EXPECT_EQ(window.document->CountLayers(), 2);
        // Declared outside the lambda, which fills it by reference while the dialog is open; the
        // dialog and its list can no longer be asked after the command returns.
        std::vector<std::string> listed;
        test::ModalAnswer& chosen = AnswerDialog<InsertLayerDlog>(window, [&listed](InsertLayerDlog& dialog) {
            for (int32_t i = 0; i < dialog.List()->CountItems(); ++i)
                listed.push_back(dialog.List()->ItemAt(i)->Buffer());
            // The list shows the front layer first, so entry 1 is "First", the lower of the two.
            // Its name on the selected layer later proves that the list position was turned back
            // into the right layer.
            dialog.List()->SetSelItem(1, false);
            return MSG_OK;
        });
        Send(window, 3126, File("two.velm").c_str());
        EXPECT_TRUE(chosen.fShown);
        EXPECT_EQ(listed, (std::vector<std::string> { "Second", "First" }));
        EXPECT_EQ(window.document->CountLayers(), 3);
        EXPECT_STREQ(window.document->fSelLayer->Name(), "First");

        // A name the system cannot open, and a document that does not read.
        Send(window, 3126, (fRoot + "/files/\xff.velm").c_str());
        EXPECT_EQ(Alerts().shown.back().message, "Could not open file.");
        EXPECT_EQ(Alerts().shown.back().detail, "Does another application have it locked?");
        Send(window, 3126, File("broken.velm").c_str());
        EXPECT_EQ(Alerts().shown.back().detail, "Error details:");
        // The third text carries the details of the read error, which quote the unreadable
        // content. Neither failure adds a layer, so the count stays at 3.
        EXPECT_NE(Alerts().shown.back().third.find("garbage"), std::string::npos) << Alerts().shown.back().third;
        EXPECT_EQ(window.document->CountLayers(), 3);
    });
}

TEST_F(MainWindowCommands, TheCharacterWizardRunsModallyOnTheDocumentMakingOneFirst)
{
    RunApp([this](TestKavo&, KavoWnd& window) {
        // The wizard is started with no document open. One is made before the dialog appears, so
        // it exists even though the first dialog is cancelled.
        Send(window, 3112);
        ASSERT_EQ(window.document, nullptr);
        test::ModalAnswer& cancelled =
            AnswerDialog<CharacterWizardDialog>(window, [](CharacterWizardDialog&) { return MSG_CANCEL; });
        Send(window, 3258);
        EXPECT_TRUE(cancelled.fShown);
        ASSERT_NE(window.document, nullptr) << "a new document first";
        // Counted after the cancelled run, so that the layer of the new document is included and
        // the accepted run has to add exactly one. That one is a switch layer and becomes the
        // selected one.
        const int32_t layers = window.document->CountLayers();
        test::ModalAnswer& accepted = AnswerDialog<CharacterWizardDialog>(window, [](CharacterWizardDialog&) { return MSG_OK; });
        Send(window, 3258);
        EXPECT_TRUE(accepted.fShown);
        ASSERT_EQ(window.document->CountLayers(), layers + 1);
        EXPECT_EQ(window.document->fSelLayer->LayerType(), LT_SWITCH);
        const std::vector<int32_t>& received = window.mainLayer->fReceived;
        EXPECT_NE(std::find(received.begin(), received.end(), 1005), received.end());
    });
}

TEST_F(MainWindowCommands, AnImportedLayerScriptIsAskedAboutEvenWhenTheDocumentsOwnWereAllowed)
{
    {
        // The document and its stream live in a block of their own, so both are gone, and the file
        // closed, before the application opens it.
        KavoDoc doc;
        auto* layer = new MeshLayer;
        // Naming a script is enough to make the document count as scripted; script.lua itself is
        // not created here.
        layer->SetLayerScript(File("script.lua").c_str());
        doc.AddLayer(layer);
        QV_FileStream stream;
        ASSERT_EQ(stream.Open(File("scripted.velm").c_str(), false), 0);
        doc.WriteDocument(stream, nullptr);
    }
    RunApp([this](TestKavo&, KavoWnd& window) {
        // Both the global setting and the open document's own trust already allow scripts, so a
        // question can come only from the scripts that the import brings in.
        KavoGlobals::AllowLayerScripts = true;
        window.document->SetScriptTrust(SCRIPT_TRUST_ALLOWED);
        // Answers the coming alert with No. The refusal applies to the whole open document, whose
        // scripts are no longer allowed afterwards although the layer was imported.
        Alerts().answers = { 1 };
        Send(window, 3126, File("scripted.velm").c_str());
        ASSERT_EQ(window.document->CountLayers(), 2);
        ASSERT_EQ(Alerts().shown.size(), 1u);
        EXPECT_EQ(Alerts().shown[0].message, "This document contains layer scripts.");
        EXPECT_FALSE(window.document->LayerScriptsAllowed()) << "the answer was No";
        // The setting is static and would carry over into later runs, so it is switched off again.
        KavoGlobals::AllowLayerScripts = false;
    });
}

TEST_F(MainWindowCommands, ImagesMoviesAndSoundsReachTheLayersPanelWithinTheirLimits)
{
    WritePicture(File("pic.png"));
    WriteFile(File("clip.mov"), "not really a movie");
    // A mono 16-bit sound of 100 silent frames at 8000 Hz: the audio layer must read it.
    std::string wave("RIFF\xec\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0data\xc8\0\0\0", 44);
    // The 200 zero bytes are the sound data: 100 frames of one 2-byte sample. The header above is
    // given with its length of 44 because it contains zero bytes, at which a plain literal would
    // end.
    wave.append(200, '\0');
    WriteFile(File("a.wav"), wave);
    RunApp([this](TestKavo&, KavoWnd& window) {
        KavoDoc* doc = window.document;
        ASSERT_NE(doc, nullptr);
        // The file's content is no movie at all, so its rejection as an image, and its later use
        // as a movie layer, depend on the name.
        Send(window, 3127, File("clip.mov").c_str());
        EXPECT_EQ(doc->CountLayers(), 1) << "a movie is no image";
        Send(window, 3127, File("pic.png").c_str());
        ASSERT_EQ(doc->CountLayers(), 2);
        EXPECT_NE(dynamic_cast<ImageLayer*>(doc->fSelLayer), nullptr);
        EXPECT_STREQ(doc->fSelLayer->Name(), "pic.png");
        Send(window, 3128, File("pic.png").c_str());
        EXPECT_EQ(doc->CountLayers(), 2) << "an image is no movie";

        // A movie layer inside a group blocks the next one.
        auto* group = new GroupLayer;
        auto* movie = new ImageLayer;
        // The path is set directly rather than through SetSourceImage, because clip.mov cannot be
        // read as a movie. The name alone makes IsMovieLayer true, which the assertion confirms
        // before the limit is tried.
        movie->imagePath = File("clip.mov").c_str();
        group->AddLayer(movie);
        doc->AddLayer(group);
        ASSERT_TRUE(movie->IsMovieLayer());
        Send(window, 3128, File("clip.mov").c_str());
        EXPECT_EQ(Alerts().shown.back().message, "No more than one video layer is allowed.");
        // Three layers: the one the document started with, the picture and the group. The group
        // counts as one, yet the search for a movie layer looks inside it.
        EXPECT_EQ(doc->CountLayers(), 3);

        // Two sounds reach the limit and raise the count from 3 to 5. The third is refused with an
        // alert and adds nothing.
        Send(window, 3133, File("a.wav").c_str());
        Send(window, 3133, File("a.wav").c_str());
        ASSERT_EQ(doc->CountLayers(), 5);
        EXPECT_NE(dynamic_cast<AudioLayer*>(doc->fSelLayer), nullptr);
        Alerts().shown.clear();
        Send(window, 3133, File("a.wav").c_str());
        ASSERT_EQ(Alerts().shown.size(), 1u);
        EXPECT_EQ(Alerts().shown[0].message, "No more than 2 audio layers are allowed.");
        EXPECT_EQ(Alerts().shown[0].kind, 1);
        EXPECT_EQ(doc->CountLayers(), 5);

        // Neither command takes a picture as a layer, so the count stays at 5.
        Send(window, 3134, File("pic.png").c_str());
        Send(window, 3135, File("pic.png").c_str());
        EXPECT_EQ(doc->CountLayers(), 5);
    });
}

TEST_F(MainWindowCommands, VectorImportsShowTheirPanelAndAddALayerThroughTheirReaders)
{
    WriteFile(File("art.svg"), "<svg xmlns='http://www.w3.org/2000/svg'></svg>\n");
    WriteFile(File("art.eps"), "%!PS-Adobe-3.0 EPSF-3.0\n");
    VectorImporters::ImportSvgFile = ReadSvg;
    VectorImporters::ImportIllustratorFile = ReadEps;
    RunApp([this](TestKavo&, KavoWnd& window) {
        KavoDoc* doc = window.document;
        ASSERT_NE(doc, nullptr);
        window.mainLayer->fReceived.clear();
        gPanelTitle.clear();
        // The title was cleared just before, so finding it set means that the reader ran and that
        // the panel was up at that moment.
        Send(window, 3129, File("art.svg").c_str());
        EXPECT_EQ(gPanelTitle, "Import Vector File");
        EXPECT_EQ(GenericProgress::Current(), nullptr) << "the panel went";
        // Counts the window's own layers, unlike the document's count below: the main layer is
        // left and no panel remains on top of it.
        EXPECT_EQ(window.CountLayers(), 1);
        ASSERT_EQ(doc->CountLayers(), 2);
        EXPECT_STREQ(doc->fSelLayer->Name(), "art.svg");
        // 1006 updates the views (the main layer hears 1000), then 1005, on which the changed
        // document updates them once more.
        EXPECT_EQ(window.mainLayer->fReceived, (std::vector<int32_t> { 1000, 1005, 1000 }));
        EXPECT_FALSE(window.busy);

        // One pass imports through 3130 with automatic scaling and the other through 3131 without.
        // Each adds a layer, which takes the document from 2 to 4.
        for (bool autoScale : { true, false }) {
            KavoGlobals::AutoScaleVectorImport = autoScale;
            gPanelTitle.clear();
            Send(window, autoScale ? 3130 : 3131, File("art.eps").c_str());
            EXPECT_EQ(gPanelTitle, "Import Vector File");
            EXPECT_EQ(GenericProgress::Current(), nullptr);
        }
        EXPECT_EQ(doc->CountLayers(), 4);
        EXPECT_EQ(gEpsValueA, 0);
        // Put back because the setting is static and is used by later imports.
        KavoGlobals::AutoScaleVectorImport = true;
    });
}

TEST_F(MainWindowCommands, EveryFileCommandAsksWithItsOwnTitleAndFilter)
{
    RunApp([](TestKavo&, KavoWnd& window) {
        // One row for each command that needs a file, sent without a path so that it has to ask. A
        // null filter marks the save dialogs, where only kind and title are compared.
        const struct {
            int32_t what;
            Platform::FileDialogKind kind;
            const char* title;
            const char* filter;
            const char* pattern;
        } cases[] = {
            { 3111, Platform::FILE_DIALOG_OPEN, "Open", "Velmo Studio Dovra Files",
              "*.velm;*.kavo;*.mov;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg" },
            { 3114, Platform::FILE_DIALOG_SAVE, "Save As", nullptr, nullptr },
            { 3115, Platform::FILE_DIALOG_SAVE, "Save As", nullptr, nullptr },
            { 3121, Platform::FILE_DIALOG_SAVE, "Save As", nullptr, nullptr },
            { 3122, Platform::FILE_DIALOG_SAVE, "Save As", nullptr, nullptr },
            { 3123, Platform::FILE_DIALOG_OPEN, "Select Movie", "Movie Files", "*.mov;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg" },
            { 3124, Platform::FILE_DIALOG_OPEN, "Select Movie", "Movie Files", "*.mov;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg" },
            { 3126, Platform::FILE_DIALOG_OPEN, "Import", "Velmo Studio Dovra Files", "*.velm;*.kavo" },
            { 3127, Platform::FILE_DIALOG_OPEN, "Select Image", "Image Files", "*.jpg;*.bmp;*.gif;*.tga;*.png;*.jpeg" },
            { 3128, Platform::FILE_DIALOG_OPEN, "Select Movie", "Movie Files", "*.mov;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg" },
            { 3129, Platform::FILE_DIALOG_OPEN, "Import", "SVG Files", "*.svg;*.xml" },
            { 3130, Platform::FILE_DIALOG_OPEN, "Import", "Illustrator Files", "*.ai" },
            { 3131, Platform::FILE_DIALOG_OPEN, "Import", "EPS Files", "*.eps" },
            { 3132, Platform::FILE_DIALOG_OPEN, "Select Tracing Image", "Image Files",
              "*.jpg;*.bmp;*.gif;*.tga;*.png;*.jpeg" },
            { 3133, Platform::FILE_DIALOG_OPEN, "Select Audio File", "Audio Files",
              "*.wav;*.aif;*.aiff;*.au;*.snd;*.mp3;*.m4a;*.mid;*.midi;*.m4p;*.m4b" },
            { 3291, Platform::FILE_DIALOG_OPEN, "Select Structure File", "All Files", "*.*" },
        };
        for (const auto& c : cases) {
            Dialogs().requests.clear();
            // For 3111 the New command follows before the requests are counted, so the count of
            // one also shows that 3110 asks for no file.
            Send(window, c.what);
            if (c.what == 3111)
                Send(window, 3110);
            ASSERT_EQ(Dialogs().requests.size(), 1u) << c.what;
            const Platform::FileDialogRequest& request = Dialogs().requests[0];
            EXPECT_EQ(request.kind, c.kind) << c.what;
            EXPECT_EQ(request.title, c.title) << c.what;
            if (!c.filter)
                continue;
            ASSERT_FALSE(request.filters.empty()) << c.what;
            // Only the first filter is compared, the one the dialog offers first; a command may
            // offer more after it.
            EXPECT_EQ(request.filters[0].name, c.filter) << c.what;
            EXPECT_EQ(request.filters[0].pattern, c.pattern) << c.what;
        }
    });
}

TEST_F(MainWindowCommands, HelpOpensTheManualsTheLibraryAndTheConfiguredPages)
{
    for (const char* language : { "English", "German" })
        for (const char* name : { "Velmo Studio Dovra 8 Users Manual.pdf", "Velmo Studio Dovra 8 Quick Start.pdf" })
            WriteFile(fRoot + "/program/Manuals/" + language + "/" + name, "%PDF-1.4\n");
    RunApp([this](TestKavo& app, KavoWnd& window) {
        // Without addresses every page says it is not there, and nothing opens.
        for (int32_t what : { 3283, 3285, 3289, 3290, 3294 }) {
            Alerts().shown.clear();
            Send(window, what);
            ASSERT_EQ(Alerts().shown.size(), 1u) << what;
            EXPECT_EQ(Alerts().shown[0].kind, 0);
            EXPECT_EQ(Alerts().shown[0].message, "This page is not available in this installation.");
        }
        EXPECT_EQ(Recorded(), "");

        // These are set while the application runs, after the same commands were refused above, so
        // the addresses must be looked up at each command and not once at the start.
        app.fAppSettings.Set("SupportAddress", "https://support.example.org/help");
        app.fAppSettings.Set("ProductCode", "VS 8&x");
        app.fAppSettings.Set("BonusContentPage", "https://example.org/bonus");
        app.fAppSettings.Set("VideoGalleryPage", "https://example.org/gallery?lang=");
        // The order here is the order of the expected lines below: two manuals, the library
        // folder, three support pages, then the two pages with addresses of their own.
        for (int32_t what : { 3280, 3292, 3287, 3283, 3285, 3294, 3289, 3290 })
            Send(window, what);

        // The product code is escaped for use in a query: "VS 8&x" becomes VS%208%26x. Left as it
        // is, its & would begin a new parameter and cut the code short.
        const std::string support = "xdg-open https://support.example.org/help?p=VS%208%26x&v=8.2&o=W";
        EXPECT_EQ(Lines(Recorded()),
                  (std::vector<std::string> {
                      "xdg-open " + fRoot + "/program/Manuals/English/Velmo Studio Dovra 8 Users Manual.pdf",
                      "xdg-open " + fRoot + "/program/Manuals/English/Velmo Studio Dovra 8 Quick Start.pdf",
                      "xdg-open " + LibraryFolder(), support + "&f=iSupdt", support + "&f=tutorial",
                      support + "&f=iShelp", "xdg-open https://example.org/bonus",
                      "xdg-open https://example.org/gallery?lang=EN" }));

        // A setting that is no web address opens nothing.
        app.fAppSettings.Set("BonusContentPage", "file:///etc/passwd");
        // The opener would accept a file address too, so the command has to check the kind of
        // address itself. One alert is shown, as for a missing page.
        Alerts().shown.clear();
        Send(window, 3289);
        EXPECT_EQ(Alerts().shown.size(), 1u);
    });

    // The opener's log from the first run is removed, because the second run compares the whole
    // record with a single line.
    fs::remove(RecorderLog());
    // Written before the next run, which reads its language at the start. The same command then
    // opens the manual from the German folder.
    WriteSettings({ { "KavoVersion", "4021" }, { "BeginnerMode", "TRUE" }, { "Locale", "DE" } });
    RunApp([this](TestKavo&, KavoWnd& window) {
        Send(window, 3280);
        EXPECT_EQ(Recorded(),
                  "xdg-open " + fRoot + "/program/Manuals/German/Velmo Studio Dovra 8 Users Manual.pdf\n");
    });
}

TEST_F(MainWindowCommands, AVideoUploadAsksForTheMovieAndTheAccountAndPassesThePasswordOnStandardInput)
{
    InstallUploader();
    WriteFile(File("movie one.mov"), "movie");
    RunApp([this](TestKavo&, KavoWnd& window) {
        // Answers the file dialog that 3123 opens while no movie is remembered. The upload dialog
        // follows, and the remembered path shows that the choice was kept even though the upload
        // was cancelled.
        Dialogs().answers = { File("movie one.mov") };
        test::ModalAnswer& cancelled = AnswerUpload(window, MSG_CANCEL);
        Send(window, 3123);
        EXPECT_TRUE(cancelled.fShown);
        EXPECT_STREQ(KavoPrefs::PreviousExportedMovie.Buffer(), File("movie one.mov").c_str())
            << "the dialog answered with the same command";
        EXPECT_FALSE(fs::exists(UploadLog())) << "the upload dialog answered Cancel";

        // No account: the two texts, the preferences on their account tab, then nothing.
        Alerts().shown.clear();
        // Two dialogs follow each other in this command, so both answers are registered before it
        // is sent: OK for the upload, then Cancel for the preferences.
        AnswerUpload(window, MSG_OK);
        int32_t accountTab = -1;
        test::ModalAnswer& preferences = AnswerDialog<PrefsDlog>(window, [&accountTab](PrefsDlog& dialog) {
            // Read while the dialog is open, as it is gone when Send returns. Tab 1 is the one the
            // main layer was told to activate, which is checked through fActivateTab below.
            accountTab = dialog.Tabs()->Selected();
            return MSG_CANCEL;
        });
        Send(window, 3123);
        EXPECT_TRUE(preferences.fShown);
        EXPECT_EQ(accountTab, 1);
        ASSERT_EQ(Alerts().shown.size(), 1u);
        EXPECT_EQ(Alerts().shown[0].message, "You have not yet entered your YouTube account details.");
        EXPECT_EQ(Alerts().shown[0].detail, "Before trying to upload, be sure to set up your YouTube account.");
        const std::vector<int32_t>& received = window.mainLayer->fReceived;
        EXPECT_NE(std::find(received.begin(), received.end(), -1010), received.end()) << "the preferences opened";
        EXPECT_EQ(window.mainLayer->fActivateTab, 1);

        KavoCredentials::YTU = "someone";
        // The quotes and spaces show that the password reaches the uploader unchanged, without
        // being split or interpreted on the way.
        KavoCredentials::YTP = "secret pass \"word\"";
        KavoPrefs::YouTubePrivateUploads = true;
        Alerts().shown.clear();
        AnswerUpload(window, MSG_OK);
        Send(window, 3123);
        const std::string log = WaitForUpload();
        // The third argument is "-" where the password would stand, and the password itself
        // arrives on standard input. Arguments can be seen in the system's process list, which is
        // why it is kept out of them.
        EXPECT_EQ(Lines(log), (std::vector<std::string> { "arg YouTube", "arg someone", "arg -",
                                                          "arg " + File("movie one.mov"), "arg movie one.mov",
                                                          "arg Velmo Studio Dovra", "arg private",
                                                          "input secret pass \"word\"" }));
        ASSERT_EQ(Alerts().shown.size(), 1u);
        EXPECT_EQ(Alerts().shown[0].kind, 0);
        EXPECT_EQ(Alerts().shown[0].message, "Video upload in progress.");

        // Without the uploader nothing claims an upload.
        fs::remove(fRoot + "/program/Tools/Video Uploader/video_upload.exe");
        Alerts().shown.clear();
        AnswerUpload(window, MSG_OK);
        Send(window, 3123);
        // The single alert must be the one about the missing program, so the message about an
        // upload in progress may be shown only after the uploader has been started.
        ASSERT_EQ(Alerts().shown.size(), 1u);
        EXPECT_EQ(Alerts().shown[0].kind, 1);
        EXPECT_EQ(Alerts().shown[0].message, "The video uploader is not installed.");
    });
}

TEST_F(MainWindowCommands, TheSocialUploadAuthorisesOnceThroughTheConfiguredPage)
{
    InstallUploader();
    WriteFile(File("clip.mov"), "movie");
    RunApp([this](TestKavo& app, KavoWnd& window) {
        // Without the page nothing can be authorised, so nothing is uploaded.
        AnswerUpload(window, MSG_OK);
        Send(window, 3124, File("clip.mov").c_str());
        EXPECT_EQ(Alerts().shown.back().message, "This page is not available in this installation.");
        // The key must stay absent after the failure; if it were set, the next upload would skip
        // the authorisation that did not take place.
        EXPECT_FALSE(app.fUserSettings.HasKey("AuthorizeFacebook"));

        app.fAppSettings.Set("FacebookAuthorizePage", "https://auth.example.org/login");
        // The space and the & have to be escaped in the address, giving k%20y%261.
        app.fAppSettings.Set("FacebookApiKey", "k y&1");
        Alerts().shown.clear();
        AnswerUpload(window, MSG_OK);
        // Sent without a path: the movie from the refused attempt is still remembered, so clip.mov
        // appears in the uploader's arguments without a file dialog.
        Send(window, 3124);
        EXPECT_EQ(Alerts().Messages(),
                  (std::vector<std::string> { "You must first authorize Velmo Studio to upload to your Facebook account.",
                                              "OK to continue with the upload.", "Video upload in progress." }));
        EXPECT_EQ(Alerts().shown[0].detail, "Please sign in through your web browser, then come back to Velmo Studio.");
        EXPECT_EQ(Recorded(), "xdg-open https://auth.example.org/login?api_key=k%20y%261&v=1.0&ext_perm=video_upload\n");
        bool authorized = false;
        // GetBool returns whether the key exists and puts its value into authorized; both are
        // required, since a stored false would also be found.
        EXPECT_TRUE(app.fUserSettings.GetBool("AuthorizeFacebook", authorized) && authorized);
        // For this service the account and password places hold the fixed texts U and P and
        // nothing is sent on standard input, so the last line is "input " alone.
        EXPECT_EQ(Lines(WaitForUpload()),
                  (std::vector<std::string> { "arg Facebook", "arg U", "arg P", "arg " + File("clip.mov"),
                                              "arg clip.mov", "arg Velmo Studio Dovra", "arg public", "input " }));

        // Without this the second wait would find the first upload's log and return at once.
        fs::remove(UploadLog());
        Alerts().shown.clear();
        AnswerUpload(window, MSG_OK);
        Send(window, 3124);
        EXPECT_EQ(Alerts().Messages(), (std::vector<std::string> { "Video upload in progress." })) << "asked once";
        // The result is not used. Waiting lets the uploader, which runs on by itself, finish
        // writing under fRoot before the test takes its folders down.
        WaitForUpload();
    });
}

TEST_F(MainWindowCommands, ProjectSettingsChangeTheOpenDocumentOnlyOnOk)
{
    RunApp([this](TestKavo&, KavoWnd& window) {
        ASSERT_NE(window.document, nullptr);
        // A size that differs from both the startup's 720 x 534 and the 1920 x 1080 entered below,
        // so neither a reset nor a change can be mistaken for the document being left alone.
        window.document->SetShape(640, 480);
        window.document->SetStereoSeparation(0.05f);
        // Cancel comes first: after an OK the document would already have the entered size, and a
        // Cancel that wrongly applied it could not be told apart.
        for (int32_t answer : { MSG_CANCEL, MSG_OK }) {
            test::ModalAnswer& shown = AnswerDialog<ProjDlog>(window, [answer](ProjDlog& dialog) {
                dialog.WidthField()->SetValue(1920);
                dialog.HeightField()->SetValue(1080);
                return answer;
            });
            Send(window, 3117);
            EXPECT_TRUE(shown.fShown) << answer;
            EXPECT_EQ(window.document->Width(), answer == MSG_OK ? 1920 : 640) << answer;
            EXPECT_EQ(window.document->Height(), answer == MSG_OK ? 1080 : 480) << answer;
        }
        // The stereo separation has to survive the OK, though the answer touched only width and
        // height. An accepted dialog writes back more than the two edited fields, so a value lost
        // on the way in would show here.
        EXPECT_FLOAT_EQ(window.document->StereoSeparation(), 0.05f);
    });
}

TEST_F(MainWindowCommands, ChangeMovieForgetsTheMovieAndAsksForAnotherForTheSameService)
{
    WriteFile(File("first.mov"), "movie");
    RunApp([this](TestKavo&, KavoWnd& window) {
        // With a movie remembered the command goes straight to the upload dialog, so the one
        // request counted below can come only from the change of movie.
        KavoPrefs::PreviousExportedMovie = File("first.mov").c_str();
        Dialogs().requests.clear();
        test::ModalAnswer& changed = AnswerDialog<VideoUploadDlog>(window, [](VideoUploadDlog& dialog) {
            EXPECT_EQ(dialog.Command(), 3124);
            // Delivers the message of the dialog's change button by hand. The command number the
            // dialog carries, 3124, lets the main window ask again for the same service. Cancel
            // then ends the dialog.
            QV_Message change(VideoUploadDlog::kChangeMovie);
            dialog.HandleMessage(&change);
            return MSG_CANCEL;
        });
        Send(window, 3124);
        EXPECT_TRUE(changed.fShown);
        EXPECT_TRUE(KavoPrefs::PreviousExportedMovie.IsEmpty());
        ASSERT_EQ(Dialogs().requests.size(), 1u) << "the main window asked for a movie";
        EXPECT_EQ(Dialogs().requests[0].title, "Select Movie");
    });
}

TEST_F(MainWindowCommands, ToolTimelineAndWidgetCommandsReachTheirReceivers)
{
    RunApp([](TestKavo& app, KavoWnd& window) {
        // Outside beginner mode any tool may become active.
        KavoGlobals::BeginnerMode = false;
        ScriptManager* scripts = app.scriptManager;
        ASSERT_NE(scripts, nullptr);
        // The numbers count the shown tools; a tool loaded but not shown has none.
        const int32_t first = scripts->fShownTools.CountItems();
        auto* tool = new ToolScript(nullptr, "");
        auto* button = new ToolScript(nullptr, "");
        button->fButton = true;
        auto* gap = new ToolScript(nullptr, "");
        gap->fSpacer = true;
        auto* hidden = new ToolScript(nullptr, "");
        // All four are loaded but only three shown, so the hidden one must not make 3600 + first +
        // 3 valid.
        for (ToolScript* script : { tool, button, gap, hidden })
            scripts->fToolScripts.Add(script);
        for (ToolScript* script : { tool, button, gap })
            scripts->fShownTools.Add(script);

        window.mainLayer->fReceived.clear();
        Send(window, 3600 + first + 3);
        Send(window, 3600 + first + 2);
        EXPECT_EQ(window.currentTool, nullptr) << "beyond the list and a gap are ignored";
        // A button runs once and does not become the current tool, unlike the plain tool sent
        // next, which is set both in the window and in the main layer.
        Send(window, 3600 + first + 1);
        EXPECT_EQ(window.currentTool, nullptr);
        // The run refreshes: the window's update of all views sends the layer 1000.
        EXPECT_EQ(window.mainLayer->fReceived, (std::vector<int32_t> { 3600 + first + 1, 1000 })) << "a button runs";
        Send(window, 3600 + first);
        EXPECT_EQ(window.currentTool, tool);
        EXPECT_EQ(window.mainLayer->fActiveTool, tool);

        for (int32_t id : { 10000, 10103 }) {
            Send(window, id);
            EXPECT_EQ(window.timelinePanel->fLastChannelCommand, id);
        }
        window.mainLayer->fReceived.clear();
        // The two ends of the range that is passed to the main layer, -10000 and -9000, followed
        // by the values just outside it on either side, which must not arrive.
        for (int32_t what : { -10000, -9000, -8999, -10001 })
            Send(window, what);
        EXPECT_EQ(window.mainLayer->fReceived, (std::vector<int32_t> { -10000, -9000 }));
    });
}

TEST_F(MainWindowCommands, TheLibraryServerMayOnlyHandOverFilesOfTheLibrary)
{
    RunApp([this](TestKavo& app, KavoWnd& window) {
        const std::string library = UserLibraryFolder(app).Buffer();
        ASSERT_EQ(library, LibraryFolder());
        fs::create_directories(library + "/Props");
        WriteDocument(library + "/Props/hat.velm", "Hat");
        WriteDocument(File("outside.velm"), "Outside");
        fs::create_symlink(File("outside.velm"), library + "/escape.velm");
        // Two links in opposite directions: escape.velm lies in the library but leads out of it,
        // into.velm lies outside but leads in. What decides is where the path ends up, so only the
        // second is imported.
        fs::create_symlink(library + "/Props/hat.velm", File("into.velm"));
        // A file of the library is imported into the document: its one layer is added.
        const struct {
            std::string path;
            // The rejected paths cover a plain outside file, the link that leads out, five steps
            // up from Library to fRoot and into files, a folder, a missing file, and a
            // neighbouring folder whose name merely begins with the library's path.
            bool imported;
        } cases[] = {
            { library + "/Props/hat.velm", true },
            { library + "/Props/../Props/hat.velm", true },
            { File("into.velm"), true },
            { File("outside.velm"), false },
            { library + "/escape.velm", false },
            { library + "/../../../../../files/outside.velm", false },
            { library + "/Props", false },
            { library + "/missing.velm", false },
            { library + "x/hat.velm", false },
        };
        KavoDoc* doc = window.document;
        ASSERT_NE(doc, nullptr);
        for (const auto& c : cases) {
            const int32_t layers = doc->CountLayers();
            Send(window, 1010, c.path.c_str());
            // The same document object must still be open: a file handed over is added to it as a
            // layer and does not replace it, and a rejected one changes nothing.
            ASSERT_EQ(window.document, doc) << c.path;
            EXPECT_EQ(doc->CountLayers(), layers + (c.imported ? 1 : 0)) << c.path;
            if (c.imported) {
                EXPECT_STREQ(doc->fSelLayer->Name(), "Hat") << c.path;
            } else {
                // A rejected file leaves the selection alone, so the selected layer is still the
                // one from the accepted cases before it.
                EXPECT_STRNE(doc->fSelLayer->Name(), "Outside") << c.path;
            }
        }
    });
}

TEST_F(MainWindowCommands, QuittingAsksEveryExportWindowFromTheLastAndTheBatchWindow)
{
    TestKavo app;
    // The run is set up by hand here because the window itself is closed in the course of the
    // test. Everything happens in the callback after startup, and the last quit request ends it.
    app.fKeepRunning = true;
    app.fAfterStartup = [](TestKavo& self) {
        KavoWnd* window = self.mainWindow;
        ASSERT_NE(window, nullptr);
        test::ExportDialogScript script;
        script.Accept(window, "/out/one.avi");
        Send(*window, 3120);
        script.Accept(window, "/out/two.avi");
        Send(*window, 3120);
        Send(*window, 3125);
        ASSERT_EQ(window->exportWindows.CountItems(), 2);
        auto* first = static_cast<AnimWnd*>(window->exportWindows.ItemAt(0));
        auto* second = static_cast<AnimWnd*>(window->exportWindows.ItemAt(1));
        // Both have rendered their frame; a running export would ask whether to stop it.
        for (int i = 0; i < 60000 && !(first->IsDone() && second->IsDone()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Kept as a pointer so that the number of times the batch window was asked can be read
        // after each quit request.
        BatchWnd* batch = window->batchWindow;
        // The windows are asked from the last to the first: the second agrees and closes, then the
        // first refuses. That stops the quitting before the batch window is asked, so its count
        // stays at 0.
        first->fRefuseClose = true;
        Send(*window, -1008);
        EXPECT_EQ(self.mainWindow, window) << "a refusing export keeps the program open";
        EXPECT_EQ(window->exportWindows.CountItems(), 1) << "the last one consented and closed";
        EXPECT_EQ(window->exportWindows.ItemAt(0), first);
        EXPECT_EQ(batch->fCloseQuestions, 0) << "asked after the export windows";

        first->fRefuseClose = false;
        // Now the remaining export agrees and closes, and the batch window is the one that
        // refuses. Its count of 1 shows that it was asked once the exports were done, and the main
        // window stays open.
        batch->fRefuseClose = true;
        Send(*window, -1008);
        EXPECT_EQ(self.mainWindow, window);
        EXPECT_EQ(window->exportWindows.CountItems(), 0);
        EXPECT_EQ(batch->fCloseQuestions, 1);
        batch->fRefuseClose = false;
        // With nothing left to refuse, the third request goes through and the application's
        // pointer to its main window is cleared. The window must not be used after this point, so
        // the check goes through self.
        Send(*window, -1008);
        EXPECT_EQ(self.mainWindow, nullptr);
    };
    app.Run();
}

} // namespace
