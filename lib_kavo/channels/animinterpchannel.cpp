// AnimInterpChannel: evaluating interpolated channels, shared by numbers, vectors and colours.
#include "lib_kavo/channels/animinterpchannel.h"

#include "framework/core/values/curvemath.h"
#include "framework/core/values/qv_colorvector.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/qv_vector3.h"
#include "framework/core/values/rgb_color.h"
#include "framework/core/values/valuenoise.h"

namespace {

// Each component of a value interpolates as a number of its own.
template <typename T>
struct Components;

// The index is ignored, as a number has a single component. The primary template has no
// definition, so a value type without a specialisation fails to compile.
template <>
struct Components<float> {
    static constexpr int32_t kCount = 1;
    static float Get(const float& value, int32_t) { return value; }
    static void Set(float& value, int32_t, float component) { value = component; }
};

template <>
struct Components<QV_Vector2> {
    static constexpr int32_t kCount = 2;
    static float Get(const QV_Vector2& value, int32_t i) { return i == 0 ? value.x : value.y; }
    static void Set(QV_Vector2& value, int32_t i, float component) { (i == 0 ? value.x : value.y) = component; }
};

// At needs a mutable value; Get casts const away for that and only reads. An index above 2 would
// land on z, so callers stay below kCount.
template <>
struct Components<QV_Vector3> {
    static constexpr int32_t kCount = 3;
    static float& At(QV_Vector3& value, int32_t i) { return i == 0 ? value.x : i == 1 ? value.y : value.z; }
    static float Get(const QV_Vector3& value, int32_t i) { return At(const_cast<QV_Vector3&>(value), i); }
    static void Set(QV_Vector3& value, int32_t i, float component) { At(value, i) = component; }
};

template <>
struct Components<QV_ColorVector> {
    static constexpr int32_t kCount = 4;
    static float& At(QV_ColorVector& value, int32_t i)
    {
        return i == 0 ? value.r : i == 1 ? value.g : i == 2 ? value.b : value.a;
    }
    static float Get(const QV_ColorVector& value, int32_t i) { return At(const_cast<QV_ColorVector&>(value), i); }
    static void Set(QV_ColorVector& value, int32_t i, float component) { At(value, i) = component; }
};

} // namespace

template <typename T, typename V>
T AnimInterpChannel<T, V>::ValueAt(int32_t frame)
{
    return Evaluate(frame, -1.0f);
}

// The order of the tests guards the array accesses: an empty channel leaves before fKeyWhen[0] is
// read, and frames up to the first key leave before OwnClosestKey is asked. With keys at 0, 10 and
// 20, frame 15 reaches BetweenKeys with index 1, frame 20 is an exact hit and frame 21 counts as
// after the last key.
template <typename T, typename V>
T AnimInterpChannel<T, V>::Evaluate(int32_t frame, float reference)
{
    for (;;) {
        SettleReference(reference);
        if (fActiveAction) {
            this->PassSettingsTo(fActiveAction);
            return Interp(fActiveAction)->Evaluate(frame, reference);
        }
        if (fNumKeys <= 0)
            return ZeroValue();
        if (frame <= fKeyWhen[0])
            return FirstKeyValue(reference);
        int32_t index = fNumKeys - 1;
        if (frame > fKeyWhen[index]) {
            T result;
            // The hook may change index, so the mode tests that follow must read fInterp[index]
            // and not the last key's setting.
            if (LastKeyValue(reference, index, result))
                return result;
            if (fInterp[index].interpMode != INTERP_CYCLE)
                return AfterLastKey(index, frame, reference);
            frame = this->MapCycle(index, frame);
            continue;
        }
        index = this->OwnClosestKey(frame);
        const InterpSetting& setting = fInterp[index];
        // A cycle key maps only frames after it; at its own frame it gives its own value. A pose
        // key whose action is not found also falls through to ExactKeyValue.
        if (fKeyWhen[index] == frame) {
            if (setting.interpMode == INTERP_POSE) {
                if (AnimChannel* action = this->ReferencedAction(setting))
                    return PlayAction(Interp(action), 1, fValues[index], reference);
            }
            return ExactKeyValue(index, reference);
        }
        if (setting.interpMode != INTERP_CYCLE)
            return BetweenKeys(index, frame, reference);
        frame = this->MapCycle(index, frame);
    }
}

