// The group layer's rendering: one child per render item, composited by its blend mode, and
// in a masking group the 8-bit group mask that children add to, subtract from or are clipped by.
//
// The mask covers the target the group renders into (its own layer image when it composites).
// A child image of another size shares its centre with the mask, so the mask window inside it
// starts at half the difference of the sizes.
#include "lib_kavo/layers/group/grouplayer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/filters/imageblendmodes.h"
#include "framework/graphics/filters/imagefinish.h"
#include "framework/graphics/images/pixelfill.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/draw/xgraphics.h"

namespace {

// Draws one child of the group per call, in the order of fDepthLayers. RenderItem checks the index
// and hands over to RenderChild, which draws the child straight into the target, through the
// child's own image, or in a masking group through a lent one. DrawChildItems runs the child's
// render items and finishes its image, which is then masked where needed and blended into the
// target. The group mask is shared state between calls: item 0 creates it, later items read and
// change it, and the last one frees it, so the items must run in rising order against one target.
const rgb_color kClear = {0, 0, 0, 0};

// False also when the fetch works but the depth is not the wanted one, so the byte steps of the
// callers fit the pixels.
bool PixelsOf(const QV_BaseImage& image, int32_t depth, QV_PixelBuffer& buffer)
{
    return image.GetPixelBuffer(buffer) == 0 && buffer.pixels && buffer.depth == depth;
}

void FillMask(const QV_PixelBuffer& mask, uint8_t value)
{
    for (int32_t y = 0; y < mask.height; ++y)
        std::memset(mask.Row(y), value, static_cast<size_t>(mask.width));
}

// Both the visible and the invisible adding modes count, with or without clearing first;
// subtracting modes do not.
bool AddsToMask(int32_t mode)
{
    return mode == MM_ADD_MASK || mode == MM_ADD_MASK_INVIS || mode == MM_CLEAR_ADD_MASK
        || mode == MM_CLEAR_ADD_MASK_INVIS;
}

bool StaysInvisible(int32_t mode)
{
    return mode == MM_ADD_MASK_INVIS || mode == MM_SUB_MASK_INVIS || mode == MM_CLEAR_ADD_MASK_INVIS;
}

// Where the mask lies over the child image: mask pixel (x, y) is image pixel (x + dx, y + dy),
// for x in [x0, x1) and y in [y0, y1).
struct MaskWindow {
    int32_t dx, dy, x0, x1, y0, y1;
};

MaskWindow WindowOf(const QV_PixelBuffer& mask, const QV_PixelBuffer& image)
{
    MaskWindow window;
    // A mask of 100 over an image of 120 gives dx 10 and x from 0 to 100. Over an image of 80 it
    // gives dx -10 and x from 10 to 90, so neither buffer is read outside its bounds.
    window.dx = (image.width - mask.width) / 2;
    window.dy = (image.height - mask.height) / 2;
    window.x0 = std::max(0, -window.dx);
    window.y0 = std::max(0, -window.dy);
    window.x1 = std::min(mask.width, image.width - window.dx);
    window.y1 = std::min(mask.height, image.height - window.dy);
    return window;
}

// Only alpha changes, which is enough because the colour is not premultiplied. Image pixels
// outside the window keep their alpha.
void ClipByMask(const QV_PixelBuffer& mask, const QV_PixelBuffer& image, const MaskWindow& window)
{
    for (int32_t y = window.y0; y < window.y1; ++y) {
        const uint8_t* maskRow = mask.Row(y);
        uint8_t* pixel = image.PixelAt(window.x0 + window.dx, y + window.dy);
        for (int32_t x = window.x0; x < window.x1; ++x, pixel += 4) {
            const int32_t m = maskRow[x];
            // Adding 127 rounds to nearest: alpha 200 under mask 128 gives 25727 / 255 = 100. A
            // mask of 255 would give the alpha back unchanged, so it is skipped.
            if (m != 255)
                pixel[3] = static_cast<uint8_t>((pixel[3] * m + 127) / 255);
        }
    }
}

// Stops at 0: mask 100 less alpha 180 is 0, where the bare cast would wrap to 176.
void SubtractFromMask(const QV_PixelBuffer& mask, const QV_PixelBuffer& image, const MaskWindow& window)
{
    for (int32_t y = window.y0; y < window.y1; ++y) {
        uint8_t* maskRow = mask.Row(y);
        const uint8_t* pixel = image.PixelAt(window.x0 + window.dx, y + window.dy);
        for (int32_t x = window.x0; x < window.x1; ++x, pixel += 4)
            maskRow[x] = static_cast<uint8_t>(std::max(0, maskRow[x] - pixel[3]));
    }
}

// The largest alpha of each image row's 3 x 3 neighbourhood, kept to the image: the column
// maxima of the rows around y, then the maximum across three columns.
void WidenedAlphaRow(const QV_PixelBuffer& image, int32_t y, std::vector<uint8_t>& columns,
                     std::vector<uint8_t>& widened)
{
    const int32_t top = std::max(0, y - 1);
    const int32_t bottom = std::min(image.height - 1, y + 1);
    // The buffer is reused from row to row, and maxima left from the previous row would otherwise
    // leak into this one.
    std::fill(columns.begin(), columns.end(), 0);
    for (int32_t row = top; row <= bottom; ++row) {
        const uint8_t* pixel = image.PixelAt(0, row);
        for (int32_t x = 0; x < image.width; ++x, pixel += 4)
            columns[x] = std::max(columns[x], pixel[3]);
    }
    // Column maxima 0, 0, 200, 0 become 0, 200, 200, 200. The result goes to a second buffer
    // because each column still needs its neighbours' unwidened values.
    for (int32_t x = 0; x < image.width; ++x) {
        uint8_t value = columns[x];
        if (x > 0)
            value = std::max(value, columns[x - 1]);
        if (x + 1 < image.width)
            value = std::max(value, columns[x + 1]);
        widened[x] = value;
    }
}

// Stops at 255: mask 200 plus alpha 100 is 255, not the wrapped 44. When widening, the two row
// buffers are sized once to the image width and serve every row.
void AddToMask(const QV_PixelBuffer& mask, const QV_PixelBuffer& image, const MaskWindow& window, bool widen)
{
    std::vector<uint8_t> columns, widened;
    if (widen) {
        columns.resize(static_cast<size_t>(image.width));
        widened.resize(static_cast<size_t>(image.width));
    }
    for (int32_t y = window.y0; y < window.y1; ++y) {
        uint8_t* maskRow = mask.Row(y);
        const int32_t imageY = y + window.dy;
        if (widen) {
            // Widening works in image coordinates over the full image row, so neighbours just
            // outside the window still count; the lookup below adds dx to get from mask to image.
            WidenedAlphaRow(image, imageY, columns, widened);
            for (int32_t x = window.x0; x < window.x1; ++x)
                maskRow[x] = static_cast<uint8_t>(std::min(255, maskRow[x] + widened[x + window.dx]));
            continue;
        }
        const uint8_t* pixel = image.PixelAt(window.x0 + window.dx, imageY);
        for (int32_t x = window.x0; x < window.x1; ++x, pixel += 4)
            maskRow[x] = static_cast<uint8_t>(std::min(255, maskRow[x] + pixel[3]));
    }
}

// The child's masking mode applied between the group mask and the child's straight-alpha image.
void ApplyMaskingMode(const QV_PixelBuffer& mask, const QV_PixelBuffer& image, int32_t mode, bool widen)
{
    const MaskWindow window = WindowOf(mask, image);
    switch (mode) {
    case MM_MASKED:
        ClipByMask(mask, image, window);
        break;
    case MM_SUB_MASK:
    case MM_SUB_MASK_INVIS:
        SubtractFromMask(mask, image, window);
        break;
    case MM_CLEAR_ADD_MASK:
    case MM_CLEAR_ADD_MASK_INVIS:
        // Clears the whole mask, also where the child's image does not reach, so afterwards the
        // mask holds this child's alpha alone.
        FillMask(mask, 0);
        AddToMask(mask, image, window, widen);
        break;
    case MM_ADD_MASK:
    case MM_ADD_MASK_INVIS:
        AddToMask(mask, image, window, widen);
        break;
    // Other modes leave both the mask and the image as they are.
    default:
        break;
    }
}

bool ExcludesLinesFromMask(KavoLayer* child)
{
    // True only for a mesh layer that has the flag set and adds to the mask. RenderChild then
    // draws it twice, without strokes for the mask and with them for the picture.
    if (child->LayerType() != LT_VECTOR)
        return false;
    const auto* vector = dynamic_cast<const MeshLayer*>(child);
    return vector && vector->fExcludeLinesFromMask && AddsToMask(child->MaskingMode());
}

} // namespace

