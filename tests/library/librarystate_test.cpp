// The page's state file and its own XML documents in the settings folder, through the running
// server: stored whole or not at all, read back, and nothing outside the folder reached.
#include "tests/library/library_api_client.h"
#include "tests/library/recording_service.h"
#include "tests/support/test_files.h"

#include "framework/core/application/qv_app.h"
#include "library/libraryxmlfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The text takes 7 bytes per level, 3 to open and 4 to close, with all opening tags first:
// Nested(2) gives "<a><a></a></a>". Its first 3 * depth bytes are therefore the opening tags
// alone.
std::string Nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

class LibraryState : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings folder must begin with the temporary folder's path. If the environment
        // override had not taken hold, the tests below would write into the real settings of
        // whoever runs them, so SetUp stops here.
        fFolder = fApp.PrefsFolder().Buffer();
        ASSERT_EQ(fFolder.compare(0, fConfig.Path().size(), fConfig.Path()), 0) << fFolder;
        ASSERT_TRUE(fs::is_directory(fFolder));
        ASSERT_TRUE(test::StartOnFreePort(fService));
        // The token exists only once the service runs, so it is read after the start and goes with
        // every later call.
        fToken = fService.GetToken().c_str();
    }
    void TearDown() override { fService.Stop(); }

    // A refused operation still comes with status 200; the refusal is the root name "Cancel" in
    // the body. The status is checked with EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    test::XmlElement Call(const std::string& op, const test::ApiVars& vars = {})
    {
        test::HttpReply reply = test::CallApi(fService.GetPort(), fToken, op, vars);
        EXPECT_EQ(reply.status, 200) << reply.raw;
        return test::BodyRoot(reply.body);
    }
    std::string Save(const std::string& xml) { return test::Describe(Call("saveState", { { "xml", xml } })); }
    std::string Get() { return test::Describe(Call("getState")); }
    std::string Write(const std::string& file, const std::string& xml)
    {
        return test::Describe(Call("writeXMLDocument", { { "file", file }, { "xml", xml } }));
    }
    // A missing file and a refused name both give "OK op=readXMLDocument" with no child element.
    // Only a child in brackets tells that a document was really read.
    std::string ReadDocument(const std::string& file)
    {
        return test::Describe(Call("readXMLDocument", { { "file", file } }));
    }
    std::string InFolder(const std::string& name) const { return fFolder + "/" + name; }
    // A set, because directory iteration has no fixed order and two listings are compared as a
    // whole.
    std::set<std::string> FolderEntries() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(fFolder))
            names.insert(entry.path().filename().string());
        return names;
    }

    // The order of these members matters. The folder must exist before XDG_CONFIG_HOME names it,
    // and the variable must be set before fApp is built. Destruction runs the other way, so the
    // service and the application go before the folder.
    test::TempFolder fConfig;
    test::ScopedEnv fConfigHome{ "XDG_CONFIG_HOME", fConfig.Path().c_str() };
    QV_App fApp;
    std::string fFolder;
    test::LaterOpsRecorder fService;
    std::string fToken;
};

// The whole answer when there is no state to return: a bare root without a child.
const char kGetStateRoot[] = "OK op=getState";

