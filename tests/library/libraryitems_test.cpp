// The library's item operations over real HTTP with the token: a temporary library, recording
// windows for the main and the library window, and the library window's answers scripted.
#include "library/velmocontentlibrarycommands.h"

#include "framework/core/application/qv_app.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_filestream.h"
#include "framework/gui/qv_wnd.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/styles/k_style.h"
#include "library/librarywindowhooks.h"
#include "platform/windows/platform_events.h"
#include "tests/framework/gui/windowtestsupport.h"
#include "tests/library/library_api_client.h"
#include "tests/library/recording_service.h"
#include "tests/lib_kavo/vector_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Received = std::pair<int32_t, std::string>;

// A window that notes the code and "path" of every record that reaches it.
class RecordingWindow : public QV_Wnd {
public:
    // The rectangle's edges are inclusive: 299 - 100 + 1 = 200 wide and 229 - 80 + 1 = 150 high,
    // the size the drop test counts on.
    RecordingWindow() : QV_Wnd(0, "Recording", true, nullptr, QV_Rect(100, 80, 299, 229)) {}
    void HandleMessage(QV_Message* message) override
    {
        QV_String path;
        message->GetStringCopy("path", path);
        fReceived.emplace_back(message->fWhat, path.Buffer());
    }
    // Has no mutex: the records come in while ReceivedBy runs the interface loop on the test's own
    // thread.
    std::vector<Received> fReceived;
};

// The library window's answers, scripted: each hand-off is noted and answered with fAnswer; a
// new folder that is answered 1 gets the name fFolderName, made on the disk.
class ScriptedHooks : public LibraryWindowHooks {
public:
    QV_Wnd* MainWindow() override { return fMainWindow; }
    KavoDoc* MainDocument() override { return fDocument; }
    // Answers on the thread that calls it instead of passing the message to an interface thread,
    // hence the mutex around the notes.
    int32_t RunOnUiThread(QV_Message* message, QV_Wnd* window) override
    {
        std::lock_guard<std::mutex> hold(fMutex);
        QV_String path;
        message->GetStringCopy("path", path);
        // Noted before the folder name is appended below, so for a new folder the tests see the
        // parent folder's path here.
        fHandOffs.emplace_back(message->fWhat, path.Buffer());
        fWindows.push_back(window);
        void* pointer = nullptr;
        // For code 9307 the message carries a pointer to the caller's path, which serves both
        // ways: it comes in as the parent and goes out as the new folder. With fFolderName
        // "Heroes", ".../Characters" becomes ".../Characters/Heroes". An answer of 0 leaves path
        // and disk as they were.
        if (fAnswer != 0 && message->fWhat == 9307 && message->FindPtr("path_ptr", pointer)) {
            auto* folder = static_cast<QV_Path*>(pointer);
            folder->AppendComponent(fFolderName.c_str());
            fs::create_directory(folder->Buffer());
        }
        // The hook owns the message it is given. The path behind path_ptr belongs to the caller
        // and is not deleted.
        delete message;
        return fAnswer;
    }
    // Returns a copy made under the mutex, so a test can look at it while requests are still
    // running.
    std::vector<Received> HandOffs()
    {
        std::lock_guard<std::mutex> hold(fMutex);
        return fHandOffs;
    }

    QV_Wnd* fMainWindow = nullptr;
    KavoDoc* fDocument = nullptr;
    // Nonzero stands for agreement and 0 for a refusal. Tests set it before the request whose
    // answer it is to be.
    int32_t fAnswer = 1;
    std::string fFolderName = "New Folder";
    std::vector<QV_Wnd*> fWindows;

private:
    std::mutex fMutex;
    std::vector<Received> fHandOffs;
};

// The real service with just its root folder replaced, so the operations work on the temporary
// library and not on the user's own.
class ItemService : public VelmoContentLibraryCommands {
public:
    ItemService(QV_Wnd* owner, std::string root) : VelmoContentLibraryCommands(owner), fRoot(std::move(root)) {}
    BString GetRootFolder() override { return BString(fRoot.c_str()); }

private:
    std::string fRoot;
};

class LibraryItems : public ::testing::Test {
protected:
    // The library is one folder below the temporary top, which leaves room beside it for Outside
    // and other folders that the service must refuse.
    void SetUp() override
    {
        fLibrary = fTop.Join("Library");
        fs::create_directories(fLibrary);
        fs::create_directories(fTop.Join("Outside"));
        // The general icons come from the program's resources, not from the library, so expected
        // thumbnails are built from this path.
        fPictures = QV_App::ResourcesFolder().Buffer() + std::string("/Library RSRC");
        fMainWindow = new RecordingWindow;
        fLibraryWindow = new RecordingWindow;
        fHooks.fMainWindow = fMainWindow;
        SetLibraryWindowHooks(&fHooks);
    }
    void TearDown() override
    {
        // The services stop before the hooks are taken away and the windows destroyed, because a
        // request still running could use either.
        for (auto& service : fServices)
            service->Stop();
        fServices.clear();
        SetLibraryWindowHooks(nullptr);
        // Takes the window at index 0 each time, since destroying one shortens the list. This also
        // ends the two windows made with new in SetUp.
        while (QV_Wnd::CountWindows() > 0)
            QV_Wnd::WindowAt(0)->DestroyWindow();
    }

