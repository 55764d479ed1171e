// The 4x4 float transform used everywhere: column order, column vectors, translation in elements 12-14.
#include "framework/core/values/qv_matrix.h"

#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/qv_vector3.h"

#include <cmath>

namespace {

// Builds 4x4 transforms and applies them to points. The building methods fill a local matrix that
// starts as the identity and pass it to Multiply, which holds the one product loop; LookAt
// composes a whole view from them before multiplying it in. Invert combines Determinant and
// Adjugate, which both rest on Minor. The transform methods leave the matrix alone and write the
// result back into their argument; they differ in which coordinates they read and in how they
// treat w.
const float kTinyDeterminant = 0.000001f;
const float kTinyW = 0.000001f;
const float kFarScale = 1000000.0f;
const float kHomoFarScale = 10.0f;
const float kCoordinateLimit = 1e30f;

// The minor given by its three columns (a, b, c), (d, e, f), (g, h, i); every partial
// result stays in float.
float Determinant3x3(float a, float b, float c, float d, float e, float f, float g, float h, float i)
{
    float first = a * (e * i - f * h);
    float second = d * (b * i - h * c);
    float third = g * (b * f - e * c);
    return first - second + third;
}

// Determinant of the 3x3 minor left when row skipRow and column skipColumn are struck out.
float Minor(const float* elements, int32_t skipRow, int32_t skipColumn)
{
    float values[9];
    int32_t count = 0;
    // Values are gathered column by column, the order in which Determinant3x3 takes them.
    for (int32_t column = 0; column < 4; column++) {
        if (column == skipColumn)
            continue;
        for (int32_t row = 0; row < 4; row++) {
            if (row != skipRow)
                values[count++] = elements[column * 4 + row];
        }
    }
    return Determinant3x3(values[0], values[1], values[2], values[3], values[4], values[5], values[6],
                          values[7], values[8]);
}

float Clamp(float value, float limit)
{
    // Infinity is cut to the limit, but NaN fails both tests and passes through.
    if (value > limit)
        return limit;
    if (value < -limit)
        return -limit;
    return value;
}

} // namespace

void QV_Matrix::Identity()
{
    // The diagonal elements are 0, 5, 10 and 15, the multiples of 5.
    for (int32_t index = 0; index < 16; index++)
        fElements[index] = (index % 5 == 0) ? 1.0f : 0.0f;
}

void QV_Matrix::Set(const QV_Matrix& other)
{
    for (int32_t index = 0; index < 16; index++)
        fElements[index] = other.fElements[index];
}

// Both operands are copied first, so a matrix may be multiplied by itself.
void QV_Matrix::Multiply(const QV_Matrix& other)
{
    QV_Matrix left(*this);
    QV_Matrix right(other);
    for (int32_t column = 0; column < 4; column++) {
        for (int32_t row = 0; row < 4; row++) {
            float sum = 0.0f;
            // Row of the left matrix times column of the right one; k walks along the row in steps
            // of 4 and down the column in steps of 1.
            for (int32_t k = 0; k < 4; k++)
                sum += left.fElements[k * 4 + row] * right.fElements[column * 4 + k];
            fElements[column * 4 + row] = sum;
        }
    }
}

// The shift is itself subject to what the matrix already holds: after Scale(2, 2, 2), Translate(1,
// 0, 0) puts 2 in element 12, and the origin lands at x = 2.
void QV_Matrix::Translate(float x, float y, float z)
{
    QV_Matrix translation;
    translation.fElements[12] = x;
    translation.fElements[13] = y;
    translation.fElements[14] = z;
    Multiply(translation);
}

void QV_Matrix::Scale(float x, float y, float z)
{
    QV_Matrix scale;
    scale.fElements[0] = x;
    scale.fElements[5] = y;
    scale.fElements[10] = z;
    Multiply(scale);
}

void QV_Matrix::Rotate(int32_t axis, double angle)
{
    float c = static_cast<float>(std::cos(angle));
    float s = static_cast<float>(std::sin(angle));
    QV_Matrix rotation;
    float* e = rotation.fElements;
    // A positive angle turns y toward z for axis 0, z toward x for axis 1 and x toward y for axis
    // 2. A quarter turn about axis 2 takes (1, 0) to (0, 1).
    switch (axis) {
    case 0:
        e[5] = c;
        e[6] = s;
        e[9] = -s;
        e[10] = c;
        break;
    case 1:
        e[0] = c;
        e[2] = -s;
        e[8] = s;
        e[10] = c;
        break;
    case 2:
        e[0] = c;
        e[1] = s;
        e[4] = -s;
        e[5] = c;
        break;
    default:
        return;
    }
    Multiply(rotation);
}

void QV_Matrix::Perspective(float fovy, float nearZ, float farZ, float aspect)
{
    // fovy is the full vertical angle in radians. It and aspect must not be 0, and nearZ and farZ
    // must differ, because they end up in divisors.
    float halfAngle = fovy * 0.5f;
    float t = static_cast<float>(std::tan(static_cast<double>(halfAngle)));
    QV_Matrix projection;
    float* e = projection.fElements;
    e[0] = 1.0f / (t * aspect);
    e[5] = 1.0f / t;
    // With near 1 and far 3 this is 2 and element 14 is 3: z = -1 gives 1 over w = 1, depth 1, and
    // z = -3 gives -3 over w = 3, depth -1.
    e[10] = (farZ + nearZ) / (farZ - nearZ);
    e[14] = 2.0f * farZ * nearZ / (farZ - nearZ);
    // Makes w = -z, the distance in front of the eye; element 15 must be cleared as the identity
    // left 1 there.
    e[11] = -1.0f;
    e[15] = 0.0f;
    Multiply(projection);
}

