// SS_Sketchy: the sketchy effect's setting, record and edge filter.
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/styles/ss_sketchy.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/filters/imagealpha.h"
#include "framework/graphics/filters/imageblur.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "lib_kavo/document/kavodoc.h"

namespace {

// Half away from zero.
float Nearest(float value) { return value > 0.0f ? std::trunc(value + 0.5f) : std::trunc(value - 0.5f); }

std::array<uint8_t, 256> BuildAlphaRamp()
{
    std::array<uint8_t, 256> ramp{};
    for (int32_t i = 0; i < 256; ++i) {
        // The factor is 1/64, exact in float: entry 57 gives 1/64 * 255 = 3.98, rounded to 4.
        const float level = static_cast<float>(i - 56) * 0.015625f;
        // The clamp has to come before the cast, since entry 0 works out at -223 and entry 255 at
        // 793, and converting a float outside the byte's range is undefined.
        ramp[static_cast<size_t>(i)] = static_cast<uint8_t>(std::clamp(Nearest(level * 255.0f), 0.0f, 255.0f));
    }
    return ramp;
}

constexpr int32_t kLargestBlur = 256;

} // namespace

const uint8_t* SketchyAlphaRamp()
{
    static const std::array<uint8_t, 256> ramp = BuildAlphaRamp();
    return ramp.data();
}

// The call's result is dropped; it is made so that the table exists before the first image is
// filtered.
SS_Sketchy::SS_Sketchy() : fRadius(0.004166667f) { SketchyAlphaRamp(); }

int32_t SS_Sketchy::StyleType() const { return SS_TYPE_SKETCHY; }

const KavoFieldTable<SS_Sketchy>& SS_Sketchy::Fields()
{
    static const KavoField<SS_Sketchy> kFields[] = {
        {"radius", 0, FieldAt<&SS_Sketchy::fRadius>},
    };
    static const KavoFieldTable<SS_Sketchy> table(kFields);
    return table;
}

bool SS_Sketchy::Load(QV_IoStream& stream)
{
    return Fields().ReadValues(*this, stream);
}

void SS_Sketchy::Save(QV_IoStream& stream)
{
    Fields().WriteValues(*this, stream);
}

int32_t SS_Sketchy::BlurPixels(const KavoDoc& document, float scale) const
{
    // The radius is a fraction of the frame's height: the default at height 720 and scale 1 gives
    // 3 pixels.
    const float pixels = static_cast<float>(document.Height()) * fRadius * scale;
    // NaN is the one value unequal to itself. It would pass through the clamp unchanged and make
    // the cast undefined.
    if (pixels != pixels)
        return 1;
    return static_cast<int32_t>(std::clamp(Nearest(pixels), 1.0f, static_cast<float>(kLargestBlur)));
}

void SS_Sketchy::FilterImage(QV_PixelBuffer* image, QV_Rect, QV_PixelBuffer* scratch, KavoDoc* document, float scale)
{
    // Written as !(scale > 0) so that NaN is refused too; infinity needs the separate test.
    if (!image || !scratch || !document || image->depth != 32 || scratch->depth != 32 || !(scale > 0.0f)
        || !std::isfinite(scale))
        return;
    // A larger scratch would blur pixels that are not the shape's into its edge.
    QV_PixelBuffer work = *scratch;
    // Shrinking work leaves scratch's own dimensions alone, and the minimum keeps work from
    // reaching past scratch's rows.
    work.width = std::min(work.width, image->width);
    work.height = std::min(work.height, image->height);
    CopyImageRect(*image, work, 0, 0);
    BoxBlurImageAlpha(work, BlurPixels(*document, scale));
    // The ramp's line, for the vector rows: 0 at 56, 255 / 64 more per step.
    const AlphaRamp ramp = { SketchyAlphaRamp(), 56, 3.984375f };
    // The blurred alpha is read from work and the result goes to image, whose colours were not
    // part of the blur.
    RampImageAlpha(work, *image, ramp);
}
