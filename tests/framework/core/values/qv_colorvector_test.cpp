// Tests for QV_ColorVector.
#include "framework/core/values/qv_colorvector.h"

#include <gtest/gtest.h>

namespace {

// Checks a four-channel float colour: its defaults, its conversion to and from bytes, its
// clamping, its threshold tests and its arithmetic. Color and Bytes build values in one
// expression, and ExpectColor and ExpectBytes compare them channel by channel, adding the case
// name to a failure. The rule that runs through the arithmetic tests is that alpha is not part of
// the sum: the left operand's alpha survives. Results may leave the range 0 to 1 until Normalize
// or AsColorStruct limits them.
QV_ColorVector Color(float r, float g, float b, float a)
{
    QV_ColorVector color;
    color.Set(r, g, b, a);
    return color;
}

// Channels come in as int so that calls can pass plain literals and loop counters; the casts keep
// the low 8 bits, so callers stay within 0 to 255.
rgb_color Bytes(int r, int g, int b, int a)
{
    rgb_color color;
    color.r = uint8_t(r);
    color.g = uint8_t(g);
    color.b = uint8_t(b);
    color.a = uint8_t(a);
    return color;
}

void ExpectColor(const QV_ColorVector& actual, const QV_ColorVector& expected, const char* name)
{
    EXPECT_FLOAT_EQ(actual.r, expected.r) << name;
    EXPECT_FLOAT_EQ(actual.g, expected.g) << name;
    EXPECT_FLOAT_EQ(actual.b, expected.b) << name;
    EXPECT_FLOAT_EQ(actual.a, expected.a) << name;
}

void ExpectBytes(const rgb_color& actual, const rgb_color& expected, const char* name)
{
    EXPECT_EQ(actual.r, expected.r) << name;
    EXPECT_EQ(actual.g, expected.g) << name;
    EXPECT_EQ(actual.b, expected.b) << name;
    EXPECT_EQ(actual.a, expected.a) << name;
}

} // namespace

TEST(QV_ColorVector, NewColoursAndArrayElementsAreOpaqueWhite)
{
    QV_ColorVector fresh;
    ExpectColor(fresh, Color(1, 1, 1, 1), "new");
    QV_ColorVector element = Color(0.1f, 0.2f, 0.3f, 0.4f);
    // SetWhite is static and works on the colour handed to it, so the element starts with four
    // other values to show that each one is overwritten.
    QV_ColorVector::SetWhite(element);
    ExpectColor(element, Color(1, 1, 1, 1), "SetWhite");
}

TEST(QV_ColorVector, SetFromThreeChannelsMakesItOpaque)
{
    // Alpha starts at 0.25 so that the expected 1 can only come from the three-channel Set.
    QV_ColorVector color = Color(0, 0, 0, 0.25f);
    color.Set(0.1f, 0.2f, 0.3f);
    ExpectColor(color, Color(0.1f, 0.2f, 0.3f, 1), "three channels");
    QV_ColorVector copy;
    copy.Set(Color(0.4f, 0.5f, 0.6f, 0.7f));
    ExpectColor(copy, Color(0.4f, 0.5f, 0.6f, 0.7f), "copy");
}

TEST(QV_ColorVector, BytesBecomeFloatsByDividingBy255)
{
    QV_ColorVector fromConstructor(Bytes(0, 0, 255, 128));
    ExpectColor(fromConstructor, Color(0, 0, 1, 128 / 255.0f), "constructor");
    EXPECT_NEAR(fromConstructor.a, 0.50196f, 1e-5f);
    QV_ColorVector fromSet;
    // 51 / 255 = 0.2 and 102 / 255 = 0.4, which gives round expected values.
    fromSet.Set(Bytes(51, 102, 0, 255));
    ExpectColor(fromSet, Color(0.2f, 0.4f, 0, 1), "Set");
}

TEST(QV_ColorVector, AsColorStructRoundsHalfAwayFromZeroAndClamps)
{
    struct Case {
        const char* name;
        QV_ColorVector in;
        rgb_color out;
    };
    // 0.5 * 255 = 127.5 goes up to 128, while 0.4 and 1.4 go down to 0 and 1. The 1e20 channels
    // are far beyond any integer type's range once scaled, so the limit has to be applied before
    // the conversion to an integer.
    const Case cases[] = {
        {"out of range and a half", Color(1.2f, -0.1f, 0.5f, 1), Bytes(255, 0, 128, 255)},
        {"just below a half rounds down", Color(0.4f / 255, 1.4f / 255, 0, 0), Bytes(0, 1, 0, 0)},
        {"far out of range", Color(1e20f, -1e20f, 2, -3), Bytes(255, 0, 255, 0)},
    };
    for (const Case& c : cases)
        ExpectBytes(c.in.AsColorStruct(), c.out, c.name);

    // Each byte must survive the trip through float. Pairing value with 255 - value keeps
    // neighbouring channels different, because the two can never be equal when their sum is odd.
    for (int value = 0; value < 256; value++) {
        rgb_color bytes = Bytes(value, 255 - value, value, 255 - value);
        ExpectBytes(QV_ColorVector(bytes).AsColorStruct(), bytes, "byte round trip");
    }
}

