// SVG numbers and the tokens of path data: where a number ends, what reads as 0, what is kept.
#include "lib_kavo/import/svgtokens.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// An empty token marks the end of the text, so the loop tests the token and not the position.
// Separators after the last token must be passed over too, which the check of p against end makes
// sure of.
std::vector<std::string> Tokens(const std::string& text)
{
    std::vector<std::string> tokens;
    const char* p = text.data();
    const char* end = p + text.size();
    std::string token;
    for (p = SvgNextToken(p, end, token); !token.empty(); p = SvgNextToken(p, end, token))
        tokens.push_back(token);
    EXPECT_EQ(p, end);
    return tokens;
}

} // namespace

TEST(SvgTokens, NumbersEndAtASignThatDoesNotFollowAnExponentAndLettersStandAlone)
{
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    // A sign starts a new number unless it follows an exponent letter: "10-5" is two tokens and
    // "1e-5" is one. A second dot or a doubled sign does not split, so "0.5.5" and "--5" stay
    // whole.
    const Case cases[] = {
        {"1e-5", {"1e-5"}},
        {"1E+5 2", {"1E+5", "2"}},
        {"10-5", {"10", "-5"}},
        {"0.5.5", {"0.5.5"}},
        {"M10,20L5 5", {"M", "10", "20", "L", "5", "5"}},
        {"  ,, -3,+4z", {"-3", "+4", "z"}},
        {"--5", {"--5"}},
        {"\t\r\nA", {"A"}},
        {"", {}},
        {" , ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST(SvgTokens, ALongNumberKeepsItsFirst63CharactersAndIsOneToken)
{
    const std::string digits(100, '7');
    const std::vector<std::string> tokens = Tokens(digits + " 1");
    // The digits past the limit are skipped. If they came back as a further token, one long number
    // would count as two coordinates.
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0], std::string(kSvgTokenLength, '7'));
    EXPECT_EQ(tokens[1], "1");
    EXPECT_TRUE(SvgIsCommandToken("M"));
    // The letter e belongs to exponents, so it is not taken for a command.
    EXPECT_FALSE(SvgIsCommandToken("e"));
    EXPECT_FALSE(SvgIsCommandToken("12"));
}

TEST(SvgTokens, NumbersReadAsFarAsTheyGoAndOutOfRangeOrNonFiniteOnesReadAsZero)
{
    struct Case {
        const char* text;
        float value;
        size_t consumed;
    };
    // A number that is refused is still consumed, so reading can go on behind it, while text
    // without a number consumes nothing. "1e" stops before the letter. The limit of 1e9 must be
    // tested before narrowing, since 1000000001 as a float equals 1e9.
    const Case cases[] = {
        {"  +3.5px", 3.5f, 6},
        {"-.5e1", -5.0f, 5},
        {".5", 0.5f, 2},
        {"12abc", 12.0f, 2},
        {"1e", 1.0f, 1},
        {"-1e9", -1e9f, 4},
        {"1000000001", 0.0f, 10},
        {"2e9", 0.0f, 3},
        {"1e400", 0.0f, 5},
        {"-1e-400", 0.0f, 7},
        {"nan", 0.0f, 3},
        {"inf", 0.0f, 3},
        {"abc", 0.0f, 0},
        {"-", 0.0f, 0},
        {"+-1", 0.0f, 0},
        {"", 0.0f, 0},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        const char* after = nullptr;
        EXPECT_EQ(SvgReadNumber(text.data(), text.data() + text.size(), &after), c.value) << c.text;
        EXPECT_EQ(static_cast<size_t>(after - text.data()), c.consumed) << c.text;
    }
}