    // A running service of the library whose owner is the library window, or none.
    ItemService& Serve(bool withOwner = true)
    {
        // Held by pointer so that the returned reference stays valid when a second Serve makes the
        // vector grow; several tests use two services side by side.
        fServices.push_back(std::make_unique<ItemService>(withOwner ? fLibraryWindow : nullptr, fLibrary));
        ItemService& service = *fServices.back();
        // A fatal ASSERT cannot be used here, since it needs a function that returns void.
        EXPECT_TRUE(test::StartOnFreePort(service));
        // Short, so that a save which cannot get the main window's mutex gives up after 0.3
        // seconds and does not hold up the test.
        service.SetMainWindowWaitMs(300);
        return service;
    }

    static test::XmlElement Call(ItemService& service, const std::string& op, const test::ApiVars& vars = {})
    {
        test::HttpReply reply = test::CallApi(service.GetPort(), service.GetToken().c_str(), op, vars);
        // A refusal is still HTTP 200; whether the operation was done is told by the XML, for
        // example "Cancel" in place of "OK".
        EXPECT_EQ(reply.status, 200) << op;
        return test::BodyRoot(reply.body);
    }

    // Runs the interface loop until the window has received count records (a bounded wait),
    // then a little longer, so that a record too many would show.
    static std::vector<Received> ReceivedBy(RecordingWindow* window, size_t count)
    {
        // The twenty seconds are a limit for records that fail to come. With a count of 0 there is
        // nothing to wait for, and just the settling time of 100 ms is run.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(count ? 20 : 0);
        const auto settle = std::chrono::milliseconds(100);
        auto quiet = std::chrono::steady_clock::now() + settle;
        // Two deadlines: the long one while records are missing, the short one once there are
        // enough. If the last awaited record comes after 3 seconds, the loop ends at about 3.1.
        while (std::chrono::steady_clock::now() < (window->fReceived.size() < count ? end : quiet)) {
            if (Platform::EventWaiting())
                QV_App::ProcessEvent();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Pushed ahead while records are missing, so the settling time starts when the last
            // awaited one has come, and a further record does not extend it.
            if (window->fReceived.size() < count)
                quiet = std::chrono::steady_clock::now() + settle;
        }
        return window->fReceived;
    }

    // Relative to the temporary top and not to the library, so the same helper makes files inside
    // and outside it. Parent folders are made as needed.
    std::string Make(const std::string& relative, const std::string& content = "x")
    {
        const std::string path = fTop.Join(relative);
        fs::create_directories(fs::path(path).parent_path());
        test::WriteFile(path, content);
        return path;
    }
    std::string Lib(const std::string& relative) const { return fLibrary + "/" + relative; }

    // Declared first so that it is destroyed last, after the services and the temporary folder.
    windowtest::LoggingApp fApp;
    test::TempFolder fTop;
    std::string fLibrary;
    std::string fPictures;
    RecordingWindow* fMainWindow = nullptr;
    RecordingWindow* fLibraryWindow = nullptr;
    ScriptedHooks fHooks;
    std::vector<std::unique_ptr<ItemService>> fServices;
};

