// AnimChannel: key storage, key questions along the active-action chain, and the action list.
#include "lib_kavo/channels/animchannel.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/core/application/rangeerror.h"
#include "framework/core/application/velmoassert.h"
#include "lib_kavo/channels/animchannelfactory.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/kavoscriptobjects.h"

namespace {

// Must stay above 0: GrowKeys doubles the capacity, and doubling 0 would never make room.
constexpr int32_t kInitialKeyCapacity = 2;

bool SameName(const QV_String& name, const char* other)
{
    // A null name counts as the empty one, so it matches an action without a name. The comparison
    // is case-sensitive.
    return std::strcmp(name.Buffer(), other ? other : "") == 0;
}

} // namespace

AnimChannel::AnimChannel()
    : fCurFrame(0)
    , fNumKeys(0)
    , fMaxKeys(kInitialKeyCapacity)
    , fKeyWhen(new int32_t[kInitialKeyCapacity]())
    , fInterp(new InterpSetting[kInitialKeyCapacity])
    , fActiveAction(nullptr)
{
    // The channel starts without keys, but each slot already holds the default setting, as
    // ResizeKeyStorage also ensures for the slots it adds.
    for (int32_t i = 0; i < fMaxKeys; ++i)
        fInterp[i] = DefaultInterpSetting();
}

AnimChannel::~AnimChannel()
{
    KavoObjectDestroyed(this, "AnimChannel");
    // Deleting the listed actions also covers fActiveAction, which points into the same list. Each
    // action destroys its own actions in turn.
    for (int32_t i = 0; i < fActions.CountItems(); ++i)
        delete static_cast<AnimChannel*>(fActions[i]);
    delete[] fKeyWhen;
    delete[] fInterp;
}

int32_t AnimChannel::ChannelType() const { return CHANNEL_UNKNOWN; }

bool AnimChannel::Load(QV_IoStream&, bool) { return true; }

void AnimChannel::Save(QV_IoStream&, bool) {}

void AnimChannel::SetCurFrame(int32_t frame)
{
    // Every channel along the active chain stores the frame, so GetCurFrame on the last one agrees
    // with this one and an action left later has not lost its place.
    if (fActiveAction)
        fActiveAction->SetCurFrame(frame);
    fCurFrame = frame;
}

// The base holds no values, so adding a key is left to the subclasses. Clear, StoreValue and
// InsertActionReference rely on their overrides.
void AnimChannel::AddKey(int32_t) {}

void AnimChannel::Reset(int32_t) {}

void AnimChannel::DeleteKey(int32_t frame)
{
    // Forwarded as a virtual call, so an override in the action runs as well.
    if (fActiveAction) {
        fActiveAction->DeleteKey(frame);
        return;
    }
    // A frame without a key is ignored. CloseKeySlot is virtual, so a subclass can drop the
    // parallel value together with the frame and setting.
    int32_t index = OwnKeyAt(frame);
    if (index >= 0)
        CloseKeySlot(index);
}

void AnimChannel::InsertAction(const char*, int32_t) {}

float AnimChannel::BlendAction(const char* name, int32_t frame, float)
{
    // Without values there is nothing to weight: the base inserts the action whole and ignores the
    // weight.
    InsertAction(name, frame);
    return 0.0f;
}

void AnimChannel::Grow()
{
    if (fActiveAction)
        fActiveAction->Grow();
    else
        GrowKeys();
}

int32_t AnimChannel::ClampFrame(int64_t frame)
{
    return static_cast<int32_t>(std::min<int64_t>(INT32_MAX, std::max<int64_t>(INT32_MIN, frame)));
}

AnimChannel* AnimChannel::KeyOwner()
{
    // The walk is written once, in the const version. Casting the result back is valid because
    // this channel is not const here and the chain is linked by non-const pointers.
    return const_cast<AnimChannel*>(static_cast<const AnimChannel*>(this)->KeyOwner());
}

