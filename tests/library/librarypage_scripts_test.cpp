// The library page's scripts and markup as text: every call they make is one the service
// dispatches, with variables that operation reads; nothing is put in as markup; nothing comes
// from or goes to another address than the service's own.
#include "tests/library/capturing_connection.h"
#include "tests/library/librarypage_source.h"
#include "tests/library/recording_service.h"

#include "framework/core/application/qv_app.h"
#include "framework/core/records/qv_message.h"
#include "framework/gui/qv_wnd.h"
#include "library/dispatchlibraryop.h"
#include "library/librarywindowhooks.h"
#include "library/velmocontentlibrarycommands.h"
#include "platform/windows/platform_events.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

using Names = std::set<std::string>;

// What each operation reads of a request, besides the secret, which the handler checks first.
const std::map<std::string, Names> kOpReads = {
    { "poll", {} },
    { "appConfig", {} },
    { "categories", {} },
    { "scanCategory", { "id" } },
    { "scanFolder", { "id" } },
    { "refreshItem", { "id" } },
    { "addItem", { "id" } },
    { "doubleClickItem", { "id" } },
    { "delItem", { "id" } },
    { "saveItem", { "folderId" } },
    { "addToFavorites", { "folderId", "selectedItemId", "makeNewFolder" } },
    { "addFolderClick", { "folderId" } },
    { "queryItemOps", { "id" } },
    { "queryItemCategory", { "id" } },
    { "search", { "key", "categoryIds" } },
    { "continueSearch", {} },
    { "cancelSearch", {} },
    { "filterSearchParams", { "params" } },
    { "saveState", { "xml" } },
    { "getState", {} },
    { "readXMLDocument", { "file" } },
    { "writeXMLDocument", { "file", "xml" } },
};

// Notes the name of every variable the operation asks for.
class ReadingConnection : public test::CapturingConnection {
public:
    Names fAsked;
    BString GetVar(const char* name) override
    {
        fAsked.insert(name);
        return CapturingConnection::GetVar(name);
    }
};