TEST(QV_ColorVector, NormalizeClampsEveryChannelIncludingAlpha)
{
    QV_ColorVector color = Color(1.5f, -0.5f, 0.25f, 2);
    color.Normalize();
    ExpectColor(color, Color(1, 0, 0.25f, 1), "clamped");
    QV_ColorVector negativeAlpha = Color(0.5f, 0.5f, 0.5f, -1);
    negativeAlpha.Normalize();
    EXPECT_EQ(negativeAlpha.a, 0.0f);
}

// Each colour channel becomes 1 minus itself, so 0.25 turns into 0.75, while alpha stays at 0.3.
TEST(QV_ColorVector, InvertFlipsTheColourAndKeepsAlpha)
{
    QV_ColorVector color = Color(0.25f, 1, 0, 0.3f);
    color.Invert();
    ExpectColor(color, Color(0.75f, 0, 1, 0.3f), "inverted");
}

TEST(QV_ColorVector, MagnitudesLeaveAlphaOut)
{
    // 0.09 + 0.16 + 0 = 0.25, whose root is 0.5. Counting the alpha of 0.9 would add 0.81, so a
    // mistake there could not go unnoticed.
    QV_ColorVector color = Color(0.3f, 0.4f, 0, 0.9f);
    EXPECT_FLOAT_EQ(color.Mag(), 0.5f);
    EXPECT_FLOAT_EQ(color.SquaredMag(), 0.25f);
}

TEST(QV_ColorVector, PredicatesUseTheirNarrowThresholds)
{
    struct Case {
        const char* name;
        QV_ColorVector color;
        bool black, white, opaque, transparent;
    };
    // The colour limits lie between the values tested: 0.0000005 away from 0 or 1 still counts as
    // black or white, 0.00001 away does not. The predicates are independent, so a colour can be
    // white and transparent at once.
    const Case cases[] = {
        {"white almost there, alpha 0", Color(1, 1, 0.9999995f, 0), false, true, false, true},
        {"alpha 0.999999 is not opaque", Color(0.5f, 0.5f, 0.5f, 0.999999f), false, false, false, false},
        {"opaque black", Color(0, 0, 0.0000005f, 1), true, false, true, false},
        {"one channel too bright for black", Color(0, 0.00001f, 0, 0.5f), false, false, false, false},
        {"one channel too dark for white", Color(1, 0.99999f, 1, 0.0000001f), false, false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.color.IsBlack(), c.black) << c.name;
        EXPECT_EQ(c.color.IsWhite(), c.white) << c.name;
        EXPECT_EQ(c.color.IsOpaque(), c.opaque) << c.name;
        EXPECT_EQ(c.color.IsTransparent(), c.transparent) << c.name;
    }
}

TEST(QV_ColorVector, OperatorsWorkOnColourAndTakeAlphaFromTheLeft)
{
    QV_ColorVector left = Color(0.2f, 0.4f, 0.6f, 0.5f);
    QV_ColorVector right = Color(0.1f, 0.5f, 0.5f, 1);
    ExpectColor(Color(0.2f, 0.2f, 0.2f, 0.5f) + Color(0.1f, 0.1f, 0.1f, 1), Color(0.3f, 0.3f, 0.3f, 0.5f),
                "sum keeps the left alpha");
    // 0.4 - 0.5 stays at -0.1. Keeping negative channels lets later steps bring them back into
    // range without loss.
    ExpectColor(left - right, Color(0.1f, -0.1f, 0.1f, 0.5f), "difference, not clamped");
    ExpectColor(right - left, Color(-0.1f, 0.1f, -0.1f, 1), "difference the other way");
    ExpectColor(left * right, Color(0.02f, 0.2f, 0.3f, 0.5f), "product");
    ExpectColor(left * 3, Color(0.6f, 1.2f, 1.8f, 0.5f), "scaled up, not clamped");
    ExpectColor(left / 2, Color(0.1f, 0.2f, 0.3f, 0.5f), "divided");
}

TEST(QV_ColorVector, AssignmentOperatorsChangeColourOnlyAndReturnTheResult)
{
    QV_ColorVector color = Color(0.2f, 0.4f, 0.6f, 0.5f);
    // The right side has alpha 0, so an operator that added or copied alpha would move the
    // expected 0.5.
    QV_ColorVector sum = (color += Color(0.1f, 0.1f, 0.1f, 0));
    ExpectColor(color, Color(0.3f, 0.5f, 0.7f, 0.5f), "+=");
    ExpectColor(sum, color, "+= result");

    QV_ColorVector product = (color *= 2);
    ExpectColor(color, Color(0.6f, 1.0f, 1.4f, 0.5f), "*=");
    ExpectColor(product, color, "*= result");

    // Blue stands at 1.4 after the doubling, and 1.4 / 4 = 0.35. Had the earlier step clamped it
    // to 1, this would give 0.25.
    QV_ColorVector quotient = (color /= 4);
    ExpectColor(color, Color(0.15f, 0.25f, 0.35f, 0.5f), "/=");
    ExpectColor(quotient, color, "/= result");

    // The result is a copy: changing it leaves the colour alone.
    quotient.r = 9;
    EXPECT_FLOAT_EQ(color.r, 0.15f);
}
