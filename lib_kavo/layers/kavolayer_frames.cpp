// KavoLayer: frames, timing offsets, durations, collapsing layer effects and the physics body's frame.
#include "lib_kavo/layers/kavolayer.h"

#include <algorithm>
#include <limits>

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "platform/physics/physicsbody.h"
#include "platform/physics/physicsrevolutejoint.h"

namespace {

// Reads the value at the frame, keeps one key after the offset, stores the value at frame 0.
template <typename Channel>
void CollapseTo(Channel& channel, int32_t frame, int32_t offset)
{
    // The value has to be copied out before Clear, since the keys it is computed from do not
    // outlast that call.
    auto value = channel.GetValue(frame);
    channel.Clear(offset);
    channel.SetValue(0, value);
}

// The effect channels are switches, numbers and colours.
void Collapse(AnimChannel& channel, int32_t frame, int32_t offset)
{
    // The reported type selects the cast, so it must match the object's real class. Channels of
    // other types keep their keys.
    switch (channel.ChannelType()) {
    case CHANNEL_BOOL:
        CollapseTo(static_cast<AnimBool&>(channel), frame, offset);
        break;
    case CHANNEL_VAL:
        CollapseTo(static_cast<AnimVal&>(channel), frame, offset);
        break;
    case CHANNEL_COLOR:
        CollapseTo(static_cast<AnimColor&>(channel), frame, offset);
        break;
    default:
        break;
    }
}

} // namespace

