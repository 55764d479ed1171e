// The token readers on both stream kinds and the typed reads and writes of the stream base.
#include "framework/core/values/qv_colorvector.h"
#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_iostream.h"
#include "framework/core/streams/qv_memstream.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/values/qv_point.h"
#include "framework/core/values/qv_rect.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/qv_vector3.h"
#include "framework/core/values/rgb_color.h"

#include <gtest/gtest.h>
#include "tests/support/test_files.h"

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace {

// Feeds the same bytes through a file stream and a memory stream and checks what the token readers
// return, whether they report failure and where they leave the position. The parameterised tests
// build a StreamOfBytes for their kind and call the readers through the base class. Written goes
// the other way: it runs a callback of typed writes on a fresh memory stream and returns the
// bytes, which a test compares or feeds into another StreamOfBytes. The last tests use the bare
// base class. Each read starts where the one before it stopped, so the order of reads inside a
// test matters.
enum StreamKind { FILE_STREAM, MEMORY_STREAM };

// Gives a stream positioned at the start of the given bytes, for either kind of stream.
class StreamOfBytes {
public:
    // Uses EXPECT throughout because the fatal ASSERT macros cannot be used in a constructor. A
    // failed open is therefore reported while the test carries on.
    StreamOfBytes(StreamKind kind, const std::string& bytes)
    {
        if (kind == MEMORY_STREAM) {
            auto stream = std::make_unique<QV_MemStream>();
            EXPECT_EQ(stream->Open(0), 0);
            EXPECT_EQ(stream->Write(bytes.data(), static_cast<int32_t>(bytes.size())),
                      static_cast<int32_t>(bytes.size()));
            // Writing leaves the position behind the last byte, so without the rewind the first
            // read would already find the end of the data.
            stream->Rewind();
            fStream = std::move(stream);
            return;
        }
        // Made for the file kind alone; for the memory kind fFolder stays null and nothing touches
        // the disk.
        fFolder = std::make_unique<test::TempFolder>("velmo_iostream");
        std::string path = fFolder->Join("data.txt");
        test::WriteFile(path, bytes);
        auto stream = std::make_unique<QV_FileStream>();
        EXPECT_EQ(stream->Open(path.c_str(), true), 0);
        fStream = std::move(stream);
    }
    QV_IoStream& operator*() { return *fStream; }
    QV_IoStream* operator->() { return fStream.get(); }

private:
    // Declared first so the stream is closed before its folder goes.
    std::unique_ptr<test::TempFolder> fFolder;
    // Set on both paths of the constructor, so the two operators always have a stream to hand out.
    std::unique_ptr<QV_IoStream> fStream;
};

// What the given writes put into a memory stream.
std::string Written(const std::function<void(QV_IoStream&)>& write)
{
    QV_MemStream stream;
    EXPECT_EQ(stream.Open(0), 0);
    write(stream);
    // Sized from the stream rather than from a terminator, so a zero byte among the written data
    // would show up in the comparison.
    std::string text(static_cast<size_t>(stream.Size()), '\0');
    stream.Rewind();
    stream.Read(text.data(), static_cast<int32_t>(text.size()));
    return text;
}

// Holds no state of its own; each test body asks GetParam() for the kind and builds its stream
// from it.
class StreamReading : public ::testing::TestWithParam<StreamKind> {};

// Ends each test name with the kind, so a failure shows at once which stream it came from.
// GoogleTest accepts only letters, digits and underscores in such a suffix.
std::string KindName(const ::testing::TestParamInfo<StreamKind>& info)
{
    return info.param == FILE_STREAM ? "File" : "Memory";
}

} // namespace

// Runs every TEST_P of this suite twice, once per kind. A further stream kind would need a value
// here, a name in KindName and a branch in StreamOfBytes.
INSTANTIATE_TEST_SUITE_P(BothKinds, StreamReading, ::testing::Values(FILE_STREAM, MEMORY_STREAM), KindName);

