// Row-vector 4 x 4 matrices.
#include "platform/brevik/bmatrix.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

// Builds, multiplies and inverts 4 x 4 matrices and applies them to points as row vectors, with
// two scalar helpers at the end. Results are worked out in local storage, or from a copy of the
// input, before the output is written, which is what lets an output be one of the inputs.
void MAT_Identity(float m[4][4])
{
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            m[row][column] = row == column ? 1.0f : 0.0f;
    }
}

void MAT_Copy(const float source[4][4], float destination[4][4])
{
    if (source != destination)
        std::memmove(destination, source, sizeof(float[4][4]));
}

void MAT_Translate(float m[4][4], float x, float y, float z)
{
    MAT_Identity(m);
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
}

void MAT_Concat4x4(const float a[4][4], const float b[4][4], float result[4][4])
{
    float product[4][4];
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[row][k] * b[k][column];
            product[row][column] = sum;
        }
    }
    MAT_Copy(product, result);
}

// Gauss-Jordan elimination with partial pivoting, in double precision.
int MAT_Inverse(const float m[4][4], float inverse[4][4], int size)
{
    if (size < 1 || size > 4)
        return -1;
    // The left half starts as m and the right half as the identity; the row steps that turn the
    // left into the identity turn the right into the inverse.
    double work[4][8];
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            work[row][column] = m[row][column];
            work[row][size + column] = row == column ? 1.0 : 0.0;
        }
    }
    for (int column = 0; column < size; ++column) {
        // Taking the largest remaining entry of the column as pivot keeps the division from
        // magnifying rounding errors.
        int pivot = column;
        for (int row = column + 1; row < size; ++row) {
            if (std::fabs(work[row][column]) > std::fabs(work[pivot][column]))
                pivot = row;
        }
        // The limit is absolute, so a matrix of very tiny entries counts as singular too. Nothing
        // has been written to inverse yet.
        if (std::fabs(work[pivot][column]) < 1e-12)
            return -1;
        for (int k = 0; k < 2 * size; ++k)
            std::swap(work[column][k], work[pivot][k]);
        double scale = 1.0 / work[column][column];
        for (int k = 0; k < 2 * size; ++k)
            work[column][k] *= scale;
        for (int row = 0; row < size; ++row) {
            // Kept in a variable because the loop below overwrites this very entry.
            double factor = work[row][column];
            if (row == column || factor == 0.0)
                continue;
            for (int k = 0; k < 2 * size; ++k)
                work[row][k] -= factor * work[column][k];
        }
    }
    // m has been read in full by now, so it may be overwritten if it is the same array.
    MAT_Identity(inverse);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column)
            inverse[row][column] = static_cast<float>(work[row][size + column]);
    }
    return 0;
}

void MAT_VertTransform(const VERTEX* in, VERTEX* out, long count, const float m[4][4])
{
    if (!in || !out)
        return;
    for (long i = 0; i < count; ++i) {
        VERTEX p = in[i];
        float x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
        float y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
        float z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
        float w = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
        // With w = 2 the point (4, 6, 8) becomes (2, 3, 4); with w = 0 it stays undivided.
        if (w != 1.0f && w != 0.0f) {
            x /= w;
            y /= w;
            z /= w;
        }
        out[i] = VERTEX{x, y, z};
    }
}

float MATH_FastSqrtInv(float x)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // Shifting the bit pattern halves the exponent and subtracting negates it, which gives a first
    // estimate without a division or a root.
    bits = 0x5f3759dfu - (bits >> 1);
    float estimate;
    std::memcpy(&estimate, &bits, sizeof estimate);
    // The Newton step leaves an exact estimate alone: for x = 4 and 0.5 the factor is 1.5 - 0.5 *
    // 4 * 0.25 = 1.
    return estimate * (1.5f - 0.5f * x * estimate * estimate);
}

float MATH_atan2(float y, float x)
{
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