const AnimChannel* AnimChannel::KeyOwner() const
{
    const AnimChannel* channel = this;
    while (channel->fActiveAction)
        channel = channel->fActiveAction;
    return channel;
}

int32_t AnimChannel::OwnKeyAt(int32_t frame) const
{
    if (fNumKeys <= 0)
        return -1;
    const int32_t* begin = fKeyWhen;
    const int32_t* end = fKeyWhen + fNumKeys;
    // The binary search depends on the frames ascending strictly, which also means at most one key
    // can match.
    const int32_t* found = std::lower_bound(begin, end, frame);
    return found != end && *found == frame ? static_cast<int32_t>(found - begin) : -1;
}

int32_t AnimChannel::OwnClosestKey(int32_t frame) const
{
    // Index 0 is also the answer for a channel without keys and for a frame before the first key,
    // so a caller must check the key count before using it.
    if (fNumKeys <= 1 || frame <= fKeyWhen[0])
        return 0;
    if (frame >= fKeyWhen[fNumKeys - 1])
        return fNumKeys - 1;
    // The last key at or before the frame.
    const int32_t* begin = fKeyWhen;
    // With keys at 0, 10 and 20, frame 19 finds the key at 20 as the first later one and gives
    // index 1, the key at 10, although 20 is nearer.
    const int32_t* after = std::upper_bound(begin, begin + fNumKeys, frame);
    return static_cast<int32_t>(after - begin) - 1;
}

AnimChannel* AnimChannel::ReferencedAction(const InterpSetting& setting) const
{
    // For an action reference, val1 carries the action's index in this list. An index outside the
    // list gives null, and step channels then hold the key's own value.
    int32_t index = RoundParameter(setting.val1);
    if (index < 0 || index >= fActions.CountItems())
        return nullptr;
    return static_cast<AnimChannel*>(fActions[index]);
}

int32_t AnimChannel::CycleStart(int32_t keyIndex) const
{
    const InterpSetting& setting = fInterp[keyIndex];
    // A val2 of zero or more is the start frame itself; the small margin lets a zero that came out
    // slightly negative still count. Otherwise val1 tells how many frames before the key the cycle
    // starts: a key at 20 with val1 5 and val2 -1 starts at 15.
    if (setting.val2 > -0.000001f)
        return RoundParameter(setting.val2);
    return ClampFrame(static_cast<int64_t>(fKeyWhen[keyIndex]) - RoundParameter(setting.val1));
}

int32_t AnimChannel::MapCycle(int32_t keyIndex, int32_t frame) const
{
    return CycleFrame(CycleStart(keyIndex), fKeyWhen[keyIndex], frame);
}

int32_t AnimChannel::CycleFrame(int32_t start, int32_t keyFrame, int32_t frame)
{
    // A start at or after the key leaves nothing to repeat. This also keeps the period below at 2
    // or more; a start one past the key would make it 0 and the remainder undefined.
    if (start >= keyFrame)
        return keyFrame;
    // C++'s remainder takes the sign of the dividend.
    int64_t period = static_cast<int64_t>(keyFrame) - start + 1;
    // The frame right after the key maps to the start. With start 1 and key 10 the period is 10:
    // frame 11 has offset 0 and gives 1, frame 20 gives 10, and frame 21 gives 1 again. For a
    // frame after the key the result lies between start and key.
    int64_t offset = static_cast<int64_t>(frame) - keyFrame - 1;
    return ClampFrame(start + offset % period);
}

int32_t AnimChannel::CountKeys() const
{
    return KeyOwner()->fNumKeys;
}

