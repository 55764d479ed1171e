// The memory stream: growth by doubling, positions at the end of the data, prefix flags; read cursors
// over its bytes.
#include "framework/core/streams/qv_memstream.h"

#include "framework/core/streams/qv_path.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Checks the memory stream on a fixture stream that is opened afresh for each test, and the
// QV_MemReader cursors that read its bytes. Reading and writing share the stream's one position:
// Put writes wherever it stands, and Content rewinds, reads everything and leaves it at the end.
// Tests therefore rewind between writing and reading. The last two tests lay cursors over the
// stream, each with a position of its own, and check that the stream is not affected.
class QV_MemStreamTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works on a stream that
    // did not open.
    void SetUp() override { ASSERT_EQ(fStream.Open(0), 0); }
    // Must write the whole text or it fails. The ASSERT ends only this helper, not the test that
    // called it.
    void Put(const std::string& text)
    {
        ASSERT_EQ(fStream.Write(text.data(), static_cast<int32_t>(text.size())), static_cast<int32_t>(text.size()));
    }
    std::string Content()
    {
        std::string text(static_cast<size_t>(fStream.Size()), '\0');
        fStream.Rewind();
        fStream.Read(text.data(), static_cast<int32_t>(text.size()));
        return text;
    }

    QV_MemStream fStream;
};

} // namespace

// 3000 bytes do not fit into 2048, and one doubling to 4096 is enough.
TEST_F(QV_MemStreamTest, OpenedWithoutASizeItHas2048BytesAndDoublesAsNeeded)
{
    EXPECT_EQ(fStream.Capacity(), 2048);
    std::string data(3000, 'a');
    // A repeating alphabet instead of one letter, so bytes that were shifted or lost while the
    // buffer grew would show in the comparison.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>('a' + i % 26);
    Put(data);
    EXPECT_EQ(fStream.Capacity(), 4096);
    EXPECT_EQ(fStream.Size(), 3000);
    EXPECT_EQ(Content(), data);

    // Two bytes are always kept free at the end.
    QV_MemStream small;
    ASSERT_EQ(small.Open(10), 0);
    // 8 bytes and the 2 kept free fill the capacity of 10 exactly. The ninth byte would need 11,
    // so the buffer doubles to 20.
    EXPECT_EQ(small.Write("12345678", 8), 8);
    EXPECT_EQ(small.Capacity(), 10);
    EXPECT_EQ(small.Write("9", 1), 1);
    EXPECT_EQ(small.Capacity(), 20);
}

TEST_F(QV_MemStreamTest, ANegativeSizeMeansTheDefaultSize)
{
    QV_MemStream stream;
    ASSERT_EQ(stream.Open(-5), 0);
    EXPECT_EQ(stream.Capacity(), 2048);
}

// With 8 bytes the highest position Seek can reach is 7. Seek(Size()) is thus no way to append: a
// write after it would replace the last byte. Negative positions become 0, and an empty stream
// stays at 0.
TEST_F(QV_MemStreamTest, SeekAtOrPastTheDataPutsThePositionOnTheLastByte)
{
    fStream.Seek(5);
    EXPECT_EQ(fStream.Tell(), 0);
    Put("abcdefgh");
    fStream.Seek(8);
    EXPECT_EQ(fStream.Tell(), 7);
    fStream.Seek(100);
    EXPECT_EQ(fStream.Tell(), 7);
    fStream.Seek(-3);
    EXPECT_EQ(fStream.Tell(), 0);

    fStream.Seek(4);
    char buffer[10];
    // Only 4 of the 10 bytes asked for are there. Unlike Seek, reading does move the position
    // behind the last byte, so AtEnd holds and the next read gives 0.
    EXPECT_EQ(fStream.Read(buffer, 10), 4);
    EXPECT_EQ(std::string(buffer, 4), "efgh");
    EXPECT_TRUE(fStream.AtEnd());
    EXPECT_EQ(fStream.Read(buffer, 10), 0);
}