// The CR, LF and tab before -7 count as one gap, as do the blanks before 2.5. Only the quoted
// reader takes a blank as part of its value.
TEST_P(StreamReading, TokensAreSeparatedByAnyWhiteSpaceIncludingCrLf)
{
    StreamOfBytes stream(GetParam(), "12\r\n\t-7  2.5\r\n word \"two words\"\r\n");
    int32_t a = 0, b = 0;
    float f = 0;
    char word[16];
    char quoted[16];
    ASSERT_TRUE(stream->ReadInt(a));
    ASSERT_TRUE(stream->ReadInt(b));
    ASSERT_TRUE(stream->ReadFloat(f));
    ASSERT_TRUE(stream->ReadWord(sizeof word, word));
    ASSERT_TRUE(stream->ReadQuoted(sizeof quoted, quoted));
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, -7);
    EXPECT_EQ(f, 2.5f);
    EXPECT_STREQ(word, "word");
    EXPECT_STREQ(quoted, "two words");
    // Just CR LF is left here. A reader that finds nothing but white space fails instead of
    // returning an empty token.
    EXPECT_FALSE(stream->ReadWord(sizeof word, word));
    EXPECT_FALSE(stream->ReadInt(a));
}

// 99999999999 is above 2147483647, yet the read succeeds and gives the nearest limit. -2147483648
// fits exactly, so that read shows that the lowest value itself is accepted.
TEST_P(StreamReading, NumbersBeyondThirtyTwoBitsAreClampedAndWordsAreNoNumbers)
{
    StreamOfBytes stream(GetParam(), "99999999999 -99999999999 -2147483648 abc");
    int32_t value = 0;
    ASSERT_TRUE(stream->ReadInt(value));
    EXPECT_EQ(value, INT32_MAX);
    ASSERT_TRUE(stream->ReadInt(value));
    EXPECT_EQ(value, INT32_MIN);
    ASSERT_TRUE(stream->ReadInt(value));
    EXPECT_EQ(value, INT32_MIN);
    // Set to a value that none of the earlier reads gave, so a failing read that still stored
    // something would be noticed.
    value = 5;
    EXPECT_FALSE(stream->ReadInt(value));
    EXPECT_EQ(value, 5);
}

// In "3000000000." the dot belongs to the number and has to be consumed with it, or the next read
// would start at the dot. The comparison is exact: the 39 digits must give FLT_MAX and not
// infinity.
TEST_P(StreamReading, FloatsReadTheTextThatWriteFloatWrites)
{
    StreamOfBytes stream(GetParam(), "0.5 -2.25 3000000000. 340282346638528859811704183484516925440. -.5 x");
    const float expected[] = { 0.5f, -2.25f, 3000000000.0f, FLT_MAX, -0.5f };
    for (float want : expected) {
        float value = 0;
        ASSERT_TRUE(stream->ReadFloat(value)) << want;
        EXPECT_EQ(value, want);
    }
    // The last token, "x", is no number; the 7 shows that a failed read leaves its destination
    // alone.
    float value = 7;
    EXPECT_FALSE(stream->ReadFloat(value));
    EXPECT_EQ(value, 7);
}

// A file reads the number form with its exponent; memory reads only the run of number bytes.
TEST_P(StreamReading, EachKindReadsNumbersByItsOwnRule)
{
    // From "1e3" the file takes the whole token as 1000. Memory stops at the 'e', returns 1 and
    // leaves "e3" to be read as the next word.
    StreamOfBytes stream(GetParam(), "1e3 +7");
    bool file = GetParam() == FILE_STREAM;
    float value = 0;
    ASSERT_TRUE(stream->ReadFloat(value));
    EXPECT_EQ(value, file ? 1000.0f : 1.0f);
    char word[8];
    ASSERT_TRUE(stream->ReadWord(sizeof word, word));
    EXPECT_STREQ(word, file ? "+7" : "e3");
}

