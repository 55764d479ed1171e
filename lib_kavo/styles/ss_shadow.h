// SS_Shadow: a drop shadow behind the shape, away from a light.
#pragma once

#include "framework/core/values/rgb_color.h"
#include "lib_kavo/channels/animcolor.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/styles/k_shapestyle.h"

class SS_Shadow : public K_ShapeStyle {
public:
    SS_Shadow();
    // The values become the channels' keys at frame 0.
    SS_Shadow(float lightAngle, float offset, float blur, rgb_color shadowColor);

    int32_t StyleType() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    // Puts the blurred, shifted and coloured copy of the graphics' target behind it over rect.
    void Render(XGraphics* graphics, QV_PixelBuffer* image, QV_Rect rect, QV_BoundingBox bounds,
                QV_PixelBuffer* scratch, KavoDoc* document, KavoLayer* layer, float scale, K_Shape* shape,
                bool finalRender) override;
    float Extent() const override;
    // 0 light angle, 1 offset, 2 blur, 3 shadow colour.
    int32_t CountChannels() const override;
    AnimChannel* Channel(int32_t index) override;

    // The farthest the shadow moves, in pixels.
    static constexpr float kMaxOffsetPixels = 256.0f;

    // Radians towards the light; the shadow falls the opposite way.
    AnimVal fLightAngle;
    // Lengths in frame-height units.
    AnimVal fOffset;
    AnimVal fBlur;
    AnimColor fShadowColor;
};
