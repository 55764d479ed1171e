// Tests for QV_Matrix.
#include "framework/core/values/qv_matrix.h"

#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/qv_vector3.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Checks a 4 by 4 float matrix whose elements are stored column after column, with points treated
// as columns to its right. Translate, Scale, Rotate and LookAt multiply onto the existing matrix
// from the right, so a chain of calls acts on a point in reverse order. FromColumns and
// SampleMatrix supply the inputs, ReferenceProduct gives an independent result for Multiply, and
// the two matrix comparisons are either exact or within a tolerance. The later tests cover
// inversion, the camera matrices and the different ways the transforms treat w.
const double kPi = 3.14159265358979323846;

// Elements are listed a column at a time, so element column * 4 + row holds the given row and
// column, and the translation sits in the last four. The fixed array size makes a longer list fail
// to compile.
QV_Matrix FromColumns(const float (&elements)[16])
{
    QV_Matrix matrix;
    for (int32_t index = 0; index < 16; index++)
        matrix[index] = elements[index];
    return matrix;
}

// Integer entries keep every product exact, so results can be compared exactly.
QV_Matrix SampleMatrix()
{
    return FromColumns({2, 1, 0, 1, 3, -1, 2, 0, 1, 4, 1, 2, 0, 2, -3, 1});
}

// Exact comparison suits integer entries and unchanged matrices. It treats 0 and -0 as equal, so
// the sign of a zero left by a rotation does not matter.
void ExpectMatrixEq(const QV_Matrix& actual, const QV_Matrix& expected, const char* name)
{
    for (int32_t index = 0; index < 16; index++)
        EXPECT_EQ(actual[index], expected[index]) << name << ", element " << index;
}

// For results that pass through sines, cosines or a division, where rounding rules out exact
// equality.
void ExpectMatrixNear(const QV_Matrix& actual, const QV_Matrix& expected, float tolerance, const char* name)
{
    for (int32_t index = 0; index < 16; index++)
        EXPECT_NEAR(actual[index], expected[index], tolerance) << name << ", element " << index;
}

void ExpectPointNear(const QV_Vector3& actual, float x, float y, float z, const char* name)
{
    EXPECT_NEAR(actual.x, x, 1e-5f) << name;
    EXPECT_NEAR(actual.y, y, 1e-5f) << name;
    EXPECT_NEAR(actual.z, z, 1e-5f) << name;
}

// The textbook product, summed in double, as an independent reference.
QV_Matrix ReferenceProduct(const QV_Matrix& left, const QV_Matrix& right)
{
    QV_Matrix product;
    for (int32_t column = 0; column < 4; column++) {
        for (int32_t row = 0; row < 4; row++) {
            // Each element is a row of the left matrix times a column of the right one. For the
            // sample times itself the first is 2 * 2 + 3 * 1 + 1 * 0 + 0 * 1 = 7.
            double sum = 0;
            for (int32_t k = 0; k < 4; k++)
                sum += double(left[k * 4 + row]) * right[column * 4 + k];
            product[column * 4 + row] = float(sum);
        }
    }
    return product;
}

} // namespace

TEST(QV_Matrix, NewMatrixIsTheIdentityAndIdentityResetsIt)
{
    QV_Matrix fresh;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ExpectMatrixEq(fresh, FromColumns(identity), "new");

    // Starting from the sample rather than a fresh matrix proves that Identity overwrites old
    // contents.
    QV_Matrix changed = SampleMatrix();
    changed.Identity();
    ExpectMatrixEq(changed, fresh, "after Identity");

    QV_Matrix copy;
    copy.Set(SampleMatrix());
    ExpectMatrixEq(copy, SampleMatrix(), "Set");
}

TEST(QV_Matrix, IdentityTimesAnyMatrixLeavesItUnchanged)
{
    QV_Matrix left;
    left.Multiply(SampleMatrix());
    ExpectMatrixEq(left, SampleMatrix(), "identity x M");

    QV_Matrix right = SampleMatrix();
    right.Multiply(QV_Matrix());
    ExpectMatrixEq(right, SampleMatrix(), "M x identity");
}

