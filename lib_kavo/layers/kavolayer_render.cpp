// The base layer's side of editing-view drawing and of the render-item protocol: whether a
// layer draws into an image of its own, its motion-blur ghosts, and its layer effects.
//
// Effect lengths are fractions of the document height H: a value v becomes v * k * H pixels
// (EffectScale gives k). EndRender applies the effects in a fixed order, each on the layer's
// alpha bounds grown only by what it needs: ambient occlusion, the global layer style, the HSV
// picture, shading, outline, shadow, blur, perspective shadow, opacity.
#include "lib_kavo/layers/kavolayer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "framework/core/values/hsl_conversion.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/filters/imageblendmodes.h"
#include "framework/graphics/filters/imageblur.h"
#include "framework/graphics/filters/imagefinish.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/raster/qv_raster3d.h"
#include "framework/graphics/imagefiles/qv_imagecache.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/document/kavorenderstyle.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/layereffects.h"
#include "lib_kavo/draw/layerimagebounds.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/draw/xgraphics.h"
#include "platform/system/platform_file.h"

namespace {

constexpr float kPi = 3.14159265358979f;
const rgb_color kClear = {0, 0, 0, 0};

// The global layer styles' lengths, in frame heights (not scaled by k).
constexpr float kStyleOutlineWidth = 0.00823045f;
constexpr float kCutoutShadowAngle = 5.497787f;
constexpr float kCutoutShadowOffset = 0.00411523f;
constexpr float kCutoutShadowBlur = 0.00823045f;
constexpr float kCutoutShadowExpansion = 0.00205761f;
const rgb_color kCutoutShadowColor = {0, 0, 0, 128};
const rgb_color kPaperColor = {237, 237, 225, 255};
// Offsets from documents are held to what an image can show.
constexpr int32_t kMaxShift = 1000000;
// The box blur's largest size.
constexpr int32_t kMaxGhostBlur = 256;

// The alpha bounds of the image's pixels inside box, in image pixels.
bool AlphaBoundsWithin(const QV_PixelBuffer& image, const QV_Rect& box, QV_Rect& bounds)
{
    QV_PixelBuffer window;
    if (PixelBufferRect(box.left, box.top, box.right, box.bottom, true, image, window) != 0
        || !ImageAlphaBounds(&bounds, window))
        return false;
    const int32_t left = std::max(box.left, 0), top = std::max(box.top, 0);
    bounds = QV_Rect(bounds.left + left, bounds.top + top, bounds.right + left, bounds.bottom + top);
    return true;
}

int32_t Round(double value)
{
    return QV_Graphics::RoundToPixel(value);
}

uint8_t OpacityByte(float alpha)
{
    return static_cast<uint8_t>(std::clamp(Round(alpha * 255.0), 0, 255));
}

bool PixelsOf(const QV_BaseImage* image, QV_PixelBuffer& buffer)
{
    return image && image->GetPixelBuffer(buffer) == 0 && buffer.depth == 32;
}

// Allocates the layer image at the context's target size, cleared, or takes a spare one of
// that size, which is kept cleared; false when that fails.
bool AllocateLayerImage(QV_BaseImage* image, XGraphics* graphics)
{
    QV_PixelBuffer buffer;
    if (graphics->fDrawing.TakeSpareImage(*image, graphics->Width(), graphics->Height()))
        return PixelsOf(image, buffer);
    if (image->Allocate(graphics->Width(), graphics->Height(), 32) != 0 || !PixelsOf(image, buffer))
        return false;
    FillImage(buffer, kClear);
    return true;
}

// A drawing context for a pass of the layer's own: render drawing on target at the frame
// context's render scale, with the settings' quality.
void SetUpPassContext(XGraphics& pass, const QV_PixelBuffer& target, const XGraphics& frame,
                      const RenderSettings& settings)
{
    pass.SetTarget(&target);
    // The pass is part of the frame's drawing and goes into an image of its own.
    pass.fDrawing.CopySwitches(frame.fDrawing);
    pass.fDrawing.fAuxHidden = true;
    pass.fViewMode = VIEW_FRAME;
    pass.fViewZoom = frame.fViewZoom;
    pass.SetAntialiasedShapes(settings.fAntialias);
    pass.SetBezierTolerance(settings.fEditorDraw ? 5.0f : 2.0f);
}

// Whether a patch draws the layer plain in this drawing.
bool DrawsPlain(const KavoLayer& layer, const XGraphics* graphics)
{
    return graphics && graphics->fDrawing.fPlainLayer == &layer;
}

// The effect values of one frame, lengths in pixels.
struct EffectValues {
    bool shading = false;
    bool outline = false;
    bool shadow = false;
    LayerShade shade;
    LayerShade shadowShade;
    float outlineWidth = 0.0f;
    rgb_color outlineColor;
};

LayerShade ShadeAt(float angle, float offset, float spread, float blur, const rgb_color& color, float noiseAmplitude,
                   float noiseScale)
{
    LayerShade shade;
    shade.dx = std::clamp(Round(std::cos(angle) * offset), -kMaxShift, kMaxShift);
    shade.dy = std::clamp(Round(-std::sin(angle) * offset), -kMaxShift, kMaxShift);
    shade.spread = spread;
    shade.blur = blur;
    shade.color = color;
    shade.noiseAmplitude = noiseAmplitude;
    shade.noiseScale = noiseScale;
    return shade;
}

// The effect channels' current values, lengths scaled by k and made pixels of a frame height
// pixels high; noise amplitudes scale with k and noise scales against it. A plain drawing has
// no shadow and no outline.
EffectValues ReadEffects(KavoLayer& layer, float k, float height, bool plain)
{
    EffectValues effects;
    const float noiseScaleFactor = k > 1e-6f ? 1.0f / k : 1.0f;
    effects.shading = layer.fLayerShading.Value();
    effects.shade = ShadeAt(layer.fShadingAngle.Value() + kPi, layer.fShadingOffset.Value() * k * height,
                            layer.fShadingContraction.Value() * k * height, layer.fShadingBlur.Value() * k * height,
                            layer.fShadingColor.Value(), layer.fShadingNoiseAmp.Value() * k,
                            layer.fShadingNoiseScale.Value() * noiseScaleFactor);
    effects.shadow = !plain && layer.fLayerShadow.Value();
    effects.shadowShade = ShadeAt(layer.fShadowAngle.Value(), layer.fShadowOffset.Value() * k * height,
                                  layer.fShadowExpansion.Value() * k * height, layer.fShadowBlur.Value() * k * height,
                                  layer.fShadowColor.Value(), layer.fShadowNoiseAmp.Value() * k,
                                  layer.fShadowNoiseScale.Value() * noiseScaleFactor);
    effects.outline = !plain && layer.fLayerOutline.Value();
    effects.outlineWidth = layer.fOutlineWidth.Value() * k * height;
    effects.outlineColor = layer.fOutlineColor.Value();
    return effects;
}

// The cut-out style's outline: the background, the background showing through, or paper
// whose lightness varies per layer.
rgb_color CutoutOutlineColor(const KavoDoc* doc, int32_t fillStyle, int32_t randomNum)
{
    rgb_color color = doc->fBackColor;
    if (fillStyle == RS_FILL_BACKGROUND) {
        color.a = 255;
        return color;
    }
    if (fillStyle == RS_FILL_BACKGROUND_SHOWTHROUGH) {
        color.a = 220;
        return color;
    }
    rgb_color hsl = RgbColorToHsl(kPaperColor);
    hsl.b = static_cast<uint8_t>(std::clamp(hsl.b + randomNum % 48 - 24, 0, 255));
    return HslColorToRgb(hsl);
}

// The global layer styles replace the layer's own outline and shadow; their lengths are
// fractions of H without the layer's scale.
void ApplyGlobalLayerStyle(const KavoDoc* doc, const KavoRenderStyle& style, int32_t randomNum,
                           EffectValues& effects)
{
    const float height = static_cast<float>(doc->fHeight);
    if (style.fLayerStyle == RS_LAYER_HEAVY_OUTLINE) {
        effects.outline = true;
        effects.outlineWidth = kStyleOutlineWidth * height;
        effects.outlineColor = rgb_color{0, 0, 0, 255};
    } else if (style.fLayerStyle == RS_LAYER_CUTOUT) {
        const LayerShade own = effects.shadowShade;
        effects.shadow = true;
        effects.shadowShade = ShadeAt(kCutoutShadowAngle, kCutoutShadowOffset * height,
                                      kCutoutShadowExpansion * height, kCutoutShadowBlur * height, kCutoutShadowColor,
                                      own.noiseAmplitude, own.noiseScale);
        effects.outline = true;
        effects.outlineWidth = kStyleOutlineWidth * height;
        effects.outlineColor = CutoutOutlineColor(doc, style.fFillStyle, randomNum);
    }
}

} // namespace

