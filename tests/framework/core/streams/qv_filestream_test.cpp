// The file stream: opening, CR LF line ends, exact flags, relative paths and reporting a failed save.
#include "framework/core/streams/qv_filestream.h"

#include "framework/core/application/alert.h"
#include "framework/core/streams/qv_path.h"

#include <gtest/gtest.h>
#include "tests/support/file_size_limit.h"
#include "tests/support/test_files.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test gets a temporary folder of its own and starts with an empty alert record. The recorded
// alerts live outside the fixture and are shared by the tests in the process, so they are cleared
// before and after each one; otherwise the exact counts in the save failure tests would depend on
// what ran earlier.
class QV_FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override { ClearRecordedAlerts(); }
    void TearDown() override { ClearRecordedAlerts(); }
    std::string Join(const std::string& name) const { return fFolder.Join(name); }
    // Creates the parent folders first, so a nested name such as "docs/img/x.png" works on its
    // own. Tests also call it with empty content just to make the "docs" folder exist, because
    // opening a stream for writing does not create folders.
    void Put(const std::string& name, const std::string& content)
    {
        fs::create_directories(fs::path(Join(name)).parent_path());
        test::WriteFile(Join(name), content);
    }
    // Checks on line ends rely on getting the stored bytes back untranslated. Call it only after
    // the stream has been closed or destroyed, since text may still be waiting in its buffer.
    std::string Get(const std::string& name) const { return test::ReadFile(Join(name)); }

    test::TempFolder fFolder { "velmo_filestream" };
};

} // namespace

TEST_F(QV_FileStreamTest, OpenReportsANullPathAndFilesThatCannotBeOpened)
{
    QV_FileStream stream;
    // The second argument selects read mode (true) or write mode (false). A null path has its own
    // code, -3, while a path that is given but cannot be opened yields -6.
    EXPECT_EQ(stream.Open(nullptr, true), -3);
    EXPECT_EQ(stream.Open(Join("missing.txt").c_str(), true), -6);
    EXPECT_EQ(stream.Open("", false), -6);
    // On Linux fopen can succeed on a folder in read mode and fail only at the first read, so this
    // case is checked apart from the missing file.
    EXPECT_EQ(stream.Open(fFolder.Path().c_str(), true), -6);
    // Write mode creates the file but not the folders above it.
    EXPECT_EQ(stream.Open(Join("no/such/folder.txt").c_str(), false), -6);
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_STREQ(stream.Path(), "");
}

TEST_F(QV_FileStreamTest, ANameThatIsNotUtf8FailsAndCreatesNothing)
{
    QV_FileStream stream;
    // The bytes FF and FE never occur in valid UTF-8. The dot ends the second hex escape, so the
    // name holds exactly those two bytes before ".txt".
    std::string badName = Join("bad\xff\xfe.txt");
    EXPECT_EQ(stream.Open(badName.c_str(), false), -6);
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_TRUE(fs::is_empty(fFolder.Path()));
}

TEST_F(QV_FileStreamTest, AFailedOpenLeavesTheStreamClosed)
{
    Put("a.txt", "x");
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(Join("a.txt").c_str(), true), 0);
    EXPECT_STREQ(stream.Path(), Join("a.txt").c_str());
    // Opening again gives up the file that was already open, even though the new open fails: the
    // stream does not fall back to "a.txt", and its path becomes empty.
    EXPECT_EQ(stream.Open(Join("missing.txt").c_str(), true), -6);
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_STREQ(stream.Path(), "");
}

TEST_F(QV_FileStreamTest, OpenResetsIndentationAndErrorTextButKeepsTheVersion)
{
    Put("a.txt", "x");
    QV_FileStream stream;
    stream.SetVersion(5);
    stream.SetIndent(2);
    stream.SetErrorText("old failure");
    // Indentation and error text belong to one document and start afresh with it. The version set
    // beforehand survives, so a caller may set it before opening.
    ASSERT_EQ(stream.Open(Join("a.txt").c_str(), true), 0);
    EXPECT_EQ(stream.Indent(), 0);
    EXPECT_TRUE(stream.ErrorText().IsEmpty());
    EXPECT_EQ(stream.Version(), 5);
    EXPECT_TRUE(stream.IsReadMode());
    EXPECT_TRUE(stream.IsFileStream());
}

