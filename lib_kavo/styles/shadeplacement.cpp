// The placement the drop shadow and the shaded effect share.
#include "lib_kavo/styles/shadeplacement.h"

#include <algorithm>
#include <cmath>

#include "lib_kavo/channels/animcolor.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/draw/xgraphics.h"

namespace {

// Blurs past this many pixels all look alike; the bound keeps the cast to int defined.
constexpr float kMaxBlurPixels = 4096.0f;
constexpr float kMaxOffsetPixels = 256.0f;

// Half away from zero; non-finite and out-of-range values are pinned first so the cast is defined.
int32_t Nearest(float x, float limit)
{
    if (!(x == x))
        return 0;
    x = std::clamp(x, -limit, limit);
    return static_cast<int32_t>(x > 0.0f ? x + 0.5f : x - 0.5f);
}

} // namespace

bool PlaceShade(XGraphics* graphics, QV_PixelBuffer* scratch, KavoDoc* document, KavoLayer* layer, float scale,
                QV_Rect rect, AnimVal& angle, AnimVal& offset, AnimVal& blur, AnimColor& color, float turn,
                float minOffset, ShadePlacement& out)
{
    if (!graphics || !graphics->HasTarget() || !scratch || !scratch->pixels || !document)
        return false;
    const QV_PixelBuffer& target = graphics->fTarget;
    if (target.bytesPerPixel != 4 || scratch->bytesPerPixel != 4 || scratch->width != target.width
        || scratch->height != target.height)
        return false;
    if (layer) {
        const int32_t frame = layer->CurFrame();
        angle.SetCurFrame(frame);
        offset.SetCurFrame(frame);
        blur.SetCurFrame(frame);
        color.SetCurFrame(frame);
    }
    const float height = static_cast<float>(document->Height());
    out.blurPixels = Nearest(blur.Value() * height * scale, kMaxBlurPixels);

    out.rect = rect;
    if (!out.rect.Intersect(QV_Rect(0, 0, target.width - 1, target.height - 1)))
        return false;
    if (PixelBufferRect(out.rect.left, out.rect.top, out.rect.right, out.rect.bottom, false, *scratch, out.window)
        != 0)
        return false;

    float pixels = offset.Value() * height * scale;
    pixels = pixels == pixels ? std::clamp(pixels, minOffset, kMaxOffsetPixels) : minOffset;
    const float toward = angle.Value() + turn;
    out.dx = Nearest(std::cos(toward) * pixels, kMaxOffsetPixels);
    out.dy = Nearest(-std::sin(toward) * pixels, kMaxOffsetPixels);
    return true;
}
