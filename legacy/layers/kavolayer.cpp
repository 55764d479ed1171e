// kavo_v4::KavoLayer: defaults, the plain layer's operations, the animation length and the
// layer's transforms.
#include "legacy/layers/kavolayer.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_vector3.h"
#include "legacy/layers/bonelayer.h"
#include "legacy/layers/meshlayer.h"

namespace kavo_v4 {

namespace {

// The bone layer kind's type number, the current LT_BONE.
constexpr int32_t kBoneLayerType = 4;
// The converter places the camera at its default point, straight out from the document.
constexpr float kCameraDistance = 1.7321f;

template <typename T>
void SetDefault(AnimKeyedChannel<T>& channel, const T& value)
{
    channel.SetValue(0, value);
}

rgb_color HalfBlack()
{
    rgb_color color;
    color.a = 128;
    return color;
}

// The two shear matrices: x grows by hx times y, then y by hy times x.
void Shear(QV_Matrix& matrix, const QV_Vector2& shear)
{
    QV_Matrix along;
    along[4] = shear.x;
    matrix.Multiply(along);
    QV_Matrix across;
    across[1] = shear.y;
    matrix.Multiply(across);
}

} // namespace

KavoLayer::KavoLayer()
    : fMaskingMode(-1)
    , fParent(nullptr)
    , fDocument(nullptr)
    , fVisible(true)
    , fRenderOnly(false)
    , fScaleCompensation(true)
    , fRotateToFollow(false)
    , fFaceCamera(false)
    , fMaskable(true)
    , fCameraImmune(false)
    , fDofImmune(false)
    , fParentBone(-1)
    , fOrigin(0.0f, 0.0f)
    , fCurFrame(0)
{
    // 315 degrees, a thirtieth and a sixtieth of the frame height.
    SetDefault(fShadowAngle, 5.497787f);
    SetDefault(fShadowOffset, 0.033333335f);
    SetDefault(fShadowBlur, 0.016666668f);
    SetDefault(fShadowColor, HalfBlack());
    SetDefault(fShadingAngle, 5.497787f);
    SetDefault(fShadingOffset, 0.033333335f);
    SetDefault(fShadingBlur, 0.06666667f);
    SetDefault(fShadingColor, HalfBlack());
    SetDefault(fMotionBlurFrames, 2.0f);
    SetDefault(fMotionBlurSkip, 1.0f);
    SetDefault(fMotionBlurAlphaStart, 128.0f);
    SetDefault(fMotionBlurAlphaEnd, 77.0f);
    SetDefault(fMotionBlurRadius, 0.016666668f);
    SetDefault(fScale, QV_Vector2(1.0f, 1.0f));
    SetDefault(fAlpha, 255.0f);
    SetDefault(fVisibility, true);
}

KavoLayer::~KavoLayer() = default;

void KavoLayer::SetDocument(LegacyDocument* document) { fDocument = document; }

int32_t KavoLayer::LayerType() const { return 0; }

// The current reader takes type 0 for a vector layer, so a plain layer is written as an empty one
// and keeps its name and transform; without a block the reader would fail on the next word.
void KavoLayer::Save(QV_IoStream& stream)
{
    stream.WriteString("{");
    stream.WriteNewline();
    WriteValues(stream);
    MeshLayer().WriteVectorLines(stream);
    stream.WriteString("}");
    stream.WriteNewline();
}

bool KavoLayer::Load(QV_IoStream& stream) { return ReadBlock(stream, nullptr); }

void KavoLayer::SetCurFrame(int32_t frame) { fCurFrame = frame; }

int32_t KavoLayer::AnimDuration() const
{
    // The flips, the shadow expansion and the shading contraction do not count.
    const AnimChannel* counted[] = {
        &fTranslation, &fScale, &fRotation, &fShear, &fPerspective, &fBlur, &fAlpha, &fVisibility, &fDepth,
        &fShadowOn, &fShadowAngle, &fShadowOffset, &fShadowBlur, &fShadowColor,
        &fShadingOn, &fShadingAngle, &fShadingOffset, &fShadingBlur, &fShadingColor,
        &fMotionBlurOn, &fMotionBlurFrames, &fMotionBlurSkip, &fMotionBlurAlphaStart, &fMotionBlurAlphaEnd,
        &fMotionBlurRadius,
    };
    int32_t duration = 0;
    for (const AnimChannel* channel : counted)
        duration = std::max(duration, channel->LastKeyFrame());
    return duration;
}

void KavoLayer::DeleteParentBone(int32_t bone)
{
    if (const K_Skeleton* skeleton = ParentSkeleton(); skeleton && fParentBone >= 0)
        fParentBone = skeleton->RemapBoneIndex(fParentBone, bone);
}

K_Skeleton* KavoLayer::ParentSkeleton() const
{
    if (!fParent || fParent->LayerType() != kBoneLayerType)
        return nullptr;
    BoneLayer* bones = dynamic_cast<BoneLayer*>(fParent);
    return bones ? &bones->fSkeleton : nullptr;
}

bool KavoLayer::IsMyChild(const KavoLayer*) const { return false; }

void KavoLayer::GetLayerTransform(int32_t frame, QV_Matrix& matrix) const
{
    const QV_Vector2 translation = fTranslation.GetValue(frame);
    const float depth = fDepth.GetValue(frame);
    const QV_Vector2 scale = fScale.GetValue(frame);
    const QV_Vector2 perspective = fPerspective.GetValue(frame);
    double rotation = fRotation.GetValue(frame);
    if (fRotateToFollow) {
        const QV_Vector2 next = fTranslation.GetValue(frame < INT32_MAX ? frame + 1 : frame);
        rotation += std::atan2(-(next.x - translation.x), next.y - translation.y);
    }
    matrix.Identity();
    matrix.Translate(translation.x, translation.y, depth);
    if (fFaceCamera)
        matrix.Rotate(1, CameraTurn(frame, matrix, translation.x, depth));
    matrix.Translate(fOrigin.x, fOrigin.y, 0.0f);
    matrix.Rotate(1, perspective.x);
    matrix.Rotate(0, perspective.y);
    matrix.Rotate(2, rotation);
    matrix.Scale(scale.x, scale.y, (scale.x + scale.y) * 0.5f);
    Shear(matrix, fShear.GetValue(frame));
    if (fFlipH.GetValue(frame))
        matrix.Scale(-1.0f, 1.0f, 1.0f);
    if (fFlipV.GetValue(frame))
        matrix.Scale(1.0f, -1.0f, 1.0f);
    matrix.Translate(-fOrigin.x, -fOrigin.y, 0.0f);
}

double KavoLayer::CameraTurn(int32_t frame, const QV_Matrix& placed, float x, float z) const
{
    if (!fParent)
        return std::atan2(-(fOrigin.x + x), kCameraDistance - z);
    // Under a parent the angle is taken from where the parents put the layer, and corrected by
    // how they turned its z axis.
    QV_Matrix toDocument;
    fParent->GetFullTransform(frame, toDocument);
    toDocument.Multiply(placed);
    QV_Vector3 at(0.0f, 0.0f, 0.0f);
    QV_Vector3 ahead(0.0f, 0.0f, 1.0f);
    toDocument.TransformPoint(at);
    toDocument.TransformPoint(ahead);
    QV_Vector3 facing = ahead - at;
    facing.NormMe();
    return std::atan2(-at.x, kCameraDistance - at.z) + std::atan2(-facing.x, facing.z);
}

void KavoLayer::GetFullTransform(int32_t frame, QV_Matrix& matrix) const
{
    if (fParent)
        fParent->GetFullTransform(frame, matrix);
    else
        matrix.Identity();
    QV_Matrix own;
    GetLayerTransform(frame, own);
    matrix.Multiply(own);
}

} // namespace kavo_v4