// Room for 4 means three characters and the terminator. "abcdef" thus fails with "abc", but the
// position stays behind the 'c', so the next call returns the remaining "def" as a line.
TEST_P(StreamReading, ReadLineStopsAtEitherLineEndAndReportsALineTooLong)
{
    StreamOfBytes stream(GetParam(), "abcdef\nab\r\nlast");
    char line[16];
    EXPECT_FALSE(stream->ReadLine(4, line));
    EXPECT_STREQ(line, "abc");
    EXPECT_TRUE(stream->ReadLine(8, line));
    EXPECT_STREQ(line, "def");
    EXPECT_TRUE(stream->ReadLine(4, line));
    EXPECT_STREQ(line, "ab");
    // The LF of the CR LF pair is an empty line of its own.
    EXPECT_TRUE(stream->ReadLine(sizeof line, line));
    EXPECT_STREQ(line, "");
    // The text ends without a line end and "last" still counts as a full line; only the call after
    // it fails.
    EXPECT_TRUE(stream->ReadLine(sizeof line, line));
    EXPECT_STREQ(line, "last");
    EXPECT_FALSE(stream->ReadLine(sizeof line, line));
}

// The three characters fill the room before the line feed has been seen, so the result is false.
// The line feed is still unread and comes back as an empty line from the next call, before "x".
TEST_P(StreamReading, ALineOfExactlyTheRoomLeftIsReportedAsTooLong)
{
    StreamOfBytes stream(GetParam(), "abc\nx");
    char line[8];
    EXPECT_FALSE(stream->ReadLine(4, line));
    EXPECT_STREQ(line, "abc");
    EXPECT_TRUE(stream->ReadLine(4, line));
    EXPECT_STREQ(line, "");
    EXPECT_TRUE(stream->ReadLine(4, line));
    EXPECT_STREQ(line, "x");
}

// A file holds the platform's CR LF line ends, which its stream reads back as line feeds; a
// memory stream holds the text as it was given.
TEST_P(StreamReading, QuotedValuesKeepLineBreaksAndNeedTheirClosingQuote)
{
    StreamOfBytes stream(GetParam(), "  \"first\r\nsecond\" \"\" \"open to the end");
    char value[64];
    ASSERT_TRUE(stream->ReadQuoted(sizeof value, value));
    EXPECT_STREQ(value, GetParam() == FILE_STREAM ? "first\nsecond" : "first\r\nsecond");
    // An empty pair of quotes is a successful read of an empty value, so callers must use the
    // result, not the text, to detect a failure.
    ASSERT_TRUE(stream->ReadQuoted(sizeof value, value));
    EXPECT_STREQ(value, "");
    // The third value runs into the end of the data without a closing quote.
    EXPECT_FALSE(stream->ReadQuoted(sizeof value, value));
}

// The destination holds the first three characters and a terminator even though the call fails.
// ReadWord differs: it cuts the same way but returns true.
TEST_P(StreamReading, AQuotedValueLongerThanTheDestinationFails)
{
    StreamOfBytes stream(GetParam(), "\"abcdef\"");
    char value[8];
    EXPECT_FALSE(stream->ReadQuoted(4, value));
    EXPECT_STREQ(value, "abc");
}

// The reader may pass over the blank, but the 'w' it finds in place of a quote must stay unread,
// or the word would come back as "ord".
TEST_P(StreamReading, AValueWithoutOpeningQuoteFailsAndStaysReadable)
{
    StreamOfBytes stream(GetParam(), " word");
    char value[8];
    EXPECT_FALSE(stream->ReadQuoted(sizeof value, value));
    ASSERT_TRUE(stream->ReadWord(sizeof value, value));
    EXPECT_STREQ(value, "word");
}

// The cut-off "def" is consumed along with the word. If it were left behind, the second read would
// return "def" instead of "next".
TEST_P(StreamReading, ReadWordCutsTheWordToTheDestination)
{
    StreamOfBytes stream(GetParam(), "abcdef next");
    char word[8];
    ASSERT_TRUE(stream->ReadWord(4, word));
    EXPECT_STREQ(word, "abc");
    ASSERT_TRUE(stream->ReadWord(sizeof word, word));
    EXPECT_STREQ(word, "next");
}