// "XY" takes the places of 'c' and 'd'; the bytes behind the position are neither moved nor cut
// off.
TEST_F(QV_MemStreamTest, WritingInsideTheDataOverwritesWithoutChangingTheLength)
{
    Put("abcdef");
    fStream.Seek(2);
    Put("XY");
    EXPECT_EQ(fStream.Size(), 6);
    EXPECT_EQ(Content(), "abXYef");
}

// The position saved is the one behind "one". Two more words are read before it is restored, so
// the next word must be "two" again.
TEST_F(QV_MemStreamTest, SavedPositionComesBack)
{
    Put("one two three");
    fStream.Rewind();
    char word[8];
    ASSERT_TRUE(fStream.ReadWord(sizeof word, word));
    fStream.SavePosition();
    ASSERT_TRUE(fStream.ReadWord(sizeof word, word));
    ASSERT_TRUE(fStream.ReadWord(sizeof word, word));
    fStream.RestorePosition();
    ASSERT_TRUE(fStream.ReadWord(sizeof word, word));
    EXPECT_STREQ(word, "two");
}

// "1x" and "truely" count as true, "0abc" and "falsehood" as false. The match minds the case, so
// "TRUE" fails, and "yes" is not a flag at all.
TEST_F(QV_MemStreamTest, FlagsAreRecognisedByTheBeginningOfTheWord)
{
    Put("1x truely 0abc falsehood TRUE yes");
    fStream.Rewind();
    const bool expected[] = { true, true, false, false };
    for (bool want : expected) {
        // Starts as the opposite of what is expected, so a read that returned true without storing
        // a value would fail the test.
        bool value = !want;
        ASSERT_TRUE(fStream.ReadBool(value));
        EXPECT_EQ(value, want);
    }
    bool value = true;
    EXPECT_FALSE(fStream.ReadBool(value));
    EXPECT_FALSE(fStream.ReadBool(value));
    EXPECT_TRUE(value);
}

// The limit lies between 65534 characters, which are read, and 65535, which fail even though the
// destination could have taken a cut word.
TEST_F(QV_MemStreamTest, AWordLongerThanTheWorkBufferFails)
{
    Put(std::string(65535, 'w') + " next");
    fStream.Rewind();
    char word[16];
    EXPECT_FALSE(fStream.ReadWord(sizeof word, word));

    QV_MemStream fits;
    ASSERT_EQ(fits.Open(0), 0);
    std::string longest(65534, 'w');
    fits.Write(longest.data(), static_cast<int32_t>(longest.size()));
    fits.Rewind();
    // Larger than the word and its terminator, so the destination is not what limits this read.
    std::string all(65536, '\0');
    ASSERT_TRUE(fits.ReadWord(65536, all.data()));
    // Compares through c_str() because the string is longer than the word and has zero bytes
    // behind it.
    EXPECT_EQ(all.c_str(), longest);
}

// IsReadMode() stays false although reading works, so it does not tell whether a memory stream can
// be read. A rewind is all that is needed between the two.
TEST_F(QV_MemStreamTest, IsAlwaysInWriteModeAndReadsWhatWasWrittenAfterRewind)
{
    fStream.WriteInt(42);
    fStream.WriteSpace();
    fStream.WriteQuoted("name");
    EXPECT_FALSE(fStream.IsReadMode());
    fStream.Rewind();
    int32_t number = 0;
    QV_String name;
    ASSERT_TRUE(fStream.ReadInt(number));
    ASSERT_TRUE(fStream.ReadString(name));
    EXPECT_EQ(number, 42);
    EXPECT_EQ(name, "name");
}

TEST_F(QV_MemStreamTest, PathsAreWrittenUnchangedAndReadBackUnchanged)
{
    fStream.WritePath("C:\\docs\\img\\x.png");
    EXPECT_EQ(Content(), "\"C:\\docs\\img\\x.png\"");
    // Content() has read to the end, so the position must go back before the path can be read.
    fStream.Rewind();
    QV_Path path;
    ASSERT_TRUE(fStream.ReadPath(path));
    EXPECT_EQ(path, "C:\\docs\\img\\x.png");
}

