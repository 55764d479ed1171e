// The search, folder by folder, over fixture libraries through the running server, and the
// search-parameter filter.
#include "tests/library/library_api_client.h"
#include "tests/library/recording_service.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One step's reply: its "more" and its results, each as "Folder <label>" or
// "Item <label> <thumbnail file name>", sorted (the file system's order is not fixed).
struct Step {
    // The attribute's text as sent, "true" or "false"; "true" means that a further step has
    // folders left to search.
    std::string more;
    std::vector<std::string> results;
};

// Gives each test a temporary library and a running server of its own. The root folder is set
// before the start and the token is read after it, because each start makes a new token. Tests add
// their files once the server is already running, so a search has to read the folders at the time
// it is asked.
class LibrarySearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        fLibrary = fTop.Join("Library");
        fs::create_directories(fLibrary);
        fService.SetRootFolder(fLibrary);
        ASSERT_TRUE(test::StartOnFreePort(fService));
        fToken = fService.GetToken().c_str();
    }
    void TearDown() override { fService.Stop(); }

    // Creates the missing parent folders as well. All files hold the same "x", so a result can
    // only come from a file's name.
    void Make(const std::string& relative)
    {
        fs::create_directories(fs::path(fTop.Join(relative)).parent_path());
        test::WriteFile(fTop.Join(relative), "x");
    }
    void Folder(const std::string& relative) { fs::create_directories(fTop.Join(relative)); }

    test::HttpReply Call(const std::string& op, const test::ApiVars& vars = {})
    {
        return test::CallApi(fService.GetPort(), fToken, op, vars);
    }

    // Turns a search reply into a Step and checks its form on the way. The root must carry exactly
    // op and more, in that order, so replies of another shape, such as that of cancelSearch,
    // cannot go through here.
    Step Read(const test::HttpReply& reply)
    {
        EXPECT_EQ(reply.status, 200) << reply.raw;
        test::XmlElement root = test::BodyRoot(reply.body);
        EXPECT_EQ(root.name, "OK") << reply.body;
        EXPECT_EQ(root.AttributeNames(), (std::vector<std::string>{ "op", "more" })) << reply.body;
        EXPECT_EQ(root.Attribute("op"), "search");
        Step step;
        step.more = root.Attribute("more");
        for (const test::XmlElement& child : root.children) {
            if (child.name == "Folder") {
                EXPECT_EQ(child.AttributeNames(), (std::vector<std::string>{ "id", "label" }));
                // The id is a path, and its last part has to be the label shown for the folder.
                EXPECT_EQ(fs::path(child.Attribute("id")).filename().string(), child.Attribute("label"));
                step.results.push_back("Folder " + child.Attribute("label"));
            } else {
                // The element's own name goes into the text, so an unexpected kind of element
                // shows up as a difference in the results. Only the thumbnail's file name is kept,
                // which leaves the temporary folder's path out of the comparison.
                step.results.push_back(child.name + " " + child.Attribute("label") + " "
                                       + fs::path(child.Attribute("thumbnail")).filename().string());
            }
        }
        std::sort(step.results.begin(), step.results.end());
        return step;
    }

    Step Search(const std::string& key, const std::string& categoryIds)
    {
        return Read(Call("search", { { "key", key }, { "categoryIds", categoryIds } }));
    }
    // Sends neither key nor categories: the server itself remembers the search and the folders
    // still waiting, which is why the order of calls matters in these tests.
    Step Continue() { return Read(Call("continueSearch")); }

    // The whole search: the first step and every following one, at most limit steps.
    std::vector<Step> SearchAll(const std::string& key, const std::string& categoryIds, int limit = 50)
    {
        // The limit ends the loop if the server never stops answering "true", for example when
        // links form a circle. The last step's "more" is then still "true", which a caller can
        // check.
        std::vector<Step> steps{ Search(key, categoryIds) };
        while (steps.back().more == "true" && static_cast<int>(steps.size()) < limit)
            steps.push_back(Continue());
        return steps;
    }

    // Declared before the service and therefore destroyed after it, so the folder outlives the
    // server that reads it.
    test::TempFolder fTop;
    std::string fLibrary;
    test::LaterOpsRecorder fService;
    std::string fToken;
};

