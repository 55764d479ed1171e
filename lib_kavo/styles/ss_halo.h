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
    // The record's values in order; the channels' numbers are their entries.
    static const KavoFieldTable<SS_Halo>& Fields();
    // Paints the band inside the edge of what image holds; rect, bounds, shape and finalRender
    // play no part. Scratch must be at least the image's size.
    void Render(XGraphics* graphics, QV_PixelBuffer* image, QV_Rect rect, QV_BoundingBox bounds,
                QV_PixelBuffer* scratch, KavoDoc* document, KavoLayer* layer, float scale, K_Shape* shape,
                bool finalRender) override;
    // 0 inset radius, 1 blur radius, 2 halo colour.
    int32_t CountChannels() const override;
    AnimChannel* Channel(int32_t index) override;

    // Lengths in frame-height units.
    AnimVal fInsetRadius;
    AnimVal fBlurRadius;
    AnimColor fHaloColor;
    // Keep only the band: the shape's own colours disappear.
    bool fHaloOnly;
};
