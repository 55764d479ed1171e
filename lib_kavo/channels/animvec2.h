// The channel of a 2D vector: point and bone positions, camera pan, effect offsets, forces.
#pragma once

#include "framework/core/values/qv_vector2.h"
#include "lib_kavo/channels/animinterpchannel.h"

// A new channel holds one key at frame 0 with (0, 0). Each component interpolates as a number
// of its own; there is no width rule.
class AnimVec2 : public AnimInterpChannel<QV_Vector2> {
public:
    AnimVec2();

    int32_t ChannelType() const override;

    QV_Vector2 GetValue(int32_t frame);

protected:
    bool NoiseCoordinate(int32_t component, float base, float& z) const override;
};