int32_t AnimChannel::Duration() const
{
    const AnimChannel* owner = KeyOwner();
    if (owner->fNumKeys <= 0)
        return 0;
    int32_t last = owner->fNumKeys - 1;
    int32_t lastFrame = owner->fKeyWhen[last];
    if (owner->fInterp[last].interpMode == INTERP_POSE) {
        // The action's frame 1 falls on the key itself, hence the minus one: a last key at 10
        // playing an action of duration 5 ends at 14. The action's duration is found the same way,
        // so its own last reference counts too.
        if (const AnimChannel* action = owner->ReferencedAction(owner->fInterp[last]))
            return ClampFrame(static_cast<int64_t>(action->Duration()) + lastFrame - 1);
    }
    return lastFrame;
}

void AnimChannel::Clear(int32_t frame)
{
    AnimChannel* owner = KeyOwner();
    if (owner->fNumKeys <= 0)
        return;
    // Dropping the count to 1 discards the later keys without touching the storage.
    owner->fNumKeys = 1;
    int32_t firstFrame = owner->fKeyWhen[0];
    if (firstFrame == frame)
        return;
    owner->AddKey(frame);
    // The old first key goes only if AddKey really added a second one, so the channel is not left
    // without a key when nothing was added.
    if (owner->fNumKeys == 2)
        owner->DeleteKey(firstFrame);
}

void AnimChannel::StoreValue()
{
    // An active action received the same frame through SetCurFrame, so an override that forwards
    // there stores at the frame the action shows.
    AddKey(fCurFrame);
}

bool AnimChannel::HasKey(int32_t frame) const
{
    return KeyOwner()->OwnKeyAt(frame) >= 0;
}

int32_t AnimChannel::GetClosestKeyID(int32_t frame) const
{
    return KeyOwner()->OwnClosestKey(frame);
}

int32_t AnimChannel::GetKeyWhen(int32_t id) const
{
    const AnimChannel* owner = KeyOwner();
    if (id < 0 || id >= owner->fNumKeys)
        return RangeError("AnimChannel:GetKeyWhen", 0);
    return owner->fKeyWhen[id];
}

void AnimChannel::SetKeyWhen(int32_t id, int32_t frame)
{
    AnimChannel* owner = KeyOwner();
    if (id < 0 || id >= owner->fNumKeys)
        return RangeError("AnimChannel:SetKeyWhen");
    // A move that would reach or pass a neighbour is dropped silently, which keeps the frames
    // strictly ascending for the binary searches. With keys at 0, 10 and 20, the middle one can go
    // to 1 through 19.
    if (id > 0 && frame <= owner->fKeyWhen[id - 1])
        return;
    if (id < owner->fNumKeys - 1 && frame >= owner->fKeyWhen[id + 1])
        return;
    owner->fKeyWhen[id] = frame;
}

void AnimChannel::SetKeyInterp(int32_t frame, int32_t mode, float val1, float val2)
{
    SetKeyInterp(frame, InterpSetting{mode, val1, val2});
}

void AnimChannel::SetKeyInterp(int32_t frame, const InterpSetting& setting)
{
    AnimChannel* owner = KeyOwner();
    int32_t index = owner->OwnKeyAt(frame);
    // Only an existing key can take a setting; a frame without one is ignored, so callers add the
    // key first.
    if (index >= 0)
        owner->fInterp[index] = setting;
}

void AnimChannel::SetKeyInterpByID(int32_t id, int32_t mode, float val1, float val2)
{
    AnimChannel* owner = KeyOwner();
    if (id < 0 || id >= owner->fNumKeys)
        return RangeError("AnimChannel:SetKeyInterpByID");
    owner->fInterp[id] = InterpSetting{mode, val1, val2};
}

void AnimChannel::GetKeyInterp(int32_t frame, InterpSetting& setting) const
{
    const AnimChannel* owner = KeyOwner();
    int32_t index = owner->OwnKeyAt(frame);
    // Unlike the lookups by id, a frame without a key is no range error here and yields the
    // default setting.
    setting = index >= 0 ? owner->fInterp[index] : DefaultInterpSetting();
}