// Past the last key the key at index decides (the last one unless the width rule chose another);
// noise rides on the value of the channel's last key.
template <typename T, typename V>
T AnimInterpChannel<T, V>::AfterLastKey(int32_t index, int32_t frame, float reference)
{
    const InterpSetting& setting = fInterp[index];
    if (setting.interpMode == INTERP_NOISY) {
        T result = fValues[fNumKeys - 1];
        for (int32_t c = 0; c < Components<T>::kCount; ++c) {
            float base = Components<T>::Get(result, c);
            float z;
            if (NoiseCoordinate(c, base, z))
                Components<T>::Set(result, c, base + ValueNoise(static_cast<float>(frame), base, z, setting.val1, setting.val2));
        }
        return result;
    }
    if (setting.interpMode == INTERP_POSE) {
        if (AnimChannel* action = this->ReferencedAction(setting)) {
            // Action frame 1 is the pose key's own frame, hence the + 1: with the key at 10, frame
            // 12 plays action frame 3. The subtraction is done in 64 bits so that frames far apart
            // cannot overflow before ClampFrame sees the result.
            int32_t actionFrame = this->ClampFrame(int64_t{frame} - fKeyWhen[index] + 1);
            return PlayAction(Interp(action), actionFrame, fValues[index], reference);
        }
    }
    return fValues[index];
}

// Evaluating at the pose key's frame takes the exact-key path of Evaluate, which plays action
// frame 1. For index 0 the first-key test answers sooner, so the result is FirstKeyValue.
template <typename T, typename V>
T AnimInterpChannel<T, V>::NeighbourValue(int32_t index, float reference)
{
    if (fInterp[index].interpMode == INTERP_POSE)
        return Evaluate(fKeyWhen[index], reference);
    return fValues[index];
}

// Requires a key at index + 1 and a frame strictly between the two keys; Evaluate's earlier tests
// ensure both. All four pairs are built before the mode is looked at, so the action case can use
// values[2] as the value of the key it runs towards.
template <typename T, typename V>
T AnimInterpChannel<T, V>::BetweenKeys(int32_t index, int32_t frame, float reference)
{
    int64_t here = fKeyWhen[index];
    int64_t next = fKeyWhen[index + 1];
    float frames[4];
    T values[4];
    frames[0] = index > 0 ? static_cast<float>(fKeyWhen[index - 1]) : 0.0f;
    values[0] = index > 0 ? NeighbourValue(index - 1, reference) : fValues[index];
    frames[1] = static_cast<float>(here);
    values[1] = fValues[index];
    frames[2] = static_cast<float>(next);
    values[2] = NeighbourValue(index + 1, reference);
    if (index + 2 < fNumKeys) {
        frames[3] = static_cast<float>(fKeyWhen[index + 2]);
        values[3] = NeighbourValue(index + 2, reference);
    } else {
        // One stretch beyond the last key, holding its value.
        int64_t beyond = 2 * next - here;
        // With the stretch from 10 to 30 this pair lies at 50. A pose key is evaluated there, so
        // the curve heads for what its action shows at that frame.
        frames[3] = static_cast<float>(beyond);
        values[3] = fInterp[index + 1].interpMode == INTERP_POSE ? Evaluate(this->ClampFrame(beyond), reference)
                                                                 : fValues[index + 1];
    }
    FillNeighbourGaps(values, reference);
    const InterpSetting& setting = fInterp[index];
    if (setting.interpMode == INTERP_POSE) {
        if (AnimChannel* action = this->ReferencedAction(setting)) {
            // With the key at 10, the next at 30 and frame 25, elapsed is 15. An action of
            // duration 20 plays its frame 16. One of duration 8 is over, so it gets a passing key
            // at its frame 21, which is main-line frame 30, and is evaluated at 16 on the way
            // there.
            int64_t elapsed = frame - here;
            if (action->Duration() > elapsed)
                return PlayAction(Interp(action), this->ClampFrame(elapsed + 1), fValues[index], reference);
            // After the action has ended, the stretch to the next main-line key follows the
            // action's last key's mode.
            return PlayPastEnd(Interp(action), this->ClampFrame(next - here + 1), values[2],
                               this->ClampFrame(elapsed + 1), reference);
        }
    }
    // Key frames are distinct and ascending, so the divisor is at least 1; frame 25 between 10 and
    // 30 gives 0.75.
    float t = static_cast<float>(frame - here) / static_cast<float>(next - here);
    return Interpolate(index, frame, t, frames, values);
}

template <typename T, typename V>
T AnimInterpChannel<T, V>::Interpolate(int32_t index, int32_t frame, float t, const float frames[4],
                                     const T values[4]) const
{
    const InterpSetting& setting = fInterp[index];
    T result = values[1];
    if (setting.interpMode == INTERP_STEP)
        return result;
    for (int32_t c = 0; c < Components<T>::kCount; ++c) {
        float components[4];
        for (int32_t k = 0; k < 4; ++k)
            components[k] = Components<T>::Get(values[k], c);
        Components<T>::Set(result, c, InterpolateComponent(c, setting, frame, t, frames, components));
    }
    return result;
}

