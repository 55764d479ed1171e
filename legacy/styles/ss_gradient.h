// kavo_v4::SS_Gradient: the two-colour gradient over the fill, as older documents store it.
#pragma once

#include <cstdint>

#include "legacy/channels/animcolor.h"
#include "legacy/channels/animval.h"
#include "legacy/styles/k_shapestyle.h"

namespace kavo_v4 {

// The only older effect with animated fields: its angle and colours are channels.
class SS_Gradient : public K_ShapeStyle {
public:
    SS_Gradient();

    int32_t TypeId() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    int32_t AnimDuration() const override;

    AnimVal fAngle;
    AnimColor fColor1;
    AnimColor fColor2;
    bool fRadial = false;
};

} // namespace kavo_v4
