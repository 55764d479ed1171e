// kavo_v4::KavoLayer: the common keywords of the older layer block, and the common lines of the
// current block with the channels converted to their current form.
#include "legacy/layers/kavolayer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/values/qv_vector3.h"
#include "legacy/channels/animvec3.h"
#include "legacy/layers/layerlines.h"
#include "legacy/legacyname.h"
#include "legacy/legacypath.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"

namespace kavo_v4 {

namespace {

using LayerLines::BeginLine;
using LayerLines::WriteFlagLine;
using LayerLines::WriteIntLine;
using LayerLines::WriteQuotedLine;

// Shadows and shadings gained their expansion and contraction in format 10; depth turned its
// sign in format 9.
constexpr int32_t kExpansionVersion = 10;
constexpr int32_t kDepthSignVersion = 9;
// Scale z is the mean of x and y; a mean this close to 0 would flatten the layer.
constexpr float kFlatScale = 0.000001f;

struct LayerKeyword {
    const char* keyword;
    bool (*read)(KavoLayer& layer, QV_IoStream& stream);
};

template <auto Field>
bool ReadField(KavoLayer& layer, QV_IoStream& stream)
{
    return ReadFieldValue(stream, layer.*Field);
}

template <auto Field>
bool ReadChannel(KavoLayer& layer, QV_IoStream& stream)
{
    return (layer.*Field).Load(stream);
}

bool ReadName(KavoLayer& layer, QV_IoStream& stream)
{
    return ReadLegacyName(stream, layer.fName);
}

bool ReadOrigin(KavoLayer& layer, QV_IoStream& stream)
{
    return stream.ReadFloat(layer.fOrigin.x) && stream.ReadFloat(layer.fOrigin.y);
}

bool ReadHsvImage(KavoLayer& layer, QV_IoStream& stream)
{
    return ReadLegacyPath(stream, layer.fHsvImage);
}

// Before the fifth channel was stored, the effect held 0 wherever its blur had a key.
void ZeroAtKeys(AnimVal& channel, const AnimVal& blur)
{
    for (int32_t i = 0; i < blur.CountKeys(); ++i)
        channel.SetValue(blur.KeyFrame(i), 0.0f);
}

// A shadow or a shading: on, angle, offset, blur, from format 10 expansion or contraction, colour.
bool ReadEffect(QV_IoStream& stream, AnimBool& on, AnimVal& angle, AnimVal& offset, AnimVal& blur, AnimVal& fifth,
                AnimColor& color)
{
    if (!on.Load(stream) || !angle.Load(stream) || !offset.Load(stream) || !blur.Load(stream))
        return false;
    if (stream.Version() >= kExpansionVersion) {
        if (!fifth.Load(stream))
            return false;
    } else {
        ZeroAtKeys(fifth, blur);
    }
    return color.Load(stream);
}

bool ReadShadow(KavoLayer& layer, QV_IoStream& stream)
{
    return ReadEffect(stream, layer.fShadowOn, layer.fShadowAngle, layer.fShadowOffset, layer.fShadowBlur,
                      layer.fShadowExpansion, layer.fShadowColor);
}

bool ReadShading(KavoLayer& layer, QV_IoStream& stream)
{
    return ReadEffect(stream, layer.fShadingOn, layer.fShadingAngle, layer.fShadingOffset, layer.fShadingBlur,
                      layer.fShadingContraction, layer.fShadingColor);
}

bool ReadMotionBlur(KavoLayer& layer, QV_IoStream& stream)
{
    return layer.fMotionBlurOn.Load(stream) && layer.fMotionBlurFrames.Load(stream) &&
           layer.fMotionBlurSkip.Load(stream) && layer.fMotionBlurAlphaStart.Load(stream) &&
           layer.fMotionBlurAlphaEnd.Load(stream) && layer.fMotionBlurRadius.Load(stream);
}

// Depth grew toward the viewer before format 9.
bool ReadDepth(KavoLayer& layer, QV_IoStream& stream)
{
    AnimVal& depth = layer.fDepth;
    if (!depth.Load(stream))
        return false;
    if (stream.Version() < kDepthSignVersion) {
        for (int32_t i = 0; i < depth.CountKeys(); ++i)
            depth.SetValue(depth.KeyFrame(i), -depth.KeyValue(i));
    }
    return true;
}

const LayerKeyword kKeywords[] = {
    {"name", ReadName},
    {"visible", ReadField<&KavoLayer::fVisible>},
    {"render_only", ReadField<&KavoLayer::fRenderOnly>},
    {"scale_compensation", ReadField<&KavoLayer::fScaleCompensation>},
    {"rotate_to_follow", ReadField<&KavoLayer::fRotateToFollow>},
    {"face_camera", ReadField<&KavoLayer::fFaceCamera>},
    {"maskable", ReadField<&KavoLayer::fMaskable>},
    {"camera_immune", ReadField<&KavoLayer::fCameraImmune>},
    {"dof_immune", ReadField<&KavoLayer::fDofImmune>},
    {"origin", ReadOrigin},
    {"layer_shadow", ReadShadow},
    {"layer_shading", ReadShading},
    {"motion_blur", ReadMotionBlur},
    {"hsv_image", ReadHsvImage},
    {"parent_bone", ReadField<&KavoLayer::fParentBone>},
    {"translation", ReadChannel<&KavoLayer::fTranslation>},
    {"scale", ReadChannel<&KavoLayer::fScale>},
    {"shear", ReadChannel<&KavoLayer::fShear>},
    {"perspective", ReadChannel<&KavoLayer::fPerspective>},
    {"rotation", ReadChannel<&KavoLayer::fRotation>},
    {"blur", ReadChannel<&KavoLayer::fBlur>},
    {"alpha", ReadChannel<&KavoLayer::fAlpha>},
    {"depth", ReadDepth},
    {"flip_h", ReadChannel<&KavoLayer::fFlipH>},
    {"flip_v", ReadChannel<&KavoLayer::fFlipV>},
    {"visibility", ReadChannel<&KavoLayer::fVisibility>},
};

int32_t CycleOf(const AnimChannel& source)
{
    return std::max(0, source.CycleLength());
}

// The current translation holds the depth as z: a key wherever translation or depth had one.
void ConvertTranslation(const AnimVec2& translation, const AnimVal& depth, AnimVec3& converted)
{
    for (int32_t i = 0; i < translation.CountKeys(); ++i) {
        const int32_t frame = translation.KeyFrame(i);
        const QV_Vector2 at = translation.GetValue(frame);
        converted.SetValue(frame, QV_Vector3(at.x, at.y, depth.GetValue(frame)));
        converted.SetKeyInterp(frame, translation.KeyCode(i));
    }
    for (int32_t i = 0; i < depth.CountKeys(); ++i) {
        const int32_t frame = depth.KeyFrame(i);
        const QV_Vector3 at = converted.GetValue(frame);
        converted.SetValue(frame, QV_Vector3(at.x, at.y, depth.GetValue(frame)));
    }
    converted.SetCycleLength(CycleOf(translation));
}

void ConvertScale(const AnimVec2& scale, AnimVec3& converted)
{
    for (int32_t i = 0; i < scale.CountKeys(); ++i) {
        const int32_t frame = scale.KeyFrame(i);
        const QV_Vector2 at = scale.GetValue(frame);
        float z = (at.x + at.y) * 0.5f;
        if (std::fabs(z) < kFlatScale)
            z = 1.0f;
        converted.SetValue(frame, QV_Vector3(at.x, at.y, z));
        converted.SetKeyInterp(frame, scale.KeyCode(i));
    }
    converted.SetCycleLength(CycleOf(scale));
}

// Perspective x turns about the y axis and y about the x axis.
void ConvertPerspective(const AnimVec2& perspective, AnimVal& aboutX, AnimVal& aboutY)
{
    for (int32_t i = 0; i < perspective.CountKeys(); ++i) {
        const int32_t frame = perspective.KeyFrame(i);
        const QV_Vector2 at = perspective.GetValue(frame);
        aboutX.SetValue(frame, at.y);
        aboutX.SetKeyInterp(frame, perspective.KeyCode(i));
        aboutY.SetValue(frame, at.x);
        aboutY.SetKeyInterp(frame, perspective.KeyCode(i));
    }
    aboutX.SetCycleLength(CycleOf(perspective));
    aboutY.SetCycleLength(CycleOf(perspective));
}

void ConvertShear(const AnimVec2& shear, AnimVec3& converted)
{
    for (int32_t i = 0; i < shear.CountKeys(); ++i) {
        const int32_t frame = shear.KeyFrame(i);
        const QV_Vector2 at = shear.GetValue(frame);
        converted.SetValue(frame, QV_Vector3(at.x, at.y, 0.0f));
        converted.SetKeyInterp(frame, shear.KeyCode(i));
    }
    converted.SetCycleLength(CycleOf(shear));
}

// From 0-255 to 0-1, in place. A key beyond the cycle takes the value of the frame it wraps to,
// so every value is taken before any key changes: a wrapped frame is scaled once.
void ScaleAlpha(AnimVal& alpha)
{
    std::vector<float> scaled;
    for (int32_t i = 0; i < alpha.CountKeys(); ++i)
        scaled.push_back(alpha.GetValue(alpha.KeyFrame(i)) / 255.0f);
    for (int32_t i = 0; i < alpha.CountKeys(); ++i)
        alpha.SetValue(alpha.KeyFrame(i), scaled[static_cast<size_t>(i)]);
}

// The channel block ends the line itself.
void WriteChannelLine(QV_IoStream& stream, const char* keyword, AnimChannel& channel)
{
    BeginLine(stream, keyword);
    channel.Save(stream);
}

// The current masking modes MM_MASKED 0 and MM_NOTMASKED 1 stand for the older flag while no
// group has set a mode.
int32_t MaskingMode(const KavoLayer& layer)
{
    if (layer.fMaskingMode >= 0)
        return layer.fMaskingMode;
    return layer.fMaskable ? 0 : 1;
}

} // namespace

bool KavoLayer::ReadBlock(QV_IoStream& stream, const std::function<OwnKeyword(KavoBlockReader&)>& own)
{
    // The end of the text ends the block as "end_layer" does, a comment on the last line too.
    KavoBlockReader words(stream, KavoBlockReader::Comments::kToLineEnd, "end_layer");
    const BlockEnd end = ReadKeywordBlock(
        words, [&own](KavoBlockReader& word) { return own ? own(word) : OwnKeyword::kNotMine; },
        [this, &stream](KavoBlockReader& word) { return ReadValue(word.Keyword(), stream); });
    return end != BlockEnd::kFailed;
}

bool KavoLayer::ReadValue(const char* word, QV_IoStream& stream)
{
    const LayerKeyword* entry = FindKeywordEntry(kKeywords, word ? word : "");
    if (entry)
        return entry->read(*this, stream);
    // Whether or not a line end follows, a word that is no keyword is no failure.
    stream.SkipLine();
    return true;
}

void KavoLayer::WriteValues(QV_IoStream& stream)
{
    AnimVec3 translation;
    ConvertTranslation(fTranslation, fDepth, translation);
    AnimVec3 scale;
    ConvertScale(fScale, scale);
    AnimVal rotationX;
    AnimVal rotationY;
    ConvertPerspective(fPerspective, rotationX, rotationY);
    AnimVec3 shear;
    ConvertShear(fShear, shear);
    ScaleAlpha(fAlpha);
    ScaleAlpha(fMotionBlurAlphaStart);
    ScaleAlpha(fMotionBlurAlphaEnd);

    WriteQuotedLine(stream, "name", fName.Buffer());
    BeginLine(stream, "origin");
    stream.WriteFloat(fOrigin.x);
    stream.WriteSpace();
    stream.WriteFloat(fOrigin.y);
    stream.WriteNewline();
    WriteIntLine(stream, "parent_bone", fParentBone);
    WriteFlagLine(stream, "visible", fVisible);
    WriteFlagLine(stream, "render_only", fRenderOnly);
    WriteFlagLine(stream, "scale_compensation", fScaleCompensation);
    WriteFlagLine(stream, "rotate_to_follow", fRotateToFollow);
    WriteFlagLine(stream, "face_camera", fFaceCamera);
    WriteIntLine(stream, "masking", MaskingMode(*this));
    WriteFlagLine(stream, "camera_immune", fCameraImmune);
    WriteFlagLine(stream, "dof_immune", fDofImmune);
    WriteQuotedLine(stream, "hsv_image", fHsvImage.Buffer());

    WriteChannelLine(stream, "translation", translation);
    WriteChannelLine(stream, "scale", scale);
    WriteChannelLine(stream, "rotation_x", rotationX);
    WriteChannelLine(stream, "rotation_y", rotationY);
    WriteChannelLine(stream, "rotation_z", fRotation);
    WriteChannelLine(stream, "flip_h", fFlipH);
    WriteChannelLine(stream, "flip_v", fFlipV);
    WriteChannelLine(stream, "shear", shear);
    WriteChannelLine(stream, "visibility", fVisibility);
    WriteChannelLine(stream, "blur", fBlur);
    WriteChannelLine(stream, "alpha", fAlpha);
    WriteEffectLines(stream);
}

void KavoLayer::WriteEffectLines(QV_IoStream& stream)
{
    WriteChannelLine(stream, "layer_shadow_on", fShadowOn);
    WriteChannelLine(stream, "layer_shadow_angle", fShadowAngle);
    WriteChannelLine(stream, "layer_shadow_offset", fShadowOffset);
    WriteChannelLine(stream, "layer_shadow_blur", fShadowBlur);
    WriteChannelLine(stream, "layer_shadow_expansion", fShadowExpansion);
    WriteChannelLine(stream, "layer_shadow_color", fShadowColor);
    WriteChannelLine(stream, "layer_shading_on", fShadingOn);
    WriteChannelLine(stream, "layer_shading_angle", fShadingAngle);
    WriteChannelLine(stream, "layer_shading_offset", fShadingOffset);
    WriteChannelLine(stream, "layer_shading_blur", fShadingBlur);
    WriteChannelLine(stream, "layer_shading_contraction", fShadingContraction);
    WriteChannelLine(stream, "layer_shading_color", fShadingColor);
    WriteChannelLine(stream, "motion_blur_on", fMotionBlurOn);
    WriteChannelLine(stream, "motion_blur_frames", fMotionBlurFrames);
    WriteChannelLine(stream, "motion_blur_skip", fMotionBlurSkip);
    WriteChannelLine(stream, "motion_blur_alpha_start", fMotionBlurAlphaStart);
    WriteChannelLine(stream, "motion_blur_alpha_end", fMotionBlurAlphaEnd);
    WriteChannelLine(stream, "motion_blur_radius", fMotionBlurRadius);
}

} // namespace kavo_v4
