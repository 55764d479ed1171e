// The scripting reference pages: a package through the real generator against committed pages,
// the reading rules as a table of hand-written structure files, failures, unsafe names and the
// main window's command.
#include "app/help/scriptapireference.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "framework/core/streams/qv_memstream.h"
#include "tests/app/mainwindow/mainwindowrun.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// VELMO_SOURCE_DIR must be a string literal from the build. The folder holds fixture.pkg and the
// expected pages shape.html and circle.html.
const std::string kReferenceData = std::string(VELMO_SOURCE_DIR) + "/tests/app/help/reference";

// The pages of a structure file, by file name.
std::map<std::string, std::string> Pages(const test::TempFolder& folder)
{
    // Keyed by name, so the order in which the directory is walked does not matter. The walk does
    // not enter subfolders, and the structure file beside the pages is left out by its extension.
    std::map<std::string, std::string> pages;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        if (entry.path().extension() == ".html")
            pages[entry.path().filename().string()] = ReadFile(entry.path().string());
    }
    return pages;
}

// The page text with the file stream's CR LF line ends read as LF.
std::string Lines(std::string text)
{
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF is dropped: "a\r\nb" becomes "a\nb", while a lone CR, or
        // one at the very end, is kept and would show up as a difference.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        plain += text[i];
    }
    return plain;
}

