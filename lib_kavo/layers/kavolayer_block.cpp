// KavoLayer: the generic part of every layer's block in the document text, and the base block loop.
//
// Memory streams carry undo snapshots and export copies, so they hold a few values that files
// leave out: the secondary selection and every effect channel, whatever its value. Files leave
// out what a new layer holds anyway, which keeps saved documents short.
#include "lib_kavo/layers/kavolayer.h"

#include <cstring>

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/channels/animchannel.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"

namespace {

using KavoLines::BeginLine;

constexpr const char* kSourceName = "kavolayer";
constexpr int32_t kNoWordSite = 418;
// Key codes are kept for the first 128 actions only.
constexpr int32_t kKeyedActions = 128;

// The effect values at or below these count as unused when a file is written.
constexpr float kUnusedAmount = 1e-6f;
constexpr float kFullOpacity = 0.999999f;

void WriteComment(QV_IoStream& stream, const char* comment)
{
    BeginLine(stream, comment);
    stream.WriteNewline();
}

void WriteFlagLine(QV_IoStream& stream, const char* keyword, bool flag)
{
    BeginLine(stream, keyword);
    stream.WriteSpace();
    KavoRecordIO::WriteFlag(stream, flag);
    stream.WriteNewline();
}

void WriteIntLine(QV_IoStream& stream, const char* keyword, int32_t value)
{
    BeginLine(stream, keyword);
    stream.WriteSpace();
    stream.WriteInt(value);
    stream.WriteNewline();
}

void WriteFloatLine(QV_IoStream& stream, const char* keyword, float value)
{
    BeginLine(stream, keyword);
    stream.WriteSpace();
    stream.WriteFloat(value);
    stream.WriteNewline();
}

void WriteVector2Line(QV_IoStream& stream, const char* keyword, const QV_Vector2& value)
{
    BeginLine(stream, keyword);
    stream.WriteSpace();
    stream.WriteFloat(value.x);
    stream.WriteSpace();
    stream.WriteFloat(value.y);
    stream.WriteNewline();
}

void WritePathLine(QV_IoStream& stream, const char* keyword, const QV_Path& path)
{
    BeginLine(stream, keyword);
    stream.WriteSpace();
    stream.WritePath(path.Buffer());
    stream.WriteNewline();
}

// The keyword line of a channel holds the keyword alone; the channel block follows.
void WriteChannel(QV_IoStream& stream, const char* keyword, AnimChannel& channel)
{
    WriteComment(stream, keyword);
    channel.Save(stream, true);
}

bool IsKeyed(const AnimChannel& channel)
{
    return channel.CountKeys() > 1;
}

void WriteShadowSection(KavoLayer& layer, QV_IoStream& stream)
{
    stream.WriteNewline();
    WriteComment(stream, "### layer shadow");
    WriteChannel(stream, "layer_shadow_on", layer.fLayerShadow);
    WriteChannel(stream, "layer_shadow_angle", layer.fShadowAngle);
    WriteChannel(stream, "layer_shadow_offset", layer.fShadowOffset);
    WriteChannel(stream, "layer_shadow_blur", layer.fShadowBlur);
    WriteChannel(stream, "layer_shadow_expansion", layer.fShadowExpansion);
    WriteChannel(stream, "layer_shadow_color", layer.fShadowColor);
    if (IsKeyed(layer.fShadowNoiseAmp) || layer.fShadowNoiseAmp.Value() > kUnusedAmount) {
        WriteChannel(stream, "layer_shadow_noise_amp", layer.fShadowNoiseAmp);
        WriteChannel(stream, "layer_shadow_noise_scale", layer.fShadowNoiseScale);
    }
}

void WriteShadingSection(KavoLayer& layer, QV_IoStream& stream)
{
    stream.WriteNewline();
    WriteComment(stream, "### layer shading");
    WriteChannel(stream, "layer_shading_on", layer.fLayerShading);
    WriteChannel(stream, "layer_shading_angle", layer.fShadingAngle);
    WriteChannel(stream, "layer_shading_offset", layer.fShadingOffset);
    WriteChannel(stream, "layer_shading_blur", layer.fShadingBlur);
    WriteChannel(stream, "layer_shading_contraction", layer.fShadingContraction);
    WriteChannel(stream, "layer_shading_color", layer.fShadingColor);
    if (IsKeyed(layer.fShadingNoiseAmp) || layer.fShadingNoiseAmp.Value() > kUnusedAmount) {
        WriteChannel(stream, "layer_shading_noise_amp", layer.fShadingNoiseAmp);
        WriteChannel(stream, "layer_shading_noise_scale", layer.fShadingNoiseScale);
    }
}

void WritePerspectiveShadowSection(KavoLayer& layer, QV_IoStream& stream)
{
    stream.WriteNewline();
    WriteComment(stream, "### perspective shadow");
    WriteChannel(stream, "perspective_shadow_on", layer.fPerspectiveShadow);
    WriteChannel(stream, "perspective_shadow_blur", layer.fPerspectiveBlur);
    WriteChannel(stream, "perspective_shadow_scale", layer.fPerspectiveScale);
    WriteChannel(stream, "perspective_shadow_shear", layer.fPerspectiveShear);
    WriteChannel(stream, "perspective_shadow_color", layer.fPerspectiveColor);
}

void WriteMotionBlurSection(KavoLayer& layer, QV_IoStream& stream)
{
    stream.WriteNewline();
    WriteComment(stream, "### motion blur");
    WriteChannel(stream, "motion_blur_on", layer.fMotionBlur);
    WriteChannel(stream, "motion_blur_frames", layer.fMotionBlurFrames);
    WriteChannel(stream, "motion_blur_skip", layer.fMotionBlurSkip);
    WriteChannel(stream, "motion_blur_alpha_start", layer.fMotionBlurAlphaStart);
    WriteChannel(stream, "motion_blur_alpha_end", layer.fMotionBlurAlphaEnd);
    WriteChannel(stream, "motion_blur_radius", layer.fMotionBlurRadius);
}

void WriteOutlineSection(KavoLayer& layer, QV_IoStream& stream)
{
    stream.WriteNewline();
    WriteComment(stream, "### layer outline");
    WriteChannel(stream, "layer_outline_on", layer.fLayerOutline);
    WriteChannel(stream, "layer_outline_width", layer.fOutlineWidth);
    WriteChannel(stream, "layer_outline_color", layer.fOutlineColor);
}

// A section is written when its switch is keyed or on, and always to memory.
bool SectionInUse(AnimBool& onOff, bool toFile)
{
    return IsKeyed(onOff) || onOff.GetValue(0) || !toFile;
}

void WriteLayerEffects(KavoLayer& layer, QV_IoStream& stream)
{
    const bool toFile = stream.IsFileStream();
    WriteComment(stream, "### layer effects");
    if (IsKeyed(layer.fVisibility) || !layer.fVisibility.GetValue(0) || !toFile)
        WriteChannel(stream, "visibility", layer.fVisibility);
    if (IsKeyed(layer.fBlur) || layer.fBlur.GetValue(0) > kUnusedAmount || !toFile)
        WriteChannel(stream, "blur", layer.fBlur);
    if (IsKeyed(layer.fAlpha) || layer.fAlpha.GetValue(0) < kFullOpacity || !toFile)
        WriteChannel(stream, "alpha", layer.fAlpha);
    if (IsKeyed(layer.ambientOcclusion) || layer.ambientOcclusion.GetValue(0) > kUnusedAmount || !toFile)
        WriteChannel(stream, "ambient_occlusion", layer.ambientOcclusion);
    if (SectionInUse(layer.fLayerShadow, toFile))
        WriteShadowSection(layer, stream);
    if (SectionInUse(layer.fLayerShading, toFile))
        WriteShadingSection(layer, stream);
    if (SectionInUse(layer.fPerspectiveShadow, toFile))
        WritePerspectiveShadowSection(layer, stream);
    if (SectionInUse(layer.fMotionBlur, toFile))
        WriteMotionBlurSection(layer, stream);
    if (SectionInUse(layer.fLayerOutline, toFile))
        WriteOutlineSection(layer, stream);
    stream.WriteNewline();
}

void WritePhysics(KavoPhysicsOptions& physics, QV_IoStream& stream)
{
    WriteComment(stream, "### physics");
    WriteFlagLine(stream, "physics_enabled", physics.fPhysicsEnabled);
    WriteFlagLine(stream, "physics_static", physics.fStaticBody);
    WriteFlagLine(stream, "physics_sleeping", physics.fSleeping);
    WriteIntLine(stream, "physics_respawn", physics.fRespawnInterval);
    WriteVector2Line(stream, "physics_velocity", physics.fInitialVelocity);
    WriteFloatLine(stream, "physics_density", physics.fDensity);
    WriteFloatLine(stream, "physics_friction", physics.fFriction);
    WriteFloatLine(stream, "physics_restitution", physics.fRestitution);
    WriteFlagLine(stream, "physics_pivot", physics.fPivotOnOrigin);
    WriteFlagLine(stream, "physics_enable_motor", physics.fEnableMotor);
    // These two keyword lines end with a blank, as files have always had them.
    WriteChannel(stream, "physics_motor_speed ", physics.fMotorSpeed);
    WriteFloatLine(stream, "physics_motor_torque", physics.fMotorTorque);
    WriteFlagLine(stream, "physics_force_field", physics.fForceObject);
    WriteChannel(stream, "physics_force_field_vector ", physics.fForceVector);
}

void WriteActions(KavoLayer& layer, QV_IoStream& stream)
{
    const int32_t count = layer.actions.CountItems();
    if (count <= 0)
        return;
    stream.WriteNewline();
    WriteComment(stream, "### actions");
    for (int32_t i = 0; i < count; ++i) {
        BeginLine(stream, "action ");
        stream.WriteQuoted(static_cast<const QV_String*>(layer.actions.ItemAt(i))->Buffer());
        stream.WriteSpace();
        stream.WriteInt(i < kKeyedActions ? layer.actionKeys[i] : 0);
        stream.WriteNewline();
    }
}

// One generic keyword: its reader and the failure site it reports. A reader that reads two
// values may move the site to the one of the value that failed.
using GenericReader = bool (*)(KavoLayer& layer, QV_IoStream& stream, int32_t& site);

struct GenericKeyword {
    const char* keyword;
    int32_t site;
    GenericReader read;
};

template <auto Field>
bool ReadValueField(KavoLayer& layer, QV_IoStream& stream, int32_t&)
{
    return ReadFieldValue(stream, layer.*Field);
}

template <auto Field>
bool ReadPhysicsField(KavoLayer& layer, QV_IoStream& stream, int32_t&)
{
    return ReadFieldValue(stream, layer.physicsOptions.*Field);
}

template <auto Field>
bool ReadChannelField(KavoLayer& layer, QV_IoStream& stream, int32_t&)
{
    return (layer.*Field).Load(stream, true);
}

bool ReadName(KavoLayer& layer, QV_IoStream& stream, int32_t&)
{
    return stream.ReadString(layer.name);
}

bool ReadOrigin(KavoLayer& layer, QV_IoStream& stream, int32_t&)
{
    return stream.ReadVector2(layer.origin);
}

bool ReadHsvImage(KavoLayer& layer, QV_IoStream& stream, int32_t&)
{
    QV_Path path;
    if (!stream.ReadPath(path))
        return false;
    layer.SetHsvImage(path.Buffer());
    return true;
}

// Only the path is kept; the script runs later under the script host's own rules.
bool ReadLayerScript(KavoLayer& layer, QV_IoStream& stream, int32_t&)
{
    QV_Path path;
    if (!stream.ReadPath(path))
        return false;
    layer.SetLayerScript(path.Buffer());
    return true;
}

bool ReadRespawn(KavoLayer& layer, QV_IoStream& stream, int32_t&)
{
    return stream.ReadInt(layer.physicsOptions.fRespawnInterval);
}

bool ReadVelocity(KavoLayer& layer, QV_IoStream& stream, int32_t&)
{
    return stream.ReadVector2(layer.physicsOptions.fInitialVelocity);
}

// Files before format 25 held one value where there is a channel now: it becomes the value at
// frame 0 of a channel cleared after the layer's own start.
bool ReadMotorSpeed(KavoLayer& layer, QV_IoStream& stream, int32_t& site)
{
    AnimVal& channel = layer.physicsOptions.fMotorSpeed;
    if (stream.Version() >= 25) {
        site = 4176;
        return channel.Load(stream, true);
    }
    site = 4170;
    float speed = 0.0f;
    if (!stream.ReadFloat(speed))
        return false;
    channel.Clear(layer.TotalTimingOffset());
    channel.SetValue(0, speed);
    return true;
}

bool ReadForceVector(KavoLayer& layer, QV_IoStream& stream, int32_t& site)
{
    AnimVec2& channel = layer.physicsOptions.fForceVector;
    if (stream.Version() >= 25) {
        site = 4191;
        return channel.Load(stream, true);
    }
    site = 4185;
    QV_Vector2 force;
    if (!stream.ReadVector2(force))
        return false;
    channel.Clear(layer.TotalTimingOffset());
    channel.SetValue(0, force);
    return true;
}

// Before format 20 the key codes were not stored: the first nine actions had the keys "1" to
// "9" and the tenth "0".
int32_t DerivedActionKey(int32_t position)
{
    if (position >= 1 && position <= 9)
        return '0' + position;
    return position == 10 ? '0' : 0;
}

bool ReadAction(KavoLayer& layer, QV_IoStream& stream, int32_t& site)
{
    site = 4200;
    QV_String* name = new QV_String;
    if (!stream.ReadString(*name)) {
        delete name;
        return false;
    }
    layer.actions.Add(name);
    const int32_t position = layer.actions.CountItems();
    int32_t key = DerivedActionKey(position);
    if (stream.Version() >= 20) {
        site = 4205;
        if (!stream.ReadInt(key))
            return false;
    }
    if (position <= kKeyedActions)
        layer.actionKeys[position - 1] = key;
    return true;
}

bool ReadLocked(KavoLayer& layer, QV_IoStream& stream, int32_t&)
{
    return stream.ReadBool(layer.locked);
}

// The record's own result does not count: a damaged record keeps what it read.
bool ReadMetadata(KavoLayer& layer, QV_IoStream& stream, int32_t&)
{
    layer.metadata.ReadFrom(stream);
    return true;
}

const GenericKeyword kGenericKeywords[] = {
    {"name", 4060, ReadName},
    {"secondary_selection", 4064, ReadValueField<&KavoLayer::secondarySelection>},
    {"quality_flags", 4065, ReadValueField<&KavoLayer::qualityFlags>},
    {"animated_layer_effects", 4066, ReadValueField<&KavoLayer::animatedLayerEffects>},
    {"origin", 4067, ReadOrigin},
    {"parent_bone", 4068, ReadValueField<&KavoLayer::parentBone>},
    {"visible", 4069, ReadValueField<&KavoLayer::visible>},
    {"render_only", 4070, ReadValueField<&KavoLayer::renderOnly>},
    {"edit_only", 4071, ReadValueField<&KavoLayer::editOnly>},
    {"scale_compensation", 4072, ReadValueField<&KavoLayer::scaleCompensation>},
    {"rotate_to_follow", 4073, ReadValueField<&KavoLayer::rotateToFollow>},
    {"face_camera", 4074, ReadValueField<&KavoLayer::faceCamera>},
    {"masking", 4075, ReadValueField<&KavoLayer::masking>},
    {"mask_expansion", 4076, ReadValueField<&KavoLayer::maskExpansion>},
    {"blend_mode", 4077, ReadValueField<&KavoLayer::blendMode>},
    {"camera_immune", 4078, ReadValueField<&KavoLayer::cameraImmune>},
    {"dof_immune", 4079, ReadValueField<&KavoLayer::dofImmune>},
    {"hsv_image", 4083, ReadHsvImage},
    {"timing_offset", 4087, ReadValueField<&KavoLayer::timingOffset>},
    {"follow_layer", 4088, ReadValueField<&KavoLayer::followLayerID>},
    {"follow_curve", 4089, ReadValueField<&KavoLayer::followCurveID>},
    {"follow_bending", 4090, ReadValueField<&KavoLayer::followBending>},
    {"random_num", 4092, ReadValueField<&KavoLayer::randomNum>},
    {"layer_script", 4096, ReadLayerScript},
    {"translation", 4101, ReadChannelField<&KavoLayer::fTranslation>},
    {"scale", 4102, ReadChannelField<&KavoLayer::fScale>},
    {"rotation_x", 4103, ReadChannelField<&KavoLayer::fRotationX>},
    {"rotation_y", 4104, ReadChannelField<&KavoLayer::fRotationY>},
    {"rotation_z", 4105, ReadChannelField<&KavoLayer::fRotationZ>},
    {"flip_h", 4106, ReadChannelField<&KavoLayer::fFlipH>},
    {"flip_v", 4107, ReadChannelField<&KavoLayer::fFlipV>},
    {"shear", 4108, ReadChannelField<&KavoLayer::fShear>},
    {"following", 4109, ReadChannelField<&KavoLayer::fFollowing>},
    {"physics_nudge", 4110, ReadChannelField<&KavoLayer::fPhysicsNudge>},
    {"visibility", 4112, ReadChannelField<&KavoLayer::fVisibility>},
    {"blur", 4113, ReadChannelField<&KavoLayer::fBlur>},
    {"alpha", 4114, ReadChannelField<&KavoLayer::fAlpha>},
    {"ambient_occlusion", 4115, ReadChannelField<&KavoLayer::ambientOcclusion>},
    {"layer_shadow_on", 4117, ReadChannelField<&KavoLayer::fLayerShadow>},
    {"layer_shadow_angle", 4118, ReadChannelField<&KavoLayer::fShadowAngle>},
    {"layer_shadow_offset", 4119, ReadChannelField<&KavoLayer::fShadowOffset>},
    {"layer_shadow_blur", 4120, ReadChannelField<&KavoLayer::fShadowBlur>},
    {"layer_shadow_expansion", 4121, ReadChannelField<&KavoLayer::fShadowExpansion>},
    {"layer_shadow_color", 4122, ReadChannelField<&KavoLayer::fShadowColor>},
    {"layer_shadow_noise_amp", 4123, ReadChannelField<&KavoLayer::fShadowNoiseAmp>},
    {"layer_shadow_noise_scale", 4124, ReadChannelField<&KavoLayer::fShadowNoiseScale>},
    {"layer_shading_on", 4126, ReadChannelField<&KavoLayer::fLayerShading>},
    {"layer_shading_angle", 4127, ReadChannelField<&KavoLayer::fShadingAngle>},
    {"layer_shading_offset", 4128, ReadChannelField<&KavoLayer::fShadingOffset>},
    {"layer_shading_blur", 4129, ReadChannelField<&KavoLayer::fShadingBlur>},
    {"layer_shading_contraction", 4130, ReadChannelField<&KavoLayer::fShadingContraction>},
    {"layer_shading_color", 4131, ReadChannelField<&KavoLayer::fShadingColor>},
    {"layer_shading_noise_amp", 4132, ReadChannelField<&KavoLayer::fShadingNoiseAmp>},
    {"layer_shading_noise_scale", 4133, ReadChannelField<&KavoLayer::fShadingNoiseScale>},
    {"perspective_shadow_on", 4135, ReadChannelField<&KavoLayer::fPerspectiveShadow>},
    {"perspective_shadow_blur", 4136, ReadChannelField<&KavoLayer::fPerspectiveBlur>},
    {"perspective_shadow_scale", 4137, ReadChannelField<&KavoLayer::fPerspectiveScale>},
    {"perspective_shadow_shear", 4138, ReadChannelField<&KavoLayer::fPerspectiveShear>},
    {"perspective_shadow_color", 4139, ReadChannelField<&KavoLayer::fPerspectiveColor>},
    {"motion_blur_on", 4141, ReadChannelField<&KavoLayer::fMotionBlur>},
    {"motion_blur_frames", 4142, ReadChannelField<&KavoLayer::fMotionBlurFrames>},
    {"motion_blur_skip", 4143, ReadChannelField<&KavoLayer::fMotionBlurSkip>},
    {"motion_blur_alpha_start", 4144, ReadChannelField<&KavoLayer::fMotionBlurAlphaStart>},
    {"motion_blur_alpha_end", 4145, ReadChannelField<&KavoLayer::fMotionBlurAlphaEnd>},
    {"motion_blur_radius", 4146, ReadChannelField<&KavoLayer::fMotionBlurRadius>},
    {"layer_outline_on", 4148, ReadChannelField<&KavoLayer::fLayerOutline>},
    {"layer_outline_width", 4149, ReadChannelField<&KavoLayer::fOutlineWidth>},
    {"layer_outline_color", 4150, ReadChannelField<&KavoLayer::fOutlineColor>},
    {"physics_enabled", 4152, ReadPhysicsField<&KavoPhysicsOptions::fPhysicsEnabled>},
    {"physics_static", 4153, ReadPhysicsField<&KavoPhysicsOptions::fStaticBody>},
    {"physics_sleeping", 4154, ReadPhysicsField<&KavoPhysicsOptions::fSleeping>},
    {"physics_respawn", 4155, ReadRespawn},
    {"physics_velocity", 4156, ReadVelocity},
    {"physics_density", 4157, ReadPhysicsField<&KavoPhysicsOptions::fDensity>},
    {"physics_friction", 4158, ReadPhysicsField<&KavoPhysicsOptions::fFriction>},
    {"physics_restitution", 4159, ReadPhysicsField<&KavoPhysicsOptions::fRestitution>},
    {"physics_pivot", 4160, ReadPhysicsField<&KavoPhysicsOptions::fPivotOnOrigin>},
    {"physics_enable_motor", 4161, ReadPhysicsField<&KavoPhysicsOptions::fEnableMotor>},
    {"physics_motor_torque", 4162, ReadPhysicsField<&KavoPhysicsOptions::fMotorTorque>},
    {"physics_force_field", 4163, ReadPhysicsField<&KavoPhysicsOptions::fForceObject>},
    {"physics_motor_speed", 4176, ReadMotorSpeed},
    {"physics_force_field_vector", 4191, ReadForceVector},
    {"action", 4200, ReadAction},
    {"locked", 4228, ReadLocked},
    {"metadata", 0, ReadMetadata},
};

} // namespace

