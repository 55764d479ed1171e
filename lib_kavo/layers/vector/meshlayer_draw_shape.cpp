// MeshLayer: one shape as the editing view shows it: its fill and stroke straight onto the
// context's target, with the live preview of its shape effects where the view asks for it.
//
// Draw also runs on export threads, so a brush is tinted into an image of this drawing's own;
// the brush's shared tint image belongs to the user-interface thread.
#include <algorithm>
#include <cmath>

#include "framework/core/values/qv_point.h"
#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/images/pixelblend.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/draw/xgraphics.h"
#include "lib_kavo/styles/k_brush.h"
#include "lib_kavo/styles/k_shapestyle.h"
#include "lib_kavo/styles/k_style.h"
#include "lib_kavo/styles/ss_gradient2.h"

namespace {

constexpr int32_t kFillsBit = 0x4;
constexpr int32_t kStrokesBit = 0x8;
constexpr int32_t kTransparencyBit = 0x80;
constexpr int32_t kSmoothLinesBit = 0x100;
constexpr int32_t kBrushesBit = 0x200;
constexpr int32_t kEffectPreviewBit = 0x400;
// Must match what SS_Gradient2 reports from StyleType(), since SeeThrough relies on it for an
// unchecked cast.
constexpr int32_t kGradient2Type = 9;
constexpr int32_t kPreviewClearMargin = 32;
constexpr uint8_t kHighlightAlpha = 64;

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, while -2.4 gives -2.
int32_t RoundHalfAway(double value)
{
    return static_cast<int32_t>(value < 0.0 ? std::ceil(value - 0.5) : std::floor(value + 0.5));
}

// The styles' effects with an editor preview, in the order they render: first inherited,
// second inherited, own.
int32_t PreviewEffects(const MeshShapeDrawing& drawing, bool fill, K_ShapeStyle* effects[6])
{
    // Three styles with two fill slots give at most six entries, which is the size of the caller's
    // arrays. Lines have one slot per style, so at most three. Another style or slot would need
    // larger arrays.
    int32_t count = 0;
    for (const K_Style* style : drawing.styles) {
        if (!style)
            continue;
        K_ShapeStyle* candidates[2] = {fill ? style->fFillEffect1 : style->fLineEffect,
                                       fill ? style->fFillEffect2 : nullptr};
        for (K_ShapeStyle* effect : candidates) {
            if (effect && effect->HasEditorPreview())
                effects[count++] = effect;
        }
    }
    return count;
}

// One gradient that allows transparency is enough to make the whole fill or stroke see-through,
// whatever the other effects are.
bool SeeThrough(K_ShapeStyle* const effects[], int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        if (effects[i]->StyleType() == kGradient2Type && static_cast<SS_Gradient2*>(effects[i])->fAllowTransparency)
            return true;
    }
    return false;
}

// The drawn bounds grown by margin pixels, within the target; the whole target when nothing
// was drawn.
QV_Rect PreviewRect(const XGraphics* graphics, float margin)
{
    const QV_Graphics::DrawnBounds& drawn = graphics->fDrawnBounds;
    // Written as a negated test so that bounds holding a NaN also fall back to the whole target.
    if (!(drawn.minX <= drawn.maxX && drawn.minY <= drawn.maxY))
        return QV_Rect(0, 0, graphics->Width() - 1, graphics->Height() - 1);
    // Rounds outwards so that partly covered pixels are included. With a margin of 1, an extent of
    // 10.4 to 20.2 becomes 9 to 22. Right and bottom are inclusive, hence the limits of width and
    // height minus one.
    QV_Rect rect(static_cast<int32_t>(std::floor(drawn.minX - margin)),
                 static_cast<int32_t>(std::floor(drawn.minY - margin)),
                 static_cast<int32_t>(std::ceil(drawn.maxX + margin)),
                 static_cast<int32_t>(std::ceil(drawn.maxY + margin)));
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, graphics->Width() - 1);
    rect.bottom = std::min(rect.bottom, graphics->Height() - 1);
    return rect;
}

