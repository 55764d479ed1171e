// Tests of the strict UTF converters, the conversion rings and the previous-character search.
#include "framework/core/text/utf_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Units = std::vector<char16_t>;
using Values = std::vector<char32_t>;

// Checks UTF conversion at two levels, using Describe to show bytes and units as hex in failure
// messages. Convert drives the pointer-based converters with a target of limited room and reports
// the result, the output and how far the source was used. The tests after that cover Utf8ToWide
// and WideToUtf8, which return pointers into a ring of four buffers per thread, so the fifth call
// on a thread overwrites the first result. The last tests check whole texts for convertibility and
// step between character boundaries by byte index.
std::string Describe(const Bytes& bytes)
{
    std::string text;
    // Room for two digits, a blank and the terminator, exactly what one byte prints as.
    char hex[4];
    for (uint8_t byte : bytes) {
        std::snprintf(hex, sizeof(hex), "%02X ", byte);
        text += hex;
    }
    return text;
}

std::string Describe(const Units& units)
{
    std::string text;
    // Four digits, a blank and the terminator fill this exactly.
    char hex[6];
    for (char16_t unit : units) {
        std::snprintf(hex, sizeof(hex), "%04X ", static_cast<unsigned>(unit));
        text += hex;
    }
    return text;
}

// Copies the text out of the ring, so later calls cannot change it. It also makes the comparisons
// look at the characters, where two plain char16_t pointers would be compared by address.
std::u16string WideText(const char16_t* text)
{
    return std::u16string(text);
}

// Runs a converter over the whole source into a target of the given room and reports
// the result, what was written and how much of the source was used.
template<typename Source, typename Target, typename Converter>
ConversionResult Convert(Converter convert, const std::vector<Source>& source, size_t room,
                     std::vector<Target>* written, size_t* consumed)
{
    // Over-allocate so that a converter writing past its end shows up as changed sentinels.
    std::vector<Target> target(room + 4, static_cast<Target>(0x5A));
    // For an empty source this may be null, but start and end are then equal and the range is
    // simply empty.
    const Source* sourceCursor = source.data();
    Target* targetCursor = target.data();
    // The converter gets the addresses of both cursors and moves them, while the two end pointers
    // are exclusive limits. The target limit leaves out the four sentinel elements.
    ConversionResult result = convert(&sourceCursor, source.data() + source.size(), &targetCursor,
                                      target.data() + room);
    *consumed = static_cast<size_t>(sourceCursor - source.data());
    // Takes only what the converter says it wrote, so a cursor that was not moved along shows up
    // as missing output.
    written->assign(target.data(), targetCursor);
    for (size_t i = room; i < target.size(); ++i)
        EXPECT_EQ(target[i], static_cast<Target>(0x5A)) << "written past the target end";
    return result;
}

// --- IsLegalUtf8 ---

struct LegalCase {
    Bytes bytes;
    bool legal;
};

