// Tests for QV_Vector2 and QV_Vector3.
#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/qv_vector3.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

namespace {

// The angle fields of the rotation tables are double, so pi is kept in double precision and
// narrowing to float is left to the vector code.
const double kPi = 3.14159265358979323846;
// The square root of one half, which is both the sine and the cosine of 45 degrees and the length
// of each part of a unit diagonal.
const float kHalfRoot = 0.70710678f;

// The tolerance is absolute, 1e-6 for each component, which suits expected values near 1. The name
// is streamed into the failure message because many calls sit in loops, where the source position
// alone would not tell which table row failed.
void ExpectNear(const QV_Vector2& actual, const QV_Vector2& expected, const char* name)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6f) << name;
    EXPECT_NEAR(actual.y, expected.y, 1e-6f) << name;
}

void ExpectNear(const QV_Vector3& actual, const QV_Vector3& expected, const char* name)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6f) << name;
    EXPECT_NEAR(actual.y, expected.y, 1e-6f) << name;
    EXPECT_NEAR(actual.z, expected.z, 1e-6f) << name;
}

} // namespace

TEST(QV_Vector2, DefaultsToZeroAndDoesComponentArithmetic)
{
    QV_Vector2 zero;
    ExpectNear(zero, {0.0f, 0.0f}, "default");
    QV_Vector2 v(3.0f, 4.0f);
    ExpectNear(v + QV_Vector2(1.0f, -1.0f), {4.0f, 3.0f}, "sum");
    ExpectNear(v - QV_Vector2(1.0f, -1.0f), {2.0f, 5.0f}, "difference");
    ExpectNear(v * 2.0f, {6.0f, 8.0f}, "product");
    ExpectNear(v / 2.0f, {1.5f, 2.0f}, "quotient");
    // 3 * 2 + 4 * -1 = 2.
    EXPECT_FLOAT_EQ(v.Dot(QV_Vector2(2.0f, -1.0f)), 2.0f);
    EXPECT_FLOAT_EQ(v.Mag(), 5.0f);
    EXPECT_FLOAT_EQ(v.SquaredMag(), 25.0f);
    // The orthogonal is (-y, x), a quarter turn counter-clockwise with the length unchanged. Its
    // dot product with v is 3 * -4 + 4 * 3 = 0, and the sign matters: (4, -3) would be
    // perpendicular too but fails here.
    ExpectNear(v.GetOrthogonal(), {-4.0f, 3.0f}, "orthogonal");
}

