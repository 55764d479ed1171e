/*
 * Checks the random text makers by drawing many values, testing the form of each one and
 * collecting them in a set, which drops duplicates, so its final size proves them distinct. A last
 * test looks up a string resource and expects the caller's text to stay untouched.
 */
#include "platform/brevik/buuid.h"
#include "platform/brevik/bxmlstringres.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

TEST(MakeUuidString, GivesDistinctVersionFourUuids)
{
    std::set<std::string> seen;
    for (int i = 0; i < 10000; ++i) {
        BString uuid = MakeUuidString();
        ASSERT_EQ(uuid.Length(), 36) << uuid.c_str();
        const char* text = uuid.c_str();
        for (int k = 0; k < 36; ++k) {
            if (k == 8 || k == 13 || k == 18 || k == 23)
                ASSERT_EQ(text[k], '-') << text;
            else
                ASSERT_TRUE(std::isxdigit(static_cast<unsigned char>(text[k])) && !std::isupper(static_cast<unsigned char>(text[k]))) << text;
        }
        // Index 14 opens the third group and holds the version digit. Index 19 opens the fourth,
        // whose top two bits are fixed at binary 10, which leaves only 8, 9, a or b.
        ASSERT_EQ(text[14], '4') << text;
        ASSERT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 10000u);
}

TEST(MakeRandomHexString, GivesDistinctHexTextsOfTwiceTheByteCount)
{
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        BString secret = MakeRandomHexString(32);
        ASSERT_EQ(secret.Length(), 64);
        for (int k = 0; k < 64; ++k)
            ASSERT_NE(std::string("0123456789abcdef").find(secret.c_str()[k]), std::string::npos) << secret.c_str();
        seen.insert(secret.c_str());
    }
    EXPECT_EQ(seen.size(), 1000u);
    EXPECT_EQ(MakeRandomHexString(40).Length(), 80); // more than one draw
    EXPECT_TRUE(MakeRandomHexString(0).IsEmpty());
}

TEST(BXMLStringRes, HasNoTextsSoCallersKeepTheirDefaults)
{
    BString text("Default");
    EXPECT_FALSE(gXMLStringRes.GetStringRes(3026, 1, text, true, true));
    EXPECT_STREQ(text.c_str(), "Default");
}