TEST(IsLegalUtf8, AcceptsOnlyShortestFormsOfScalarValues)
{
    const LegalCase cases[] = {
        { { 0x00 }, true },
        { { 0x41 }, true },
        { { 0x7F }, true },
        { { 0x80 }, false },                 // continuation byte as first byte
        { { 0xBF }, false },
        { { 0xC0, 0x80 }, false },           // overlong NUL
        { { 0xC1, 0xBF }, false },           // overlong 7F
        { { 0xC2, 0x80 }, true },
        { { 0xDF, 0xBF }, true },
        { { 0xC2, 0x7F }, false },           // second byte below 80
        { { 0xC2, 0xC0 }, false },           // second byte above BF
        { { 0xE0, 0x9F, 0xBF }, false },     // overlong 07FF
        { { 0xE0, 0xA0, 0x80 }, true },
        { { 0xE2, 0x82, 0xAC }, true },
        { { 0xE2, 0x82, 0x41 }, false },     // third byte not a continuation
        { { 0xED, 0x9F, 0xBF }, true },      // D7FF
        { { 0xED, 0xA0, 0x80 }, false },     // D800
        { { 0xED, 0xBF, 0xBF }, false },     // DFFF
        { { 0xEE, 0x80, 0x80 }, true },      // E000
        { { 0xEF, 0xBF, 0xBF }, true },
        { { 0xF0, 0x8F, 0xBF, 0xBF }, false }, // overlong FFFF
        { { 0xF0, 0x90, 0x80, 0x80 }, true },
        { { 0xF4, 0x8F, 0xBF, 0xBF }, true },  // 10FFFF
        { { 0xF4, 0x90, 0x80, 0x80 }, false }, // 110000
        { { 0xF5, 0x80, 0x80, 0x80 }, false },
        { { 0xF8, 0x88, 0x80, 0x80, 0x80 }, false },       // 5-byte form
        { { 0xFC, 0x84, 0x80, 0x80, 0x80, 0x80 }, false }, // 6-byte form
        { { 0xFF }, false },
        // The length must be the one the first byte announces.
        { { 0xE2, 0x82 }, false },
        { { 0xE2 }, false },
        { { 0x41, 0x80 }, false },
        { { 0xC2, 0x80, 0x80 }, false },
    };
    for (const LegalCase& c : cases) {
        // The whole array is passed as one character, so a sequence followed by a surplus byte has
        // to be refused as well as one that is too short.
        EXPECT_EQ(IsLegalUtf8(c.bytes.data(), static_cast<int>(c.bytes.size())), c.legal)
            << Describe(c.bytes);
    }
}

TEST(IsLegalUtf8, RefusesLengthsOutsideOneToFourAndNull)
{
    // The byte itself is legal, so only the length can cause the first two refusals. The null call
    // uses a valid length, so there only the pointer can.
    const uint8_t ascii[] = { 0x41 };
    EXPECT_FALSE(IsLegalUtf8(ascii, 0));
    EXPECT_FALSE(IsLegalUtf8(ascii, -1));
    EXPECT_FALSE(IsLegalUtf8(nullptr, 1));
}

// --- ConvertUtf8ToUtf16 ---

struct Utf8ToUtf16Case {
    Bytes source;
    // Counts target elements, here UTF-16 units. A character outside the basic plane needs two of
    // them.
    size_t room;
    ConversionResult result;
    Units written;
    // Counts source elements up to where the cursor stopped, which is the first byte not
    // converted.
    size_t consumed;
};

