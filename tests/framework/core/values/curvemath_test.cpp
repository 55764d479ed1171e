// Smooth steps, the smooth key-to-key curve, cubic Bezier points and tolerance compares.
#include "framework/core/values/curvemath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The expected values follow a + (b - a) * t * t * (3 - 2t). Outside 0 to 1 the cubic runs past
// the ends: t = 2 gives 4 * -1 = -4 and t = -1 gives 1 * 5 = 5. A clamp on t inside SmoothStep
// would break those two rows.
TEST(SmoothStep, EasesBetweenTheTwoValuesWithoutClampingT)
{
    struct Case {
        float t, a, b, expected;
    };
    const Case cases[] = {
        { 0.5f, 0.0f, 10.0f, 5.0f },
        { 0.0f, -3.0f, 7.0f, -3.0f },
        { 1.0f, -3.0f, 7.0f, 7.0f },
        { 2.0f, 0.0f, 1.0f, -4.0f },
        { -1.0f, 0.0f, 1.0f, 5.0f },
        { 0.25f, 0.0f, 32.0f, 5.0f },   // h = 0.15625
        { 0.5f, 10.0f, 0.0f, 5.0f },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SmoothStep(c.t, c.a, c.b), c.expected) << c.t << " " << c.a << " " << c.b;
}

// The neighbours lie 50 below and 80 above the keys, so their slopes would bend the curve if they
// were applied between equal keys.
TEST(SmoothKeyValue, EqualKeyValuesGiveAConstant)
{
    // Neither 7.3 nor -1234.567 has an exact float form, so a weighted sum of four controls could
    // miss by a last bit. EXPECT_EQ asks for the key value itself.
    const float values[] = { 0.0f, 7.3f, -1234.567f };
    for (float value : values) {
        // Half steps are exact in binary, so time reaches 10.0 and the last pass lands on the
        // second key.
        for (float time = 0.0f; time <= 10.0f; time += 0.5f) {
            EXPECT_EQ(SmoothKeyValue(QV_Vector2(0.0f, value), QV_Vector2(10.0f, value),
                                     QV_Vector2(-10.0f, value - 50.0f), QV_Vector2(20.0f, value + 80.0f), time),
                      value)
                << value << " at " << time;
        }
    }
}

// At either end only one of the four curve weights is nonzero, so the key values must come back
// exactly, whatever the neighbours are.
TEST(SmoothKeyValue, PassesThroughBothKeys)
{
    // The first key is at time 4, not 0, so the result is right only if time is measured from key1
    // and divided by the gap of 8.
    const QV_Vector2 key1(4.0f, -2.5f), key2(12.0f, 6.25f);
    const QV_Vector2 previous(1.0f, -7.0f), next(15.0f, 3.0f);
    EXPECT_EQ(SmoothKeyValue(key1, key2, previous, next, 4.0f), -2.5f);
    EXPECT_EQ(SmoothKeyValue(key1, key2, previous, next, 12.0f), 6.25f);
}

// A neighbour that repeats its key puts the control on the key's own value. The slope formula used
// for other neighbours would give controls of about 3.33 and 6.67 here, which is a straight line.
TEST(SmoothKeyValue, NeighboursEqualToTheirKeysGiveFlatEnds)
{
    const QV_Vector2 key1(0.0f, 0.0f), key2(10.0f, 10.0f);
    // Halfway, a straight line and the ease both give 5, so only the two checks below tell them
    // apart.
    EXPECT_EQ(SmoothKeyValue(key1, key2, key1, key2, 5.0f), 5.0f);
    // Controls at 0 and 10 make the curve the smoothstep ease: 10 * (3s^2 - 2s^3).
    EXPECT_NEAR(SmoothKeyValue(key1, key2, key1, key2, 2.5f), 1.5625f, 1e-5f);
    // s = 0.05, so 10 * (0.0075 - 0.00025) = 0.0725.
    EXPECT_NEAR(SmoothKeyValue(key1, key2, key1, key2, 0.5f), 0.0725f, 1e-5f);
}

// Both slopes are 20 / 20 = 1, which puts the controls near 3.33 and 6.67. Evenly spaced controls
// make the cubic linear; the tolerance covers the rounded tangent scale.
TEST(SmoothKeyValue, EvenlySpacedNeighboursOnALineGiveNearlyTheLine)
{
    const QV_Vector2 key1(0.0f, 0.0f), key2(10.0f, 10.0f);
    const QV_Vector2 previous(-10.0f, -10.0f), next(20.0f, 20.0f);
    for (float time = 0.0f; time <= 10.0f; time += 0.25f)
        EXPECT_NEAR(SmoothKeyValue(key1, key2, previous, next, time), time, 1e-5f) << time;
}

