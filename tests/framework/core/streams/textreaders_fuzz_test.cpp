// The readers of outside text fed damaged input: the typed stream reads of both stream kinds,
// settings records, string tables and the string loader, and paths stored in documents. Each
// starts from a valid input and reads every truncation, token replacements and seeded random
// edits of it; every read must end, true or false, without a crash, a hang or a sanitizer report.
#include "framework/core/text/localize.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/values/qv_colorvector.h"
#include "framework/core/streams/qv_filestream.h"
#include "framework/core/application/qv_framework.h"
#include "framework/core/streams/qv_iostream.h"
#include "framework/core/streams/qv_memstream.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/values/qv_rect.h"
#include "framework/core/text/qv_stringtable.h"
#include "framework/core/values/qv_vector3.h"
#include "framework/core/values/rgb_color.h"
#include "tests/support/pipe_watchdog.h"
#include "tests/framework/core/corruptions.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using test::Corruption;
using test::TempFolder;

const std::string kLong(70000, 'w');
const std::string kLongDigits(70000, '9');

// Numbers and texts that readers must refuse or clamp, put in place of valid tokens.
const std::vector<std::string> kHostileTokens = {
    "99999999999999999999999999", "-99999999999999999999", "1e39", "-1e-60", "NaN", "nan", "inf", "-inf",
    "-", "+-", ".", "e", "1e", "\"", "\"\"", "\"unterminated", std::string("nul\0byte", 8), "\xff\xfe\xc3",
    "\r", "\n\r", kLongDigits, kLong, "\"" + kLong + "\"",
};

enum StreamKind { FILE_STREAM, MEMORY_STREAM };

// A stream positioned at the start of bytes; file streams read a file in the given folder.
std::unique_ptr<QV_IoStream> StreamOver(StreamKind kind, const std::string& bytes, const TempFolder& folder)
{
    if (kind == MEMORY_STREAM) {
        auto memory = std::make_unique<QV_MemStream>();
        EXPECT_EQ(memory->Open(0), 0);
        memory->Write(bytes.data(), static_cast<int32_t>(bytes.size()));
        memory->Rewind();
        return memory;
    }
    std::string path = folder.Join("document.txt");
    test::WriteFile(path, bytes);
    auto file = std::make_unique<QV_FileStream>();
    EXPECT_EQ(file->Open(path.c_str(), true), 0);
    return file;
}

// Destinations on the heap of exactly their size, so a write past the end is caught.
class Destination {
public:
    explicit Destination(int32_t size) : fSize(size), fBytes(new char[size]) {}
    // Filled with non-zero bytes before each read, so an unterminated result shows.
    char* Fresh()
    {
        std::memset(fBytes.get(), 'x', static_cast<size_t>(fSize));
        return fBytes.get();
    }
    int32_t Size() const { return fSize; }
    bool Terminated() const { return std::memchr(fBytes.get(), 0, static_cast<size_t>(fSize)) != nullptr; }

private:
    int32_t fSize;
    std::unique_ptr<char[]> fBytes;
};

constexpr int kReadKinds = 14;

// One typed read, checking what the read promises about its result.
void ReadOnce(QV_IoStream& stream, int kind, Destination& small, Destination& large)
{
    switch (kind) {
    case 0: {
        int32_t value;
        stream.ReadInt(value);
        break;
    }
    case 1: {
        float value;
        if (stream.ReadFloat(value)) {
            EXPECT_TRUE(std::isfinite(value)) << value;
        }
        break;
    }
    case 2: {
        bool value;
        stream.ReadBool(value);
        break;
    }
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8: {
        static bool (QV_IoStream::*const reads[])(int32_t, char*) = { &QV_IoStream::ReadWord,
                                                                      &QV_IoStream::ReadQuoted,
                                                                      &QV_IoStream::ReadLine };
        Destination& to = kind % 2 == 1 ? small : large;
        bool read = (stream.*reads[(kind - 3) / 2])(to.Size(), to.Fresh());
        // A word read that fails leaves its destination alone; the others always end theirs.
        if (read || kind > 4) {
            EXPECT_TRUE(to.Terminated());
        }
        break;
    }
    case 9:
        stream.SkipLine();
        break;
    case 10:
        stream.SkipPast('"');
        break;
    case 11: {
        QV_String text;
        stream.ReadString(text);
        break;
    }
    case 12: {
        // On a file stream this looks the path up beside the document.
        QV_Path path;
        stream.ReadPath(path);
        break;
    }
    default: {
        QV_Vector3 vector;
        rgb_color color;
        QV_Rect rect;
        stream.ReadVector3(vector);
        stream.ReadColor(color);
        stream.ReadRect(rect);
        break;
    }
    }
}