using Results = std::vector<std::string>;

TEST_F(LibrarySearch, SearchesTheCategoryFoldersFirstThenTheirSubFoldersOneFolderAStep)
{
    Make("Library/Props/tree.velm");
    Make("Library/Props/tree.png");
    Make("Library/Props/Oak Tree.jpg");
    Make("Library/Props/Oak Tree.png");
    // Does not contain the key, so it must not turn up in any step.
    Make("Library/Props/rock.velm");
    Make("Library/Props/Forest/pine tree.velm");
    // Matches by its own name as well, so it would show up in a later step if the search went into
    // Treehouse.
    Make("Library/Props/Treehouse/tree inside.velm");
    Make("Library/Scenes/Tree Scene.velm");
    Make("Library/Scenes/Park/TREE2.mov");
    // Matches the key, but its category is not among those asked for, so no step may list it.
    Make("Library/Characters/tree guy.velm");

    // The folders wait in a queue. After Props it holds Scenes and then Forest, and searching
    // Scenes puts Park behind Forest. That gives the order Props, Scenes, Forest, Park, with
    // "more" turning "false" only when Park leaves the queue empty.
    Step props = Search("tree", "props,scenes");
    EXPECT_EQ(props.more, "true");
    // The matching folder is a result and is not entered; the JPEG keeps itself as its picture,
    // the document gets its PNG, and the PNGs that belong to them are not listed.
    EXPECT_EQ(props.results, (Results{ "Folder Treehouse", "Item Oak Tree Oak Tree.jpg", "Item tree tree.png" }));
    Step scenes = Continue();
    EXPECT_EQ(scenes.more, "true");
    EXPECT_EQ(scenes.results, (Results{ "Item Tree Scene DocumentIcon.png" }));
    Step forest = Continue();
    EXPECT_EQ(forest.more, "true");
    EXPECT_EQ(forest.results, (Results{ "Item pine tree DocumentIcon.png" }));
    Step park = Continue();
    EXPECT_EQ(park.more, "false");
    EXPECT_EQ(park.results, (Results{ "Item TREE2 DocumentIcon.png" }));

    // Over: the next step answers "more" "false" and nothing else.
    Step after = Continue();
    EXPECT_EQ(after.more, "false");
    EXPECT_TRUE(after.results.empty());
}

TEST_F(LibrarySearch, SplitsTheKeyAndTheCategoriesSkippingEmptyPieces)
{
    Make("Library/Props/tree.velm");
    Make("Library/Props/bush.velm");
    // Shows up if an empty piece of the key is ever kept as a word, since an empty text is
    // contained in every name.
    Make("Library/Props/rock.velm");
    Make("Library/Scenes/bush scene.velm");
    struct Case {
        const char* key;
        const char* categoryIds;
        Results found; // over the whole search
    };
    // The words of a key are alternatives: "TREE  bush" finds both tree and bush, and the empty
    // piece between its two spaces is dropped. A key with no words left finds nothing. Categories
    // work the other way round: if no known id is left, as with "Props" or an empty list, the
    // whole library is searched, so bush scene is found too.
    const Case cases[] = {
        { "tree", "props", { "Item tree DocumentIcon.png" } },
        { " tree", "props", { "Item tree DocumentIcon.png" } },
        { "tree ", "props", { "Item tree DocumentIcon.png" } },
        { "TREE  bush", "props", { "Item bush DocumentIcon.png", "Item tree DocumentIcon.png" } },
        { "bush", ",scenes", { "Item bush scene DocumentIcon.png" } },
        { "bush", "props,,scenes", { "Item bush DocumentIcon.png", "Item bush scene DocumentIcon.png" } },
        { "bush", "Props", { "Item bush DocumentIcon.png", "Item bush scene DocumentIcon.png" } }, // not an id
        { "bush", "", { "Item bush DocumentIcon.png", "Item bush scene DocumentIcon.png" } },
        { "", "props", {} },
        { "   ", "", {} },
    };
    for (const Case& c : cases) {
        Results found;
        for (const Step& step : SearchAll(c.key, c.categoryIds))
            found.insert(found.end(), step.results.begin(), step.results.end());
        // Each step is sorted only within itself, so the joined list has to be sorted again before
        // it is compared.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.found) << "\"" << c.key << "\" in \"" << c.categoryIds << "\"";
    }
}

