// A channel whose values never interpolate (flags, texts): each key holds until the next one.
#pragma once

#include <vector>

#include "lib_kavo/channels/animkeyedchannel.h"

// Only cycle keys (mode 5) and action references (mode 6) change the evaluation; every other
// mode holds the key's value. Inserting or blending an action copies its values unweighted.
// Instantiated in animstepchannel.cpp.
template <typename T>
class AnimStepChannel : public AnimKeyedChannel<T> {
public:
    // The channel copy; the held action value is the channel's own.
    AnimStepChannel& operator=(const AnimStepChannel& source)
    {
        this->CopyFrom(source);
        return *this;
    }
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

    // What was found out about cycle windows during one search, valid while no key changes.
    struct WindowAnswer {
        const AnimChannel* channel;
        int32_t key;
        const T* firstValue;
        bool holds;
    };
    using WindowAnswers = std::vector<WindowAnswer>;

    // Bounds of the stretch of frames around the frame over which the value cannot change:
    // it stays what it is at the frame up to HoldsUntil and back to HoldsFrom (INT64_MAX and
    // INT64_MIN when it never changes that way). They may be narrower than the real run, never
    // wider, and come mostly from the keys, so that searches for the next change of value jump
    // over long stretches instead of testing every frame. depth limits how far cycles inside
    // cycles are looked into; firstValue, when given, is the value this channel's first value
    // stands for while it plays as an action (the referencing key's value).
    int64_t HoldsUntil(int32_t frame, WindowAnswers& answers, int32_t depth = 0, const T* firstValue = nullptr);
    int64_t HoldsFrom(int32_t frame, WindowAnswers& answers, int32_t depth = 0, const T* firstValue = nullptr);

private:
    static AnimStepChannel* Step(AnimChannel* channel) { return static_cast<AnimStepChannel*>(channel); }

    // HoldsUntil when forward, else HoldsFrom.
    int64_t Holds(int32_t frame, bool forward, WindowAnswers& answers, int32_t depth, const T* firstValue);
    // Whether the value is the same on every frame of the window that the cycle key at the
    // index repeats. False when that cannot be told cheaply.
    bool WindowHolds(int32_t key, WindowAnswers& answers, int32_t depth, const T* firstValue);

    // The action's value at its own frame, with its first value set to the given one meanwhile;
    // held in fActionValue.
    const T& PlayAction(AnimStepChannel* action, int32_t actionFrame, const T& firstValue);

    // The last value taken from an action, kept so that the returned reference stays valid
    // after the action's first value is set back.
    T fActionValue;
};
