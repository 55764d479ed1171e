// The older shape effects: made by type number, read from their older fields, written as the
// current effects' fields and read back by the current effects from a version-11 document.
#include "legacy/styles/k_shapestyle.h"

#include "framework/core/values/qv_colorvector.h"
#include "legacy/styles/ss_gradient.h"
#include "legacy/styles/ss_halo.h"
#include "legacy/styles/ss_shaded.h"
#include "legacy/styles/ss_soft.h"
#include "legacy/styles/ss_texture.h"
#include "lib_kavo/styles/k_shapestyle.h"
#include "lib_kavo/styles/ss_halo.h"
#include "lib_kavo/styles/ss_shaded.h"
#include "lib_kavo/styles/ss_soft.h"
#include "tests/legacy/channels/channel_fixtures.h"
#include "tests/lib_kavo/record_corruptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

using LegacyStyle = std::unique_ptr<kavo_v4::K_ShapeStyle>;

// The result owns the new effect and is null for a type outside 0 to 8, so a caller that
// dereferences it must first keep to that range or test it.
LegacyStyle MakeStyle(int32_t type) { return LegacyStyle(kavo_v4::K_ShapeStyle::CreateStyleOfType(type)); }

// Reads the record as a version-10 document, whose fields are the older ones. On false the style
// keeps the values read before the failure, which FailAtTheFirstValueThatCannotBeRead relies on.
bool LoadRecord(kavo_v4::K_ShapeStyle& style, const std::string& record)
{
    QV_MemStream stream;
    test::FillStream(stream, record, 10);
    return style.Load(stream);
}

// Gives the exact text, separators and trailing space included. Comparing it with kDefaultRecords
// is therefore exact to the character, while SameWords ignores spacing.
std::string SavedRecord(kavo_v4::K_ShapeStyle& style)
{
    return test::WrittenText([&style](QV_IoStream& stream) { style.Save(stream); });
}

TEST(LegacyShapeStyles, AreMadeForTheTypes0To8Only)
{
    for (int32_t type = 0; type <= 8; ++type) {
        LegacyStyle style = MakeStyle(type);
        // Stops the test here, since the next line dereferences the pointer.
        ASSERT_NE(style, nullptr) << "type " << type;
        EXPECT_EQ(style->TypeId(), type);
    }
    // 9 and -1 lie just outside the range on either side; the two extremes would expose a range
    // test that overflows.
    for (int32_t type : {9, 10, 11, 12, 13, 100, INT_MAX, -1, INT_MIN})
        EXPECT_EQ(MakeStyle(type), nullptr) << "type " << type;
}

// Indexed by type number, so the order must stay 0 to 8. Numbers are printed to six decimals. The
// gradient's three channels come out as bracketed key lists, unlike the older lists that start
// with a bare count, which the records further down use for reading.
const char* const kDefaultRecords[] = {
    "2.356194 0.033333 0.033333 0 0 0 128 false ",
    "24 0.133333 true ",
    "0.016667 ",
    "0.066667 0.016667 0.133333 0.033333 0.785398 255 0 0 255 ",
    "0.016667 0.033333 255 255 0 255 false ",
    "[ keys 1 0 1 -1 -1 4.712389 ]\n\t\t[ keys 1 0 1 -1 -1 1 1 1 1 ]\n\t\t[ keys 1 0 1 -1 -1 0 0 0 1 ]\n\t\tfalse ",
    "\"\" 0 ",
    "0.004167 ",
    "0.016667 0.785398 ",
};

TEST(LegacyShapeStyles, WriteTheirDefaults)
{
    for (int32_t type = 0; type <= 8; ++type) {
        LegacyStyle style = MakeStyle(type);
        EXPECT_EQ(SavedRecord(*style), kDefaultRecords[type]) << "type " << type;
        // Holds for the gradient too, because each of its default channels has a single key, at
        // frame 0.
        EXPECT_EQ(style->AnimDuration(), 0);
    }
}

