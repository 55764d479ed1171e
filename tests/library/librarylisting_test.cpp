// The folder and category listings over fixture folders in a temporary library.
#include "library/dispatchlibraryop.h"

#include "tests/library/capturing_connection.h"
#include "tests/library/recording_service.h"
#include "tests/support/test_files.h"

#include "framework/core/application/qv_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The root's children, each described, sorted (the file system's order is not fixed).
std::vector<std::string> DescribeChildren(const test::XmlElement& root)
{
    std::vector<std::string> entries;
    for (const test::XmlElement& child : root.children)
        entries.push_back(test::Describe(child));
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The service's root is a sub-folder of the temporary folder, not the temporary folder itself, so
// a test can put files beside the library and check that they stay out of the listings. gtest
// builds a new fixture for each test, so no files carry over from one to the next.
class LibraryListing : public ::testing::Test {
protected:
    void SetUp() override
    {
        fLibrary = fTop.Join("Library");
        fs::create_directories(fLibrary);
        fService.SetRootFolder(fLibrary);
        // Where the stock icons are expected for media that has no picture of its own; the Media
        // case compares against these paths.
        fPictures = QV_App::ResourcesFolder().Buffer() + std::string("/Library RSRC");
    }

    // The path is relative to the temporary folder, so files of the library need the "Library/"
    // prefix and "Outside/..." lands beside it. Parent folders are made first because writing a
    // file does not create them.
    void Make(const std::string& relative, const std::string& content = "x")
    {
        fs::create_directories(fs::path(fTop.Join(relative)).parent_path());
        test::WriteFile(fTop.Join(relative), content);
    }

    test::XmlElement Call(const char* op, const std::string& id, bool withId = true)
    {
        test::CapturingConnection connection;
        if (withId)
            connection.fVars["id"] = id;
        // EXPECT rather than ASSERT, since gtest's fatal assertions only compile in functions that
        // return void.
        EXPECT_TRUE(DispatchLibraryOp(&fService, op, &connection));
        return test::ReplyRoot(connection);
    }

    // The entries of the folder's listing, described.
    std::vector<std::string> Scan(const std::string& id)
    {
        test::XmlElement root = Call("scanFolder", id);
        // Every scan also checks the reply's envelope: exactly the attributes op and id, in that
        // order, with the id returned just as it was sent. This holds for folders that are missing
        // or outside the library too.
        EXPECT_EQ(root.name, "OK");
        EXPECT_EQ(root.AttributeNames(), (std::vector<std::string>{ "op", "id" }));
        EXPECT_EQ(root.Attribute("op"), "scanFolder");
        EXPECT_EQ(root.Attribute("id"), id);
        return DescribeChildren(root);
    }

    // The text expected from Describe for one item. The attribute order matters, because entries
    // are compared as whole strings; segmentId and details are expected to be empty.
    std::string Item(const std::string& id, const std::string& label, const std::string& thumbnail)
    {
        return "Item id=" + id + " label=" + label + " segmentId= thumbnail=" + thumbnail + " details=";
    }

    test::TempFolder fTop;
    std::string fLibrary;
    std::string fPictures;
    test::LaterOpsRecorder fService;
};

// The single child expected when a folder has no entries, does not exist or lies outside the
// library.
const char kEmpty[] = "Item label=<< empty >>";

TEST_F(LibraryListing, ListsItemsWithTheirLabelsAndThumbnails)
{
    Make("Library/Shared/Bob.velm");
    Make("Library/Shared/Sky.png");
    Make("Outside/Far.velm");
    fs::create_directories(fTop.Join("Library/Favorites"));
    // This link leads out of the library, so the Favorites case expects no entry for it. The
    // folder is made beforehand because create_symlink does not create parents.
    fs::create_symlink(fTop.Join("Outside/Far.velm"), fTop.Join("Library/Favorites/Far.velm.lnk"));
    fs::create_directories(fTop.Join("Library/Links"));
    fs::create_symlink(fTop.Join("Library/Shared/Bob.velm"), fTop.Join("Library/Favorites/Bob.velm.lnk"));
    fs::create_symlink(fTop.Join("Library/Shared/Sky.png"), fTop.Join("Library/Links/Sky.png.lnk"));
    for (const char* file : { "Docs/Bob.velm", "Docs/Bob.png", "Pics/Sky.png", "Both/Sky.jpg", "Both/Sky.png",
                              "Favorites/Bob.velm.png", "Media/song.wav", "Media/clip.mov", "Media/old.kavo",
                              "Media/take.avi", "Media/take.png", "Media/voice.mp3", "Media/voice.png" })
        Make(std::string("Library/") + file);
    const std::string lib = fLibrary;
    struct Case {
        const char* folder;
        std::vector<std::string> entries;
    };
    // A picture beside a document of the same stem becomes its thumbnail and is not listed itself:
    // Docs holds Bob.velm and Bob.png but gives one item. Both gives Sky.jpg with Sky.png as
    // thumbnail. In Media, take.png is absorbed by take.avi, while voice.png lends its picture to
    // voice.mp3 and is still listed. A link's label drops both endings, Bob.velm.lnk giving Bob;
    // its thumbnail is Bob.velm.png beside it, or for a linked picture the target file.
    const Case cases[] = {
        { "Docs", { Item(lib + "/Docs/Bob.velm", "Bob", lib + "/Docs/Bob.png") } },
        { "Pics", { Item(lib + "/Pics/Sky.png", "Sky", lib + "/Pics/Sky.png") } },
        { "Both", { Item(lib + "/Both/Sky.jpg", "Sky", lib + "/Both/Sky.png") } },
        { "Favorites", { Item(lib + "/Favorites/Bob.velm.lnk", "Bob", lib + "/Favorites/Bob.velm.png") } },
        { "Links", { Item(lib + "/Links/Sky.png.lnk", "Sky", lib + "/Shared/Sky.png") } },
        { "Media",
          { Item(lib + "/Media/clip.mov", "clip", fPictures + "/DocumentIcon.png"),
            Item(lib + "/Media/old.kavo", "old", fPictures + "/DocumentIcon.png"),
            Item(lib + "/Media/song.wav", "song", fPictures + "/AudioIcon.png"),
            Item(lib + "/Media/take.avi", "take", lib + "/Media/take.png"),
            Item(lib + "/Media/voice.mp3", "voice", lib + "/Media/voice.png"),
            Item(lib + "/Media/voice.png", "voice", lib + "/Media/voice.png") } },
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected = c.entries;
        // Scan returns sorted text, so the expected entries are sorted the same way and can be
        // written in any order above.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Scan(lib + "/" + c.folder), expected) << c.folder;
    }
}

TEST_F(LibraryListing, DecidesFoldersByWhatTheEntryIsAndMarksEmptyListings)
{
    // Set.2 is a folder whose name looks like it has an extension, and README below is a file
    // without one, so a decision based on the name would get both wrong.
    fs::create_directories(fTop.Join("Library/Mixed/Set.2"));
    fs::create_directories(fTop.Join("Library/Mixed/Plain"));
    fs::create_directories(fTop.Join("Library/Empty"));
    Make("Library/Mixed/README");
    Make("Library/Mixed/notes.txt");
    Make("Library/Notes/notes.txt");
    const std::string lib = fLibrary;
    EXPECT_EQ(Scan(lib + "/Mixed"),
              (std::vector<std::string>{ "Folder id=" + lib + "/Mixed/Plain label=Plain segmentId= thumbnail=",
                                         "Folder id=" + lib + "/Mixed/Set.2 label=Set.2 segmentId= thumbnail=" }));
    EXPECT_EQ(Scan(lib + "/Empty"), std::vector<std::string>{ kEmpty });
    EXPECT_EQ(Scan(lib + "/Missing"), std::vector<std::string>{ kEmpty });
    EXPECT_TRUE(Scan(lib + "/Notes").empty()); // entries, all left out: no marker
}

TEST_F(LibraryListing, ListsNothingOutsideTheLibrary)
{
    Make("Outside/Bob.velm");
    // Its path starts with the same characters as the library's, so a plain text prefix check
    // would let it through.
    Make("LibraryOld/Bob.velm");
    Make("Library/Docs/Bob.velm");
    fs::create_directory_symlink(fTop.Join("Outside"), fTop.Join("Library/Away"));
    fs::create_directory_symlink(fTop.Join("Library/Docs"), fTop.Join("Library/Here"));
    const std::string lib = fLibrary;
    // Away and the two ids with ".." begin with the library's path as text but resolve outside it,
    // so the check has to work on the resolved location.
    for (const std::string& id : { fTop.Join("Outside"), fTop.Join("LibraryOld"), lib + "/Away", lib + "/../Outside",
                                   lib + "/Docs/../../Outside", std::string(""), std::string("/"), std::string("/etc") })
        EXPECT_EQ(Scan(id), std::vector<std::string>{ kEmpty }) << id;
    EXPECT_EQ(Scan(lib + "/Here").size(), 1u); // a link that stays inside is followed
    // The library folder itself; the link that leads out is left out of it.
    EXPECT_EQ(Scan(lib), (std::vector<std::string>{ "Folder id=" + lib + "/Docs label=Docs segmentId= thumbnail=",
                                                     "Folder id=" + lib + "/Here label=Here segmentId= thumbnail=" }));
}

TEST_F(LibraryListing, RefreshesAnItemAsAFolderScan)
{
    Make("Library/Docs/Bob.velm");
    // The reply is expected to name scanFolder as its op, not refreshItem.
    test::XmlElement root = Call("refreshItem", fLibrary + "/Docs");
    EXPECT_EQ(root.Attribute("op"), "scanFolder");
    EXPECT_EQ(root.Attribute("id"), fLibrary + "/Docs");
    // ASSERT stops the test here, since indexing an empty list of children would be undefined
    // behaviour.
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].Attribute("label"), "Bob");
}

