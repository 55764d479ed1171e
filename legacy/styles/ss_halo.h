// kavo_v4::SS_Halo: the glow around the shape, as older documents store it.
#pragma once

#include <cstdint>

#include "framework/core/values/rgb_color.h"
#include "legacy/styles/k_shapestyle.h"

namespace kavo_v4 {

class SS_Halo : public K_ShapeStyle {
public:
    int32_t TypeId() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;

    float fInsetRadius = 0.016666668f;
    float fBlurRadius = 0.033333335f;
    rgb_color fHaloColor = rgb_color{255, 255, 0, 255};
    bool fHaloOnly = false;
};

} // namespace kavo_v4
