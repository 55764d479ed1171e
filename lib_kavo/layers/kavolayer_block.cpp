// KavoLayer: the generic part of every layer's block in the document text, and the base block
// loop, through the one table of the block's fields from which the frame lists and the channel
// lookup are derived too.
//
// Memory streams carry undo snapshots and export copies, so they hold a few values that files
// leave out: the secondary selection and every effect channel, whatever its value. Files leave
// out what a new layer holds anyway, which keeps saved documents short.
#include "lib_kavo/layers/kavolayer.h"

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/kavorecordio.h"

namespace {

using L = KavoLayer;

constexpr const char* kSourceName = "kavolayer";
constexpr int32_t kNoWordSite = 418;
using P = KavoPhysicsOptions;
using Row = KavoField<KavoLayer>;
using Section = KavoFieldSection<KavoLayer>;

// Key codes are kept for the first 128 actions only.
constexpr int32_t kKeyedActions = 128;

// The effect values at or below these count as unused when a file is written.
constexpr float kUnusedAmount = 1e-6f;
constexpr float kFullOpacity = 0.999999f;

enum Sections {
    S_GENERIC,
    S_TRANSFORMS,
    S_EFFECTS,
    S_SHADOW,
    S_SHADING,
    S_PERSPECTIVE,
    S_MOTION_BLUR,
    S_OUTLINE,
    S_PHYSICS,
    S_ACTIONS
};

// The entries of the base's channel table (kavolayer_channels) that hold fields.
enum Entries {
    E_TRANSLATION,
    E_SCALE,
    E_ROTATION_Z,
    E_ROTATION_Y,
    E_ROTATION_X,
    E_FLIP_H,
    E_FLIP_V,
    E_SHEAR,
    E_FOLLOWING,
    E_NUDGE,
    E_MOTOR_SPEED,
    E_FORCE_FIELD,
    E_VISIBILITY,
    E_BLUR,
    E_ALPHA,
    E_OCCLUSION,
    E_SHADOW,
    E_SHADING,
    E_MOTION_BLUR,
    E_PERSPECTIVE,
    E_OUTLINE
};

template <auto Member>
KavoFieldRef Field(KavoLayer& layer)
{
    return FieldAt<Member>(layer);
}

template <auto Member>
KavoFieldRef Physics(KavoLayer& layer)
{
    return FieldWithin<&L::physicsOptions, Member>(layer);
}

bool IsKeyed(const AnimChannel& channel)
{
    return channel.CountKeys() > 1;
}

bool ToMemory(KavoLayer&, QV_IoStream& stream)
{
    return !stream.IsFileStream();
}

bool Hidden(KavoLayer& layer, QV_IoStream& stream)
{
    return IsKeyed(layer.fVisibility) || !layer.fVisibility.GetValue(0) || ToMemory(layer, stream);
}

// Blur and ambient occlusion.
template <AnimVal KavoLayer::*Member>
bool AboveNone(KavoLayer& layer, QV_IoStream& stream)
{
    AnimVal& channel = layer.*Member;
    return IsKeyed(channel) || channel.GetValue(0) > kUnusedAmount || ToMemory(layer, stream);
}

bool Translucent(KavoLayer& layer, QV_IoStream& stream)
{
    return IsKeyed(layer.fAlpha) || layer.fAlpha.GetValue(0) < kFullOpacity || ToMemory(layer, stream);
}

// A section is written when its switch is keyed or on, and always to memory.
template <AnimBool KavoLayer::*Switch>
bool SectionInUse(KavoLayer& layer, QV_IoStream& stream)
{
    AnimBool& onOff = layer.*Switch;
    return IsKeyed(onOff) || onOff.GetValue(0) || ToMemory(layer, stream);
}

// The noise pair goes with its amplitude, whatever the kind of stream; an undo state holds it
// always, or noise keyed after the state was taken would stay when it is read back.
template <AnimVal KavoLayer::*Amplitude>
bool NoiseInUse(KavoLayer& layer, QV_IoStream& stream)
{
    AnimVal& amplitude = layer.*Amplitude;
    return IsKeyed(amplitude) || amplitude.Value() > kUnusedAmount || stream.IsUndoSnapshot();
}

bool HasActions(KavoLayer& layer, QV_IoStream&)
{
    return layer.actions.CountItems() > 0;
}

bool IsLocked(KavoLayer& layer, QV_IoStream&)
{
    return layer.locked;
}

bool HasMetadata(KavoLayer& layer, QV_IoStream&)
{
    return layer.metadata.CountNames() > 0;
}

bool HasHsvImage(KavoLayer& layer, QV_IoStream&)
{
    return !layer.hsvImage.IsEmpty();
}

bool HasLayerScript(KavoLayer& layer, QV_IoStream&)
{
    return !layer.layerScript.IsEmpty();
}

// A path handed to its setter; for the layer script only the path is kept, the script runs
// later under the script host's own rules.
template <void (KavoLayer::*Set)(const char*)>
bool ReadPathVia(KavoLayer& layer, QV_IoStream& stream, int32_t&)
{
    QV_Path path;
    if (!stream.ReadPath(path))
        return false;
    (layer.*Set)(path.Buffer());
    return true;
}

// The record's own result does not count: a damaged record keeps what it read.
bool ReadMetadata(KavoLayer& layer, QV_IoStream& stream, int32_t&)
{
    layer.metadata.ReadFrom(stream);
    return true;
}

void WriteMetadata(KavoLayer& layer, QV_IoStream& stream)
{
    KavoLines::WriteWordLine(stream, "metadata");
    stream.IncreaseIndent();
    layer.metadata.WriteTo(false, stream);
    stream.DecreaseIndent();
}

// The followed layer may have moved in the tree since the number was read, or been deleted (a
// new layer at its address is not it).
void WriteFollowLayer(KavoLayer& layer, QV_IoStream& stream)
{
    if (layer.followLayer && layer.document) {
        layer.followLayerID = KavoLayer::IsLive(layer.followLayer, layer.followLayerSerial)
                                  ? layer.document->LayerAbsoluteID(layer.followLayer)
                                  : -1;
    }
    KavoFields::WriteValue(stream, "follow_layer", FieldRefOf(layer.followLayerID));
}

// Files before format 25 held one value where there is a channel now: it becomes the value at
// frame 0 of a channel cleared after the layer's own start.
template <typename Channel, typename Value>
bool ReadOldOrChannel(KavoLayer& layer, QV_IoStream& stream, int32_t& site, Channel& channel, int32_t channelSite,
                      int32_t valueSite)
{
    if (stream.Version() >= 25) {
        site = channelSite;
        return channel.Load(stream, true);
    }
    site = valueSite;
    Value value{};
    if (!KavoFields::ReadValue(stream, FieldRefOf(value)))
        return false;
    channel.Clear(layer.TotalTimingOffset());
    channel.SetValue(0, value);
    return true;
}

bool ReadMotorSpeed(KavoLayer& layer, QV_IoStream& stream, int32_t& site)
{
    return ReadOldOrChannel<AnimVal, float>(layer, stream, site, layer.physicsOptions.fMotorSpeed, 4176, 4170);
}

bool ReadForceVector(KavoLayer& layer, QV_IoStream& stream, int32_t& site)
{
    return ReadOldOrChannel<AnimVec2, QV_Vector2>(layer, stream, site, layer.physicsOptions.fForceVector, 4191,
                                                  4185);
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

void WriteActions(KavoLayer& layer, QV_IoStream& stream)
{
    for (int32_t i = 0; i < layer.actions.CountItems(); ++i) {
        KavoLines::BeginLine(stream, "action ");
        stream.WriteQuoted(static_cast<const QV_String*>(layer.actions.ItemAt(i))->Buffer());
        stream.WriteSpace();
        stream.WriteInt(i < kKeyedActions ? layer.actionKeys[i] : 0);
        stream.WriteNewline();
    }
}

const Section kSections[] = {
    {"### generic layer values", false},
    {"### transforms", true},
    {"### layer effects", true},
    {"### layer shadow", true, SectionInUse<&L::fLayerShadow>},
    {"### layer shading", true, SectionInUse<&L::fLayerShading>},
    {"### perspective shadow", true, SectionInUse<&L::fPerspectiveShadow>},
    {"### motion blur", true, SectionInUse<&L::fMotionBlur>},
    {"### layer outline", true, SectionInUse<&L::fLayerOutline>},
    {"### physics", true},
    {"### actions", true, HasActions},
};

constexpr uint32_t C = FIELD_COLLAPSES;

// In the order of writing. Columns: keyword, failure site, field, channel entry and sub-channel,
// section, rule for writing, reader and writer of a value that is no plain field, flags.
const Row kFields[] = {
    {"secondary_selection", 4064, Field<&L::secondarySelection>, {}, S_GENERIC, ToMemory},
    {"name", 4060, Field<&L::name>},
    {"quality_flags", 4065, Field<&L::qualityFlags>},
    {"animated_layer_effects", 4066, Field<&L::animatedLayerEffects>},
    {"origin", 4067, Field<&L::origin>},
    {"parent_bone", 4068, Field<&L::parentBone>},
    {"visible", 4069, Field<&L::visible>},
    {"render_only", 4070, Field<&L::renderOnly>},
    {"edit_only", 4071, Field<&L::editOnly>},
    {"scale_compensation", 4072, Field<&L::scaleCompensation>},
    {"rotate_to_follow", 4073, Field<&L::rotateToFollow>},
    {"face_camera", 4074, Field<&L::faceCamera>},
    {"masking", 4075, Field<&L::masking>},
    {"mask_expansion", 4076, Field<&L::maskExpansion>},
    {"blend_mode", 4077, Field<&L::blendMode>},
    {"camera_immune", 4078, Field<&L::cameraImmune>},
    {"dof_immune", 4079, Field<&L::dofImmune>},
    {"locked", 4228, Field<&L::locked>, {}, S_GENERIC, IsLocked},
    {"metadata", 0, nullptr, {}, S_GENERIC, HasMetadata, ReadMetadata, WriteMetadata},
    {"hsv_image", 4083, Field<&L::hsvImage>, {}, S_GENERIC, HasHsvImage, ReadPathVia<&L::SetHsvImage>},
    {"timing_offset", 4087, Field<&L::timingOffset>},
    {"follow_layer", 4088, Field<&L::followLayerID>, {}, S_GENERIC, nullptr, nullptr, WriteFollowLayer},
    {"follow_curve", 4089, Field<&L::followCurveID>},
    {"follow_bending", 4090, Field<&L::followBending>},
    {"random_num", 4092, Field<&L::randomNum>},
    {"layer_script", 4096, Field<&L::layerScript>, {}, S_GENERIC, HasLayerScript, ReadPathVia<&L::SetLayerScript>},

    {"translation", 4101, Field<&L::fTranslation>, {E_TRANSLATION}, S_TRANSFORMS},
    {"scale", 4102, Field<&L::fScale>, {E_SCALE}, S_TRANSFORMS},
    {"rotation_x", 4103, Field<&L::fRotationX>, {E_ROTATION_X}, S_TRANSFORMS},
    {"rotation_y", 4104, Field<&L::fRotationY>, {E_ROTATION_Y}, S_TRANSFORMS},
    {"rotation_z", 4105, Field<&L::fRotationZ>, {E_ROTATION_Z}, S_TRANSFORMS},
    {"flip_h", 4106, Field<&L::fFlipH>, {E_FLIP_H}, S_TRANSFORMS},
    {"flip_v", 4107, Field<&L::fFlipV>, {E_FLIP_V}, S_TRANSFORMS},
    {"shear", 4108, Field<&L::fShear>, {E_SHEAR}, S_TRANSFORMS},
    {"following", 4109, Field<&L::fFollowing>, {E_FOLLOWING}, S_TRANSFORMS},
    {"physics_nudge", 4110, Field<&L::fPhysicsNudge>, {E_NUDGE}, S_TRANSFORMS},

    {"visibility", 4112, Field<&L::fVisibility>, {E_VISIBILITY}, S_EFFECTS, Hidden},
    {"blur", 4113, Field<&L::fBlur>, {E_BLUR}, S_EFFECTS, AboveNone<&L::fBlur>, nullptr, nullptr, C},
    {"alpha", 4114, Field<&L::fAlpha>, {E_ALPHA}, S_EFFECTS, Translucent, nullptr, nullptr, C},
    {"ambient_occlusion", 4115, Field<&L::ambientOcclusion>, {E_OCCLUSION}, S_EFFECTS,
     AboveNone<&L::ambientOcclusion>, nullptr, nullptr, C},

    // The noise channels keep their keys when the effects stop being animated.
    {"layer_shadow_on", 4117, Field<&L::fLayerShadow>, {E_SHADOW, 0}, S_SHADOW, nullptr, nullptr, nullptr, C},
    {"layer_shadow_angle", 4118, Field<&L::fShadowAngle>, {E_SHADOW, 1}, S_SHADOW, nullptr, nullptr, nullptr, C},
    {"layer_shadow_offset", 4119, Field<&L::fShadowOffset>, {E_SHADOW, 2}, S_SHADOW, nullptr, nullptr, nullptr, C},
    {"layer_shadow_blur", 4120, Field<&L::fShadowBlur>, {E_SHADOW, 3}, S_SHADOW, nullptr, nullptr, nullptr, C},
    {"layer_shadow_expansion", 4121, Field<&L::fShadowExpansion>, {E_SHADOW, 4}, S_SHADOW, nullptr, nullptr,
     nullptr, C},
    {"layer_shadow_color", 4122, Field<&L::fShadowColor>, {E_SHADOW, 5}, S_SHADOW, nullptr, nullptr, nullptr, C},
    {"layer_shadow_noise_amp", 4123, Field<&L::fShadowNoiseAmp>, {E_SHADOW, 6}, S_SHADOW,
     NoiseInUse<&L::fShadowNoiseAmp>},
    {"layer_shadow_noise_scale", 4124, Field<&L::fShadowNoiseScale>, {E_SHADOW, 7}, S_SHADOW,
     NoiseInUse<&L::fShadowNoiseAmp>},

    {"layer_shading_on", 4126, Field<&L::fLayerShading>, {E_SHADING, 0}, S_SHADING, nullptr, nullptr, nullptr, C},
    {"layer_shading_angle", 4127, Field<&L::fShadingAngle>, {E_SHADING, 1}, S_SHADING, nullptr, nullptr, nullptr,
     C},
    {"layer_shading_offset", 4128, Field<&L::fShadingOffset>, {E_SHADING, 2}, S_SHADING, nullptr, nullptr,
     nullptr, C},
    {"layer_shading_blur", 4129, Field<&L::fShadingBlur>, {E_SHADING, 3}, S_SHADING, nullptr, nullptr, nullptr, C},
    {"layer_shading_contraction", 4130, Field<&L::fShadingContraction>, {E_SHADING, 4}, S_SHADING, nullptr,
     nullptr, nullptr, C},
    {"layer_shading_color", 4131, Field<&L::fShadingColor>, {E_SHADING, 5}, S_SHADING, nullptr, nullptr, nullptr,
     C},
    {"layer_shading_noise_amp", 4132, Field<&L::fShadingNoiseAmp>, {E_SHADING, 6}, S_SHADING,
     NoiseInUse<&L::fShadingNoiseAmp>},
    {"layer_shading_noise_scale", 4133, Field<&L::fShadingNoiseScale>, {E_SHADING, 7}, S_SHADING,
     NoiseInUse<&L::fShadingNoiseAmp>},

    {"perspective_shadow_on", 4135, Field<&L::fPerspectiveShadow>, {E_PERSPECTIVE, 0}, S_PERSPECTIVE, nullptr,
     nullptr, nullptr, C},
    {"perspective_shadow_blur", 4136, Field<&L::fPerspectiveBlur>, {E_PERSPECTIVE, 1}, S_PERSPECTIVE, nullptr,
     nullptr, nullptr, C},
    {"perspective_shadow_scale", 4137, Field<&L::fPerspectiveScale>, {E_PERSPECTIVE, 2}, S_PERSPECTIVE, nullptr,
     nullptr, nullptr, C},
    {"perspective_shadow_shear", 4138, Field<&L::fPerspectiveShear>, {E_PERSPECTIVE, 3}, S_PERSPECTIVE, nullptr,
     nullptr, nullptr, C},
    {"perspective_shadow_color", 4139, Field<&L::fPerspectiveColor>, {E_PERSPECTIVE, 4}, S_PERSPECTIVE, nullptr,
     nullptr, nullptr, C},

    {"motion_blur_on", 4141, Field<&L::fMotionBlur>, {E_MOTION_BLUR, 0}, S_MOTION_BLUR, nullptr, nullptr, nullptr,
     C},
    {"motion_blur_frames", 4142, Field<&L::fMotionBlurFrames>, {E_MOTION_BLUR, 1}, S_MOTION_BLUR, nullptr, nullptr,
     nullptr, C},
    {"motion_blur_skip", 4143, Field<&L::fMotionBlurSkip>, {E_MOTION_BLUR, 2}, S_MOTION_BLUR, nullptr, nullptr,
     nullptr, C},
    {"motion_blur_alpha_start", 4144, Field<&L::fMotionBlurAlphaStart>, {E_MOTION_BLUR, 3}, S_MOTION_BLUR, nullptr,
     nullptr, nullptr, C},
    {"motion_blur_alpha_end", 4145, Field<&L::fMotionBlurAlphaEnd>, {E_MOTION_BLUR, 4}, S_MOTION_BLUR, nullptr,
     nullptr, nullptr, C},
    {"motion_blur_radius", 4146, Field<&L::fMotionBlurRadius>, {E_MOTION_BLUR, 5}, S_MOTION_BLUR, nullptr, nullptr,
     nullptr, C},

    {"layer_outline_on", 4148, Field<&L::fLayerOutline>, {E_OUTLINE, 0}, S_OUTLINE, nullptr, nullptr, nullptr, C},
    {"layer_outline_width", 4149, Field<&L::fOutlineWidth>, {E_OUTLINE, 1}, S_OUTLINE, nullptr, nullptr, nullptr,
     C},
    {"layer_outline_color", 4150, Field<&L::fOutlineColor>, {E_OUTLINE, 2}, S_OUTLINE, nullptr, nullptr, nullptr,
     C},

    {"physics_enabled", 4152, Physics<&P::fPhysicsEnabled>, {}, S_PHYSICS},
    {"physics_static", 4153, Physics<&P::fStaticBody>, {}, S_PHYSICS},
    {"physics_sleeping", 4154, Physics<&P::fSleeping>, {}, S_PHYSICS},
    {"physics_respawn", 4155, Physics<&P::fRespawnInterval>, {}, S_PHYSICS},
    {"physics_velocity", 4156, Physics<&P::fInitialVelocity>, {}, S_PHYSICS},
    {"physics_density", 4157, Physics<&P::fDensity>, {}, S_PHYSICS},
    {"physics_friction", 4158, Physics<&P::fFriction>, {}, S_PHYSICS},
    {"physics_restitution", 4159, Physics<&P::fRestitution>, {}, S_PHYSICS},
    {"physics_pivot", 4160, Physics<&P::fPivotOnOrigin>, {}, S_PHYSICS},
    {"physics_enable_motor", 4161, Physics<&P::fEnableMotor>, {}, S_PHYSICS},
    // These two keyword lines end with a blank, as files have always had them.
    {"physics_motor_speed ", 4176, Physics<&P::fMotorSpeed>, {E_MOTOR_SPEED}, S_PHYSICS, nullptr, ReadMotorSpeed},
    {"physics_motor_torque", 4162, Physics<&P::fMotorTorque>, {}, S_PHYSICS},
    {"physics_force_field", 4163, Physics<&P::fForceObject>, {}, S_PHYSICS},
    {"physics_force_field_vector ", 4191, Physics<&P::fForceVector>, {E_FORCE_FIELD}, S_PHYSICS, nullptr,
     ReadForceVector},

    {"action", 4200, nullptr, {}, S_ACTIONS, nullptr, ReadAction, WriteActions},
};

const KavoFieldTable<KavoLayer> kTable(kFields);

} // namespace

const KavoFieldTable<KavoLayer>& KavoLayer::Fields()
{
    return kTable;
}

void KavoLayer::WriteGenericValues(QV_IoStream& stream)
{
    kTable.WriteSections(kSections, *this, stream);
}

bool KavoLayer::ReadGenericValues(QV_IoStream& stream, const char* keyword)
{
    // Layer effects were always animated, and always previewed, before format 16.
    if (stream.Version() < 16) {
        qualityFlags |= 0x400;
        animatedLayerEffects = true;
    }
    const KavoField<KavoLayer>* row = kTable.Find(keyword ? keyword : "");
    if (!row) {
        KavoRecordIO::StoreUnknownKeyword(stream, keyword ? keyword : "");
        return false;
    }
    int32_t site = row->site;
    if (kTable.ReadRow(*row, *this, stream, site))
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
