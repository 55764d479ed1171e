// SS_Spots: the spots effect's settings, record and spot lattice.
#include "lib_kavo/styles/ss_spots.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/values/qv_rect.h"
#include "framework/core/values/valuenoise.h"
#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/filters/imageblur.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "lib_kavo/document/kavodoc.h"

namespace {

float Nearest(float value) { return value > 0.0f ? std::trunc(value + 0.5f) : std::trunc(value - 0.5f); }

std::array<uint8_t, 256> BuildAlphaRamp()
{
    std::array<uint8_t, 256> ramp{};
    for (int32_t i = 0; i < 256; ++i) {
        const float level = static_cast<float>(i - 64) * 0.015625f;
        const float value = Nearest(level * 255.0f);
        ramp[static_cast<size_t>(i)] = static_cast<uint8_t>(std::min(std::max(value, 0.0f), 255.0f));
    }
    return ramp;
}

// Documents are not range-checked when read, so each length is taken within the editor's
// range in frame pixels here; a spacing or spot size of 0 would divide by zero.
float PixelsWithin(float value, float frameHeight, float low, float high)
{
    const float pixels = value * frameHeight;
    if (!std::isfinite(pixels))
        return low;
    return std::min(std::max(pixels, low), high);
}

struct SpotLattice {
    float halfLength, halfWidth;
    float lengthSpacing, widthSpacing;
    float jitter, frequency;
    float rowShift;
    float cosine, sine;
};

// 255 where (x, y) falls inside its row's spot, else 0.
uint8_t SpotCoverage(const SpotLattice& lattice, int32_t x, int32_t y)
{
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    float u = fx * lattice.cosine - fy * lattice.sine;
    float v = fx * lattice.sine + fy * lattice.cosine;
    const QV_Vector2 wobble = ValueNoiseVector2(QV_Vector2(u, v), lattice.jitter, lattice.frequency);
    u += wobble.x;
    v += wobble.y;
    const float row = Nearest(v / lattice.widthSpacing);
    const float centreY = lattice.widthSpacing * row;
    if (std::fmod(row, 2.0f) != 0.0f)
        u += lattice.rowShift;
    const float centreX = lattice.lengthSpacing * Nearest(u / lattice.lengthSpacing);
    const QV_Vector2 shift = ValueNoiseVector2(QV_Vector2(centreX, centreY), lattice.jitter, 1.6234f);
    const float a = std::fabs(u - (centreX + shift.x)) / lattice.halfLength;
    const float b = std::fabs(v - (centreY + shift.y)) / lattice.halfWidth;
    return a * a + b * b < 1.0f ? 255 : 0;
}

} // namespace

const uint8_t* SpotsAlphaRamp()
{
    static const std::array<uint8_t, 256> ramp = BuildAlphaRamp();
    return ramp.data();
}

SS_Spots::SS_Spots()
    : fSpotLength(0.06666667f),
      fSpotWidth(0.016666668f),
      fLengthSpacing(0.13333334f),
      fWidthSpacing(0.033333335f),
      fAngle(0.7853982f),
      fSpotColor{255, 0, 0, 255}
{
    SpotsAlphaRamp();
}

int32_t SS_Spots::StyleType() const { return SS_TYPE_SPOTS; }

bool SS_Spots::Load(QV_IoStream& stream)
{
    return stream.ReadFloat(fSpotLength) && stream.ReadFloat(fSpotWidth) && stream.ReadFloat(fLengthSpacing)
        && stream.ReadFloat(fWidthSpacing) && stream.ReadFloat(fAngle) && stream.ReadColor(fSpotColor);
}

void SS_Spots::Save(QV_IoStream& stream)
{
    SaveFloat(stream, fSpotLength);
    SaveFloat(stream, fSpotWidth);
    SaveFloat(stream, fLengthSpacing);
    SaveFloat(stream, fWidthSpacing);
    SaveFloat(stream, fAngle);
    stream.WriteColor(fSpotColor);
    stream.WriteSpace();
}

void SS_Spots::FilterImage(QV_PixelBuffer* image, QV_Rect, QV_PixelBuffer* scratch, KavoDoc* document, float scale)
{
    if (!image || !scratch || !document || image->depth != 32 || scratch->depth != 32 || !(scale > 0.0f)
        || !std::isfinite(scale))
        return;
    const float frameHeight = static_cast<float>(document->Height());
    SpotLattice lattice;
    lattice.halfLength = PixelsWithin(fSpotLength, frameHeight, 2.0f, 1024.0f) * scale / 2.0f;
    lattice.halfWidth = PixelsWithin(fSpotWidth, frameHeight, 2.0f, 1024.0f) * scale / 2.0f;
    lattice.lengthSpacing = PixelsWithin(fLengthSpacing, frameHeight, 4.0f, 1024.0f) * scale;
    lattice.widthSpacing = PixelsWithin(fWidthSpacing, frameHeight, 4.0f, 1024.0f) * scale;
    lattice.jitter = std::min(lattice.halfLength, lattice.halfWidth);
    lattice.frequency = 1.0f / std::max(lattice.halfLength, lattice.halfWidth);
    lattice.rowShift = Nearest(lattice.lengthSpacing / 2.0f);
    const float angle = std::isfinite(fAngle) ? fAngle : 0.0f;
    lattice.cosine = std::cos(angle);
    lattice.sine = std::sin(angle);

    for (int32_t y = 0; y < scratch->height; ++y) {
        uint8_t* pixel = scratch->Row(y);
        for (int32_t x = 0; x < scratch->width; ++x, pixel += 4) {
            pixel[0] = fSpotColor.b;
            pixel[1] = fSpotColor.g;
            pixel[2] = fSpotColor.r;
            pixel[3] = SpotCoverage(lattice, x, y);
        }
    }
    BoxBlurImageAlpha(*scratch, 2);
    const uint8_t* ramp = SpotsAlphaRamp();
    for (int32_t y = 0; y < scratch->height; ++y) {
        uint8_t* pixel = scratch->Row(y);
        for (int32_t x = 0; x < scratch->width; ++x, pixel += 4)
            pixel[3] = ramp[pixel[3]];
    }
    if (fSpotColor.a < 255)
        RemapImageAlpha(*scratch, 0, 255, fSpotColor.a);
    CompositeImage(*scratch, *image, 0, 0, false);
}