// A current channel holding one key at frame 0 with the value.
::testing::AssertionResult HoldsAtFrame0(AnimVal& channel, float value)
{
    // The value is compared exactly although it has passed through text with six decimals. This
    // works for a value such as 0.05, written as 0.050000 and read back as the same float; a
    // fixture value with more decimals could come back different.
    if (channel.CountKeys() != 1 || channel.GetKeyWhen(0) != 0 || channel.GetValue(0) != value)
        return ::testing::AssertionFailure() << channel.CountKeys() << " keys, " << channel.GetValue(0);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult HoldsAtFrame0(AnimColor& channel, const rgb_color& color)
{
    const QV_ColorVector value = channel.GetValue(0);
    const float parts[] = {value.r, value.g, value.b, value.a};
    const uint8_t expected[] = {color.r, color.g, color.b, color.a};
    for (size_t i = 0; i < 4; ++i) {
        // The current channel holds colour parts as fractions of 1, the older colour as bytes. A
        // byte of 10 becomes about 0.0392, and times 255 that may land slightly off 10, so it is
        // rounded rather than cut off, which could give 9.
        if (std::lround(parts[i] * 255.0f) != expected[i])
            return ::testing::AssertionFailure() << "part " << i << " is " << parts[i] * 255.0f;
    }
    if (channel.CountKeys() != 1 || channel.GetKeyWhen(0) != 0)
        return ::testing::AssertionFailure() << channel.CountKeys() << " keys";
    return ::testing::AssertionSuccess();
}

// How the current effect holds what the older one read: field by field where the current effect
// keeps channels for the older plain values, else the same words written again.
using Compare = std::function<void(kavo_v4::K_ShapeStyle&, ::K_ShapeStyle&, const std::string&)>;

// For effects whose written words the current effect should reproduce unchanged. Only the text is
// compared, so the older object is not needed, and differences in tabs or line breaks do not
// count.
void SameWords(kavo_v4::K_ShapeStyle&, ::K_ShapeStyle& current, const std::string& written)
{
    const std::string again = test::WrittenText([&current](QV_IoStream& stream) { current.Save(stream); });
    EXPECT_EQ(test::Words(again), test::Words(written)) << again;
}

// The casts are unchecked and hold only because kConvertedStyles pairs this function with type 0.
// The older plain numbers and colour must each arrive as a channel with one key at frame 0; the
// flag is plain on both sides and is compared directly.
void SameShaded(kavo_v4::K_ShapeStyle& older, ::K_ShapeStyle& current, const std::string&)
{
    auto& from = static_cast<kavo_v4::SS_Shaded&>(older);
    auto& to = static_cast<::SS_Shaded&>(current);
    EXPECT_TRUE(HoldsAtFrame0(to.fLightAngle, from.fLightAngle));
    EXPECT_TRUE(HoldsAtFrame0(to.fOffset, from.fOffset));
    EXPECT_TRUE(HoldsAtFrame0(to.fBlur, from.fBlur));
    EXPECT_TRUE(HoldsAtFrame0(to.fShadowColor, from.fShadowColor));
    EXPECT_EQ(to.fShadowOnly, from.fShadowOnly);
}

void SameSoft(kavo_v4::K_ShapeStyle& older, ::K_ShapeStyle& current, const std::string&)
{
    EXPECT_TRUE(HoldsAtFrame0(static_cast<::SS_Soft&>(current).fBlurRadius,
                              static_cast<kavo_v4::SS_Soft&>(older).fBlurRadius));
}

void SameHalo(kavo_v4::K_ShapeStyle& older, ::K_ShapeStyle& current, const std::string&)
{
    auto& from = static_cast<kavo_v4::SS_Halo&>(older);
    auto& to = static_cast<::SS_Halo&>(current);
    EXPECT_TRUE(HoldsAtFrame0(to.fInsetRadius, from.fInsetRadius));
    EXPECT_TRUE(HoldsAtFrame0(to.fBlurRadius, from.fBlurRadius));
    EXPECT_TRUE(HoldsAtFrame0(to.fHaloColor, from.fHaloColor));
    EXPECT_EQ(to.fHaloOnly, from.fHaloOnly);
}

// A record in the older fields with the comparison that fits its type. The compare function must
// match the type, since some of them cast both styles to a concrete class.
struct ConvertedStyle {
    int32_t type;
    const char* record;
    Compare compare;
};

// Also feeds the duration and failure tests, so a change here reaches them. Each record must
// differ from its type's defaults, or a reader that ignored its input would go unnoticed. In the
// gradient's record the last keys stand at 12, 0 and 10, which gives its duration of 12.
const ConvertedStyle kConvertedStyles[] = {
    {0, "1.25 0.05 0.1  10 20 30 40  true", SameShaded},
    {1, "12 0.25 false", SameWords},
    {2, "0.125", SameSoft},
    {3, "0.1 0.02 0.2 0.04 1.5  1 2 3 4", SameWords},
    {4, "0.02 0.04  5 6 7 8  true", SameHalo},
    {5, "2 0  0 1 1.5  12 0 3.25   1 0  0 1 255 0 0 255   3 0  0 0 0 0 0 255  4 4 9 9 9 9  10 3 0 0 255 128  true",
     SameWords},
    {6, "\"images/wood grain.png\" 1", SameWords},
    {7, "0.01", SameWords},
    {8, "0.03 1.2", SameWords},
};

TEST(LegacyShapeStyles, AreReadBackByTheCurrentStylesAtVersion11)
{
    for (const ConvertedStyle& c : kConvertedStyles) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        LegacyStyle older = MakeStyle(c.type);
        ASSERT_TRUE(LoadRecord(*older, c.record));
        const std::string written = SavedRecord(*older);
        // Shows that Load really changed the style; otherwise the comparison below could pass on
        // defaults alone.
        EXPECT_NE(written, kDefaultRecords[c.type]);

        // The current effects are numbered from SS_COMMAND_FIRST in the same order as the older
        // types from 0.
        std::unique_ptr<::K_ShapeStyle> current(::K_ShapeStyle::CreateStyleOfType(SS_COMMAND_FIRST + c.type));
        QV_MemStream stream;
        // The input is what the older style wrote, not the record it was read from, and it is
        // marked as version 11 for the current reader.
        test::FillStream(stream, written, 11);
        ASSERT_TRUE(current->Load(stream)) << written;
        c.compare(*older, *current, written);
    }
}

