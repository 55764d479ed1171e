// SS_Shadow: the drop-shadow effect's settings and record.
#include "lib_kavo/styles/ss_shadow.h"

#include <algorithm>
#include <cmath>

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/values/qv_boundingbox.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/filters/imageblur.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/draw/xgraphics.h"
#include "lib_kavo/styles/shadeplacement.h"

namespace {

constexpr float kPi = 3.1415927f;

} // namespace

SS_Shadow::SS_Shadow() : SS_Shadow(2.3561945f, 0.0082304524f, 0.0020576131f, rgb_color{0, 0, 0, 96}) {}

SS_Shadow::SS_Shadow(float lightAngle, float offset, float blur, rgb_color shadowColor)
    : SS_ShadeEffect(lightAngle, offset, blur, shadowColor)
{
}

int32_t SS_Shadow::StyleType() const { return SS_TYPE_SHADOW; }

// Channel blocks in every version: the effect is younger than them.
bool SS_Shadow::Load(QV_IoStream& stream)
{
    return ShadeFields().ReadValues(*this, stream);
}

// The last block is followed by one blank, not the two tabs of the others.
void SS_Shadow::Save(QV_IoStream& stream)
{
    const KavoFieldTable<SS_ShadeEffect>& fields = ShadeFields();
    for (const KavoField<SS_ShadeEffect>& row : fields) {
        row.Channel(*this)->Save(stream, true);
        stream.WriteString(&row + 1 == fields.end() ? " " : "\t\t");
    }
}

float SS_Shadow::Extent() const { return fBlur.Value() + fOffset.Value(); }

// Scratch takes a copy of the whole target moved away from the light. Inverting its alpha turns
// the area beyond the copy into coverage as well, so the blur fades the copy's edges inwards
// from both sides; inverting back gives the shadow's coverage. The target stays in front, so the
// shadow shows only where the shape lets it through.
void SS_Shadow::Render(XGraphics* graphics, QV_PixelBuffer*, QV_Rect rect, QV_BoundingBox, QV_PixelBuffer* scratch,
                       KavoDoc* document, KavoLayer* layer, float scale, K_Shape*, bool)
{
    ShadePlacement placed;
    if (!PlaceShade(graphics, scratch, document, layer, scale, rect, fLightAngle, fOffset, fBlur, fShadowColor, kPi,
                    0.0f, placed))
        return;
    const QV_PixelBuffer& target = graphics->fTarget;
    const QV_Rect& r = placed.rect;
    const QV_PixelBuffer& shadow = placed.window;
    const int32_t blurPixels = placed.blurPixels, dx = placed.dx, dy = placed.dy;

    FillImage(shadow, rgb_color{0, 0, 0, 0});
    {
        QV_Graphics copier;
        if (copier.SetTarget(scratch) != 0)
            return;
        copier.DrawImage(target, static_cast<float>(dx), static_cast<float>(dy));
    }
    InvertImageAlpha(*scratch);
    if (blurPixels > 0)
        BoxBlurImageAlpha(shadow, blurPixels);
    const rgb_color color = fShadowColor.Value();
    TintImageInvertAlpha(shadow, color);
    if (color.a < 255)
        RemapImageAlpha(shadow, 0, 255, color.a);

    QV_PixelBuffer front;
    if (PixelBufferRect(r.left, r.top, r.right, r.bottom, false, target, front) != 0)
        return;
    CompositeImageBehind(shadow, front, 0, 0);
}
