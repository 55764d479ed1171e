// AnimStepChannel: the step evaluation shared by flag and text channels.
#include "lib_kavo/animstepchannel.h"

#include "framework/core/qv_string.h"

namespace {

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
