// SS_Shaded: the shaded effect's settings, record and rendering.
#include "lib_kavo/styles/ss_shaded.h"

#include <algorithm>
#include <cmath>

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/values/qv_boundingbox.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/filters/imageblur.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/draw/xgraphics.h"
#include "lib_kavo/styles/shadeplacement.h"

// Draws shade inside the target by blurring the alpha of a displaced copy of it, inverting that
// into coloured coverage and laying the result over the target. The settings are the base class's
// four channels plus one flag kept here, and Load and Save walk the two tables in the same order
// so that a record reads back as it was written. Render has PlaceShade settle the rectangle, shift
// and blur, prepares the shade in a window of scratch, and touches the target in its last step.
SS_Shaded::SS_Shaded() : SS_Shaded(2.3561945f, 0.033333335f, 0.033333335f, rgb_color{0, 0, 0, 128}) {}

SS_Shaded::SS_Shaded(float lightAngle, float offset, float blur, rgb_color shadowColor)
    : SS_ShadeEffect(lightAngle, offset, blur, shadowColor), fShadowOnly(false)
{
}

int32_t SS_Shaded::StyleType() const { return SS_TYPE_SHADED; }

bool SS_Shaded::HasEditorPreview() const { return true; }

float SS_Shaded::Extent() const { return fOffset.Value(); }

const KavoFieldTable<SS_Shaded>& SS_Shaded::OwnFields()
{
    static const KavoField<SS_Shaded> kFields[] = {
        {"shadow_only", 0, FieldAt<&SS_Shaded::fShadowOnly>},
    };
    static const KavoFieldTable<SS_Shaded> table(kFields);
    return table;
}

bool SS_Shaded::Load(QV_IoStream& stream)
{
    // The flag follows the channels in the stream, so it is read only once they have succeeded; a
    // failure there leaves fShadowOnly as it was. The extra argument is true for streams older
    // than kChannelBlockVersion.
    return ShadeFields().ReadValues(*this, stream, stream.Version() < kChannelBlockVersion)
        && OwnFields().ReadValues(*this, stream);
}

void SS_Shaded::Save(QV_IoStream& stream)
{
    ShadeFields().WriteValues(*this, stream);
    OwnFields().WriteValues(*this, stream);
}

// Scratch over rect takes the target moved towards the light, blurred; where that copy does not
// reach (its inverted alpha) is the side away from the light, which becomes the shade. Only the
// part of scratch over rect is ever read, so only that part is cleared and copied into.
void SS_Shaded::Render(XGraphics* graphics, QV_PixelBuffer*, QV_Rect rect, QV_BoundingBox, QV_PixelBuffer* scratch,
                       KavoDoc* document, KavoLayer* layer, float scale, K_Shape*, bool finalRender)
{
    ShadePlacement placed;
    // The 0 keeps the move towards the light, where SS_Shadow passes pi to turn it round.
    if (!PlaceShade(graphics, scratch, document, layer, scale, rect, fLightAngle, fOffset, fBlur, fShadowColor, 0.0f,
                    kMinOffsetPixels, placed))
        return;
    const QV_PixelBuffer& target = graphics->fTarget;
    const QV_Rect& r = placed.rect;
    const QV_PixelBuffer& shade = placed.window;
    const int32_t blurPixels = placed.blurPixels, dx = placed.dx, dy = placed.dy;

    // Pixels the moved copy misses must hold alpha 0, because the inversion below turns exactly
    // those into full shade.
    FillImage(shade, rgb_color{0, 0, 0, 0});
    // The window starts at r's corner, so the shift is made relative to it: with r.left 10 and dx
    // 3, the target's column 10 lands in the window's column 3.
    CopyImageRect(target, shade, dx - r.left, dy - r.top);
    if (blurPixels > 0)
        BoxBlurImageAlpha(shade, blurPixels);
    const rgb_color color = fShadowColor.Value();
    // An uncovered pixel goes from alpha 0 to 255 here, and the remap then brings it down to the
    // colour's own alpha, 128 by default.
    TintImageInvertAlpha(shade, color);
    if (color.a < 255)
        RemapImageAlpha(shade, 0, 255, color.a);

    QV_PixelBuffer shape;
    if (PixelBufferRect(r.left, r.top, r.right, r.bottom, false, target, shape) != 0)
        return;
    // The editor's pass comes first, so fShadowOnly has no effect on it.
    if (!finalRender)
        CompositeImageInside(shade, shape, 0, 0);
    else if (fShadowOnly)
        CopyImageMinAlpha(shade, shape, 0, 0);
    else
        CompositeImage(shade, shape, 0, 0, false);
}