void AnimChannel::ReadKeyInterpByID(int32_t id, InterpSetting& setting) const
{
    const AnimChannel* owner = KeyOwner();
    if (id < 0 || id >= owner->fNumKeys)
        return RangeError("AnimChannel:GetKeyInterpByID");
    setting = owner->fInterp[id];
}

void AnimChannel::GetKeyInterpByID(int32_t id, int32_t* mode, float* val1, float* val2) const
{
    const AnimChannel* owner = KeyOwner();
    if (id < 0 || id >= owner->fNumKeys)
        return RangeError("AnimChannel:GetKeyInterpByID");
    const InterpSetting& setting = owner->fInterp[id];
    if (mode)
        *mode = setting.interpMode;
    if (val1)
        *val1 = setting.val1;
    if (val2)
        *val2 = setting.val2;
}

int32_t AnimChannel::GetKeyInterpMode(int32_t frame) const
{
    const AnimChannel* owner = KeyOwner();
    int32_t index = owner->OwnKeyAt(frame);
    return index >= 0 ? owner->fInterp[index].interpMode : KavoGlobals::DefaultInterp;
}

int32_t AnimChannel::GetKeyInterpModeByID(int32_t id) const
{
    const AnimChannel* owner = KeyOwner();
    if (id < 0 || id >= owner->fNumKeys)
        return RangeError("AnimChannel:GetKeyInterpModeByID", 1);
    return owner->fInterp[id].interpMode;
}

int32_t AnimChannel::GetCurFrame() const
{
    return KeyOwner()->fCurFrame;
}

void AnimChannel::GrowKeys()
{
    // Doubling stops at INT32_MAX instead of overflowing. The resize is virtual, so the subclass's
    // value array grows along with the frames and settings.
    ResizeKeyStorage(fMaxKeys > INT32_MAX / 2 ? INT32_MAX : fMaxKeys * 2);
}

void AnimChannel::ResizeKeyStorage(int32_t capacity)
{
    int32_t* frames = new int32_t[capacity]();
    InterpSetting* settings = new InterpSetting[capacity];
    // Entries are kept up to the capacity, not up to fNumKeys: while a block is being read, the
    // slots are filled first and fNumKeys is set only at the end, so copying by count would lose
    // keys already read.
    int32_t kept = std::min(capacity, fMaxKeys);
    std::copy(fKeyWhen, fKeyWhen + kept, frames);
    std::copy(fInterp, fInterp + kept, settings);
    std::fill(settings + kept, settings + capacity, DefaultInterpSetting());
    delete[] fKeyWhen;
    delete[] fInterp;
    fKeyWhen = frames;
    fInterp = settings;
    fMaxKeys = capacity;
    // Shrinking below the key count cuts off the last keys.
    fNumKeys = std::min(fNumKeys, capacity);
}

void AnimChannel::OpenKeySlot(int32_t index)
{
    // The caller has grown the storage to make room for the new key.
    VELMO_ASSERT(index >= 0 && index <= fNumKeys && fNumKeys < fMaxKeys);
    // The ranges overlap and move up, so they are copied from the back. The slot keeps its old
    // content: opening index 1 in 0, 10, 20 leaves 0, 10, 10, 20 until the caller writes the new
    // frame and setting.
    std::copy_backward(fKeyWhen + index, fKeyWhen + fNumKeys, fKeyWhen + fNumKeys + 1);
    std::copy_backward(fInterp + index, fInterp + fNumKeys, fInterp + fNumKeys + 1);
    fNumKeys++;
}

void AnimChannel::CloseKeySlot(int32_t index)
{
    VELMO_ASSERT(index >= 0 && index < fNumKeys);
    // Moving down, a forward copy is the right direction for the overlap. The capacity stays as it
    // was.
    std::copy(fKeyWhen + index + 1, fKeyWhen + fNumKeys, fKeyWhen + index);
    std::copy(fInterp + index + 1, fInterp + fNumKeys, fInterp + index);
    fNumKeys--;
}