// SkipLine ends behind the CR, as ReadLine does, so the LF of the pair is the next byte. SkipPast
// takes the '=' itself too, which makes 'c' the byte after it.
TEST_P(StreamReading, SkipLineSkipPastAndReadCharConsumeSingleBytes)
{
    StreamOfBytes stream(GetParam(), "skip me\r\nab=cd");
    char byte = 0;
    ASSERT_TRUE(stream->SkipLine());
    ASSERT_TRUE(stream->ReadChar(byte));
    EXPECT_EQ(byte, '\n');
    ASSERT_TRUE(stream->SkipPast('='));
    ASSERT_TRUE(stream->ReadChar(byte));
    EXPECT_EQ(byte, 'c');
    // Only "d" is left. The search runs through it to the end and fails, which is why the two
    // calls after it find nothing.
    EXPECT_FALSE(stream->SkipPast('='));
    EXPECT_FALSE(stream->ReadChar(byte));
    EXPECT_FALSE(stream->SkipLine());
}

TEST_P(StreamReading, CurrentLineCountsLineFeedsBeforeThePositionAndKeepsIt)
{
    StreamOfBytes stream(GetParam(), "a\r\nb\r\nc d");
    char word[8];
    EXPECT_EQ(stream->CurrentLine(), 1);
    for (const char* expected : { "a", "b", "c" }) {
        ASSERT_TRUE(stream->ReadWord(sizeof word, word));
        EXPECT_STREQ(word, expected);
    }
    EXPECT_EQ(stream->CurrentLine(), 3);
    // Reads on after CurrentLine: had the call moved the position, "d" would not be the next word.
    ASSERT_TRUE(stream->ReadWord(sizeof word, word));
    EXPECT_STREQ(word, "d");
    // At the very end, too, the position survives.
    EXPECT_EQ(stream->CurrentLine(), 3);
    EXPECT_FALSE(stream->ReadWord(sizeof word, word));
    EXPECT_EQ(stream->Tell(), stream->Size());
}

// Colour parts are limited to a byte: 300 becomes 255 and -5 becomes 0, while 128 and 255 pass as
// they are.
TEST_P(StreamReading, TypedReadsChangeTheirDestinationOnlyWhenEveryValueIsThere)
{
    StreamOfBytes stream(GetParam(), "1 2 3 4  300 -5 128 255  1.5 -2  1 2");
    QV_Rect rect;
    rgb_color color {};
    QV_Vector2 vector2;
    ASSERT_TRUE(stream->ReadRect(rect));
    EXPECT_EQ(rect, QV_Rect(1, 2, 3, 4));
    ASSERT_TRUE(stream->ReadColor(color));
    EXPECT_EQ(color.r, 255);
    EXPECT_EQ(color.g, 0);
    EXPECT_EQ(color.b, 128);
    EXPECT_EQ(color.a, 255);
    ASSERT_TRUE(stream->ReadVector2(vector2));
    EXPECT_EQ(vector2.x, 1.5f);
    EXPECT_EQ(vector2.y, -2.0f);

    // Only "1 2" is left for three values. Two of them can be read, yet x and y must keep 7 and 8,
    // so nothing is stored until the third has been found.
    QV_Vector3 vector3(7, 8, 9);
    EXPECT_FALSE(stream->ReadVector3(vector3));
    EXPECT_EQ(vector3.x, 7);
    EXPECT_EQ(vector3.y, 8);
    EXPECT_EQ(vector3.z, 9);
}

// 60000 characters fit and 70000 do not. The failed read leaves "kept" in place, unlike
// ReadQuoted, which hands over the part that fitted.
TEST_P(StreamReading, ReadStringTakesAQuotedValueOfAnyLengthUpToTheWorkBuffer)
{
    std::string longValue(60000, 'q');
    StreamOfBytes stream(GetParam(), "\"" + longValue + "\" \"" + std::string(70000, 'x') + "\"");
    QV_String text;
    ASSERT_TRUE(stream->ReadString(text));
    EXPECT_EQ(text.Length(), 60000);
    text = "kept";
    EXPECT_FALSE(stream->ReadString(text));
    EXPECT_EQ(text, "kept");
}

