// SS_Gradient: the older two-colour gradient, linear at an angle or radial.
#pragma once

#include "lib_kavo/channels/animcolor.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/styles/k_shapestyle.h"

class SS_Gradient : public K_ShapeStyle {
public:
    SS_Gradient();

    int32_t StyleType() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;

    // Radians, counter-clockwise from +x with y up; ignored when radial.
    AnimVal fAngle;
    AnimColor fColor1;
    AnimColor fColor2;
    bool fRadial;
};
