/*
 * Checks a string class: building, copying, appending, formatting, searching, cutting, comparing
 * and number parsing. The tests compare contents through c_str and lean on edge cases, such as
 * null, lengths that don't fit and text taken from the string itself. Number parsing is strict and
 * leaves its output alone on failure.
 */
#include "platform/brevik/bstring.h"

#include <gtest/gtest.h>

#include <string>

TEST(BString, AnEmptyTextAndOneFromAWholeCText)
{
    BString empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_STREQ(BString("abc", BString::kWholeText).c_str(), "abc");
    // Any negative length tested here means the whole text, not only the named constant.
    EXPECT_STREQ(BString("abc", -101).c_str(), "abc");
    EXPECT_STREQ(BString("abcdef", 3).c_str(), "abc");
    // A length beyond the end stops at the terminating zero.
    EXPECT_STREQ(BString("ab", 10).c_str(), "ab");
    EXPECT_STREQ(BString(nullptr).c_str(), "");
}

TEST(BString, ACopySharesNothingAWriteChanges)
{
    BString original("shared");
    BString copy(original);
    copy.Append("!");
    BString assigned;
    assigned = original;
    assigned = 'x';
    // Neither the append to the copy nor the new value of the assigned string may reach the
    // original.
    EXPECT_STREQ(original.c_str(), "shared");
    EXPECT_STREQ(copy.c_str(), "shared!");
    EXPECT_STREQ(assigned.c_str(), "x");
    EXPECT_NE(copy.c_str(), original.c_str());
}

TEST(BString, AssignsAndAppendsTextsAndNumbers)
{
    BString text;
    text = "ab";
    text.Append("cd").append(BString("ef")).Append('g');
    text << -42;
    EXPECT_STREQ(text.c_str(), "abcdefg-42");
    // The source lies inside the string's own buffer, so it must be read before that buffer is
    // released or overwritten.
    text = text.c_str() + 2; // a piece of itself
    EXPECT_STREQ(text.c_str(), "cdefg-42");
    // The text doubles while it is its own source; growing the buffer must not leave the source
    // pointer dangling.
    text.Append(text.c_str());
    EXPECT_STREQ(text.c_str(), "cdefg-42cdefg-42");
    text = static_cast<const char*>(nullptr);
    EXPECT_TRUE(text.IsEmpty());
}

TEST(BString, FormatsWithoutCutting)
{
    BString text("old");
    EXPECT_EQ(text.Format("%s-%03d", "a", 7), 5);
    EXPECT_STREQ(text.c_str(), "a-007");
    std::string longText(20000, 'z');
    // The result is the full length, 20000 + 2 brackets, which shows that no fixed buffer cut the
    // text.
    EXPECT_EQ(text.Format("<%s>", longText.c_str()), 20002);
    EXPECT_EQ(std::string(text.c_str()), "<" + longText + ">");
}

TEST(BString, FindsAndCutsAtCharacters)
{
    EXPECT_EQ(BString("a.b.c").Find('.'), 1);
    EXPECT_EQ(BString("abc").Find('.'), -1);
    BString path("a\\b\\c");
    EXPECT_STREQ(path.AfterLast('\\').c_str(), "c");
    EXPECT_STREQ(path.BeforeLast('\\').c_str(), "a\\b");
    // Without the separator the whole text counts as the part after it, and the part before it is
    // empty.
    EXPECT_STREQ(BString("abc").AfterLast('\\').c_str(), "abc");
    EXPECT_STREQ(BString("abc").BeforeLast('\\').c_str(), "");
}

TEST(BString, MidGivesWhatRemainsOrNothingOutOfRange)
{
    struct Case {
        int first, count;
        const char* expected;
    } cases[] = {{1, 3, "bcd"}, {0, 6, "abcdef"}, {4, 10, "ef"}, {2, -1, "cdef"}, {6, 1, ""}, {99, 2, ""}, {-1, 2, ""}, {3, 0, ""}};
    BString text("abcdef");
    for (const Case& c : cases)
        EXPECT_STREQ(text.Mid(c.first, c.count).c_str(), c.expected) << c.first << ", " << c.count;
}

TEST(BString, ComparesWithOrWithoutCase)
{
    BString text("Default");
    EXPECT_TRUE(text.IsSameAs("Default"));
    EXPECT_FALSE(text.IsSameAs("default"));
    EXPECT_TRUE(text.IsSameAs("dEFAULT", false));
    EXPECT_FALSE(text.IsSameAs("Defaults", false));
    EXPECT_FALSE(text.IsSameAs(nullptr));
    EXPECT_TRUE(text == "Default");
    EXPECT_TRUE(text == BString("Default"));
}

TEST(BString, ToLongReadsOnlyWholeNumbers)
{
    // Spaces around the number are accepted, but not inside it, nor any other trailing character.
    // The range is that of 32 bits even where long is wider, so 2147483648 is refused.
    struct Case {
        const char* text;
        bool isNumber;
        long value;
    } cases[] = {{"12", true, 12}, {" -7 ", true, -7}, {"+5", true, 5}, {"2147483647", true, 2147483647},
                 {"-2147483648", true, -2147483647L - 1}, {"12x", false, -1}, {"", false, -1}, {"1e3", false, -1},
                 {"99999999999", false, -1}, {"2147483648", false, -1}, {"-", false, -1}, {"1 2", false, -1},
                 {"0x10", false, -1}};
    for (const Case& c : cases) {
        // Preset to -1, the value that the refused cases expect to find unchanged.
        long value = -1;
        EXPECT_EQ(BString(c.text).ToLong(&value), c.isNumber) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}
