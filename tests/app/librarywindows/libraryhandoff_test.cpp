// The library service in the running program: its requests reach the real library window (the
// delete confirmation) and the real main window (items handed over, the selected layer saved
// under the main window's mutex) through the hooks the program installs.
#include "library/velmocontentlibrarycommands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "app/librarywindows/librarywnd.h"
#include "app/mainwindow/kavownd.h"
#include "framework/core/application/qv_app.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "library/librarywindowhooks.h"
#include "tests/app/exportwindows/eventloop.h"
#include "tests/app/mainwindow/mainwindowrun.h"
#include "tests/library/library_api_client.h"
#include "tests/library/recording_service.h"

namespace {

namespace fs = std::filesystem;
using test::MainWindowRun;
using test::TestKavo;

// RunWithService puts a service beside the running program, and Call plays the page. The service
// handles a request on the server's side but needs the interface thread for its windows and
// documents, so the event loop has to turn while a request is under way.
class LibraryHandOff : public MainWindowRun {
protected:
    // The request is sent from a thread of its own while the interface loop runs, as the page's
    // requests arrive while the program runs.
    static test::XmlElement Call(VelmoContentLibraryCommands& service, const std::string& op, const test::ApiVars& vars)
    {
        // The reply is written before the flag is set, so once the loop sees true the reply is
        // complete.
        std::atomic<bool> answered { false };
        test::HttpReply reply;
        std::thread page([&] {
            reply = test::CallApi(service.GetPort(), service.GetToken().c_str(), op, vars);
            answered = true;
        });
        // Joining at once would block the very thread that has to answer the request. The check
        // does not end the function when it fails, because the join below must still be reached:
        // destroying a joinable std::thread terminates the program.
        EXPECT_TRUE(test::RunUntil([&] { return answered.load(); }));
        page.join();
        EXPECT_EQ(reply.status, 200) << op;
        return test::BodyRoot(reply.body);
    }

    // Runs the program with the library window open and a service whose owner it is.
    void RunWithService(const std::function<void(KavoWnd&, LibraryWnd&, VelmoContentLibraryCommands&)>& check)
    {
        RunApp([&](TestKavo& app, KavoWnd& window) {
            ASSERT_NE(TheLibraryWindowHooks(), nullptr) << "the program installs its hooks";
            fLibrary = UserLibraryFolder(app).Buffer();
            // Command 3255 opens and closes the library window in turn, so it is sent only if the
            // window is not there yet.
            if (!window.libraryWindow)
                Send(window, 3255);
            ASSERT_NE(window.libraryWindow, nullptr);
            VelmoContentLibraryCommands service(window.libraryWindow);
            ASSERT_TRUE(test::StartOnFreePort(service));
            check(window, *window.libraryWindow, service);
            // The service is a local whose owner is the library window, so it is stopped here,
            // while that window still exists.
            service.Stop();
        });
    }

    std::string Lib(const std::string& relative) const { return fLibrary + "/" + relative; }

    std::string fLibrary;
};

TEST_F(LibraryHandOff, DeletingAFavouriteAsksWhetherOnlyTheReferenceGoes)
{
    RunWithService([&](KavoWnd&, LibraryWnd&, VelmoContentLibraryCommands& service) {
        fs::create_directories(Lib("Props"));
        fs::create_directories(Lib("Favorites"));
        test::WriteFile(Lib("Props/Chair.velm"), "chair");
        test::WriteFile(Lib("Favorites/Chair.velm.png"), "picture");
        const std::string link = Lib("Favorites/Chair.velm.lnk");
        // The favourite consists of this link and the picture beside it, while the item itself
        // lies in Props. A symbolic link plays the part of the shortcut.
        fs::create_symlink(Lib("Props/Chair.velm"), link);

        // The prepared answer 0 declines the question, so the reply is Cancel and the link stays.
        Alerts().answers = { 0 };
        EXPECT_EQ(test::Describe(Call(service, "delItem", { { "id", link } })), "Cancel");
        EXPECT_TRUE(fs::is_symlink(link)) << "No keeps it";

        // The first request has already shown an alert. Clearing the list lets the count of 1
        // below stand for the second request alone.
        Alerts().shown.clear();
        Alerts().answers = { 1 };
        EXPECT_EQ(test::Describe(Call(service, "delItem", { { "id", link }, { "categoryId", "collections" } })),
                  "OK op=delItem id=" + link);
        ASSERT_EQ(Alerts().shown.size(), 1u);
        EXPECT_EQ(Alerts().shown[0].message, "The reference to this item will be deleted.");
        EXPECT_EQ(Alerts().shown[0].detail, "The original item will remain.");
        // symlink_status looks at the link itself. A plain exists would follow it, and a link
        // whose target had gone would then pass as deleted.
        EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
        EXPECT_FALSE(fs::exists(Lib("Favorites/Chair.velm.png")));
        // The original must survive with its contents, as the alert promised.
        EXPECT_EQ(test::ReadFile(Lib("Props/Chair.velm")), "chair");
    });
}

TEST_F(LibraryHandOff, AnAddedItemIsImportedIntoTheOpenDocument)
{
    RunWithService([&](KavoWnd& window, LibraryWnd&, VelmoContentLibraryCommands& service) {
        fs::create_directories(Lib("Props"));
        test::WriteDocument(Lib("Props/Chair.velm"), "Chair seat");
        ASSERT_NE(window.document, nullptr);
        EXPECT_EQ(test::Describe(Call(service, "addItem", { { "id", Lib("Props/Chair.velm") } })),
                  "OK op=addItem id=" + Lib("Props/Chair.velm"));
        // The reply confirms that the item was handed over, not that the import is finished, so
        // the loop is run until the layer turns up in the document.
        EXPECT_TRUE(test::RunUntil([&] { return window.document->LayerByName("Chair seat") != nullptr; }));
    });
}

TEST_F(LibraryHandOff, TheSelectedLayerOfTheOpenDocumentIsSavedAsAnItem)
{
    RunWithService([&](KavoWnd& window, LibraryWnd&, VelmoContentLibraryCommands& service) {
        ASSERT_NE(window.document, nullptr);
        KavoDoc& open = *window.document;
        auto* layer = new MeshLayer;
        // The colon cannot stay in the file name. "Walk: fast" becomes "Walk fast", both in the
        // label and in the path of the saved item.
        layer->SetName("Walk: fast");
        open.AddLayer(layer);
        open.fSelLayer = layer;
        // The count is noted before the request so that the last checks can show that saving
        // leaves the open document as it was: same number of layers, same owner for the layer,
        // same selection.
        const int32_t layers = open.CountLayers();
        fs::create_directories(Lib("Characters"));
        EXPECT_EQ(test::Describe(Call(service, "saveItem", { { "folderId", Lib("Characters") } })),
                  "Item label=Walk fast id=" + Lib("Characters/Walk fast.velm") + " thumbnail="
                      + QV_App::ResourcesFolder().Buffer() + "/Library RSRC/DocumentIcon.png");
        EXPECT_TRUE(fs::is_regular_file(Lib("Characters/Walk fast.velm")));
        EXPECT_EQ(open.CountLayers(), layers);
        EXPECT_EQ(layer->Document(), &open);
        EXPECT_EQ(open.fSelLayer, layer);
    });
}

} // namespace