// Adds in 64 bits and clamps to the int32_t range: 2147483647 plus 10 stays 2147483647. The offset
// is 64 bits wide so that callers can negate the lowest int32_t without overflow.
int32_t KavoLayer::OffsetFrame(int32_t frame, int64_t offset)
{
    int64_t sum = static_cast<int64_t>(frame) + offset;
    sum = std::max<int64_t>(sum, std::numeric_limits<int32_t>::min());
    sum = std::min<int64_t>(sum, std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(sum);
}

int32_t KavoLayer::TimingOffset() const
{
    return currentAction.IsEmpty() ? timingOffset : 0;
}

// Sums the offsets of this layer and all its ancestors, for example 10 here and 5 on the parent
// give 15. Only this layer's own current action switches the sum to 0.
int32_t KavoLayer::TotalTimingOffset() const
{
    if (!currentAction.IsEmpty())
        return 0;
    int64_t total = 0;
    for (const KavoLayer* layer = this; layer; layer = layer->parent)
        total += layer->timingOffset;
    // Clamped once at the end, so large offsets of opposite sign along the chain can still cancel.
    return OffsetFrame(0, total);
}

void KavoLayer::SetTimingOffset(int32_t offset)
{
    if (!currentAction.IsEmpty())
        return;
    // Taken before the field changes, because curFrame still includes the old offset. With
    // curFrame 30, an old total of 10 and a new total of 4, the unshifted frame is 20 and
    // SetCurFrame stores 24.
    int32_t oldTotal = TotalTimingOffset();
    timingOffset = offset;
    SetCurFrame(OffsetFrame(curFrame, -static_cast<int64_t>(oldTotal)));
}

void KavoLayer::UpdateCurFrame(bool stepFirst)
{
    // Read once up front, since the first SetCurFrame below changes curFrame. With stepFirst,
    // frame 12 is set as 11 and then 12; frame 0 has no step before it.
    int32_t frame = LocalFrame();
    if (stepFirst && frame > 0)
        SetCurFrame(frame - 1);
    SetCurFrame(frame);
}

// Takes the frame without the timing offset and stores it with the offset added. The channels move
// first, because the physics part below reads their current values.
void KavoLayer::SetCurFrame(int32_t frame)
{
    curFrame = OffsetFrame(frame, TotalTimingOffset());
    const int32_t f = curFrame;
    Fields().SetChannelsFrame(*this, f);

    if (physicsBody && frame > 0) {
        QV_Vector2 nudge = fPhysicsNudge.Value();
        // Keys are looked up at the shifted frame, while the test above uses the unshifted one.
        // The nudge acts only on a frame that has a key, and each call there applies it again. A
        // nudge of (0.6, 0.8) gives an impulse of (3, 4); lengths up to about 0.001 are ignored.
        if (fPhysicsNudge.HasKey(f) && nudge.x * nudge.x + nudge.y * nudge.y > 1e-6f)
            physicsBody->ApplyImpulse({5.0f * nudge.x, 5.0f * nudge.y}, physicsBody->GetWorldCenter());
        if (physicsJoint && physicsOptions.fEnableMotor)
            physicsJoint->SetMotorSpeed(physicsOptions.fMotorSpeed.Value());
    }

    // Passes the unshifted frame, so respawns are counted without the timing offset.
    UpdatePhysicsBody(frame);
}

void KavoLayer::UpdatePhysicsBody(int32_t frame)
{
    if (!physicsBody)
        return;
    // A body without a simulating group, or with physics switched off for the layer, is given up
    // through ResetPhysics.
    GroupLayer* physicsParent = PhysicsParent(frame);
    if (!physicsParent || !physicsOptions.fPhysicsEnabled) {
        ResetPhysics();
        return;
    }
    int64_t interval = physicsOptions.fRespawnInterval;
    // Widened before subtracting, since two distant int32_t frames can differ by more than int32_t
    // holds.
    int64_t due = static_cast<int64_t>(frame) - lastRespawnFrame;
    // An interval of 0 or less means no respawning and also keeps the division below from dividing
    // by zero. Going back before the last respawn makes due negative and ends here too.
    if (interval <= 0 || due < interval)
        return;
    // Every respawn in a row does the same, so the ones that are due are done as one; a far
    // frame from a file cannot make the layer loop.
    const QV_Vector2& velocity = physicsOptions.fInitialVelocity;
    physicsBody->SetXForm({physicsSpawnPos.x, physicsSpawnPos.y}, 0.0f);
    physicsBody->SetLinearVelocity({5.0f * velocity.x, 5.0f * velocity.y});
    physicsBody->SetAngularVelocity(0.0f);
    if (physicsOptions.fSleeping)
        physicsBody->PutToSleep();
    else
        physicsBody->WakeUp();
    // Advances by whole intervals and not to the current frame, which keeps the rhythm: interval
    // 30, last respawn 0 and frame 95 give 90, so the next one is due at 120.
    lastRespawnFrame = OffsetFrame(lastRespawnFrame, (due / interval) * interval);
}

void KavoLayer::SyncCurFrame(KavoDoc* doc)
{
    if (AncestorParticleLayer())
        return;
    int32_t frame = doc ? doc->fCurFrame : 0;
    int32_t layerFrame = OffsetFrame(frame, TotalTimingOffset());
    // Either form of the link counts, pointer or number, so a link not yet resolved is recognised
    // as well.
    bool follows = (followLayer || followLayerID >= 0) && (followCurve || followCurveID >= 0);
    bool force = LayerType() == LT_VECTOR && follows && followBending;
    // An unchanged frame is normally skipped, which also avoids repeating a nudge. Vector layers
    // bending along a followed curve, and particle layers at layer frame 0, are set again
    // regardless.
    if (curFrame == layerFrame && !force && !(layerFrame == 0 && LayerType() == LT_PARTICLE))
        return;
    SetCurFrame(frame);
}

int32_t KavoLayer::AnimDuration()
{
    int32_t duration = 0;
    KavoLayerChannel info;
    for (int32_t id = NumChannels() - 1; id >= 0; --id) {
        GetChannelInfo(id, info);
        for (int32_t sub = 0; sub < info.subChannelCount; ++sub) {
            // Without a document the camera entries return null, so camera keys do not lengthen
            // the layer. The all-channels entry visits the other channels a second time, which
            // cannot change a maximum.
            if (AnimChannel* channel = Channel(id, sub, nullptr))
                duration = std::max(duration, channel->Duration());
        }
    }
    // Channel frames include the timing offset; a last key at 40 with a total offset of 10 gives
    // 30.
    return OffsetFrame(duration, -static_cast<int64_t>(TotalTimingOffset()));
}

// Switching on only sets the flag. Switching off reduces the marked channels to their value at the
// current frame, so their animation is lost.
void KavoLayer::SetAnimatedLayerEffects(bool on)
{
    animatedLayerEffects = on;
    if (on)
        return;
    const int32_t f = curFrame;
    const int32_t offset = TotalTimingOffset();
    Fields().ForEachChannel(*this, [f, offset](const KavoField<KavoLayer>& row, AnimChannel& channel) {
        if (row.flags & FIELD_COLLAPSES)
            Collapse(channel, f, offset);
    });
}

// Finds the group whose simulation drives this layer. A group with baked physics answers for
// itself; otherwise the nearest enclosing group that simulates unbaked is taken.
GroupLayer* KavoLayer::PhysicsParent(int32_t frame)
{
    if (LayerType() == LT_GROUP) {
        auto* self = dynamic_cast<GroupLayer*>(this);
        if (self && self->IsPhysicsEnabled(frame) && self->UsingBakedPhysics())
            return self;
    }
    // The climb ends at the first parent that is not a plain group, but passes over groups that
    // are baked or have physics off.
    for (KavoLayer* layer = parent; layer && layer->LayerType() == LT_GROUP; layer = layer->parent) {
        auto* group = dynamic_cast<GroupLayer*>(layer);
        if (!group)
            break;
        if (group->IsPhysicsEnabled(frame) && !group->UsingBakedPhysics())
            return group;
    }
    return nullptr;
}

// Broader than PhysicsParent: baking plays no part, and the climb continues past parents that are
// not groups. A group reports only its own state and ignores its ancestors.
bool KavoLayer::IsPhysicsInEffect(int32_t frame)
{
    if (LayerType() == LT_GROUP) {
        auto* self = dynamic_cast<GroupLayer*>(this);
        return self && self->IsPhysicsEnabled(frame);
    }
    if (!physicsOptions.fPhysicsEnabled)
        return false;
    for (KavoLayer* layer = parent; layer; layer = layer->parent) {
        auto* group = dynamic_cast<GroupLayer*>(layer);
        if (group && group->IsPhysicsEnabled(frame))
            return true;
    }
    return false;
}
