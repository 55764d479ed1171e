// The token reader of Illustrator and EPS files and its bounded number scan.
#include "lib_kavo/import/epstokens.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/streams/qv_memstream.h"

namespace {

// Reads the text to its end. The length is passed along with the data, so a zero byte inside the
// text reaches the reader instead of ending it.
std::vector<std::string> Tokens(const std::string& text)
{
    QV_MemReader stream(text.data(), static_cast<int32_t>(text.size()));
    PostScriptSource source(stream);
    std::vector<std::string> tokens;
    std::string token;
    while (ReadPostScriptToken(source, token))
        tokens.push_back(token);
    // The end stays the end.
    EXPECT_FALSE(ReadPostScriptToken(source, token));
    // At the end the reader must also empty the caller's string, or the last token could be taken
    // for a new one.
    EXPECT_TRUE(token.empty());
    return tokens;
}

} // namespace

TEST(PostScriptTokens, EndAtWhiteSpaceAfterALetterOutsideParenthesesAndComments)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> tokens;
    };
    const std::string x255(255, 'x');
    // Blanks between numbers do not end a token, so an operator arrives together with its
    // operands: 100 200 m is one token. Of a long token only the first 255 characters are kept,
    // the % of a comment included, but the rest is still consumed, so that 1 w follows cleanly.
    // The 400 line ends show that skipped white space does not use up that room. The string with
    // the zero byte needs its explicit length of 5, or it would be cut after 1 w.
    const Case cases[] = {
        {"operands and operator", "100 200 m\n", {"100 200 m"}},
        {"one after the other", "0.5 g 1 w\n*u\n*U", {"0.5 g", "1 w", "*u", "*U"}},
        {"parenthesised part kept", "(a b) show\n1 w", {"(a b) show", "1 w"}},
        {"a % inside parentheses is text", "(100% b) show\n", {"(100% b) show"}},
        {"a comment runs to the line end", "%%BoundingBox: 0 0 612 792\n0 0 m", {"%%BoundingBox: 0 0 612 792", "0 0 m"}},
        {"carriage returns end comments", "%%EndProlog\r%%BeginSetup\r\n", {"%%EndProlog", "%%BeginSetup"}},
        {"a comment after operands", "100 % note m\n200 m\n", {"100 % note m", "200 m"}},
        {"white space before a token", "\n\n \t  f\n", {"f"}},
        {"white space before does not count", std::string(400, '\n') + "1 w", {"1 w"}},
        {"the last token needs no line end", "0 0 m\nf", {"0 0 m", "f"}},
        {"a long token keeps its first 255", std::string(300, 'x') + " 1 w", {x255, "1 w"}},
        {"a long comment keeps its first 255", "%" + std::string(300, 'x') + "\nf", {"%" + x255.substr(1), "f"}},
        {"an unclosed parenthesis takes the rest", "(abc def\n0 0 m\nf\n", {"(abc def\n0 0 m\nf"}},
        {"a zero byte is white space", std::string("1 w\0f", 5), {"1 w", "f"}},
        {"nothing", "", {}},
        {"only white space", " \n\t\r\n ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.what;
}

TEST(PostScriptTokens, NumbersAreScannedAsFarAsTheyGoAndBadOnesLeaveTheValue)
{
    struct Case {
        const char* what;
        std::string text;
        int32_t count;
        int32_t read;
        std::vector<float> values;  // 7 marks a value left as it was
    };
    // The count returned is of numbers passed over, not of values stored: nan inf -inf 4 gives 4
    // although only the last is written. A word or a lone sign ends the scan, and the rest keep
    // their 7. The limit of 1e9 has to be tested before the value becomes a float, since
    // -1000000001 would round to -1e9 and pass.
    const Case cases[] = {
        {"two of an operator", "10 20 m", 2, 2, {10, 20}},
        {"signs, fractions, exponents", "-1.5 +2 .5 1e2 3. -0", 6, 6, {-1.5f, 2, 0.5f, 100, 3, 0}},
        {"no separator needed after a number", "1-2", 2, 2, {1, -2}},
        {"stops at the first word", "1 abc 2", 3, 1, {1, 7, 7}},
        {"fewer than asked", "5 k", 4, 1, {5, 7, 7, 7}},
        {"not finite", "nan inf -inf 4", 4, 4, {7, 7, 7, 4}},
        {"out of the double's range", "1e999 -1e999 3", 3, 3, {7, 7, 3}},
        {"beyond 1e9", "2e9 -1000000001 1e9", 3, 3, {7, 7, 1e9f}},
        {"three hundred digits", std::string(300, '9') + " 1", 2, 2, {7, 1}},
        {"a sign alone", "- 1", 2, 0, {7, 7}},
        {"two signs", "+-1", 1, 0, {7}},
        {"nothing", "", 2, 0, {7, 7}},
    };
    for (const Case& c : cases) {
        std::vector<float> values(static_cast<size_t>(c.count), 7.0f);
        EXPECT_EQ(ScanPostScriptNumbers(c.text, 0, values.data(), c.count), c.read) << c.what;
        EXPECT_EQ(values, c.values) << c.what;
    }
}

TEST(PostScriptTokens, TheScanStopsAtTheEndOfTheTextItIsGiven)
{
    // The digits run on past the text's end in memory; only the text's own are read.
    const std::string digits = "12345";
    const std::string text(digits.data(), 2);
    float value = 0;
    EXPECT_EQ(ScanPostScriptNumbers(text, 0, &value, 1), 1);
    EXPECT_EQ(value, 12.0f);
    EXPECT_EQ(ScanPostScriptNumbers(text, 5, &value, 1), 0) << "a start past the end reads nothing";
    // Position 14 is the blank right after the colon, so the scan also has to skip white space
    // before the first number.
    EXPECT_EQ(ScanPostScriptNumbers("%%BoundingBox: 4", 14, &value, 1), 1);
    EXPECT_EQ(value, 4.0f);
}
