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
        ASSERT_EQ(text[14], '4') << text;
        ASSERT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 10000u);
}

TEST(BXMLStringRes, HasNoTextsSoCallersKeepTheirDefaults)
{
    BString text("Default");
    EXPECT_FALSE(gXMLStringRes.GetStringRes(3026, 1, text, true, true));
    EXPECT_STREQ(text.c_str(), "Default");
}
