// KavoDoc: the camera's matrix and direction, and the outside views of the 3D editing views.
#include "lib_kavo/document/kavodoc.h"

#include <cmath>

#include "framework/core/values/qv_matrix.h"
#include "lib_kavo/layers/kavolayer.h"

namespace {

// Turns the document's camera channels and the four outside-view slots into projection and view
// matrices, and into the eye point and direction that depth is measured from. The slot in fCurView
// decides which source counts: with its flag on, the orbiting outside view replaces the camera in
// 3D, while flat layers keep to the camera. SetCurrentView picks the slot and SetOutsideView fills
// it, so the view must be chosen before it is switched on. The two small direction helpers share
// one angle convention, which keeps matrices and depth measurement in agreement.
constexpr float kFieldOfView = 1.0471976f;
constexpr float kNarrowest = 0.004363323f;
constexpr float kWidest = 2.792527f;

// (pi/3) / zoom within 0.25 to 160 degrees; a zoom of 0, below 0 or not a number gives an end.
float FieldOfView(float zoom)
{
    // A zoom of 2 gives 0.5236 radians (30 degrees); a zoom of 0.25 would give 240 degrees and is
    // held at 160.
    float fov = kFieldOfView / zoom;
    // Written as a negated test so that a value that is not a number also lands on the narrowest
    // angle instead of reaching the projection.
    if (!(fov > kNarrowest))
        return kNarrowest;
    return fov > kWidest ? kWidest : fov;
}

// (0, 0, -1) turned about X by the tilt, then about Y by the pan.
QV_Vector3 ViewDirection(const QV_Vector2& panTilt)
{
    float a = panTilt.x;
    float b = panTilt.y;
    // With no tilt, a pan of a quarter turn looks along (-1, 0, 0); a positive tilt looks up.
    QV_Vector3 direction(-std::cos(a) * std::sin(b), std::sin(a), -std::cos(a) * std::cos(b));
    return direction.Norm();
}

} // namespace

void KavoDoc::GetCameraMatrix(int32_t frame, QV_Matrix& matrix)
{
    QV_Vector3 position = fCameraTrack.GetValue(frame);
    QV_Vector2 panTilt = fCameraPanTilt.GetValue(frame);
    matrix.Identity();
    matrix.Perspective(FieldOfView(fCameraZoom.GetValue(frame)), 0.1f, 10000.0f, 1.0f);
    matrix.Rotate(2, fCameraRoll.GetValue(frame));
    // Tilt and pan go in negated, like the position below, because the matrix moves the world
    // against the camera. MultiplyCamera builds its plain 3D case from the same steps, so the two
    // must change together.
    matrix.Rotate(0, -panTilt.x);
    matrix.Rotate(1, -panTilt.y);
    matrix.Translate(-position.x, -position.y, -position.z);
}

void KavoDoc::GetCameraDirection(QV_Vector3& direction) const
{
    direction = ViewDirection(fCameraPanTilt.Value());
}

void KavoDoc::SetCurrentView(int32_t viewID)
{
    fCurViewID = viewID;
    for (int32_t slot = 0; slot < 4; ++slot) {
        // 0 marks a free slot, so a view needs a nonzero ID to hold one.
        if (fViewIDs[slot] == viewID) {
            fCurView = slot;
            return;
        }
    }
    for (int32_t slot = 0; slot < 4; ++slot) {
        if (fViewIDs[slot] == 0) {
            fViewIDs[slot] = viewID;
            fOutsideView[slot] = false;
            fCurView = slot;
            return;
        }
    }
    // With views 11 to 14 in the slots, asking for 15 leaves 15, 0, 0, 0; view 12 then gets a new
    // slot on its next call, with its outside view off.
    for (int32_t slot = 0; slot < 4; ++slot) {
        fViewIDs[slot] = 0;
        fOutsideView[slot] = false;
    }
    fViewIDs[0] = viewID;
    fCurView = 0;
}

void KavoDoc::SetOutsideView(bool on)
{
    int32_t slot = fCurView;
    fOutsideView[slot] = fAllow3D && on;
    if (fOutsideView[slot]) {
        fOutsideTilt[slot] = -0.78539816f;
        fOutsidePan[slot] = 0.78539816f;
        fOutsideDistance[slot] = 5.0f;
        // Frame every layer the camera moves, the world's origin and the camera on both sides.
        QV_Vector3 camera = fCameraTrack.GetValue(fCurFrame);
        QV_Vector3 low = camera;
        QV_Vector3 high = camera;
        auto grow = [&low, &high](const QV_Vector3& p) {
            // fmin and fmax pass over an operand that is not a number, so one such coordinate does
            // not spoil the box.
            low.Set(std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z));
            high.Set(std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z));
        };
        grow(QV_Vector3(0.0f, 0.0f, 0.0f));
        grow(camera * -1.0f);
        for (KavoLayer* layer : fLayers) {
            if (!layer->visible || layer->cameraImmune)
                continue;
            QV_Matrix matrix;
            layer->GetFullTransform(fCurFrame, matrix, nullptr);
            QV_Vector3 origin(layer->origin.x, layer->origin.y, 0.0f);
            matrix.TransformPoint(origin);
            grow(origin);
        }
        fOutsideCenter[slot] = (low + high) * 0.5f;
        // A camera at (0, 0, 1.73) with no layers gives a box 3.46 deep around the origin and a
        // distance of 5.46. The added 2 keeps the eye off the centre even when the box is a single
        // point.
        fOutsideDistance[slot] = (high - low).Mag() + 2.0f;
    }
    // Needed when switching off as well, since the eye that depth is measured from changes both
    // ways.
    DepthSort();
}

