// The OBJ line and token layer: lines of any length, finite numbers, clamped and relative
// indices, corners.
#include "platform/brevik/bobjtext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The lines of text, read in pieces of at most piece bytes.
std::vector<std::string> Lines(const std::string& text, std::size_t piece)
{
    // Position in the text, kept between calls: each call hands out the next piece, and a return
    // of 0 tells the reader that the text has ended.
    std::size_t at = 0;
    std::vector<std::string> lines;
    BObjText::ForEachLine(
        [&](char* buffer, std::size_t size) {
            // A piece is limited by the reader's buffer, by the wanted piece size and by what is
            // left of the text.
            std::size_t n = std::min({size, piece, text.size() - at});
            std::memcpy(buffer, text.data() + at, n);
            at += n;
            return static_cast<long>(n);
        },
        [&lines](std::string& line) { lines.push_back(line); });
    return lines;
}

} // namespace

TEST(BObjText, LinesSplitAtCarriageReturnsAndLineFeedsWhateverTheirLength)
{
    const std::string longLine(200000, 'x');
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // Each carriage return and each line feed ends a line by itself, so "a\r\nb" has an empty line
    // in the middle. A terminator at the very end starts no further line, and a last line without
    // one is still delivered.
    const std::vector<Case> cases = {
        {"", {}},
        {"v 1 2 3", {"v 1 2 3"}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb", {"a", "", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"\n\n", {"", ""}},
        {"# " + longLine + "\nf 1 2 3", {"# " + longLine, "f 1 2 3"}},
    };
    for (const Case& c : cases) {
        // Pieces of 1 and 3 bytes split line ends and the long line across many reads; the largest
        // exceeds every text here, leaving the reader's buffer as the limit.
        for (std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(1) << 20})
            EXPECT_EQ(Lines(c.text, piece), c.lines) << c.text.substr(0, 20) << " in pieces of " << piece;
    }
}