TEST(ConvertUtf8ToUtf16, ConvertsAndStopsOnTheFirstUnconvertedByte)
{
    // Length is checked before legality. C0 at the very end asks for a second byte that is not
    // there and reports an exhausted source, though no byte could make it legal. With 42 behind
    // it, the same C0 is reported as illegal.
    const Utf8ToUtf16Case cases[] = {
        { {}, 8, CONVERSION_OK, {}, 0 },
        { { 0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC }, 8, CONVERSION_OK, { 0x41, 0xE9, 0x20AC }, 6 },
        { { 0xEF, 0xBF, 0xBF }, 8, CONVERSION_OK, { 0xFFFF }, 3 },
        { { 0xF0, 0x90, 0x80, 0x80 }, 8, CONVERSION_OK, { 0xD800, 0xDC00 }, 4 },
        { { 0xF0, 0x9F, 0x98, 0x80 }, 8, CONVERSION_OK, { 0xD83D, 0xDE00 }, 4 },
        { { 0xF4, 0x8F, 0xBF, 0xBF }, 8, CONVERSION_OK, { 0xDBFF, 0xDFFF }, 4 },
        // The source ends inside a character.
        { { 0x41, 0xC0 }, 8, CONVERSION_SOURCE_EXHAUSTED, { 0x41 }, 1 },
        { { 0x41, 0xE2, 0x82 }, 8, CONVERSION_SOURCE_EXHAUSTED, { 0x41 }, 1 },
        { { 0x41, 0xF0, 0x9F, 0x98 }, 8, CONVERSION_SOURCE_EXHAUSTED, { 0x41 }, 1 },
        // Illegal sequences leave the cursor on their first byte.
        { { 0x41, 0xC0, 0x42 }, 8, CONVERSION_SOURCE_ILLEGAL, { 0x41 }, 1 },
        { { 0xC0, 0x80 }, 8, CONVERSION_SOURCE_ILLEGAL, {}, 0 },
        { { 0x41, 0x80 }, 8, CONVERSION_SOURCE_ILLEGAL, { 0x41 }, 1 },
        { { 0xED, 0xA0, 0x80 }, 8, CONVERSION_SOURCE_ILLEGAL, {}, 0 },
        { { 0x41, 0xF4, 0x90, 0x80, 0x80 }, 8, CONVERSION_SOURCE_ILLEGAL, { 0x41 }, 1 },
        { { 0xF8, 0x88, 0x80, 0x80, 0x80 }, 8, CONVERSION_SOURCE_ILLEGAL, {}, 0 },
        { { 0xFC, 0x84, 0x80, 0x80, 0x80, 0x80 }, 8, CONVERSION_SOURCE_ILLEGAL, {}, 0 },
        // Without room for the whole character the cursor stays on its first byte.
        { { 0x41, 0x42 }, 0, CONVERSION_TARGET_EXHAUSTED, {}, 0 },
        { { 0x41, 0xE2, 0x82, 0xAC }, 1, CONVERSION_TARGET_EXHAUSTED, { 0x41 }, 1 },
        { { 0x41, 0xF0, 0x9F, 0x98, 0x80 }, 2, CONVERSION_TARGET_EXHAUSTED, { 0x41 }, 1 },
        { { 0x41, 0xF0, 0x9F, 0x98, 0x80 }, 3, CONVERSION_OK, { 0x41, 0xD83D, 0xDE00 }, 5 },
    };
    for (const Utf8ToUtf16Case& c : cases) {
        Units written;
        size_t consumed = 0;
        ConversionResult result = Convert<uint8_t, char16_t>(ConvertUtf8ToUtf16, c.source, c.room,
                                                         &written, &consumed);
        // Names the row in every failure below, since the loop gives all rows the same source
        // position.
        SCOPED_TRACE(Describe(c.source) + "room " + std::to_string(c.room));
        EXPECT_EQ(result, c.result);
        // Compared as hex text, so that a mismatch prints readable units.
        EXPECT_EQ(Describe(written), Describe(c.written));
        EXPECT_EQ(consumed, c.consumed);
    }
}

// --- ConvertUtf16ToUtf8 ---

struct Utf16ToUtf8Case {
    Units source;
    // Counts bytes here, so one unit can need up to three and a surrogate pair needs four.
    size_t room;
    ConversionResult result;
    Bytes written;
    size_t consumed;
};