// The effects draw over a see-through area, so they are not blended onto what lies below.
void ClearTargetAlpha(const XGraphics* graphics, const QV_Rect& rect)
{
    QV_PixelBuffer area;
    // The alpha is cleared only when PixelBufferRect returns 0. With any other result the target
    // is left as it was.
    if (PixelBufferRect(rect.left - kPreviewClearMargin, rect.top - kPreviewClearMargin,
                        rect.right + kPreviewClearMargin, rect.bottom + kPreviewClearMargin, true, graphics->fTarget,
                        area) == 0)
        SetImageAlpha(area, 0);
}

void RenderPreviews(K_ShapeStyle* const effects[], int32_t count, XGraphics* graphics, const QV_Rect& rect,
                    const QV_BoundingBox& bounds, const QV_PixelBuffer& scratch, KavoDoc* doc, KavoLayer* layer,
                    float scale, K_Shape* shape)
{
    // Render takes pointers to buffers it may change, so it gets local copies of the descriptors
    // instead of the const originals. The effects share one target copy and run in array order,
    // each drawing over the result of those before it.
    QV_PixelBuffer target = graphics->fTarget;
    QV_PixelBuffer scratchCopy = scratch;
    for (int32_t i = 0; i < count; ++i)
        effects[i]->Render(graphics, &target, rect, bounds, &scratchCopy, doc, layer, scale, shape, false);
}

} // namespace

// Collects the shape's resolved style in drawing and the view's choices in editor, then hands both
// to DrawShapeFill and DrawShapeStroke. With highlight set, it draws the shape again as a
// selection mark without previews. fShapeFillMode must already be set by DrawShapes.
void MeshLayer::DrawShape(KavoLayer* currentLayer, int32_t i, KavoDoc* doc, XGraphics* graphics,
                          const QV_PixelBuffer& scratch, int32_t mode, bool highlight, int32_t* editState,
                          RenderSettings* settings)
{
    K_Shape* shape = fMesh.GetShape(i);
    if (!shape || shape->fHidden)
        return;
    const int32_t globalFlags = graphics->fDrawing.QualityFlags();
    const int32_t patchPass = PatchPass(graphics);
    // A feature is on when the view and the layer both allow it; either one can switch it off.
    auto on = [&](int32_t bit) { return (globalFlags & bit) != 0 && (qualityFlags & bit) != 0; };
    const bool savedSmoothing = graphics->fSmoothing;

    MeshShapeDrawing drawing;
    drawing.index = i;
    drawing.hasFill = shape->fHasFill;
    ResolveShapeStyle(shape, drawing);

    MeshEditorShape editor;
    editor.highlight = highlight;
    // Only mode 1 marks selected shapes this way. The flag selects fill mode 2 and also keeps
    // brushes on below.
    editor.checker = mode == 1 && shape->fSelected;
    editor.settings = settings;
    editor.transparency = on(kTransparencyBit);
    // An alpha of 0.5 gives 127.5, which rounds to 128. The clamp matters because EditorColour
    // narrows the value to uint8_t as a table index, where 256 would wrap to 0.
    editor.layerAlpha = std::min(255, std::max(0, RoundHalfAway(fAlpha.Value() * 255.0)));

    // Effect previews.
    K_ShapeStyle* fillEffects[6];
    K_ShapeStyle* lineEffects[6];
    int32_t fillCount = 0, lineCount = 0;
    // Previews clear and rely on the target's alpha, so a target without four bytes per pixel gets
    // none: both counts stay 0.
    if (graphics->fTarget.bytesPerPixel == 4) {
        fillCount = PreviewEffects(drawing, true, fillEffects);
        lineCount = PreviewEffects(drawing, false, lineEffects);
    }
    const bool selectTool = currentLayer == this && doc->fCurrentTool == "QV_SelectShape";
    const int32_t state = editState ? editState[0] : 0;
    // With the preview bit on, previews show while the edit state is 0, or in any state under the
    // shape selection tool on the current layer. With the bit off, that tool alone brings them up.
    const bool keepPreviews = !highlight && (on(kEffectPreviewBit) ? (selectTool || state == 0) : selectTool);
    editor.fillPreview = keepPreviews && fillCount > 0;
    editor.linePreview = keepPreviews && lineCount > 0;
    editor.seeThroughFill = editor.fillPreview && SeeThrough(fillEffects, fillCount);
    editor.seeThroughLine = editor.linePreview && SeeThrough(lineEffects, lineCount);
    // The bounds given to the effects are enlarged by this factor, more generously when bones can
    // carry points away from their drawn place. A profile or brush doubles it again later, so 1.25
    // becomes 2.5.
    drawing.boundsFactor =
        (editor.fillPreview || editor.linePreview) && ShapeHasBoneBoundPoint(shape) ? 2.0f : 1.25f;

    // Brush.
    const bool brushWanted = on(kBrushesBit) || editor.checker;
    if (!brushWanted)
        drawing.brush = nullptr;
    if (drawing.brush) {
        // A colour brush without recolouring is used as it is. Other brushes are tinted into
        // editor.brushTint, and brushImage then points inside editor itself, so editor has to be
        // passed on by reference: a copy would still point into the original.
        if (!drawing.brushIsColor || drawing.brushRecolour) {
            if (drawing.brush->MakeTint(drawing.lineColor, editor.brushTint))
                editor.brushImage = &editor.brushTint;
        } else {
            editor.brushImage = &drawing.brush->fImage;
        }
        // A brush without a usable image is dropped, and the stroke is drawn as a plain line.
        // DrawShapeStroke depends on this, since it uses brushImage unchecked whenever
        // drawing.brush is set.
        if (!editor.brushImage || editor.brushImage->Width() <= 0)
            drawing.brush = nullptr;
    }
    graphics->fSmoothing = on(kSmoothLinesBit);
    ComputeDrawingScales(doc, graphics, nullptr, drawing);

    // Tests the style's own alpha, before EditorColour. A fully transparent fill therefore stays
    // invisible even when transparency is off, where EditorColour would make it opaque.
    if (on(kFillsBit) && patchPass != 1 && shape->fHasFill && drawing.fillColor.a != 0)
        DrawShapeFill(doc, graphics, scratch, drawing, editor, editor.fillPreview ? fillEffects : nullptr, fillCount);
    // Comes after the fill so that the line lies on top of it. Patch pass 0 leaves strokes out, as
    // pass 1 leaves out the fill.
    if (on(kStrokesBit) && patchPass != 0 && drawing.lineWidth > 1e-6f && drawing.lineColor.a != 0)
        DrawShapeStroke(doc, graphics, scratch, drawing, editor, editor.linePreview ? lineEffects : nullptr,
                        lineCount);
    graphics->fSmoothing = savedSmoothing;
}

