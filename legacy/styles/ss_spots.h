// kavo_v4::SS_Spots: a lattice of spots over the fill, as older documents store it.
#pragma once

#include <cstdint>

#include "framework/core/values/rgb_color.h"
#include "legacy/styles/k_shapestyle.h"

namespace kavo_v4 {

class SS_Spots : public K_ShapeStyle {
public:
    int32_t TypeId() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;

    float fSpotLength = 0.06666667f;
    float fSpotWidth = 0.016666668f;
    float fLengthSpacing = 0.13333334f;
    float fWidthSpacing = 0.033333335f;
    float fAngle = 0.7853982f;
    rgb_color fSpotColor = rgb_color{255, 0, 0, 255};
};

} // namespace kavo_v4