bool AnimChannel::ReadKeyValue(QV_IoStream&, int32_t) { return true; }

void AnimChannel::WriteKeyValue(QV_IoStream&, int32_t) const {}

void AnimChannel::CopyFirstValueToActions() {}

void AnimChannel::PrepareActivatedAction(AnimChannel*)
{
    AddKey(0);
}

AnimChannel* AnimChannel::ActionAt(int32_t index) const
{
    if (index < 0 || index >= fActions.CountItems())
        return nullptr;
    return static_cast<AnimChannel*>(fActions[index]);
}

void AnimChannel::ActivateAction(const char* name)
{
    if (!name || !name[0]) {
        // An empty name does not leave the active action; it only passes the current frame down
        // the chain again.
        SetCurFrame(fCurFrame);
        return;
    }
    AnimChannel* action = FindAction(name);
    if (!action) {
        // While another action is active, an unknown name changes nothing.
        if (fActiveAction)
            return;
        action = NewChannel(ChannelType());
        if (!action)
            return;
        action->SetName(name);
        // From here on the list owns the new action.
        fActions.Add(action);
    }
    // With no active action, the key at frame 0 goes into this channel's own keys; otherwise an
    // AddKey that follows the chain would put it into the previously active action.
    fActiveAction = nullptr;
    PrepareActivatedAction(action);
    fActiveAction = action;
    // Repeated now that the action is linked, so that it takes over the current frame.
    SetCurFrame(fCurFrame);
}

AnimChannel* AnimChannel::FindAction(const char* name) const
{
    for (int32_t i = 0; i < fActions.CountItems(); ++i) {
        AnimChannel* action = static_cast<AnimChannel*>(fActions[i]);
        // Names need not be unique; with duplicates the first in the list is found.
        if (SameName(action->fName, name))
            return action;
    }
    return nullptr;
}

void AnimChannel::RenameAction(const char* oldName, const char* newName)
{
    // References use the index and the active action a pointer, so neither is disturbed by a new
    // name.
    if (AnimChannel* action = FindAction(oldName))
        action->SetName(newName);
}

void AnimChannel::DeleteAction(const char* name)
{
    AnimChannel* action = FindAction(name);
    if (action)
        RemoveActionAt(fActions.IndexOf(action));
}

void AnimChannel::RemoveActionAt(int32_t index)
{
    AnimChannel* action = static_cast<AnimChannel*>(fActions[index]);
    if (action == fActiveAction) {
        // Unlinked before the delete, since SetCurFrame and every key operation would otherwise
        // follow the pointer into the destroyed action.
        fActiveAction = nullptr;
        SetCurFrame(fCurFrame);
    }
    fActions.Remove(action);
    delete action;
    for (int32_t key = 0; key < fNumKeys; ++key) {
        InterpSetting& setting = fInterp[key];
        if (setting.interpMode != INTERP_POSE)
            continue;
        // When action 1 of three is removed, a key referring to 1 becomes an ordinary key, one
        // referring to 2 now refers to 1, and one referring to 0 stays.
        int32_t referenced = RoundParameter(setting.val1);
        if (referenced == index)
            setting = DefaultInterpSetting();
        else if (referenced > index)
            setting.val1 -= 1.0f;
    }
}

// All in one pass, with the same result as removing the actions one by one from the front: a
// crafted block can hold tens of thousands of them.
void AnimChannel::ClearActions()
{
    const int32_t count = fActions.CountItems();
    fActiveAction = nullptr;
    for (int32_t i = 0; i < count; ++i)
        delete static_cast<AnimChannel*>(fActions[i]);
    fActions.fCount = 0;
    for (int32_t key = 0; key < fNumKeys; ++key) {
        InterpSetting& setting = fInterp[key];
        if (setting.interpMode != INTERP_POSE)
            continue;
        int32_t referenced = RoundParameter(setting.val1);
        // With three actions, references 0 to 2 fall back to the default setting, while a
        // reference to 5 becomes 2, as three single removals would leave it.
        if (referenced >= 0 && referenced < count)
            setting = DefaultInterpSetting();
        else if (referenced >= count)
            setting.val1 -= static_cast<float>(count);
    }
    SetCurFrame(fCurFrame);
}

