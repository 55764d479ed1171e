// The requests the library page makes at start and on a few clicks, sent over real HTTP as the
// page sends them (a form-encoded POST with the op and the secret, from the service's origin),
// and the answers it builds itself from: well-formed, and enough to find what it shows.
#include "tests/library/library_api_client.h"
#include "tests/library/librarypage_source.h"
#include "tests/library/recording_service.h"
#include "tests/support/http_client.h"
#include "tests/support/test_files.h"

#include "framework/core/application/qv_app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs a library service over a small temporary library and puts the page's questions to it
// through real sockets. SetUp lays out the folders, starts the service and notes its port and
// secret, without which no valid request can be built. Call posts an operation through Post and
// parses the XML answer, while Fetch gets a file by its address. The first test takes the Heroes
// id and the icon addresses from earlier answers, so it also checks that one answer is usable in
// the next request.
const char kHostileName[] = "<img src=x onerror=alert(1)>";

// gtest builds a new fixture object for each test, so a state saved or a search begun in one test
// does not reach another.
class LibraryPageReplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        fLibrary = fTop.Join("Library");
        Make("Characters/Heroes/Bob.velm", "document");
        // The length is spelled out: eight bytes of PNG signature and three of "Bob" make 11. The
        // picture shares its base name with Bob.velm, which is what makes it that item's
        // thumbnail.
        Make("Characters/Heroes/Bob.png", std::string("\x89PNG\r\n\x1a\nBob", 11));
        // No picture is made for this item, so its listing has to fall back to the general
        // document icon.
        Make("Characters/Heroes/" + std::string(kHostileName) + ".velm", "document");
        // Villains holds no file, so Make would not create it; the folder listing must name it
        // although it is empty.
        fs::create_directories(fLibrary + "/Characters/Villains");
        Make("Props/Chair.velm", "document");
        Make("Audio/Boom.wav", "RIFF");
        fService.SetRootFolder(fLibrary);
        // A fatal failure here keeps the test body from running, so no request goes out with port
        // 0 or an empty secret.
        ASSERT_TRUE(test::StartOnFreePort(fService));
        fPort = fService.GetPort();
        fToken = fService.GetToken().c_str();
    }
    // gtest calls this even when SetUp failed, so Stop can also meet a service that never started.
    void TearDown() override { fService.Stop(); }

    void Make(const std::string& relative, const std::string& content)
    {
        fs::create_directories(fs::path(fLibrary + "/" + relative).parent_path());
        test::WriteFile(fLibrary + "/" + relative, content);
    }

    // As the page's fetch sends it.
    test::HttpReply Post(const std::string& op, const test::ApiVars& vars = {})
    {
        // Only the values are encoded, here and in the loop below; variable names go in as they
        // are and must be plain words. A search gives "op=search&token=...&key=bo" and so on.
        std::string body = "op=" + test::FormEncode(op) + "&token=" + test::FormEncode(fToken);
        for (const auto& var : vars)
            body += "&" + var.first + "=" + test::FormEncode(var.second);
        return test::Exchange(fPort, test::MakeRequest("POST", "/apps/hvl/api.py",
                                                       { test::HostHeader(fPort), Origin(),
                                                         "Content-Type: application/x-www-form-urlencoded;charset=UTF-8" },
                                                       body),
                              30000);
    }
    // The checks are EXPECTs because gtest's ASSERT macros cannot be used in a function that
    // returns a value. After a failure the caller therefore goes on with whatever was parsed, and
    // its own ASSERTs on child elements must stop it.
    test::XmlElement Call(const std::string& op, const test::ApiVars& vars = {})
    {
        test::HttpReply reply = Post(op, vars);
        EXPECT_EQ(reply.status, 200) << op << "\n" << reply.raw;
        test::XmlElement root = test::BodyRoot(reply.body);
        EXPECT_FALSE(root.name.empty()) << op << " answered no XML:\n" << reply.raw;
        return root;
    }
    // An address the browser asks for as the page names it: its files, pictures and thumbnails.
    test::HttpReply Fetch(const std::string& target)
    {
        return test::Exchange(fPort, test::MakeRequest("GET", target, { test::HostHeader(fPort) }));
    }
    std::string Origin() const { return "Origin: http://127.0.0.1:" + std::to_string(fPort); }
    // Turns a full address from an answer into the request target, so origin plus "/x.png" gives
    // "/x.png". The address must be at least as long as the origin: the EXPECT does not stop a
    // shorter one, and substr would then throw.
    std::string Local(const std::string& address) const
    {
        const std::string origin = "http://127.0.0.1:" + std::to_string(fPort);
        EXPECT_EQ(address.compare(0, origin.size(), origin), 0) << address;
        return address.substr(origin.size());
    }
    // Looks at direct children only and returns the first match, or null. The pointer leads into
    // root, so callers keep the answer in a named variable for as long as they use the child.
    static const test::XmlElement* Child(const test::XmlElement& root, const std::string& key, const std::string& value)
    {
        for (const test::XmlElement& child : root.children)
            if (child.Attribute(key) == value)
                return &child;
        return nullptr;
    }

    // The order of these members matters. fConfigHome needs the path of fTop, and fProgramFolder
    // must be in place before fService is constructed so that the service finds its pictures in
    // the repository. Destruction runs in reverse, so the service goes first and the temporary
    // folder last.
    test::TempFolder fTop;
    test::ScopedEnv fConfigHome{ "XDG_CONFIG_HOME", fTop.Join("config").c_str() };
    QV_App fApp;
    test::ProgramFolderAtSource fProgramFolder;
    test::LaterOpsRecorder fService;
    std::string fLibrary;
    uint16_t fPort = 0;
    std::string fToken;
};