TEST(SmoothKeyValue, TangentsFollowTheNeighbouringKeys)
{
    // A = 0 + 1/3 * 10 * (10 - -20) / (10 - -5) = 6.666667,
    // B = 10 - 1/3 * 10 * (12 - 0) / (30 - 0) = 8.666667; halfway 0.375 (A + B) + 1.25 = 7.
    const QV_Vector2 key1(0.0f, 0.0f), key2(10.0f, 10.0f);
    EXPECT_NEAR(SmoothKeyValue(key1, key2, QV_Vector2(-5.0f, -20.0f), QV_Vector2(30.0f, 12.0f), 5.0f),
                7.0f, 1e-5f);
    // Mirrored in time (neighbours swapped and mirrored) the middle value stays the same.
    EXPECT_NEAR(SmoothKeyValue(QV_Vector2(0.0f, 10.0f), QV_Vector2(10.0f, 0.0f), QV_Vector2(-20.0f, 12.0f),
                               QV_Vector2(15.0f, -20.0f), 5.0f),
                7.0f, 1e-5f);
}

TEST(SmoothKeyValue, TheTangentScaleIsSixDigitsOfAThirdNotAThird)
{
    // A = 0.333333 * 10 * 2000 / 20 = 333.333 (a true third would give 333.33334); the flat end
    // puts B on 1000. At s = 0.1 the A term weighs 0.243, so the two scales differ by 8e-5.
    const double a = 0.333333 * 10.0 * 2000.0 / 20.0;
    // The factors are the cubic weights at s = 0.1: 3 * 0.1 * 0.81 = 0.243, 3 * 0.01 * 0.9 = 0.027
    // and 0.001. The first key is 0 and adds nothing.
    const double expected = 0.243 * a + 0.027 * 1000.0 + 0.001 * 1000.0;
    const float value = SmoothKeyValue(QV_Vector2(0.0f, 0.0f), QV_Vector2(10.0f, 1000.0f),
                                       QV_Vector2(-10.0f, -1000.0f), QV_Vector2(20.0f, 1000.0f), 1.0f);
    // Floats near 109 are about 7.6e-6 apart, so this tolerance leaves room for rounding yet stays
    // well below the 8e-5 gap.
    EXPECT_NEAR(value, expected, 2e-5);
    // With a scale of exactly one third the sum would be 81 + 27 + 1 = 109.
    EXPECT_GT(std::fabs(value - 109.0), 5e-5) << "a tangent scale of exactly one third";
}

// The controls are held between the two key values, and a Bezier curve never leaves the range of
// its controls. In the first row the raw A is 10 / 3 * (10 - 1000) / 20 = -165, held at 0, and the
// raw B is about 176.7, held at 10.
TEST(SmoothKeyValue, FarNeighboursCannotPushTheCurveBeyondTheKeys)
{
    struct Case {
        QV_Vector2 key1, key2, previous, next;
    };
    // The last two rows fall from 10 to 0, so the lower limit there is key2 and the limits can't
    // be taken in key order.
    const Case cases[] = {
        { { 0.0f, 0.0f }, { 10.0f, 10.0f }, { -10.0f, 1000.0f }, { 20.0f, -1000.0f } },
        { { 0.0f, 0.0f }, { 10.0f, 10.0f }, { -10.0f, -1000.0f }, { 20.0f, 1000.0f } },
        { { 0.0f, 10.0f }, { 10.0f, 0.0f }, { -10.0f, -500.0f }, { 20.0f, 500.0f } },
        { { 0.0f, 10.0f }, { 10.0f, 0.0f }, { -0.001f, 500.0f }, { 10.001f, -500.0f } },
    };
    for (const Case& c : cases) {
        for (float time = 0.0f; time <= 10.0f; time += 0.125f) {
            float value = SmoothKeyValue(c.key1, c.key2, c.previous, c.next, time);
            ASSERT_GE(value, 0.0f) << time;
            ASSERT_LE(value, 10.0f) << time;
        }
    }
}

