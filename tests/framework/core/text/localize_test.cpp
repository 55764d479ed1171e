// String tables and Localize: loading, key paths, default texts, the result ring, locale codes.
#include "framework/core/text/localize.h"
#include "framework/core/text/qv_stringtable.h"

#include "framework/core/streams/qv_memstream.h"

#include <gtest/gtest.h>
#include "tests/support/test_files.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using test::TempFolder;

namespace fs = std::filesystem;

// Loads string tables from the fixture or from text written to a temporary folder, then asks them
// for literals of the form "key path=default text". The Localize tests go through one table
// installed for the whole program, the others call Lookup on a table of their own. Lookup hands
// out pointers into a ring of 32 results per thread, so a pointer is good only until 31 further
// lookups on that thread have passed. The locale tests depend on call order, because a table keeps
// the first locale it answers.
const std::string kFixture = std::string(VELMO_TEST_DATA) + "/strings/Strings.TEST.txt";

// A table loaded from the given file content.
class TableFromText {
public:
    // Goes through a real file because Load takes a path. The outcome is kept in fLoaded, so a
    // test can assert it before it trusts any lookup.
    explicit TableFromText(const std::string& content)
    {
        std::string path = fFolder.Join("Strings.XX.txt");
        test::WriteFile(path, content);
        fLoaded = fTable.Load(path.c_str());
    }
    QV_StringTable& Table() { return fTable; }
    bool Loaded() const { return fLoaded; }

private:
    // Declared first, so the folder exists before the constructor body writes into it and is
    // destroyed after the table.
    TempFolder fFolder;
    QV_StringTable fTable;
    bool fLoaded;
};

// Installs a table for one test and removes it again, so other tests see no table.
class InstalledTable {
public:
    // Hands over the address of the caller's table, so that table must be declared before this
    // object. Destruction runs in reverse order and uninstalls the table while it still exists.
    explicit InstalledTable(const QV_StringTable& table) { SetLocalizationTable(&table); }
    ~InstalledTable() { SetLocalizationTable(nullptr); }
};

} // namespace

TEST(Localize, WithoutATableEveryLiteralAnswersItsDefaultText)
{
    // Stops the test if a table is still installed, since the answers below would then come from
    // that table and not from the literals.
    ASSERT_EQ(LocalizationTable(), nullptr);
    EXPECT_STREQ(Localize("/Strings/OK=OK"), "OK");
    // The default text starts after the first '=', so later equals signs belong to it.
    EXPECT_STREQ(Localize("/Strings/Question=Is a=b?"), "Is a=b?");
    // Without an '=' there is no default to answer, and the result is the empty text, not the
    // literal itself.
    EXPECT_STREQ(Localize("no equals sign"), "");
    EXPECT_STREQ(Localize(nullptr), "");
    EXPECT_STREQ(CurrentLocale(), "EN");
    EXPECT_STREQ(CurrentLanguageName(), "English");
}

TEST(Localize, AnInstalledTableAnswersItsOwnTexts)
{
    QV_StringTable table;
    ASSERT_TRUE(table.Load(kFixture.c_str()));
    InstalledTable installed(table);
    EXPECT_STREQ(Localize("/Strings/OK=OK"), "Bien");
    EXPECT_STREQ(Localize("/Strings/Unknown=Fallback"), "Fallback");
    // The fixture's file name carries TEST, so the FR answered here cannot come from the name of
    // the file.
    EXPECT_STREQ(CurrentLocale(), "FR");
    EXPECT_STREQ(CurrentLanguageName(), "French");
}

TEST(QV_StringTableLoading, TheFixtureTableReadsAsItsLinesSay)
{
    QV_StringTable table;
    ASSERT_TRUE(table.Load(kFixture.c_str()));
    EXPECT_TRUE(table.IsLoaded());
    // A row proves a hit only where the expected text differs from the default behind the '='. The
    // Cancel and Undo rows expect the default, which shows that the lookup found nothing.
    const struct {
        const char* literal;
        const char* expected;
    } cases[] = {
        { "/Strings/OK=OK", "Bien" },                 // a later line replaces an earlier one
        { "/Strings/Cancel=Cancel", "Cancel" },       // an empty text is skipped
        { "/Strings/Equation=?", "a=b" },             // split at the first '='
        { "/Strings/Padded=?", "  spaced text  " },   // no trimming
        { "/Menus/File/New=New", "Nouveau" },
        { "/Menus/File/Open=Open...", "Ouvrir\xe2\x80\xa6" },
        { "/Menus/Edit/Undo=Undo", "Undo" },          // a missing record on the way
        { "this line has no equals sign=x", "x" },
    };
    for (const auto& c : cases)
        EXPECT_STREQ(table.Lookup(c.literal), c.expected) << c.literal;
}