void KavoLayer::Draw(KavoDoc*, XGraphics*, const QV_PixelBuffer&, int32_t*, KavoLayer*, int32_t*, RenderSettings*) {}

bool KavoLayer::TakesGlobalLayerStyle(const RenderSettings* settings) const
{
    if (!settings || !settings->fRenderStyle)
        return false;
    if (IsBoneType())
        return true;
    if (IsGroupType())
        return false;
    for (const KavoLayer* ancestor = parent; ancestor; ancestor = ancestor->parent) {
        if (ancestor->IsBoneType())
            return false;
    }
    return true;
}

float KavoLayer::DepthOfFieldBlur(KavoDoc* doc)
{
    const int32_t type = LayerType();
    if (!doc || !doc->fDofEnabled || cameraImmune || dofImmune)
        return 0.0f;
    if (type != LT_VECTOR && type != LT_IMAGE && type != LT_3D)
        return 0.0f;
    QV_Matrix placement;
    GetFullTransform(LocalFrame(), placement, nullptr);
    QV_Vector3 point(origin.x, origin.y, 0.0f);
    placement.TransformPoint(point);
    const QV_Vector3 camera = doc->fCameraTrack.Value();
    const float dx = point.x - camera.x, dy = point.y - camera.y, dz = point.z - camera.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float low = doc->fDofDistance - doc->fDofRange / 2.0f;
    const float high = doc->fDofDistance + doc->fDofRange / 2.0f;
    const float maximum = doc->fDofBlur;
    if (distance < low)
        return maximum * (1.0f - distance / low);
    if (distance <= high)
        return 0.0f;
    // A focus range that ends at or before the camera leaves everything at the most blur.
    if (high <= 1e-6f)
        return maximum;
    return maximum * (std::min(distance, 5.0f * high) - high) / (4.0f * high);
}