// Open replaces the buffer size and resets the indentation, but a failure noted earlier stays
// visible. Empty() is the opposite in both: it keeps the capacity and clears the error text.
TEST_F(QV_MemStreamTest, OpeningAgainEmptiesTheDataButKeepsErrorTextAndVersion)
{
    Put("data");
    fStream.SetErrorText("first failure");
    fStream.SetVersion(7);
    fStream.SetIndent(3);
    ASSERT_EQ(fStream.Open(16), 0);
    EXPECT_EQ(fStream.Size(), 0);
    EXPECT_EQ(fStream.Capacity(), 16);
    EXPECT_EQ(fStream.Indent(), 0);
    EXPECT_EQ(fStream.ErrorText(), "first failure");
    EXPECT_EQ(fStream.Version(), 7);
}

TEST_F(QV_MemStreamTest, EmptiedForReuseItStartsANewTextAndForgetsTheLastOnesMarks)
{
    // A reused stream must not carry the old text's tail, failure or undo mark into the next one.
    Put("a long first text that the second one is shorter than");
    fStream.SetErrorText("first failure");
    fStream.SetUndoSnapshot(true);
    fStream.SetIndent(2);
    fStream.SetVersion(32);
    int32_t capacity = fStream.Capacity();
    fStream.Empty();
    EXPECT_EQ(fStream.Size(), 0);
    EXPECT_EQ(fStream.Indent(), 0);
    EXPECT_TRUE(fStream.ErrorText().IsEmpty());
    EXPECT_FALSE(fStream.IsUndoSnapshot());
    EXPECT_FALSE(fStream.HasWriteError());
    EXPECT_EQ(fStream.Version(), 32);
    EXPECT_EQ(fStream.Capacity(), capacity);
    Put("short");
    EXPECT_EQ(Content(), "short");
    // Only the first error text is kept, so this one would be dropped if Empty() had left the old
    // text in place.
    fStream.SetErrorText("second failure");
    EXPECT_EQ(fStream.ErrorText(), "second failure");
}

TEST_F(QV_MemStreamTest, TheUndoSnapshotMarkIsOffUntilSetAndSurvivesReading)
{
    EXPECT_FALSE(fStream.IsUndoSnapshot());
    Put("word");
    fStream.Rewind();
    fStream.SetUndoSnapshot(true);
    char word[8];
    ASSERT_TRUE(fStream.ReadWord(sizeof word, word));
    EXPECT_TRUE(fStream.IsUndoSnapshot());
}

// Closing drops the data as well: size and position are 0, and every reader fails as at the end of
// the data. WriteInt returns nothing, so the size is what shows that it had no effect.
TEST_F(QV_MemStreamTest, AClosedStreamReadsFalseAndWritesNothing)
{
    Put("12 word");
    fStream.Close();
    EXPECT_FALSE(fStream.IsOpen());
    EXPECT_EQ(fStream.Write("x", 1), 0);
    EXPECT_EQ(fStream.Size(), 0);
    EXPECT_EQ(fStream.Tell(), 0);
    EXPECT_TRUE(fStream.AtEnd());
    int32_t number = 0;
    float real = 0;
    bool flag = false;
    char text[8];
    EXPECT_FALSE(fStream.ReadInt(number));
    EXPECT_FALSE(fStream.ReadFloat(real));
    EXPECT_FALSE(fStream.ReadBool(flag));
    EXPECT_FALSE(fStream.ReadWord(sizeof text, text));
    EXPECT_FALSE(fStream.ReadQuoted(sizeof text, text));
    EXPECT_FALSE(fStream.ReadLine(sizeof text, text));
    EXPECT_FALSE(fStream.SkipLine());
    fStream.WriteInt(5);
    EXPECT_EQ(fStream.Size(), 0);
}