TEST(QV_IoStreamWriteFloat, WholeValuesAreIntegersOthersHaveSixDecimalsWithoutTrailingZeros)
{
    struct Case {
        float value;
        const char* text;
    };
    // 123.456f is really about 123.4560013, hence the sixth decimal 1. 1.0000001f rounds to
    // 1.000000 and loses its zeros and its dot. Negative zero gets no sign, and NaN and the
    // infinities are written as digits, not letters.
    const Case cases[] = {
        { 2.0f, "2" },
        { 3.0f, "3" },
        { 0.1f, "0.1" },
        { 0.5f, "0.5" },
        { -0.5f, "-0.5" },
        { -2.25f, "-2.25" },
        { 123.456f, "123.456001" },
        { 1.0000001f, "1" },
        { 1e-7f, "0" },
        { -0.0f, "0" },
        { 0.0000015f, "0.000002" },
        { std::numeric_limits<float>::quiet_NaN(), "0" },
        { std::numeric_limits<float>::infinity(), "1000000" },
        { -std::numeric_limits<float>::infinity(), "1000000" },
        // Rounding x + 0.5 in single precision would give 8388610 here.
        { 8388609.0f, "8388609" },
        { -2147483648.0f, "-2147483648" },
        // Beyond the 32-bit range: only the zeros go.
        { 2147483648.0f, "2147483648." },
        { 3000000000.0f, "3000000000." },
        { FLT_MAX, "340282346638528859811704183484516925440." },
    };
    // Each case gets its own stream through Written, so the text compared is the output of a
    // single WriteFloat.
    for (const Case& c : cases)
        EXPECT_EQ(Written([&](QV_IoStream& s) { s.WriteFloat(c.value); }), c.text) << c.value;
}

TEST(QV_IoStreamTypedWrites, ValuesAreSeparatedByOneBlank)
{
    // The multi-part writers put blanks between their values but none after the last, so callers
    // add the separator themselves. The null string adds nothing, which is why "!" directly
    // follows the last 1 of the default colour vector.
    EXPECT_EQ(Written([](QV_IoStream& s) {
        s.WriteInt(INT32_MIN);
        s.WriteSpace();
        s.WritePoint(QV_Point(-1, 2));
        s.WriteNewline();
        s.WriteRect(QV_Rect(1, 2, 3, 4));
        s.WriteSpace();
        s.WriteColor(rgb_color { 255, 0, 128, 7 });
        s.WriteSpace();
        s.WriteVector3(QV_Vector3(0.5f, 2, -1));
        s.WriteSpace();
        s.WriteColorVector(QV_ColorVector());
        s.WriteString(nullptr);
        s.WriteString("!");
    }),
              "-2147483648 -1 2\n1 2 3 4 255 0 128 7 0.5 2 -1 1 1 1 1!");
}

// Level 0 writes nothing, level 2 two tabs before the x, and level 1 one tab after it.
TEST(QV_IoStreamTypedWrites, WriteIndentWritesOneTabPerLevel)
{
    EXPECT_EQ(Written([](QV_IoStream& s) {
        s.WriteIndent();
        s.IncreaseIndent();
        s.IncreaseIndent();
        s.WriteIndent();
        s.WriteString("x");
        s.DecreaseIndent();
        s.WriteIndent();
        s.DecreaseIndent();
        // The level is already 0 here and must stay there; a negative level would make later
        // increases come out too low.
        s.DecreaseIndent();
        s.WriteIndent();
        EXPECT_EQ(s.Indent(), 0);
    }),
              "\t\tx\t");
}

// A reader ends the value at the next double quote, so an inner one would cut the text after "say
// ". The replacement is one-way: reading back gives the apostrophes.
TEST(QV_IoStreamTypedWrites, AQuoteInsideAQuotedTextIsWrittenAsAnApostrophe)
{
    std::string text = Written([](QV_IoStream& s) {
        s.WriteQuoted("say \"hi\"");
        s.WriteSpace();
        // A null text is still written as an empty pair of quotes. The reader then finds a value
        // in that place, and the 7 stays the third item.
        s.WriteQuoted(nullptr);
        s.WriteSpace();
        s.WriteInt(7);
    });
    EXPECT_EQ(text, "\"say 'hi'\" \"\" 7");

    StreamOfBytes stream(MEMORY_STREAM, text);
    QV_String value;
    int32_t next = 0;
    ASSERT_TRUE(stream->ReadString(value));
    EXPECT_EQ(value, "say 'hi'");
    ASSERT_TRUE(stream->ReadString(value));
    EXPECT_EQ(value, "");
    ASSERT_TRUE(stream->ReadInt(next));
    EXPECT_EQ(next, 7);
}

