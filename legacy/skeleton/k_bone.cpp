// kavo_v4::K_Bone: defaults, the older bone record and the current one.
#include "legacy/skeleton/k_bone.h"

#include <climits>
#include <initializer_list>

#include "framework/core/streams/qv_iostream.h"
#include "legacy/legacyname.h"
#include "lib_kavo/kavorecordio.h"

namespace kavo_v4 {

namespace {

// Scale control and the scale channel came with format 9.
constexpr int32_t kScaleVersion = 9;
constexpr float kRestAngle = 1.5707964f;
// 70 degrees either way.
constexpr float kAngleLimit = 1.2217306f;

// Puts the separating space before the value, so the first field of a line has to be written
// another way. A bool passed here would pick this integer overload and go out as a number; flags
// go through WriteFlag instead.
void WriteValue(QV_IoStream& stream, int32_t value)
{
    stream.WriteSpace();
    stream.WriteInt(value);
}

void WriteValue(QV_IoStream& stream, float value)
{
    stream.WriteSpace();
    stream.WriteFloat(value);
}

void WriteChannel(QV_IoStream& stream, AnimChannel& channel)
{
    stream.WriteString("\t\t");
    channel.Save(stream);
}

} // namespace

K_Bone::K_Bone(K_Skeleton* skeleton)
    : fSelected(false)
    , fParent(-1)
    , fAngleControlBone(-1)
    , fAngleControlFactor(1.0f)
    , fPosControlBone(-1)
    , fPosControlFactor(1.0f, 1.0f)
    , fScaleControlBone(-1)
    , fScaleControlFactor(1.0f)
    , fLength(0.25f)
    , fConstraints(false)
    , fMinAngle(-kAngleLimit)
    , fMaxAngle(kAngleLimit)
    , fPos(0.0f, 0.0f)
    , fAngle(kRestAngle)
    , fScale(1.0f)
    , fUpdated(false)
    , fRestStart(0.0f, 0.0f)
    , fRestEnd(0.0f, 0.0f)
    , fFlexWeight(0.0f)
    , fSkeleton(skeleton)
{
    // The channels start with the same frame 0 values as fAngle and fScale. For a record before
    // format 9 Load leaves the scale channel alone, and Save then writes this scale of 1.
    fAnimAngle.SetValue(0, kRestAngle);
    fAnimScale.SetValue(0, 1.0f);
}

// Fills the fields in text order and stops at the first that cannot be read, leaving the bone
// partly filled; the skeleton frees such a bone instead of counting it.
bool K_Bone::Load(QV_IoStream& stream, bool withSelection, int32_t baseIndex)
{
    const bool scaled = stream.Version() >= kScaleVersion;
    if (!ReadLegacyName(stream, fName) || !stream.ReadInt(fParent) || !stream.ReadInt(fAngleControlBone) ||
        !stream.ReadFloat(fAngleControlFactor) || !stream.ReadInt(fPosControlBone) ||
        !stream.ReadVector2(fPosControlFactor))
        return false;
    // Without these fields the constructor's values stand: no scale control bone and a factor of
    // 1.
    if (scaled && (!stream.ReadInt(fScaleControlBone) || !stream.ReadFloat(fScaleControlFactor)))
        return false;
    // With 3 bones already present, a stored parent 0 becomes 3, while a root's -1 stays. Whether
    // the result names a bone is left to K_Skeleton::LinksValid, since a parent may come later in
    // the block than its child.
    if (fParent >= 0) {
        // A parent carried past the integer range could name no bone.
        if (static_cast<int64_t>(fParent) + baseIndex > INT32_MAX)
            return false;
        fParent += baseIndex;
    }
    if (withSelection && !stream.ReadBool(fSelected))
        return false;
    if (!stream.ReadFloat(fLength) || !stream.ReadBool(fConstraints) || !stream.ReadFloat(fMinAngle) ||
        !stream.ReadFloat(fMaxAngle))
        return false;
    if (!fAnimPos.Load(stream))
        return false;
    fPos = fAnimPos.GetValue(0);
    if (!fAnimAngle.Load(stream))
        return false;
    fAngle = fAnimAngle.GetValue(0);
    if (scaled) {
        if (!fAnimScale.Load(stream))
            return false;
        fScale = fAnimScale.GetValue(0);
    }
    return fIKLock.Load(stream) && fIKTarget.Load(stream) && fIKAngle.Load(stream);
}

// Strength 1, offset (0, 0), no bone dynamics and forces of 1 stand for what the older bone
// lacks.
void K_Bone::Save(QV_IoStream& stream)
{
    stream.WriteString("\t");
    stream.WriteQuoted(fName.Buffer());
    WriteValue(stream, fParent);
    WriteValue(stream, fAngleControlBone);
    WriteValue(stream, fAngleControlFactor);
    WriteValue(stream, fPosControlBone);
    WriteValue(stream, fPosControlFactor.x);
    WriteValue(stream, fPosControlFactor.y);
    WriteValue(stream, fScaleControlBone);
    WriteValue(stream, fScaleControlFactor);
    stream.WriteSpace();
    KavoRecordIO::WriteFlag(stream, fSelected);
    WriteValue(stream, fLength);
    stream.WriteString(" 1");
    stream.WriteNewline();
    stream.WriteString("0 0");
    stream.WriteNewline();
    stream.WriteString("\t");
    KavoRecordIO::WriteFlag(stream, fConstraints);
    WriteValue(stream, fMinAngle);
    WriteValue(stream, fMaxAngle);
    stream.WriteNewline();
    stream.WriteString("\tfalse 1 1 1 ");
    // The channels go out in the order Load reads them: position, angle, scale, then lock, target
    // and target angle. The braced list needs a single element type, hence the casts to the common
    // base.
    for (AnimChannel* channel : {static_cast<AnimChannel*>(&fAnimPos), static_cast<AnimChannel*>(&fAnimAngle),
                                 static_cast<AnimChannel*>(&fAnimScale), static_cast<AnimChannel*>(&fIKLock),
                                 static_cast<AnimChannel*>(&fIKTarget), static_cast<AnimChannel*>(&fIKAngle)})
        WriteChannel(stream, *channel);
}

// Meaningful once the skeleton has built fPosedMatrix. Transform changes the local point in place,
// and that point is then returned.
QV_Vector2 K_Bone::PosedPoint(float x) const
{
    QV_Vector2 point(x, 0.0f);
    fPosedMatrix.Transform(point);
    return point;
}

} // namespace kavo_v4