float KavoLayer::EffectScale(KavoDoc* doc, XGraphics* graphics)
{
    if (!doc || doc->fHeight <= 0 || !graphics)
        return 1.0f;
    float scale = graphics->fViewZoom;
    if (scaleCompensation) {
        graphics->Push();
        QV_Matrix placement;
        GetFullTransform(LocalFrame(), placement, doc);
        graphics->ApplyMatrix(placement);
        scale = graphics->CurrentScale(false, 0.0f, 0.0f);
        graphics->Pop();
    }
    return static_cast<float>(graphics->Height()) / static_cast<float>(doc->fHeight) * scale;
}

bool KavoLayer::LoadHsvImage()
{
    if (hsvImage.Length() == 0)
        return false;
    if (hsvImageCache.Width() > 0)
        return true;
    // The path comes from the document: nothing but a regular file is opened.
    if (!Platform::IsReadableRegularFile(hsvImage.Buffer()))
        return false;
    return GetImageCache()->LoadImage(hsvImage.Buffer(), &hsvImageCache, 0) == 0 && hsvImageCache.Width() > 0;
}

bool KavoLayer::BeginRender(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& target,
                            const QV_PixelBuffer& scratch, QV_BaseImage* layerImage, RenderSettings* settings)
{
    SyncCurFrame(doc);
    if (settings && graphics && settings->fLayerEffects && !inMotionBlurPass && fMotionBlur.Value())
        DrawMotionBlurGhosts(doc, graphics, target, scratch, layerImage, *settings);

    const float blur = fBlur.Value() + DepthOfFieldBlur(doc);
    // Compared unrounded: an opacity just below 1 still takes an image, which EndRender may
    // then leave at full opacity.
    const float opacity = std::clamp(fAlpha.Value() * 255.0f, 0.0f, 255.0f);
    const bool plain = DrawsPlain(*this, graphics);
    bool effects = fLayerShading.Value()
        || (!plain && (fLayerShadow.Value() || fPerspectiveShadow.Value() || fLayerOutline.Value()));
    if (TakesGlobalLayerStyle(settings)) {
        const int32_t style = settings->fRenderStyle->fLayerStyle;
        effects = effects || style == RS_LAYER_HEAVY_OUTLINE || style == RS_LAYER_CUTOUT;
    }
    const bool hsv = LoadHsvImage();
    if (!settings || !settings->fLayerEffects || !graphics || !layerImage)
        return false;

    const auto* group = dynamic_cast<const GroupLayer*>(this);
    const bool groupMask = group && (LayerType() == LT_GROUP || IsBoneType()) && group->fGroupMask != GROUP_MASK_NONE;
    const bool needed = blur > 1e-6f || opacity < 255.0f || ambientOcclusion.Value() >= 1e-6f || effects || hsv
        || blendMode != BM_NORMAL || LayerType() == LT_3D || settings->fPsdWriter || groupMask;
    if (!needed)
        return false;
    QV_PixelBuffer buffer;
    if (PixelsOf(layerImage, buffer))
        return true;
    return AllocateLayerImage(layerImage, graphics);
}