TEST_F(LibrarySearch, AnswersOnceForOneFolderAndSearchesTheWholeLibraryWithoutACategory)
{
    Make("Library/tree.velm");
    Make("Library/oak.velm");
    // An unknown id counts as no category, so the search starts at the library folder itself. That
    // folder has no sub-folders yet, so the first step is also the last.
    std::vector<Step> steps = SearchAll("tree", "nonsense");
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].more, "false");
    EXPECT_EQ(steps[0].results, (Results{ "Item tree DocumentIcon.png" }));

    // A category whose folder is missing is searched as empty, not as the whole library.
    steps = SearchAll("tree", "props");
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].more, "false");
    EXPECT_TRUE(steps[0].results.empty());
}

TEST_F(LibrarySearch, ContinuesWithoutASearchAndAfterACancelAsFinished)
{
    // With no search started the reply is still a normal one: Read expects status 200 and an OK
    // element, just with nothing in it.
    Step none = Continue();
    EXPECT_EQ(none.more, "false");
    EXPECT_TRUE(none.results.empty());

    // Searching Props leaves A and B waiting, each with a match. If the cancel did not drop them,
    // the following step would return one of them.
    Make("Library/Props/A/tree.velm");
    Make("Library/Props/B/tree.velm");
    EXPECT_EQ(Search("tree", "props").more, "true");
    test::HttpReply cancel = Call("cancelSearch");
    EXPECT_EQ(cancel.status, 200);
    // Checked by hand because this reply carries op alone, without the "more" that Read insists
    // on.
    test::XmlElement root = test::BodyRoot(cancel.body);
    EXPECT_EQ(root.name, "OK");
    EXPECT_EQ(root.AttributeNames(), std::vector<std::string>{ "op" });
    EXPECT_EQ(root.Attribute("op"), "cancelSearch");
    EXPECT_TRUE(root.children.empty());
    Step after = Continue();
    EXPECT_EQ(after.more, "false");
    EXPECT_TRUE(after.results.empty());
}

TEST_F(LibrarySearch, AnswersTwoStepsSentAtOnceOneAfterTheOtherEachWithItsOwnFolder)
{
    // Has to be even, as each round takes two folders.
    const int kFolders = 6;
    for (int i = 0; i < kFolders; ++i)
        Make("Library/Props/F" + std::to_string(i) + "/tree " + std::to_string(i) + ".velm");
    EXPECT_EQ(Search("tree", "props").more, "true"); // Props itself: its folders queued
    // With six folders, the first two rounds leave four and then two waiting, so both replies say
    // "true". In the last round the step served first still sees one folder left and says "true",
    // while the other empties the queue and says "false". Which thread gets which is open, so the
    // test only asks that they differ.
    for (int round = 0; round < kFolders / 2; ++round) {
        Step first, second;
        // Each thread writes to its own Step, and both are joined before the results are read, so
        // no lock is needed.
        std::thread a([&] { first = Continue(); });
        std::thread b([&] { second = Continue(); });
        a.join();
        b.join();
        ASSERT_EQ(first.results.size(), 1u);
        ASSERT_EQ(second.results.size(), 1u);
        EXPECT_NE(first.results, second.results);
        // Exactly one of the two took the last folder.
        if (round == kFolders / 2 - 1)
            EXPECT_NE(first.more, second.more);
        else
            EXPECT_TRUE(first.more == "true" && second.more == "true");
    }
}