bool KavoDoc::GetOutsideView(QV_Vector3& center, float& tilt, float& pan, float& distance) const
{
    int32_t slot = fCurView;
    // The outputs are filled even when the answer is false; they then hold whatever the slot last
    // had.
    center = fOutsideCenter[slot];
    tilt = fOutsideTilt[slot];
    pan = fOutsidePan[slot];
    distance = fOutsideDistance[slot];
    return fOutsideView[slot];
}

namespace {

// The centre plus (0, 0, distance) turned about X by the tilt, then about Y by the pan.
QV_Vector3 OutsideEye(const QV_Vector3& center, float tilt, float pan, float distance)
{
    // This is the opposite of ViewDirection for the same angles, times the distance, so the eye
    // looks back at the centre. Tilt -45 degrees, pan 45 and distance 5 give about (2.5, 3.54,
    // 2.5).
    QV_Vector3 offset(distance * std::cos(tilt) * std::sin(pan), -distance * std::sin(tilt),
                      distance * std::cos(tilt) * std::cos(pan));
    return center + offset;
}

} // namespace

void KavoDoc::GetOutsideViewMatrix(QV_Matrix& matrix) const
{
    matrix.Identity();
    int32_t slot = fCurView;
    if (!fOutsideView[slot])
        return;
    QV_Vector3 eye = OutsideEye(fOutsideCenter[slot], fOutsideTilt[slot], fOutsidePan[slot], fOutsideDistance[slot]);
    matrix.Perspective(kFieldOfView, 0.1f, 10000.0f, 1.0f);
    matrix.LookAt(eye, fOutsideCenter[slot]);
}

void KavoDoc::GetEyeAndDirection(QV_Vector3& eye, QV_Vector3& direction) const
{
    int32_t slot = fCurView;
    if (fOutsideView[slot]) {
        eye = OutsideEye(fOutsideCenter[slot], fOutsideTilt[slot], fOutsidePan[slot], fOutsideDistance[slot]);
        direction = (fOutsideCenter[slot] - eye).Norm();
        return;
    }
    // Reads the channels' present values, not those of a given frame, so the result follows the
    // frame the document was last moved to.
    eye = fCameraTrack.Value();
    direction = ViewDirection(fCameraPanTilt.Value());
}

void KavoDoc::MultiplyCamera(int32_t frame, const QV_Vector3& translation, bool use3D, QV_Matrix& matrix)
{
    QV_Vector3 track = fCameraTrack.GetValue(frame);
    float zoom = fCameraZoom.GetValue(frame);
    float roll = fCameraRoll.GetValue(frame);
    if (!use3D) {
        // A flat camera with parallax: nearer layers move more.
        float depth = 1.0f - translation.z;
        // At zoom 1.5 a layer at z 0 is scaled by 1.5, one at z 0.5 (depth 0.5) by 2, and its
        // shift against the track doubles too. At zoom 1 the scale is 1 whatever the depth.
        float scale = (zoom - 1.0f) / depth + 1.0f;
        matrix.Scale(scale, scale, 1.0f);
        matrix.Rotate(2, roll);
        matrix.Translate(-track.x / depth, -track.y / depth, 0.0f);
        return;
    }
    int32_t slot = fCurView;
    if (fOutsideView[slot]) {
        matrix.Perspective(kFieldOfView, 0.1f, 10000.0f, 1.0f);
        matrix.LookAt(OutsideEye(fOutsideCenter[slot], fOutsideTilt[slot], fOutsidePan[slot], fOutsideDistance[slot]),
                      fOutsideCenter[slot]);
        return;
    }
    matrix.Perspective(FieldOfView(zoom), 0.1f, 10000.0f, 1.0f);
    float half = fStereoSeparation / 2.0f;
    if (fStereoEye == 1 || fStereoEye == 2) {
        float side = fStereoEye == 1 ? 1.0f : -1.0f;
        // Each eye is turned inward by the angle that matches its sideways shift: a separation of
        // 0.2 shifts by 0.1 and turns by about 0.058 radians. This comes before roll, tilt and
        // pan, so the shift runs along the camera's own sideways axis.
        matrix.Rotate(1, side * std::atan2(half, 1.7321f));
        matrix.Translate(side * half, 0.0f, 0.0f);
    }
    QV_Vector2 panTilt = fCameraPanTilt.GetValue(frame);
    matrix.Rotate(2, roll);
    matrix.Rotate(0, -panTilt.x);
    matrix.Rotate(1, -panTilt.y);
    matrix.Translate(-track.x, -track.y, -track.z);
}
