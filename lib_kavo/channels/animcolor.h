// The channel of a colour: style fill and line colours, layer shadow and outline colours.
#pragma once

#include "framework/core/values/qv_colorvector.h"
#include "framework/core/values/rgb_color.h"
#include "lib_kavo/channels/animinterpchannel.h"

// Keys hold float colours (nominally 0 to 1, never clamped); the current value holds bytes,
// each component x 255 rounded and clamped. So a key stored from the current value at the
// current frame is quantised to steps of 1/255.
//
// A new channel holds one key at frame 0 with opaque black (0, 0, 0, 1); a channel without
// keys evaluates to the same. Noise varies r, g and b and leaves alpha alone.
class AnimColor : public AnimInterpChannel<QV_ColorVector, rgb_color> {
public:
    AnimColor();

    int32_t ChannelType() const override;

    using AnimInterpChannel<QV_ColorVector, rgb_color>::SetValue;
    // The bytes become floats by 1/255 first.
    void SetValue(int32_t frame, const rgb_color& color);
    QV_ColorVector GetValue(int32_t frame);

protected:
    QV_ColorVector ZeroValue() const override;
    bool NoiseCoordinate(int32_t component, float base, float& z) const override;
};