TEST(ConvertUtf16ToUtf8, ConvertsAndStopsOnTheFirstUnconvertedUnit)
{
    // Whether a high surrogate is exhausted or illegal depends on what follows: as the last unit
    // its partner may still come, but before anything other than a low surrogate it is illegal.
    // The pair D83D DE00 stands for 1F600 and becomes the four bytes F0 9F 98 80. With room for
    // three it writes nothing and both of its units stay unread.
    const Utf16ToUtf8Case cases[] = {
        { {}, 8, CONVERSION_OK, {}, 0 },
        { { 0x41, 0x7F }, 8, CONVERSION_OK, { 0x41, 0x7F }, 2 },
        { { 0x80 }, 8, CONVERSION_OK, { 0xC2, 0x80 }, 1 },
        { { 0x7FF }, 8, CONVERSION_OK, { 0xDF, 0xBF }, 1 },
        { { 0x800 }, 8, CONVERSION_OK, { 0xE0, 0xA0, 0x80 }, 1 },
        { { 0x20AC }, 8, CONVERSION_OK, { 0xE2, 0x82, 0xAC }, 1 },
        { { 0xFFFF }, 8, CONVERSION_OK, { 0xEF, 0xBF, 0xBF }, 1 },
        { { 0xD800, 0xDC00 }, 8, CONVERSION_OK, { 0xF0, 0x90, 0x80, 0x80 }, 2 },
        { { 0xD83D, 0xDE00 }, 8, CONVERSION_OK, { 0xF0, 0x9F, 0x98, 0x80 }, 2 },
        { { 0xDBFF, 0xDFFF }, 8, CONVERSION_OK, { 0xF4, 0x8F, 0xBF, 0xBF }, 2 },
        // A high surrogate as the last unit: the source ends inside a character.
        { { 0xD800 }, 8, CONVERSION_SOURCE_EXHAUSTED, {}, 0 },
        { { 0x41, 0xDBFF }, 8, CONVERSION_SOURCE_EXHAUSTED, { 0x41 }, 1 },
        // Unpaired surrogates.
        { { 0xD800, 0x41 }, 8, CONVERSION_SOURCE_ILLEGAL, {}, 0 },
        { { 0x41, 0xD800, 0xD800 }, 8, CONVERSION_SOURCE_ILLEGAL, { 0x41 }, 1 },
        { { 0xDC00 }, 8, CONVERSION_SOURCE_ILLEGAL, {}, 0 },
        { { 0x41, 0xDE00, 0xD83D }, 8, CONVERSION_SOURCE_ILLEGAL, { 0x41 }, 1 },
        // Without room for the whole character nothing of it is written.
        { { 0x41 }, 0, CONVERSION_TARGET_EXHAUSTED, {}, 0 },
        { { 0x41, 0xE9 }, 2, CONVERSION_TARGET_EXHAUSTED, { 0x41 }, 1 },
        { { 0x41, 0x20AC }, 3, CONVERSION_TARGET_EXHAUSTED, { 0x41 }, 1 },
        { { 0xD83D, 0xDE00 }, 3, CONVERSION_TARGET_EXHAUSTED, {}, 0 },
        { { 0xD83D, 0xDE00 }, 4, CONVERSION_OK, { 0xF0, 0x9F, 0x98, 0x80 }, 2 },
    };
    for (const Utf16ToUtf8Case& c : cases) {
        Bytes written;
        size_t consumed = 0;
        ConversionResult result = Convert<char16_t, uint8_t>(ConvertUtf16ToUtf8, c.source, c.room,
                                                         &written, &consumed);
        SCOPED_TRACE(Describe(c.source) + "room " + std::to_string(c.room));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Describe(written), Describe(c.written));
        EXPECT_EQ(consumed, c.consumed);
    }
}

// --- ConvertUtf8ToUtf32 ---

struct Utf8ToUtf32Case {
    Bytes source;
    // Counts whole characters here, as each takes one 32-bit value whatever its length in UTF-8.
    size_t room;
    ConversionResult result;
    Values written;
    size_t consumed;
};

TEST(ConvertUtf8ToUtf32, DecodesScalarValuesAndRefusesTheRest)
{
    // With room for one value the 41 uses it up, and the cursor waits on F0 at index 1, not
    // somewhere inside the four bytes.
    const Utf8ToUtf32Case cases[] = {
        { { 0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80 }, 8, CONVERSION_OK,
          { 0x41, 0xE9, 0x20AC, 0x1F600 }, 10 },
        { { 0xF4, 0x8F, 0xBF, 0xBF }, 8, CONVERSION_OK, { 0x10FFFF }, 4 },
        { { 0xF4, 0x90, 0x80, 0x80 }, 8, CONVERSION_SOURCE_ILLEGAL, {}, 0 },
        { { 0xC0, 0x80 }, 8, CONVERSION_SOURCE_ILLEGAL, {}, 0 },
        { { 0x41, 0xED, 0xA0, 0x80 }, 8, CONVERSION_SOURCE_ILLEGAL, { 0x41 }, 1 },
        { { 0xF8, 0x88, 0x80, 0x80, 0x80 }, 8, CONVERSION_SOURCE_ILLEGAL, {}, 0 },
        { { 0x41, 0xE2, 0x82 }, 8, CONVERSION_SOURCE_EXHAUSTED, { 0x41 }, 1 },
        { { 0x41, 0xF0, 0x9F, 0x98, 0x80 }, 1, CONVERSION_TARGET_EXHAUSTED, { 0x41 }, 1 },
        { { 0x41 }, 0, CONVERSION_TARGET_EXHAUSTED, {}, 0 },
    };
    for (const Utf8ToUtf32Case& c : cases) {
        Values written;
        size_t consumed = 0;
        ConversionResult result = Convert<uint8_t, char32_t>(ConvertUtf8ToUtf32, c.source, c.room,
                                                         &written, &consumed);
        SCOPED_TRACE(Describe(c.source) + "room " + std::to_string(c.room));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(consumed, c.consumed);
    }
}