void AnimChannel::InsertActionReference(int32_t frame, const char* name)
{
    AnimChannel* action = FindAction(name);
    if (!action)
        return;
    int32_t index = fActions.IndexOf(action);
    int32_t duration = action->Duration();
    // Frame 0 only holds the owner's first value, so an action ending there has no frame to play.
    if (duration < 1)
        return;
    // The reference goes into the action being edited, if any; that action stays active, as
    // it does through InsertAction and BlendAction.
    AnimChannel* target = fActiveAction ? fActiveAction : this;
    // Keys at the neighbouring frame and at the action's last frame delimit the stretch it plays:
    // at frame 10 with duration 5 they are 9, 10 and 14. The one at the end is added only when a
    // later key exists, here one after 14.
    if (frame > 1 && duration > 1)
        target->AddKey(frame - 1);
    target->AddKey(frame);
    target->SetKeyInterp(frame, INTERP_POSE, static_cast<float>(index), -1.0f);
    int64_t end = static_cast<int64_t>(frame) + duration - 1;
    if (duration > 1 && end <= INT32_MAX) {
        const AnimChannel* owner = target->KeyOwner();
        if (owner->fNumKeys > 0 && owner->fKeyWhen[owner->fNumKeys - 1] > end)
            target->AddKey(static_cast<int32_t>(end));
    }
}

void AnimChannel::CopyFrom(const AnimChannel& source)
{
    if (&source == this || source.ChannelType() != ChannelType())
        return;
    // Everything is copied before anything of this channel goes: the source may be one of
    // this channel's own actions.
    std::vector<AnimChannel*> actions;
    for (int32_t i = 0; i < source.fActions.CountItems(); ++i) {
        const AnimChannel* action = static_cast<const AnimChannel*>(source.fActions[i]);
        AnimChannel* copy = NewChannel(action->ChannelType());
        if (!copy)
            continue;
        // Nested actions are copied by the same call, each into a fresh channel of its own kind.
        copy->CopyFrom(*action);
        actions.push_back(copy);
    }
    // The minimum keeps the capacity above 0 even for a source without keys, so that later
    // doubling works.
    ResizeKeyStorage(std::max(source.fNumKeys, kInitialKeyCapacity));
    std::copy(source.fKeyWhen, source.fKeyWhen + source.fNumKeys, fKeyWhen);
    std::copy(source.fInterp, source.fInterp + source.fNumKeys, fInterp);
    fNumKeys = source.fNumKeys;
    CopyKindFrom(source);
    fCurFrame = source.fCurFrame;
    fName = source.fName;
    // The name is copied as text, and hasActive is kept apart from it because an active action may
    // itself have an empty name.
    const QV_String activeName = source.fActiveAction ? source.fActiveAction->fName : QV_String();
    const bool hasActive = source.fActiveAction != nullptr;

    std::vector<AnimChannel*> former;
    for (int32_t i = 0; i < fActions.CountItems(); ++i)
        former.push_back(static_cast<AnimChannel*>(fActions[i]));
    // The list is emptied without deleting; former now holds the old actions until the end.
    fActions.fCount = 0;
    fActiveAction = nullptr;
    for (AnimChannel* action : actions)
        fActions.Add(action);
    if (hasActive)
        fActiveAction = FindAction(activeName.Buffer());
    // The source may be among these, so nothing may read it after this loop.
    for (AnimChannel* action : former)
        delete action;
}

void AnimChannel::CopyKindFrom(const AnimChannel&) {}