TEST_F(QV_FileStreamTest, WrittenLinesEndWithCrLfAndReadBackAsTwiceAsManyLines)
{
    {
        // The inner scope destroys the stream, which closes the file, before its bytes are
        // compared and read again.
        QV_FileStream stream;
        ASSERT_EQ(stream.Open(Join("lines.txt").c_str(), false), 0);
        for (const char* line : { "one", "two", "three" }) {
            stream.WriteString(line);
            stream.WriteNewline();
        }
    }
    EXPECT_EQ(Get("lines.txt"), "one\r\ntwo\r\nthree\r\n");

    QV_FileStream stream;
    ASSERT_EQ(stream.Open(Join("lines.txt").c_str(), true), 0);
    std::vector<std::string> lines;
    char line[256];
    // CR and LF each end a line here, so "one" CR LF gives "one" and then an empty line: three
    // written lines become six. The final LF does not start a seventh.
    while (stream.ReadLine(sizeof line, line))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string> { "one", "", "two", "", "three", "" }));
}

TEST_F(QV_FileStreamTest, WriteReturnsTheCountOfSourceBytes)
{
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(Join("w.txt").c_str(), false), 0);
    // The result counts the bytes passed in, not those stored: 3 go in, yet the file receives 4
    // because the LF becomes CR LF. Callers can therefore compare the result with the length they
    // asked for.
    EXPECT_EQ(stream.Write("a\nb", 3), 3);
    EXPECT_EQ(stream.Write("a", 0), 0);
    stream.Close();
    EXPECT_EQ(Get("w.txt"), "a\r\nb");
}

TEST_F(QV_FileStreamTest, FlagsAreWholeWords)
{
    Put("flags.txt", "true 1 false 0 TRUE 1x");
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(Join("flags.txt").c_str(), true), 0);
    const bool expected[] = { true, true, false, false };
    for (bool want : expected) {
        // Starting from the opposite value makes a read that returns true without storing anything
        // fail the test.
        bool value = !want;
        ASSERT_TRUE(stream.ReadBool(value));
        EXPECT_EQ(value, want);
    }
    bool value = true;
    // Neither "TRUE" nor "1x" is a flag: case matters, and a valid first character is not enough.
    // A failed read leaves the caller's variable as it was, hence the final check that it is still
    // true.
    EXPECT_FALSE(stream.ReadBool(value));
    EXPECT_FALSE(stream.ReadBool(value));
    EXPECT_TRUE(value);
}

TEST_F(QV_FileStreamTest, AtEndIsSetOnlyAfterAReadFailedAtTheEnd)
{
    Put("n.txt", "42");
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(Join("n.txt").c_str(), true), 0);
    EXPECT_EQ(stream.Size(), 2);
    int32_t value = 0;
    ASSERT_TRUE(stream.ReadInt(value));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(stream.Tell(), 2);
    char byte;
    // Both bytes are consumed, so this read fails at the end of the file and the end state is
    // certain to be set. Rewinding must clear that state as well as move to 0.
    EXPECT_FALSE(stream.ReadChar(byte));
    EXPECT_TRUE(stream.AtEnd());
    stream.Rewind();
    EXPECT_FALSE(stream.AtEnd());
    EXPECT_EQ(stream.Tell(), 0);
}