// The order of the steps decides which wins: layer alpha is applied first, switching transparency
// off overrides it with 255, and a see-through preview overrides both.
rgb_color MeshLayer::EditorColour(rgb_color colour, const MeshEditorShape& editor, bool seeThrough)
{
    colour.a = AlphaMulTable[colour.a][static_cast<uint8_t>(editor.layerAlpha)];
    if (!editor.transparency)
        colour.a = 255;
    if (seeThrough)
        colour.a = 1;
    return colour;
}

void MeshLayer::DrawShapeFill(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch,
                              MeshShapeDrawing& drawing, const MeshEditorShape& editor, K_ShapeStyle* const* previews,
                              int32_t previewCount)
{
    K_Shape* shape = drawing.shape;
    const float h = drawing.docHeight;
    const float s = drawing.strokeScale;
    // Noise sizes are fractions of the document height, turned into pixels here. The scale is kept
    // at 1 or more: a height of 720 with a scale of 0.0005 gives 0.36, which would round to 0.
    // Noise that is not animated passes 0 in place of the frame, so its pattern does not depend on
    // the time.
    if (drawing.noisyShapes)
        graphics->SetEdgeNoise(RoundHalfAway(h * drawing.noiseAmp * s),
                               std::max(1, RoundHalfAway(h * drawing.noiseScale * s)),
                               drawing.animatedNoise ? curFrame : 0);
    rgb_color colour = EditorColour(drawing.fillColor, editor, editor.seeThroughFill);
    int32_t fillMode = ContextFillMode(fShapeFillMode, graphics->fMaskLevel > 0);
    // The highlight takes precedence over the checker mode and ignores masking, laying the fill
    // colour over the shape at about a quarter of full opacity.
    if (editor.highlight) {
        fillMode = 1;
        colour.a = kHighlightAlpha;
    } else if (editor.checker) {
        fillMode = 2;
    }
    graphics->SetFillMode(fillMode);
    graphics->SetColor(colour);

    const bool savedTracking = graphics->fTrackBounds;
    // Two separate extents are gathered: the context tracks drawn pixels for the rectangle to
    // clear and render, while drawing.bounds collects curve control points for the effects.
    if (previews) {
        graphics->ResetDrawnBounds();
        graphics->fTrackBounds = true;
        drawing.bounds.Reset();
    }
    bool profiled = false;
    graphics->BeginShape();
    QV_Vector2 points[4];
    for (int32_t e = 0; e < shape->GetNumEdges(); ++e) {
        int32_t segment = 0;
        K_Curve* curve = EdgeCurve(shape, e, segment);
        // Loose edges and marked segments take no part in the fill outline, nor in the bounds.
        if (!curve || (shape->fEdgeFlags[e] & K_Shape::EDGE_LOOSE) || curve->IsSegmentMarked(segment))
            continue;
        if (curve->fProfileCurve) {
            float s0 = 0.0f, s1 = 0.0f;
            curve->GetSegmentRange(segment, s0, s1);
            graphics->AddCurveSegmentEdges(curve, curve->fProfileCurve, curve->fProfileRepeat, s0, s1);
            profiled = true;
        } else {
            curve->CalcControlPoints(segment, points, false);
            graphics->AddBezier(points[0], points[1], points[2], points[3]);
        }
        if (previews) {
            // Reuses the points array, so it has to come after AddBezier has taken the drawing
            // positions.
            curve->CalcControlPointsAtFrame(segment, points, curFrame, false);
            for (const QV_Vector2& point : points)
                drawing.bounds.Include(point);
        }
    }
    QV_Rect rect;
    if (previews) {
        drawing.bounds.ScaleAboutCentre(drawing.boundsFactor * (profiled ? 2.0f : 1.0f));
        rect = PreviewRect(graphics, 1.0f);
        // The clear has to fall between adding the edges, which supplies the tracked extent, and
        // EndShape. After EndShape it would wipe the alpha of the fill just drawn.
        ClearTargetAlpha(graphics, rect);
    }
    graphics->EndShape();
    // Switched off once the shape is finished, so that noise does not spread to whatever this
    // context draws next.
    graphics->fEdgeNoise = false;
    if (previews) {
        RenderPreviews(previews, previewCount, graphics, rect, drawing.bounds, scratch, doc, this, s, shape);
        // Tracking was changed only for previews, so it is restored only here.
        graphics->fTrackBounds = savedTracking;
    }
}