// Every scalar value goes to UTF-8 and back to UTF-16 and UTF-32 unchanged, and takes as many
// bytes as its size class says.
TEST(UtfConverters, RoundTripEveryScalarValue)
{
    Units wide;
    Values values;
    size_t expectedBytes = 0;
    for (char32_t ch = 0; ch <= 0x10FFFF; ++ch) {
        // Surrogates are no scalar values, and the strict converters refuse them when they stand
        // alone.
        if (ch >= 0xD800 && ch <= 0xDFFF)
            continue;
        values.push_back(ch);
        if (ch <= 0xFFFF) {
            wide.push_back(static_cast<char16_t>(ch));
        } else {
            // Splits the value into a pair. For 1F600 the offset is F600; its upper bits give 3D
            // and so D83D, its lower ten bits give 200 and so DE00.
            wide.push_back(static_cast<char16_t>(0xD800 + ((ch - 0x10000) >> 10)));
            wide.push_back(static_cast<char16_t>(0xDC00 + ((ch - 0x10000) & 0x3FF)));
        }
        // Adds up to 128 single bytes, 1920 characters of two, 61440 of three and 1048576 of four,
        // together 4382592 bytes.
        expectedBytes += ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
    }

    Bytes utf8;
    size_t consumed = 0;
    // The room is exactly the expected size, so one byte too many would end in an exhausted
    // target. The extra parentheses keep the comma between the template arguments from splitting
    // the macro's arguments.
    ASSERT_EQ((Convert<char16_t, uint8_t>(ConvertUtf16ToUtf8, wide, expectedBytes, &utf8, &consumed)),
              CONVERSION_OK);
    EXPECT_EQ(utf8.size(), expectedBytes);
    EXPECT_EQ(consumed, wide.size());

    Units backToWide;
    // Feeds the UTF-8 from the first step back in, which is why that step had to stop the test on
    // failure.
    ASSERT_EQ((Convert<uint8_t, char16_t>(ConvertUtf8ToUtf16, utf8, wide.size(), &backToWide, &consumed)),
              CONVERSION_OK);
    EXPECT_TRUE(backToWide == wide);
    EXPECT_EQ(consumed, utf8.size());

    Values backToValues;
    ASSERT_EQ((Convert<uint8_t, char32_t>(ConvertUtf8ToUtf32, utf8, values.size(), &backToValues, &consumed)),
              CONVERSION_OK);
    EXPECT_TRUE(backToValues == values);
}

// --- The rings ---

TEST(Utf8ToWide, ConvertsAText)
{
    // One character for each UTF-8 length from one to four bytes. They make five units, as the
    // last becomes a surrogate pair.
    EXPECT_EQ(WideText(Utf8ToWide("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")),
              WideText(u"A\u00E9\u20AC\U0001F600"));
}

TEST(Utf8ToWide, GivesTheEmptyTextForNullEmptyAndIllegalInput)
{
    EXPECT_EQ(WideText(Utf8ToWide(nullptr)), u"");
    EXPECT_EQ(WideText(Utf8ToWide("")), u"");
    // The B makes the C0 an illegal sequence, and then even the A already converted is dropped.
    // The literal is split because B would be read as a hex digit.
    EXPECT_EQ(WideText(Utf8ToWide("A\xC0" "B")), u"");
    EXPECT_EQ(WideText(Utf8ToWide("ok\xED\xA0\x80")), u"");
}

