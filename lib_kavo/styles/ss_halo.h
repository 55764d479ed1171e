// SS_Halo: a coloured band along the inside of a shape's edge.
#pragma once

#include "framework/core/values/rgb_color.h"
#include "lib_kavo/channels/animcolor.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/styles/k_shapestyle.h"

class SS_Halo : public K_ShapeStyle {
public:
    SS_Halo();
    // The values become the channels' keys at frame 0.
    SS_Halo(float insetRadius, float blurRadius, rgb_color haloColor, bool haloOnly);

    int32_t StyleType() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;

    // Lengths in frame-height units.
    AnimVal fInsetRadius;
    AnimVal fBlurRadius;
    AnimColor fHaloColor;
    // Keep only the band: the shape's own colours disappear.
    bool fHaloOnly;
};