TEST(QV_StringTableLoading, KeyPathComponentsFollowTheSlashes)
{
    // File keys and literals are split by the same rule: text before the first '/' is dropped, and
    // the last component names the value inside the records before it. "Strings/OK=top" is
    // therefore stored as plain OK. "/OK" finds it, while "/Strings/OK" looks for a record Strings
    // that this table lacks.
    const struct {
        const char* content;
        const char* literal;
        const char* expected;
    } cases[] = {
        { "/Strings/OK=Okay\n", "/Strings/OK=OK", "Okay" },
        { "Strings/OK=top\n", "/OK=default", "top" },            // text before the first '/' is not used
        { "Strings/OK=top\n", "/Strings/OK=default", "default" },
        { "A/B=x=y\n", "/B=default", "x=y" },
        { "NoSlash=v\n", "Other=default", "v" },                 // both name the empty value
        { "/A/B =spaced key\n", "/A/B =default", "spaced key" },  // blanks belong to the key
        { "/A/B =spaced key\n", "/A/B=default", "default" },
        { "//A=empty record name\n", "//A=default", "empty record name" },
        { "/A/B=y\n/A=x\n", "/A=default", "x" },
        { "/A=x\n/A/B=y\n", "/A=default", "x" },                 // the text outlives a later child record
        { "/A=x\n/A/B=y\n", "/A/B=default", "y" },
        { "/A/B/C/D=deep\n", "/A/B/C/D=default", "deep" },
    };
    for (const auto& c : cases) {
        // Each row gets a fresh table, so a key from one row cannot answer the next.
        TableFromText loaded(c.content);
        ASSERT_TRUE(loaded.Loaded());
        EXPECT_STREQ(loaded.Table().Lookup(c.literal), c.expected) << c.content << " / " << c.literal;
    }
}

// Records of many names are searched through a hash index; the key path rules must come out
// as for a small table: later lines replace earlier ones, a text outlives a later child record
// of the same name, first-seen order is kept, and CR LF files read the same as LF files.
TEST(QV_StringTableLoading, TablesOfThousandsOfEntriesFollowTheSameRules)
{
    for (const char* lineEnd : { "\n", "\r\n" }) {
        std::string content;
        for (int32_t i = 0; i < 3000; ++i)
            content += "/Strings/Key" + std::to_string(i) + "=first " + std::to_string(i) + lineEnd;
        // Writes every third key a second time, after all the first texts. Key3 must end as
        // "second 3", while Key4 stays "first 4".
        for (int32_t i = 0; i < 3000; i += 3)
            content += "/Strings/Key" + std::to_string(i) + "=second " + std::to_string(i) + lineEnd;
        // Gives each menu name a text and then a child record of the same name, so both have to be
        // found under one name.
        for (int32_t i = 0; i < 200; ++i) {
            std::string name = "/Menus/Menu" + std::to_string(i);
            content += name + "=title " + std::to_string(i) + lineEnd;
            content += name + "/Item=item " + std::to_string(i) + lineEnd;
        }
        TableFromText loaded(content);
        ASSERT_TRUE(loaded.Loaded());
        const QV_StringTable& table = loaded.Table();
        for (int32_t i = 0; i < 3000; ++i) {
            std::string literal = "/Strings/Key" + std::to_string(i) + "=default";
            std::string expected = (i % 3 == 0 ? "second " : "first ") + std::to_string(i);
            ASSERT_STREQ(table.Lookup(literal.c_str()), expected.c_str()) << i;
        }
        for (int32_t i = 0; i < 200; ++i) {
            std::string name = "/Menus/Menu" + std::to_string(i);
            ASSERT_STREQ(table.Lookup((name + "=default").c_str()), ("title " + std::to_string(i)).c_str());
            ASSERT_STREQ(table.Lookup((name + "/Item=default").c_str()), ("item " + std::to_string(i)).c_str());
        }
        // The highest key written is Key2999, so this one must miss.
        EXPECT_STREQ(table.Lookup("/Strings/Key3000=default"), "default");
        // Key1 exists, but names are matched with their case, so key1 falls back to the default.
        EXPECT_STREQ(table.Lookup("/Strings/key1=default"), "default");
        EXPECT_STREQ(table.Lookup("/Menus/Menu7/Other=default"), "default");

        const QV_Message* strings = nullptr;
        ASSERT_TRUE(table.Table().GetMessage("Strings", strings));
        // The 1000 repeated lines replace texts and add no names, so the count is 3000 and not
        // 4000.
        EXPECT_EQ(strings->CountNames(), 3000);
        QV_MemStream written;
        written.Open(0);
        strings->WriteTo(false, written);
        std::string text(static_cast<size_t>(written.Size()), '\0');
        // Goes before Read, so that reading starts at the first byte written.
        written.Rewind();
        written.Read(text.data(), static_cast<int32_t>(text.size()));
        // Key0 and Key3 got their texts from later lines, yet Key0 still comes first: a
        // replacement keeps the position of the first line.
        const std::string firstLines = "\"Key0\"\t\"second 0\"\n\"Key1\"\t\"first 1\"\n\"Key2\"\t\"first 2\"\n";
        EXPECT_EQ(text.substr(0, firstLines.size()), firstLines);
    }
}