TEST_F(QV_FileStreamTest, PositionsCanBeSavedSoughtAndRestored)
{
    Put("p.txt", "alpha beta gamma");
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(Join("p.txt").c_str(), true), 0);
    char word[16];
    ASSERT_TRUE(stream.ReadWord(sizeof word, word));
    // The position is saved after "alpha", so "beta" is read, the stream steps back, and "beta" is
    // read again.
    stream.SavePosition();
    ASSERT_TRUE(stream.ReadWord(sizeof word, word));
    stream.RestorePosition();
    ASSERT_TRUE(stream.ReadWord(sizeof word, word));
    EXPECT_STREQ(word, "beta");
    // Offsets count from 0: "alpha" fills 0 to 4, "beta" starts at 6 and "gamma" at 11.
    stream.Seek(11);
    ASSERT_TRUE(stream.ReadWord(sizeof word, word));
    EXPECT_STREQ(word, "gamma");
    char bytes[5];
    stream.Seek(6);
    // A raw read takes blanks as they come and adds no terminator, so the string is built with an
    // explicit length of 5.
    EXPECT_EQ(stream.Read(bytes, 5), 5);
    EXPECT_EQ(std::string(bytes, 5), "beta ");
}

TEST_F(QV_FileStreamTest, AStreamInReadModeRefusesEveryWrite)
{
    Put("r.txt", "keep");
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(Join("r.txt").c_str(), true), 0);
    EXPECT_EQ(stream.Write("x", 1), 0);
    // These writers give no result to check here, so the unchanged file content at the end is the
    // proof that they wrote nothing.
    stream.WriteInt(5);
    stream.WriteFloat(1.5f);
    stream.WriteQuoted("q");
    stream.WritePath(Join("p.png").c_str());
    stream.WriteNewline();
    stream.Close();
    EXPECT_EQ(Get("r.txt"), "keep");
}

TEST_F(QV_FileStreamTest, AClosedStreamReadsFalseAndWritesNothing)
{
    QV_FileStream stream;
    char text[8];
    int32_t number = 0;
    EXPECT_EQ(stream.Write("x", 1), 0);
    EXPECT_EQ(stream.Read(text, 8), 0);
    EXPECT_FALSE(stream.ReadInt(number));
    EXPECT_FALSE(stream.ReadWord(sizeof text, text));
    EXPECT_FALSE(stream.ReadLine(sizeof text, text));
    EXPECT_FALSE(stream.ReadQuoted(sizeof text, text));
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(stream.Tell(), 0);
    // A closed stream counts as being at its end, so a loop that runs until the end stops at once.
    // Its current line is 1, the same as at the start of a file.
    EXPECT_TRUE(stream.AtEnd());
    EXPECT_EQ(stream.CurrentLine(), 1);
}

TEST_F(QV_FileStreamTest, CurrentLineWorksOnAFileBeingWritten)
{
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(Join("w.txt").c_str(), false), 0);
    stream.WriteString("a\nb\n");
    EXPECT_EQ(stream.CurrentLine(), 3);
    stream.WriteString("c");
    stream.Close();
    EXPECT_EQ(Get("w.txt"), "a\r\nb\r\nc");
}

TEST_F(QV_FileStreamTest, APathInsideTheDocumentFolderIsStoredRelativeAndResolvesBack)
{
    Put("docs/img/x.png", "png");
    std::string image = Join("docs/img/x.png");
    {
        QV_FileStream stream;
        ASSERT_EQ(stream.Open(Join("docs/a.txt").c_str(), false), 0);
        // The document's folder, not the working directory, is the base: "docs/img/x.png" saved
        // from "docs/a.txt" is stored as "img/x.png".
        stream.WritePath(image.c_str());
        stream.WriteSpace();
        stream.WritePath(Join("docs/beside.png").c_str());
    }
    EXPECT_EQ(Get("docs/a.txt"), "\"img/x.png\" \"beside.png\"");

    QV_FileStream stream;
    ASSERT_EQ(stream.Open(Join("docs/a.txt").c_str(), true), 0);
    QV_Path path;
    ASSERT_TRUE(stream.ReadPath(path));
    EXPECT_EQ(path, image.c_str());
    ASSERT_TRUE(stream.ReadPath(path));
    // "beside.png" was never created, so a relative value resolves against the document's folder
    // even when the file does not exist.
    EXPECT_EQ(path, Join("docs/beside.png").c_str());
}