// Looks at the entry itself without following a link, so a shortcut whose target is gone still
// counts as there. The error code keeps a failing lookup from throwing.
bool Exists(const std::string& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

TEST_F(LibraryItems, AddingOrOpeningAnItemAnswersItsIdAndThenHandsItToTheMainWindow)
{
    const std::string chair = Make("Library/Props/Chair.velm");
    ItemService& service = Serve();
    for (const char* op : { "addItem", "doubleClickItem" }) {
        // Emptied for each operation, so that the one record expected below belongs to this
        // request.
        fMainWindow->fReceived.clear();
        test::XmlElement root = Call(service, op, { { "id", chair } });
        EXPECT_EQ(test::Describe(root), "OK op=" + std::string(op) + " id=" + chair);
        // The reply is already in when the interface loop first runs here, so the window handles
        // the record after the client has its answer.
        EXPECT_EQ(ReceivedBy(fMainWindow, 1), (std::vector<Received>{ { 1010, chair } })) << op;
    }
    EXPECT_TRUE(fLibraryWindow->fReceived.empty());
}

TEST_F(LibraryItems, DeletingAsksTheLibraryWindowAndAnswersWhatItSaid)
{
    const std::string target = Make("Library/Props/Chair.velm");
    fs::create_directories(Lib("Favorites"));
    const std::string link = Lib("Favorites/Chair.velm.lnk");
    // The item to delete is the shortcut and not the chair it leads to; the expected path below
    // depends on that difference.
    fs::create_symlink(target, link);
    ItemService& owned = Serve();
    ItemService& unowned = Serve(false);
    struct Case {
        ItemService* service;
        int32_t answer;
        std::string reply;
        size_t handOffs;
    };
    // Agreement gives OK and a refusal gives Cancel. Without an owner window nobody can be asked,
    // so the answer is Cancel even though the hook would say 1.
    const Case cases[] = {
        { &owned, 1, "OK op=delItem id=" + link, 1 },
        { &owned, 0, "Cancel", 1 },
        { &unowned, 1, "Cancel", 0 },
    };
    for (const Case& c : cases) {
        fHooks.fAnswer = c.answer;
        // Both services share the hooks and the notes pile up, so each case counts from here.
        const size_t before = fHooks.HandOffs().size();
        EXPECT_EQ(test::Describe(Call(*c.service, "delItem", { { "id", link }, { "categoryId", "x" } })), c.reply);
        const std::vector<Received> handOffs = fHooks.HandOffs();
        ASSERT_EQ(handOffs.size() - before, c.handOffs) << c.reply;
        if (c.handOffs) {
            // The folder is resolved but the last name is kept as asked. Resolving the complete
            // path would hand over Chair.velm itself, and the deletion would hit the item instead
            // of its shortcut.
            EXPECT_EQ(handOffs.back(), Received(9306, fs::canonical(Lib("Favorites")).string() + "/Chair.velm.lnk"));
        }
    }
    // The owner is passed on for the two questions asked; the service without an owner adds no
    // third.
    EXPECT_EQ(fHooks.fWindows, (std::vector<QV_Wnd*>{ fLibraryWindow, fLibraryWindow }));
}

TEST_F(LibraryItems, ANewFolderComesBackHoldingOnlyTheEmptyMarker)
{
    const std::string characters = Lib("Characters");
    fs::create_directories(characters);
    ItemService& owned = Serve();
    ItemService& unowned = Serve(false);
    fHooks.fFolderName = "Heroes";
    fHooks.fAnswer = 1;
    // The label and the id come from the path as the hook left it. The new folder holds a single
    // item that marks it as empty.
    EXPECT_EQ(test::Describe(Call(owned, "addFolderClick", { { "folderId", characters } })),
              "OK op=addFolderClick [Folder label=Heroes id=" + characters + "/Heroes [Item label=<< empty >>;];]");
    EXPECT_TRUE(fs::is_directory(characters + "/Heroes"));
    EXPECT_EQ(fHooks.HandOffs(), (std::vector<Received>{ { 9307, characters } }));

    // A declined folder still answers OK, but without a Folder element, and so does a service that
    // has no window to ask.
    fHooks.fAnswer = 0;
    EXPECT_EQ(test::Describe(Call(owned, "addFolderClick", { { "folderId", characters } })), "OK op=addFolderClick");
    EXPECT_EQ(test::Describe(Call(unowned, "addFolderClick", { { "folderId", characters } })), "OK op=addFolderClick");
    EXPECT_EQ(fHooks.HandOffs().size(), 2u) << "no window, no question";
}

TEST_F(LibraryItems, TheItemOpsNameTheAbilitiesAndASoundIsPreviewedOnlyAfterTheReply)
{
    const std::string song = Make("Library/Sounds/song.wav");
    const std::string chair = Make("Library/Props/Chair.velm");
    const std::string far = Make("Outside/far.wav");
    // The link's own path lies in the library while the file does not, so the preview must judge
    // where the link leads.
    fs::create_symlink(far, Lib("Sounds/far.wav"));
    ItemService& owned = Serve();
    ItemService& unowned = Serve(false);
    const std::string abilities = " canAdd=true canApply=false canDelete=true canFavorite=true extendedDetails=";
    // The answer is the same for a sound, a document and a link that leads out; the three differ
    // in whether a preview follows.
    for (const std::string& id : { song, chair, Lib("Sounds/far.wav") })
        EXPECT_EQ(test::Describe(Call(owned, "queryItemOps", { { "id", id }, { "categoryId", "x" } })),
                  "OK op=queryItemOps id=" + id + abilities);
    // The reply has come before the window handles anything: it sees the preview afterwards.
    EXPECT_EQ(ReceivedBy(fLibraryWindow, 1), (std::vector<Received>{ { 9305, song } }))
        << "only the sound inside the library";
    // Without an owner there is no window to send the preview to, so the count stays at the one
    // from before.
    Call(unowned, "queryItemOps", { { "id", song } });
    EXPECT_EQ(ReceivedBy(fLibraryWindow, 1).size(), 1u);
    EXPECT_TRUE(fMainWindow->fReceived.empty());
}

TEST_F(LibraryItems, TheCategoryIsTheFirstFolderBelowTheLibraryAndNothingOutsideIt)
{
    // The comparison works on text, ignores the direction of the slashes and answers in lower
    // case. The root must match as whole folders from the start: LibraryOld is not Library, and a
    // Library deeper in another path does not count. An empty root gives no category.
    const struct {
        const char* id;
        const char* library;
        const char* category;
    } cases[] = {
        { "/u/Library/Characters/Heroes/Bob.velm", "/u/Library", "characters" },
        { "/u/Library/PROPS", "/u/Library", "props" },
        { "\\u\\Library\\Props\\Chair.velm", "/u/Library", "props" },
        { "/u/Library/Props/Chair.velm", "\\u\\Library", "props" },
        { "/u/Library", "/u/Library", "" },
        { "/u/Library/", "/u/Library", "" },
        { "/u", "/u/Library", "" },
        { "", "/u/Library", "" },
        { "/u/LibraryOld/Characters/Bob.velm", "/u/Library", "" },
        { "/other/place/Library/Characters/Bob.velm", "/u/Library", "" },
        { "/u/Library/Characters/Bob.velm", "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(VelmoContentLibraryCommands::ItemCategory(c.id, c.library), c.category) << c.id << " in " << c.library;

    ItemService& service = Serve();
    fs::create_directories(Lib("Characters/Heroes"));
    // Bob.velm was not made, just its folder, so the category is found for an item that is not on
    // the disk.
    EXPECT_EQ(test::Describe(Call(service, "queryItemCategory", { { "id", Lib("Characters/Heroes/Bob.velm") } })),
              "OK op=queryItemCategory categoryId=characters");
    EXPECT_EQ(test::Describe(Call(service, "queryItemCategory", { { "id", fTop.Join("LibraryOld/Characters/x") } })),
              "OK op=queryItemCategory categoryId=");
}

TEST_F(LibraryItems, ADropOutsideTheLibraryWindowOpensTheDraggedItemOnce)
{
    const std::string chair = Make("Library/Props/Chair.velm");
    ItemService& owned = Serve();
    ItemService& unowned = Serve(false);
    // The feedback is the same for both move operations, even before a drag has been started.
    for (const char* op : { "itemDragMove", "itemDragMoveNative" })
        EXPECT_EQ(test::Describe(Call(owned, op, { { "x", "5" }, { "y", "7" } })), "OK feedback=Add to scene.");

    // The window's client area is 200 x 150.
    struct Case {
        ItemService* service;
        bool start;
        test::ApiVars place;
        const char* reply;
    };
    // Positions count from the window's corner, so 0 to 199 and 0 to 149 are inside and 200 is the
    // first x outside. A missing or non-numeric coordinate, or no owner window, cancels. The case
    // without a start follows a successful drop, which shows that the drop used up the dragged
    // item.
    const Case cases[] = {
        { &owned, true, { { "x", "0" }, { "y", "0" } }, "Cancel" },
        { &owned, true, { { "x", "199" }, { "y", "149" } }, "Cancel" },
        { &owned, true, { { "y", "10" } }, "Cancel" },
        { &owned, true, { { "x", "10" } }, "Cancel" },
        { &owned, true, { { "x", "left" }, { "y", "10" } }, "Cancel" },
        { &unowned, true, { { "x", "300" }, { "y", "10" } }, "Cancel" },
        { &owned, true, { { "x", "200" }, { "y", "10" } }, "OK" },
        { &owned, false, { { "x", "200" }, { "y", "10" } }, "Cancel" },
        { &owned, true, { { "x", "-1" }, { "y", "-1" } }, "OK" },
    };
    // The running total of successful drops, because the window's records are not cleared between
    // the cases.
    size_t opened = 0;
    for (const Case& c : cases) {
        const std::string trace = test::Describe(test::XmlElement{ "drop", c.place, {} });
        if (c.start) {
            EXPECT_EQ(test::Describe(Call(*c.service, "itemDragStart", { { "id", chair } })), "OK") << trace;
        }
        EXPECT_EQ(test::Describe(Call(*c.service, "itemDragEnd", c.place)), c.reply) << trace;
        opened += std::string(c.reply) == "OK";
        // Expects exactly as many equal records as there were successful drops, so a cancelled
        // drop that opened the item, or one that opened it twice, fails in its own case.
        EXPECT_EQ(ReceivedBy(fMainWindow, opened), std::vector<Received>(opened, Received(1010, chair))) << trace;
    }
}

TEST_F(LibraryItems, OnlyWebAddressesReachTheBrowser)
{
    test::TempFolder bin("velmo_bin");
    const std::string log = bin.Join("log");
    // Takes the place of the system's browser launcher and writes its first argument to the log in
    // brackets, so each launch leaves one line.
    test::WriteFile(bin.Join("xdg-open"), "#!/bin/sh\nprintf '[%s]\\n' \"$1\" >> \"" + log + "\"\n");
    fs::permissions(bin.Join("xdg-open"), fs::perms::owner_all);
    // The folder comes first in PATH so that this script is found before an installed xdg-open;
    // the usual folders stay for sh.
    test::ScopedEnv path("PATH", (bin.Path() + ":/usr/bin:/bin").c_str());
    ItemService& service = Serve();
    // The reply is OK for a refused address as well, so the log is the only sign of what was
    // launched.
    for (const char* address : { "javascript:alert(1)", "file:///etc/passwd", "https://example.com/store?a=1" })
        EXPECT_EQ(test::Describe(Call(service, "openUrl", { { "id", address } })), "OK op=openUrl") << address;
    const std::string expected = "[https://example.com/store?a=1]\n";
    // The launched script may finish after the reply, so the log is polled for up to 200 x 10 ms,
    // about two seconds. The loop checks that the log exists before reading it.
    for (int i = 0; i < 200 && (!fs::exists(log) || test::ReadFile(log) != expected); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(test::ReadFile(log), expected);
}

// The open document of the save tests: a frame size, rate, background and range of its own,
// styles its shapes use, and the selected layer between two others at frame 17.
class LibrarySave : public LibraryItems {
protected:
    // The base part has to run first, since it sets the library path and the hooks used here.
    void SetUp() override
    {
        LibraryItems::SetUp();
        fOpen.SetShape(320, 200);
        fOpen.SetFps(12.0f);
        fOpen.SetBackCol(rgb_color{ 10, 20, 30, 255 });
        fOpen.SetStartFrame(5);
        // An end frame of 0 means that none is set. The camera key at 72 on the next line then
        // gives the animation its length, which the saved item is expected to carry as its end
        // frame.
        fOpen.SetEndFrame(0);
        fOpen.fCameraRoll.SetValue(72, 1.0f);
        for (const char* name : { "red", "blue" }) {
            auto* style = new K_Style;
            style->fName.Set(name);
            fOpen.AddStyle(style);
        }
        for (const char* name : { "Below", "Walk: fast", "Above" }) {
            auto* layer = new MeshLayer;
            layer->SetName(name);
            fOpen.AddLayer(layer);
        }
        fWalk = static_cast<MeshLayer*>(fOpen.Layer(1));
        // The shape gets its two styles by name, and RelinkStyles turns the names into the
        // pointers that ExpectOpenDocumentUnchanged compares.
        fShape = test::ShapeOver(fWalk->fMesh, test::Square(fWalk->fMesh, 0.0f, 0.0f, 0.5f), true);
        fShape->fInheritedStyleName.Set("red");
        fShape->fInheritedStyleName2.Set("blue");
        fOpen.RelinkStyles();
        fOpen.fSelLayer = fWalk;
        // Set after the layers are in, so the selected layer stands at frame 17 too, which is
        // checked after a save.
        fOpen.SetCurFrame(17);
        fHooks.fDocument = &fOpen;
        fFolder = Lib("Characters");
        fs::create_directories(fFolder);
    }

    test::XmlElement Save(ItemService& service) { return Call(service, "saveItem", { { "folderId", fFolder } }); }

    // The reply expected for a saved item: the label is also the file's name, and the thumbnail is
    // the general document icon. "Walk fast" stands for "Walk fast.velm" in the Characters folder.
    std::string Item(const std::string& label) const
    {
        return "Item label=" + label + " id=" + fFolder + "/" + label + ".velm thumbnail=" + fPictures
            + "/DocumentIcon.png";
    }

    // The open document is as it was: its layers, styles and frame, the layer its own.
    void ExpectOpenDocumentUnchanged()
    {
        // The fatal checks guard the indexed access that follows. They leave this helper, not the
        // test that called it.
        ASSERT_EQ(fOpen.CountLayers(), 3);
        EXPECT_EQ(fOpen.Layer(1), fWalk);
        // Catches a save that puts the live layer into the new document and does not give it back.
        EXPECT_EQ(fWalk->Document(), &fOpen);
        EXPECT_EQ(fWalk->CurFrame(), 17);
        EXPECT_EQ(fOpen.CurFrame(), 17);
        EXPECT_EQ(fOpen.fSelLayer, fWalk);
        ASSERT_EQ(fOpen.CountStyles(), 2);
        EXPECT_STREQ(fOpen.Style(0)->fName.Buffer(), "red");
        EXPECT_STREQ(fOpen.Style(1)->fName.Buffer(), "blue");
        // Compares pointers and not names: the shape must still use the open document's own style
        // objects, not copies made for the item.
        EXPECT_EQ(fShape->fInheritedStyle, fOpen.Style(0));
        EXPECT_EQ(fShape->fInheritedStyle2, fOpen.Style(1));
        EXPECT_STREQ(fShape->fInheritedStyleName.Buffer(), "red");
    }

    // Owns the layers and styles; fWalk and fShape are borrowed from it. TearDown stops the
    // services and clears the hooks before this member goes.
    KavoDoc fOpen;
    MeshLayer* fWalk = nullptr;
    K_Shape* fShape = nullptr;
    std::string fFolder;
};

TEST_F(LibrarySave, TheSelectedLayerIsSavedAloneWithTheOpenDocumentsSettings)
{
    ItemService& service = Serve();
    // The layer is called "Walk: fast"; the colon cannot stand in a file name and is dropped from
    // the label and the file alike.
    EXPECT_EQ(test::Describe(Save(service)), Item("Walk fast"));
    ExpectOpenDocumentUnchanged();

    const std::string file = fFolder + "/Walk fast.velm";
    EXPECT_NE(test::ReadFile(file).find("Created in Kavo version 8.2, Velmo Studio content library item"), std::string::npos);
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(file.c_str(), true), 0);
    // Reads the file back through the normal document reader, which shows that the item can be
    // opened and not just that it was written.
    KavoDoc back(stream);
    ASSERT_FALSE(back.fReadError);
    ASSERT_EQ(back.CountLayers(), 1);
    // Inside the document the layer keeps its full name with the colon; just the file name was
    // shortened.
    EXPECT_STREQ(back.Layer(0)->Name(), "Walk: fast");
    EXPECT_EQ(back.Width(), 320);
    EXPECT_EQ(back.Height(), 200);
    EXPECT_EQ(back.Fps(), 12.0f);
    EXPECT_EQ(back.BackCol().r, 10);
    EXPECT_EQ(back.BackCol().g, 20);
    EXPECT_EQ(back.BackCol().b, 30);
    EXPECT_EQ(back.StartFrame(), 5);
    EXPECT_EQ(back.EndFrame(), 72) << "no end frame: the animation's length";
    // No temporary file may stay beside the finished item.
    EXPECT_FALSE(Exists(file + ".tmp"));
}

TEST_F(LibrarySave, TheItemGathersItsMediaWhileTheOpenDocumentKeepsItsOwn)
{
    // Lies outside the library, so the saved item needs a copy of it in its own folder.
    const std::string script = Make("Outside/walk.lua", "-- walk");
    fWalk->SetLayerScript(script.c_str());
    ItemService& service = Serve();
    EXPECT_EQ(test::Describe(Save(service)), Item("Walk fast"));
    // The new path belongs in the saved item alone: the open layer must still name the original
    // script.
    EXPECT_STREQ(fWalk->LayerScript().Buffer(), script.c_str());
    EXPECT_EQ(test::ReadFile(fFolder + "/Scripts/walk.lua"), "-- walk");
    const std::string saved = test::ReadFile(fFolder + "/Walk fast.velm");
    EXPECT_NE(saved.find("Scripts/walk.lua"), std::string::npos) << "the item names its own copy";
    // The item must not keep the absolute path of the original anywhere in its text.
    EXPECT_EQ(saved.find(script), std::string::npos);
    ExpectOpenDocumentUnchanged();
}

TEST_F(LibrarySave, TwoSavesOfOneNameAtOnceGetTwoNamesAndNoItemIsReplaced)
{
    ItemService& service = Serve();
    // Sized before the threads start, because each of them writes to its own element through a
    // reference that growth would break.
    std::vector<std::string> replies(2);
    std::vector<std::thread> savers;
    for (std::string& reply : replies)
        savers.emplace_back([&] { reply = test::Describe(Save(service)); });
    for (std::thread& saver : savers)
        saver.join();
    // Compared as sets, since either thread may get the plain name. Two equal replies would shrink
    // to one entry and fail.
    EXPECT_EQ(std::set<std::string>(replies.begin(), replies.end()),
              (std::set<std::string>{ Item("Walk fast"), Item("Walk fast 2") }));

    // Changes the first item's content so that a later save replacing it would be noticed. With
    // the plain name and 2 both taken, the next save has to become "Walk fast 3".
    test::WriteFile(fFolder + "/Walk fast.velm", "mine");
    const std::string second = test::ReadFile(fFolder + "/Walk fast 2.velm");
    EXPECT_EQ(test::Describe(Save(service)), Item("Walk fast 3"));
    EXPECT_EQ(test::ReadFile(fFolder + "/Walk fast.velm"), "mine");
    EXPECT_EQ(test::ReadFile(fFolder + "/Walk fast 2.velm"), second);
    ExpectOpenDocumentUnchanged();
}

TEST_F(LibrarySave, NamesLoseWhatAFileNameCannotHoldAndUnusableOnesSaveNothing)
{
    ItemService& service = Serve();
    const struct {
        std::string layer;
        std::string saved; // empty: nothing saved
    } cases[] = {
        { "a/b\\c:d*e?f\"g<h>i|j", "abcdefghij" },
        { "tab\there\x7f", "tabhere" },
        { "Hélden 2", "Hélden 2" },
        { "", "" },
        { ":*?", "" },
        { ".", "" },
        { "..", "" },
        { "\x01..", "" },
        { std::string(300, 'n'), "" }, // too long for the file system: the save fails
    };
    for (const auto& c : cases) {
        fWalk->SetName(c.layer.c_str());
        // Counts every entry of the folder, so a temporary file left by a failed save, such as the
        // one with 300 letters, is noticed as well.
        const auto count = [&] { return std::distance(fs::directory_iterator(fFolder), fs::directory_iterator()); };
        const auto before = count();
        const std::string reply = test::Describe(Save(service));
        if (c.saved.empty()) {
            // An Item element without attributes is the answer when nothing was saved.
            EXPECT_EQ(reply, "Item") << c.layer;
            EXPECT_EQ(count(), before) << c.layer;
        } else {
            EXPECT_EQ(reply, Item(c.saved)) << c.layer;
            EXPECT_TRUE(fs::is_regular_file(fFolder + "/" + c.saved + ".velm")) << c.layer;
        }
        ExpectOpenDocumentUnchanged();
    }
}

TEST_F(LibrarySave, WithoutADocumentOrASelectedLayerNothingIsSaved)
{
    ItemService& service = Serve();
    // The conditions are taken away one after another and stay away: first the selected layer,
    // then the document, then the main window. Each must give the empty answer without a crash.
    fOpen.fSelLayer = nullptr;
    EXPECT_EQ(test::Describe(Save(service)), "Item");
    fHooks.fDocument = nullptr;
    EXPECT_EQ(test::Describe(Save(service)), "Item");
    fHooks.fMainWindow = nullptr;
    EXPECT_EQ(test::Describe(Save(service)), "Item");
    EXPECT_TRUE(fs::is_empty(fFolder));
}

TEST_F(LibrarySave, TheSaveWaitsForTheMainWindowsMutexOnlySoLongAndHoldsNoServiceLockMeanwhile)
{
    ItemService& service = Serve();
    // Held by the test's thread, so the save on the service's side has to wait out the 300 ms set
    // in Serve and then give up.
    fMainWindow->Lock();
    EXPECT_EQ(test::Describe(Save(service)), "Item") << "the mutex stayed taken";
    EXPECT_TRUE(fs::is_empty(fFolder));

    // A long wait is ended by the release; other requests are answered meanwhile.
    service.SetMainWindowWaitMs(20000);
    std::string reply;
    // Needs its own thread, as the call does not return before the mutex is released below.
    std::thread saver([&] { reply = test::Describe(Save(service)); });
    // Gives the save time to reach its wait, so that the request after it really meets a waiting
    // save. That request could not be answered if the save held a lock the others need.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(test::Describe(Call(service, "itemDragMove")), "OK feedback=Add to scene.");
    EXPECT_TRUE(fs::is_empty(fFolder)) << "nothing is written while the main window holds its mutex";
    // Must come before the join, which would otherwise last until the save's 20 seconds were over.
    fMainWindow->ReleaseLock();
    saver.join();
    EXPECT_EQ(reply, Item("Walk fast"));
    ExpectOpenDocumentUnchanged();
}

class LibraryFavorites : public LibraryItems {
protected:
    // In the reply the id is the item itself and trueId the shortcut that stands for it.
    std::string Favorite(const std::string& label, const std::string& id, const std::string& link,
                         const std::string& thumbnail) const
    {
        return "Item label=" + label + " id=" + id + " trueId=" + link + " thumbnail=" + thumbnail;
    }
};

TEST_F(LibraryFavorites, AFavouriteIsAShortcutWithACopyOfTheItemsPicture)
{
    const std::string chair = Make("Library/Props/Chair.velm");
    Make("Library/Props/Chair.png", "picture");
    const std::string sky = Make("Library/Pics/Sky.png");
    const std::string song = Make("Library/Media/song.wav");
    const std::string clip = Make("Library/Media/clip.mov");
    const std::string notes = Make("Library/Media/notes.txt");
    const std::string set = Lib("Sets");
    fs::create_directories(set);
    ItemService& service = Serve(false);
    // Not made by the test: the first favourite has to create the folder.
    const std::string favorites = Lib("Favorites");
    struct Case {
        std::string item, folderId, folder, thumbnail;
    };
    // An empty folder id and "*" both mean the Favorites folder. The thumbnail is a copy of the
    // picture beside the item, the item itself when it is a picture, an icon for sounds and for
    // clips, and nothing for a text file.
    const Case cases[] = {
        { chair, "", favorites, favorites + "/Chair.velm.png" },
        { sky, "*", favorites, sky },
        { song, set, set, fPictures + "/AudioIcon.png" },
        { clip, set, set, fPictures + "/DocumentIcon.png" },
        { notes, set, set, "" },
    };
    for (const Case& c : cases) {
        const QV_Path item(c.item.c_str());
        // The shortcut keeps the full file name and adds its own ending, Chair.velm.lnk, while the
        // label is the name without an ending, Chair.
        const std::string link = c.folder + "/" + item.FileName().Buffer() + ".lnk";
        test::XmlElement root = Call(service, "addToFavorites",
                                     { { "folderId", c.folderId }, { "selectedItemId", c.item }, { "makeNewFolder", "false" } });
        EXPECT_EQ(test::Describe(root), "OK [" + Favorite(item.BaseName().Buffer(), c.item, link, c.thumbnail) + ";]");
        EXPECT_EQ(fs::read_symlink(link), c.item);
    }
    EXPECT_EQ(test::ReadFile(favorites + "/Chair.velm.png"), "picture");
    EXPECT_FALSE(Exists(favorites + "/Sky.png.png")) << "a picture is its own thumbnail";
    // Making the favourite must leave the item's own content alone.
    EXPECT_EQ(test::ReadFile(chair), "x");
}

TEST_F(LibraryFavorites, ANewFolderForTheFavouriteIsAskedForAndHoldsIt)
{
    const std::string chair = Make("Library/Props/Chair.velm");
    const std::string favorites = Lib("Favorites");
    ItemService& owned = Serve();
    ItemService& unowned = Serve(false);
    const test::ApiVars vars = { { "folderId", "" }, { "selectedItemId", chair }, { "makeNewFolder", "true" } };
    fHooks.fFolderName = "Seats";
    fHooks.fAnswer = 1;
    const std::string link = favorites + "/Seats/Chair.velm.lnk";
    // The favourite comes nested in its new folder. This chair has no picture beside it, so the
    // thumbnail is the general icon.
    EXPECT_EQ(test::Describe(Call(owned, "addToFavorites", vars)),
              "OK [Folder label=Seats id=" + favorites + "/Seats [" + Favorite("Chair", chair, link, fPictures + "/DocumentIcon.png")
                  + ";];]");
    EXPECT_TRUE(Exists(link));
    // The folder asked about is Favorites, which the empty folder id stands for.
    EXPECT_EQ(fHooks.HandOffs(), (std::vector<Received>{ { 9307, favorites } }));

    fHooks.fAnswer = 0;
    EXPECT_EQ(test::Describe(Call(owned, "addToFavorites", vars)), "OK");
    EXPECT_EQ(test::Describe(Call(unowned, "addToFavorites", vars)), "OK");
    // One question was agreed to and one declined; the service without a window asked none.
    EXPECT_EQ(fHooks.HandOffs().size(), 2u);
    EXPECT_FALSE(Exists(favorites + "/Chair.velm.lnk")) << "a declined folder makes no favourite";
}

TEST_F(LibraryFavorites, AFavouriteThatCannotBeMadeWholeLeavesNothingBehind)
{
    const std::string chair = Make("Library/Props/Chair.velm");
    Make("Library/Props/Chair.png", "picture");
    const std::string favorites = Lib("Favorites");
    // No owner window is needed here, because makeNewFolder is false and nothing has to be asked.
    ItemService& service = Serve(false);
    const test::ApiVars vars = { { "folderId", "" }, { "selectedItemId", chair }, { "makeNewFolder", "false" } };

    // The picture's copy cannot be put in place: the shortcut goes again.
    fs::create_directories(favorites + "/Chair.velm.png/inside");
    // The answer is OK without an Item, and the shortcut must not be left over from the half that
    // worked.
    EXPECT_EQ(test::Describe(Call(service, "addToFavorites", vars)), "OK");
    EXPECT_FALSE(Exists(favorites + "/Chair.velm.lnk"));
    fs::remove_all(favorites + "/Chair.velm.png");

    // An existing favourite of that name for another item stays as it was; for the same item
    // it is made again.
    const std::string other = Make("Library/Other/Chair.velm");
    // The same file name in another folder leads to the same shortcut name, so the two favourites
    // compete for one link.
    fs::create_symlink(other, favorites + "/Chair.velm.lnk");
    EXPECT_EQ(test::Describe(Call(service, "addToFavorites", vars)), "OK");
    EXPECT_EQ(fs::read_symlink(favorites + "/Chair.velm.lnk"), other);
    // The refusal must not leave a picture for an item that got no shortcut.
    EXPECT_FALSE(Exists(favorites + "/Chair.velm.png"));
    fs::remove(favorites + "/Chair.velm.lnk");
    const std::string made = "OK [" + Favorite("Chair", chair, favorites + "/Chair.velm.lnk", favorites + "/Chair.velm.png") + ";]";
    EXPECT_EQ(test::Describe(Call(service, "addToFavorites", vars)), made);
    // The second request finds its own shortcut and picture in place and must answer just like the
    // first, not as a conflict.
    EXPECT_EQ(test::Describe(Call(service, "addToFavorites", vars)), made);
    EXPECT_EQ(fs::read_symlink(favorites + "/Chair.velm.lnk"), chair);

    // A picture that leads out of the library is not copied in.
    const std::string lamp = Make("Library/Props/Lamp.velm");
    // The picture's name is in the library but its file is not, so copying it would bring outside
    // content in. The favourite is still made, with the general icon.
    fs::create_symlink(Make("Outside/secret.png", "secret"), Lib("Props/Lamp.png"));
    EXPECT_EQ(test::Describe(Call(service, "addToFavorites",
                                  { { "folderId", "" }, { "selectedItemId", lamp }, { "makeNewFolder", "false" } })),
              "OK [" + Favorite("Lamp", lamp, favorites + "/Lamp.velm.lnk", fPictures + "/DocumentIcon.png") + ";]");
    EXPECT_FALSE(Exists(favorites + "/Lamp.velm.png"));
}

// Ids outside the library: a folder beside it, one reached with "..", one through a link that
// leads out, and a name just beside the root. Every operation refuses them and changes nothing.
TEST_F(LibraryItems, PathsOutsideTheLibraryAreRefusedByEveryOperation)
{
    // These files really exist, so for the folders that hold them a refusal cannot be put down to
    // a missing file.
    Make("Outside/Chair.velm");
    Make("Outside/Chair.png");
    Make("Outside/song.wav");
    fs::create_directories(fTop.Join("LibraryOld"));
    Make("LibraryOld/Chair.velm");
    Make("LibraryOld/song.wav");
    fs::create_symlink(fTop.Join("Outside"), Lib("Out"));
    Make("Library/Props/Chair.velm");
    // A valid item, used with a refused folder below so that the folder alone is the reason for
    // the refusal.
    const std::string inside = Lib("Props/Chair.velm");
    std::vector<std::string> folders = { fTop.Join("Outside"), Lib("Props/../../Outside"), Lib("Out"),
                                         fTop.Join("LibraryOld"), fTop.Path(), "/" };
    ItemService& service = Serve();
    // The library window would agree to anything, so a question that got through would be noted
    // and could make a folder.
    fHooks.fAnswer = 1;
    KavoDoc open;
    auto* layer = new MeshLayer;
    layer->SetName("Walk");
    open.AddLayer(layer);
    // Gives saveItem a document and a layer it could save, which leaves the folder as the reason
    // for the empty answer.
    open.fSelLayer = layer;
    fHooks.fDocument = &open;

    // Sorted, because the order of a directory walk is not fixed. The walk does not enter linked
    // folders, so Library/Out counts as one entry.
    const auto listing = [&] {
        std::vector<std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(fTop.Path()))
            entries.push_back(entry.path().string());
        std::sort(entries.begin(), entries.end());
        return entries;
    };
    // Taken after the test's own files and links are made, so a difference at the end comes from
    // the requests.
    const std::vector<std::string> before = listing();
    for (const std::string& folder : folders) {
        const std::string item = folder + "/Chair.velm";
        const std::string sound = folder + "/song.wav";
        SCOPED_TRACE(folder);
        for (const char* op : { "addItem", "doubleClickItem", "delItem" })
            EXPECT_EQ(test::Describe(Call(service, op, { { "id", item } })), "Cancel") << op;
        EXPECT_EQ(test::Describe(Call(service, "addFolderClick", { { "folderId", folder } })), "OK op=addFolderClick");
        EXPECT_EQ(test::Describe(Call(service, "saveItem", { { "folderId", folder } })), "Item");
        // The two calls split the checks: here the folder is outside and the item valid, in the
        // next one the folder is the default and the item outside.
        EXPECT_EQ(test::Describe(Call(service, "addToFavorites",
                                      { { "folderId", folder }, { "selectedItemId", inside }, { "makeNewFolder", "true" } })),
                  "OK");
        EXPECT_EQ(test::Describe(Call(service, "addToFavorites",
                                      { { "folderId", "" }, { "selectedItemId", item }, { "makeNewFolder", "false" } })),
                  "OK");
        // The reply is not compared; what matters is that no preview reaches the library window,
        // which is checked at the end.
        Call(service, "queryItemOps", { { "id", sound } });
        EXPECT_EQ(test::Describe(Call(service, "queryItemCategory", { { "id", item } })),
                  "OK op=queryItemCategory categoryId=");
        Call(service, "itemDragStart", { { "id", item } });
        // The point (500, 500) is well outside the 200 x 150 window, where a drop would open the
        // item, so Cancel shows that the start was refused.
        EXPECT_EQ(test::Describe(Call(service, "itemDragEnd", { { "x", "500" }, { "y", "500" } })), "Cancel");
    }
    EXPECT_TRUE(fHooks.HandOffs().empty());
    // Runs the interface loop for the settling time, which would also deliver records meant for
    // the library window. The check of that window therefore has to come after this one.
    EXPECT_TRUE(ReceivedBy(fMainWindow, 0).empty());
    EXPECT_TRUE(fLibraryWindow->fReceived.empty());
    EXPECT_EQ(listing(), before);
}

} // namespace
