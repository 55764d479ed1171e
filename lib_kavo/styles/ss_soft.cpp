// SS_Soft: the soft-edge effect's setting and record.
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/styles/ss_soft.h"

#include <algorithm>

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/values/qv_boundingbox.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/filters/imageblur.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/draw/xgraphics.h"

namespace {

// Blurs past this many pixels all look alike; the bound keeps the cast to int defined.
constexpr float kMaxBlurPixels = 4096.0f;

// Half away from zero; non-finite and out-of-range values are pinned first so the cast is defined.
int32_t Nearest(float x)
{
    // NaN becomes 0, which Render takes as no blur.
    if (!(x == x))
        return 0;
    x = std::clamp(x, -kMaxBlurPixels, kMaxBlurPixels);
    // The cast drops the fraction, so half is added away from zero first: 2.5 gives 3 and -2.5
    // gives -3.
    return static_cast<int32_t>(x > 0.0f ? x + 0.5f : x - 0.5f);
}

} // namespace

SS_Soft::SS_Soft() : SS_Soft(0.016666668f) {}

SS_Soft::SS_Soft(float blurRadius) { fBlurRadius.SetValue(0, blurRadius); }

int32_t SS_Soft::StyleType() const { return SS_TYPE_SOFT; }

const KavoFieldTable<SS_Soft>& SS_Soft::Fields()
{
    static const KavoField<SS_Soft> kFields[] = {
        {"blur_radius", 0, FieldAt<&SS_Soft::fBlurRadius>, {0}},
    };
    static const KavoFieldTable<SS_Soft> table(kFields);
    return table;
}

bool SS_Soft::Load(QV_IoStream& stream)
{
    // Streams older than kChannelBlockVersion are read with the table's other form, chosen by the
    // last argument.
    return Fields().ReadValues(*this, stream, stream.Version() < kChannelBlockVersion);
}

void SS_Soft::Save(QV_IoStream& stream)
{
    Fields().WriteValues(*this, stream);
}

float SS_Soft::Extent() const { return fBlurRadius.Value(); }

int32_t SS_Soft::CountChannels() const { return Fields().CountChannels(); }

// Every index gives the one channel.
AnimChannel* SS_Soft::Channel(int32_t) { return Fields().ChannelAt(*this, 0, 0); }

void SS_Soft::Render(XGraphics* graphics, QV_PixelBuffer*, QV_Rect rect, QV_BoundingBox, QV_PixelBuffer*,
                     KavoDoc* document, KavoLayer* layer, float scale, K_Shape*, bool)
{
    if (!graphics || !graphics->HasTarget() || !document)
        return;
    // The channel must be moved to the layer's frame before its value is read below, or the blur
    // would belong to whichever frame was set last. Without a layer the current value stands.
    if (layer)
        SetChannelsFrame(layer->CurFrame());
    // The default radius at height 720 and scale 1 comes to 12 pixels.
    const int32_t radius = Nearest(fBlurRadius.Value() * static_cast<float>(document->Height()) * scale);
    // Zero, negative and NaN radii end here, as do those that round to 0, and the target stays
    // untouched.
    if (radius < 1)
        return;
    const QV_PixelBuffer& target = graphics->fTarget;
    if (target.bytesPerPixel != 4)
        return;
    QV_Rect r = rect;
    // Right and bottom are inclusive, hence the -1: a target 100 wide ends at column 99. A
    // rectangle wholly outside it leaves nothing to do.
    if (!r.Intersect(QV_Rect(0, 0, target.width - 1, target.height - 1)))
        return;
    QV_PixelBuffer edge;
    if (PixelBufferRect(r.left, r.top, r.right, r.bottom, false, target, edge) != 0)
        return;
    // The edge buffer is a window onto the target's own pixels, so the blur happens in place and
    // needs neither scratch nor a copy back.
    BoxBlurImageAlpha(edge, radius);
}
