// kavo_v4::SS_Shaded: the shade cast away from a light, as older documents store it.
#pragma once

#include <cstdint>

#include "framework/core/values/rgb_color.h"
#include "legacy/styles/k_shapestyle.h"

namespace kavo_v4 {

class SS_Shaded : public K_ShapeStyle {
public:
    int32_t TypeId() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;

    float fLightAngle = 2.3561945f;
    float fOffset = 0.033333335f;
    float fBlur = 0.033333335f;
    rgb_color fShadowColor = rgb_color{0, 0, 0, 128};
    bool fShadowOnly = false;
};

} // namespace kavo_v4
