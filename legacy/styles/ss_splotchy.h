// kavo_v4::SS_Splotchy: colour splotches over the fill, as older documents store it.
#pragma once

#include <cstdint>

#include "legacy/styles/k_shapestyle.h"

namespace kavo_v4 {

class SS_Splotchy : public K_ShapeStyle {
public:
    int32_t TypeId() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;

    int32_t fMagnitude = 24;
    float fScale = 0.13333334f;
    bool fMonochrome = true;
};

} // namespace kavo_v4