TEST(SmoothKeyValue, NearlyEqualKeysGiveAStraightLine)
{
    // Far neighbours would otherwise bend the curve to both clamps.
    const QV_Vector2 key1(0.0f, 0.5f), key2(10.0f, 0.5000005f);
    const float d = key2.y - key1.y;
    // The literal is rounded to a float, so these two asserts first prove that the keys still
    // differ, and by less than the limit under test.
    ASSERT_GT(d, 0.0f);
    ASSERT_LT(d, 0.000001f);
    for (float time = 0.0f; time <= 10.0f; time += 1.0f) {
        float value = SmoothKeyValue(key1, key2, QV_Vector2(-10.0f, -500.0f), QV_Vector2(20.0f, 500.0f), time);
        EXPECT_NEAR(value, key1.y + d * time / 10.0f, 1e-7f) << time;
    }
}

// With both keys at time 5 the position between them would be 0 / 0. The first key's value is
// expected instead, and a NaN would fail because it equals nothing.
TEST(SmoothKeyValue, CoincidingTimesGiveNoNan)
{
    const QV_Vector2 key1(5.0f, 1.0f), key2(5.0f, 3.0f);
    EXPECT_EQ(SmoothKeyValue(key1, key2, QV_Vector2(0.0f, 0.0f), QV_Vector2(9.0f, 4.0f), 5.0f), 1.0f);

    // Neighbours at the far key's time: the tangent at that end turns flat instead of dividing by 0.
    float value = SmoothKeyValue(QV_Vector2(0.0f, 0.0f), QV_Vector2(10.0f, 10.0f), QV_Vector2(10.0f, 10.0f),
                                 QV_Vector2(0.0f, 0.0f), 5.0f);
    // The flat ends put the controls at 0 and 10, so halfway gives 0.375 * 10 + 1.25 = 5.
    EXPECT_EQ(value, 5.0f);
}

// A difference equal to the tolerance doesn't count as near, so a tolerance of 0 rejects even
// identical values. The first and third rows swap a and b to show that the sign of the difference
// is ignored.
TEST(NearlyEqual, ComparesStrictlyWithinTheTolerance)
{
    struct Case {
        float a, b, tolerance;
        bool expected;
    };
    const Case cases[] = {
        { 1.0f, 1.5f, 0.5f, false },
        { 1.0f, 1.4f, 0.5f, true },
        { 1.5f, 1.0f, 0.5f, false },
        { -1.0f, -1.2f, 0.5f, true },
        { 2.0f, 2.0f, 0.0f, false },
        { 2.0f, 2.0f, 0.000001f, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearlyEqual(c.a, c.b, c.tolerance), c.expected) << c.a << " " << c.b << " " << c.tolerance;
}

// The inner control points lie far from both ends, so any weight left on them at t = 0 or 1 would
// show in the exact compares.
TEST(BezierPoint, StartsAtTheFirstAndEndsAtTheLastControlPoint)
{
    const QV_Vector2 p0(1.25f, -3.5f), p1(40.0f, 7.0f), p2(-12.0f, 90.0f), p3(6.75f, 2.125f);
    QV_Vector2 start = BezierPoint(p0, p1, p2, p3, 0.0f);
    QV_Vector2 end = BezierPoint(p0, p1, p2, p3, 1.0f);
    EXPECT_EQ(start.x, p0.x);
    EXPECT_EQ(start.y, p0.y);
    EXPECT_EQ(end.x, p3.x);
    EXPECT_EQ(end.y, p3.y);
}

TEST(BezierPoint, WeighsTheControlPointsByTheBernsteinPolynomials)
{
    const QV_Vector2 p0(0.0f, 0.0f), p1(8.0f, 16.0f), p2(16.0f, -8.0f), p3(24.0f, 8.0f);
    QV_Vector2 half = BezierPoint(p0, p1, p2, p3, 0.5f);
    EXPECT_EQ(half.x, 12.0f);   // (0 + 3 * 8 + 3 * 16 + 24) / 8
    EXPECT_EQ(half.y, 4.0f);    // (0 + 48 - 24 + 8) / 8
    // Halfway, p1 and p2 weigh the same, so swapping them would go unnoticed. At a quarter they
    // weigh 27/64 and 9/64, and a swap would give y = -1.
    QV_Vector2 quarter = BezierPoint(p0, p1, p2, p3, 0.25f);
    EXPECT_EQ(quarter.x, 6.0f);     // evenly spaced x controls give x = 24t
    EXPECT_EQ(quarter.y, 5.75f);    // 27/64 * 16 + 9/64 * -8 + 1/64 * 8
}

} // namespace