bool GroupLayer::MaskedNormalChildAfter(int32_t item) const
{
    // Starts behind the given item, since children already drawn can no longer be affected by a
    // change to the mask.
    for (size_t index = static_cast<size_t>(item) + 1; index < fDepthLayers.size(); ++index) {
        const KavoLayer* later = fDepthLayers[index];
        if (later->MaskingMode() == MM_MASKED && later->BlendingMode() == BM_NORMAL)
            return true;
    }
    return false;
}

void GroupLayer::RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels,
                            const QV_PixelBuffer& scratch, int32_t item, RenderSettings* settings)
{
    const int32_t count = CountRenderItems();
    // The item is checked against the list as well as the count, because RenderChild indexes
    // fDepthLayers unchecked. In a masking group RenderChild never returns true, so Vouch is not
    // called there.
    if (doc && graphics && settings && item >= 0 && item < count && static_cast<size_t>(item) < fDepthLayers.size()
        && RenderChild(doc, graphics, pixels, scratch, item, settings))
        graphics->fDrawing.Vouch(this);
    // Freed after the last item whatever that item did, so no mask outlives the render.
    if (item >= count - 1)
        fMaskImage.Free();
}

bool GroupLayer::RenderChild(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& target,
                             const QV_PixelBuffer& scratch, int32_t item, RenderSettings* settings)
{
    const bool masks = fGroupMask != GROUP_MASK_NONE;
    QV_PixelBuffer mask;
    // Done before the visibility test, so a hidden first child still leaves a filled mask for the
    // children after it. Show-all starts at 255, which clips nothing; the other masking settings
    // start at 0, which clips everything until a child adds to it.
    if (masks && item == 0 && fMaskImage.Allocate(target.width, target.height, 8) == 0
        && PixelsOf(fMaskImage, 8, mask))
        FillMask(mask, fGroupMask == GROUP_MASK_SHOW_ALL ? 255 : 0);
    KavoLayer* child = fDepthLayers[static_cast<size_t>(item)];
    // A hidden child neither draws nor touches the mask.
    if (!child->IsVisibleAtFrame(doc, true, false, -1))
        return !masks;

    QV_BaseImage image;
    const bool ownImage = child->BeginRender(doc, graphics, target, scratch, &image, settings);
    // The mask needs this child's alpha apart from what is already in the target, so a child
    // without an image of its own is lent a cleared one of the target's size.
    if (!ownImage && masks && image.Allocate(target.width, target.height, 32) == 0) {
        QV_PixelBuffer lent;
        if (PixelsOf(image, 32, lent))
            FillImage(lent, kClear);
    }
    QV_PixelBuffer childPixels;
    const bool hasImage = PixelsOf(image, 32, childPixels);
    // A masking group that could not get the child an image leaves it out rather than unmasked.
    if (masks && !hasImage)
        return false;

    graphics->Push();
    QV_Matrix placement;
    GetLayerTransform(LocalFrame(), placement, doc);
    graphics->ApplyMatrix(placement);
    // Without a mask, a child with its own image takes the path that tracks which part of the
    // image was drawn. The Pop here matches the Push above, as the one at the end does for the
    // other path.
    if (!masks && hasImage && ownImage) {
        DrawChildThroughImage(doc, graphics, child, target, image, placement, scratch, settings);
        graphics->Pop();
        return true;
    }
    const bool hideAux = hasImage || masks;
    const bool cutStrokes = masks && ExcludesLinesFromMask(child);
    // Set before the drawing and put back to false at the end, so the setting does not reach the
    // next child.
    settings->fNoStrokes = cutStrokes;
    const bool vouched = DrawChildItems(doc, graphics, child, target, hasImage ? childPixels : target, &image,
                                        ownImage, hideAux, placement, scratch, settings);

    if (hasImage) {
        const bool sameSize = childPixels.width == target.width && childPixels.height == target.height;
        // An image of another size is shifted up and left by the margin: with a margin of 50,
        // image pixel 50 lands on target pixel 0.
        const int32_t offset = sameSize ? 0 : -settings->fMargin;
        const int32_t mode = child->MaskingMode();
        if (masks && PixelsOf(fMaskImage, 8, mask)) {
            // Widening lets the mask reach one pixel past the child's edge. It takes a visible
            // adding mode and a later child that is clipped by the mask and blended normally.
            const bool widen = child->MaskExpansion() && (mode == MM_ADD_MASK || mode == MM_CLEAR_ADD_MASK)
                && MaskedNormalChildAfter(item);
            // Must come before compositing, since for a masked child this clips the very pixels
            // that are blended below.
            ApplyMaskingMode(mask, childPixels, mode, widen);
        }
        // Children with an invisible mode have done their work once the mask is changed.
        const bool composite = !(masks && StaysInvisible(mode));
        if (composite && cutStrokes) {
            settings->fNoStrokes = false;
            // The mask has been built from the drawing without strokes. The image is emptied
            // before the second drawing, which would otherwise land on top of the finished pixels
            // of the first.
            FillImage(childPixels, kClear);
            DrawChildItems(doc, graphics, child, target, childPixels, &image, ownImage, hideAux, placement, scratch,
                           settings);
        }
        if (composite)
            CompositeChildImage(child, childPixels, target, offset);
    }
    graphics->Pop();
    settings->fNoStrokes = false;
    return vouched && !masks;
}