TEST(BObjText, NumbersAreFiniteFloatsInTheCLocale)
{
    struct Case {
        const char* text;
        bool read;
        float value;
        std::size_t used;
    };
    // A value too small for a float, 1e-60, becomes 0 and counts as read, while 1e60 is refused
    // because it would be infinite. In "1,5" the comma ends the number after one character,
    // whatever decimal sign the user's locale has.
    const Case cases[] = {
        {"1.5 2", true, 1.5f, 3}, {"-2e3", true, -2000.0f, 4}, {"+0.25", true, 0.25f, 5}, {"1e-60", true, 0.0f, 5},
        {"1e60", false, 0, 0},    {"-1e60", false, 0, 0},      {"nan", false, 0, 0},    {"inf", false, 0, 0},
        {"+-1", false, 0, 0},     {"1,5", true, 1.0f, 1},      {"x", false, 0, 0},      {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        const char* at = c.text;
        float value = -7;
        EXPECT_EQ(BObjText::ParseFloat(at, c.text + std::strlen(c.text), value), c.read) << c.text;
        if (c.read) {
            EXPECT_FLOAT_EQ(value, c.value) << c.text;
            // The position moves just past the number, so the caller can go on reading from there.
            EXPECT_EQ(static_cast<std::size_t>(at - c.text), c.used) << c.text;
        }
    }
    float values[3] = {0, 0, 0};
    // Reading stops at the first token that isn't a finite number, so the 4 behind nan isn't
    // reached and the answer is 2.
    EXPECT_EQ(BObjText::ParseFloats(" 1\t2  nan 4", values, 3), 2);
}

TEST(BObjText, IndicesAreClampedAndResolvedAgainstWhatWasRead)
{
    int64_t value = 0;
    EXPECT_TRUE(BObjText::ParseIndex("99999999999999999999999", value));
    // The number is too long for 64 bits; it is clamped to something huge instead of wrapping to a
    // plausible index.
    EXPECT_GE(value, int64_t(1) << 40);
    EXPECT_TRUE(BObjText::ParseIndex("-12/3", value));
    // Reading ends at the slash, which leaves the rest of a corner to its caller.
    EXPECT_EQ(value, -12);
    EXPECT_FALSE(BObjText::ParseIndex("/3", value));
    EXPECT_FALSE(BObjText::ParseIndex("-", value));

    struct Case {
        int64_t index;
        int32_t readSoFar;
        int32_t listIndex;
    };
    // File indices count from 1, list indices from 0. Negative ones count back from the elements
    // read so far: with 8 read, -1 gives 7 and -8 gives 0, while -9 falls before the start. A
    // positive index may point ahead, so 99 gives 98 although only 8 are read. Zero and values
    // beyond 32 bits are broken.
    const Case cases[] = {
        {1, 0, 0},   {8, 8, 7},   {99, 8, 98}, {-1, 8, 7},
        {-8, 8, 0},  {-9, 8, BObjText::kBrokenIndex},
        {0, 8, BObjText::kBrokenIndex}, {int64_t(1) << 40, 8, BObjText::kBrokenIndex},
        {-(int64_t(1) << 40), 8, BObjText::kBrokenIndex},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BObjText::ListIndex(c.index, c.readSoFar), c.listIndex) << c.index << " of " << c.readSoFar;
}

TEST(BObjText, CornersSplitIntoVertexTextureAndNormal)
{
    struct Case {
        const char* token;
        bool read;
        int64_t point;
        bool hasTexture;
        int64_t texture;
        bool hasNormal;
        int64_t normal;
    };
    // Only the vertex index is required. An empty place between or after slashes means that the
    // index is absent, not that the corner is bad.
    const Case cases[] = {
        {"3", true, 3, false, 0, false, 0},   {"3/4", true, 3, true, 4, false, 0},
        {"3//5", true, 3, false, 0, true, 5}, {"3/4/5", true, 3, true, 4, true, 5},
        {"-1/-2/-3", true, -1, true, -2, true, -3}, {"3/", true, 3, false, 0, false, 0},
        {"3//", true, 3, false, 0, false, 0}, {"/1/1", false, 0, false, 0, false, 0},
        {"x/1", false, 0, false, 0, false, 0},
    };
    for (const Case& c : cases) {
        BObjText::Corner corner;
        ASSERT_EQ(BObjText::ParseCorner(c.token, corner), c.read) << c.token;
        // After a refused token nothing is promised about the corner, so its fields aren't
        // compared.
        if (!c.read)
            continue;
        EXPECT_EQ(corner.point, c.point) << c.token;
        EXPECT_EQ(corner.hasTexture, c.hasTexture) << c.token;
        EXPECT_EQ(corner.hasNormal, c.hasNormal) << c.token;
        // An absent index reads as 0, which no valid one can be, as they count from 1 or back from
        // -1.
        EXPECT_EQ(corner.texture, c.texture) << c.token;
        EXPECT_EQ(corner.normal, c.normal) << c.token;
    }
}

TEST(BObjText, KeywordsAndTokens)
{
    std::string_view keyword, arguments;
    BObjText::SplitLine("  usemtl   red paint  ", keyword, arguments);
    EXPECT_EQ(keyword, "usemtl");
    // Spaces around the arguments are dropped, but the one inside stays, so names may contain
    // spaces.
    EXPECT_EQ(arguments, "red paint");
    BObjText::SplitLine("f", keyword, arguments);
    // A keyword with no arguments behind it gives an empty keyword.
    EXPECT_TRUE(keyword.empty());
    std::string_view text = "1/2/3   4 5";
    // Each call cuts the token and the spaces around it off the front of text, so the view itself
    // is the reading position.
    EXPECT_EQ(BObjText::NextToken(text), "1/2/3");
    EXPECT_EQ(BObjText::NextToken(text), "4");
    EXPECT_EQ(BObjText::NextToken(text), "5");
    EXPECT_TRUE(text.empty());
}
