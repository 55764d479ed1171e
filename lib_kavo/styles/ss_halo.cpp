// SS_Halo: the halo effect's settings, record and rendering.
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/styles/ss_halo.h"

#include <algorithm>

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/values/qv_boundingbox.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/filters/imageblur.h"
#include "framework/graphics/filters/imageconvolve.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayer.h"

namespace {

// Radii past this many pixels all look alike; the bound keeps the cast to int defined.
constexpr float kMaxPixels = 1048576.0f;

// Half away from zero; non-finite and out-of-range values are pinned first so the cast is defined.
int32_t Nearest(float x)
{
    if (!(x == x))
        return 0;
    x = std::clamp(x, -kMaxPixels, kMaxPixels);
    return static_cast<int32_t>(x > 0.0f ? x + 0.5f : x - 0.5f);
}

QV_PixelBuffer Area(const QV_PixelBuffer& buffer, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    QV_PixelBuffer area;
    if (PixelBufferRect(left, top, right, bottom, false, buffer, area) != 0)
        area.pixels = nullptr;
    return area;
}

void SetAlphaOpaque(const QV_PixelBuffer& buffer, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const QV_PixelBuffer area = Area(buffer, left, top, right, bottom);
    if (area.pixels)
        SetImageAlpha(area, 255);
}

// The band's coverage over the image's extent in band: 255 minus the lowest image alpha in the
// square of the inset radius around each pixel whose square lies inside the image, 255 at every
// pixel nearer the border than that. Colours are the halo's already.
void BuildBand(const QV_PixelBuffer& image, const QV_PixelBuffer& band, int32_t inset, rgb_color color)
{
    const int32_t width = image.width, height = image.height;
    if (width <= 2 * inset || height <= 2 * inset)
        return;
    const QV_PixelBuffer overImage = Area(band, 0, 0, width - 1, height - 1);
    if (!overImage.pixels)
        return;
    ErodeImageAlpha(image, overImage, inset);
    const QV_PixelBuffer inside = Area(band, inset, inset, width - 1 - inset, height - 1 - inset);
    if (inside.pixels)
        TintImageInvertAlpha(inside, color);
    if (inset == 0)
        return;
    SetAlphaOpaque(band, 0, 0, width - 1, inset - 1);
    SetAlphaOpaque(band, 0, height - inset, width - 1, height - 1);
    SetAlphaOpaque(band, 0, inset, inset - 1, height - 1 - inset);
    SetAlphaOpaque(band, width - inset, inset, width - 1, height - 1 - inset);
}

} // namespace

SS_Halo::SS_Halo() : SS_Halo(0.016666668f, 0.033333335f, rgb_color{255, 255, 0, 255}, false) {}

SS_Halo::SS_Halo(float insetRadius, float blurRadius, rgb_color haloColor, bool haloOnly) : fHaloOnly(haloOnly)
{
    fInsetRadius.SetValue(0, insetRadius);
    fBlurRadius.SetValue(0, blurRadius);
    fHaloColor.SetValue(0, haloColor);
}

int32_t SS_Halo::StyleType() const { return SS_TYPE_HALO; }

int32_t SS_Halo::CountChannels() const { return Fields().CountChannels(); }

AnimChannel* SS_Halo::Channel(int32_t index) { return Fields().ChannelAt(*this, index, 0); }

const KavoFieldTable<SS_Halo>& SS_Halo::Fields()
{
    static const KavoField<SS_Halo> kFields[] = {
        {"inset_radius", 0, FieldAt<&SS_Halo::fInsetRadius>, {0}},
        {"blur_radius", 0, FieldAt<&SS_Halo::fBlurRadius>, {1}},
        {"halo_color", 0, FieldAt<&SS_Halo::fHaloColor>, {2}},
        {"halo_only", 0, FieldAt<&SS_Halo::fHaloOnly>},
    };
    static const KavoFieldTable<SS_Halo> table(kFields);
    return table;
}

bool SS_Halo::Load(QV_IoStream& stream)
{
    return Fields().ReadValues(*this, stream, stream.Version() < kChannelBlockVersion);
}

void SS_Halo::Save(QV_IoStream& stream)
{
    Fields().WriteValues(*this, stream);
}

// The band is built in scratch with scratch's pixel (x, y) over the image's (x, y). Beyond the
// image the band is solid, so scratch is worked only as far past the image as the blur reaches;
// further out every pixel would stay solid and never show in the image.
void SS_Halo::Render(XGraphics*, QV_PixelBuffer* image, QV_Rect, QV_BoundingBox, QV_PixelBuffer* scratch,
                     KavoDoc* document, KavoLayer* layer, float scale, K_Shape*, bool)
{
    if (!image || !scratch || !document || !image->pixels || !scratch->pixels || image->bytesPerPixel != 4
        || scratch->bytesPerPixel != 4 || image->width < 1 || image->height < 1 || scratch->width < image->width
        || scratch->height < image->height)
        return;
    if (layer)
        SetChannelsFrame(layer->CurFrame());
    const float height = static_cast<float>(document->Height());
    // A negative radius has no window at all; it counts as the one-pixel window.
    const int32_t inset = std::max(0, Nearest(fInsetRadius.Value() * height * scale));
    const float blur = fBlurRadius.Value() * height * scale;
    const int32_t blurSize = blur >= 0.5f ? Nearest(blur) : 0;
    const int32_t reach = blurSize > 0 ? BoxBlurWindow(blurSize) : 0;
    const int32_t bandWidth = std::min(scratch->width, image->width + reach);
    const int32_t bandHeight = std::min(scratch->height, image->height + reach);
    const QV_PixelBuffer band = Area(*scratch, 0, 0, bandWidth - 1, bandHeight - 1);
    if (!band.pixels)
        return;

    const rgb_color color = fHaloColor.Value();
    FillImage(band, rgb_color{color.r, color.g, color.b, 255});
    BuildBand(*image, band, inset, color);
    if (color.a < 255)
        RemapImageAlpha(band, 0, 255, color.a);
    if (blurSize > 0)
        BoxBlurImageAlpha(band, blurSize);

    QV_Graphics drawer;
    if (drawer.SetTarget(image) != 0)
        return;
    if (fHaloOnly)
        drawer.DrawImageMinAlpha(band, 0.0f, 0.0f);
    else
        drawer.DrawImageAlpha(band, 0.0f, 0.0f, false);
}