TEST(Utf8ToWide, KeepsWhatWasConvertedBeforeACutCharacter)
{
    // With nothing after it the C0 counts as a cut character and not as an illegal one, so the
    // text before it is kept.
    EXPECT_EQ(WideText(Utf8ToWide("A\xC0")), u"A");
    EXPECT_EQ(WideText(Utf8ToWide("AB\xF0\x9F\x98")), u"AB");
}

TEST(Utf8ToWide, ConvertsAtMost2046Units)
{
    std::string text(3000, 'x');
    // Copied at once into a string, since the returned buffer belongs to the ring.
    std::u16string result = Utf8ToWide(text.c_str());
    EXPECT_EQ(result, std::u16string(2046, u'x'));

    // A surrogate pair that does not fit whole is left out.
    text = std::string(2045, 'x') + "\xF0\x9F\x98\x80";
    // 2045 units and a pair would make 2047, one over the limit. Dropping the whole pair avoids
    // ending on half of it.
    EXPECT_EQ(WideText(Utf8ToWide(text.c_str())), std::u16string(2045, u'x'));
}

TEST(Utf8ToWide, ReadsAtMost2047Bytes)
{
    // The euro sign would fit as unit 2046, but its last byte lies past the first 2047 bytes.
    std::string text = std::string(2045, 'x') + "\xE2\x82\xAC";
    // The text has 2048 bytes. Cut after 2047 it ends inside the euro sign, which is then treated
    // like any cut character and left off.
    EXPECT_EQ(WideText(Utf8ToWide(text.c_str())), std::u16string(2045, u'x'));

    text = std::string(2044, 'x') + "\xE2\x82\xAC";
    // 2044 and 3 bytes are exactly 2047, so the euro sign is read whole.
    EXPECT_EQ(WideText(Utf8ToWide(text.c_str())), std::u16string(2044, u'x') + u"\u20AC");

    // An illegal byte beyond the limit is never looked at.
    text = std::string(2500, 'x') + "\xC0";
    // The result stops at 2046 units, and the C0 at byte 2500 cannot turn it into the empty text.
    EXPECT_EQ(WideText(Utf8ToWide(text.c_str())), std::u16string(2046, u'x'));
}

TEST(Utf8ToWide, KeepsEachResultThroughTheNextThreeCalls)
{
    // Keeps the raw pointers and compares only after all four calls, so a ring with fewer buffers
    // would show overwritten texts.
    const char16_t* results[4];
    const char* texts[4] = { "one", "two", "three", "four" };
    for (int i = 0; i < 4; ++i)
        results[i] = Utf8ToWide(texts[i]);
    EXPECT_EQ(WideText(results[0]), u"one");
    EXPECT_EQ(WideText(results[1]), u"two");
    EXPECT_EQ(WideText(results[2]), u"three");
    EXPECT_EQ(WideText(results[3]), u"four");
    // The fifth call reuses the first buffer.
    EXPECT_EQ(Utf8ToWide("five"), results[0]);
    // The old pointer now reads the new text. A caller that needs a result for longer has to copy
    // it.
    EXPECT_EQ(WideText(results[0]), u"five");
}

TEST(Utf8ToWide, GivesEachThreadItsOwnRing)
{
    const char16_t* mine = Utf8ToWide("main thread");
    std::thread worker([] {
        // Eight calls go twice round a ring of four, so a shared ring would have overwritten the
        // main thread's text.
        for (int i = 0; i < 8; ++i)
            Utf8ToWide("worker thread");
    });
    worker.join();
    EXPECT_EQ(WideText(mine), u"main thread");
}

