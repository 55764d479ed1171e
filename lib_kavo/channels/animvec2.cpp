// AnimVec2: a 2D vector channel; the components wobble apart under noise.
#include "lib_kavo/channels/animvec2.h"

AnimVec2::AnimVec2()
    : AnimInterpChannel<QV_Vector2>(QV_Vector2())
{
}

int32_t AnimVec2::ChannelType() const { return CHANNEL_VEC2; }

QV_Vector2 AnimVec2::GetValue(int32_t frame)
{
    return Evaluate(frame, -1.0f);
}

// A fixed third noise coordinate per component, so x and y do not move in step.
bool AnimVec2::NoiseCoordinate(int32_t component, float, float& z) const
{
    z = component == 0 ? 6.3456f : -3.2345f;
    return true;
}
