// SS_Splotchy: the splotchy effect's record and its noise filter.
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/styles/ss_splotchy.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/values/hsl_conversion.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/filters/noiserows.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "lib_kavo/document/kavodoc.h"

int32_t SS_Splotchy::StyleType() const { return SS_TYPE_SPLOTCHY; }

const KavoFieldTable<SS_Splotchy>& SS_Splotchy::Fields()
{
    static const KavoField<SS_Splotchy> kFields[] = {
        {"magnitude", 0, FieldAt<&SS_Splotchy::fMagnitude>},
        {"scale", 0, FieldAt<&SS_Splotchy::fScale>},
        {"monochrome", 0, FieldAt<&SS_Splotchy::fMonochrome>},
    };
    static const KavoFieldTable<SS_Splotchy> table(kFields);
    return table;
}

bool SS_Splotchy::Load(QV_IoStream& stream)
{
    return Fields().ReadValues(*this, stream);
}

void SS_Splotchy::Save(QV_IoStream& stream)
{
    Fields().WriteValues(*this, stream);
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

// Lightness changes of a run of pixels in few colours: each colour's conversion, and each
// lightness's conversion back, is made once and remembered.
class LightnessShifter {
public:
    void Shift(uint8_t* pixel, float steps)
    {
        if (!fHasColor || pixel[0] != fBlue || pixel[1] != fGreen || pixel[2] != fRed) {
            fHasColor = true;
            fRed = pixel[2];
            fGreen = pixel[1];
            fBlue = pixel[0];
            uint8_t hue, saturation;
            RgbToHsl(fRed, fGreen, fBlue, hue, saturation, fLightness);
            if (!fHasRamp || hue != fHue || saturation != fSaturation) {
                fHasRamp = true;
                fHue = hue;
                fSaturation = saturation;
                std::fill(std::begin(fMade), std::end(fMade), false);
            }
        }
        const uint8_t lightness = AddSteps(fLightness, steps);
        uint8_t* rgb = fRamp[lightness];
        if (!fMade[lightness]) {
            fMade[lightness] = true;
            HslToRgb(fHue, fSaturation, lightness, rgb[2], rgb[1], rgb[0]);
        }
        pixel[0] = rgb[0];
        pixel[1] = rgb[1];
        pixel[2] = rgb[2];
    }

private:
    bool fHasColor = false, fHasRamp = false;
    uint8_t fRed = 0, fGreen = 0, fBlue = 0, fLightness = 0;
    uint8_t fHue = 0, fSaturation = 0;
    // Blue, green, red by lightness.
    uint8_t fRamp[256][3] = {};
    bool fMade[256] = {};
};

// One row's noise: the twist at (x, y, 0) and its two shifted copies, then the noise at the
// twisted points, each a row of the pattern, with the per-point forms' every rounding. The twist
// at (x + 16, y, 0) is the one at (x, y, 0) sixteen pixels on, so one line of width + 16 serves both.
struct SplotchRows {
    explicit SplotchRows(int32_t width)
        : width(width), x(width + 16), work(width + 16), twistXY(width + 16), twistZ(width), qx(width), qy(width),
          red(width), green(width), blue(width)
    {
        for (int32_t i = 0; i < width + 16; ++i)
            x[i] = static_cast<float>(i);
    }

    // The pixels' places along x serve every row.
    void Place(float frequency) { plan.Place(x.data(), width + 16, frequency); }

    void Compute(const NoiseRows& rows, float fy, float magnitude, float size, float frequency)
    {
        const float reach = 2.0f * size;
        TurbulenceLine(rows, plan, 0, width + 16, fy, 0.0f, reach, work.data(), twistXY.data());
        TurbulenceLine(rows, plan, 16, width, fy, 16.0f, reach, work.data(), twistZ.data());
        for (int32_t i = 0; i < width; ++i) {
            qx[i] = x[i] + twistXY[i];
            qy[i] = fy + twistXY[i + 16];
        }
        rows.vectorRow(qx.data(), qy.data(), twistZ.data(), width, magnitude, frequency, red.data(), green.data(),
                       blue.data());
    }

    int32_t width;
    TurbulencePlan plan;
    std::vector<float> x, work, twistXY, twistZ, qx, qy;
    // The noise of each channel (red also steers the lightness).
    std::vector<float> red, green, blue;
};

} // namespace

// Each pixel (x, y) of the rectangle, alpha left alone, moves by the noise at (x, y) twisted by
// the turbulence there; the noise is sampled a row at a time.
void SS_Splotchy::FilterImage(QV_PixelBuffer* image, QV_Rect rect, QV_PixelBuffer*, KavoDoc* document, float scale)
{
    if (!image || !document || image->depth != 32 || !(scale > 0.0f) || !std::isfinite(scale))
        return;
    QV_PixelBuffer area;
    if (PixelBufferRect(rect.left, rect.top, rect.right, rect.bottom, true, *image, area) != 0)
        return;
    if (area.width <= 0 || area.height <= 0)
        return;
    const float frameHeight = static_cast<float>(document->Height());
    const float magnitude = static_cast<float>(std::min(std::max(fMagnitude, 1), 128));
    const float size = WithinRange(fScale * frameHeight, 1.0f, 256.0f) * scale;
    const float frequency = 1.0f / size;
    const NoiseRows& rows = ActiveNoiseRows();
    SplotchRows noise(area.width);
    noise.Place(frequency);
    LightnessShifter shifter;
    const bool monochrome = fMonochrome;
    for (int32_t y = 0; y < area.height; ++y) {
        noise.Compute(rows, static_cast<float>(y), magnitude, size, frequency);
        uint8_t* pixel = area.Row(y);
        // Local pointers: the pixel writes could otherwise alias them, reloading them per pixel.
        const float* red = noise.red.data();
        const float* green = noise.green.data();
        const float* blue = noise.blue.data();
        const int32_t width = area.width;
        if (monochrome) {
            for (int32_t x = 0; x < width; ++x, pixel += 4)
                shifter.Shift(pixel, red[x]);
            continue;
        }
        // Pixels are blue, green, red, alpha.
        for (int32_t x = 0; x < width; ++x, pixel += 4) {
            pixel[2] = AddSteps(pixel[2], red[x]);
            pixel[1] = AddSteps(pixel[1], green[x]);
            pixel[0] = AddSteps(pixel[0], blue[x]);
        }
    }
}
