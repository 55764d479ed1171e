// Query values: what stays, what is escaped, bytes above 127 and no text at all.
#include "framework/core/text/percentencoding.h"

#include <gtest/gtest.h>

TEST(PercentEncoding, OnlyUnreservedCharactersStayAsTheyAre)
{
    const struct {
        const char* text;
        const char* encoded;
    } cases[] = {
        { "VS-1.2_a~Z9", "VS-1.2_a~Z9" },
        { "a b&c=d", "a%20b%26c%3Dd" },
        { "x?y#z/%", "x%3Fy%23z%2F%25" },
        { "\xC3\xA9", "%C3%A9" },
        { "\x7F\x01", "%7F%01" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentEncoded(c.text), c.encoded) << c.text;
    EXPECT_EQ(PercentEncoded(nullptr), "");
}