TEST_F(LibraryListing, ListsTheSubFoldersOfACategoryOrOfTheFavourites)
{
    fs::create_directories(fTop.Join("Library/3D/Rigs"));
    fs::create_directories(fTop.Join("Library/3D/Set.2"));
    fs::create_directories(fTop.Join("Library/Props"));
    Make("Library/3D/chair.velm");
    Make("Library/3D/README");
    Make("Elsewhere/x.velm");
    // A linked folder that leads out of the library must not show up among the sub-folders of 3D.
    fs::create_directory_symlink(fTop.Join("Elsewhere"), fTop.Join("Library/3D/Away"));
    const std::string lib = fLibrary;

    test::XmlElement threeD = Call("scanCategory", "3d");
    EXPECT_EQ(threeD.AttributeNames(), (std::vector<std::string>{ "op", "id" }));
    EXPECT_EQ(threeD.Attribute("op"), "scanFolder");
    EXPECT_EQ(threeD.Attribute("id"), "3d");
    // Only folders are expected, so chair.velm and README are absent, and unlike in a folder scan
    // the entries carry just an id and a label.
    EXPECT_EQ(DescribeChildren(threeD), (std::vector<std::string>{ "Folder id=" + lib + "/3D/Rigs label=Rigs",
                                                           "Folder id=" + lib + "/3D/Set.2 label=Set.2" }));
    EXPECT_TRUE(Call("scanCategory", "props").children.empty()); // no empty marker
    EXPECT_TRUE(Call("scanCategory", "characters").children.empty());
    EXPECT_TRUE(Call("scanCategory", "3D").children.size() == 2u); // not a category id: the top folders

    // An unknown id falls back to the folders directly under the library, here 3D and Props.
    test::XmlElement top = Call("scanCategory", "nonsense");
    EXPECT_EQ(DescribeChildren(top), (std::vector<std::string>{ "Folder id=" + lib + "/3D label=3D",
                                                        "Folder id=" + lib + "/Props label=Props" }));

    // Without this precondition the last check would prove nothing: it shows that the Collections
    // call itself creates the folder. That call comes last because it changes the library folder
    // which the listings above read.
    ASSERT_FALSE(fs::exists(fTop.Join("Library/Favorites")));
    test::XmlElement favorites = Call("scanCategory", "Collections");
    EXPECT_EQ(favorites.AttributeNames(), std::vector<std::string>{ "op" });
    EXPECT_EQ(favorites.Attribute("op"), "scanFavorites");
    EXPECT_TRUE(favorites.children.empty());
    EXPECT_TRUE(fs::is_directory(fTop.Join("Library/Favorites")));
}

} // namespace