void MeshLayer::DrawShapeStroke(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch,
                                MeshShapeDrawing& drawing, const MeshEditorShape& editor,
                                K_ShapeStyle* const* previews, int32_t previewCount)
{
    K_Shape* shape = drawing.shape;
    const float h = drawing.docHeight;
    const float s = drawing.strokeScale;
    const bool hasMaskLevels = graphics->fMaskLevel > 0;
    int32_t fillMode = ContextFillMode(fShapeFillMode, hasMaskLevels);
    // Strokes of a masking layer that leaves its lines out of the mask add nothing to it.
    const int32_t mode = MaskingIn(graphics);
    const bool addsMask =
        mode == MM_ADD_MASK || mode == MM_ADD_MASK_INVIS || mode == MM_CLEAR_ADD_MASK || mode == MM_CLEAR_ADD_MASK_INVIS;
    // Replaces a mode such as 12 with 17 when there are mask levels, or with the plain 1 when
    // there are none. A layer already drawing with 1 needs no change.
    if (fExcludeLinesFromMask && fShapeFillMode != 1 && addsMask)
        fillMode = hasMaskLevels ? 17 : 1;
    rgb_color colour = EditorColour(drawing.lineColor, editor, editor.seeThroughLine);
    // A brushed stroke keeps the checker mode in the highlight pass too, as the flat translucent
    // colour is used only for plain lines. Outside mode 1 checker is false, so the stroke keeps
    // its normal colour and mode.
    if (editor.checker && editor.highlight && !drawing.brush) {
        fillMode = 1;
        colour.a = kHighlightAlpha;
    } else if (editor.checker) {
        fillMode = 2;
    }
    // The width is cut to whole pixels twice, before and after scaling. With a height of 480, a
    // line width of 0.01 and a scale of 1.5, 4.8 becomes 4 and the pen is 6. The minimum of 1
    // applies before the scale.
    const int32_t b = std::max(1, static_cast<int32_t>(h * drawing.lineWidth));
    graphics->SetPenWidth(static_cast<float>(static_cast<int32_t>(b * s)));
    graphics->SetColor(colour);
    graphics->SetFillMode(fillMode);

    // The same drawing object has already been through the fill, so its bounds and stroke settings
    // are reset before StrokeSegment uses them.
    drawing.extraSketchy = false;
    drawing.brushVary = false;
    drawing.profileWidthFactor = 2.0f;
    // Without render settings, variable line widths stay in effect.
    drawing.constantWidth = editor.settings && !editor.settings->fVariableLineWidths;
    drawing.bounds.Reset();
    drawing.profiledOrBrushed = false;

    const bool savedTracking = graphics->fTrackBounds;
    QV_Rect rect;
    // A separate pass is needed because the area must be cleared before the first segment is
    // stroked, yet its size depends on all of them.
    if (previews) {
        // The segments' extent in pixels and the widest end, before anything is stroked.
        graphics->ResetDrawnBounds();
        graphics->fTrackBounds = true;
        float widestEnd = 0.0f;
        QV_Vector2 points[4];
        for (int32_t e = 0; e < shape->GetNumEdges(); ++e) {
            int32_t segment = 0;
            K_Curve* curve = EdgeCurve(shape, e, segment);
            if (!curve || !curve->IsSegmentOn(segment) || curve->IsSegmentMarked(segment))
                continue;
            curve->CalcControlPoints(segment, points, false);
            for (const QV_Vector2& point : points) {
                QV_Point pixel;
                // Points that cannot be projected to the screen are left out of the extent.
                if (graphics->WorldToScreen(point, pixel))
                    graphics->TrackDrawnPoint(static_cast<float>(pixel.x), static_cast<float>(pixel.y), 0.0f);
            }
            // Both ends start at the shape's line width, which GetSegmentWidths may then replace.
            float w0 = drawing.lineWidth, w1 = drawing.lineWidth;
            curve->GetSegmentWidths(segment, w0, w1, drawing.lineWidth);
            widestEnd = std::max(widestEnd, std::max(w0, w1));
        }
        // The margin is the full widest width in pixels, more than the half that a stroke reaches
        // to either side of its path. A width of 0.01 at height 480 and scale 1 gives 4.8.
        rect = PreviewRect(graphics, widestEnd * s * h);
        ClearTargetAlpha(graphics, rect);
    }

    QV_PixelBuffer brushImage;
    if (drawing.brush) {
        editor.brushImage->GetPixelBuffer(brushImage);
        // The context is given the address of a local buffer, so the texture must be unset before
        // this method returns.
        graphics->SetTexture(&brushImage);
    }
    if (drawing.noisyLines)
        graphics->SetEdgeNoise(RoundHalfAway(h * drawing.noiseAmp * s),
                               std::max(1, RoundHalfAway(h * drawing.noiseScale * s)),
                               drawing.animatedNoise ? curFrame : 0);
    float widest = 0.0f;
    const bool measure = previews != nullptr || drawing.brush != nullptr;
    for (int32_t e = 0; e < shape->GetNumEdges(); ++e)
        widest = std::max(widest, StrokeSegment(graphics, drawing, measure, e, 0));
    // The pen, noise, texture and fill mode are put back so that the next shape and the overlay do
    // not inherit this stroke's settings.
    graphics->SetPenWidth(1.0f);
    graphics->fEdgeNoise = false;
    if (drawing.brush)
        graphics->SetTexture(nullptr);
    graphics->SetFillMode(ContextFillMode(fShapeFillMode, hasMaskLevels));

    if (previews) {
        // The bounds so far follow the path of the line, so half the widest stroke is added on
        // every side. This comes before the scaling, which then enlarges the stroke's width along
        // with the path.
        drawing.bounds.Grow(widest * 0.5f, widest * 0.5f, widest * 0.5f);
        drawing.bounds.ScaleAboutCentre(drawing.boundsFactor * (drawing.profiledOrBrushed ? 2.0f : 1.0f));
        RenderPreviews(previews, previewCount, graphics, rect, drawing.bounds, scratch, doc, this, s, shape);
        graphics->fTrackBounds = savedTracking;
    }
}
