// AnimKeyedChannel: storing keys and the key operations, actions and block values every kind shares.
#include "lib_kavo/channels/animkeyedchannel.h"

#include <algorithm>
#include <vector>

#include "framework/core/values/qv_colorvector.h"
#include "framework/core/streams/qv_iostream.h"
#include "framework/core/text/qv_string.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/qv_vector3.h"
#include "framework/core/values/rgb_color.h"
#include "lib_kavo/channels/animchannelblock.h"
#include "lib_kavo/kavorecordio.h"

namespace {

// The cached current value is the key value itself, except for colours, which keep bytes.
template <typename T>
const T& CacheOf(const T& value) { return value; }
// An exact non-template overload wins over the template, so only colours convert: floats to bytes
// here, bytes back to floats in KeyOf.
rgb_color CacheOf(const QV_ColorVector& value) { return value.AsColorStruct(); }

template <typename T>
const T& KeyOf(const T& value) { return value; }
QV_ColorVector KeyOf(const rgb_color& value) { return QV_ColorVector(value); }

// A key's value in the block text.
bool ReadValue(QV_IoStream& stream, float& value) { return stream.ReadFloat(value); }
bool ReadValue(QV_IoStream& stream, QV_Vector2& value) { return stream.ReadVector2(value); }
bool ReadValue(QV_IoStream& stream, QV_Vector3& value) { return stream.ReadVector3(value); }
bool ReadValue(QV_IoStream& stream, QV_ColorVector& value) { return stream.ReadColorVector(value); }
bool ReadValue(QV_IoStream& stream, bool& value) { return stream.ReadBool(value); }
bool ReadValue(QV_IoStream& stream, QV_String& value) { return stream.ReadString(value); }

void WriteValue(QV_IoStream& stream, float value) { stream.WriteFloat(value); }
void WriteValue(QV_IoStream& stream, const QV_Vector2& value)
{
    stream.WriteFloat(value.x);
    stream.WriteSpace();
    stream.WriteFloat(value.y);
}
void WriteValue(QV_IoStream& stream, const QV_Vector3& value) { stream.WriteVector3(value); }
void WriteValue(QV_IoStream& stream, const QV_ColorVector& value) { stream.WriteColorVector(value); }
void WriteValue(QV_IoStream& stream, bool value) { KavoRecordIO::WriteFlag(stream, value); }
// The block has no escape: a '"' inside the text is written as an apostrophe, so it reads back.
void WriteValue(QV_IoStream& stream, const QV_String& value) { stream.WriteQuoted(value.Buffer()); }

} // namespace

template <typename T, typename V>
AnimKeyedChannel<T, V>::AnimKeyedChannel(const T& zero)
    : fValue(CacheOf(zero))
    , fValues(new T[fMaxKeys]())
{
    SetValue(0, zero);
}

template <typename T, typename V>
AnimKeyedChannel<T, V>::~AnimKeyedChannel()
{
    delete[] fValues;
}

template <typename T, typename V>
AnimKeyedChannel<T, V>& AnimKeyedChannel<T, V>::operator=(const AnimKeyedChannel& source)
{
    CopyFrom(source);
    return *this;
}

// The source must be the same kind, as the cast is unchecked, and fValues must already have room
// for the source's fNumKeys values, since nothing grows here.
template <typename T, typename V>
void AnimKeyedChannel<T, V>::CopyKindFrom(const AnimChannel& source)
{
    const AnimKeyedChannel& from = static_cast<const AnimKeyedChannel&>(source);
    std::copy(from.fValues, from.fValues + from.fNumKeys, fValues);
    fValue = from.fValue;
}

template <typename T, typename V>
bool AnimKeyedChannel<T, V>::Load(QV_IoStream& stream, bool)
{
    return AnimChannelBlock::Read(*this, stream);
}

template <typename T, typename V>
void AnimKeyedChannel<T, V>::Save(QV_IoStream& stream, bool withActions)
{
    AnimChannelBlock::Write(*this, stream, withActions);
}

// With an active action the value goes to the action; only a value at frame 0 is stored in the
// main line as well. In the main line, a key already at the frame keeps its interpolation setting
// and only its value changes, while a new key gets the default setting. The cached value follows
// when the frame is the current one.
template <typename T, typename V>
void AnimKeyedChannel<T, V>::SetValue(int32_t frame, const T& value)
{
    if (frame == fCurFrame)
        fValue = CacheOf(value);
    if (fActiveAction) {
        PassSettingsTo(fActiveAction);
        Keyed(fActiveAction)->SetValue(frame, value);
        if (frame != 0)
            return;
    }
    if (fNumKeys == 0) {
        InsertKey(0, frame, value);
        return;
    }
    if (frame == fKeyWhen[0]) {
        fValues[0] = value;
        // Actions share the channel's first value, and PlayAction counts on that when it restores
        // theirs.
        CopyFirstValueToActions();
        return;
    }
    int32_t index;
    if (frame < fKeyWhen[0]) {
        index = 0;
    } else if (frame > fKeyWhen[fNumKeys - 1]) {
        index = fNumKeys;
    } else {
        int32_t existing = OwnKeyAt(frame);
        if (existing >= 0) {
            fValues[existing] = value;
            return;
        }
        // OwnClosestKey gives the last key before the frame here, so the new key goes right after
        // it: with keys at 0, 10 and 20, frame 15 gets index 2.
        index = OwnClosestKey(frame) + 1;
    }
    InsertKey(index, frame, value);
}