TEST_F(LibraryPageReplay, StartBrowsesTheCharactersAndShowsTheirPictures)
{
    test::XmlElement config = Call("appConfig");
    // Sixteen characters are "OK op=appConfig" and the blank after it; the settings that follow
    // are looked up by name instead.
    EXPECT_EQ(test::Describe(config).substr(0, 16), "OK op=appConfig ");
    const test::XmlElement* delimiter = Child(config, "name", "idDelimiter");
    ASSERT_NE(delimiter, nullptr);
    EXPECT_EQ(delimiter->Attribute("value"), "/");
    const test::XmlElement* missing = Child(config, "name", "missingPreviewImage");
    ASSERT_NE(missing, nullptr);
    test::HttpReply missingPicture = Fetch(Local(missing->Attribute("value")));
    EXPECT_EQ(missingPicture.status, 200);
    EXPECT_TRUE(missingPicture.HasHeader("Content-Type")) << missingPicture.head;

    test::XmlElement categories = Call("categories");
    EXPECT_EQ(categories.name, "Categories");
    const test::XmlElement* characters = Child(categories, "id", "characters");
    ASSERT_NE(characters, nullptr);
    EXPECT_EQ(Fetch(Local(characters->Attribute("iconSel"))).status, 200);
    test::XmlElement poll = Call("poll");
    ASSERT_NE(Child(poll, "id", "characters"), nullptr);
    EXPECT_EQ(Child(poll, "id", "characters")->Attribute("canSave"), "true");
    // Nothing has been saved in this test's own configuration folder, so the answer has no state
    // element inside it.
    EXPECT_EQ(test::Describe(Call("getState")), "OK op=getState");

    // The favourites first, so that the library folder's own listing names the favourites
    // folder, from which the page learns the library folder.
    EXPECT_EQ(Call("scanCategory", { { "id", "Collections" } }).Attribute("op"), "scanFavorites");
    test::XmlElement top = Call("scanCategory", { { "id", "" } });
    // SetUp makes no Favorites folder, so this entry comes from the service itself.
    const test::XmlElement* favorites = Child(top, "label", "Favorites");
    ASSERT_NE(favorites, nullptr);
    EXPECT_EQ(favorites->Attribute("id"), fLibrary + "/Favorites");
    ASSERT_NE(Child(top, "label", "Characters"), nullptr);

    test::XmlElement folders = Call("scanCategory", { { "id", "characters" } });
    EXPECT_EQ(folders.Attribute("id"), "characters");
    const test::XmlElement* heroes = Child(folders, "label", "Heroes");
    ASSERT_NE(heroes, nullptr);
    ASSERT_NE(Child(folders, "label", "Villains"), nullptr);

    // Post is used instead of Call because the raw body is needed: parsing turns the escaped name
    // back into plain text, and the check for "<img" would lose its meaning.
    test::HttpReply listing = Post("scanFolder", { { "id", heroes->Attribute("id") } });
    // The hostile name arrives escaped, as the text of an attribute.
    EXPECT_EQ(listing.body.find("<img"), std::string::npos) << listing.body;
    test::XmlElement items = test::BodyRoot(listing.body);
    EXPECT_EQ(items.Attribute("op"), "scanFolder");
    const test::XmlElement* bob = Child(items, "label", "Bob");
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->Attribute("thumbnail"), fLibrary + "/Characters/Heroes/Bob.png");
    const test::XmlElement* hostile = Child(items, "label", kHostileName);
    ASSERT_NE(hostile, nullptr);
    EXPECT_EQ(hostile->Attribute("thumbnail"), test::LibraryPictureFolder() + "/DocumentIcon.png");

    // The thumbnail's address: its path below the library folder, with the secret.
    test::HttpReply thumbnail = Fetch("/Characters/Heroes/Bob.png?token=" + fToken);
    EXPECT_EQ(thumbnail.status, 200);
    EXPECT_EQ(thumbnail.body, test::ReadFile(fLibrary + "/Characters/Heroes/Bob.png"));
    // The same path without the secret is refused, so the 200 above is owed to the token.
    EXPECT_EQ(Fetch("/Characters/Heroes/Bob.png").status, 403);

    EXPECT_EQ(Call("refreshItem", { { "id", heroes->Attribute("id") } }).children.size(), items.children.size());
}