void KavoLayer::RenderItem(KavoDoc*, XGraphics*, const QV_PixelBuffer&, const QV_PixelBuffer&, int32_t,
                           RenderSettings*)
{
}

void KavoLayer::DrawMotionBlurGhosts(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& target,
                                     const QV_PixelBuffer& scratch, QV_BaseImage* layerImage,
                                     RenderSettings& settings)
{
    if (!doc || !layerImage)
        return;
    const int32_t radius = std::clamp(Round(fMotionBlurRadius.Value() * doc->fHeight), 0, kMaxGhostBlur);
    const int32_t frames = Round(fMotionBlurFrames.Value());
    const int32_t skip = Round(fMotionBlurSkip.Value());
    // Without a forward step the ghost frames would never reach the layer's frame.
    if (frames < 1 || skip < 1)
        return;
    XGraphics pass;
    SetUpPassContext(pass, graphics->fTarget, *graphics, settings);
    graphics->fDrawing.fScratchBounds.Forget();
    inMotionBlurPass = true;
    std::unique_ptr<QV_Raster3D> raster = std::move(settings.fRaster3D);
    const int32_t layerFrame = curFrame;
    const int32_t docFrame = doc->fCurFrame;
    const float endAlpha = fMotionBlurAlphaEnd.GetValue(layerFrame);
    const int64_t first = int64_t(layerFrame) - int64_t(skip) * frames;
    // Each ghost empties what it drew, so only an image lent with pixels in it is cleared whole.
    QV_PixelBuffer lent;
    if (PixelsOf(layerImage, lent))
        FillImage(lent, kClear);
    // Ghost frames before frame 1 are not drawn but still count in the index; the first index
    // worth visiting is worked out rather than stepped to, since frames comes from the file.
    const int64_t start = first >= 1 ? 0 : (1 - first + skip - 1) / skip;
    for (int64_t index = start; index < frames; ++index) {
        const int64_t ghost = first + index * skip;
        if (ghost >= layerFrame)
            break;
        // The farthest ghost (index 0) takes the end alpha, the nearest the start alpha.
        const int32_t frame = static_cast<int32_t>(ghost);
        float alpha = fMotionBlurAlphaStart.GetValue(frame);
        if (frames >= 2) {
            const float share = static_cast<float>(index) / static_cast<float>(frames - 1);
            alpha = endAlpha + (alpha - fMotionBlurAlphaEnd.GetValue(frame)) * share;
        }
        DrawMotionBlurGhost(doc, pass, target, scratch, layerImage, settings, frame, OpacityByte(alpha), radius);
    }
    doc->SetCurFrame(docFrame);
    // Back to the layer frame it had, whatever its timing offset.
    SetCurFrame(OffsetFrame(layerFrame, -static_cast<int64_t>(TotalTimingOffset())));
    // Each ghost emptied what it drew: the pixels wait, transparent, for the next image of
    // their size, the layer's own included.
    graphics->fDrawing.KeepSpareImage(*layerImage);
    layerImage->Free();
    inMotionBlurPass = false;
    // A raster a layer made during the pass goes; the job's own comes back.
    settings.fRaster3D = std::move(raster);
}