TEST_F(LibrarySearch, StaysInsideTheLibraryAndSearchesEachFolderOnce)
{
    Make("Outside/tree outside.velm");
    Make("LibraryOld/tree old.velm");
    Make("Library/Props/tree.velm");
    Make("Library/Scenes/Park/tree park.velm");
    // Away and Old lead out of the library, Old to a folder whose name merely begins like it. Back
    // leads to a folder above itself and would make the search go round without end if visited
    // folders were not remembered. Park2 is a second way into Park, whose file must still be found
    // only once.
    fs::create_directory_symlink(fTop.Join("Outside"), fTop.Join("Library/Props/Away"));
    fs::create_directory_symlink(fTop.Join("LibraryOld"), fTop.Join("Library/Props/Old"));
    fs::create_directory_symlink(fTop.Join("Library"), fTop.Join("Library/Props/Back"));
    fs::create_directory_symlink(fTop.Join("Library/Scenes/Park"), fTop.Join("Library/Props/Park2"));
    // The link's name matches the key, but its target lies outside the library, so it must not be
    // listed.
    fs::create_symlink(fTop.Join("Outside/tree outside.velm"), fTop.Join("Library/Props/tree far.velm"));
    // A category folder that is a link out of the library is not searched either.
    fs::create_directory_symlink(fTop.Join("Outside"), fTop.Join("Library/Images"));

    Results found;
    std::vector<Step> steps = SearchAll("tree", "");
    for (const Step& step : steps)
        found.insert(found.end(), step.results.begin(), step.results.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(steps.back().more, "false");
    // The library, Props, Scenes and Park: the link back up and the second way into Park add
    // no steps of their own.
    EXPECT_EQ(steps.size(), 4u);
    EXPECT_EQ(found, (Results{ "Item tree DocumentIcon.png", "Item tree park DocumentIcon.png" }));

    // Asking for the category directly must not open the way that the search of the whole library
    // refused.
    steps = SearchAll("tree", "images");
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_TRUE(steps[0].results.empty());
}

// Reuses the running server of LibrarySearch for an operation that only works on the text it is
// sent; the library stays empty here.
class SearchParams : public LibrarySearch {
protected:
    test::HttpReply Filter(const std::string& params) { return Call("filterSearchParams", { { "params", params } }); }
};

TEST_F(SearchParams, ReplacesTheLineAfterTheSoftwareLabelWithTheProgramsValues)
{
    const std::string label = "  <LABEL>Software</LABEL>";
    const std::string values = "<values>Velmo Studio~Velmo Studio</values>\n";
    const std::string longLine(20000, 'x');
    struct Case {
        std::string params;
        std::string answer;
    };
    // The label is recognised in any case and with blanks around it, but only as the whole text:
    // "software version" leaves its values line alone. The line after the label is replaced
    // whatever it holds, so "old" disappears, and if there is no such line the values are added.
    // Every answer ends with a line feed, even where the params did not.
    const Case cases[] = {
        { label + "\n<values>a~b</values>", label + "\n" + values },
        // A carriage return and a line feed are one line end, as is either alone.
        { label + "\r\n<values>a~b</values>", label + "\n" + values },
        { label + "\r<values>a~b</values>\r\n", label + "\n" + values },
        { "<param>\n" + label + "\n<values>a~b</values>\n</param>",
          "<param>\n" + label + "\n" + values + "</param>\n" },
        { "a\r\n\r\nb", "a\n\nb\n" },
        { "<label>software</label>", "<label>software</label>\n" + values },
        { "\t<Label>SOFTWARE</Label>\t\nold\nkept", "\t<Label>SOFTWARE</Label>\t\n" + values + "kept\n" },
        { "<label>software version</label>\n<values>1</values>",
          "<label>software version</label>\n<values>1</values>\n" },
        // Lines of any length are kept whole.
        { longLine + "\n" + label + "\nold\nend", longLine + "\n" + label + "\n" + values + "end\n" },
    };
    for (const Case& c : cases) {
        test::HttpReply reply = Filter(c.params);
        EXPECT_EQ(reply.status, 200);
        EXPECT_TRUE(reply.HasHeader("Content-type")) << reply.head;
        // The cut keeps the 20000-character line from flooding the message of a failed check.
        EXPECT_EQ(reply.body, c.answer) << c.params.substr(0, 80);
    }
}

TEST_F(SearchParams, AnswersTheHeaderAloneForNoParams)
{
    // Without the variable not even a closing line feed is sent, unlike the answers to real
    // params.
    test::HttpReply reply = Call("filterSearchParams");
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.head.find("Content-type: text/xml"), std::string::npos) << reply.head;
    EXPECT_EQ(reply.body, "");
}

} // namespace