void KavoLayer::WriteGenericValues(QV_IoStream& stream)
{
    WriteComment(stream, "### generic layer values");
    if (!stream.IsFileStream())
        WriteFlagLine(stream, "secondary_selection", secondarySelection);
    BeginLine(stream, "name ");
    stream.WriteQuoted(name.Buffer());
    stream.WriteNewline();
    WriteIntLine(stream, "quality_flags", qualityFlags);
    WriteFlagLine(stream, "animated_layer_effects", animatedLayerEffects);
    WriteVector2Line(stream, "origin", origin);
    WriteIntLine(stream, "parent_bone", parentBone);
    WriteFlagLine(stream, "visible", visible);
    WriteFlagLine(stream, "render_only", renderOnly);
    WriteFlagLine(stream, "edit_only", editOnly);
    WriteFlagLine(stream, "scale_compensation", scaleCompensation);
    WriteFlagLine(stream, "rotate_to_follow", rotateToFollow);
    WriteFlagLine(stream, "face_camera", faceCamera);
    WriteIntLine(stream, "masking", masking);
    WriteFlagLine(stream, "mask_expansion", maskExpansion);
    WriteIntLine(stream, "blend_mode", blendMode);
    WriteFlagLine(stream, "camera_immune", cameraImmune);
    WriteFlagLine(stream, "dof_immune", dofImmune);
    if (locked)
        WriteFlagLine(stream, "locked", true);
    if (metadata.CountNames() > 0) {
        WriteComment(stream, "metadata");
        stream.IncreaseIndent();
        metadata.WriteTo(false, stream);
        stream.DecreaseIndent();
    }
    if (!hsvImage.IsEmpty())
        WritePathLine(stream, "hsv_image", hsvImage);
    WriteIntLine(stream, "timing_offset", timingOffset);
    // The followed layer may have moved in the tree since the number was read, or been deleted
    // (a new layer at its address is not it).
    if (followLayer && document)
        followLayerID = IsLive(followLayer, followLayerSerial) ? document->LayerAbsoluteID(followLayer) : -1;
    WriteIntLine(stream, "follow_layer", followLayerID);
    WriteIntLine(stream, "follow_curve", followCurveID);
    WriteFlagLine(stream, "follow_bending", followBending);
    WriteIntLine(stream, "random_num", randomNum);
    if (!layerScript.IsEmpty())
        WritePathLine(stream, "layer_script", layerScript);
    stream.WriteNewline();

    WriteComment(stream, "### transforms");
    WriteChannel(stream, "translation", fTranslation);
    WriteChannel(stream, "scale", fScale);
    WriteChannel(stream, "rotation_x", fRotationX);
    WriteChannel(stream, "rotation_y", fRotationY);
    WriteChannel(stream, "rotation_z", fRotationZ);
    WriteChannel(stream, "flip_h", fFlipH);
    WriteChannel(stream, "flip_v", fFlipV);
    WriteChannel(stream, "shear", fShear);
    WriteChannel(stream, "following", fFollowing);
    WriteChannel(stream, "physics_nudge", fPhysicsNudge);
    stream.WriteNewline();

    WriteLayerEffects(*this, stream);
    WritePhysics(physicsOptions, stream);
    WriteActions(*this, stream);
}

