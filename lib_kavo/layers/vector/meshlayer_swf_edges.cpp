// MeshLayer: the edges of SWF output. Each cubic is projected, cut where it passes behind the
// camera, pulled inside what shape records hold and split into two quadratics.
#include "lib_kavo/layers/vector/meshlayer.h"

#include <cmath>

#include "framework/core/values/qv_matrix.h"
#include "lib_kavo/layers/vector/swfgeometry.h"
#include "lib_kavo/draw/xgraphics.h"
#include "platform/swf/swf.h"

using namespace SwfGeometry;

namespace {

// Halving ends by itself only when the target's centre lies within kFarCoordinate; this many
// passes bring even the largest float there, and what is still out is clamped.
constexpr int32_t kMostPullInPasses = 160;
// Samples of a cubic that is partly behind the camera.
constexpr int32_t kBehindSteps = 8;

// Every point with a coordinate beyond kFarCoordinate moves halfway to the centre, pass after
// pass, until a pass moves none.
void PullIn(QV_Vector2* points, int32_t count, const QV_Vector2& centre)
{
    for (int32_t pass = 0; pass < kMostPullInPasses; ++pass) {
        bool moved = false;
        for (int32_t i = 0; i < count; ++i) {
            QV_Vector2& p = points[i];
            if (std::fabs(p.x) > kFarCoordinate || std::fabs(p.y) > kFarCoordinate) {
                p = (p + centre) * 0.5f;
                moved = true;
            }
        }
        if (!moved)
            return;
    }
}

QV_Vector4 Blend(const QV_Vector4& a, const QV_Vector4& b, float t)
{
    return QV_Vector4{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), a.w + t * (b.w - a.w)};
}

// The cubic of homogeneous points at t.
QV_Vector4 CubicAt(const QV_Vector4 h[4], float t)
{
    const float s = 1.0f - t;
    const float weights[4] = {s * s * s, 3.0f * t * s * s, 3.0f * t * t * s, t * t * t};
    QV_Vector4 out{0.0f, 0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < 4; ++i) {
        out.x += weights[i] * h[i].x;
        out.y += weights[i] * h[i].y;
        out.z += weights[i] * h[i].z;
        out.w += weights[i] * h[i].w;
    }
    return out;
}

// A cubic partly behind the camera: straight pieces between samples, cut where W - Z changes
// sign, each written from a pen move.
void EmitBehindCubic(SWFShape shape, const QV_Vector4 h[4], const QV_Vector2& m, const QV_Vector2* centre)
{
    QV_Vector4 samples[kBehindSteps + 1];
    for (int32_t k = 0; k <= kBehindSteps; ++k)
        samples[k] = CubicAt(h, static_cast<float>(k) / kBehindSteps);
    for (int32_t k = 0; k < kBehindSteps; ++k) {
        const QV_Vector4& a = samples[k];
        const QV_Vector4& b = samples[k + 1];
        const float da = a.w - a.z;
        const float db = b.w - b.z;
        QV_Vector4 ends[2] = {a, b};
        if (da * db < 0.0f) {
            ends[0] = da >= 0.0f ? a : b;
            ends[1] = Blend(a, b, da / (da - db));
        } else if (da < 0.0f || db < 0.0f) {
            continue;
        }
        QV_Vector2 piece[2];
        for (int32_t i = 0; i < 2; ++i)
            piece[i] = QV_Vector2(ends[i].x / ends[i].w - m.x, ends[i].y / ends[i].w - m.y);
        if (centre)
            PullIn(piece, 2, *centre);
        SWFShape_movePenTo(shape, Clamp(piece[0].x), Clamp(piece[0].y));
        SWFShape_drawLineTo(shape, Clamp(piece[1].x), Clamp(piece[1].y));
    }
}

} // namespace

void MeshLayer::EmitSWFCubic(XGraphics* graphics, MeshLayer* layer, SWFShape shape, const QV_Vector2& p0,
                             const QV_Vector2& c1, const QV_Vector2& c2, const QV_Vector2& p3, const QV_Vector2& m)
{
    if (Near(p0, p3))
        return;
    const QV_Matrix matrix = graphics->CurrentTransform();
    QV_Vector4 h[4] = {{p0.x, p0.y, 0.0f, 1.0f}, {c1.x, c1.y, 0.0f, 1.0f}, {c2.x, c2.y, 0.0f, 1.0f},
                       {p3.x, p3.y, 0.0f, 1.0f}};
    int32_t behind = 0;
    for (QV_Vector4& point : h) {
        matrix.TransformVector4(point);
        behind += point.w < 0.0f;
    }
    if (behind == 4)
        return;
    // Inside a clip the coordinates are relative to the clip's origin and must not be pulled.
    const QV_Vector2 centre(graphics->Width() / 2.0f, graphics->Height() / 2.0f);
    const QV_Vector2* pullTo = layer->fSWFClip ? nullptr : &centre;
    if (behind > 0) {
        EmitBehindCubic(shape, h, m, pullTo);
        return;
    }
    QV_Vector2 q[4];
    for (int32_t i = 0; i < 4; ++i)
        q[i] = QV_Vector2(h[i].x / h[i].w - m.x, h[i].y / h[i].w - m.y);
    if (pullTo)
        PullIn(q, 4, centre);
    if (!layer->fSWFPenPlaced) {
        SWFShape_movePenTo(shape, Clamp(q[0].x), Clamp(q[0].y));
        layer->fSWFPenPlaced = true;
    }
    const QV_Vector2 a = (q[0] + q[1]) * 0.5f;
    const QV_Vector2 b = (q[1] + q[2]) * 0.5f;
    const QV_Vector2 d = (q[2] + q[3]) * 0.5f;
    const QV_Vector2 ab = (a + b) * 0.5f;
    const QV_Vector2 bd = (b + d) * 0.5f;
    const QV_Vector2 half = (ab + bd) * 0.5f;
    EmitSWFQuadratic(shape, q[0], a, ab, half);
    EmitSWFQuadratic(shape, half, bd, d, q[3]);
}

void MeshLayer::EmitSWFQuadratic(SWFShape shape, const QV_Vector2& q0, const QV_Vector2& q1, const QV_Vector2& q2,
                                 const QV_Vector2& q3)
{
    const float phi = std::atan2(q0.y - q1.y, q0.x - q1.x);
    const QV_Vector2 u = Rotated(q2 - q1, -phi);
    const QV_Vector2 v = Rotated(q3 - q1, -phi);
    const float kappa = std::fabs(v.y - u.y) < kTiny ? 0.0f : u.y * (v.x - u.x) / (v.y - u.y);
    QV_Vector2 control = Rotated(QV_Vector2(u.x - kappa, 0.0f), phi) + q1;
    // A meeting point behind either end would bend the curve back on itself.
    if (Unit(control - q0).Dot(Unit(control - q3)) >= 0.0f)
        control = (q1 + q2) * 0.5f;
    if ((control - q0).SquaredMag() < 1.0f || (control - q3).SquaredMag() < 1.0f)
        SWFShape_drawLineTo(shape, Clamp(q3.x), Clamp(q3.y));
    else
        SWFShape_drawCurveTo(shape, Clamp(control.x), Clamp(control.y), Clamp(q3.x), Clamp(q3.y));
}