TEST(QV_StringTableLoading, ALineThatFillsTheBufferEndsTheLoading)
{
    const struct {
        // Counts the leading '/' of the key. The 5 taken off in the rows is the length of "=text",
        // so 4094 - 5 makes a line of 4094 bytes.
        size_t keyLength;
        bool laterLineLoads;
    } cases[] = {
        { 4094 - 5, true },    // "/K...=text" of 4094 bytes still fits
        { 4095 - 5, false },   // 4095 bytes fill the buffer
        { 5000, false },
    };
    for (const auto& c : cases) {
        std::string longKey = "/" + std::string(c.keyLength - 1, 'k');
        // The long line stands between two ordinary ones. The first must survive in either case,
        // and the last tells whether loading went on.
        std::string content = "/Strings/Before=before\n" + longKey + "=text\n/Strings/After=after\n";
        TableFromText loaded(content);
        // Load reports success even when an overlong line ended it early, so the result does not
        // prove that every line was read.
        ASSERT_TRUE(loaded.Loaded());
        EXPECT_STREQ(loaded.Table().Lookup("/Strings/Before=default"), "before") << c.keyLength;
        EXPECT_STREQ(loaded.Table().Lookup("/Strings/After=default"), c.laterLineLoads ? "after" : "default")
            << c.keyLength;
    }
}

TEST(QV_StringTableLoading, AMissingFileLeavesTheTableUnloadedAndAnEmptyOneLoaded)
{
    QV_StringTable missing;
    EXPECT_FALSE(missing.Load((std::string(VELMO_TEST_DATA) + "/strings/Strings.NONE.txt").c_str()));
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_STREQ(missing.Lookup("/Strings/OK=OK"), "OK");

    // An empty file counts as loaded, which lets a caller tell it from a missing one, although
    // both answer only defaults.
    TableFromText empty("");
    EXPECT_TRUE(empty.Loaded());
    EXPECT_TRUE(empty.Table().IsLoaded());
    EXPECT_STREQ(empty.Table().Lookup("/Strings/OK=OK"), "OK");
}

TEST(QV_StringTableRing, TheThirtyThirdLookupReusesTheSlotOfTheFirst)
{
    // Nothing is loaded, so every lookup answers its default. Those answers take ring slots just
    // as found texts do.
    QV_StringTable table;
    const char* first = table.Lookup("/Strings/First=first");
    // Makes 31 more lookups, 32 with the first, which is as many as the ring holds. The first
    // result must still be intact.
    for (int i = 2; i <= 32; ++i)
        table.Lookup(("/Strings/Filler=filler" + std::to_string(i)).c_str());
    EXPECT_STREQ(first, "first");
    const char* thirtyThird = table.Lookup("/Strings/Last=thirty-third");
    EXPECT_EQ(thirtyThird, first);
    EXPECT_STREQ(first, "thirty-third");
}

