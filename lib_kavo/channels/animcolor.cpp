// AnimColor: a colour channel with float keys and a byte current value.
#include "lib_kavo/channels/animcolor.h"

namespace {

QV_ColorVector OpaqueBlack()
{
    QV_ColorVector black;
    black.Set(0.0f, 0.0f, 0.0f, 1.0f);
    return black;
}

// A fixed third noise coordinate per colour component, so r, g and b do not move in step.
constexpr float kNoiseCoordinates[3] = {0.0f, 6.3456f, -3.2345f};
constexpr int32_t kAlpha = 3;

} // namespace

AnimColor::AnimColor()
    : AnimInterpChannel<QV_ColorVector, rgb_color>(OpaqueBlack())
{
}

int32_t AnimColor::ChannelType() const { return CHANNEL_COLOR; }

void AnimColor::SetValue(int32_t frame, const rgb_color& color)
{
    SetValue(frame, QV_ColorVector(color));
}

QV_ColorVector AnimColor::GetValue(int32_t frame)
{
    return Evaluate(frame, -1.0f);
}

QV_ColorVector AnimColor::ZeroValue() const
{
    return OpaqueBlack();
}

bool AnimColor::NoiseCoordinate(int32_t component, float, float& z) const
{
    if (component == kAlpha)
        return false;
    z = kNoiseCoordinates[component];
    return true;
}
