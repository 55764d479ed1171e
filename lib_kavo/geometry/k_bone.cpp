// K_Bone: construction defaults, the bone record and copying one bone's animation into another.
#include "lib_kavo/geometry/k_bone.h"

#include <cmath>

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/channels/interpsetting.h"
#include "lib_kavo/kavorecordio.h"
#include "lib_kavo/kavoscriptobjects.h"

namespace {

// Sets up a bone, reads and writes its record, and copies keys from one bone to another. The
// record is a fixed sequence of items, so Load and Save must handle them in the same order. Load
// uses the stream's version to decide which items are present and in what form, while Save writes
// a single form. Links to other bones are indices, which Load shifts so that records can be added
// behind existing bones.
constexpr float kRestAngle = 1.5707964f;
constexpr float kSmall = 0.000001f;

// Versions from which the record holds an item.
constexpr int32_t kDynamicsBlockVersion = 13;
constexpr int32_t kPhysicsRadiusVersion = 21;
// Guards three items: the return-to-zero flag, the single motor speed and the torque.
constexpr int32_t kPhysicsJointVersion = 22;
constexpr int32_t kLockTipVersion = 24;
constexpr int32_t kMotorSpeedBlockVersion = 25;

// A bone index: 0 or more is shifted behind the bones already present, -1 stays none.
// An index the base would carry past the integer range cannot name a bone and fails.
bool ReadIndex(QV_IoStream& stream, int32_t indexBase, int32_t& index)
{
    int32_t value = 0;
    if (!stream.ReadInt(value))
        return false;
    if (value >= 0) {
        // Checked by subtraction before adding, as the sum itself could overflow; this needs an
        // indexBase of 0 or more. With a base of 5, index 2 becomes 7 and -1 stays -1. On failure
        // the caller's index is untouched.
        if (value > INT32_MAX - indexBase)
            return false;
        value += indexBase;
    }
    index = value;
    return true;
}

void WriteValue(QV_IoStream& stream, int32_t value)
{
    // The space goes before the value, so the first item on a line has to be written directly
    // instead of through WriteValue.
    stream.WriteSpace();
    stream.WriteInt(value);
}

void WriteValue(QV_IoStream& stream, float value)
{
    stream.WriteSpace();
    stream.WriteFloat(value);
}

// Without this overload a bool would be promoted to an integer and written by the int32_t version.
void WriteValue(QV_IoStream& stream, bool value)
{
    stream.WriteSpace();
    KavoRecordIO::WriteFlag(stream, value);
}

// The keys after the first, each with the value the source has at its frame and its setting.
template <typename Channel>
void CopyKeys(Channel& target, Channel& source)
{
    // Starts at 1, so the target keeps its own first key and with it its rest value. Keys the
    // target has at other frames are not removed.
    for (int32_t i = 1; i < source.CountKeys(); ++i) {
        int32_t frame = source.GetKeyWhen(i);
        target.SetValue(frame, source.GetValue(frame));
        InterpSetting setting;
        source.GetKeyInterp(frame, setting);
        target.SetKeyInterp(frame, setting);
    }
}

} // namespace

// The angle limits of 1.2217305 radians are 70 degrees to either side of rest. The current angle
// and scale start with the same values that are keyed below, so the two agree before a frame is
// evaluated.
K_Bone::K_Bone(int32_t frame)
    : fSelected(false),
      fParent(-1),
      fAngleControlParent(-1),
      fAngleControlScale(1.0f),
      fPosControlParent(-1),
      fPosControlScale(1.0f, 1.0f),
      fScaleControlParent(-1),
      fScaleControlScale(1.0f),
      fLength(0.25f),
      fStrength(1.0f),
      fPhysicsRadius(-1.0f),
      fPhysicsReturnToZero(false),
      fPhysicsTorque(10.0f),
      fPhysicsLockTip(false),
      fConstraints(false),
      fMinConstraint(-1.2217305f),
      fMaxConstraint(1.2217305f),
      fAngle(kRestAngle),
      fScale(1.0f),
      fTempLength(0.0f),
      fTempAngle(0.0f),
      fTempScale(0.0f),
      fTorqueForce(2.0f),
      fSpringForce(2.0f),
      fDampingForce(1.0f),
      fDynAngle(0.0f),
      fDynTorque(0.0f),
      fDynVelocity(0.0f),
      fUpdated(false),
      fPhysicsBody(nullptr),
      fPhysicsJoint(nullptr),
      fFlexiWeight(0.0f),
      fSkeleton(nullptr)
{
    // The motor speed is set at frame 0 whatever the bone's frame is, and it stays there: the
    // channel is in neither of the two lists below.
    fPhysicsMotorSpeed.SetValue(0, 0.0f);
    AnimChannel* moved[] = {&fAnimPos, &fAnimAngle, &fAnimScale, &fIKLock, &fIKParentTarget, &fIKGlobalAngle};
    for (AnimChannel* channel : moved)
        channel->SetCurFrame(frame);
    fAnimPos.SetValue(frame, QV_Vector2(0.0f, 0.0f));
    fAnimAngle.SetValue(frame, kRestAngle);
    fAnimScale.SetValue(frame, 1.0f);
    fIKLock.SetValue(frame, false);
    fBoneDynamics.SetValue(0, false);
    if (frame == 0)
        return;
    // A bone added in the middle of an animation is keyed at that frame only.
    AnimChannel* keyed[] = {&fAnimPos,        &fAnimAngle,     &fAnimScale,   &fIKLock,
                            &fIKParentTarget, &fIKGlobalAngle, &fBoneDynamics};
    for (AnimChannel* channel : keyed) {
        // The new key is added before the one at 0 is deleted, so that the channel is not left
        // without a key in between.
        channel->AddKey(frame);
        channel->DeleteKey(0);
    }
}

