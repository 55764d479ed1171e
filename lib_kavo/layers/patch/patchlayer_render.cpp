// PatchLayer: the three render items of a frame. Item 0 measures the disc's rectangle R and
// adds the disc to the job's patch mask, item 1 subtracts the target's strokes from it, item 2
// draws the target's fills with their alpha scaled by the mask and combines them into the
// pixels by the target's blend mode. Each item draws into the job's patch work image, which it
// turns into straight colour (or lets the target's EndRender do so) before the mask step.
//
// Coordinates: fPatchRect is in the context's target (the canvas); the pixels, the mask and
// normally the work image are the frame, smaller by the margin on every side when the pixels
// are not a canvas-sized layer image. A work image the target sized to the canvas is centred
// over the mask.
#include "lib_kavo/layers/patch/patchlayer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/core/values/qv_matrix.h"
#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/filters/imageblendmodes.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/document/kavorenderstyle.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/draw/xgraphics.h"

namespace {

constexpr int32_t kBorder = 4;
// Far beyond any target, well inside int32.
constexpr float kFarPixel = 1.0e9f;
const rgb_color kClear = {0, 0, 0, 0};

bool PixelsOf(const QV_BaseImage& image, QV_PixelBuffer& buffer, int32_t depth)
{
    return image.GetPixelBuffer(buffer) == 0 && buffer.pixels && buffer.depth == depth;
}

int32_t TruncatePixel(float value)
{
    return static_cast<int32_t>(std::clamp(value, -kFarPixel, kFarPixel));
}

bool IsEmpty(const QV_Rect& rect)
{
    return rect.left > rect.right || rect.top > rect.bottom;
}

QV_Rect Intersect(const QV_Rect& a, const QV_Rect& b)
{
    return QV_Rect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                   std::min(a.bottom, b.bottom));
}

QV_Rect Moved(const QV_Rect& rect, int32_t dx, int32_t dy)
{
    return QV_Rect(rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy);
}

// While it lives the drawn layer renders plain: no auxiliary context, and no shadow,
// perspective shadow or outline. It says so through the drawing and leaves the layer's own
// switches alone, which another drawing of the layer may be reading.
class PlainDrawing {
public:
    PlainDrawing(const KavoLayer& layer, DrawingState& drawing) : fSaved(drawing)
    {
        drawing.fPlainLayer = &layer;
        drawing.fAuxHidden = true;
    }

private:
    SavedSwitches fSaved;
};

// The mask step over rect of the mask, whose pixels lie at (dx, dy) further in the work image:
// item 0 adds the work alpha to the mask, item 1 subtracts it, item 2 scales the work alpha by
// the mask (m / 255 x a, rounded).
void ApplyMask(int32_t item, const QV_PixelBuffer& mask, const QV_PixelBuffer& work, const QV_Rect& rect, int32_t dx,
               int32_t dy)
{
    for (int32_t y = rect.top; y <= rect.bottom; ++y) {
        uint8_t* m = mask.PixelAt(rect.left, y);
        uint8_t* alpha = work.PixelAt(rect.left + dx, y + dy) + 3;
        const int32_t count = rect.right - rect.left + 1;
        if (item == 0) {
            for (int32_t x = 0; x < count; ++x, alpha += 4)
                m[x] = static_cast<uint8_t>(std::min(255, m[x] + *alpha));
        } else if (item == 1) {
            for (int32_t x = 0; x < count; ++x, alpha += 4)
                m[x] = static_cast<uint8_t>(std::max(0, m[x] - *alpha));
        } else {
            for (int32_t x = 0; x < count; ++x, alpha += 4) {
                if (m[x] != 255 && *alpha != 0)
                    *alpha = static_cast<uint8_t>((2 * m[x] * *alpha + 255) / 510);
            }
        }
    }
}

