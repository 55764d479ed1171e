// SS_Shadow: a drop shadow behind the shape, away from a light.
#pragma once

#include "framework/core/values/rgb_color.h"
#include "lib_kavo/styles/ss_shadeeffect.h"

// The record is the shade's channels alone (SS_ShadeEffect::ShadeFields).
class SS_Shadow : public SS_ShadeEffect {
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

    // The farthest the shadow moves, in pixels.
    static constexpr float kMaxOffsetPixels = 256.0f;

    // fLightAngle points towards the light; the shadow falls the opposite way.
};
