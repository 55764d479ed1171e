// Homogeneous points against the eye plane: clip values, cuts and cubic curves before the divide.
#include "framework/graphics/raster/eyeplane.h"

#include <cmath>

namespace {

// Keeps projected lines and curves usable near the eye, where dividing by W would blow up or flip
// sides. KeepVisiblePart tests both ends by their clip values and lets CutAtEyePlane replace a
// hidden end, and DivideByW turns a remaining point into a pixel position.
const float kSmallestW = 0.000001f;

} // namespace

QV_Vector4 CutAtEyePlane(const QV_Vector4& a, float clipA, const QV_Vector4& b, float clipB)
{
    // Clip values 3 and -1 give s = 0.75, three quarters of the way to b.
    const float s = clipA / (clipA - clipB);
    return QV_Vector4{a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s, a.w + (b.w - a.w) * s};
}

bool KeepVisiblePart(QV_Vector4& a, QV_Vector4& b, float threshold)
{
    const float clipA = ClipValue(a);
    const float clipB = ClipValue(b);
    const bool visibleA = clipA >= threshold;
    const bool visibleB = clipB >= threshold;
    if (visibleA && visibleB)
        return true;
    if (!visibleA && !visibleB)
        return false;
    // Without a change of sign there is no crossing to cut at, for instance when the visible end
    // lies exactly on the plane.
    if (!(clipA * clipB < 0.0f))
        return false;
    if (visibleA)
        b = CutAtEyePlane(a, clipA, b, clipB);
    else
        a = CutAtEyePlane(a, clipA, b, clipB);
    return true;
}

bool DivideByW(const QV_Vector4& point, QV_Vector2& pixel)
{
    // The negated comparison also refuses a W that is NaN.
    if (!(std::fabs(point.w) >= kSmallestW))
        return false;
    pixel = QV_Vector2(point.x / point.w, point.y / point.w);
    return std::isfinite(pixel.x) && std::isfinite(pixel.y);
}

QV_Vector4 HomogeneousBezierPoint(const QV_Vector4 p[4], float t)
{
    const float u = 1.0f - t;
    const float w0 = u * u * u;
    const float w1 = 3.0f * t * u * u;
    const float w2 = 3.0f * t * t * u;
    const float w3 = t * t * t;
    return QV_Vector4{w0 * p[0].x + w1 * p[1].x + w2 * p[2].x + w3 * p[3].x,
                      w0 * p[0].y + w1 * p[1].y + w2 * p[2].y + w3 * p[3].y,
                      w0 * p[0].z + w1 * p[1].z + w2 * p[2].z + w3 * p[3].z,
                      w0 * p[0].w + w1 * p[1].w + w2 * p[2].w + w3 * p[3].w};
}
