// What the pixel back ends of strokes and fills read of a drawing context for one call.
#include "framework/graphics/context/qv_paintstate.h"

#include <algorithm>

#include "framework/core/values/valuenoise.h"

QV_Vector2 QV_PaintState::Jitter(const QV_Vector2& point) const
{
    if (!edgeNoise)
        return point;
    const float frequency = 1.0f / static_cast<float>(std::max(noiseScale, 1));
    QV_Vector2 offset = TurbulenceOffset2(point, static_cast<float>(noiseAmplitude), frequency, noiseSeed);
    return point + offset;
}