template <typename T, typename V>
void AnimKeyedChannel<T, V>::InsertKey(int32_t index, int32_t frame, const T& value)
{
    // Grows this channel itself: the virtual Grow would forward to an active action, while a
    // value at frame 0 is stored here even when one is active.
    if (fNumKeys >= fMaxKeys)
        GrowKeys();
    // Room is made first because the shift writes one place past the last key. The new value must
    // not refer into fValues, whose contents move before it is stored.
    OpenKeySlot(index);
    fKeyWhen[index] = frame;
    fInterp[index] = DefaultInterpSetting();
    fValues[index] = value;
}

template <typename T, typename V>
void AnimKeyedChannel<T, V>::SetCurFrame(int32_t frame)
{
    // The action works out the value and the channel takes over its cache. fCurFrame is set here
    // too, since SetValue and AddedKeyValue compare against the channel's own.
    if (fActiveAction) {
        PassSettingsTo(fActiveAction);
        fActiveAction->SetCurFrame(frame);
        fCurFrame = frame;
        fValue = Keyed(fActiveAction)->fValue;
        return;
    }
    fCurFrame = frame;
    fValue = CacheOf(ValueAt(frame));
}

template <typename T, typename V>
T AnimKeyedChannel<T, V>::AddedKeyValue(int32_t frame)
{
    // At the current frame the cached value becomes the key, even where the curve would evaluate
    // to something else.
    return frame == fCurFrame ? KeyOf(fValue) : ValueAt(frame);
}

template <typename T, typename V>
void AnimKeyedChannel<T, V>::AddKey(int32_t frame)
{
    if (fActiveAction) {
        PassSettingsTo(fActiveAction);
        Keyed(fActiveAction)->fValue = fValue;
    }
    SetValue(frame, AddedKeyValue(frame));
}

template <typename T, typename V>
void AnimKeyedChannel<T, V>::Reset(int32_t frame)
{
    if (fActiveAction)
        fActiveAction->Reset(frame);
    else
        SetValue(frame, ValueAt(0));
}

template <typename T, typename V>
void AnimKeyedChannel<T, V>::DeleteKey(int32_t frame)
{
    if (fActiveAction) {
        fActiveAction->DeleteKey(frame);
        return;
    }
    // The last remaining key is kept, so deleting cannot empty a channel.
    if (fNumKeys < 2)
        return;
    AnimChannel::DeleteKey(frame);
}

template <typename T, typename V>
void AnimKeyedChannel<T, V>::PassSettingsTo(AnimChannel*) {}

template <typename T, typename V>
AnimKeyedChannel<T, V>* AnimKeyedChannel<T, V>::ActionSource(const char* name)
{
    if (!name || !name[0])
        return this;
    AnimChannel* action = FindAction(name);
    if (!action)
        return nullptr;
    PassSettingsTo(action);
    return Keyed(action);
}

// The first key is left out, and values are evaluated rather than copied, so a pose key
// contributes what its action shows.
template <typename T, typename V>
std::vector<typename AnimKeyedChannel<T, V>::SourceKey> AnimKeyedChannel<T, V>::TakeKeys()
{
    std::vector<SourceKey> keys;
    for (int32_t i = 1; i < fNumKeys; ++i)
        keys.push_back(SourceKey{fKeyWhen[i], ValueAt(fKeyWhen[i]), fInterp[i]});
    return keys;
}