void GroupLayer::CompositeChildImage(KavoLayer* child, const QV_PixelBuffer& childPixels,
                                     const QV_PixelBuffer& target, int32_t offset)
{
    QV_Rect used;
    QV_PixelBuffer window;
    // Blends only the rectangle that holds visible pixels, and nothing for an empty image. With
    // offset -50 and used.left 60, the window goes to target x 10.
    if (ImageAlphaBounds(&used, childPixels)
        && PixelBufferRect(used.left, used.top, used.right, used.bottom, false, childPixels, window) == 0)
        BlendImageByMode(child->BlendingMode(), window, target, offset + used.left, offset + used.top, true);
}

bool GroupLayer::CompositeTrackedChild(DrawingState& drawing, KavoLayer* child, const QV_PixelBuffer& childPixels,
                                       const QV_PixelBuffer& target, int32_t offset, QV_Rect& written)
{
    LayerImageBounds& bounds = drawing.fLayerBounds;
    QV_Rect box;
    const bool drawn = bounds.Box(child, childPixels, box);
    uint8_t opacity = 255;
    // Collected ahead of the early return, so this also happens for a child that drew nothing.
    const bool owed = bounds.TakeOwedFinish(opacity);
    QV_PixelBuffer window;
    if (!drawn || PixelBufferRect(box.left, box.top, box.right, box.bottom, false, childPixels, window) != 0)
        return false;
    // Outside the box the image is transparent black, which neither finishing nor any blend
    // mode changes. The plain blend finishes, composites and empties in one pass, as the render
    // manager's does, over the box the child drew; a child that did not say where it drew left
    // the whole image, of which the alpha bounds tell the blended part.
    const bool whole = box == QV_Rect(0, 0, childPixels.width - 1, childPixels.height - 1);
    if (IsPlainBlendMode(child->BlendingMode()) && !whole) {
        const PixelFinish finish = owed ? MakePixelFinish(true, opacity) : MakePixelFinish(false, 255);
        const int32_t x = offset + box.left, y = offset + box.top;
        // With marks, the composite is given the box corner too, because the window starts there
        // within the image the marks were made for.
        if (const WrittenBlocks* marks = bounds.Marks(child, childPixels))
            CompositeMarkedFinished(window, target, x, y, finish, *marks, box.left, box.top);
        else
            CompositeFinished(window, target, x, y, finish);
        // Right and bottom are inclusive, hence the -1: a window 20 wide at x 10 is written as 10
        // to 29.
        written = QV_Rect(x, y, x + window.width - 1, y + window.height - 1);
        return true;
    }
    // Has to precede the blend, which works on straight alpha, and the alpha bounds, which should
    // see the faded values.
    if (owed)
        UnpremultiplyAndFadeImage(window, opacity);
    QV_Rect used;
    QV_PixelBuffer usedWindow;
    bool wrote = false;
    if (ImageAlphaBounds(&used, window)
        && PixelBufferRect(used.left, used.top, used.right, used.bottom, false, window, usedWindow) == 0) {
        // Three origins add up: the image in the target, the box in the image and the used part in
        // the box, for example -50 + 60 + 5 = 15.
        const int32_t x = offset + box.left + used.left;
        const int32_t y = offset + box.top + used.top;
        BlendImageByMode(child->BlendingMode(), usedWindow, target, x, y, true);
        written = QV_Rect(x, y, x + usedWindow.width - 1, y + usedWindow.height - 1);
        wrote = true;
    }
    // Empties the whole box, not just the blended part, as the caller keeps the image as a spare
    // for reuse.
    FillImage(window, kClear);
    return wrote;
}