// Counts matches that do not overlap, since the search goes on behind each one: "aa" is found once
// in "aaa". The piece must not be empty, as the search would then never move forward.
size_t Count(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

TEST(ScriptApiReferenceTest, APackageThroughTheGeneratorGivesTheCommittedPages)
{
    test::TempFolder folder("velmo_reference");
    const std::string structure = folder.Join("fixture_structure.txt");
    // The line goes through the shell, which also does the redirection. Both paths stand in single
    // quotes so that a space in them does not split an argument.
    const std::string command = std::string(VELMO_TOLUA_PROGRAM) + " -P '" + kReferenceData + "/fixture.pkg' > '" +
                                structure + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    WriteScriptApiReference(structure.c_str());
    const auto pages = Pages(folder);
    // Together with the lookup of both names below, this proves that the fixture gives exactly
    // these two pages and no third.
    ASSERT_EQ(pages.size(), 2u);
    for (const char* name : { "shape.html", "circle.html" }) {
        ASSERT_EQ(pages.count(name), 1u) << name;
        // The committed page is read as it is, without Lines, so it has to be stored with LF line
        // ends or the comparison fails.
        const std::string expected = ReadFile(kReferenceData + "/" + name);
        EXPECT_EQ(Lines(pages.at(name)), expected) << name;
        // A changed page is left beside the test output for a look before it replaces the file.
        if (Lines(pages.at(name)) != expected) {
            // The copy is written with LF ends, the same form the committed page needs, so it can
            // replace that page unchanged.
            fs::create_directories(VELMO_TEST_OUTPUT_DIR);
            WriteFile(std::string(VELMO_TEST_OUTPUT_DIR) + "/" + name, Lines(pages.at(name)));
        }
    }
}

// Hand-written structure files: the text of the file, and what its one page must hold.
TEST(ScriptApiReferenceTest, TheReadingRulesAsATableOfStructureFiles)
{
    // The head leaves the class open: each case that uses it adds its members and the closing
    // brace. Every structure in the table names its class Thing with the parent Base, because the
    // loop below looks for thing.html and the link to base.html in each case.
    const std::string classHead = "Class{\n lname = 'Thing',\n btype = 'Base',\n";
    const struct {
        const char* name;
        std::string structure;
        std::vector<std::string> present;
        // The exact number of times a piece occurs; 0 means it must be absent. In the first case
        // "<hr>" is 3: one for each of the two functions and one for the variable. In the case of
        // the quotes, "Function{ extra" is not the whole line "Function{" and opens nothing, and a
        // type line that comes after lname no longer changes the entry, which stays void.
        std::vector<std::pair<std::string, size_t>> counts;
    } cases[] = {
        { "two functions and one variable",
          classHead + " Function{\n  type = 'int',\n  lname = 'Count',\n }\n Function{\n  lname = 'Clear',\n }\n"
                      " Variable{\n  type = 'float',\n  name = 'width',\n }\n}\n",
          { "<span class=function>int Count()</span>", "Return value (int): ***description",
            "<span class=function>void Clear()</span>", "Return value: none",
            "<span class=variable>width (float)</span>", "***variable description" },
          { { "<h2>Member Functions</h2>", 1 }, { "<h2>Member Variables</h2>", 1 }, { "<hr>", 3 } } },
        { "new and delete get no entry, a second lname is ignored",
          classHead + " Function{\n  lname = 'new',\n  lname = 'new',\n }\n Function{\n  lname = 'delete',\n }\n"
                      " Function{\n  lname = 'Run',\n  lname = 'Walk',\n }\n}\n",
          { "void Run()" }, { { "<hr>", 1 }, { "new()", 0 }, { "delete()", 0 }, { "Walk", 0 } } },
        { "C strings and the script types show as script types",
          classHead + " Function{\n  type = 'const char*',\n  lname = 'Name',\n  Declaration{\n   type = 'ScriptText',\n"
                      "   name = 'text',\n  }\n  Declaration{\n   type = 'ScriptInt',\n   name = 'count',\n  }\n"
                      "  Declaration{\n   type = 'ScriptByte',\n   name = 'level',\n  }\n }\n}\n",
          { "string Name()", "Return value (string)", "<span class=argument>text (string): ***argument description</span>",
            "count (int)", "level (int)" },
          {} },
        { "lines are trimmed and compared whole; values lie between the first and last quote",
          "   Class{   \n lname = 'Thing',\n btype = 'Base',\n Function{ extra\n  lname = 'Skipped',\n"
          " Function{\n  lname = 'It's',\n  type = 'x',\n }\n}\n",
          { "void It&#39;s()" }, { { "Skipped", 0 } } },
        { "lines before the first class and inside Define blocks change nothing",
          " lname = 'Before',\n btype = 'Early',\nClass{\n lname = 'Thing',\n btype = 'Base',\n Define{\n"
          "  lname = 'Defined',\n  name = 'defined',\n }\n}\n",
          { "<h1>Class: Thing</h1>" }, { { "Defined", 0 }, { "defined", 0 }, { "Before", 0 }, { "<hr>", 0 } } },
        { "names and types are text, never markup",
          classHead + " Variable{\n  type = 'vector<int>&',\n  name = 'a&b',\n }\n}\n",
          { "a&amp;b (vector&lt;int&gt;&amp;)" }, { { "<int>", 0 } } },
    };
    for (const auto& c : cases) {
        // A new folder for each case, otherwise the check for a single page would also see what an
        // earlier case wrote.
        test::TempFolder folder("velmo_reference");
        WriteFile(folder.Join("structure.txt"), c.structure);
        WriteScriptApiReference(folder.Join("structure.txt").c_str());
        const auto pages = Pages(folder);
        // These two checks are fatal because at() below throws when the page is missing. A failure
        // here ends the whole table, while the EXPECT checks further down let the other cases run.
        ASSERT_EQ(pages.size(), 1u) << c.name;
        ASSERT_EQ(pages.count("thing.html"), 1u) << c.name;
        const std::string page = Lines(pages.at("thing.html"));
        // No structure in the table defines Base, so the link to the parent is made from its name
        // alone, whether or not that class has a page.
        EXPECT_NE(page.find("<a href=\"base.html\">Base</a>"), std::string::npos) << c.name;
        for (const std::string& piece : c.present)
            EXPECT_NE(page.find(piece), std::string::npos) << c.name << ": " << piece;
        for (const auto& count : c.counts)
            EXPECT_EQ(Count(page, count.first), count.second) << c.name << ": " << count.first;
    }
}

TEST(ScriptApiReferenceTest, PageNamesAreLowerCaseAndClassesWithoutBtypeGetNoPage)
{
    test::TempFolder folder("velmo_reference");
    // What decides is whether a btype line is there at all. KavoLayer has one with nothing between
    // the quotes and gets a page without a parent; NoParent has none and gets no page, so its
    // function Lost has nowhere to go. Three classes therefore give two pages.
    WriteFile(folder.Join("structure.txt"),
              "Class{\n lname = 'KavoLayer',\n btype = '',\n}\nClass{\n lname = 'MeshLayer',\n btype = 'KavoLayer',\n}\n"
              "Class{\n lname = 'NoParent',\n Function{\n  lname = 'Lost',\n }\n}\n");
    WriteScriptApiReference(folder.Join("structure.txt").c_str());
    const auto pages = Pages(folder);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(Lines(pages.at("kavolayer.html")).find("Parent class"), std::string::npos);
    EXPECT_NE(Lines(pages.at("meshlayer.html")).find("<a href=\"kavolayer.html\">KavoLayer</a>"), std::string::npos);
    EXPECT_NE(Lines(pages.at("meshlayer.html")).find("<h1>Class: MeshLayer</h1>"), std::string::npos);
}

// A class name becomes a file name: one that could leave the folder or is no plain name gets none.
TEST(ScriptApiReferenceTest, ClassNamesThatAreNoPlainNamesGetNoPage)
{
    test::TempFolder folder("velmo_reference");
    // The structure file lies one level down, so a page for '../escaped' would still land inside
    // the temporary folder, where the test can see it and where it is cleaned up.
    fs::create_directories(folder.Join("inner"));
    // Of the four names only Fine_2, made of letters, a digit and an underscore, may become a file
    // name. The others carry a path separator or markup characters.
    WriteFile(folder.Join("inner/structure.txt"),
              "Class{\n lname = '../escaped',\n btype = '',\n}\nClass{\n lname = 'a/b',\n btype = '',\n}\n"
              "Class{\n lname = '<b>',\n btype = '',\n}\nClass{\n lname = 'Fine_2',\n btype = '',\n}\n");
    WriteScriptApiReference(folder.Join("inner/structure.txt").c_str());
    EXPECT_FALSE(fs::exists(folder.Join("escaped.html")));
    EXPECT_FALSE(fs::exists(folder.Join("inner/a")));
    size_t pages = 0;
    // Counts through the whole tree, so a page written to an unexpected subfolder is noticed as
    // well, not only one beside the structure file.
    for (const auto& entry : fs::recursive_directory_iterator(folder.Path()))
        pages += entry.path().extension() == ".html" ? 1 : 0;
    EXPECT_EQ(pages, 1u);
    EXPECT_TRUE(fs::exists(folder.Join("inner/fine_2.html")));
}

TEST(ScriptApiReferenceTest, FailuresWriteNothingMoreAndSayNothing)
{
    test::TempFolder folder("velmo_reference");
    // A structure file that cannot be opened and a null path both have to return quietly and leave
    // no page behind.
    WriteScriptApiReference(folder.Join("missing.txt").c_str());
    WriteScriptApiReference(nullptr);
    EXPECT_TRUE(Pages(folder).empty());

    // A folder where the page would go: the page cannot be made and its entries go nowhere.
    fs::create_directories(folder.Join("thing.html"));
    // The page of the first class is blocked by the folder of the same name; the second class
    // shows that reading goes on after the failure.
    WriteFile(folder.Join("structure.txt"),
              "Class{\n lname = 'Thing',\n btype = '',\n Function{\n  lname = 'Run',\n }\n}\n"
              "Class{\n lname = 'Other',\n btype = '',\n}\n");
    WriteScriptApiReference(folder.Join("structure.txt").c_str());
    EXPECT_TRUE(fs::is_directory(folder.Join("thing.html")));
    EXPECT_TRUE(fs::exists(folder.Join("other.html"))) << "the next class still gets its page";

    // A stream that failed takes no further piece of a head or a foot.
    class FailedStream : public QV_MemStream {
    public:
        FailedStream()
        {
            Open(0);
            // Set after Open, so nothing that opening does to the flag can undo it.
            fWriteError = true;
        }
        int32_t Write(const void*, int32_t) override
        {
            // Counts the calls, not the bytes: the page functions have to look at the error flag
            // before they write, so even one attempt that writes nothing would fail the test.
            ++fWrites;
            return 0;
        }
        int fWrites = 0;
    } failed;
    BeginClassPage(failed, "Thing", "Base");
    EndClassPage(failed);
    EXPECT_EQ(failed.fWrites, 0);
}

TEST(ScriptApiReferenceTest, QuotedValueIsWhatLiesBetweenTheFirstAndLastQuote)
{
    // In "x = 'a'b'" the first quote stands before a and the last after b, which leaves a'b. In "x
    // = 'only" the first and the last quote are the same one, so there is nothing between them.
    const struct {
        const char* line;
        const char* value;
    } cases[] = { { "lname = 'Thing',", "Thing" }, { "x = 'a'b'", "a'b" }, { "x = ''", "" }, { "x = 'only", "" },
                  { "no quotes", "" }, { "''x'", "'x" } };
    // The returned object is a temporary that lives until the end of the full statement, long
    // enough for the comparison of its buffer.
    for (const auto& c : cases)
        EXPECT_STREQ(QuotedValue(c.line).Buffer(), c.value) << c.line;
}

using test::MainWindowRun;
using test::TestKavo;

TEST_F(MainWindowRun, TheReferenceCommandWritesThePagesOrAsksForTheStructureFile)
{
    WriteFile(File("structure.txt"), "Class{\n lname = 'Thing',\n btype = '',\n}\n");
    RunApp([this](TestKavo&, KavoWnd& window) {
        // With a path as its argument the command writes the pages at once, without a dialog.
        Send(window, 3291, File("structure.txt").c_str());
        EXPECT_TRUE(fs::exists(File("thing.html")));
        // The page of the first command is removed, or the last check would pass even if the
        // second command wrote nothing.
        fs::remove(File("thing.html"));
        // The answer is laid ready before the command is sent, because the dialog is answered
        // while Send is still running.
        Dialogs().answers = { File("structure.txt") };
        Send(window, 3291);
        ASSERT_FALSE(Dialogs().requests.empty());
        EXPECT_EQ(Dialogs().requests.back().title, "Select Structure File");
        EXPECT_TRUE(fs::exists(File("thing.html"))) << "the answer is the same command with the path";
    });
}

} // namespace
