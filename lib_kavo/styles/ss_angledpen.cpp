// SS_AngledPen: the angled pen's settings, record and nib filter.
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/styles/ss_angledpen.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/filters/imagealpha.h"
#include "framework/graphics/filters/imageconvolve.h"
#include "framework/graphics/filters/qv_kernel.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "lib_kavo/document/kavodoc.h"

namespace {

// Half away from zero.
float Nearest(float value) { return value > 0.0f ? std::trunc(value + 0.5f) : std::trunc(value - 0.5f); }

std::array<uint8_t, 256> BuildAlphaTable()
{
    std::array<uint8_t, 256> table{};
    for (int32_t i = 0; i < 256; ++i) {
        const float level = static_cast<float>(i - 15) / 25.0f;
        table[static_cast<size_t>(i)] = static_cast<uint8_t>(std::clamp(Nearest(level * 255.0f), 0.0f, 255.0f));
    }
    return table;
}

// The kernel takes nibs of at most 30 pixels; the bound keeps the cast to int defined for any
// radius a document holds.
constexpr float kLongestNib = 1024.0f;

} // namespace

const uint8_t* AngledPenAlphaTable()
{
    static const std::array<uint8_t, 256> table = BuildAlphaTable();
    return table.data();
}

SS_AngledPen::SS_AngledPen() : fRadius(0.016666668f), fAngle(0.7853982f) { AngledPenAlphaTable(); }

int32_t SS_AngledPen::StyleType() const { return SS_TYPE_ANGLEDPEN; }

const KavoFieldTable<SS_AngledPen>& SS_AngledPen::Fields()
{
    static const KavoField<SS_AngledPen> kFields[] = {
        {"radius", 0, FieldAt<&SS_AngledPen::fRadius>},
        {"angle", 0, FieldAt<&SS_AngledPen::fAngle>},
    };
    static const KavoFieldTable<SS_AngledPen> table(kFields);
    return table;
}

bool SS_AngledPen::Load(QV_IoStream& stream)
{
    return Fields().ReadValues(*this, stream);
}

void SS_AngledPen::Save(QV_IoStream& stream)
{
    Fields().WriteValues(*this, stream);
}

int32_t SS_AngledPen::NibPixels(const KavoDoc& document, float scale) const
{
    const float pixels = fRadius * static_cast<float>(document.Height()) * scale;
    if (pixels != pixels)
        return 1;
    return std::max(1, static_cast<int32_t>(Nearest(std::clamp(pixels, -kLongestNib, kLongestNib))));
}

int32_t SS_AngledPen::NibDegrees() const
{
    const float degrees = fAngle * 180.0f / 3.1415927f;
    if (!std::isfinite(degrees))
        return 0;
    // Whole turns dropped first (exactly) so that any stored angle converts; the kernel wraps
    // the rest.
    return static_cast<int32_t>(Nearest(std::fmod(degrees, 360.0f)));
}

void SS_AngledPen::FilterImage(QV_PixelBuffer* image, QV_Rect, QV_PixelBuffer* scratch, KavoDoc* document, float scale)
{
    if (!image || !scratch || !document || image->depth != 32 || scratch->depth != 32 || !(scale > 0.0f)
        || !std::isfinite(scale))
        return;
    int32_t radius = NibPixels(*document, scale);
    QV_Kernel nib;
    BuildAngledPenKernel(radius, nib, NibDegrees());
    ConvolveImage(*image, *scratch, nib, false, true);
    // The table's line, for the vector rows: 0 at 15, 255 / 25 more per step.
    const AlphaRamp ramp = { AngledPenAlphaTable(), 15, 10.2f };
    RampImageAlpha(*scratch, *image, ramp);
}