TEST(WideToUtf8, ConvertsAText)
{
    EXPECT_STREQ(WideToUtf8(u"A\u00E9\u20AC\U0001F600"), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(WideToUtf8, GivesTheEmptyTextForNullEmptyAndIllegalInput)
{
    // The high surrogate is followed by an ordinary letter and not by its partner, which makes the
    // text illegal and the whole result empty.
    const char16_t highThenAscii[] = { 0xD800, 0x41, 0 };
    // The A before the stray low surrogate is converted first and still has to vanish from the
    // result.
    const char16_t loneLow[] = { 0x41, 0xDC00, 0x42, 0 };
    EXPECT_STREQ(WideToUtf8(nullptr), "");
    EXPECT_STREQ(WideToUtf8(u""), "");
    EXPECT_STREQ(WideToUtf8(highThenAscii), "");
    EXPECT_STREQ(WideToUtf8(loneLow), "");
}

TEST(WideToUtf8, KeepsWhatWasConvertedBeforeATrailingHighSurrogate)
{
    // The zero ends the text, so D83D is its last unit. That is a cut pair and not an illegal one,
    // and the A is kept.
    const char16_t text[] = { 0x41, 0xD83D, 0 };
    EXPECT_STREQ(WideToUtf8(text), "A");
}

TEST(WideToUtf8, ConvertsAtMost2046Bytes)
{
    std::u16string text(3000, u'x');
    // The limit counts bytes of output, so a text of longer characters ends after fewer of them.
    EXPECT_EQ(std::string(WideToUtf8(text.c_str())), std::string(2046, 'x'));

    // A two-byte character that does not fit whole is left out.
    text = std::u16string(2045, u'x') + u"\u00E9";
    // 2045 and 2 bytes would make 2047. The é is left out whole, so the result stays valid UTF-8.
    EXPECT_EQ(std::string(WideToUtf8(text.c_str())), std::string(2045, 'x'));
}

TEST(WideToUtf8, KeepsEachResultThroughTheNextThreeCalls)
{
    const char* results[4];
    const char16_t* texts[4] = { u"one", u"two", u"three", u"four" };
    for (int i = 0; i < 4; ++i)
        results[i] = WideToUtf8(texts[i]);
    EXPECT_STREQ(results[0], "one");
    EXPECT_STREQ(results[1], "two");
    EXPECT_STREQ(results[2], "three");
    EXPECT_STREQ(results[3], "four");
    // The fifth call returns the first buffer again, so from here on results[0] no longer reads
    // "one".
    EXPECT_EQ(WideToUtf8(u"five"), results[0]);
}

TEST(WideToUtf8, GivesEachThreadItsOwnRing)
{
    // Held across the worker's eight calls, two rounds of a ring of four, to show that the worker
    // writes to other buffers.
    const char* mine = WideToUtf8(u"main thread");
    std::thread worker([] {
        for (int i = 0; i < 8; ++i)
            WideToUtf8(u"worker thread");
    });
    worker.join();
    EXPECT_STREQ(mine, "main thread");
}

// --- IsConvertibleUtf8 ---

TEST(IsConvertibleUtf8, AcceptsOnlyTextsThatConvertWhole)
{
    struct Case {
        const char* text;
        bool convertible;
    };
    // Stricter than Utf8ToWide, which keeps the part before a cut sequence: here a cut end makes
    // the whole text unfit. Null is refused too, while the empty text is accepted.
    const Case cases[] = {
        { "", true },
        { "plain.txt", true },
        { "caf\xC3\xA9/\xE2\x82\xAC\xF0\x9F\x98\x80", true },
        { nullptr, false },
        { "name\xC0", false },            // cut sequence
        { "name\xE2\x82", false },        // cut sequence
        { "a\xC0\x80" "b", false },       // overlong
        { "a\xED\xA0\x80" "b", false },   // surrogate
        { "a\xF4\x90\x80\x80", false },   // above U+10FFFF
        { "a\xFF" "b", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsConvertibleUtf8(c.text), c.convertible) << (c.text ? c.text : "(null)");
}

TEST(IsConvertibleUtf8, LooksAtTheWholeOfALongText)
{
    // Many four-byte characters cross every internal piece boundary, including mid-pair.
    std::string text = "x";
    // The single x shifts every four-byte character to an odd offset: they start at bytes 1, 5, 9
    // and so on. Pieces of an even size therefore always cut one of them.
    for (int i = 0; i < 3000; ++i)
        text += "\xF0\x9F\x98\x80";
    EXPECT_TRUE(IsConvertibleUtf8(text.c_str()));

    // The bad byte stands at offset 12001, far beyond the 2047 bytes that Utf8ToWide reads, so the
    // check cannot rest on one such call.
    text += "\xC0";
    EXPECT_FALSE(IsConvertibleUtf8(text.c_str()));
}

// --- Utf8PreviousCharStart ---

TEST(Utf8PreviousCharStart, StepsBackOverContinuationBytes)
{
    struct Case {
        const char* text;
        int index;
        int expected;
    };
    // Index and result are byte offsets. From 4 in the first row the search passes AC and 82 and
    // stops on E2 at 1. Bytes that cannot start a character are passed like continuation bytes, so
    // in the C0 row it runs on to the A at 0. Index 0 stays 0.
    const Case cases[] = {
        { "A\xE2\x82\xAC", 4, 1 },
        { "A\xE2\x82\xAC", 0, 0 },
        { "A\xE2\x82\xAC", 1, 0 },
        { "A\xE2\x82\xAC", 3, 1 },         // from inside the character
        { "AB", 2, 1 },
        { "A\xC3\xA9" "B", 3, 1 },
        { "A\xF0\x9F\x98\x80", 5, 1 },
        { "\x80\x80", 2, 0 },              // no start found: the beginning
        { "A\xC0\x80", 3, 0 },             // C0 never starts a character
        { "A\xF5\x80", 3, 0 },             // neither does F5
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8PreviousCharStart(c.index, c.text), c.expected) << "index " << c.index;
}

TEST(Utf8NextCharEnd, StepsOverWholeCharactersAndMeetsThePreviousStartsOnTheWayBack)
{
    struct Case {
        const char* text;
        int index;
        int expected;
    };
    // The result is the offset just past the character at the index, along with any stray bytes
    // behind it. At the end of the text the index is returned unchanged, so the terminator is
    // never stepped over.
    const Case cases[] = {
        { "A\xE2\x82\xAC", 1, 4 },
        { "A\xE2\x82\xAC", 0, 1 },
        { "A\xE2\x82\xAC", 4, 4 },         // at the end
        { "\xC3\xA9" "B", 0, 2 },
        { "\xE4\xB8\xAD" "x", 0, 3 },
        { "A\xF0\x9F\x98\x80", 1, 5 },
        { "\xC0\x80" "A", 0, 2 },            // bytes that start nothing go with the one before
        { "", 0, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8NextCharEnd(c.index, c.text), c.expected) << "index " << c.index;

    // Forwards and backwards the boundaries are the same, whatever bytes the text holds.
    const char* text = "a\xC3\xA9\xE4\xB8\xAD\x80z\xFF\xF0\x9F\x98\x80";
    // The first boundaries are 0, 1, 3 and 7: the stray 80 at offset 6 goes with the three-byte
    // character that starts at 3.
    std::vector<int> forwards { 0 };
    // Ends only because each call moves forward by at least one byte until the terminator is
    // reached.
    for (int i = 0; text[i] != 0;) {
        i = Utf8NextCharEnd(i, text);
        forwards.push_back(i);
    }
    std::vector<int> backwards { static_cast<int>(std::strlen(text)) };
    // Needs each step to go back by at least one byte. It ends once 0 itself has been added, which
    // matches the 0 that the forward list starts with.
    while (backwards.back() > 0)
        backwards.push_back(Utf8PreviousCharStart(backwards.back(), text));
    // Collected from the end to the start, so the order is turned round before the lists are
    // compared.
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(forwards, backwards);
}

} // namespace