// The job's mask at the pixels' size; item 0 sizes it and clears the rectangle, the others
// find it as item 0 left it.
bool PreparePatchMask(DrawingState& drawing, int32_t item, const QV_PixelBuffer& pixels, const QV_Rect& rect,
                      QV_PixelBuffer& mask)
{
    if (item == 0) {
        if (!drawing.fPatchMask)
            drawing.fPatchMask = std::make_unique<QV_BaseImage>();
        if (drawing.fPatchMask->Allocate(pixels.width, pixels.height, 8) != 0)
            return false;
    }
    if (!drawing.fPatchMask || !PixelsOf(*drawing.fPatchMask, mask, 8) || mask.width != pixels.width
        || mask.height != pixels.height)
        return false;
    if (item == 0) {
        for (int32_t y = rect.top; y <= rect.bottom; ++y)
            std::fill_n(mask.PixelAt(rect.left, y), rect.right - rect.left + 1, uint8_t{0});
    }
    return true;
}

// Item 0's drawing: the disc in white on the context's target over the rectangle (cleared
// first), put into the work image at the rectangle's place in the pixels.
void DrawDisc(XGraphics* graphics, const QV_Matrix& placement, const QV_Rect& rect, int32_t offset,
              const QV_PixelBuffer& work)
{
    const QV_Rect under = Moved(rect, offset, offset);
    QV_PixelBuffer canvas;
    if (graphics->GetTargetBufferRect(under, canvas) == 0)
        FillImage(canvas, kClear);
    graphics->Push();
    graphics->ApplyMatrix(placement);
    graphics->SetColor(255, 255, 255, 255);
    graphics->FillCircle(PatchLayer::kDiscRadius, 0.0f, 0.0f);
    graphics->Pop();
    if (graphics->GetTargetBufferRect(under, canvas) == 0 && canvas.depth == 32)
        CompositeImage(canvas, work, rect.left, rect.top, true);
}

// The mask step over the rectangle, and for item 2 the work image combined into the pixels by
// the blend mode. A work image larger than the mask (the target sized it to the canvas) is
// centred over it.
void FinishItem(int32_t item, const QV_PixelBuffer& mask, const QV_PixelBuffer& work, const QV_Rect& rect,
                int32_t blendMode, const QV_PixelBuffer& pixels)
{
    const int32_t dx = (work.width - mask.width) / 2;
    const int32_t dy = (work.height - mask.height) / 2;
    const QV_Rect used = Intersect(rect, QV_Rect(-dx, -dy, work.width - 1 - dx, work.height - 1 - dy));
    if (IsEmpty(used))
        return;
    ApplyMask(item, mask, work, used, dx, dy);
    QV_PixelBuffer window;
    if (item == 2
        && PixelBufferRect(used.left + dx, used.top + dy, used.right + dx, used.bottom + dy, false, work, window) == 0)
        BlendImageByMode(blendMode, window, pixels, used.left, used.top, true);
}

} // namespace

void PatchLayer::RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels,
                            const QV_PixelBuffer& scratch, int32_t item, RenderSettings* settings)
{
    if (!doc || !graphics || !settings || item < 0 || item > 2 || settings->fSkipPatches)
        return;
    MeshLayer* target = DrawableTarget(doc);
    if (!target)
        return;
    if (settings->fRenderStyle && settings->fRenderStyle->fFillStyle == RS_FILL_BACKGROUND_SHOWTHROUGH)
        return;
    if (!pixels.pixels || pixels.depth != 32 || !graphics->HasTarget())
        return;
    BorrowedBone bone(*this, *target);
    SyncCurFrame(doc);
    RenderPatchItem(doc, graphics, pixels, scratch, item, *settings, target);
}

