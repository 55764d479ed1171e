// The drawing context's view matrix, matrix stack and the mappings between world points and pixels.
#include "framework/graphics/context/qv_graphics.h"

#include "framework/core/values/qv_vector3.h"

namespace {

// Half a world distance of 0.02 along each axis: the probe of CurrentScale.
const float kScaleProbe = 0.00707107f;
const float kTinyW = 0.000001f;
// The local scale near and behind the eye plane grows without bound; these cap it.
const float kScaleLimitBehindEye = 10.0f;
const float kScaleLimit = 1000000.0f;

} // namespace

// Builds the base view in level 0, starting from identity so nothing carries over from the last
// draw. In VIEW_FRAME the origin lands in the middle of the target, y points up and one unit is
// half the target height: on a 640x480 target, before angle, zoom and offset, (1, 1) maps to pixel
// (560, 0).
void QV_Graphics::BeginDraw()
{
    fAxisAligned = true;
    fMatrixLevel = 0;
    QV_Matrix& view = fMatrices[0];
    view.Identity();
    if (fViewMode == VIEW_FRAME) {
        float halfHeight = static_cast<float>(fTarget.height) * 0.5f;
        view.Translate(static_cast<float>(fTarget.width) * 0.5f, halfHeight, 0.0f);
        view.Scale(halfHeight, -halfHeight, 1.0f);
    }
    // A negligible angle skips the rotation, so fAxisAligned stays true for an unrotated view.
    if (std::fabs(fViewAngle) > 1e-6f) {
        view.Rotate(2, fViewAngle);
        fAxisAligned = false;
    }
    view.Scale(fViewZoom, fViewZoom, 1.0f);
    view.Translate(fViewOffset.x, fViewOffset.y, 0.0f);
    DropMaskLevels();
}

void QV_Graphics::EndDraw()
{
    // Only the level and the flag are reset; fMatrices[0] keeps its contents, so the mappings
    // still work with it after the draw.
    fAxisAligned = true;
    fMatrixLevel = 0;
}

void QV_Graphics::Push()
{
    // Level 0 counts as one matrix, so kMatrixCount - 1 nested pushes fit. A Push beyond that is
    // ignored, yet its paired Pop still drops a level.
    if (fMatrixLevel >= kMatrixCount - 1)
        return;
    fMatrixLevel++;
    fMatrices[fMatrixLevel] = fMatrices[fMatrixLevel - 1];
}

void QV_Graphics::Pop()
{
    if (fMatrixLevel > 0)
        fMatrixLevel--;
}

void QV_Graphics::Translate(float dx, float dy)
{
    fMatrices[fMatrixLevel].Translate(dx, dy, 0.0f);
}

void QV_Graphics::Scale(float sx, float sy)
{
    fMatrices[fMatrixLevel].Scale(sx, sy, 1.0f);
}

void QV_Graphics::Rotate(float angle)
{
    fMatrices[fMatrixLevel].Rotate(2, angle);
    // Push and Pop do not save this flag, so it stays false after the rotated level is popped.
    fAxisAligned = false;
}

void QV_Graphics::ApplyMatrix(const QV_Matrix& matrix)
{
    fMatrices[fMatrixLevel].Multiply(matrix);
    // The matrix is not inspected, so even a pure translation clears the flag.
    fAxisAligned = false;
}

bool QV_Graphics::WorldToScreen(const QV_Vector2& world, QV_Point& pixel) const
{
    QV_Vector4 point = ProjectPoint(world.x, world.y);
    // At w <= 0 the perspective division would blow up or mirror the point. The output still gets
    // a placeholder, so callers must check the result.
    if (point.w <= 0.0f) {
        pixel = QV_Point(-10, -10);
        return false;
    }
    pixel = QV_Point(RoundToPixel(point.x / point.w), RoundToPixel(point.y / point.w));
    return true;
}

bool QV_Graphics::WorldToScreen(const QV_Vector2& world, QV_Vector2& frame) const
{
    QV_Vector4 point = ProjectPoint(world.x, world.y);
    if (point.w <= 0.0f) {
        frame = QV_Vector2(-2.0f, 1.1f);
        return false;
    }
    float halfWidth = static_cast<float>(fTarget.width) * 0.5f;
    float halfHeight = static_cast<float>(fTarget.height) * 0.5f;
    // Both axes divide by half the height, which keeps units square: on a 640x480 target, pixel
    // (560, 120) gives (1, 0.5).
    frame.x = (point.x / point.w - halfWidth) / halfHeight;
    frame.y = (halfHeight - point.y / point.w) / halfHeight;
    return true;
}

bool QV_Graphics::WorldToScreenScaled(const QV_Vector2& world, QV_Point& pixel, float offsetX, float offsetY,
                                      float scale) const
{
    QV_Vector4 point = ProjectPoint(world.x, world.y);
    if (point.w <= 0.0f) {
        pixel = QV_Point(-10, -10);
        return false;
    }
    // The offset is in unscaled pixels: 100 with offset 20 and scale 0.5 gives 60.
    pixel = QV_Point(RoundToPixel((point.x / point.w + offsetX) * scale),
                     RoundToPixel((point.y / point.w + offsetY) * scale));
    return true;
}

QV_Vector2 QV_Graphics::ScreenToWorld(const QV_Point& pixel) const
{
    // A singular matrix leaves its adjugate, which still maps back along the right direction.
    QV_Matrix inverse = fMatrices[fMatrixLevel];
    inverse.Invert();
    QV_Vector2 world(static_cast<float>(pixel.x), static_cast<float>(pixel.y));
    inverse.Transform(world);
    return world;
}

void QV_Graphics::ScreenToWorld(const QV_Point& pixel, QV_Vector3& world) const
{
    QV_Matrix inverse = fMatrices[fMatrixLevel];
    inverse.Invert();
    world = QV_Vector3(static_cast<float>(pixel.x), static_cast<float>(pixel.y), 0.0f);
    inverse.TransformPoint(world);
}

float QV_Graphics::CurrentScale(bool divideByZoom, float x, float y) const
{
    QV_Vector4 ends[2] = {ProjectPoint(x + kScaleProbe, y + kScaleProbe),
                          ProjectPoint(x - kScaleProbe, y - kScaleProbe)};
    float limit = (ends[0].w - ends[0].z < 0.0f || ends[1].w - ends[1].z < 0.0f) ? kScaleLimitBehindEye
                                                                                 : kScaleLimit;
    for (QV_Vector4& end : ends) {
        // A w near zero gets a fixed factor, which keeps the ends finite.
        float factor = (std::fabs(end.w) < kTinyW) ? 10.0f : 1.0f / end.w;
        end.x *= factor;
        end.y *= factor;
        end.z *= factor;
    }
    float dx = ends[0].x - ends[1].x;
    float dy = ends[0].y - ends[1].y;
    float dz = ends[0].z - ends[1].z;
    float result = limit;
    if (fTarget.height > 0) {
        // The probes lie 0.02 world units apart, so an unzoomed VIEW_FRAME gives 1: at height 480
        // they are 4.8 pixels apart, divided by 4.8.
        float distance = std::sqrt(dx * dx + dy * dy + dz * dz) / (static_cast<float>(fTarget.height) / 100.0f);
        // A NaN distance from a broken matrix keeps the limit.
        if (distance < limit)
            result = distance;
    }
    // The zoom is divided out after the cap, so a zoom below 1 can lift the result above the
    // limit.
    if (divideByZoom)
        result /= fViewZoom;
    return result;
}