TEST(QV_Matrix, MultiplyPutsTheArgumentOnTheRight)
{
    QV_Matrix a = SampleMatrix();
    QV_Matrix b = FromColumns({1, 0, 2, 0, -1, 3, 0, 1, 0, 1, 1, 0, 4, 0, 0, 1});
    QV_Matrix product = a;
    product.Multiply(b);
    ExpectMatrixEq(product, ReferenceProduct(a, b), "a x b");

    QV_Matrix reversed = b;
    reversed.Multiply(a);
    ExpectMatrixEq(reversed, ReferenceProduct(b, a), "b x a");
    // The first element is 4 for a x b and 5 for b x a. Without such a difference the comparisons
    // above could not tell the two orders apart.
    EXPECT_NE(product[0], reversed[0]) << "the two orders must differ for this pair";
}

TEST(QV_Matrix, MultiplyingAMatrixByItselfGivesItsSquare)
{
    QV_Matrix square = SampleMatrix();
    // The argument is the matrix being written, so Multiply must not read elements it has already
    // replaced.
    square.Multiply(square);
    ExpectMatrixEq(square, ReferenceProduct(SampleMatrix(), SampleMatrix()), "M x M");
}

TEST(QV_Matrix, TheOperationAppliedLastActsFirstOnAPoint)
{
    QV_Matrix matrix;
    matrix.Translate(1, 2, 3);
    // The matrix is now translation x scale, so the point is doubled first and then moved: 1 * 2 +
    // 1 = 3 in x. The other order would give (1 + 1) * 2 = 4.
    matrix.Scale(2, 2, 2);
    QV_Vector3 point(1, 1, 1);
    matrix.TransformPoint(point);
    EXPECT_EQ(point.x, 3.0f);
    EXPECT_EQ(point.y, 4.0f);
    EXPECT_EQ(point.z, 5.0f);

    EXPECT_EQ(matrix[12], 1.0f) << "translation lies in elements 12 to 14";
    EXPECT_EQ(matrix[13], 2.0f);
    EXPECT_EQ(matrix[14], 3.0f);
    EXPECT_EQ(matrix[0], 2.0f);
    EXPECT_EQ(matrix[5], 2.0f);
    EXPECT_EQ(matrix[10], 2.0f);
}

