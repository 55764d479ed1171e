// SS_Splotchy: the splotchy effect's record and its noise filter.
#include "lib_kavo/styles/ss_splotchy.h"

#include <algorithm>
#include <cmath>

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/values/hsl_conversion.h"
#include "framework/core/values/qv_rect.h"
#include "framework/core/values/valuenoise.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "lib_kavo/document/kavodoc.h"

int32_t SS_Splotchy::StyleType() const { return SS_TYPE_SPLOTCHY; }

bool SS_Splotchy::Load(QV_IoStream& stream)
{
    return stream.ReadInt(fMagnitude) && stream.ReadFloat(fScale) && stream.ReadBool(fMonochrome);
}

void SS_Splotchy::Save(QV_IoStream& stream)
{
    SaveInt(stream, fMagnitude);
    SaveFloat(stream, fScale);
    SaveFlag(stream, fMonochrome);
}

namespace {

// Documents are not range-checked when read, so the values are taken within the editor's
// ranges here; a splotch size of 0 would divide by zero.
float WithinRange(float value, float low, float high)
{
    if (!std::isfinite(value))
        return low;
    return std::min(std::max(value, low), high);
}

uint8_t AddSteps(uint8_t channel, float steps)
{
    const int32_t value = static_cast<int32_t>(channel) + static_cast<int32_t>(steps);
    return static_cast<uint8_t>(std::min(std::max(value, 0), 255));
}

} // namespace

void SS_Splotchy::FilterImage(QV_PixelBuffer* image, QV_Rect rect, QV_PixelBuffer*, KavoDoc* document, float scale)
{
    if (!image || !document || image->depth != 32 || !(scale > 0.0f) || !std::isfinite(scale))
        return;
    QV_PixelBuffer area;
    if (PixelBufferRect(rect.left, rect.top, rect.right, rect.bottom, true, *image, area) != 0)
        return;
    const float frameHeight = static_cast<float>(document->Height());
    const float magnitude = static_cast<float>(std::min(std::max(fMagnitude, 1), 128));
    const float size = WithinRange(fScale * frameHeight, 1.0f, 256.0f) * scale;
    const float frequency = 1.0f / size;
    for (int32_t y = 0; y < area.height; ++y) {
        uint8_t* pixel = area.Row(y);
        for (int32_t x = 0; x < area.width; ++x, pixel += 4) {
            const float fx = static_cast<float>(x);
            const float fy = static_cast<float>(y);
            const QV_Vector3 twist = TurbulenceVector(fx, fy, 0.0f, 2.0f * size, frequency);
            const QV_Vector3 noise =
                ValueNoiseVector(fx + twist.x, fy + twist.y, twist.z, magnitude, frequency);
            // Pixels are blue, green, red, alpha; alpha is left alone.
            if (fMonochrome) {
                uint8_t hue, saturation, lightness;
                RgbToHsl(pixel[2], pixel[1], pixel[0], hue, saturation, lightness);
                HslToRgb(hue, saturation, AddSteps(lightness, noise.x), pixel[2], pixel[1], pixel[0]);
            } else {
                pixel[2] = AddSteps(pixel[2], noise.x);
                pixel[1] = AddSteps(pixel[1], noise.y);
                pixel[0] = AddSteps(pixel[0], noise.z);
            }
        }
    }
}