std::string AllScripts()
{
    std::string text;
    for (const std::string& file : test::PageFiles(".js"))
        text += test::PageText(file);
    return text;
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

TEST(LibraryPageScripts, SendOnlyDispatchedOpsWithVariablesTheyRead)
{
    std::vector<std::string> unreadable;
    std::vector<test::PageOpCall> calls = test::PageOpCalls(&unreadable);
    EXPECT_TRUE(unreadable.empty()) << unreadable.front();
    ASSERT_FALSE(calls.empty());
    test::AllOpsRecorder service;
    Names sent;
    for (const test::PageOpCall& call : calls) {
        sent.insert(call.op);
        test::CapturingConnection connection;
        EXPECT_TRUE(DispatchLibraryOp(&service, call.op.c_str(), &connection)) << call.file << ": " << call.op;
        auto reads = kOpReads.find(call.op);
        ASSERT_NE(reads, kOpReads.end()) << call.file << ": " << call.op << " is not an op the page may send";
        Names vars(call.vars.begin(), call.vars.end());
        EXPECT_EQ(vars.size(), call.vars.size()) << call.op << " sends a variable twice";
        for (const std::string& var : call.vars)
            EXPECT_EQ(reads->second.count(var), 1u) << call.file << ": " << call.op << " does not read " << var;
        for (const std::string& var : reads->second)
            EXPECT_EQ(vars.count(var), 1u) << call.file << ": " << call.op << " is sent without " << var;
    }
    EXPECT_EQ(service.Calls().size(), calls.size());

    // What the page does: browse, search, the item buttons, double clicks, the sound preview
    // and its state; no drag and drop and no web addresses.
    for (const char* op : { "appConfig", "categories", "poll", "getState", "saveState", "scanCategory", "scanFolder",
                            "refreshItem", "search", "continueSearch", "cancelSearch", "addItem", "delItem",
                            "addToFavorites", "saveItem", "addFolderClick", "doubleClickItem", "queryItemOps" })
        EXPECT_EQ(sent.count(op), 1u) << "the page never sends " << op;
    for (const char* op : { "itemDragStart", "itemDragMove", "itemDragMoveNative", "itemDragEnd", "windowDragStart",
                            "windowDragMove", "windowDragEnd", "openUrl" })
        EXPECT_EQ(sent.count(op), 0u) << op;
}

// The program's own service over a library folder, owned by the library window.
class RootedService : public VelmoContentLibraryCommands {
public:
    RootedService(QV_Wnd* owner, std::string root) : VelmoContentLibraryCommands(owner), fRoot(std::move(root)) {}
    BString GetRootFolder() override { return BString(fRoot.c_str()); }

private:
    std::string fRoot;
};

// The library window declines every hand-off; the main window has no document open. Installed
// while it lives.
class DecliningHooks : public LibraryWindowHooks {
public:
    DecliningHooks() { SetLibraryWindowHooks(this); }
    ~DecliningHooks() override { SetLibraryWindowHooks(nullptr); }
    QV_Wnd* MainWindow() override { return fMainWindow; }
    KavoDoc* MainDocument() override { return nullptr; }
    int32_t RunOnUiThread(QV_Message* message, QV_Wnd*) override
    {
        fHandOffs.push_back(message->fWhat);
        delete message;
        return 0;
    }
    QV_Wnd* fMainWindow = nullptr;
    std::vector<int32_t> fHandOffs;
};

class NotingWindow : public QV_Wnd {
public:
    NotingWindow() : QV_Wnd(0, "Noting", true, nullptr, QV_Rect(0, 0, 99, 99)) {}
    void HandleMessage(QV_Message* message) override { fWhats.push_back(message->fWhat); }
    std::vector<int32_t> fWhats;
};

// Closes every window when the test ends.
struct WindowsClosed {
    ~WindowsClosed()
    {
        while (QV_Wnd::CountWindows() > 0)
            QV_Wnd::WindowAt(0)->DestroyWindow();
    }
};

// The reads of the table are what the operations ask for. The item operations get an item and
// folders that are really in the library and windows to hand over to, so that each goes as far
// as it can; what each answers shows it got past its checks, and none does more than refuse or
// give a harmless answer.
TEST(LibraryPageScripts, ReadsTableMatchesTheServicesOwnOperations)
{
    test::TempFolder top;
    test::ScopedEnv configHome("XDG_CONFIG_HOME", top.Join("config").c_str());
    QV_App app;
    const std::string chair = top.Join("Props/Chair.velm");
    const std::string props = top.Join("Props");
    const std::string favorites = top.Join("Favorites");
    std::filesystem::create_directories(props);
    std::filesystem::create_directories(favorites);
    test::WriteFile(chair, "x");
    WindowsClosed closed;
    auto* mainWindow = new NotingWindow;
    auto* libraryWindow = new NotingWindow;
    DecliningHooks hooks;
    hooks.fMainWindow = mainWindow;
    RootedService service(libraryWindow, top.Path());

    struct ItemCase {
        std::map<std::string, std::string> vars;
        std::string reply; // how the reply begins
        std::vector<int32_t> handOffs;
    };
    const std::map<std::string, ItemCase> items = {
        { "addItem", { { { "id", chair } }, "OK op=addItem id=" + chair, {} } },
        { "doubleClickItem", { { { "id", chair } }, "OK op=doubleClickItem id=" + chair, {} } },
        { "delItem", { { { "id", chair } }, "Cancel", { 9306 } } },
        { "queryItemOps", { { { "id", chair } }, "OK op=queryItemOps id=" + chair + " canAdd=true", {} } },
        { "queryItemCategory", { { { "id", chair } }, "OK op=queryItemCategory categoryId=props", {} } },
        { "saveItem", { { { "folderId", props } }, "Item", {} } },
        { "addFolderClick", { { { "folderId", props } }, "OK op=addFolderClick", { 9307 } } },
        { "addToFavorites",
          { { { "folderId", favorites }, { "selectedItemId", chair }, { "makeNewFolder", "false" } },
            "OK [Item label=Chair id=" + chair + " trueId=" + favorites + "/Chair.velm.lnk",
            {} } },
    };
    for (const auto& op : kOpReads) {
        ReadingConnection connection;
        connection.fVars = { { "xml", "<LibraryState/>" }, { "file", "page.xml" }, { "key", "x" } };
        auto item = items.find(op.first);
        if (item != items.end())
            connection.fVars = item->second.vars;
        hooks.fHandOffs.clear();
        ASSERT_TRUE(DispatchLibraryOp(&service, op.first.c_str(), &connection));
        EXPECT_EQ(connection.fAsked, op.second) << op.first;
        if (item == items.end())
            continue;
        const std::string reply = test::Describe(test::ReplyRoot(connection));
        EXPECT_EQ(reply.compare(0, item->second.reply.size(), item->second.reply), 0) << op.first << ": " << reply;
        EXPECT_EQ(hooks.fHandOffs, item->second.handOffs) << op.first;
    }
    for (const auto& item : items)
        EXPECT_EQ(kOpReads.count(item.first), 1u) << item.first;

    // The two hand-overs to the main window, and nothing to the library window.
    while (Platform::EventWaiting())
        QV_App::ProcessEvent();
    EXPECT_EQ(mainWindow->fWhats, (std::vector<int32_t>{ 1010, 1010 }));
    EXPECT_TRUE(libraryWindow->fWhats.empty());
    std::error_code error;
    EXPECT_EQ(std::filesystem::read_symlink(favorites + "/Chair.velm.lnk", error), chair);
}

TEST(LibraryPageScripts, CallTheServiceFromOnePlaceOnly)
{
    const std::string scripts = AllScripts();
    EXPECT_EQ(Count(scripts, "fetch("), 1u);
    EXPECT_EQ(Count(scripts, "\"/apps/hvl/api.py\""), 1u);
    EXPECT_EQ(Count(scripts, "LibraryService.post("), 1u);
    EXPECT_EQ(Count(scripts, "function sendOp("), 1u);
    // The secret and the op go in the form body, never in an address.
    EXPECT_NE(scripts.find("form.append(\"op\", op)"), std::string::npos);
    EXPECT_NE(scripts.find("form.append(\"token\", token)"), std::string::npos);
    EXPECT_NE(scripts.find("method: \"POST\""), std::string::npos);
}

// Labels, folder names and ids come from file names that anyone who can write into the library
// chooses (say "<img src=x onerror=alert(1)>.velm"): the scripts never turn text into markup,
// so such a name shows as the text it is.
TEST(LibraryPageScripts, NeverTurnTextIntoMarkup)
{
    const std::string scripts = AllScripts();
    for (const char* sink : { "innerHTML", "outerHTML", "insertAdjacentHTML", "document.write", "createContextualFragment",
                              "srcdoc", "eval(", "Function(", "\"text/html\"", "setAttribute(\"on", "javascript:",
                              ".onerror", ".onload", "setTimeout(\"", "setInterval(" })
        EXPECT_EQ(scripts.find(sink), std::string::npos) << sink;
    // Text reaches the page through textContent alone.
    EXPECT_NE(scripts.find("element.textContent = text"), std::string::npos);

    const std::string page = test::PageText("LHVGUI_IE7.html");
    EXPECT_FALSE(std::regex_search(page, std::regex("\\son[a-z]+\\s*=", std::regex::icase))) << "inline handler";
    EXPECT_FALSE(std::regex_search(page, std::regex("<script(?![^>]*\\ssrc=)", std::regex::icase))) << "inline script";
    EXPECT_FALSE(std::regex_search(page, std::regex("<style|\\sstyle\\s*=", std::regex::icase))) << "inline style";
    // And the browser itself refuses any script, style or picture but the service's own.
    EXPECT_NE(page.find("Content-Security-Policy"), std::string::npos);
    EXPECT_NE(page.find("default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'"),
              std::string::npos);
}

TEST(LibraryPageFiles, ReferToNoAddressButTheServicesOwn)
{
    std::vector<std::string> files = test::PageFiles();
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".png") == 0)
            continue;
        const std::string text = test::PageText(file);
        // Any scheme with "//": only "http://127.0.0.1:".
        for (std::size_t at = text.find("//"); at != std::string::npos; at = text.find("//", at + 2)) {
            if (at > 0 && text[at - 1] == ':') {
                EXPECT_EQ(text.compare(at >= 5 ? at - 5 : 0, 17, "http://127.0.0.1:"), 0)
                    << file << ": " << text.substr(at >= 10 ? at - 10 : 0, 40);
            }
        }
        for (const char* other : { "https:", "ws:", "wss:", "ftp:", "file:", "data:", "blob:", "localhost", "@import",
                                   "WebSocket", "EventSource", "XMLHttpRequest", "sendBeacon", "window.open", "import(",
                                   "<iframe", "<object", "<embed", "<form", "<base" })
            EXPECT_EQ(text.find(other), std::string::npos) << file << ": " << other;
        // Style sheets and markup name no pictures; the scripts set only the service's own.
        if (file.compare(file.size() - 3, 3, ".js") != 0) {
            EXPECT_EQ(text.find("url("), std::string::npos) << file;
        }
    }

    // The markup loads only files of the page's own folder, by plain name.
    const std::string page = test::PageText("LHVGUI_IE7.html");
    const std::regex reference("\\s(?:src|href)=\"([^\"]*)\"");
    for (std::sregex_iterator it(page.begin(), page.end(), reference), end; it != end; ++it) {
        const std::string name = (*it)[1].str();
        EXPECT_TRUE(std::regex_match(name, std::regex("[A-Za-z0-9_]+\\.(js|css)"))) << name;
        EXPECT_TRUE(std::find(files.begin(), files.end(), name) != files.end()) << name;
    }
}

} // namespace
