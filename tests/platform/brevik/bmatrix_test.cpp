/*
 * Checks the 4x4 matrix routines and two fast math functions. Vertices are row vectors, so a
 * translation sits in the last row and the first factor of a product acts first. The helpers build
 * scales and rotations and send a single vertex through a matrix. Inversion answers 0 for success
 * and -1 for failure.
 */
#include "platform/brevik/bmatrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void Scale(float m[4][4], float factor)
{
    MAT_Identity(m);
    m[0][0] = m[1][1] = m[2][2] = factor;
}

// Rotation about z by angle radians, for row vectors.
void RotateZ(float m[4][4], float angle)
{
    MAT_Identity(m);
    // With row vectors the x axis maps to the first row, (cos, sin), so a positive angle turns x
    // towards y.
    m[0][0] = std::cos(angle);
    m[0][1] = std::sin(angle);
    m[1][0] = -std::sin(angle);
    m[1][1] = std::cos(angle);
}

VERTEX Transformed(VERTEX p, const float m[4][4])
{
    VERTEX out;
    MAT_VertTransform(&p, &out, 1, m);
    return out;
}

} // namespace

TEST(Matrix, TheFirstMatrixOfAProductAppliesFirst)
{
    float translation[4][4], scale[4][4], product[4][4];
    MAT_Translate(translation, 1, 0, 0);
    EXPECT_EQ(translation[3][0], 1.0f); // element 12
    Scale(scale, 2);
    MAT_Concat4x4(translation, scale, product);
    // Translation first: (1 + 1) * 2 = 4. The other order would give 1 * 2 + 1 = 3, as the second
    // product shows.
    VERTEX p = Transformed(VERTEX{1, 0, 0}, product);
    EXPECT_FLOAT_EQ(p.x, 4);
    EXPECT_FLOAT_EQ(p.y, 0);
    EXPECT_FLOAT_EQ(p.z, 0);
    MAT_Concat4x4(scale, translation, scale); // the result may be an input
    EXPECT_FLOAT_EQ(Transformed(VERTEX{1, 0, 0}, scale).x, 3);
}

TEST(Matrix, TheInverseUndoesARotationAndTranslation)
{
    float rotation[4][4], translation[4][4], m[4][4], inverse[4][4], product[4][4];
    RotateZ(rotation, 0.7f);
    MAT_Translate(translation, 3, -2, 5);
    MAT_Concat4x4(rotation, translation, m);
    // The last argument is the matrix order; 4 is the order used with these arrays.
    ASSERT_EQ(MAT_Inverse(m, inverse, 4), 0);
    MAT_Concat4x4(m, inverse, product);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(product[row][column], row == column ? 1 : 0, 1e-5) << row << column;
    }
    ASSERT_EQ(MAT_Inverse(m, m, 4), 0); // in place
    EXPECT_NEAR(m[3][2], inverse[3][2], 1e-6);
}

TEST(Matrix, ASingularMatrixIsReportedAndLeavesTheOutput)
{
    float singular[4][4], output[4][4];
    Scale(singular, 2);
    // A zero on the diagonal of a scale makes the determinant zero, so no inverse exists.
    singular[1][1] = 0;
    MAT_Translate(output, 7, 8, 9);
    EXPECT_EQ(MAT_Inverse(singular, output, 4), -1);
    // The output still holds the translation put there before the call.
    EXPECT_EQ(output[3][0], 7);
    EXPECT_EQ(output[0][0], 1);
    EXPECT_EQ(MAT_Inverse(singular, output, 5), -1);
}

TEST(Matrix, TransformsManyVerticesAndCopiesSourceToDestination)
{
    float m[4][4], copy[4][4];
    MAT_Translate(m, 1, 2, 3);
    MAT_Copy(m, copy);
    EXPECT_EQ(copy[3][2], 3);
    VERTEX vertices[3] = {{0, 0, 0}, {1, 1, 1}, {-1, 0, 2}};
    // Source and destination are the same array, so each vertex must be read completely before it
    // is overwritten.
    MAT_VertTransform(vertices, vertices, 3, copy);
    EXPECT_FLOAT_EQ(vertices[0].x, 1);
    EXPECT_FLOAT_EQ(vertices[1].y, 3);
    EXPECT_FLOAT_EQ(vertices[2].z, 5);
    EXPECT_FLOAT_EQ(vertices[2].x, 0);
}

TEST(Math, FastSqrtInvIsWithinATenthOfAPercentOrSo)
{
    // Growing by a factor covers twelve powers of ten evenly. The tolerance is relative: 2 for the
    // exact result 1000 at x = 1e-6.
    for (double x = 1e-6; x <= 1e6; x *= 1.37) {
        double exact = 1 / std::sqrt(x);
        EXPECT_NEAR(MATH_FastSqrtInv(static_cast<float>(x)), exact, exact * 0.002) << x;
    }
}

TEST(Math, Atan2MatchesTheLibrary)
{
    // Steps of 0.25 are exact in a float, so the loops hit both axes, the origin and the end value
    // 3 precisely.
    for (float y = -3; y <= 3; y += 0.25f) {
        for (float x = -3; x <= 3; x += 0.25f)
            EXPECT_NEAR(MATH_atan2(y, x), std::atan2(y, x), 1e-6) << y << ", " << x;
    }
}
