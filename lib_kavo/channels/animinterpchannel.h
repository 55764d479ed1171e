// A channel of interpolated values (numbers, vectors, colours): evaluation at a frame with every
// interpolation mode, cycle keys and action references, component by component.
#pragma once

#include "lib_kavo/channels/animkeyedchannel.h"

// Evaluation in order: an active action answers instead; then the frame is placed against the
// keys: at or before the first key, after the last, exactly on a key, or between key i and
// i + 1, where the mode of key i decides from four (frame, value) pairs around the stretch:
// previous, current, next and after next. A cycle key maps the frame back into its cycle and
// evaluation starts over; the mapped frame always lies before the frame mapped, at or before
// the cycle key, so this ends after at most one round per key. A pose key (mode 6) plays the
// action it refers to from its own frame.
//
// The number channel adds its width rule through the hooks; vectors and colours use the
// defaults. Instantiated in animinterpchannel.cpp.
template <typename T, typename V = T>
class AnimInterpChannel : public AnimKeyedChannel<T, V> {
protected:
    using Base = AnimKeyedChannel<T, V>;
    using Base::fActions;
    using Base::fActiveAction;
    using Base::fInterp;
    using Base::fKeyWhen;
    using Base::fNumKeys;
    using Base::fValues;

    explicit AnimInterpChannel(const T& zero) : Base(zero) {}

    // The value at the frame; the reference serves the width rule only (-1 for none).
    T Evaluate(int32_t frame, float reference);

    T ValueAt(int32_t frame) override;
    // Adds the weighted source component by component; nothing is clamped.
    bool BlendValue(const T& target, const T& source, float weight, T& result) override;

    // What a channel without keys gives.
    virtual T ZeroValue() const;
    // The width rule's hooks; the defaults apply no rule.
    virtual void SettleReference(float& reference);
    virtual T FirstKeyValue(float reference);
    // After the last key: settles the result, or moves index to the key whose mode decides.
    virtual bool LastKeyValue(float reference, int32_t& index, T& result);
    virtual T ExactKeyValue(int32_t index, float reference);
    virtual void FillNeighbourGaps(T values[4], float reference);
    // The third coordinate of the value noise for a component riding on the base value;
    // false leaves that component without noise.
    virtual bool NoiseCoordinate(int32_t component, float base, float& z) const = 0;

private:
    static AnimInterpChannel* Interp(AnimChannel* channel) { return static_cast<AnimInterpChannel*>(channel); }

    T AfterLastKey(int32_t index, int32_t frame, float reference);
    T BetweenKeys(int32_t index, int32_t frame, float reference);
    // A neighbour's value in the pairs: a pose key counts with its action's first played frame.
    T NeighbourValue(int32_t index, float reference);
    T Interpolate(int32_t index, int32_t frame, float t, const float frames[4], const T values[4]) const;
    float InterpolateComponent(int32_t component, const InterpSetting& setting, int32_t frame, float t,
                               const float frames[4], const float values[4]) const;
    // The action's value at its own frame, with its first value set to the given one meanwhile.
    T PlayAction(AnimInterpChannel* action, int32_t actionFrame, const T& firstValue, float reference);
    // The action's value at its own frame with a passing key at keyFrame holding the value.
    T PlayPastEnd(AnimInterpChannel* action, int32_t keyFrame, const T& value, int32_t actionFrame,
                  float reference);
};
