// The channel of one float: angles, scales, widths, opacities and every other scalar property.
#pragma once

#include "lib_kavo/channels/animinterpchannel.h"

// A new channel holds one key at frame 0 with value 0.
//
// The width rule (width flag set, used by point width channels): a key value below -0.000001
// means "no width of its own", and evaluation fills such gaps from the reference value the
// caller passes (a shape's line width) or from the neighbouring keys. A reference above
// -0.000001 is usable and is remembered, so a later call without one evaluates as if the last
// usable reference had been passed again.
class AnimVal : public AnimInterpChannel<float> {
public:
    AnimVal();
    // The channel copy, the width flag and the last usable reference included.
    AnimVal& operator=(const AnimVal& source);

    int32_t ChannelType() const override;

    float GetValue(int32_t frame, float reference = -1.0f);

    bool WidthFlag() const { return fWidthFlag; }
    // Sets the flag of this channel and of every channel along its active-action chain.
    void SetWidthFlag(bool flag);

protected:
    float AddedKeyValue(int32_t frame) override;
    void PassSettingsTo(AnimChannel* channel) override;
    bool BlendValue(const float& target, const float& source, float weight, float& result) override;
    void PrepareActivatedAction(AnimChannel* action) override;
    void CopyKindFrom(const AnimChannel& source) override;

    void SettleReference(float& reference) override;
    float FirstKeyValue(float reference) override;
    bool LastKeyValue(float reference, int32_t& index, float& result) override;
    float ExactKeyValue(int32_t index, float reference) override;
    void FillNeighbourGaps(float values[4], float reference) override;
    bool NoiseCoordinate(int32_t component, float base, float& z) const override;

private:
    bool fWidthFlag;
    float fLastReference;
};