TEST_F(QV_MemStreamTest, AWriteThatCannotGrowTheBufferSetsTheErrorFlagAndLaterWritesAreSkipped)
{
    Put("head ");
    EXPECT_FALSE(fStream.HasWriteError());
    // Refused before a byte is touched: the buffer could not grow past the 32-bit range.
    static const char someBytes[1] = {'x'};
    // 5 bytes are already there, and 5 + 2147483647 is beyond a 32-bit length. The array holds one
    // byte, so the call relies on being refused before anything is copied.
    EXPECT_EQ(fStream.Write(someBytes, INT32_MAX), 0);
    EXPECT_TRUE(fStream.HasWriteError());
    // Four bytes would fit easily. They are refused because the flag is set, so the text ends at
    // the first failure and has no gap in the middle.
    EXPECT_EQ(fStream.Write("tail", 4), 0);
    fStream.WriteInt(7);
    EXPECT_EQ(Content(), "head ");

    // Opening again clears the flag, and writing works as before.
    ASSERT_EQ(fStream.Open(0), 0);
    EXPECT_FALSE(fStream.HasWriteError());
    Put("again");
    EXPECT_EQ(Content(), "again");

    fStream.Close();
    fStream.WriteString("x");
    EXPECT_TRUE(fStream.HasWriteError()) << "writing to a closed stream fails";
}

// Each cursor has its own position over the one buffer: readers on several threads read every
// token, and the stream itself is neither moved nor written.
TEST_F(QV_MemStreamTest, ReadersAtOnceEachReadTheWholeTextAtTheirOwnPosition)
{
    fStream.SetVersion(32);
    for (int32_t i = 0; i < 2000; ++i) {
        fStream.WriteInt(i);
        fStream.WriteSpace();
        fStream.WriteQuoted("t");
        fStream.WriteNewline();
    }
    const int64_t end = fStream.Tell();
    // All four lists exist before the first thread starts and the outer vector does not grow
    // afterwards, so the references stay valid. Each thread appends to its own list and needs no
    // lock.
    std::vector<std::vector<int32_t>> read(4);
    std::vector<std::thread> threads;
    for (auto& numbers : read) {
        threads.emplace_back([this, &numbers] {
            // Made inside the thread, so no position is shared. Nobody writes to the stream until
            // the threads are joined.
            QV_MemReader reader(fStream);
            int32_t number = 0;
            QV_String text;
            // Ends at the first read that fails or gives another text. A single damaged token
            // would leave fewer than the 2000 numbers checked below.
            while (reader.ReadInt(number) && reader.ReadString(text) && text == "t")
                numbers.push_back(number);
        });
    }
    // The lists may be looked at only after all threads have ended.
    for (auto& thread : threads)
        thread.join();
    for (const auto& numbers : read) {
        ASSERT_EQ(numbers.size(), 2000u);
        EXPECT_EQ(numbers.front(), 0);
        EXPECT_EQ(numbers.back(), 1999);
    }
    EXPECT_EQ(fStream.Tell(), end) << "the stream stays where its writer left it";
    QV_MemReader reader(fStream);
    EXPECT_EQ(reader.Version(), 32);
    EXPECT_EQ(reader.Size(), fStream.Size());
}

TEST_F(QV_MemStreamTest, AReaderIsInReadModeWritesNothingAndKeepsItsPositionsWithinItsBytes)
{
    Put("12 word rest");
    QV_MemReader reader(fStream);
    EXPECT_TRUE(reader.IsReadMode());
    EXPECT_EQ(reader.Write("x", 1), 0);
    reader.WriteInt(7);
    // Content() moves the stream's position, not the reader's, so the ReadInt below still begins
    // at "12".
    EXPECT_EQ(Content(), "12 word rest") << "nothing reached the stream";
    int32_t number = 0;
    ASSERT_TRUE(reader.ReadInt(number));
    EXPECT_EQ(number, 12);
    reader.SavePosition();
    char word[8];
    ASSERT_TRUE(reader.ReadWord(sizeof word, word));
    EXPECT_STREQ(word, "word");
    reader.RestorePosition();
    ASSERT_TRUE(reader.ReadWord(sizeof word, word));
    EXPECT_STREQ(word, "word");
    reader.Seek(1000);
    EXPECT_EQ(reader.Tell(), 11) << "the last byte, as the stream does";

    // The length of 5 is disregarded for a null pointer: the reader is closed, has size 0 and is
    // at its end.
    QV_MemReader none(nullptr, 5);
    EXPECT_FALSE(none.IsOpen());
    EXPECT_EQ(none.Size(), 0);
    EXPECT_FALSE(none.ReadInt(number));
    EXPECT_TRUE(none.AtEnd());
}