// An eye on the target gives d = 0, so yaw = atan2(0, -0), a half turn, and pitch 0.
void QV_Matrix::LookAt(const QV_Vector3& eye, const QV_Vector3& target)
{
    QV_Vector3 d = target - eye;
    // Zero when the target lies along negative z. A target on the positive x side gives a quarter
    // turn, which carries x onto negative z.
    double yaw = std::atan2(static_cast<double>(d.x), -static_cast<double>(d.z));
    float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
    double pitch = -std::atan2(static_cast<double>(d.y), static_cast<double>(horizontal));
    QV_Matrix view;
    // Built in reverse: a point is first moved by the eye's offset, then turned by yaw into the
    // plane x = 0, then by pitch onto the axis. Swapping the calls would turn points about the
    // wrong centre or axis.
    view.Rotate(0, pitch);
    view.Rotate(1, yaw);
    view.Translate(-eye.x, -eye.y, -eye.z);
    Multiply(view);
}

bool QV_Matrix::Invert()
{
    // Has to be read before Adjugate overwrites the elements.
    float det = Determinant();
    Adjugate();
    // Callers of a singular matrix carry on with its adjugate, but learn that it is one.
    if (std::fabs(det) < kTinyDeterminant)
        return false;
    // The inverse is the adjugate divided by the determinant. The limit is absolute, so strong
    // shrinking counts as singular too: a uniform scale of 0.005 has determinant 0.000000125.
    float reciprocal = 1.0f / det;
    for (int32_t index = 0; index < 16; index++)
        fElements[index] *= reciprocal;
    return true;
}

// Expansion along the first column.
float QV_Matrix::Determinant() const
{
    float det = 0.0f;
    for (int32_t row = 0; row < 4; row++) {
        float term = fElements[row] * Minor(fElements, row, 0);
        // Cofactor signs alternate down the column: plus, minus, plus, minus.
        det = (row % 2 == 0) ? det + term : det - term;
    }
    return det;
}

void QV_Matrix::Adjugate()
{
    // The minors need the original elements, which the loop overwrites one by one.
    QV_Matrix before(*this);
    for (int32_t column = 0; column < 4; column++) {
        for (int32_t row = 0; row < 4; row++) {
            // Transposed: the cofactor of (column, row) lands at (row, column).
            float cofactor = Minor(before.fElements, column, row);
            fElements[column * 4 + row] = ((row + column) % 2 == 0) ? cofactor : -cofactor;
        }
    }
}

void QV_Matrix::TransformPoint(QV_Vector3& point) const
{
    const float* e = fElements;
    // Copied first because each output needs all three inputs and the point is overwritten in
    // place.
    float x = point.x, y = point.y, z = point.z;
    point.x = e[0] * x + e[4] * y + e[8] * z + e[12];
    point.y = e[1] * x + e[5] * y + e[9] * z + e[13];
    point.z = e[2] * x + e[6] * y + e[10] * z + e[14];
}

void QV_Matrix::TransformVector4(QV_Vector4& point) const
{
    const float* e = fElements;
    float x = point.x, y = point.y, z = point.z;
    point.x = e[0] * x + e[4] * y + e[8] * z + e[12];
    point.y = e[1] * x + e[5] * y + e[9] * z + e[13];
    point.z = e[2] * x + e[6] * y + e[10] * z + e[14];
    // The bottom row gives w, which is left undivided for the caller; under a purely affine matrix
    // it is 1.
    point.w = e[3] * x + e[7] * y + e[11] * z + e[15];
}

void QV_Matrix::Transform(QV_Vector2& point) const
{
    const float* e = fElements;
    // z is taken as 0, so elements 8 to 11 play no part. All three sums are finished before the
    // point is written.
    float x = e[0] * point.x + e[4] * point.y + e[12];
    float y = e[1] * point.x + e[5] * point.y + e[13];
    float w = e[3] * point.x + e[7] * point.y + e[15];
    // Points at or behind the eye plane are thrown far out rather than flipped.
    float scale = (w >= kTinyW) ? 1.0f / w : kFarScale;
    // Scaling by 1000000 can overflow to infinity, which comes back as the limit with its sign
    // kept.
    point.x = Clamp(x * scale, kCoordinateLimit);
    point.y = Clamp(y * scale, kCoordinateLimit);
}

void QV_Matrix::TransformHomo(QV_Vector3& point) const
{
    const float* e = fElements;
    float x = e[0] * point.x + e[4] * point.y + e[8] * point.z + e[12];
    float y = e[1] * point.x + e[5] * point.y + e[9] * point.z + e[13];
    float z = e[2] * point.x + e[6] * point.y + e[10] * point.z + e[14];
    float w = e[3] * point.x + e[7] * point.y + e[11] * point.z + e[15];
    // A negative w divides as usual here, unlike in Transform: x = 4 with w = -2 gives -2, where
    // Transform would give 4000000.
    float scale = (std::fabs(w) < kTinyW) ? kHomoFarScale : 1.0f / w;
    point.x = x * scale;
    point.y = y * scale;
    point.z = z * scale;
}
