// AnimVal: the number channel's width rule and noise coordinate on top of the shared evaluation.
#include "lib_kavo/channels/animval.h"

#include <cmath>

namespace {

constexpr float kEpsilon = -0.000001f;

// Below the threshold a width key has no width of its own; above it, a value is usable.
// The threshold itself is neither.
bool IsNegative(float value) { return value < kEpsilon; }
bool IsUsable(float value) { return value > kEpsilon; }

// The first usable one of the candidates, else the value as it was.
float FirstUsable(float value, float a, float b, float c)
{
    return IsUsable(a) ? a : IsUsable(b) ? b : IsUsable(c) ? c : value;
}

// A gap between two neighbours takes their mean; with one usable neighbour, that one.
float FillGap(float value, float before, float after, float fallback, float lastResort)
{
    if (IsUsable(before) && IsUsable(after))
        return (before + after) / 2.0f;
    return FirstUsable(value, IsUsable(before) ? before : after, fallback, lastResort);
}

} // namespace

AnimVal::AnimVal()
    : AnimInterpChannel<float>(0.0f)
    , fWidthFlag(false)
    , fLastReference(-1.0f)
{
}

AnimVal& AnimVal::operator=(const AnimVal& source)
{
    CopyFrom(source);
    return *this;
}

void AnimVal::CopyKindFrom(const AnimChannel& source)
{
    AnimInterpChannel<float>::CopyKindFrom(source);
    const AnimVal& from = static_cast<const AnimVal&>(source);
    fWidthFlag = from.fWidthFlag;
    fLastReference = from.fLastReference;
}

int32_t AnimVal::ChannelType() const { return CHANNEL_VAL; }

float AnimVal::GetValue(int32_t frame, float reference)
{
    return Evaluate(frame, reference);
}

void AnimVal::SetWidthFlag(bool flag)
{
    for (AnimChannel* channel = this; channel; channel = channel->ActiveAction())
        static_cast<AnimVal*>(channel)->fWidthFlag = flag;
}

void AnimVal::PassSettingsTo(AnimChannel* channel)
{
    static_cast<AnimVal*>(channel)->SetWidthFlag(fWidthFlag);
}

float AnimVal::AddedKeyValue(int32_t frame)
{
    if (frame == fCurFrame && (!fWidthFlag || !IsNegative(fValue)))
        return fValue;
    return GetValue(frame, fLastReference);
}

bool AnimVal::BlendValue(const float& target, const float& source, float weight, float& result)
{
    // A source key without a width of its own adds nothing.
    if (fWidthFlag && IsNegative(source))
        return false;
    return AnimInterpChannel<float>::BlendValue(target, source, weight, result);
}

void AnimVal::PrepareActivatedAction(AnimChannel* action)
{
    if (!fWidthFlag) {
        AnimChannel::PrepareActivatedAction(action);
        return;
    }
    static_cast<AnimVal*>(action)->SetWidthFlag(true);
    int32_t key = OwnKeyAt(0);
    if (key >= 0)
        SetValue(0, fValues[key]);
}

void AnimVal::SettleReference(float& reference)
{
    if (!fWidthFlag)
        return;
    if (IsUsable(reference))
        fLastReference = reference;
    else if (IsNegative(reference) && IsUsable(fLastReference))
        reference = fLastReference;
}

float AnimVal::FirstKeyValue(float reference)
{
    float first = fValues[0];
    if (!fWidthFlag || fNumKeys < 2)
        return first;
    if (IsUsable(reference))
        return IsNegative(first) ? reference : first;
    for (int32_t i = 0; i < fNumKeys; ++i) {
        if (!IsNegative(fValues[i]))
            return fValues[i];
    }
    return first;
}

bool AnimVal::LastKeyValue(float reference, int32_t& index, float& result)
{
    int32_t last = fNumKeys - 1;
    int32_t lastMode = fInterp[last].interpMode;
    if (!fWidthFlag || lastMode == INTERP_CYCLE || lastMode == INTERP_POSE)
        return false;
    if (fNumKeys == 1) {
        result = fValues[0];
        return true;
    }
    if (IsUsable(reference)) {
        if (!IsNegative(fValues[last]))
            return false;
        result = reference;
        return true;
    }
    // The last key that has a width of its own decides; the last key when none has.
    index = last;
    while (index > 0 && IsNegative(fValues[index]))
        index--;
    if (IsNegative(fValues[index]))
        index = last;
    return false;
}

float AnimVal::ExactKeyValue(int32_t index, float reference)
{
    float value = fValues[index];
    return fWidthFlag && IsNegative(value) && IsUsable(reference) ? reference : value;
}

// The four neighbours previous, current, next and after next, in that order of repair.
void AnimVal::FillNeighbourGaps(float values[4], float reference)
{
    if (!fWidthFlag)
        return;
    float& p = values[0];
    float& c = values[1];
    float& n = values[2];
    float& a = values[3];
    if (IsUsable(reference)) {
        for (int32_t i = 0; i < 4; ++i)
            values[i] = IsNegative(values[i]) ? reference : values[i];
    }
    if (IsNegative(p))
        p = FirstUsable(p, c, n, a);
    if (IsNegative(a))
        a = FirstUsable(a, n, c, p);
    if (IsNegative(c))
        c = FillGap(c, p, n, a, c);
    if (IsNegative(n))
        n = FillGap(n, c, a, p, n);
}

// Tied to the channel's last value and key count, so channels with different keys wobble
// differently.
bool AnimVal::NoiseCoordinate(int32_t, float base, float& z) const
{
    z = 5.0f * fValues[fNumKeys - 1] + static_cast<float>(fNumKeys % 256);
    if (std::fabs(base) > 0.000001f)
        z /= base;
    return true;
}