TEST_F(LibraryPageReplay, SearchAsksAgainUntilNothingIsLeftAndTheStateComesBack)
{
    // A set, because only the total counts: which step reports an item, or whether two steps
    // repeat it, makes no difference.
    std::set<std::string> found;
    // The lower-case key has to match both "Bob" and "Boom", each in a different category.
    test::XmlElement step = Call("search", { { "key", "bo" }, { "categoryIds", "characters,audio" } });
    int steps = 1;
    for (;;) {
        EXPECT_EQ(step.Attribute("op"), "search");
        for (const test::XmlElement& child : step.children)
            found.insert(child.Attribute("id"));
        // Any value but "true" ends the loop, even a missing attribute; the check after the loop
        // then insists on "false".
        if (step.Attribute("more") != "true")
            break;
        // Bounds the loop: steps counts the answers, so after 49 that still promise more the test
        // fails instead of asking for a 50th.
        ASSERT_LT(++steps, 50) << "the search does not end";
        step = Call("continueSearch");
    }
    EXPECT_EQ(step.Attribute("more"), "false");
    // More than one step proves that continueSearch was really needed.
    EXPECT_GT(steps, 1);
    EXPECT_EQ(found, (std::set<std::string>{ fLibrary + "/Characters/Heroes/Bob.velm", fLibrary + "/Audio/Boom.wav" }));
    // Asking once more after the end is allowed and gives an empty, finished answer.
    EXPECT_EQ(test::Describe(Call("continueSearch")), "OK op=search more=false");

    // The state is itself XML sent as one form value, so its quotes, blanks and equals signs also
    // test the encoding. It returns as a child element of the getState answer.
    const std::string state = "<LibraryState tab=\"search\" category=\"characters\" folder=\"" + fLibrary
        + "/Characters/Heroes\" thumbnailSize=\"128\"/>";
    EXPECT_EQ(test::Describe(Call("saveState", { { "xml", state } })), "OK op=saveState");
    EXPECT_EQ(test::Describe(Call("getState")), "OK op=getState [LibraryState tab=search category=characters folder="
                                                    + fLibrary + "/Characters/Heroes thumbnailSize=128;]");
    // The search is already over, and cancelling still answers OK.
    EXPECT_EQ(test::Describe(Call("cancelSearch")), "OK op=cancelSearch");
}

TEST_F(LibraryPageReplay, TheServiceSendsEveryFileOfThePageWithItsType)
{
    const std::map<std::string, std::string> types = {
        { ".html", "text/html" }, { ".js", "text/javascript" }, { ".css", "text/css" }, { ".png", "image/png" }
    };
    std::set<std::string> kinds;
    for (const std::string& name : test::PageFiles()) {
        // The extension keeps its dot, so "library.js" gives ".js", the form of the map's keys. A
        // name without a dot would make substr throw.
        const std::string extension = name.substr(name.find_last_of('.'));
        auto type = types.find(extension);
        ASSERT_NE(type, types.end()) << name << " is no kind of file the page is made of";
        kinds.insert(type->second);
        test::HttpReply reply = Fetch("/gui/" + name);
        EXPECT_EQ(reply.status, 200) << name << "\n" << reply.raw;
        // The line breaks on both sides make this a match of the whole header line, so an added
        // charset would fail.
        EXPECT_NE(reply.head.find("\r\nContent-Type: " + type->second + "\r\n"), std::string::npos) << reply.head;
        EXPECT_EQ(reply.body, test::PageText(name)) << name;
    }
    // An empty page folder would pass the loop without a single check; this count catches that.
    EXPECT_EQ(kinds.size(), types.size()) << "the page has a file of each kind";
    // Opened as the program opens it.
    EXPECT_EQ(Fetch("/gui/LHVGUI_IE7.html?myport=" + std::to_string(fPort)).status, 200);
}

} // namespace