float K_Bone::RestValue(AnimVal& channel)
{
    // Asks for the first key's frame rather than frame 0, because a bone added later in an
    // animation has its first key at that later frame.
    return channel.GetValue(channel.GetKeyWhen(0));
}

QV_Vector2 K_Bone::RestValue(AnimVec2& channel)
{
    return channel.GetValue(channel.GetKeyWhen(0));
}

void K_Bone::SetName(const char* name)
{
    fName.Set(name ? name : "");
    fName.RemoveChar('"');
}

// Items are separated by white space only, so line breaks do not matter.
bool K_Bone::Load(QV_IoStream& stream, int32_t indexBase)
{
    // Values are read straight into the bone, so after a false return it holds a mixture of new
    // and old ones and should not be used as it is.
    int32_t version = stream.Version();
    if (!stream.ReadString(fName) || !ReadIndex(stream, indexBase, fParent)
        || !ReadIndex(stream, indexBase, fAngleControlParent) || !stream.ReadFloat(fAngleControlScale)
        || !ReadIndex(stream, indexBase, fPosControlParent) || !stream.ReadVector2(fPosControlScale)
        || !ReadIndex(stream, indexBase, fScaleControlParent) || !stream.ReadFloat(fScaleControlScale)
        || !stream.ReadBool(fSelected) || !stream.ReadFloat(fLength) || !stream.ReadFloat(fStrength))
        return false;
    // The default is set before the version test, so that loading an older record into a used bone
    // does not keep the previous radius. The same pattern serves the items below.
    fPhysicsRadius = -1.0f;
    if (version >= kPhysicsRadiusVersion && !stream.ReadFloat(fPhysicsRadius))
        return false;
    fPhysicsReturnToZero = false;
    if (version >= kPhysicsJointVersion && !stream.ReadBool(fPhysicsReturnToZero))
        return false;
    // The motor speed has three forms: a channel block from version 25, one number from 22 to 24,
    // and nothing before, which gives 0. A version 23 record thus yields a channel with its value
    // set at frame 0.
    if (version >= kMotorSpeedBlockVersion) {
        if (!fPhysicsMotorSpeed.Load(stream, false))
            return false;
    } else {
        float speed = 0.0f;
        if (version >= kPhysicsJointVersion && !stream.ReadFloat(speed))
            return false;
        fPhysicsMotorSpeed.Clear(0);
        fPhysicsMotorSpeed.SetValue(0, speed);
    }
    fPhysicsTorque = 10.0f;
    if (version >= kPhysicsJointVersion && !stream.ReadFloat(fPhysicsTorque))
        return false;
    fPhysicsLockTip = false;
    if (version >= kLockTipVersion && !stream.ReadBool(fPhysicsLockTip))
        return false;
    if (!stream.ReadVector2(fOffset) || !stream.ReadBool(fConstraints) || !stream.ReadFloat(fMinConstraint)
        || !stream.ReadFloat(fMaxConstraint))
        return false;
    if (version >= kDynamicsBlockVersion) {
        if (!fBoneDynamics.Load(stream, false))
            return false;
    } else {
        // Unlike the motor speed, the dynamics setting is present in older records too, as a
        // single flag, so it has to be read to keep the following items in step.
        bool dynamics = false;
        if (!stream.ReadBool(dynamics))
            return false;
        fBoneDynamics.SetValue(0, dynamics);
    }
    if (!stream.ReadFloat(fTorqueForce) || !stream.ReadFloat(fSpringForce) || !stream.ReadFloat(fDampingForce))
        return false;
    if (!fAnimPos.Load(stream, false))
        return false;
    // The matrices are built from the current values, not from the channels, so position, angle
    // and scale are each taken at frame 0 once their channel is loaded.
    fPos = fAnimPos.GetValue(0);
    if (!fAnimAngle.Load(stream, false))
        return false;
    fAngle = fAnimAngle.GetValue(0);
    if (!fAnimScale.Load(stream, false))
        return false;
    fScale = fAnimScale.GetValue(0);
    // Stops at the first channel that fails; the ones after it are not read.
    return fIKLock.Load(stream, false) && fIKParentTarget.Load(stream, false) && fIKGlobalAngle.Load(stream, false);
}