TEST_F(QV_FileStreamTest, AValueStoredWithBackslashesResolves)
{
    Put("docs/img/x.png", "png");
    // The C++ escape leaves one backslash in the file, which the reader must treat as a folder
    // separator.
    Put("docs/a.txt", "\"img\\x.png\"");
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(Join("docs/a.txt").c_str(), true), 0);
    QV_Path path;
    ASSERT_TRUE(stream.ReadPath(path));
    EXPECT_EQ(path, Join("docs/img/x.png").c_str());
}

TEST_F(QV_FileStreamTest, APathOutsideTheDocumentFolderStaysAbsolute)
{
    // "docs2" begins with the same bytes as "docs" but is another folder.
    std::string sibling = Join("docs2/y.png");
    // This file lies one level above the document. It is stored in full, not as a path that climbs
    // with "..".
    std::string outside = Join("z.png");
    {
        QV_FileStream stream;
        Put("docs/a.txt", "");
        ASSERT_EQ(stream.Open(Join("docs/a.txt").c_str(), false), 0);
        stream.WritePath(sibling.c_str());
        stream.WriteSpace();
        stream.WritePath(outside.c_str());
    }
    EXPECT_EQ(Get("docs/a.txt"), "\"" + sibling + "\" \"" + outside + "\"");

    QV_FileStream stream;
    ASSERT_EQ(stream.Open(Join("docs/a.txt").c_str(), true), 0);
    QV_Path path;
    ASSERT_TRUE(stream.ReadPath(path));
    EXPECT_EQ(path, sibling.c_str());
}

TEST_F(QV_FileStreamTest, AMissingFileIsLookedForBesideTheDocument)
{
    Put("docs/moved.png", "png");
    // The three values cover a file found under the same name beside the document, one found in
    // neither place, which keeps its stored path, and an empty value, which stays empty and does
    // not turn into the document's folder.
    Put("docs/a.txt", "\"/nowhere/old/moved.png\" \"/nowhere/old/gone.png\" \"\"");
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(Join("docs/a.txt").c_str(), true), 0);
    QV_Path path;
    ASSERT_TRUE(stream.ReadPath(path));
    EXPECT_EQ(path, Join("docs/moved.png").c_str());
    ASSERT_TRUE(stream.ReadPath(path));
    EXPECT_EQ(path, "/nowhere/old/gone.png");
    ASSERT_TRUE(stream.ReadPath(path));
    EXPECT_EQ(path, "");
}

TEST_F(QV_FileStreamTest, AShortcutValueIsReplacedByItsTarget)
{
    Put("docs/img/x.png", "png");
    // The object is the target and the argument is where the shortcut is created. The stored value
    // is relative, so reading has to resolve it to the document's folder first and then follow the
    // link.
    ASSERT_EQ(QV_Path(Join("docs/img/x.png").c_str()).CreateShortcut(Join("docs/link.lnk").c_str()), 0);
    Put("docs/a.txt", "\"link.lnk\"");
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(Join("docs/a.txt").c_str(), true), 0);
    QV_Path path;
    ASSERT_TRUE(stream.ReadPath(path));
    EXPECT_EQ(path, Join("docs/img/x.png").c_str());
}

