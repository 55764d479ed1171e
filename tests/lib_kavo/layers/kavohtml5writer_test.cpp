// The pieces of HTML5 code: texts as script strings that nothing can break out of, variable
// names, and numbers as "%f".
#include "lib_kavo/layers/kavohtml5writer.h"

#include <cmath>
#include <limits>
#include <string>

#include "framework/core/text/qv_string.h"

#include <gtest/gtest.h>

// Each row pairs a raw text with the exact literal expected, quotes included. "<" must come out as
// \x3C, since a "</script>" inside a string would otherwise end the script element. U+2028 and
// U+2029 are escaped because older JavaScript treats them as line ends, which a string may not
// hold. Other UTF-8 passes through unchanged, even a sequence cut short.
TEST(KavoHtml5WriterTest, TextsBecomeScriptStringsThatCannotEndEarly)
{
    struct Case {
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        {"Images/img3.png", "\"Images/img3.png\""},
        {"", "\"\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"it's", "\"it\\'s\""},
        {"C:\\Images\\a.png", "\"C:\\\\Images\\\\a.png\""},
        {"two\nlines\r\n", "\"two\\nlines\\r\\n\""},
        {"tab\there", "\"tab\\there\""},
        {"bell\x07 and \x1f and \x7f", "\"bell\\x07 and \\x1F and \\x7F\""},
        {"</script><script>alert(1)</script>", "\"\\x3C/script>\\x3Cscript>alert(1)\\x3C/script>\""},
        {"line\xE2\x80\xA8sep\xE2\x80\xA9para", "\"line\\u2028sep\\u2029para\""},
        {"Bilder \xC3\xA9t\xC3\xA9 \xE2\x80\x94 ok", "\"Bilder \xC3\xA9t\xC3\xA9 \xE2\x80\x94 ok\""},
        {"cut \xE2\x80", "\"cut \xE2\x80\""},
    };
    for (const Case& c : cases) {
        // Starting from "src:" shows that AppendString adds to the text and does not replace it.
        QV_String text("src:");
        KavoHtml5Writer::AppendString(text, c.text);
        EXPECT_EQ(std::string(text.Buffer()), std::string("src:") + c.written) << c.text;
    }
    // Null gives the same empty literal as "".
    QV_String fromNull;
    KavoHtml5Writer::AppendString(fromNull, nullptr);
    EXPECT_STREQ(fromNull.Buffer(), "\"\"");
}

TEST(KavoHtml5WriterTest, OnlyPlainNamesCountAsVariableNames)
{
    for (const char* name : {"g0", "topGroup", "_x", "$", "img12_center", "G"})
        EXPECT_TRUE(KavoHtml5Writer::IsIdentifier(name)) << name;
    // The check is narrower than JavaScript's own rule: an accented letter is refused although the
    // language allows it. "g\n" makes sure that a line end after a good name is noticed.
    for (const char* name : {"", "0g", "g-1", "a b", "x);alert(1);//", "g\n", "\xC3\xA9t\xC3\xA9", "a.b"})
        EXPECT_FALSE(KavoHtml5Writer::IsIdentifier(name)) << name;
    EXPECT_FALSE(KavoHtml5Writer::IsIdentifier(nullptr));
}

TEST(KavoHtml5WriterTest, NumbersAreWrittenAsSixDecimalsAndAlwaysReadAsNumbers)
{
    struct Case {
        float value;
        const char* written;
    };
    // 1e-7 vanishes at six decimals, and 1e20f prints the nearest float in full, without an
    // exponent. NaN and the infinities would print as words under "%f", so they must become zero.
    const Case cases[] = {
        {1.5f, "1.500000"},
        {-0.25f, "-0.250000"},
        {0.0f, "0.000000"},
        {1e-7f, "0.000000"},
        {1e20f, "100000002004087734272.000000"},
        {std::numeric_limits<float>::quiet_NaN(), "0.000000"},
        {std::numeric_limits<float>::infinity(), "0.000000"},
        {-std::numeric_limits<float>::infinity(), "0.000000"},
    };
    for (const Case& c : cases) {
        QV_String text;
        KavoHtml5Writer::AppendNumber(text, c.value);
        EXPECT_STREQ(text.Buffer(), c.written) << c.value;
    }
}
