// kavo_v4::SS_Sketchy: the sketched outline, as older documents store it.
#pragma once

#include <cstdint>

#include "legacy/styles/k_shapestyle.h"

namespace kavo_v4 {

class SS_Sketchy : public K_ShapeStyle {
public:
    int32_t TypeId() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;

    float fRadius = 0.004166667f;
};

} // namespace kavo_v4