TEST_F(LibraryState, SavesTheStateAndAnswersItsRootInsideTheReply)
{
    EXPECT_EQ(Get(), kGetStateRoot); // nothing saved yet
    EXPECT_EQ(Save("<?xml version='1.0'?>\n<State  tab='search'><Folder open = \"true\">Props</Folder><Empty></Empty>"
                   "</State>"),
              "OK op=saveState");
    // The described reply shows elements and attributes but not the text "Props", so the text is
    // checked in the stored file below.
    EXPECT_EQ(Get(), "OK op=getState [State tab=search [Folder open=true;Empty;];]");
    // Stored as the toolkit writes it, not as it was sent.
    EXPECT_EQ(test::ReadFile(InFolder("LibraryState.xml")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<State tab=\"search\">\n <Folder open=\"true\">Props</Folder>\n"
              " <Empty/>\n</State>\n");
    // Neither working name may stay behind after a finished save.
    EXPECT_EQ(FolderEntries().count("LibraryState.xml.writing"), 0u);
    EXPECT_EQ(FolderEntries().count("LibraryState.xml.new"), 0u);

    // A later save replaces it; text that does not parse, or none, is refused and changes nothing.
    EXPECT_EQ(Save("<State v='2'/>"), "OK op=saveState");
    // In turn: no text, an unclosed root, no markup, two roots, and a stray "<" after a complete
    // root. The last carries v='3', so a parser that stopped at the end of the root would show up
    // in the state read below.
    for (const char* bad : { "", "<State>", "not xml", "<a/><b/>", "<State v='3'/>trailing<" })
        EXPECT_EQ(Save(bad), "Cancel") << bad;
    EXPECT_EQ(Get(), "OK op=getState [State v=2;]");
}

TEST_F(LibraryState, CompletesAReplacementCutShortAndNeverReadsAWorkingFile)
{
    // Sets up what an interrupted save leaves: the old file still in place and a complete new one
    // beside it. The read has to finish the replacement before it answers.
    test::WriteFile(InFolder("LibraryState.xml"), "<Old/>");
    test::WriteFile(InFolder("LibraryState.xml.new"), "<New a='1'/>");
    EXPECT_EQ(Get(), "OK op=getState [New a=1;]");
    EXPECT_FALSE(fs::exists(InFolder("LibraryState.xml.new")));
    // The single quotes are still there, so the ".new" file was put in place as it was and not
    // written afresh by the toolkit, which would use double quotes.
    EXPECT_EQ(test::ReadFile(InFolder("LibraryState.xml")), "<New a='1'/>");

    // A ".new" that is no whole document (a save cut short before its flush) does not replace
    // the good file.
    for (const char* cut : { "", "<New", "<New a='1'/" }) {
        // The good file holds a='1' from the step above, so the same answer for each cut text
        // shows that it was kept.
        test::WriteFile(InFolder("LibraryState.xml.new"), cut);
        EXPECT_EQ(Get(), "OK op=getState [New a=1;]") << cut;
    }

    // A ".writing" file has no claim to be complete, so with no "a.xml" present the document
    // counts as missing. The write that follows must succeed despite this leftover and clear it
    // away.
    test::WriteFile(InFolder("a.xml.writing"), "<Writing/>");
    EXPECT_EQ(ReadDocument("a.xml"), "OK op=readXMLDocument");
    EXPECT_EQ(Write("a.xml", "<Doc><Item id='1'/></Doc>"), "OK op=writeXMLDocument");
    EXPECT_EQ(ReadDocument("a.xml"), "OK op=readXMLDocument [Doc [Item id=1;];]");
    EXPECT_FALSE(fs::exists(InFolder("a.xml.writing")));
    EXPECT_EQ(ReadDocument("A.XML"), "OK op=readXMLDocument"); // another file
}

TEST_F(LibraryState, AnswersCancelWhenTheFileCannotBePutInPlace)
{
    EXPECT_EQ(Save("<State v='1'/>"), "OK op=saveState");
    fs::remove(InFolder("LibraryState.xml"));
    // A plain file cannot take the name of an existing folder, so the save cannot finish, whatever
    // it wrote before that point.
    fs::create_directory(InFolder("LibraryState.xml")); // a folder in the file's place
    EXPECT_EQ(Save("<State v='2'/>"), "Cancel");
    EXPECT_TRUE(fs::is_directory(InFolder("LibraryState.xml")));
    // With a folder under the file's name, a read answers as if nothing had been saved.
    EXPECT_EQ(Get(), kGetStateRoot);
}

TEST_F(LibraryState, RefusesFileNamesThatAreNotPlainDocumentNames)
{
    fs::path parent = fs::path(fFolder).parent_path();
    // The planted files are well-formed documents, so a read that got through to one would show a
    // "Secret" child and not merely fail to parse. This one is the target of "../settings.xml",
    // the next that of the absolute path.
    test::WriteFile((parent / "settings.xml").string(), "<Secret/>");
    test::WriteFile(fConfig.Join("outside.xml"), "<Secret/>");
    // The program's own settings file, a document that may not be touched.
    const std::string settings = fApp.UserSettingsPath().Buffer();
    test::WriteFile(settings, "<Secret/>");
    const std::string settingsName = fs::path(settings).filename().string();
    // Taken after the files are planted, so any difference later comes from the calls in the loop.
    const std::set<std::string> before = FolderEntries();

    // Covers both kinds of slash, a drive letter, a name with nothing before ".xml" and other
    // extensions. The working names are refused too: a page that could write "a.xml.new" would
    // have it take the place of "a.xml" at the next read.
    const std::string refused[] = { "", ".", "..", "../settings.xml", "a/b.xml", "a\\b.xml", "..\\settings.xml",
                                    fConfig.Join("outside.xml"), "C:a.xml", ".xml", "a.xml.new", "a.xml.writing",
                                    "notes.txt", settingsName };
    for (const std::string& name : refused) {
        EXPECT_EQ(Write(name, "<Written/>"), "Cancel") << name;
        EXPECT_EQ(ReadDocument(name), "OK op=readXMLDocument") << name;
    }
    EXPECT_EQ(FolderEntries(), before);
    EXPECT_EQ(test::ReadFile((parent / "settings.xml").string()), "<Secret/>");
    EXPECT_EQ(test::ReadFile(fConfig.Join("outside.xml")), "<Secret/>");
    EXPECT_EQ(test::ReadFile(settings), "<Secret/>");
    // A refused write must not leave a working file beside its target either.
    EXPECT_FALSE(fs::exists(parent / "settings.xml.new"));
}

TEST_F(LibraryState, ExpandsNoEntityAndReadsNothingFromDisk)
{
    test::WriteFile(fConfig.Join("secret.txt"), "TOP-SECRET");
    // The entity names a file by its absolute path, and the root's content refers to it. An
    // expanding parser would return the secret as text.
    const std::string external = "<!DOCTYPE s [<!ENTITY x SYSTEM \"file://" + fConfig.Join("secret.txt")
        + "\">]><s>&x;</s>";
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    // Each level stands for ten of the level before: lol1 is 10 times "lol", lol2 is 100 times,
    // and lol9 is 10^9 times, about 3 GB from a short document.
    for (int level = 1; level <= 9; ++level) {
        std::string previous = level == 1 ? "lol" : "lol" + std::to_string(level - 1);
        laughs += "<!ENTITY lol" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            laughs += "&" + previous + ";";
        laughs += "\">";
    }
    laughs += "]><lolz a=\"&lol9;\">&lol9;</lolz>";
    // A parameter entity is used within the doctype itself, so the file would be read even though
    // the root is empty and refers to nothing.
    const std::string parameter = "<!DOCTYPE s [<!ENTITY % p SYSTEM \"file://" + fConfig.Join("secret.txt")
        + "\"> %p;]><s/>";

    EXPECT_EQ(Save("<State v='1'/>"), "OK op=saveState");
    for (const std::string& text : { external, laughs, parameter }) {
        EXPECT_EQ(Save(text), "Cancel") << text.substr(0, 60);
        EXPECT_EQ(Write("doc.xml", text), "Cancel") << text.substr(0, 60);
        // The same documents found on disk are no state either.
        test::WriteFile(InFolder("disk.xml"), text);
        // Called directly because the checks below need the raw body, which the described form
        // would hide.
        test::HttpReply reply = test::CallApi(fService.GetPort(), fToken, "readXMLDocument", { { "file", "disk.xml" } });
        EXPECT_EQ(test::Describe(test::BodyRoot(reply.body)), "OK op=readXMLDocument");
        EXPECT_EQ(reply.body.find("TOP-SECRET"), std::string::npos);
        // The size limit catches an expansion that the description of the root does not show.
        EXPECT_LT(reply.body.size(), 200u);
    }
    EXPECT_EQ(Get(), "OK op=getState [State v=1;]");
}

TEST_F(LibraryState, RefusesDocumentsNestedDeeperThanItCanWrite)
{
    // As deep as may be, also through the toolkit's own writer (which a doctype needs).
    for (const std::string& prefix : { std::string(), std::string("<!DOCTYPE a>") }) {
        // The limit itself is still accepted; one level more is refused further down.
        EXPECT_EQ(Write("deep.xml", prefix + Nested(kMaxXmlDepth)), "OK op=writeXMLDocument") << prefix;
        test::HttpReply reply = test::CallApi(fService.GetPort(), fToken, "readXMLDocument", { { "file", "deep.xml" } });
        // Only the innermost element is empty and so written as "<a/>". Finding it shows that the
        // document came back down to its last level.
        EXPECT_NE(reply.body.find("<a/>"), std::string::npos) << prefix;
    }

    for (int depth : { kMaxXmlDepth + 1, 400000 }) {
        EXPECT_EQ(Write("deep.xml", Nested(depth)), "Cancel") << depth;
        // Not well-formed either: only opened.
        EXPECT_EQ(Write("deep.xml", Nested(depth).substr(0, 3u * depth)), "Cancel") << depth;
    }
    // Put on disk directly, past the check made on writing, so the read has to limit the depth by
    // itself.
    test::WriteFile(InFolder("deep.xml"), Nested(1000000));
    EXPECT_EQ(ReadDocument("deep.xml"), "OK op=readXMLDocument");
}

TEST_F(LibraryState, ServesSavesAndReadsAtOnceWithWholeDocumentsOnly)
{
    EXPECT_EQ(Save("<State writer='none'/>"), "OK op=saveState");
    // Makes 30 saves in all, each with 20000 bytes of padding, so that a mixed or partly written
    // file would be noticed.
    const int kWriters = 6, kRounds = 5;
    std::atomic<int> wrong{ 0 };
    std::vector<std::thread> clients;
    for (int w = 0; w < kWriters; ++w)
        clients.emplace_back([&, w] {
            for (int r = 0; r < kRounds; ++r) {
                std::string writer = std::to_string(w) + "." + std::to_string(r);
                if (Save("<State writer='" + writer + "'><Pad>" + std::string(20000, 'p') + "</Pad></State>")
                    != "OK op=saveState")
                    ++wrong;
                // Whichever save came last, it is there whole.
                std::string state = Get();
                // The 28 characters compared end right after "writer". Its value is left open,
                // since another client may have saved between this thread's save and its read. The
                // closing brackets after Pad show that the end of the document is there too.
                if (state.compare(0, 28, "OK op=getState [State writer") != 0
                    || state.find(" [Pad;];]") == std::string::npos)
                    ++wrong;
            }
        });
    // The threads use the fixture and the counter by reference, so all must end before the count
    // is read and TearDown stops the service.
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(FolderEntries().count("LibraryState.xml.writing"), 0u);
    EXPECT_EQ(FolderEntries().count("LibraryState.xml.new"), 0u);
}

TEST(PageFileName, TakesPlainDocumentNamesOnly)
{
    // The extension may be in either case, and spaces, further dots or a leading "-" are allowed
    // before it.
    for (const char* name : { "a.xml", "LibraryState.xml", "My Favorites.XML", "x.y.xml", "-.xml" })
        EXPECT_TRUE(IsPageFileName(name)) << name;
    for (const char* name : { "", ".", "..", ".xml", "a.xm", "a.xml ", "a/b.xml", "a\\b.xml", "/a.xml", "C:a.xml",
                              "a.xml.new", "a.settings" })
        EXPECT_FALSE(IsPageFileName(name)) << name;
    EXPECT_FALSE(IsPageFileName(nullptr));
}

} // namespace