void KavoLayer::DrawMotionBlurGhost(KavoDoc* doc, XGraphics& pass, const QV_PixelBuffer& target,
                                    const QV_PixelBuffer& scratch, QV_BaseImage* layerImage,
                                    RenderSettings& settings, int32_t ghostFrame, uint8_t opacity, int32_t radius)
{
    doc->SetCurFrame(OffsetFrame(ghostFrame, -static_cast<int64_t>(TotalTimingOffset())));
    const bool tookImage = BeginRender(doc, &pass, target, scratch, layerImage, &settings);
    if (!tookImage)
        AllocateLayerImage(layerImage, &pass);
    // The image is transparent here: new, cleared before the first ghost, or emptied by the ghost
    // before.
    QV_PixelBuffer image;
    const bool ownImage = PixelsOf(layerImage, image);
    LayerImageBounds& bounds = pass.fDrawing.fLayerBounds;
    if (ownImage)
        bounds.Start(this, image);
    pass.BeginDraw();
    pass.Push();
    QV_Matrix placement;
    GetParentTransform(LocalFrame(), placement, doc);
    pass.ApplyMatrix(placement);
    pass.ApplyMatrix(extraMatrix);
    for (int32_t item = 0; item < CountRenderItems(); ++item) {
        // As under the render manager: items that vouch for their writes keep the box small.
        pass.fDrawing.BeginItem(this);
        RenderItem(doc, &pass, ownImage ? image : target, scratch, item, &settings);
        pass.fDrawing.EndItem();
    }
    pass.Pop();
    if (!ownImage)
        return;
    if (tookImage) {
        QV_PsdWriter* writer = settings.fPsdWriter;
        settings.fPsdWriter = nullptr;
        EndRender(doc, &pass, target, layerImage, scratch, &settings);
        settings.fPsdWriter = writer;
    }
    QV_Rect box;
    const bool drawn = bounds.Box(this, image, box);
    uint8_t owedOpacity = 255;
    const bool owed = bounds.TakeOwedFinish(owedOpacity);
    bounds.Stop();
    QV_PixelBuffer window;
    if (!drawn || PixelBufferRect(box.left, box.top, box.right, box.bottom, false, image, window) != 0)
        return;
    // The ghost's alpha bounds, grown by the blur, take part; the rest is transparent.
    QV_Rect used;
    if (owed || !tookImage)
        UnpremultiplyAndFadeImage(window, owed ? owedOpacity : 255);
    if (AlphaBoundsWithin(image, box, used)) {
        if (radius > 0)
            GrowEffectRect(used, radius + 1, image);
        QV_PixelBuffer ghost;
        if (PixelBufferRect(used.left, used.top, used.right, used.bottom, false, image, ghost) == 0) {
            if (radius > 0)
                BoxBlurImage(ghost, radius);
            RemapImageAlpha(ghost, 0, 255, opacity);
            const int32_t offset = (image.width > target.width || image.height > target.height) ? -settings.fMargin : 0;
            BlendImageByMode(blendMode, ghost, target, offset + used.left, offset + used.top, true);
            box.Union(used);
        }
    }
    // Emptied for the next ghost, and the work image the manager lends.
    FillImageRect(image, kClear, box.left, box.top, box.right, box.bottom);
}