TEST(LegacyShapeStyles, ClampTheShadedColour)
{
    kavo_v4::SS_Shaded style;
    // Clamping must come before the parts are narrowed to bytes: 300 would otherwise wrap to 44
    // and -5 to 251.
    ASSERT_TRUE(LoadRecord(style, "1 0.1 0.1  300 -5 0 255  false"));
    EXPECT_EQ(style.fShadowColor.r, 255);
    EXPECT_EQ(style.fShadowColor.g, 0);
    EXPECT_EQ(style.fShadowColor.b, 0);
    EXPECT_EQ(style.fShadowColor.a, 255);
}

TEST(LegacyShapeStyles, ReadTexturePathsShorterThan512Characters)
{
    // The slash and 510 letters make 511 characters, the longest path accepted. The extra q below
    // makes 512, and the read fails instead of passing with a shortened path.
    const std::string path511 = "/" + std::string(510, 'p');
    kavo_v4::SS_Texture style;
    ASSERT_TRUE(LoadRecord(style, "\"" + path511 + "\" 1"));
    EXPECT_EQ(std::string(style.fPath.Buffer()), path511);
    EXPECT_EQ(style.fFillMode, 1);
    EXPECT_FALSE(LoadRecord(style, "\"" + path511 + "q\" 1"));
}

struct DurationCase {
    const char* what;
    const char* record;
    int32_t expected;
};