TEST(LibraryXmlStore, StoresOnlyWhatReadsBackAsTheSameDocument)
{
    test::TempFolder folder("velmo_xmlstore");
    const QV_Path path(folder.Path().c_str());
    ASSERT_TRUE(StoreXmlText("<page v=\"1\"/>", path, "plain.xml"));
    wxXmlDocument plain;
    ASSERT_TRUE(LoadXmlFile(path, "plain.xml", &plain));
    EXPECT_EQ(plain.GetRoot()->GetName(), "page");

    // A Latin-1 root name that the toolkit does not write back in the form it read: stored
    // nothing rather than a document that comes back under another root.
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><" + std::string(74, '\xba') +
                               "r. v=\"[\xe9\"/>";
    // Both outcomes are accepted. If the store refuses the text, there is nothing more to check;
    // if it takes it, the root name read back must equal the one parsed from the bytes sent.
    if (StoreXmlText(latin1.c_str(), path, "latin1.xml")) {
        wxXmlDocument sent, stored;
        ASSERT_TRUE(ParseLibraryXml(latin1.data(), latin1.size(), &sent));
        ASSERT_TRUE(LoadXmlFile(path, "latin1.xml", &stored));
        EXPECT_EQ(sent.GetRoot()->GetName(), stored.GetRoot()->GetName());
    }
}