void KavoLayer::DrawPerspectiveShadow(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& buffer,
                                      const QV_PixelBuffer& scratch, RenderSettings& settings, QV_Rect& rect,
                                      bool& hasRect)
{
    // The image is the frame context's size, so that the context's matrix puts the flattened
    // layer where the layer itself lands in its image.
    QV_BaseImage image;
    QV_PixelBuffer shadow;
    // A spare image is transparent already.
    if (!graphics->fDrawing.TakeSpareImage(image, graphics->Width(), graphics->Height())) {
        if (image.Allocate(graphics->Width(), graphics->Height(), 32) != 0 || !PixelsOf(&image, shadow))
            return;
        FillImage(shadow, kClear);
    }
    if (!PixelsOf(&image, shadow))
        return;
    const bool skipPatches = settings.fSkipPatches;
    settings.fSkipPatches = true;
    XGraphics pass;
    SetUpPassContext(pass, shadow, *graphics, settings);
    pass.BeginDraw();
    pass.Push();
    QV_Matrix matrix = graphics->CurrentTransform();
    matrix.Multiply(extraMatrix);
    pass.fMatrices[pass.fMatrixLevel] = matrix;
    // As under the render manager: items that say where they drew keep the box small.
    LayerImageBounds& bounds = pass.fDrawing.fLayerBounds;
    bounds.Start(this, shadow);
    for (int32_t item = 0; item < CountRenderItems(); ++item) {
        inPerspectiveShadowPass = true;
        pass.fDrawing.BeginItem(this);
        RenderItem(doc, &pass, shadow, scratch, item, &settings);
        pass.fDrawing.EndItem();
        inPerspectiveShadowPass = false;
    }
    pass.Pop();
    settings.fSkipPatches = skipPatches;
    QV_Rect box;
    const bool drawn = bounds.Box(this, shadow, box);
    bounds.Stop();

    // Outside the box and, once grown by the blur, outside the covered rectangle, the image is
    // transparent, which neither the silhouette nor placing it behind changes.
    QV_Rect covered;
    QV_PixelBuffer window;
    if (!drawn || !AlphaBoundsWithin(shadow, box, covered)) {
        if (drawn)
            FillImageRect(shadow, kClear, box.left, box.top, box.right, box.bottom);
        graphics->fDrawing.KeepSpareImage(image);
        return;
    }
    const float blur = fPerspectiveBlur.Value() * static_cast<float>(doc->fHeight);
    if (blur >= 0.5f) {
        GrowEffectRect(covered, Round(blur) + 1, shadow);
        if (PixelBufferRect(covered.left, covered.top, covered.right, covered.bottom, true, shadow, window) == 0)
            BoxBlurImageAlpha(window, Round(blur));
    }
    const int32_t x = (buffer.width - shadow.width) / 2;
    const int32_t y = (buffer.height - shadow.height) / 2;
    if (PixelBufferRect(covered.left, covered.top, covered.right, covered.bottom, true, shadow, window) == 0) {
        PaintSilhouette(window, fPerspectiveColor.Value());
        PlaceShadowBehind(window, buffer, x + covered.left, y + covered.top);
    }
    box.Union(covered);
    FillImageRect(shadow, kClear, box.left, box.top, box.right, box.bottom);
    graphics->fDrawing.KeepSpareImage(image);
    QV_Rect placed(covered.left + x, covered.top + y, covered.right + x, covered.bottom + y);
    QV_Rect whole(0, 0, buffer.width - 1, buffer.height - 1);
    if (!placed.Intersect(whole))
        return;
    if (hasRect)
        rect.Union(placed);
    else
        rect = placed;
    hasRect = true;
}