bool KavoLayer::ReadGenericValues(QV_IoStream& stream, const char* keyword)
{
    // Layer effects were always animated, and always previewed, before format 16.
    if (stream.Version() < 16) {
        qualityFlags |= 0x400;
        animatedLayerEffects = true;
    }
    const GenericKeyword* entry = FindKeywordEntry(kGenericKeywords, keyword ? keyword : "");
    if (!entry) {
        KavoRecordIO::StoreUnknownKeyword(stream, keyword ? keyword : "");
        return false;
    }
    int32_t site = entry->site;
    if (entry->read(*this, stream, site))
        return true;
    KavoRecordIO::StoreReadError(stream, kSourceName, site);
    return false;
}

bool KavoLayer::Load(QV_IoStream& stream)
{
    ClearPoses();
    return ReadLayerBlock(stream, kSourceName, kNoWordSite, nullptr);
}

bool KavoLayer::ReadLayerBlock(QV_IoStream& stream, const char* sourceName, int32_t noWordSite,
                               const std::function<OwnKeyword(KavoBlockReader&)>& own, bool unknownEndsBlock)
{
    KavoBlockReader words(stream, KavoBlockReader::Comments::kToLineEnd, KavoBlockReader::Brackets::kBraces);
    const BlockEnd end = ReadKeywordBlock(
        words, [&own](KavoBlockReader& word) { return own ? own(word) : OwnKeyword::kNotMine; },
        [&](KavoBlockReader& word) {
            // The generic reader stores its own failure, an unknown keyword included.
            if (ReadGenericValues(stream, word.Keyword()))
                return true;
            KavoRecordIO::StoreUnknownKeyword(stream, word.Keyword());
            return !unknownEndsBlock;
        });
    if (end == BlockEnd::kNoWord)
        KavoRecordIO::StoreReadError(stream, sourceName, noWordSite);
    return end == BlockEnd::kClosed;
}
