// Base64 coding: the standard vectors, bytes of every value, and text that is not base64.
#include "framework/core/text/base64.h"

#include <gtest/gtest.h>

// Checks EncodeBase64 against fixed pairs and DecodeBase64 on both accepted and refused text. A
// decode has to replace whatever the output string held, and a refused one has to leave it empty.
TEST(Base64Test, TheStandardVectorsEncodeAndDecode)
{
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {
        { "", "" },
        { "f", "Zg==" },
        { "fo", "Zm8=" },
        { "foo", "Zm9v" },
        { "foob", "Zm9vYg==" },
        { "fooba", "Zm9vYmE=" },
        { "foobar", "Zm9vYmFy" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeBase64(c.bytes), c.text);
        std::string decoded = "stale";
        EXPECT_TRUE(DecodeBase64(c.text, decoded)) << c.text;
        EXPECT_EQ(decoded, c.bytes);
    }
}

TEST(Base64Test, EveryByteValueSurvivesTheRoundTrip)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    // Divided by three, these lengths leave remainders of 2, 0 and 1, so the two padded endings
    // and the unpadded one are all covered.
    for (std::size_t length : { std::size_t(254), std::size_t(255), std::size_t(256) }) {
        std::string decoded;
        ASSERT_TRUE(DecodeBase64(EncodeBase64(bytes.substr(0, length)), decoded));
        EXPECT_EQ(decoded, bytes.substr(0, length));
    }
}

TEST(Base64Test, TextThatIsNotWholeBase64IsRefused)
{
    for (const char* text : { "Zg=", "Zm9v Yg==", "Zm=v", "=Zm9", "Zg==Zg==", "Zm9\n", "Z!==", "Zm9vY===" }) {
        // The old content shows that a refusal clears the output, even where a valid group such as
        // "Zm9v" came first.
        std::string decoded = "stale";
        EXPECT_FALSE(DecodeBase64(text, decoded)) << text;
        EXPECT_TRUE(decoded.empty()) << text;
    }
}