TEST(QV_Vector2, NormGivesUnitLengthOrUpForTinyVectors)
{
    struct Case {
        const char* name;
        QV_Vector2 in, out;
    };
    // The rows bracket the length at which normalising gives up: 1e-7 falls back to (0, 1), while
    // 2e-6 is still scaled to unit length. Below the threshold the direction of the input is
    // ignored, so even (0, -1e-7) comes out pointing up.
    const Case cases[] = {
        {"3-4-5", {3.0f, 4.0f}, {0.6f, 0.8f}},
        {"negative axis", {-2.0f, 0.0f}, {-1.0f, 0.0f}},
        {"zero", {0.0f, 0.0f}, {0.0f, 1.0f}},
        {"below the threshold", {1e-7f, 0.0f}, {0.0f, 1.0f}},
        {"pointing down but tiny", {0.0f, -1e-7f}, {0.0f, 1.0f}},
        {"just above the threshold", {2e-6f, 0.0f}, {1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        ExpectNear(c.in.Norm(), c.out, c.name);
        // The table is const and NormMe changes its object, so it runs on a copy. Both forms must
        // give the same answer, fallback included.
        QV_Vector2 v = c.in;
        v.NormMe();
        ExpectNear(v, c.out, c.name);
    }
}

TEST(QV_Vector2, RotateTurnsCounterClockwiseForYUp)
{
    struct Case {
        const char* name;
        QV_Vector2 in;
        double angle;
        QV_Vector2 out;
    };
    // The signs fix the direction of a positive angle: (1, 0) turned by pi / 2 must reach (0, 1),
    // not (0, -1). The half turn uses a vector off the axes so that both components are seen to
    // change sign.
    const Case cases[] = {
        {"quarter turn", {1.0f, 0.0f}, kPi / 2, {0.0f, 1.0f}},
        {"quarter turn back", {1.0f, 0.0f}, -kPi / 2, {0.0f, -1.0f}},
        {"half turn", {2.0f, 3.0f}, kPi, {-2.0f, -3.0f}},
        {"eighth turn", {1.0f, 0.0f}, kPi / 4, {kHalfRoot, kHalfRoot}},
        {"no turn", {2.0f, 3.0f}, 0.0, {2.0f, 3.0f}},
    };
    for (const Case& c : cases) {
        QV_Vector2 v = c.in;
        v.Rotate(c.angle);
        ExpectNear(v, c.out, c.name);
    }
}

TEST(QV_Vector3, ArraysStartZeroedAndZeroVector3ClearsAnElement)
{
    // Array new runs the default constructor on each element, so this checks that storage fresh
    // from the heap ends up as zeros.
    std::unique_ptr<QV_Vector3[]> elements(new QV_Vector3[3]);
    for (int i = 0; i < 3; i++)
        ExpectNear(elements[i], {0.0f, 0.0f, 0.0f}, "array element");
    QV_Vector3 v(1.0f, 2.0f, 3.0f);
    ZeroVector3(v);
    ExpectNear(v, {0.0f, 0.0f, 0.0f}, "cleared");
}

TEST(QV_Vector3, SetAndCompoundOperatorsChangeInPlaceAndReturnTheResult)
{
    QV_Vector3 v;
    // Each step starts from the result of the one before: (1, 2, 3) plus (1, 1, 1) is (2, 3, 4),
    // less (0, 1, 2) is (2, 2, 2), divided by 4 is (0.5, 0.5, 0.5). The returned value and the
    // object are checked separately, so moving or removing a step changes the numbers after it.
    ExpectNear(v.Set(1.0f, 2.0f, 3.0f), {1.0f, 2.0f, 3.0f}, "set result");
    ExpectNear(v, {1.0f, 2.0f, 3.0f}, "set");
    ExpectNear(v += QV_Vector3(1.0f, 1.0f, 1.0f), {2.0f, 3.0f, 4.0f}, "+= result");
    ExpectNear(v, {2.0f, 3.0f, 4.0f}, "+=");
    ExpectNear(v -= QV_Vector3(0.0f, 1.0f, 2.0f), {2.0f, 2.0f, 2.0f}, "-= result");
    ExpectNear(v, {2.0f, 2.0f, 2.0f}, "-=");
    ExpectNear(v /= 4.0f, {0.5f, 0.5f, 0.5f}, "/= result");
    ExpectNear(v, {0.5f, 0.5f, 0.5f}, "/=");
    QV_Vector3 copy;
    copy.Set(v);
    ExpectNear(copy, {0.5f, 0.5f, 0.5f}, "set from a vector");
}

TEST(QV_Vector3, ArithmeticDotAndMagnitude)
{
    // The length is a whole number here: 1 + 4 + 4 = 9, with root 3.
    QV_Vector3 v(1.0f, 2.0f, 2.0f);
    ExpectNear(v + QV_Vector3(1.0f, 0.0f, -1.0f), {2.0f, 2.0f, 1.0f}, "sum");
    ExpectNear(v - QV_Vector3(1.0f, 0.0f, -1.0f), {0.0f, 2.0f, 3.0f}, "difference");
    ExpectNear(v * 3.0f, {3.0f, 6.0f, 6.0f}, "product");
    ExpectNear(v / 2.0f, {0.5f, 1.0f, 1.0f}, "quotient");
    EXPECT_FLOAT_EQ(v.Dot(QV_Vector3(3.0f, -1.0f, 2.0f)), 5.0f);
    EXPECT_FLOAT_EQ(v.Mag(), 3.0f);
    EXPECT_FLOAT_EQ(v.SquaredMag(), 9.0f);
}

TEST(QV_Vector3, CrossIsRightHandedThisTimesOther)
{
    struct Case {
        const char* name;
        QV_Vector3 a, b, out;
    };
    // The first three rows run through the axes in cyclic order and give the positive third axis;
    // swapping the operands flips the sign. The general row is (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) =
    // (-3, 6, -3).
    const Case cases[] = {
        {"x cross y", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"y cross z", {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {"z cross x", {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {"y cross x", {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {"general", {1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
        {"parallel", {1, 2, 3}, {2, 4, 6}, {0, 0, 0}},
    };
    for (const Case& c : cases)
        ExpectNear(c.a.Cross(c.b), c.out, c.name);
}

TEST(QV_Vector3, NormGivesUnitLengthOrZUpForTinyVectors)
{
    struct Case {
        const char* name;
        QV_Vector3 in, out;
    };
    // The fallback is +z here, where the two-component vector uses +y. The row along -x shows that
    // a tiny vector does not keep its own axis.
    const Case cases[] = {
        {"1-2-2", {1.0f, 2.0f, 2.0f}, {1.0f / 3, 2.0f / 3, 2.0f / 3}},
        {"negative axis", {0.0f, -5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}},
        {"zero", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
        {"below the threshold", {0.0f, 0.0f, 1e-7f}, {0.0f, 0.0f, 1.0f}},
        {"tiny along x", {-1e-7f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        ExpectNear(c.in.Norm(), c.out, c.name);
        QV_Vector3 v = c.in;
        v.NormMe();
        ExpectNear(v, c.out, c.name);
    }
}

TEST(QV_Vector3, GetOrthogonalsOfZUpFollowsTheLargestComponent)
{
    QV_Vector3 v(0.0f, 0.0f, 1.0f);
    QV_Vector3 a;
    QV_Vector3 b;
    v.GetOrthogonals(a, b);
    ExpectNear(a, {-kHalfRoot, -kHalfRoot, 0.0f}, "a");
    // The order of the cross product sets the sign of b: a x v = (-h, h, 0) with h = kHalfRoot,
    // whereas v x a would give the opposite vector and still be perpendicular to both.
    ExpectNear(b, a.Cross(v).Norm(), "b");
    ExpectNear(b, {-kHalfRoot, kHalfRoot, 0.0f}, "b");
}

TEST(QV_Vector3, GetOrthogonalsOfZeroGivesTheXAndYAxes)
{
    QV_Vector3 a;
    QV_Vector3 b;
    // A zero vector has no perpendicular plane to choose from, so the result is a fixed pair
    // instead of a division by a zero length.
    QV_Vector3().GetOrthogonals(a, b);
    ExpectNear(a, {1.0f, 0.0f, 0.0f}, "a");
    ExpectNear(b, {0.0f, 1.0f, 0.0f}, "b");
}

TEST(QV_Vector3, GetOrthogonalsGivesAnOrthonormalPairForAnyDirection)
{
    // The list mixes both signs, a tie between all three components, and lengths from 0.001 to
    // about 7, so neither the choice of component nor the scaling is tried on unit axes alone.
    const QV_Vector3 directions[] = {
        {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {3, 1, -2}, {-1, 5, 2}, {0.5f, -0.2f, 7}, {1, 1, 1}, {-2, 0, 0}, {1e-3f, 0, 0},
    };
    for (const QV_Vector3& v : directions) {
        QV_Vector3 a;
        QV_Vector3 b;
        v.GetOrthogonals(a, b);
        // Dividing by the length turns the dot product into a cosine. Without it the 1e-3 vector
        // would pass even with a cosine near 0.01, and the long ones would be judged too strictly.
        const float vLength = v.Mag();
        EXPECT_NEAR(a.Mag(), 1.0f, 1e-5f);
        EXPECT_NEAR(b.Mag(), 1.0f, 1e-5f);
        EXPECT_NEAR(a.Dot(v) / vLength, 0.0f, 1e-5f) << v.x << ", " << v.y << ", " << v.z;
        EXPECT_NEAR(b.Dot(v) / vLength, 0.0f, 1e-5f) << v.x << ", " << v.y << ", " << v.z;
        EXPECT_NEAR(a.Dot(b), 0.0f, 1e-5f) << v.x << ", " << v.y << ", " << v.z;
    }
}

TEST(QV_Vector3, RotateTurnsRightHandedAboutEachAxis)
{
    struct Case {
        const char* name;
        QV_Vector3 in;
        int32_t axis;
        double angle;
        QV_Vector3 out;
    };
    // Axes 0, 1 and 2 are x, y and z, and a positive quarter turn goes x to y, y to z and z to x.
    // That is why turning x about y ends at minus z. Axis numbers outside 0 to 2 leave the vector
    // as it was.
    const Case cases[] = {
        {"z turns x into y", {1, 0, 0}, 2, kPi / 2, {0, 1, 0}},
        {"x turns y into z", {0, 1, 0}, 0, kPi / 2, {0, 0, 1}},
        {"y turns z into x", {0, 0, 1}, 1, kPi / 2, {1, 0, 0}},
        {"y turns x into minus z", {1, 0, 0}, 1, kPi / 2, {0, 0, -1}},
        {"x leaves x alone", {3, 0, 0}, 0, 1.0, {3, 0, 0}},
        {"z keeps z", {1, 2, 5}, 2, kPi, {-1, -2, 5}},
        {"axis 5 changes nothing", {1, 2, 3}, 5, kPi / 2, {1, 2, 3}},
        {"axis -1 changes nothing", {1, 2, 3}, -1, kPi / 2, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        QV_Vector3 v = c.in;
        v.Rotate(c.axis, c.angle);
        ExpectNear(v, c.out, c.name);
    }
}