void KavoLayer::EndRender(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer&, QV_BaseImage* layerImage,
                          const QV_PixelBuffer& scratch, RenderSettings* settings)
{
    QV_PixelBuffer buffer;
    if (!doc || !graphics || !settings || !PixelsOf(layerImage, buffer))
        return;
    // The steps that work in the scratch image need one that covers the layer image.
    const bool scratchFits = scratch.pixels && scratch.depth == 32 && scratch.width >= buffer.width
        && scratch.height >= buffer.height;
    // Outside the box the layer drew into, the image is transparent black.
    LayerImageBounds& bounds = graphics->fDrawing.fLayerBounds;
    QV_Rect box;
    const bool drawn = bounds.Box(this, buffer, box);
    const float height = static_cast<float>(doc->fHeight);
    const float k = EffectScale(doc, graphics);
    const float occlusion = ambientOcclusion.Value() * k;
    float blur = fBlur.Value() * k + DepthOfFieldBlur(doc);
    const bool plain = DrawsPlain(*this, graphics);
    EffectValues effects = ReadEffects(*this, k, height, plain);
    const bool perspective = !plain && fPerspectiveShadow.Value();
    const bool styled = TakesGlobalLayerStyle(settings)
        && (settings->fRenderStyle->fLayerStyle == RS_LAYER_HEAVY_OUTLINE
            || settings->fRenderStyle->fLayerStyle == RS_LAYER_CUTOUT);
    const bool anyEffect = occlusion >= 1e-6f || blur > 1e-6f || effects.shading || effects.outline || effects.shadow
        || styled || perspective || LoadHsvImage();

    // Without effects nothing moves or grows, and the last step leaves transparent pixels as
    // they are, so it can take the box as it is instead of the alpha bounds found in it.
    QV_Rect rect = box;
    bool hasRect = drawn;
    if (anyEffect) {
        bounds.SpoilMarks();
        hasRect = drawn && AlphaBoundsWithin(buffer, box, rect);
        if (hasRect && scratchFits && occlusion >= 1e-6f)
            ApplyAmbientOcclusion(buffer, scratch, rect, Round(occlusion * height));
        if (!hasRect) {
            effects.shading = effects.outline = effects.shadow = false;
            blur = 0.0f;
        } else if (TakesGlobalLayerStyle(settings)) {
            ApplyGlobalLayerStyle(doc, *settings->fRenderStyle, randomNum, effects);
        }

        // Ambient occlusion, shading, outline, shadow and the perspective shadow's pass work in
        // the scratch buffer.
        if (occlusion >= 1e-6f || effects.shading || effects.outline || effects.shadow || perspective)
            graphics->fDrawing.fScratchBounds.Forget();
        if (hasRect && LoadHsvImage()) {
            QV_PixelBuffer picture;
            if (hsvImageCache.GetPixelBuffer(picture) == 0)
                ApplyHsvImage(buffer, rect, picture);
        }
        if (effects.shading && scratchFits)
            ApplyShading(buffer, scratch, rect, effects.shade);
        if (effects.outline && scratchFits)
            ApplyOutline(buffer, scratch, rect, effects.outlineWidth, effects.outlineColor);
        if (effects.shadow && scratchFits)
            ApplyShadow(buffer, scratch, rect, effects.shadowShade);
        if (blur > 1e-6f)
            ApplyLayerBlur(buffer, rect, blur * height);
        if (perspective)
            DrawPerspectiveShadow(doc, graphics, buffer, scratch, *settings, rect, hasRect);
    }
    // The effects wrote inside the rectangle they grew; what lies outside it is as drawn.
    if (hasRect && drawn)
        box.Union(rect);
    bounds.SetBox(this, buffer, drawn || hasRect, hasRect && !drawn ? rect : box);
    if (!hasRect)
        return;

    // A top-level layer of a layered file keeps its opacity for the file's layer instead.
    uint8_t opacity = OpacityByte(fAlpha.Value());
    if (!parent && settings->fPsdWriter)
        opacity = 255;
    // The render manager divides and fades the image it tracks as it blends it onto the frame.
    if (bounds.OweFinish(this, buffer, opacity))
        return;
    QV_PixelBuffer used;
    if (PixelBufferRect(rect.left, rect.top, rect.right, rect.bottom, true, buffer, used) == 0)
        UnpremultiplyAndFadeImage(used, opacity);
}
