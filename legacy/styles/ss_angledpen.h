// kavo_v4::SS_AngledPen: the outline of a pen held at an angle, as older documents store it.
#pragma once

#include <cstdint>

#include "legacy/styles/k_shapestyle.h"

namespace kavo_v4 {

class SS_AngledPen : public K_ShapeStyle {
public:
    int32_t TypeId() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;

    float fRadius = 0.016666668f;
    float fAngle = 0.7853982f;
};

} // namespace kavo_v4