// The first line ends with a blank, then the motor-speed block opens on the same line.
void K_Bone::Save(QV_IoStream& stream)
{
    // Items have no labels, so their position alone tells Load what they are. An item added here
    // also needs a version test at the same place in Load, or older records would be read out of
    // step.
    stream.WriteIndent();
    stream.WriteQuoted(fName.Buffer());
    WriteValue(stream, fParent);
    WriteValue(stream, fAngleControlParent);
    WriteValue(stream, fAngleControlScale);
    WriteValue(stream, fPosControlParent);
    WriteValue(stream, fPosControlScale.x);
    WriteValue(stream, fPosControlScale.y);
    WriteValue(stream, fScaleControlParent);
    WriteValue(stream, fScaleControlScale);
    WriteValue(stream, fSelected);
    WriteValue(stream, fLength);
    WriteValue(stream, fStrength);
    WriteValue(stream, fPhysicsRadius);
    WriteValue(stream, fPhysicsReturnToZero);
    stream.WriteSpace();
    fPhysicsMotorSpeed.Save(stream, true);

    // Written without WriteValue's leading space, being the first item after the motor-speed
    // block.
    stream.WriteFloat(fPhysicsTorque);
    WriteValue(stream, fPhysicsLockTip);
    WriteValue(stream, fOffset.x);
    WriteValue(stream, fOffset.y);
    stream.WriteNewline();

    stream.WriteIndent();
    KavoRecordIO::WriteFlag(stream, fConstraints);
    WriteValue(stream, fMinConstraint);
    WriteValue(stream, fMaxConstraint);
    stream.WriteNewline();
    // Saved as a block, the form Load expects from version 13 on, and not as the older single
    // flag.
    fBoneDynamics.Save(stream, true);

    stream.WriteIndent();
    stream.WriteFloat(fTorqueForce);
    WriteValue(stream, fSpringForce);
    WriteValue(stream, fDampingForce);
    stream.WriteNewline();
    fAnimPos.Save(stream, true);
    fAnimAngle.Save(stream, true);
    fAnimScale.Save(stream, true);
    fIKLock.Save(stream, true);
    fIKParentTarget.Save(stream, true);
    fIKGlobalAngle.Save(stream, true);
}

void K_Bone::CopyAnimPos(K_Bone* source, float factor)
{
    if (!source)
        return;
    // A factor of 0 leaves the positions alone, while a negative one copies them unscaled.
    if (std::fabs(factor) > kSmall) {
        for (int32_t i = 1; i < source->fAnimPos.CountKeys(); ++i) {
            int32_t frame = source->fAnimPos.GetKeyWhen(i);
            QV_Vector2 value = source->fAnimPos.GetValue(frame);
            if (factor > 0.0f)
                value = (value - source->fAnimPos.GetValue(0)) * factor + fAnimPos.GetValue(0);
            fAnimPos.SetValue(frame, value);
            InterpSetting setting;
            source->fAnimPos.GetKeyInterp(frame, setting);
            fAnimPos.SetKeyInterp(frame, setting);
        }
    }
    // These channels are copied whatever the factor is, since it applies to distances only.
    CopyKeys(fAnimAngle, source->fAnimAngle);
    CopyKeys(fAnimScale, source->fAnimScale);
    CopyKeys(fIKLock, source->fIKLock);
    CopyKeys(fIKParentTarget, source->fIKParentTarget);
    CopyKeys(fIKGlobalAngle, source->fIKGlobalAngle);
    CopyKeys(fBoneDynamics, source->fBoneDynamics);
}

K_Bone::~K_Bone()
{
    // The physics body and joint are not released here, because they belong to the bone layer's
    // physics.
    KavoObjectDestroyed(this, "K_Bone");
}