// Each channel is a key count, a second number, then its keys, each starting with its frame. The
// duration is the latest key frame over all three channels, but at least 0: keys ending at 130,
// 120 and 0 give 130, while -5, -20 and -30 give 0.
const DurationCase kDurationCases[] = {
    {"colour keys up to 120", "1 0 0 1 4.7  2 0 0 1 1 1 1 1 120 1 0 0 0 255  1 0 0 1 0 0 0 255 false", 120},
    {"the second colour's keys reach furthest", "1 0 0 1 4.7  1 0 0 1 1 1 1 1  2 0 0 1 0 0 0 255 75 1 1 1 1 1 false",
     75},
    {"angle keys beyond the colours'", "2 0 0 1 4.7 130 1 1  2 0 0 1 1 1 1 1 120 1 0 0 0 255  1 0 0 1 0 0 0 255 false",
     130},
    {"no key after frame 0", "1 0 0 1 4.7  1 0 0 1 1 1 1 1  1 0 0 1 0 0 0 255 false", 0},
    {"keys before frame 1 count as 0", "1 0 -5 1 4.7  1 0 -20 1 1 1 1 1  1 0 -30 1 0 0 0 255 false", 0},
    {"channels without keys", "0 0  0 0  0 0  false", 0},
};

TEST(LegacyShapeStyles, LastAsLongAsTheGradientsKeys)
{
    for (const DurationCase& c : kDurationCases) {
        SCOPED_TRACE(c.what);
        kavo_v4::SS_Gradient gradient;
        ASSERT_TRUE(LoadRecord(gradient, c.record));
        EXPECT_EQ(gradient.AnimDuration(), c.expected);
    }
    for (const ConvertedStyle& c : kConvertedStyles) {
        LegacyStyle style = MakeStyle(c.type);
        ASSERT_TRUE(LoadRecord(*style, c.record));
        EXPECT_EQ(style->AnimDuration(), c.type == 5 ? 12 : 0) << "type " << c.type;
    }
}

TEST(LegacyShapeStyles, FailAtTheFirstValueThatCannotBeRead)
{
    for (const ConvertedStyle& c : kConvertedStyles) {
        const std::vector<std::pair<size_t, size_t>> spans = test::WordSpans(c.record);
        const std::string record = c.record;
        // Each word is tried twice. For "12 0.25 false" the second word gives "12 x false" and
        // then the cut text "12 ". The cut at the first word leaves an empty record, which must
        // fail for every type.
        for (const auto& span : spans) {
            SCOPED_TRACE("type " + std::to_string(c.type) + ", word at " + std::to_string(span.first));
            const std::string replaced = record.substr(0, span.first) + "x" + record.substr(span.first + span.second);
            // A new style for each read, so no value from an earlier attempt can influence the
            // result.
            EXPECT_FALSE(LoadRecord(*MakeStyle(c.type), replaced)) << replaced;
            EXPECT_FALSE(LoadRecord(*MakeStyle(c.type), record.substr(0, span.first))) << "cut";
        }
    }
    // Nothing after the failed value is read.
    kavo_v4::SS_Shaded shaded;
    // The angle is stored before the bad second value ends the read. The blur and the alpha of 128
    // are still the defaults, not the 0.2 and 4 that follow in the text.
    EXPECT_FALSE(LoadRecord(shaded, "1.5 x 0.2  1 2 3 4  true"));
    EXPECT_EQ(shaded.fLightAngle, 1.5f);
    EXPECT_EQ(shaded.fBlur, kavo_v4::SS_Shaded().fBlur);
    EXPECT_EQ(shaded.fShadowColor.a, 128);
    kavo_v4::SS_Gradient gradient;
    // The angle's only key has an unreadable value. Had reading gone on, the first colour would
    // have two keys; it still has its one default key.
    EXPECT_FALSE(LoadRecord(gradient, "1 0  0 1 x   2 0  0 1 1 1 1 1  9 1 1 1 1 1   1 0  0 1 1 1 1 1  true"));
    EXPECT_EQ(gradient.fColor1.CountKeys(), 1);
}

} // namespace