TEST_F(QV_FileStreamTest, ANameHoldingADoubleQuoteSavesAndTheFileStaysReadable)
{
    std::string name = Join("docs/say \"hi\".png");
    {
        QV_FileStream stream;
        Put("docs/a.txt", "");
        ASSERT_EQ(stream.Open(Join("docs/a.txt").c_str(), false), 0);
        stream.WriteQuoted("layer \"one\"");
        stream.WriteSpace();
        stream.WritePath(name.c_str());
        stream.WriteSpace();
        stream.WriteInt(12);
    }
    // A double quote inside the text would end the quoted value early, so it is stored as a single
    // quote. The swap is not undone on reading.
    EXPECT_EQ(Get("docs/a.txt"), "\"layer 'one'\" \"say 'hi'.png\" 12");

    QV_FileStream stream;
    ASSERT_EQ(stream.Open(Join("docs/a.txt").c_str(), true), 0);
    QV_String text;
    QV_Path path;
    int32_t next = 0;
    ASSERT_TRUE(stream.ReadString(text));
    EXPECT_EQ(text, "layer 'one'");
    ASSERT_TRUE(stream.ReadPath(path));
    EXPECT_EQ(path, Join("docs/say 'hi'.png").c_str());
    // Reading 12 here shows that both quoted values ended where they should and the reader is
    // still in step with the file.
    ASSERT_TRUE(stream.ReadInt(next));
    EXPECT_EQ(next, 12);
}

// Quoted texts (string keys, action names, settings values) are written with the platform's
// CR LF line ends; each save and reload must give the same text, not one more CR per round.
TEST_F(QV_FileStreamTest, QuotedTextsHoldingLineEndsSurviveEverySaveUnchanged)
{
    // The cases mix LF, CR LF and lone CR. Since a plain LF is also stored with a CR, the writer
    // has to keep "two\nlines" and "dos\r\nline" apart for both to come back unchanged.
    const std::vector<std::string> texts = { "two\nlines", "dos\r\nline", "lone\rcr", "\n\n", "cr\r\r\nlf" };
    for (const std::string& original : texts) {
        SCOPED_TRACE(original);
        std::string text = original;
        // Each round saves what the previous one read, so even a single extra CR per save would
        // show up.
        for (int round = 0; round < 3; ++round) {
            {
                QV_FileStream out;
                ASSERT_EQ(out.Open(Join("quoted.txt").c_str(), false), 0);
                out.WriteQuoted(text.c_str());
            }
            QV_FileStream in;
            ASSERT_EQ(in.Open(Join("quoted.txt").c_str(), true), 0);
            QV_String read;
            ASSERT_TRUE(in.ReadString(read));
            text = read.Buffer();
            EXPECT_EQ(text, original);
        }
    }
    // A file written elsewhere with CR LF line ends reads its quoted texts with plain line feeds.
    Put("foreign.txt", "\"a\r\nb\"");
    QV_FileStream in;
    ASSERT_EQ(in.Open(Join("foreign.txt").c_str(), true), 0);
    QV_String read;
    ASSERT_TRUE(in.ReadString(read));
    EXPECT_EQ(read, "a\nb");
}

TEST_F(QV_FileStreamTest, AShortWriteIsReportedOncePerStream)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    QV_FileStream stream;
    // On Linux /dev/full opens normally, but writes to it fail as if the disk were full.
    ASSERT_EQ(stream.Open("/dev/full", false), 0);
    // The text is far larger than a usual stdio buffer, so the failure appears during the write
    // itself and not only at closing.
    std::string big(100000, 'x');
    EXPECT_LT(stream.Write(big.data(), static_cast<int32_t>(big.size())), static_cast<int32_t>(big.size()));
    ASSERT_EQ(RecordedAlertCount(), 1);
    AlertRecord alert = RecordedAlert(0);
    EXPECT_EQ(alert.kind, ALERT_EXCLAMATION);
    EXPECT_EQ(alert.message, "Error saving file!");
    EXPECT_EQ(alert.detail, "Make sure the disk is not full or try saving somewhere else.");
    EXPECT_EQ(alert.button1, "OK");
    EXPECT_TRUE(alert.button2.IsEmpty());
    EXPECT_TRUE(alert.button3.IsEmpty());

    // The second write fails too, and closing follows, yet the count stays at 1: a stream alerts
    // once per open, however many writes fail.
    EXPECT_LT(stream.Write(big.data(), static_cast<int32_t>(big.size())), static_cast<int32_t>(big.size()));
    stream.Close();
    EXPECT_EQ(RecordedAlertCount(), 1);

    // Each new open may report once again.
    ASSERT_EQ(stream.Open("/dev/full", false), 0);
    stream.Write(big.data(), static_cast<int32_t>(big.size()));
    EXPECT_EQ(RecordedAlertCount(), 2);
}