TEST(QV_Matrix, RotateTurnsRightHandedAboutEachAxis)
{
    struct Case {
        const char* name;
        int32_t axis;
        QV_Vector3 in, out;
    };
    // Two quarter turns per axis fix both the direction and the plane of the rotation; a flipped
    // sine sign would negate every expected point.
    const Case cases[] = {
        {"x turns y into z", 0, {0, 1, 0}, {0, 0, 1}},
        {"x turns z into -y", 0, {0, 0, 1}, {0, -1, 0}},
        {"y turns z into x", 1, {0, 0, 1}, {1, 0, 0}},
        {"y turns x into -z", 1, {1, 0, 0}, {0, 0, -1}},
        {"z turns x into y", 2, {1, 0, 0}, {0, 1, 0}},
        {"z turns y into -x", 2, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        QV_Matrix matrix;
        matrix.Rotate(c.axis, kPi / 2);
        QV_Vector3 point = c.in;
        matrix.TransformPoint(point);
        ExpectPointNear(point, c.out.x, c.out.y, c.out.z, c.name);
    }
}

TEST(QV_Matrix, RotateWritesTheElementsOfEachAxis)
{
    // The sine and cosine are taken in double and then narrowed to float. The exact comparison
    // below depends on Rotate ending up with the same floats.
    const float c = float(std::cos(0.5)), s = float(std::sin(0.5));
    QV_Matrix x, y, z;
    x.Rotate(0, 0.5);
    y.Rotate(1, 0.5);
    z.Rotate(2, 0.5);
    ExpectMatrixEq(x, FromColumns({1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1}), "x");
    ExpectMatrixEq(y, FromColumns({c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1}), "y");
    ExpectMatrixEq(z, FromColumns({c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), "z");
}

TEST(QV_Matrix, RotateAboutAnUnknownAxisChangesNothing)
{
    // Values just outside 0 to 2 on both sides, and one far away, must leave the matrix as it was.
    const int32_t axes[] = {3, -1, 100};
    for (int32_t axis : axes) {
        QV_Matrix matrix = SampleMatrix();
        matrix.Rotate(axis, 1.0);
        ExpectMatrixEq(matrix, SampleMatrix(), "unknown axis");
    }
}

TEST(QV_Matrix, DeterminantExpandsExactlyOnIntegerMatrices)
{
    struct Case {
        const char* name;
        QV_Matrix matrix;
        float determinant;
    };
    QV_Matrix scale;
    scale.Scale(2, 3, 4);
    // Exchanging the first two rows of the identity flips the sign of the determinant, which
    // catches an expansion that loses its signs.
    QV_Matrix swapped = FromColumns({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    QV_Matrix translated;
    translated.Translate(5, -6, 7);
    // For the sample, expanding along the first row (2 3 1 0) gives 2 * -7 - 3 * -7 + 1 * 1 - 0 =
    // 8. Entries this small keep each step exact in float, hence the exact comparison.
    const Case cases[] = {
        {"identity", QV_Matrix(), 1.0f},
        {"scale", scale, 24.0f},
        {"two rows swapped", swapped, -1.0f},
        {"translation", translated, 1.0f},
        {"sample", SampleMatrix(), 8.0f},
        {"zero", FromColumns({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), 0.0f},
        {"repeated column", FromColumns({1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 0, 0, 0, 0, 1, 0}), 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.matrix.Determinant(), c.determinant) << c.name;
}

TEST(QV_Matrix, AdjugateTimesTheMatrixIsTheDeterminantTimesIdentity)
{
    QV_Matrix adjugate = SampleMatrix();
    adjugate.Adjugate();
    QV_Matrix product = SampleMatrix();
    product.Multiply(adjugate);
    QV_Matrix expected;
    expected.Scale(8, 8, 8);
    // Scale reaches only the first three diagonal elements, so the fourth is set by hand to
    // complete 8 times the identity.
    expected[15] = 8;
    ExpectMatrixEq(product, expected, "M x adj(M)");

    QV_Matrix scale;
    scale.Scale(2, 3, 4);
    scale.Adjugate();
    // Each diagonal entry is the product of the other three: 3 * 4 * 1 = 12, 2 * 4 * 1 = 8, 2 * 3
    // * 1 = 6 and 2 * 3 * 4 = 24.
    ExpectMatrixEq(scale, FromColumns({12, 0, 0, 0, 0, 8, 0, 0, 0, 0, 6, 0, 0, 0, 0, 24}), "adj(scale)");
}

TEST(QV_Matrix, InvertOfATranslationTranslatesBack)
{
    QV_Matrix matrix;
    matrix.Translate(1, 2, 3);
    EXPECT_TRUE(matrix.Invert());
    QV_Matrix expected;
    expected.Translate(-1, -2, -3);
    ExpectMatrixEq(matrix, expected, "inverse translation");
}

TEST(QV_Matrix, InvertUndoesAGeneralTransform)
{
    // Two different rotation axes and an uneven scale fill the upper 3 by 3 part, so the check
    // does not rest on convenient zeros.
    QV_Matrix matrix;
    matrix.Translate(4, -2, 7);
    matrix.Rotate(1, 0.7);
    matrix.Scale(2, 0.5, 3);
    matrix.Rotate(0, -1.1);
    QV_Matrix inverse = matrix;
    EXPECT_TRUE(inverse.Invert());
    QV_Matrix product = matrix;
    product.Multiply(inverse);
    ExpectMatrixNear(product, QV_Matrix(), 1e-5f, "M x inverse(M)");

    QV_Matrix sample = SampleMatrix();
    EXPECT_TRUE(sample.Invert());
    QV_Matrix back = SampleMatrix();
    back.Multiply(sample);
    ExpectMatrixNear(back, QV_Matrix(), 1e-5f, "sample x inverse");
}

// On failure Invert has already replaced the matrix by its adjugate, without the division by the
// determinant. A caller that still needs the original must keep a copy and look at the result.
TEST(QV_Matrix, InvertOfASingularMatrixReportsFailureAndLeavesTheAdjugate)
{
    QV_Matrix tiny;
    tiny.Scale(1e-7f, 1, 1);
    QV_Matrix repeated = FromColumns({1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 0, 0, 0, 0, 1, 0});
    struct Case {
        const char* name;
        QV_Matrix matrix;
    };
    const Case cases[] = {
        {"zero matrix", FromColumns({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"determinant 1e-7", tiny},
        {"repeated column", repeated},
    };
    for (const Case& c : cases) {
        QV_Matrix adjugate = c.matrix;
        adjugate.Adjugate();
        QV_Matrix matrix = c.matrix;
        EXPECT_FALSE(matrix.Invert()) << c.name;
        ExpectMatrixEq(matrix, adjugate, c.name);
    }
    // The table holds a copy, so tiny is still the scale matrix here. Its adjugate starts with 1 *
    // 1 * 1 = 1, and element 5 is 1e-7 * 1 * 1.
    tiny.Invert();
    EXPECT_FLOAT_EQ(tiny[0], 1.0f);
    EXPECT_FLOAT_EQ(tiny[5], 1e-7f);
}

TEST(QV_Matrix, InvertSucceedsJustAboveTheSingularLimit)
{
    QV_Matrix matrix;
    // The determinant is 2e-6, which is accepted, while 1e-7 above was refused. Element 0 becomes
    // 1 / 2e-6 = 500000.
    matrix.Scale(2e-6f, 1, 1);
    EXPECT_TRUE(matrix.Invert());
    EXPECT_FLOAT_EQ(matrix[0], 500000.0f);
    EXPECT_FLOAT_EQ(matrix[5], 1.0f);
}

TEST(QV_Matrix, PerspectiveMatchesTheSixtyDegreeCamera)
{
    QV_Matrix matrix;
    // The angle is 60 degrees in radians, and 1 / tan(30 degrees) = 1.7320508. With near 0.1 and
    // far 10000, element 10 is 10000.1 / 9999.9 and element 14 is 2 * 0.1 * 10000 / 9999.9.
    matrix.Perspective(1.0471976f, 0.1f, 10000, 1);
    EXPECT_NEAR(matrix[0], 1.7320508f, 1e-6f);
    EXPECT_NEAR(matrix[5], 1.7320508f, 1e-6f);
    EXPECT_NEAR(matrix[10], 1.00002f, 1e-6f);
    EXPECT_NEAR(matrix[14], 0.2000020f, 1e-6f);
    EXPECT_EQ(matrix[11], -1.0f);
    EXPECT_EQ(matrix[15], 0.0f);

    QV_Matrix wide;
    wide.Perspective(1.0471976f, 0.1f, 10000, 2);
    EXPECT_NEAR(wide[0], 1.7320508f / 2, 1e-6f) << "aspect divides the x scale only";
    EXPECT_NEAR(wide[5], 1.7320508f, 1e-6f);
}

TEST(QV_Matrix, PerspectiveDepthGrowsTowardTheViewer)
{
    QV_Matrix matrix;
    matrix.Perspective(1.0471976f, 0.1f, 10000, 1);
    struct Case {
        const char* name;
        float z, depth;
    };
    // At z = -0.1 the row gives -0.100002 + 0.200002 = 0.1, and w is 0.1, so the depth is 1. The
    // far plane ends at -1 in the same way.
    const Case cases[] = {
        {"near plane", -0.1f, 1.0f},
        {"far plane", -10000.0f, -1.0f},
    };
    for (const Case& c : cases) {
        QV_Vector4 point = {0, 0, c.z, 1};
        matrix.TransformVector4(point);
        EXPECT_NEAR(point.z / point.w, c.depth, 1e-4f) << c.name;
        EXPECT_NEAR(point.w, -c.z, 1e-6f) << c.name;
    }
    // The depths come to about -0.80 at distance 1 and -0.90 at distance 2, so a nearer point has
    // the greater depth.
    QV_Vector4 closer = {0, 0, -1, 1};
    QV_Vector4 farther = {0, 0, -2, 1};
    matrix.TransformVector4(closer);
    matrix.TransformVector4(farther);
    EXPECT_GT(closer.z / closer.w, farther.z / farther.w);
}

TEST(QV_Matrix, LookAtDownTheNegativeZAxisIsTheIdentity)
{
    // Starting from the sample shows that LookAt multiplies onto the existing matrix; replacing it
    // would leave the plain identity.
    QV_Matrix matrix = SampleMatrix();
    matrix.LookAt(QV_Vector3(0, 0, 0), QV_Vector3(0, 0, -5));
    ExpectMatrixEq(matrix, SampleMatrix(), "looking down -z");
}

TEST(QV_Matrix, LookAtTurnsTheTargetOntoTheNegativeZAxis)
{
    QV_Matrix side;
    side.LookAt(QV_Vector3(0, 0, 0), QV_Vector3(5, 0, 0));
    QV_Vector3 target(5, 0, 0);
    side.TransformPoint(target);
    ExpectPointNear(target, 0, 0, -5, "target on the x axis");

    QV_Vector3 eye(1, 2, 3);
    // The offset from the eye is (3, -4, 12), whose length is 13, so the target must land at z =
    // -13.
    QV_Vector3 away(4, -2, 15);
    QV_Matrix general;
    general.LookAt(eye, away);
    QV_Vector3 movedEye = eye;
    general.TransformPoint(movedEye);
    ExpectPointNear(movedEye, 0, 0, 0, "eye to the origin");
    QV_Vector3 movedTarget = away;
    general.TransformPoint(movedTarget);
    ExpectPointNear(movedTarget, 0, 0, -13, "target at its distance on -z");
    // No roll: the view's x axis stays horizontal.
    EXPECT_NEAR(general[4], 0.0f, 1e-6f);
}

TEST(QV_Matrix, LookAtWithTheEyeOnTheTargetTurnsHalfAround)
{
    QV_Matrix matrix;
    // With no direction to look along, the expected result is a yaw of pi and a pitch of 0, not a
    // failure or a NaN.
    matrix.LookAt(QV_Vector3(1, 2, 3), QV_Vector3(1, 2, 3));
    QV_Matrix expected;
    // The expected matrix is built as pitch, yaw, then the move of the eye to the origin. Since
    // the last call acts first, the point (1, 2, 4) becomes (0, 0, 1) and then turns to (0, 0,
    // -1).
    expected.Rotate(0, -0.0);
    expected.Rotate(1, kPi);
    expected.Translate(-1, -2, -3);
    ExpectMatrixNear(matrix, expected, 1e-6f, "yaw pi, pitch 0");
    QV_Vector3 ahead(1, 2, 4);
    matrix.TransformPoint(ahead);
    ExpectPointNear(ahead, 0, 0, -1, "+z ends up in front");
}

TEST(QV_Matrix, TransformPointAndVector4IgnoreTheIncomingW)
{
    QV_Matrix matrix = SampleMatrix();
    QV_Vector3 point(1, 2, 3);
    matrix.TransformPoint(point);
    // Rows of the sample: (2 3 1 0), (1 -1 4 2), (0 2 1 -3), (1 0 2 1).
    EXPECT_EQ(point.x, 11.0f);
    EXPECT_EQ(point.y, 13.0f);
    EXPECT_EQ(point.z, 4.0f) << "no divide by w";

    // The 99 must have no effect: w is taken as 1 on the way in and overwritten with the last
    // row's result, 1 + 0 + 6 + 1 = 8.
    QV_Vector4 full = {1, 2, 3, 99};
    matrix.TransformVector4(full);
    EXPECT_EQ(full.x, 11.0f);
    EXPECT_EQ(full.y, 13.0f);
    EXPECT_EQ(full.z, 4.0f);
    EXPECT_EQ(full.w, 8.0f);
}

TEST(QV_Matrix, TransformOfAVector2DividesByWOrThrowsFarOut)
{
    struct Case {
        const char* name;
        float w;
        float translateX;
        QV_Vector2 out;
    };
    // Any w below the small limit, negative ones included, is replaced by a factor of 1000000
    // instead of a division, so -2 gives 2e6 and not -1. The results are then held within 1e30
    // either way: about 1e25 * 1e6 = 1e31 is cut to 1e30.
    const Case cases[] = {
        {"w 1", 1.0f, 0.0f, {2, 3}},
        {"w 2 halves", 2.0f, 0.0f, {1, 1.5f}},
        {"w 0 scales by a million", 0.0f, 0.0f, {2e6f, 3e6f}},
        {"negative w scales by a million too", -2.0f, 0.0f, {2e6f, 3e6f}},
        {"w just below the limit", 9e-7f, 0.0f, {2e6f, 3e6f}},
        {"huge results are limited", 0.0f, 1e25f, {1e30f, 3e6f}},
        {"huge negative results are limited", 0.0f, -1e25f, {-1e30f, 3e6f}},
    };
    for (const Case& c : cases) {
        QV_Matrix matrix;
        matrix[15] = c.w;
        matrix[12] = c.translateX;
        QV_Vector2 point(2, 3);
        matrix.Transform(point);
        EXPECT_FLOAT_EQ(point.x, c.out.x) << c.name;
        EXPECT_FLOAT_EQ(point.y, c.out.y) << c.name;
    }
}

TEST(QV_Matrix, TransformIgnoresZAndUsesTheWRowOfXAndY)
{
    QV_Matrix matrix;
    matrix[8] = 100;  // z column: must not matter for a 2D point
    matrix[3] = 1;    // w = x + 1
    // w becomes 3 + 1 = 4, so the point ends at 3 / 4 and 5 / 4. A z other than 0 would add 100 *
    // z to x.
    QV_Vector2 point(3, 5);
    matrix.Transform(point);
    EXPECT_FLOAT_EQ(point.x, 0.75f);
    EXPECT_FLOAT_EQ(point.y, 1.25f);
}

TEST(QV_Matrix, TransformHomoDividesByWOrScalesByTen)
{
    struct Case {
        const char* name;
        float w;
        QV_Vector3 out;
    };
    // Here only the size of w matters: -2 divides normally, whereas -1e-7 counts as zero and
    // multiplies by 10. Transform treats negative w differently, so the two cannot be exchanged.
    const Case cases[] = {
        {"w 2 halves", 2.0f, {1, 2, 3}},
        {"negative w divides too", -2.0f, {-1, -2, -3}},
        {"w 0 scales by ten", 0.0f, {20, 40, 60}},
        {"tiny negative w scales by ten", -1e-7f, {20, 40, 60}},
    };
    for (const Case& c : cases) {
        QV_Matrix matrix;
        matrix[15] = c.w;
        QV_Vector3 point(2, 4, 6);
        matrix.TransformHomo(point);
        EXPECT_FLOAT_EQ(point.x, c.out.x) << c.name;
        EXPECT_FLOAT_EQ(point.y, c.out.y) << c.name;
        EXPECT_FLOAT_EQ(point.z, c.out.z) << c.name;
    }

    QV_Matrix unlimited;
    unlimited[15] = 0;
    // 1e35 * 10 = 1e36 still fits a float and passes through, although Transform would stop at
    // 1e30.
    QV_Vector3 huge(1e35f, 0, 0);
    unlimited.TransformHomo(huge);
    EXPECT_FLOAT_EQ(huge.x, 1e36f) << "no limit on the result";
}
