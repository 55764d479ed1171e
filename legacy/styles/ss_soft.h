// kavo_v4::SS_Soft: the softened edge, as older documents store it.
#pragma once

#include <cstdint>

#include "legacy/styles/k_shapestyle.h"

namespace kavo_v4 {

class SS_Soft : public K_ShapeStyle {
public:
    int32_t TypeId() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;

    float fBlurRadius = 0.016666668f;
};

} // namespace kavo_v4
