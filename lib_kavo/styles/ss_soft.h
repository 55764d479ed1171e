// SS_Soft: a soft edge, the shape's coverage blurred.
#pragma once

#include "lib_kavo/channels/animval.h"
#include "lib_kavo/styles/k_shapestyle.h"

class SS_Soft : public K_ShapeStyle {
public:
    SS_Soft();
    // The radius becomes the channel's key at frame 0.
    explicit SS_Soft(float blurRadius);

    int32_t StyleType() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    // The record's values in order; the channels' numbers are their entries.
    static const KavoFieldTable<SS_Soft>& Fields();
    // Box-blurs the alpha of the graphics' target over rect; colours stay.
    void Render(XGraphics* graphics, QV_PixelBuffer* image, QV_Rect rect, QV_BoundingBox bounds,
                QV_PixelBuffer* scratch, KavoDoc* document, KavoLayer* layer, float scale, K_Shape* shape,
                bool finalRender) override;
    float Extent() const override;
    // The blur radius, whatever the index.
    int32_t CountChannels() const override;
    AnimChannel* Channel(int32_t index) override;

    // Frame-height units.
    AnimVal fBlurRadius;
};
