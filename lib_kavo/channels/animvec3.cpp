// AnimVec3: a 3D vector channel; the components wobble apart under noise.
#include "lib_kavo/channels/animvec3.h"

namespace {

// A fixed third noise coordinate per component, so x, y and z do not move in step.
constexpr float kNoiseCoordinates[3] = {0.0f, 6.3456f, -3.2345f};

} // namespace

AnimVec3::AnimVec3()
    : AnimInterpChannel<QV_Vector3>(QV_Vector3())
{
}

int32_t AnimVec3::ChannelType() const { return CHANNEL_VEC3; }

QV_Vector3 AnimVec3::GetValue(int32_t frame)
{
    return Evaluate(frame, -1.0f);
}

bool AnimVec3::NoiseCoordinate(int32_t component, float, float& z) const
{
    z = kNoiseCoordinates[component];
    return true;
}
