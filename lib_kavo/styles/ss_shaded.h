// SS_Shaded: shading inside a shape on the side away from a light.
#pragma once

#include "framework/core/values/rgb_color.h"
#include "lib_kavo/styles/ss_shadeeffect.h"

class SS_Shaded : public SS_ShadeEffect {
public:
    SS_Shaded();
    // The values become the channels' keys at frame 0; shadow only is off.
    SS_Shaded(float lightAngle, float offset, float blur, rgb_color shadowColor);

    int32_t StyleType() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    // Shades the part of the graphics' target over rect that its own copy, moved towards the
    // light, does not cover. finalRender false (the editor) blends inside the shape only.
    void Render(XGraphics* graphics, QV_PixelBuffer* image, QV_Rect rect, QV_BoundingBox bounds,
                QV_PixelBuffer* scratch, KavoDoc* document, KavoLayer* layer, float scale, K_Shape* shape,
                bool finalRender) override;
    // The offset's current value.
    float Extent() const override;
    bool HasEditorPreview() const override;
    // The shade's channels (SS_ShadeEffect::ShadeFields), then shadow only.
    static const KavoFieldTable<SS_Shaded>& OwnFields();

    // The silhouette always moves, by 1 to 256 pixels.
    static constexpr float kMinOffsetPixels = 1.0f;
    static constexpr float kMaxOffsetPixels = 256.0f;

    bool fShadowOnly;
};