// Reads to the end with the reads in a seeded order. A read that takes nothing is followed by
// a one-byte read, so every step moves on; more steps than bytes means a read went backwards.
void WalkToTheEnd(QV_IoStream& stream, uint32_t seed, size_t size)
{
    std::mt19937 order(seed);
    Destination small(8);
    Destination large(QV_IoStream::kWorkBufferSize);
    const size_t limit = size + 2;
    size_t steps = 0;
    for (; steps < limit; ++steps) {
        int64_t before = stream.Tell();
        ReadOnce(stream, static_cast<int>(order() % kReadKinds), small, large);
        char byte;
        if (stream.Tell() == before && !stream.ReadChar(byte))
            break;
    }
    EXPECT_LT(steps, limit) << "the reads stopped moving forward";
}

// A document-like text that every read finds something in, ending without a line end.
const std::string kValidDocument =
    "12 -7 3.25 -0.5e2 true false 1 0 word\r\n\"quoted text\" \"\"\n\t\"/tmp/image.png\" 255 128 0 255\r"
    "0.5 1.5 2.5\n-3 4 640 480\nlast line without end";

class HostileStreamText : public ::testing::TestWithParam<StreamKind> {};

std::string KindName(const ::testing::TestParamInfo<StreamKind>& info)
{
    return info.param == FILE_STREAM ? "File" : "Memory";
}

} // namespace

INSTANTIATE_TEST_SUITE_P(BothKinds, HostileStreamText, ::testing::Values(FILE_STREAM, MEMORY_STREAM), KindName);

TEST_P(HostileStreamText, EveryCorruptionOfADocumentReadsToTheEnd)
{
    TempFolder folder;
    std::vector<Corruption> inputs =
        test::Corruptions(kValidDocument, { "12", "3.25", "true", "\"quoted text\"", "word", "\"\"" },
                          kHostileTokens, 1234, 300);
    uint32_t seed = 0;
    for (const Corruption& input : inputs) {
        SCOPED_TRACE(input.what);
        std::unique_ptr<QV_IoStream> stream = StreamOver(GetParam(), input.bytes, folder);
        WalkToTheEnd(*stream, seed++, input.bytes.size());
    }
}

// Inputs at the edges and limits of the readers, each read in twenty orders.
TEST_P(HostileStreamText, NamedHostileInputsReadToTheEnd)
{
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "a quote never closed", "\"abc def" },
        { "a lone quote at the end", "word \"" },
        { "a line without a line end", "only line" },
        { "a 70,000-byte word", kLong },
        { "a 70,000-byte word after a short one", "a " + kLong + " b" },
        { "a 70,000-byte quoted text", "\"" + kLong + "\" 5" },
        { "a 70,000-byte line", kLong + "\nnext" },
        { "a 70,000-digit integer", kLongDigits + " 5" },
        { "a 70,000-digit fraction", "0." + kLongDigits },
        { "a minus sign and 70,000 digits", "-" + kLongDigits },
        { "exponents out of range", "1e39 -1e39 1e-60 1e99999999999" },
        { "NUL bytes inside tokens", std::string("12\0\"a\0b\" w\0rd\nline\0line\n", 24) },
        { "nothing but NUL bytes", std::string(300, '\0') },
        { "CR-only lines", "a\rb\rc\r" },
        { "LF-only lines", "a\nb\nc\n" },
        { "white space only", " \t\r\n\v\f \r\r\n\n" },
        { "invalid UTF-8", "\xff\xfe \"\xc3\x28\" \xe2\x82 \xf0\x28\x8c\xbc\n\xc0\xaf" },
        { "signs and points without digits", "- + . -. +- -e5 .e ++1 --1 1.2.3 1-2" },
        { "names that are no numbers", "NaN nan inf -inf infinity 0x1F" },
    };
    TempFolder folder;
    for (const auto& c : cases) {
        for (uint32_t seed = 0; seed < 20; ++seed) {
            SCOPED_TRACE(std::string(c.what) + ", order " + std::to_string(seed));
            std::unique_ptr<QV_IoStream> stream = StreamOver(GetParam(), c.bytes, folder);
            WalkToTheEnd(*stream, seed, c.bytes.size());
        }
    }
}

