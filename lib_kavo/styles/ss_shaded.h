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
    // Shades the part of the graphics' target over rect that its own copy, moved towards the
    // light, does not cover. finalRender false (the editor) blends inside the shape only.
    void Render(XGraphics* graphics, QV_PixelBuffer* image, QV_Rect rect, QV_BoundingBox bounds,
                QV_PixelBuffer* scratch, KavoDoc* document, KavoLayer* layer, float scale, K_Shape* shape,
                bool finalRender) override;
    // The offset's current value.
    float Extent() const override;
    bool HasEditorPreview() const override;
    // 0 light angle, 1 offset, 2 blur, 3 shadow colour.
    int32_t CountChannels() const override;
    AnimChannel* Channel(int32_t index) override;

    // The silhouette always moves, by 1 to 256 pixels.
    static constexpr float kMinOffsetPixels = 1.0f;
    static constexpr float kMaxOffsetPixels = 256.0f;

    // Radians, counter-clockwise from +x with y up.
    AnimVal fLightAngle;
    // Lengths in frame-height units.
    AnimVal fOffset;
    AnimVal fBlur;
    AnimColor fShadowColor;
    bool fShadowOnly;
};
