// SS_ShadeEffect: what the shaded and the drop-shadow effects share: a light, the offset and
// blur of the shape's moved copy, and its colour.
#pragma once

#include "framework/core/values/rgb_color.h"
#include "lib_kavo/channels/animcolor.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/styles/k_shapestyle.h"

class SS_ShadeEffect : public K_ShapeStyle {
public:
    // 0 light angle, 1 offset, 2 blur, 3 shadow colour.
    int32_t CountChannels() const override;
    AnimChannel* Channel(int32_t index) override;

    // The four channels, in the order of the record and of the channel numbers; each effect
    // adds its own values after them.
    static const KavoFieldTable<SS_ShadeEffect>& ShadeFields();

    // Radians, counter-clockwise from +x with y up.
    AnimVal fLightAngle;
    // Lengths in frame-height units.
    AnimVal fOffset;
    AnimVal fBlur;
    AnimColor fShadowColor;

protected:
    // The values become the channels' keys at frame 0.
    SS_ShadeEffect(float lightAngle, float offset, float blur, rgb_color shadowColor);
};