// Copies the source's keys so that its frame 1 lands on the given frame: inserted at 10, a key at
// 5 lands on 14. An empty name means the main line and an unknown one changes nothing. The keys go
// to the active action if there is one.
template <typename T, typename V>
void AnimKeyedChannel<T, V>::InsertAction(const char* name, int32_t frame)
{
    AnimKeyedChannel* source = ActionSource(name);
    if (!source)
        return;
    AnimChannel* activeAction = fActiveAction;
    AnimKeyedChannel* target = activeAction ? Keyed(activeAction) : this;
    // Cleared so that ValueAt and SetValue on this channel work on the main line and do not
    // forward to the active action; every path from here must reach the restore at the end.
    fActiveAction = nullptr;
    int32_t duration = source->Duration();
    if (duration >= 1) {
        // Taken before anything changes: a channel inserted into itself copies what it held.
        std::vector<SourceKey> keys = source->TakeKeys();
        // Deleting by the keys that exist keeps a long action from costing a step per frame.
        int64_t first = int64_t{frame} + 1;
        // For frame 10 and duration 5 this clears 11 to 13. The two ends, 10 and 14, stay unless a
        // key lands on them and overwrites them. Duration 1 or 2 gives an empty range.
        int64_t last = int64_t{frame} + duration - 2;
        std::vector<int32_t> doomed;
        for (int32_t i = 0; i < target->fNumKeys; ++i) {
            if (target->fKeyWhen[i] >= first && target->fKeyWhen[i] <= last)
                doomed.push_back(target->fKeyWhen[i]);
        }
        for (int32_t doomedFrame : doomed)
            target->DeleteKey(doomedFrame);
        // A key just before the inserted stretch pins the value at frame - 1 before the landing
        // keys are stored.
        if (frame > 1 && duration > 1)
            target->AddKey(frame - 1);
        for (const SourceKey& key : keys) {
            int32_t landing = ClampFrame(int64_t{key.frame} + frame - 1);
            target->SetValue(landing, key.value);
            // SetValue must come first: it creates the key whose setting is then replaced.
            target->SetKeyInterp(landing, key.setting);
        }
    }
    fActiveAction = activeAction;
}

// Returns the weight if at least one key was blended, otherwise 0. Keys are blended in order, and
// each reads the target after the earlier ones were stored, so a landing between existing keys can
// see their effect.
template <typename T, typename V>
float AnimKeyedChannel<T, V>::BlendAction(const char* name, int32_t frame, float weight)
{
    AnimKeyedChannel* source = ActionSource(name);
    if (!source)
        return 0.0f;
    AnimChannel* activeAction = fActiveAction;
    AnimKeyedChannel* target = activeAction ? Keyed(activeAction) : this;
    fActiveAction = nullptr;
    float result = 0.0f;
    if (source->Duration() >= 1) {
        // The main line as its own source adds its value at frame 0 at the frame itself.
        std::vector<SourceKey> keys;
        if (source == this)
            keys.push_back(SourceKey{1, ValueAt(0), InterpSetting{}});
        else
            keys = source->TakeKeys();
        for (const SourceKey& key : keys) {
            int32_t landing = ClampFrame(int64_t{key.frame} + frame - 1);
            T blended;
            if (!BlendValue(target->ValueAt(landing), key.value, weight, blended))
                continue;
            target->SetValue(landing, blended);
            result = weight;
        }
    }
    fActiveAction = activeAction;
    return result;
}

// The values are copied before the base call, because fMaxKeys must still be the old capacity to
// bound the copy. Slots past the copied ones are value-initialised.
template <typename T, typename V>
void AnimKeyedChannel<T, V>::ResizeKeyStorage(int32_t capacity)
{
    T* values = new T[capacity]();
    int32_t kept = std::min(capacity, fMaxKeys);
    std::copy(fValues, fValues + kept, values);
    delete[] fValues;
    fValues = values;
    AnimChannel::ResizeKeyStorage(capacity);
}

template <typename T, typename V>
void AnimKeyedChannel<T, V>::OpenKeySlot(int32_t index)
{
    // Values move before the base call, while fNumKeys is still the old count; copying backward
    // keeps the overlapping ranges intact.
    std::copy_backward(fValues + index, fValues + fNumKeys, fValues + fNumKeys + 1);
    AnimChannel::OpenKeySlot(index);
}

template <typename T, typename V>
void AnimKeyedChannel<T, V>::CloseKeySlot(int32_t index)
{
    std::copy(fValues + index + 1, fValues + fNumKeys, fValues + index);
    AnimChannel::CloseKeySlot(index);
}

template <typename T, typename V>
bool AnimKeyedChannel<T, V>::ReadKeyValue(QV_IoStream& stream, int32_t index)
{
    return ReadValue(stream, fValues[index]);
}

template <typename T, typename V>
void AnimKeyedChannel<T, V>::WriteKeyValue(QV_IoStream& stream, int32_t index) const
{
    WriteValue(stream, fValues[index]);
}

// Writes into the actions' arrays directly, so neither their cached values nor their key frames
// change.
template <typename T, typename V>
void AnimKeyedChannel<T, V>::CopyFirstValueToActions()
{
    for (int32_t i = 0; i < fActions.CountItems(); ++i)
        Keyed(static_cast<AnimChannel*>(fActions[i]))->fValues[0] = fValues[0];
}

// The kinds are limited to these value types; a new one needs a line here plus ReadValue and
// WriteValue overloads for its type.
template class AnimKeyedChannel<float>;
template class AnimKeyedChannel<QV_Vector2>;
template class AnimKeyedChannel<QV_Vector3>;
template class AnimKeyedChannel<QV_ColorVector, rgb_color>;
template class AnimKeyedChannel<bool>;
template class AnimKeyedChannel<QV_String>;