void PatchLayer::MeasureDisc(XGraphics* graphics, const QV_Matrix& placement)
{
    graphics->ResetDrawnBounds();
    const bool tracking = graphics->fTrackBounds;
    graphics->fTrackBounds = true;
    graphics->Push();
    graphics->ApplyMatrix(placement);
    graphics->SetPenWidth(1.0f);
    graphics->SetColor(0, 0, 0, 255);
    graphics->FrameCircle(kDiscRadius, 0.0f, 0.0f);
    const QV_Graphics::DrawnBounds bounds = graphics->fDrawnBounds;
    graphics->Pop();
    graphics->fTrackBounds = tracking;

    // A disc that projects to no number lies nowhere on the target.
    if (std::isnan(bounds.minX) || std::isnan(bounds.minY) || std::isnan(bounds.maxX) || std::isnan(bounds.maxY)) {
        fPatchRect = QV_Rect();
        fOffscreen = true;
        return;
    }
    fPatchRect = QV_Rect(TruncatePixel(bounds.minX - kBorder), TruncatePixel(bounds.minY - kBorder),
                         TruncatePixel(bounds.maxX + kBorder), TruncatePixel(bounds.maxY + kBorder));
    const int32_t lastX = graphics->Width() - 1;
    const int32_t lastY = graphics->Height() - 1;
    fOffscreen = fPatchRect.left > lastX || fPatchRect.top > lastY || fPatchRect.right < 0 || fPatchRect.bottom < 0;
    fPatchRect.left = std::clamp(fPatchRect.left, 0, lastX);
    fPatchRect.right = std::clamp(fPatchRect.right, 0, lastX);
    fPatchRect.top = std::clamp(fPatchRect.top, 0, lastY);
    fPatchRect.bottom = std::clamp(fPatchRect.bottom, 0, lastY);
}

// Long because the steps share R, the offset and the two images; each step is short.
void PatchLayer::RenderPatchItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels,
                                 const QV_PixelBuffer& scratch, int32_t item, RenderSettings& settings,
                                 MeshLayer* target)
{
    QV_Matrix placement;
    if (item == 0) {
        GetLayerTransform(LocalFrame(), placement, doc);
        MeasureDisc(graphics, placement);
    }
    if (fOffscreen)
        return;
    const bool canvasSized = pixels.width == graphics->Width() && pixels.height == graphics->Height();
    const int32_t offset = canvasSized ? 0 : std::clamp(settings.fMargin, 0, graphics->Width());
    // The part of the disc's rectangle that lies in the pixels.
    const QV_Rect rect = Intersect(Moved(fPatchRect, -offset, -offset), QV_Rect(0, 0, pixels.width - 1, pixels.height - 1));
    if (IsEmpty(rect))
        return;

    QV_PixelBuffer mask;
    DrawingState& drawing = graphics->fDrawing;
    if (!PreparePatchMask(drawing, item, pixels, rect, mask))
        return;

    KavoLayer& drawn = item == 0 ? static_cast<KavoLayer&>(*this) : *target;
    if (!drawn.IsVisibleAtFrame(doc, true, false, -1))
        return;

    if (!drawing.fPatchImage)
        drawing.fPatchImage = std::make_unique<QV_BaseImage>();
    QV_BaseImage& work = *drawing.fPatchImage;
    QV_PixelBuffer workPixels;
    bool targetImage = item > 0 && target->BeginRender(doc, graphics, pixels, scratch, &work, &settings);
    if (targetImage) {
        targetImage = PixelsOf(work, workPixels, 32);
        // The image the target took is the job's, still holding what the earlier items drew.
        if (targetImage)
            FillImage(workPixels, kClear);
    }
    if (!targetImage) {
        if (work.Allocate(pixels.width, pixels.height, 32) != 0 || !PixelsOf(work, workPixels, 32))
            return;
        FillImageRect(workPixels, kClear, rect.left, rect.top, rect.right, rect.bottom);
    }

    {
        PlainDrawing plain(drawn, drawing);
        if (item == 0) {
            DrawDisc(graphics, placement, rect, offset, workPixels);
        } else {
            drawing.fPatchTarget = target;
            drawing.fPatchPass = item == 1 ? 1 : 0;
            drawing.fPatchMasking = target->masking;
            const int32_t items = target->CountRenderItems();
            for (int32_t index = 0; index < items; ++index)
                target->RenderItem(doc, graphics, workPixels, scratch, index, &settings);
        }
        if (targetImage) {
            target->EndRender(doc, graphics, pixels, &work, scratch, &settings);
            // EndRender may have replaced the pixels.
            if (!PixelsOf(work, workPixels, 32))
                return;
        } else {
            QV_PixelBuffer window;
            if (PixelBufferRect(rect.left, rect.top, rect.right, rect.bottom, false, workPixels, window) == 0)
                UnpremultiplyImage(window);
        }
    }
    FinishItem(item, mask, workPixels, rect, target->BlendingMode(), pixels);
}