// The vector parts pass through decimal text of at most six places, so they are compared within a
// few units of float precision. 0.25, 1 and 0 have exact short forms and are compared directly.
TEST(QV_IoStreamTypedWrites, WrittenValuesReadBack)
{
    std::string text = Written([](QV_IoStream& s) {
        s.WriteVector3(QV_Vector3(0.1f, -1234.5f, 1e-3f));
        s.WriteNewline();
        QV_ColorVector color;
        // Only r and a are set; g keeps the default of 1, which has to be written and read back
        // like the others.
        color.r = 0.25f;
        color.a = 0;
        s.WriteColorVector(color);
    });
    StreamOfBytes stream(MEMORY_STREAM, text);
    QV_Vector3 vector;
    QV_ColorVector color;
    ASSERT_TRUE(stream->ReadVector3(vector));
    ASSERT_TRUE(stream->ReadColorVector(color));
    EXPECT_FLOAT_EQ(vector.x, 0.1f);
    EXPECT_FLOAT_EQ(vector.y, -1234.5f);
    EXPECT_FLOAT_EQ(vector.z, 1e-3f);
    EXPECT_EQ(color.r, 0.25f);
    EXPECT_EQ(color.g, 1);
    EXPECT_EQ(color.a, 0);
}

// Writing goes on at the current position. If CurrentLine left it anywhere but behind the 'y', the
// "z" would not end up as the last byte.
TEST(QV_IoStreamTypedWrites, CurrentLineWhileWritingDoesNotDisturbTheNextWrite)
{
    QV_MemStream stream;
    ASSERT_EQ(stream.Open(0), 0);
    stream.WriteString("x\ny");
    EXPECT_EQ(stream.CurrentLine(), 2);
    stream.WriteString("z");
    char text[8] = {};
    stream.Rewind();
    // One byte fewer than the array holds, so the zero it was initialised with still ends the
    // text.
    stream.Read(text, sizeof text - 1);
    EXPECT_STREQ(text, "x\nyz");
}

TEST(QV_IoStreamState, ANewStreamHasVersionOneNoIndentationAndNoErrorText)
{
    QV_IoStream stream;
    EXPECT_EQ(stream.Version(), 1);
    EXPECT_EQ(stream.Indent(), 0);
    EXPECT_TRUE(stream.ErrorText().IsEmpty());
    stream.SetVersion(9);
    EXPECT_EQ(stream.Version(), 9);
}

// The later text is dropped without notice, so ErrorText() tells the failure that came first, not
// one that followed from it.
TEST(QV_IoStreamState, OnlyTheFirstErrorTextIsKept)
{
    QV_IoStream stream;
    stream.SetErrorText("Unknown keyword: foo at line 3");
    stream.SetErrorText("Read error at line 4");
    EXPECT_EQ(stream.ErrorText(), "Unknown keyword: foo at line 3");
}

// With no data behind it, each reader has to fail and leave its destination as it was, and Read
// and Write report 0 bytes.
TEST(QV_IoStreamState, TheBaseStreamReadsNothingAndWritesNothing)
{
    QV_IoStream stream;
    char buffer[8] = {};
    int32_t i = 0;
    float f = 0;
    bool b = false;
    char c = 0;
    QV_String text("kept");
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_FALSE(stream.IsFileStream());
    EXPECT_EQ(stream.Read(buffer, 8), 0);
    EXPECT_EQ(stream.Write("abc", 3), 0);
    EXPECT_FALSE(stream.ReadInt(i));
    EXPECT_FALSE(stream.ReadFloat(f));
    EXPECT_FALSE(stream.ReadBool(b));
    EXPECT_FALSE(stream.ReadChar(c));
    EXPECT_FALSE(stream.ReadWord(8, buffer));
    EXPECT_FALSE(stream.ReadQuoted(8, buffer));
    EXPECT_FALSE(stream.ReadLine(8, buffer));
    EXPECT_FALSE(stream.ReadString(text));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(stream.CurrentLine(), 1);
    // These writers return nothing to check; the calls only show that they run to their end
    // without any storage.
    stream.WriteFloat(1.5f);
    stream.WriteQuoted("x");
}