template <typename T, typename V>
float AnimInterpChannel<T, V>::InterpolateComponent(int32_t component, const InterpSetting& setting, int32_t frame,
                                                    float t, const float frames[4], const float values[4]) const
{
    float c = values[1];
    float n = values[2];
    float time = static_cast<float>(frame);
    QV_Vector2 previous(frames[0], values[0]);
    QV_Vector2 current(frames[1], c);
    QV_Vector2 next(frames[2], n);
    QV_Vector2 afterNext(frames[3], values[3]);
    switch (setting.interpMode) {
    case INTERP_SMOOTH:
        return SmoothKeyValue(current, next, previous, afterNext, time);
    case INTERP_EASE:
        return SmoothStep(SmoothStep(t, 0.0f, 1.0f), c, n);
    case INTERP_NOISY: {
        float smooth = SmoothKeyValue(current, next, previous, afterNext, time);
        float z;
        if (!NoiseCoordinate(component, smooth, z))
            return smooth;
        return smooth + ValueNoise(time, smooth, z, setting.val1, setting.val2);
    }
    case INTERP_EASE_IN:
    case INTERP_EASE_OUT: {
        float s = SmoothStep(t, 0.0f, 1.0f);
        float eased = SmoothStep(s, c, n);
        float smooth = SmoothKeyValue(current, next, previous, afterNext, time);
        // The blend moves with s. Ease in starts on the eased curve and arrives on the smooth one,
        // ease out the reverse: with eased 2, smooth 6 and s 0.25 they give 3 and 5.
        return setting.interpMode == INTERP_EASE_IN ? eased + s * (smooth - eased) : smooth + s * (eased - smooth);
    }
    // Linear, and also where a pose key without a found action ends up. From 2 to 10 at t 0.25
    // gives 4.
    default:
        return c + (n - c) * t;
    }
}

template <typename T, typename V>
T AnimInterpChannel<T, V>::PlayAction(AnimInterpChannel* action, int32_t actionFrame, const T& firstValue,
                                      float reference)
{
    this->PassSettingsTo(action);
    // The pose key's value takes the place of the action's first value during the evaluation.
    // Afterwards the channel's own first value is put back rather than a saved one, which relies
    // on the actions sharing it, as CopyFirstValueToActions arranges.
    action->fValues[0] = firstValue;
    T result = action->Evaluate(actionFrame, reference);
    action->fValues[0] = fValues[0];
    return result;
}

// The passing key is stored for this one evaluation and removed again, leaving the action, its
// actions and its cached value as they were.
template <typename T, typename V>
T AnimInterpChannel<T, V>::PlayPastEnd(AnimInterpChannel* action, int32_t keyFrame, const T& value,
                                       int32_t actionFrame, float reference)
{
    this->PassSettingsTo(action);
    if (action->OwnKeyAt(keyFrame) >= 0)
        return action->Evaluate(actionFrame, reference);
    int32_t slot = 0;
    if (action->fNumKeys > 0 && keyFrame > action->fKeyWhen[0])
        slot = action->OwnClosestKey(keyFrame) + 1;
    // InsertKey and CloseKeySlot are used as a pair because SetValue could also touch the cached
    // value, and DeleteKey refuses to remove a channel's only key. The value must not lie in the
    // action's own array, which shifts before it is stored.
    action->InsertKey(slot, keyFrame, value);
    T result = action->Evaluate(actionFrame, reference);
    action->CloseKeySlot(slot);
    return result;
}

template <typename T, typename V>
bool AnimInterpChannel<T, V>::BlendValue(const T& target, const T& source, float weight, T& result)
{
    result = target;
    for (int32_t c = 0; c < Components<T>::kCount; ++c)
        Components<T>::Set(result, c, Components<T>::Get(target, c) + Components<T>::Get(source, c) * weight);
    return true;
}

template <typename T, typename V>
T AnimInterpChannel<T, V>::ZeroValue() const
{
    return T();
}

template <typename T, typename V>
void AnimInterpChannel<T, V>::SettleReference(float&) {}

template <typename T, typename V>
T AnimInterpChannel<T, V>::FirstKeyValue(float)
{
    return fValues[0];
}

template <typename T, typename V>
bool AnimInterpChannel<T, V>::LastKeyValue(float, int32_t&, T&)
{
    return false;
}

template <typename T, typename V>
T AnimInterpChannel<T, V>::ExactKeyValue(int32_t index, float)
{
    return fValues[index];
}

template <typename T, typename V>
void AnimInterpChannel<T, V>::FillNeighbourGaps(T[4], float) {}

// The template bodies live in this file, so a new value type needs its line here, a Components
// specialisation above and an AnimKeyedChannel instantiation, or the build fails.
template class AnimInterpChannel<float>;
template class AnimInterpChannel<QV_Vector2>;
template class AnimInterpChannel<QV_Vector3>;
template class AnimInterpChannel<QV_ColorVector, rgb_color>;