void GroupLayer::DrawChildThroughImage(KavoDoc* doc, XGraphics* graphics, KavoLayer* child,
                                       const QV_PixelBuffer& target, QV_BaseImage& image, const QV_Matrix& placement,
                                       const QV_PixelBuffer& scratch, RenderSettings* settings)
{
    DrawingState& drawing = graphics->fDrawing;
    QV_PixelBuffer childPixels;
    PixelsOf(image, 32, childPixels);
    QV_Rect written;
    bool wrote = false;
    {
        // Covers both drawing and compositing, and ends before the group's own bounds are added
        // below.
        ChildImageScope scope(drawing, child, childPixels);
        DrawChildItems(doc, graphics, child, target, childPixels, &image, true, true, placement, scratch, settings,
                       &scope);
        // EndRender may have replaced the pixels; a new image is not tracked, and its box is
        // all of it.
        if (!PixelsOf(image, 32, childPixels))
            return;
        const bool sameSize = childPixels.width == target.width && childPixels.height == target.height;
        wrote = CompositeTrackedChild(drawing, child, childPixels, target, sameSize ? 0 : -settings->fMargin, written);
    }
    // What the child wrote counts as drawn by this group in the target, so a group around this one
    // can find the box in turn.
    if (wrote)
        drawing.fLayerBounds.Add(this, target, written);
    drawing.KeepSpareImage(image);
}

