// AnimStepChannel: the step evaluation shared by flag and text channels.
#include "lib_kavo/channels/animstepchannel.h"

#include <algorithm>
#include <cstdint>

#include "framework/core/text/qv_string.h"

namespace {

constexpr int64_t kForever = INT64_MAX;
constexpr int64_t kAlways = INT64_MIN;
// Cycles whose window holds another cycle are looked into this deep; past it a window counts
// as changing, which only makes the stretches found shorter.
constexpr int32_t kWindowDepthLimit = 16;

// What a channel without keys gives: false, the empty text.
template <typename T>
const T& NoValue()
{
    static const T value{};
    return value;
}

} // namespace

template <typename T>
T AnimStepChannel<T>::ValueAt(int32_t frame)
{
    return Evaluate(frame);
}

template <typename T>
const T& AnimStepChannel<T>::Evaluate(int32_t frame)
{
    if (fActiveAction)
        return Step(this->KeyOwner())->Evaluate(frame);
    // A cycle maps the frame to one at or before its key, so each round moves to an earlier
    // key and the loop ends.
    for (;;) {
        if (fNumKeys <= 0)
            return NoValue<T>();
        if (frame <= fKeyWhen[0])
            return fValues[0];
        int32_t index = this->OwnClosestKey(frame);
        const InterpSetting& setting = fInterp[index];
        AnimChannel* action = setting.interpMode == INTERP_POSE ? this->ReferencedAction(setting) : nullptr;
        if (fKeyWhen[index] == frame)
            return action ? PlayAction(Step(action), 1, fValues[index]) : fValues[index];
        if (setting.interpMode == INTERP_CYCLE) {
            frame = this->MapCycle(index, frame);
            continue;
        }
        if (action)
            return PlayAction(Step(action), this->ClampFrame(int64_t{frame} - fKeyWhen[index] + 1), fValues[index]);
        return fValues[index];
    }
}

template <typename T>
const T& AnimStepChannel<T>::PlayAction(AnimStepChannel* action, int32_t actionFrame, const T& firstValue)
{
    action->fValues[0] = firstValue;
    fActionValue = action->Evaluate(actionFrame);
    action->fValues[0] = fValues[0];
    return fActionValue;
}

template <typename T>
int64_t AnimStepChannel<T>::HoldsUntil(int32_t frame, WindowAnswers& answers, int32_t depth, const T* firstValue)
{
    return Holds(frame, true, answers, depth, firstValue);
}

template <typename T>
int64_t AnimStepChannel<T>::HoldsFrom(int32_t frame, WindowAnswers& answers, int32_t depth, const T* firstValue)
{
    return Holds(frame, false, answers, depth, firstValue);
}

// The walk follows the evaluation's own path: a frame under a reference key continues in the
// action at the action's frame, one under a cycle key at the frame it maps to, and `shift`
// turns frames of the channel reached back into frames of this one. Every step moves to an
// earlier key of the same channel or into an action, so the walk ends.
template <typename T>
int64_t AnimStepChannel<T>::Holds(int32_t frame, bool forward, WindowAnswers& answers, int32_t depth,
                                  const T* firstValue)
{
    AnimStepChannel* channel = Step(this->KeyOwner());
    int64_t shift = 0;
    int64_t bound = forward ? kForever : kAlways;
    auto limit = [&bound, forward](int64_t edge) {
        bound = forward ? std::min(bound, edge) : std::max(bound, edge);
    };
    for (;;) {
        if (channel->fNumKeys <= 0)
            return bound;
        const int32_t* keys = channel->fKeyWhen;
        // Up to the first key the first value holds.
        if (frame <= keys[0]) {
            if (forward)
                limit(shift + keys[0]);
            return bound;
        }
        int32_t index = channel->OwnClosestKey(frame);
        int32_t keyFrame = keys[index];
        // A key's own frame may show something else than the frames after it (a reference).
        if (keyFrame == frame) {
            limit(shift + frame);
            return bound;
        }
        if (!forward)
            limit(shift + keyFrame + 1);
        else if (index + 1 < channel->fNumKeys)
            limit(shift + keys[index + 1] - 1);
        const InterpSetting& setting = channel->fInterp[index];
        if (setting.interpMode == INTERP_POSE) {
            AnimChannel* action = channel->ReferencedAction(setting);
            int64_t actionFrame = int64_t{frame} - keyFrame + 1;
            // Past the largest action frame every frame plays that one.
            if (!action || (forward && actionFrame >= INT32_MAX))
                return bound;
            shift += int64_t{keyFrame} - 1;
            frame = static_cast<int32_t>(std::min<int64_t>(actionFrame, INT32_MAX));
            firstValue = &channel->fValues[index];
            channel = Step(Step(action)->KeyOwner());
            continue;
        }
        if (setting.interpMode != INTERP_CYCLE)
            return bound;
        int32_t start = channel->CycleStart(index);
        if (start >= keyFrame || channel->WindowHolds(index, answers, depth, firstValue))
            return bound;
        int32_t mapped = AnimChannel::CycleFrame(start, keyFrame, frame);
        // The mapped frame climbs with the frame up to the key and then starts the window
        // again; going back, it falls down to the window's start.
        limit(forward ? shift + frame + (int64_t{keyFrame} - mapped) : shift + frame - (int64_t{mapped} - start));
        shift += int64_t{frame} - mapped;
        frame = mapped;
    }
}

// Walks the window stretch by stretch, comparing the value where one stretch meets the next.
// A played action shows the referencing key's value as its first value, as PlayAction sets it.
// Each window is walked once per search: cycles whose windows hold other cycles would
// otherwise be walked again for every stretch that reaches them.
template <typename T>
bool AnimStepChannel<T>::WindowHolds(int32_t key, WindowAnswers& answers, int32_t depth, const T* firstValue)
{
    if (depth >= kWindowDepthLimit)
        return false;
    for (const WindowAnswer& answer : answers) {
        if (answer.channel == this && answer.key == key && answer.firstValue == firstValue)
            return answer.holds;
    }
    int32_t start = this->CycleStart(key);
    int32_t keyFrame = fKeyWhen[key];
    const T ownFirst = fValues[0];
    if (firstValue)
        fValues[0] = *firstValue;
    const T first = Evaluate(start);
    bool holds = false;
    for (int32_t frame = start;;) {
        int64_t until = HoldsUntil(frame, answers, depth + 1, firstValue);
        if (until >= keyFrame) {
            holds = true;
            break;
        }
        frame = static_cast<int32_t>(until + 1);
        if (!(Evaluate(frame) == first))
            break;
    }
    fValues[0] = ownFirst;
    answers.push_back(WindowAnswer{this, key, firstValue, holds});
    return holds;
}

template <typename T>
bool AnimStepChannel<T>::BlendValue(const T&, const T& source, float, T& result)
{
    result = source;
    return true;
}

template <typename T>
float AnimStepChannel<T>::BlendAction(const char* name, int32_t frame, float weight)
{
    if (weight < 0.000001f)
        return 0.0f;
    return Base::BlendAction(name, frame, weight);
}

template class AnimStepChannel<bool>;
template class AnimStepChannel<QV_String>;
