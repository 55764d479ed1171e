// A channel whose values never interpolate (flags, texts): each key holds until the next one.
#pragma once

#include "lib_kavo/animkeyedchannel.h"

// Only cycle keys (mode 5) and action references (mode 6) change the evaluation; every other
// mode holds the key's value. Inserting or blending an action copies its values unweighted.
// Instantiated in animstepchannel.cpp.
template <typename T>
class AnimStepChannel : public AnimKeyedChannel<T> {
public:
    // A weight below 0.000001 blends nothing.
    float BlendAction(const char* name, int32_t frame, float weight) override;

protected:
    using Base = AnimKeyedChannel<T>;
    using Base::fActiveAction;
    using Base::fInterp;
    using Base::fKeyWhen;
    using Base::fNumKeys;
    using Base::fValues;

    explicit AnimStepChannel(const T& zero) : Base(zero), fActionValue() {}

    // The value at the frame. It belongs to the channel and stays valid until the channel's
    // keys or its held action value change.
    const T& Evaluate(int32_t frame);

    T ValueAt(int32_t frame) override;
    // The target takes the source's value.
    bool BlendValue(const T& target, const T& source, float weight, T& result) override;

private:
    static AnimStepChannel* Step(AnimChannel* channel) { return static_cast<AnimStepChannel*>(channel); }

    // The action's value at its own frame, with its first value set to the given one meanwhile;
    // held in fActionValue.
    const T& PlayAction(AnimStepChannel* action, int32_t actionFrame, const T& firstValue);

    // The last value taken from an action, kept so that the returned reference stays valid
    // after the action's first value is set back.
    T fActionValue;
};