bool GroupLayer::DrawChildItems(KavoDoc* doc, XGraphics* graphics, KavoLayer* child, const QV_PixelBuffer& target,
                                const QV_PixelBuffer& pixels, QV_BaseImage* image, bool ownImage, bool hideAux,
                                const QV_Matrix& placement, const QV_PixelBuffer& scratch, RenderSettings* settings,
                                ChildImageScope* scope)
{
    // Null when the child draws into an image or the group masks; otherwise the auxiliary graphics
    // get the same placement that RenderChild applied to the main one.
    XGraphics* aux = hideAux ? nullptr : settings->AuxGraphicsFor(graphics);
    if (aux) {
        aux->Push();
        aux->ApplyMatrix(placement);
    }
    bool vouched = true;
    {
        AuxHidden hidden(graphics->fDrawing, hideAux);
        const int32_t items = child->CountRenderItems();
        // Items run in rising order without gaps, which a nested group relies on to create and
        // free its mask.
        for (int32_t index = 0; index < items; ++index) {
            if (scope) {
                scope->RunItem([&] { child->RenderItem(doc, graphics, pixels, scratch, index, settings); });
                continue;
            }
            LentItem lent(graphics->fDrawing, this, child, pixels);
            child->RenderItem(doc, graphics, pixels, scratch, index, settings);
            // End comes first in the expression, so it runs for each item even after an earlier
            // one was not vouched for.
            vouched = lent.End() && vouched;
        }
    }
    // The settings may hold another auxiliary graphics after the children have run; only the one
    // pushed above is popped.
    if (aux && settings->fAuxGraphics.get() == aux)
        aux->Pop();
    QV_PixelBuffer buffer;
    // Without an image the child has drawn straight into the target and there is nothing to
    // finish.
    if (!PixelsOf(*image, 32, buffer))
        return vouched;
    // A child finishes its own image in EndRender, which may replace it. A lent image is only
    // turned to straight alpha, as the mask and the blend expect.
    if (ownImage)
        child->EndRender(doc, graphics, target, image, scratch, settings);
    else
        UnpremultiplyImage(buffer);
    return vouched;
}