TEST_F(QV_FileStreamTest, AWriteThatFailsOnlyWhenFlushedAtCloseIsReported)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    QV_FileStream stream;
    ASSERT_EQ(stream.Open("/dev/full", false), 0);
    // So short a text stays in the buffer, and the device refuses it only when Close flushes.
    // Close therefore has to check its own result and raise the alert.
    stream.WriteString("small\n");
    stream.Close();
    EXPECT_EQ(RecordedAlertCount(), 1);
}

TEST_F(QV_FileStreamTest, ASuccessfulSaveShowsNoAlert)
{
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(Join("ok.txt").c_str(), false), 0);
    // The text holds no line feed, so no CR is added and the file size must equal its length.
    std::string big(200000, 'x');
    stream.WriteString(big.c_str());
    stream.Close();
    EXPECT_EQ(RecordedAlertCount(), 0);
    EXPECT_EQ(fs::file_size(Join("ok.txt")), big.size());
}

TEST_F(QV_FileStreamTest, AFailedWriteSetsTheErrorFlagAndEveryLaterWriteIsSkipped)
{
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(Join("limited.txt").c_str(), false), 0);
    EXPECT_FALSE(stream.HasWriteError());
    stream.WriteString("head\n");
    EXPECT_FALSE(stream.HasWriteError());
    {
        // The limit applies only inside this block, so the first write fails part way while the
        // later "tail" would have room. That separates a stream that stops on its own from one
        // still being refused by the system.
        test::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Active());
        std::string big(100000, 'x');
        stream.WriteString(big.c_str());
        EXPECT_TRUE(stream.HasWriteError());
    }
    // The disk has room again, yet the document is already broken: nothing more is written.
    stream.WriteString("tail");
    stream.Close();
    EXPECT_TRUE(stream.HasWriteError()) << "the flag stays readable after closing";
    const std::string written = Get("limited.txt");
    EXPECT_LE(written.size(), 4096u);
    EXPECT_EQ(written.find("tail"), std::string::npos);
    EXPECT_EQ(RecordedAlertCount(), 1);

    // Opening again clears the flag.
    ASSERT_EQ(stream.Open(Join("next.txt").c_str(), false), 0);
    EXPECT_FALSE(stream.HasWriteError());
    stream.WriteString("fine");
    stream.Close();
    EXPECT_FALSE(stream.HasWriteError());
    EXPECT_EQ(Get("next.txt"), "fine");
}

TEST_F(QV_FileStreamTest, AFlushThatFailsAtCloseAndAWriteToAClosedStreamSetTheFlag)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    QV_FileStream full;
    ASSERT_EQ(full.Open("/dev/full", false), 0);
    full.WriteString("small\n");
    EXPECT_FALSE(full.HasWriteError()) << "still in the buffer";
    full.Close();
    EXPECT_TRUE(full.HasWriteError());

    QV_FileStream never;
    // Writing without an open file loses the text, so it counts as a write error. Read mode,
    // checked next, also writes nothing but leaves the flag clear.
    never.WriteString("x");
    EXPECT_TRUE(never.HasWriteError());

    // A stream in read mode refuses writes by design; that is no failure.
    Put("r.txt", "keep");
    QV_FileStream reader;
    ASSERT_EQ(reader.Open(Join("r.txt").c_str(), true), 0);
    reader.WriteString("x");
    EXPECT_FALSE(reader.HasWriteError());
}
