// SS_Gradient: the older two-colour gradient, linear at an angle or radial.
#pragma once

#include "lib_kavo/channels/animcolor.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/styles/k_shapestyle.h"

// The channels are read at the document's current frame, not the layer's, and are kept off the
// timeline (no channels are offered); older documents rely on both.
class SS_Gradient : public K_ShapeStyle {
public:
    // Radial gradients are drawn as this many triangles around the centre.
    static constexpr int32_t kRadialTriangles = 40;

    SS_Gradient();

    int32_t StyleType() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    // The record's values in order; the channels' numbers are their entries.
    static const KavoFieldTable<SS_Gradient>& Fields();
    // Blends the gradient over the shape's pixels inside rect; the shape keeps its alpha, so
    // nothing is added outside it. scratch must be at least the image's size.
    void FilterImage(QV_PixelBuffer* image, QV_Rect rect, QV_PixelBuffer* scratch, KavoDoc* document,
                     float scale) override;
    // The largest of the three channels' durations.
    int32_t Duration() const override;

    // Radians, counter-clockwise from +x with y up; ignored when radial.
    AnimVal fAngle;
    // From colour 1 (the centre when radial) to colour 2 (the rim).
    AnimColor fColor1;
    AnimColor fColor2;
    bool fRadial;
};
