// SS_Shaded: shading inside a shape on the side away from a light.
#pragma once

#include "framework/core/values/rgb_color.h"
#include "lib_kavo/channels/animcolor.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/styles/k_shapestyle.h"

class SS_Shaded : public K_ShapeStyle {
public:
    SS_Shaded();
    // The values become the channels' keys at frame 0; shadow only is off.
    SS_Shaded(float lightAngle, float offset, float blur, rgb_color shadowColor);

    int32_t StyleType() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    bool HasEditorPreview() const override;

    // Radians, counter-clockwise from +x with y up.
    AnimVal fLightAngle;
    // Lengths in frame-height units.
    AnimVal fOffset;
    AnimVal fBlur;
    AnimColor fShadowColor;
    bool fShadowOnly;
};
