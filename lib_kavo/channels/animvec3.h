// The channel of a 3D vector: layer translation, scale and shear, the camera track.
#pragma once

#include "framework/core/values/qv_vector3.h"
#include "lib_kavo/channels/animinterpchannel.h"

// A new channel holds one key at frame 0 with (0, 0, 0). Each component interpolates as a
// number of its own; there is no width rule. Its block reader skips words it does not know.
class AnimVec3 : public AnimInterpChannel<QV_Vector3> {
public:
    AnimVec3();

    int32_t ChannelType() const override;

    QV_Vector3 GetValue(int32_t frame);

protected:
    bool NoiseCoordinate(int32_t component, float base, float& z) const override;
};