// Numbers are read in pieces of at most the work buffer; a piece beyond 32 bits clamps and
// one beyond the float range is no float.
TEST_P(HostileStreamText, HugeIntegersClampAndFloatsBeyondTheFloatRangeFail)
{
    TempFolder folder;
    int32_t value = 0;
    ASSERT_TRUE(StreamOver(GetParam(), kLongDigits, folder)->ReadInt(value));
    EXPECT_EQ(value, INT32_MAX);
    ASSERT_TRUE(StreamOver(GetParam(), "-" + kLongDigits, folder)->ReadInt(value));
    EXPECT_EQ(value, INT32_MIN);
    float real = 7;
    EXPECT_FALSE(StreamOver(GetParam(), kLongDigits, folder)->ReadFloat(real));
    EXPECT_FALSE(StreamOver(GetParam(), "-" + kLongDigits + ".5", folder)->ReadFloat(real));
    EXPECT_EQ(real, 7);
    ASSERT_TRUE(StreamOver(GetParam(), "0." + kLongDigits, folder)->ReadFloat(real));
    EXPECT_EQ(real, 1.0f);
}

TEST_P(HostileStreamText, CrOnlyAndLfOnlyLinesReadAlikeAndNulBytesDoNotEndALine)
{
    TempFolder folder;
    for (const std::string& text : { std::string("a\rb\rc"), std::string("a\nb\nc") }) {
        std::unique_ptr<QV_IoStream> stream = StreamOver(GetParam(), text, folder);
        char line[16];
        std::vector<std::string> lines;
        while (stream->ReadLine(sizeof line, line))
            lines.push_back(line);
        EXPECT_EQ(lines, (std::vector<std::string>{ "a", "b", "c" }));
    }
    std::unique_ptr<QV_IoStream> stream = StreamOver(GetParam(), std::string("ab\0cd\nef", 8), folder);
    char line[16];
    ASSERT_TRUE(stream->ReadLine(sizeof line, line));
    EXPECT_EQ(std::string(line, 5), std::string("ab\0cd", 5));
    ASSERT_TRUE(stream->ReadLine(sizeof line, line));
    EXPECT_STREQ(line, "ef");
}

TEST_P(HostileStreamText, InvalidUtf8TravelsThroughWordsAndQuotesByteForByte)
{
    TempFolder folder;
    std::unique_ptr<QV_IoStream> stream = StreamOver(GetParam(), "\xff\xc3\x28 \"\xe2\x82\x20\xc0\xaf\"", folder);
    char word[16];
    ASSERT_TRUE(stream->ReadWord(sizeof word, word));
    EXPECT_STREQ(word, "\xff\xc3\x28");
    ASSERT_TRUE(stream->ReadQuoted(sizeof word, word));
    EXPECT_STREQ(word, "\xe2\x82\x20\xc0\xaf");
}