TEST(QV_StringTableRing, WorkerThreadsDoNotOverwriteTheResultsOfOtherThreads)
{
    QV_StringTable table;
    ASSERT_TRUE(table.Load(kFixture.c_str()));
    // Taken before the workers start and checked after they end. Each worker makes 1000 lookups,
    // enough to go round a shared ring many times.
    const char* mine = table.Lookup("/Strings/OK=OK");

    std::vector<std::thread> workers;
    // One counter for each worker, sized before any thread starts, so no two threads write the
    // same element and the vector never moves.
    std::vector<int> failures(4, 0);
    for (size_t w = 0; w < failures.size(); ++w) {
        workers.emplace_back([&table, &failures, w] {
            for (int i = 0; i < 500; ++i) {
                std::string literal = "/Strings/Missing=worker" + std::to_string(w) + "_" + std::to_string(i);
                const char* text = table.Lookup(literal.c_str());
                if (literal.substr(literal.find('=') + 1) != text || std::string(table.Lookup("/Menus/File/New=")) != "Nouveau")
                    failures[w]++;
            }
        });
    }
    // The counters may be read only after the joins. Before that a worker could still be writing.
    for (std::thread& worker : workers)
        worker.join();
    for (int failed : failures)
        EXPECT_EQ(failed, 0);
    EXPECT_STREQ(mine, "Bien");
}

TEST(QV_StringTableLocale, TheLocaleComesFromTheTableAndIsKeptAfterTheFirstAnswer)
{
    QV_StringTable table;
    // This call before loading already fixes the answer. Load the table first if its own locale is
    // wanted.
    EXPECT_EQ(table.CurrentLocale(), "EN");
    ASSERT_TRUE(table.Load(kFixture.c_str()));
    // The first answer holds for the rest of the run.
    EXPECT_EQ(table.CurrentLocale(), "EN");
    EXPECT_STREQ(table.CurrentLanguageName(), "English");

    // A table that has not been asked yet still takes FR, so the kept answer belongs to the single
    // table and is not shared.
    QV_StringTable french;
    ASSERT_TRUE(french.Load(kFixture.c_str()));
    EXPECT_EQ(french.CurrentLocale(), "FR");
    EXPECT_STREQ(french.CurrentLanguageName(), "French");
}

TEST(QV_StringTableLocale, LanguageNamesForLocaleCodes)
{
    // Codes must match exactly. "fr" in lower case and "ZH-T" get English just like the empty and
    // the null code.
    const struct {
        const char* code;
        const char* name;
    } cases[] = {
        { "FR", "French" }, { "DE", "German" }, { "JA", "Japanese" }, { "EN", "English" },
        { "ZH-T", "English" }, { "fr", "English" }, { "", "English" }, { nullptr, "English" },
    };
    for (const auto& c : cases)
        EXPECT_STREQ(QV_StringTable::LanguageNameOf(c.code), c.name) << (c.code ? c.code : "null");
}

TEST(QV_StringTableLocale, OnlyShortLetterCodesReachTheFileName)
{
    // A refused code gives the name for EN, so dots, slashes and blanks never become part of a
    // path. Five characters pass in "pt-BR" and nine letters do not; the rows leave open where
    // between them the limit lies.
    const struct {
        const char* code;
        const char* fileName;
    } cases[] = {
        { "DE", "Strings.DE.txt" },
        { "ZH-T", "Strings.ZH-T.txt" },
        { "pt-BR", "Strings.pt-BR.txt" },
        { "../x", "Strings.EN.txt" },
        { "..", "Strings.EN.txt" },
        { "EN/../../etc", "Strings.EN.txt" },
        { "E N", "Strings.EN.txt" },
        { "ABCDEFGHI", "Strings.EN.txt" },
        { "", "Strings.EN.txt" },
        { nullptr, "Strings.EN.txt" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(QV_StringTable::FileNameForLocale(c.code), c.fileName) << (c.code ? c.code : "null");
    EXPECT_FALSE(QV_StringTable::IsSafeLocaleCode("../x"));
    EXPECT_EQ(QV_StringTable::SafeLocaleCode("../x"), "EN");
    EXPECT_TRUE(QV_StringTable::IsSafeLocaleCode("JA"));
}