namespace {

// Settings as Save writes them, with a value of every stored type.
const std::string kValidSettings =
    "\"Locale\"\t\"FR\"\r\n\"Answer\"\t\"42\"\r\n\"Ratio\"\t\"0.250000\"\r\n\"Colour\"\t\"255 128 0 255\"\r\n"
    "\"Frame\"\t\"0 0 640 480\"\r\n\"Flag\"\t\"TRUE\"\r\n\"Vector\"\t\"1.000000 2.000000 3.000000\"\r\n"
    "\"Recent\"\t\"/home/user/film.velm\"\r\n\"QV_Message_end\"\t\"TRUE\"\r\n";

const char* const kSettingNames[] = { "Locale", "Answer", "Ratio", "Colour", "Frame", "Flag", "Vector", "Recent", "" };

std::vector<Corruption> SettingsCorruptions()
{
    return test::Corruptions(kValidSettings,
                             { "\"42\"", "\"0.250000\"", "\"255 128 0 255\"", "\"0 0 640 480\"", "\"TRUE\"",
                               "\"Answer\"", "\"QV_Message_end\"" },
                             kHostileTokens, 4321, 300);
}

// Asks for every name in every type, so each number reader sees each value.
void QueryEveryName(const QV_Message& record)
{
    for (const char* name : kSettingNames) {
        const char* text = nullptr;
        bool flag = false;
        rgb_color color{};
        record.GetString(name, text);
        record.GetBool(name, flag);
        record.GetInt(name);
        record.GetFloat(name);
        record.GetColor(name, color);
        record.GetPoint(name);
        record.GetRect(name);
        record.GetVector2(name);
        record.GetVector3(name);
    }
}

// The text form of a record, what included, for comparing records whole.
std::string TextForm(const QV_Message& record)
{
    QV_MemStream stream;
    EXPECT_EQ(stream.Open(0), 0);
    record.WriteTo(true, stream);
    std::string text(static_cast<size_t>(stream.Size()), '\0');
    stream.Rewind();
    stream.Read(text.data(), static_cast<int32_t>(text.size()));
    return text;
}

std::string WithoutCarriageReturns(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

} // namespace

TEST(HostileSettings, EveryCorruptionReadsFromAStreamToAnEnd)
{
    TempFolder folder;
    for (const Corruption& input : SettingsCorruptions()) {
        SCOPED_TRACE(input.what);
        std::unique_ptr<QV_IoStream> stream = StreamOver(MEMORY_STREAM, input.bytes, folder);
        QV_Message record;
        record.ReadFrom(*stream);
        QueryEveryName(record);
    }
}

// A damaged settings file must never cost the settings already held; one that does load can
// be saved and loaded back.
TEST(HostileSettings, AFailedLoadKeepsTheSettingsItHadAndALoadedOneSavesAndLoadsBack)
{
    TempFolder folder;
    std::string path = folder.Join("user.settings");
    std::string copy = folder.Join("copy.settings");
    int loads = 0;
    for (const Corruption& input : SettingsCorruptions()) {
        SCOPED_TRACE(input.what);
        test::WriteFile(path, input.bytes);
        QV_Message settings(7);
        settings.Set("Locale", "EN");
        settings.Set("Theme", "light");
        settings.Set("Window", QV_Rect(1, 2, 3, 4));
        const std::string before = TextForm(settings);
        if (!settings.Load(path.c_str())) {
            EXPECT_EQ(TextForm(settings), before);
            continue;
        }
        loads++;
        QueryEveryName(settings);
        // Saving turns each line feed inside a value into CR LF; nothing else may change.
        ASSERT_TRUE(settings.Save(copy.c_str()));
        QV_Message again(settings.fWhat);
        ASSERT_TRUE(again.Load(copy.c_str()));
        EXPECT_EQ(WithoutCarriageReturns(TextForm(again)), WithoutCarriageReturns(TextForm(settings)));
    }
    EXPECT_GT(loads, 0);
}

namespace {

// A string table with nested records, a name that is both a text and a record, an '=' inside a
// text, a line that is no entry and CR LF line ends.
const std::string kValidStrings =
    "/Strings/Locale=FR\n/Strings/OK=D'accord\r\n/Menus/File=Fichier\n/Menus/File/New=Nouveau\n"
    "/Menus/File/Open=Ouvrir...\n/Strings/Question=Est-ce a=b ?\nnot an entry\n/Deep/A/B/C/D=profond\n";

const char* const kLiterals[] = {
    "/Strings/Locale=EN", "/Strings/OK=OK", "/Menus/File=File", "/Menus/File/New=New", "/Menus/File/Open=Open...",
    "/Strings/Question=Is a=b?", "/Deep/A/B/C/D=deep", "/Deep/A/B/C/D/E=deeper", "", "=", "/", "//=x",
    "no slash=x", "/Menus/File/New/Extra=x", nullptr,
};

// Looks every literal up through the installed table, as the program's own texts do.
void LookUpEveryLiteral(const QV_StringTable& table)
{
    SetLocalizationTable(&table);
    for (const char* literal : kLiterals)
        EXPECT_NE(Localize(literal), nullptr);
    EXPECT_NE(CurrentLanguageName(), nullptr);
    SetLocalizationTable(nullptr);
}

} // namespace

TEST(HostileStringTables, EveryCorruptionLoadsAndEveryLiteralFindsAText)
{
    TempFolder folder;
    std::string path = folder.Join("Strings.FR.txt");
    std::vector<Corruption> inputs =
        test::Corruptions(kValidStrings, { "=", "/", "\n", "/Menus/File" },
                          { "", "==", "//", std::string(5000, '/'), std::string("\0", 1), "\r", kLong, "\xff\xc3" },
                          99, 300);
    for (const Corruption& input : inputs) {
        SCOPED_TRACE(input.what);
        test::WriteFile(path, input.bytes);
        QV_StringTable table;
        EXPECT_TRUE(table.Load(path.c_str()));
        LookUpEveryLiteral(table);
    }
}

// Every '/' of a key nests one record deeper: a line of slashes makes a chain thousands of
// records deep, which must still load, answer and be freed.
TEST(HostileStringTables, ALineOfSlashesNestsAsDeepAsTheLineIsLong)
{
    TempFolder folder;
    std::string path = folder.Join("Strings.FR.txt");
    std::string slashes(QV_StringTable::kLineBufferSize - 5, '/');
    test::WriteFile(path, slashes + "=x\n" + slashes + "/=y\n");
    QV_StringTable table;
    ASSERT_TRUE(table.Load(path.c_str()));
    SetLocalizationTable(&table);
    EXPECT_STREQ(Localize((slashes + "=default").c_str()), "x");
    EXPECT_STREQ(Localize((slashes + "/=default").c_str()), "y");
    SetLocalizationTable(nullptr);
}

// The string loader names its file after the locale code of the user's settings file, which
// anyone can edit: whatever the code, only a table of the Strings folder is read.
TEST(HostileStringTables, TheStringLoaderReadsOnlyTablesOfItsOwnFolderWhateverTheLocaleSays)
{
    TempFolder folder;
    std::string strings = folder.Join("Resources/Strings");
    std::filesystem::create_directories(strings);
    test::WriteFile(strings + "/Strings.EN.txt", "/Strings/OK=from EN\n");
    test::WriteFile(strings + "/Strings.FR.txt", "/Strings/OK=from FR\n");
    test::WriteFile(folder.Join("Strings.txt"), "/Strings/OK=from outside\n");
    QV_App::OverrideProgramFolder(folder.Path().c_str());
    const struct {
        const char* what;
        std::string locale;
        const char* text;
    } cases[] = {
        { "the French code", "FR", "from FR" },
        { "a path up and out", "../../x", "from EN" },
        { "a path to the parent folder", "/../x", "from EN" },
        { "an absolute path", "/etc/passwd", "from EN" },
        { "a code with a line end", "FR\r\n", "from EN" },
        { "an empty code", "", "from EN" },
        { "a 70,000-byte code", kLong, "from EN" },
        { "invalid UTF-8", "\xff\xfe", "from EN" },
        { "a code of nine letters", "ABCDEFGHI", "from EN" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QV_App app;
        app.fUserSettings.Set("Locale", c.locale.c_str());
        app.LoadStrings();
        EXPECT_STREQ(Localize("/Strings/OK=default"), c.text);
    }
    QV_App::OverrideProgramFolder("");
}

namespace {

// Paths as documents may hold them; "<dir>" stands for the folder of the document.
const std::string kHostilePaths[] = {
    // The document's own folder was once stored as an empty value and read back as no path.
    "<dir>/",
    "<dir>/image.png", "<dir>/sub folder/x y.png", "<dir>", "<dir>x/file.png", "<dir>/../up.png",
    "/elsewhere/file.png", "relative/file.png", "file.png", "..", "../../etc/passwd", "", "/", "//", "\\",
    "\\\\server\\share\\x.png", "C:", "C:\\Users\\x.png", ":", "a\"b.png", "\"", "tab\tname.png",
    "cr\rname.png", "\xff\xfe.png", "\xc0\xaf", "\xe2\x82", "<dir>/\xc3\xa9t\xc3\xa9.png", "<dir>/shortcut.lnk",
    "<dir>/" + kLong,
};

std::string InFolder(const std::string& text, const std::string& folder)
{
    std::string path = text;
    if (path.compare(0, 5, "<dir>") == 0)
        path.replace(0, 5, folder);
    return path;
}

// Reads back a written path: one longer than a quoted value can be is refused and the
// destination kept; any other reads as expected, with its double quotes made apostrophes.
void ExpectPathReadBack(QV_IoStream& stream, const std::string& written, std::string expected)
{
    QV_Path read("unchanged");
    if (written.size() >= QV_IoStream::kWorkBufferSize) {
        EXPECT_FALSE(stream.ReadPath(read));
        EXPECT_STREQ(read.Buffer(), "unchanged");
        return;
    }
    ASSERT_TRUE(stream.ReadPath(read));
    std::replace(expected.begin(), expected.end(), '"', '\'');
    EXPECT_EQ(std::string(read.Buffer()), expected);
}

} // namespace

// Memory streams keep paths as they are, but for a double quote, which the text form cannot
// hold.
TEST(HostilePaths, WritePathThenReadPathGivesThePathBackOnAMemoryStream)
{
    for (const std::string& text : kHostilePaths) {
        std::string path = InFolder(text, "/tmp/documents");
        SCOPED_TRACE(path.substr(0, 80));
        QV_MemStream stream;
        ASSERT_EQ(stream.Open(0), 0);
        stream.WritePath(path.c_str());
        stream.Rewind();
        ExpectPathReadBack(stream, path, path);
    }
}

// On a file stream a path inside the document's folder is stored relative to it; whatever the
// path, it reads back as the same file, and relative values are taken from the folder.
TEST(HostilePaths, WritePathThenReadPathFindsTheSameFileOnAFileStream)
{
    TempFolder folder;
    const std::string document = folder.Join("film.velm");
    for (const std::string& text : kHostilePaths) {
        std::string path = InFolder(text, folder.Path());
        SCOPED_TRACE(path.substr(0, 80));
        {
            QV_FileStream out;
            ASSERT_EQ(out.Open(document.c_str(), false), 0);
            out.WritePath(path.c_str());
        }
        QV_FileStream in;
        ASSERT_EQ(in.Open(document.c_str(), true), 0);
        std::string expected = path;
        std::replace(expected.begin(), expected.end(), '\\', '/');
        bool absolute = expected.empty() || expected[0] == '/' || (expected.size() > 1 && expected[1] == ':');
        if (!absolute)
            expected = folder.Path() + "/" + expected;
        ExpectPathReadBack(in, path, expected);
    }
}

// Opening a named pipe for reading waits for a writer: a document naming one beside itself
// once hung the reading of the whole document, and every reader of a file named by a document
// or a setting would have waited the same way.
TEST(HostilePaths, APathNamingAPipeIsNoFileToAnyReader)
{
    TempFolder folder;
    std::string pipe = folder.Join("pipe.png");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::string document = folder.Join("film.velm");
    test::WriteFile(document, "\"pipe.png\" \"" + pipe + "\"");

    test::PipeWatchdog watchdog({ pipe });
    QV_FileStream in;
    ASSERT_EQ(in.Open(document.c_str(), true), 0);
    QV_Path first, second;
    EXPECT_TRUE(in.ReadPath(first));
    EXPECT_TRUE(in.ReadPath(second));
    QV_FileStream pipeStream;
    EXPECT_EQ(pipeStream.Open(pipe.c_str(), true), -6);
    QV_Message settings;
    EXPECT_FALSE(settings.Load(pipe.c_str()));
    QV_StringTable table;
    EXPECT_FALSE(table.Load(pipe.c_str()));
    EXPECT_FALSE(watchdog.Rescued());
    EXPECT_EQ(std::string(first.Buffer()), pipe);
    EXPECT_EQ(std::string(second.Buffer()), pipe);
}

// A device such as /dev/zero never ends: a document naming one would keep a reader busy for good.
TEST(HostilePaths, ADeviceThatNeverEndsIsNoFileToAnyReader)
{
    for (const char* device : { "/dev/zero", "/dev/urandom", "/dev/null" }) {
        SCOPED_TRACE(device);
        QV_FileStream stream;
        EXPECT_EQ(stream.Open(device, true), -6);
        QV_Message settings;
        EXPECT_FALSE(settings.Load(device));
        QV_StringTable table;
        EXPECT_FALSE(table.Load(device));
    }
}
