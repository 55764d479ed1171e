// The vector layer's render passes: a shape's fill and stroke, drawn straight onto the frame or
// into the scratch buffer, and the finishing of a buffered pass (colour, shape effects,
// opacity, texture) before it is composited.
//
// A buffered pass draws opaque white; the red channel of the scratch buffer is then the
// coverage, which finishing turns into alpha under the pass colour.
#include <algorithm>
#include <cmath>

#include "framework/core/values/qv_crandom.h"
#include "framework/core/values/valuenoise.h"
#include "framework/graphics/filters/imagealpha.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/filters/imagefinish.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/images/pixelfill.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/document/kavorenderstyle.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/draw/xgraphics.h"
#include "lib_kavo/styles/k_brush.h"
#include "lib_kavo/styles/k_shapestyle.h"
#include "lib_kavo/styles/k_style.h"
#include "lib_kavo/styles/ss_crayon.h"
#include "platform/system/platform_file.h"

namespace {

// FinishPass compares these with StyleType() to find the effects whose bounds need enlarging, so
// they must agree with the values the style classes return.
constexpr int32_t kGradient2Type = 9;
constexpr int32_t kTexture2Type = 10;
constexpr int32_t kLeastPixelMargin = 4;

int32_t RoundHalfAway(double value)
{
    return static_cast<int32_t>(value < 0.0 ? std::ceil(value - 0.5) : std::floor(value + 0.5));
}

void IncludeControlPoints(QV_BoundingBox& bounds, const QV_Vector2 points[4])
{
    // A Bezier curve lies within the hull of its control points, so including the four points
    // bounds the curve without walking along it. The stroke's thickness is not covered and is
    // added by StrokeShape.
    for (int32_t i = 0; i < 4; ++i)
        bounds.Include(points[i]);
}

// The effects of the pass in the order they run: first inherited, second inherited, own style.
int32_t PassEffects(const MeshShapeDrawing& drawing, bool fillPass, K_ShapeStyle* effects[9])
{
    // Three styles give at most six fill effects or three line effects, so the nine slots are
    // enough. The pointers are borrowed from the styles and must not be freed.
    int32_t count = 0;
    for (const K_Style* style : drawing.styles) {
        if (!style)
            continue;
        if (fillPass) {
            if (drawing.hasFill && style->fFillEffect1)
                effects[count++] = style->fFillEffect1;
            if (drawing.hasFill && style->fFillEffect2)
                effects[count++] = style->fFillEffect2;
        } else if (drawing.shape->fHasOutline && style->fLineEffect) {
            effects[count++] = style->fLineEffect;
        }
    }
    return count;
}

void ScaleAlpha(const QV_PixelBuffer& buffer, int32_t alpha)
{
    for (int32_t y = 0; y < buffer.height; ++y) {
        // The alpha is the fourth byte of a pixel, so the buffer must have 32 bits per pixel.
        // Adding 127 rounds to the nearest value: 255 scaled by 200 gives 51127 / 255 = 200, and
        // an alpha of 255 leaves every pixel as it was.
        uint8_t* pixel = buffer.Row(y) + 3;
        for (int32_t x = 0; x < buffer.width; ++x, pixel += 4)
            *pixel = static_cast<uint8_t>((*pixel * alpha + 127) / 255);
    }
}

} // namespace

K_Curve* MeshLayer::EdgeCurve(K_Shape* shape, int32_t edge, int32_t& segment) const
{
    // Checks the edge, curve and segment indices in turn and returns null when one does not lead
    // to a real segment, so callers have to test the result. For an edge out of range, segment is
    // left untouched, which is why callers set it beforehand.
    if (edge < 0 || edge >= shape->GetNumEdges())
        return nullptr;
    const int32_t curveIndex = shape->fEdgeCurveIDs[edge];
    segment = shape->fEdgeSegmentIDs[edge];
    if (curveIndex < 0 || curveIndex >= fMesh.GetNumCurves())
        return nullptr;
    K_Curve* curve = fMesh.GetCurve(curveIndex);
    if (!curve || segment < 0 || segment >= curve->GetNumSegments())
        return nullptr;
    return curve;
}

void MeshLayer::RenderShapeItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels,
                                const QV_PixelBuffer& scratch, MeshShapeDrawing& drawing, RenderSettings& settings)
{
    K_Shape* shape = drawing.shape;
    // The render style may switch the fill off on the shape itself, which belongs to the
    // document's mesh. The flag is put back at the end, so a return added in between would lose
    // the shape's fill.
    const bool savedHasFill = shape->fHasFill;
    const KavoRenderStyle* style = settings.fRenderStyle;
    if (style && style->fFillStyle == RS_FILL_NONE)
        shape->fHasFill = false;
    drawing.boundsFactor = ShapeHasBoneBoundPoint(shape) ? 2.0f : 1.25f;
    // The range test relies on the four crayon-like fill styles standing next to each other in the
    // enumeration, with crayon first and chalk last.
    const bool crayonFill = style && style->fFillStyle >= RS_FILL_CRAYON && style->fFillStyle <= RS_FILL_CHALK;

    QV_Matrix placement;
    GetLayerTransform(LocalFrame(), placement, doc);
    // The render style may add a brush or translucency after the first look, which then
    // sends the shape through the buffer after all.
    bool direct = false;
    XGraphics* context = nullptr;
    XGraphics* aux = settings.AuxGraphicsFor(graphics);
    drawing.patchPass = PatchPass(graphics);
    // The first attempt may choose the direct context, the second never does. A plain opaque shape
    // under the pen style passes the first look, then gets a line alpha of 200, fails the second
    // look and is set up again on the buffered context.
    for (int32_t attempt = 0; attempt < 2; ++attempt) {
        // Set before the style steps, because ApplyRenderStyle and CanDrawDirect both read it.
        drawing.hasFill = shape->fHasFill;
        ResolveShapeStyle(shape, drawing);
        // A crayon belongs to one attempt; one left over would make CanDrawDirect refuse the
        // shape, whatever its style says now.
        delete drawing.crayon;
        drawing.crayon = nullptr;
        direct = attempt == 0 && aux && CanDrawDirect(drawing, settings, fFillTexture)
            && !(crayonFill && drawing.hasFill);
        context = direct ? aux : graphics;
        context->Push();
        context->ApplyMatrix(placement);
        // The scales are read from the context's matrix, so this follows ApplyMatrix, and it is
        // repeated per attempt because the two contexts can differ in scale.
        ComputeDrawingScales(doc, context, style, drawing);
        if (style)
            ApplyRenderStyle(doc, *style, drawing);
        if (!direct || CanDrawDirect(drawing, settings, fFillTexture))
            break;
        // Undoes the push of the abandoned attempt. The attempt that leaves the loop keeps its
        // push, which is matched after the passes.
        context->Pop();
    }
    drawing.buffered = !direct;

    if (drawing.hasFill) {
        // The fill goes first so that the line lies over it. Each pass is finished on its own,
        // since the two have separate colours, effects and textures.
        RenderPass(doc, context, pixels, scratch, drawing, settings, true);
        if (drawing.lineWidth > 1e-6f)
            RenderPass(doc, context, pixels, scratch, drawing, settings, false);
    } else {
        RenderPass(doc, context, pixels, scratch, drawing, settings, false);
    }
    context->Pop();
    shape->fHasFill = savedHasFill;
}

void MeshLayer::RenderPass(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels,
                           const QV_PixelBuffer& scratch, MeshShapeDrawing& drawing, RenderSettings& settings,
                           bool fillPass)
{
    // Points the context at the right surface, draws one pass with its bounds tracked and, for a
    // buffered pass, hands the result to FinishPass. The context is shared between passes, so
    // target, tracking and block marks are saved here and put back.
    const QV_PixelBuffer savedTarget = graphics->fTarget;
    if (drawing.buffered) {
        // If the scratch buffer cannot become the target, the pass is skipped and the former
        // target restored, so that nothing is drawn onto the wrong surface.
        if (graphics->SetTarget(&scratch) != 0) {
            graphics->SetTarget(&savedTarget);
            return;
        }
        // Mostly only the box the last passes wrote needs clearing.
        graphics->fDrawing.fScratchBounds.Clear(scratch);
        graphics->fDrawing.fScratchBlocks.Start(scratch);
        // White gives full coverage in the red channel. A direct pass has no finishing step, so it
        // must draw in its real colour from the start.
        graphics->SetColor(rgb_color{255, 255, 255, 255});
    } else {
        graphics->SetColor(fillPass ? drawing.fillColor : drawing.lineColor);
    }
    const bool savedTracking = graphics->fTrackBounds;
    // FinishPass builds its rectangle from these bounds, so they must hold this pass alone; those
    // left by the fill would enlarge the stroke's rectangle.
    graphics->ResetDrawnBounds();
    graphics->fTrackBounds = true;
    drawing.bounds.Reset();
    drawing.profiledOrBrushed = false;
    WrittenBlocks* const savedBlocks = graphics->fWrittenBlocks;
    // A textured context stamps through writers that keep no marks. The marks pay where the
    // pass goes into the layer's own image, which keeps marks in turn for the blend onto the
    // frame; onto the frame a shape's box is read as it comes.
    if (drawing.buffered && graphics->Texture().pixels == nullptr
        && graphics->fDrawing.fLayerBounds.Marks(this, pixels))
        graphics->fWrittenBlocks = &graphics->fDrawing.fScratchBlocks;
    else
        graphics->fDrawing.fScratchBlocks.Invalidate();
    // A patch layer drawing this layer asks for one of the two passes at a time.
    if (fillPass && drawing.patchPass != 1)
        FillShape(graphics, drawing, settings);
    else if (!fillPass && drawing.patchPass != 0 && drawing.lineWidth > 1e-6f)
        StrokeShape(graphics, drawing, settings);
    // The marks and the tracking stop before finishing, so what the effects draw through the
    // context is not counted as part of the shape.
    graphics->fWrittenBlocks = savedBlocks;
    graphics->fTrackBounds = savedTracking;
    if (drawing.buffered) {
        // The frame is the target again before finishing, because FinishPass compares the
        // context's size with the frame and restores whatever target it finds.
        graphics->SetTarget(&savedTarget);
        FinishPass(doc, graphics, pixels, scratch, drawing, settings, fillPass);
    }
}

void MeshLayer::FillShape(XGraphics* graphics, MeshShapeDrawing& drawing, const RenderSettings& settings)
{
    K_Shape* shape = drawing.shape;
    // A profiled edge among several curves would leave anti-aliasing seams in the fill.
    bool antialiasOff = false;
    if (graphics->fAntialiasedShapes && shape->GetNumEdges() > 0) {
        bool severalCurves = false;
        bool profiled = false;
        for (int32_t e = 0; e < shape->GetNumEdges(); ++e) {
            // Comparing each edge with the first is enough: if no edge differs from the first,
            // they all share one curve.
            severalCurves = severalCurves || shape->fEdgeCurveIDs[e] != shape->fEdgeCurveIDs[0];
            int32_t segment = 0;
            K_Curve* curve = EdgeCurve(shape, e, segment);
            profiled = profiled || (curve && curve->fProfileCurve);
        }
        if (severalCurves && profiled) {
            graphics->SetAntialiasedShapes(false);
            antialiasOff = true;
        }
    }
    const float h = drawing.docHeight;
    const float s = drawing.strokeScale;
    // The noise settings become pixels. With h of 1000, s of 1 and an amplitude of 0.0123, the
    // edge moves by 12; the noise scale is held at 1 or more so that it cannot round down to 0.
    if (drawing.noisyShapes)
        graphics->SetEdgeNoise(RoundHalfAway(h * drawing.noiseAmp * s),
                               std::max(1, RoundHalfAway(h * drawing.noiseScale * s)),
                               drawing.animatedNoise ? curFrame : 0);
    // The first shape has no earlier neighbour. For the others the seams are stroked before
    // BeginShape, with the pass colour and the edge noise already set, and so lie under the fill.
    if (drawing.index >= 1)
        StrokeSeams(graphics, drawing);

    graphics->BeginShape();
    QV_Vector2 points[4];
    for (int32_t e = 0; e < shape->GetNumEdges(); ++e) {
        int32_t segment = 0;
        K_Curve* curve = EdgeCurve(shape, e, segment);
        // Loose edges and marked segments take no part in the outline of the fill, though
        // StrokeShape does not test for either.
        if (!curve || (shape->fEdgeFlags[e] & K_Shape::EDGE_LOOSE) || curve->IsSegmentMarked(segment))
            continue;
        if (curve->fProfileCurve) {
            float s0 = 0.0f, s1 = 0.0f;
            curve->GetSegmentRange(segment, s0, s1);
            // A profiled edge follows the profile's shape instead of the plain segment, so its
            // part of the whole curve is passed along. The flag later makes FinishPass enlarge the
            // bounds and avoid the route that relies on block marks.
            graphics->AddCurveSegmentEdges(curve, curve->fProfileCurve, curve->fProfileRepeat, s0, s1);
            drawing.profiledOrBrushed = true;
        } else {
            curve->CalcControlPoints(segment, points, false);
            graphics->AddBezier(points[0], points[1], points[2], points[3]);
        }
        // These bounds serve the effects, so they are skipped when effects are off. The points are
        // computed again for the current frame, after the segment itself has been added, because
        // the same array is reused.
        if (settings.fShapeEffects) {
            curve->CalcControlPointsAtFrame(segment, points, curFrame, false);
            IncludeControlPoints(drawing.bounds, points);
        }
    }
    graphics->EndShape();
    // The noise is a setting of the context and would otherwise carry over into whatever is drawn
    // next.
    graphics->fEdgeNoise = false;
    if (antialiasOff)
        graphics->SetAntialiasedShapes(true);
}

// The edges this shape shares with an earlier filled shape are stroked a little wider first, so
// that no background shows along the seam between the two fills.
void MeshLayer::StrokeSeams(XGraphics* graphics, MeshShapeDrawing& drawing)
{
    K_Shape* shape = drawing.shape;
    // Items come in rising order within one drawing, each extending the index by the shapes
    // before it; an item already covered is drawn again and the index is built afresh.
    if (fSeamIndex.Covered() >= drawing.index)
        fSeamIndex.Clear();
    // For item 3 the index holds the segments of shapes 0 to 2. Adding just the new shapes each
    // time keeps a whole drawing from scanning all earlier shapes again for every item.
    fSeamIndex.Extend(fMesh, drawing.index);
    QV_Vector2 points[4];
    for (int32_t e = 0; e < shape->GetNumEdges(); ++e) {
        int32_t segment = 0;
        K_Curve* curve = EdgeCurve(shape, e, segment);
        if (!curve || curve->IsSegmentMarked(segment))
            continue;
        // A negative result means that no earlier shape holds this segment, so there is no seam to
        // cover.
        if (fSeamIndex.FirstHolder(shape->fEdgeCurveIDs[e], segment) < 0)
            continue;
        if (curve->fProfileCurve) {
            float s0 = 0.0f, s1 = 0.0f;
            curve->GetSegmentRange(segment, s0, s1);
            drawing.profiledOrBrushed = true;
            graphics->SetPenWidth(2.0f);
            graphics->DrawProfiledCurve(curve, curve->fProfileCurve, curve->fProfileRepeat, s0, s1);
            graphics->SetPenWidth(1.0f);
        } else {
            curve->CalcControlPoints(segment, points, false);
            // The width is a fixed 1.75 over the whole segment, independent of the shape's line
            // width and of the curve's exposure, since the seam belongs to the fill.
            graphics->StrokeBezier(points[0], points[1], points[2], points[3], 1.75f, 1.75f, 0.0f, 1.0f);
        }
    }
}

void MeshLayer::StrokeShape(XGraphics* graphics, MeshShapeDrawing& drawing, const RenderSettings& settings)
{
    K_Shape* shape = drawing.shape;
    const float h = drawing.docHeight;
    const float s = drawing.strokeScale;
    // The width is rounded to at least one document pixel before scaling. With h of 1000, a line
    // width of 0.0104 and s of 1.5, b is 10 and the pen is 15 wide.
    const int32_t b = std::max(1, RoundHalfAway(h * drawing.lineWidth));
    graphics->SetPenWidth(static_cast<float>(RoundHalfAway(s * b)));

    // Declared outside the branch because the context is given its address as a texture, so it has
    // to live until the texture is taken off after the last pass.
    QV_PixelBuffer brushImage;
    // Brushes are stamped when shape effects are on; with effects off, the same stroke is drawn as
    // a plain line.
    const bool stamping = settings.fShapeEffects && drawing.brush;
    if (stamping) {
        // The white mask, never the shared tint image, which the user-interface thread
        // recolours while renders run; finishing gives the stroke its colour.
        const bool ownColours = drawing.brushIsColor && !drawing.brushRecolour;
        (ownColours ? drawing.brush->fImage : drawing.brush->fMaskImage).GetPixelBuffer(brushImage);
        graphics->SetTexture(&brushImage);
    }
    float widest = 0.0f;
    const std::vector<int32_t> seeds = StrokePassSeeds(drawing, curFrame);
    // Each pass traces the whole outline again with another noise seed, which is what makes the
    // extra lines wander apart. Without noisy lines there is a single pass.
    for (int32_t pass = 0; pass < static_cast<int32_t>(seeds.size()); ++pass) {
        if (drawing.noisyLines)
            graphics->SetEdgeNoise(RoundHalfAway(h * drawing.noiseAmp * s),
                                   std::max(1, RoundHalfAway(h * drawing.noiseScale * s)), seeds[pass]);
        for (int32_t e = 0; e < shape->GetNumEdges(); ++e)
            widest = std::max(widest, StrokeSegment(graphics, drawing, settings.fShapeEffects, e, pass));
        graphics->SetPenWidth(1.0f);
        graphics->fEdgeNoise = false;
    }
    if (stamping)
        graphics->SetTexture(nullptr);
    // The bounds gathered so far come from control points, which have no thickness. Growing them
    // by the full widest width more than covers the half that lies on each side of the curve.
    drawing.bounds.Grow(widest, widest, widest);
}

// Circular caps put dots where a stroke visibly ends: at an end not continued by the shape's
// stroke of the neighbouring segment, and where the exposure cuts the segment.
float MeshLayer::StrokeSegment(XGraphics* graphics, MeshShapeDrawing& drawing, bool shapeEffects, int32_t edge,
                               int32_t pass)
{
    K_Shape* shape = drawing.shape;
    int32_t segment = 0;
    K_Curve* curve = EdgeCurve(shape, edge, segment);
    // A segment that is missing, switched off, dropped or outside the exposure returns 0, which
    // leaves the caller's widest value as it was.
    if (!curve || !curve->IsSegmentOn(segment))
        return 0.0f;
    QV_Vector2 points[4];
    curve->CalcControlPoints(segment, points, false);
    float w0 = drawing.lineWidth, w1 = drawing.lineWidth;
    if (!drawing.constantWidth) {
        curve->GetSegmentWidths(segment, w0, w1, drawing.lineWidth);
        // A negative width means that the segment end has none of its own, so the shape's line
        // width is used there.
        w0 = w0 < 0.0f ? drawing.lineWidth : w0;
        w1 = w1 < 0.0f ? drawing.lineWidth : w1;
    }
    if (drawing.noisyLines && drawing.extraSketchy) {
        const int32_t frame = drawing.animatedNoise ? curFrame : 0;
        if (SketchyDropsSegment(drawing.extraLines, frame, pass, edge, drawing.index))
            return 0.0f;
        const float sp = static_cast<float>(frame + pass);
        const float frequency = drawing.noiseScale != 0.0f ? 1.0f / drawing.noiseScale : 1.0f;
        // The factor depends on the end point's position and on the frame and pass, not on the
        // segment. Two segments meeting at a point thus get the same factor there, and the line
        // does not jump in width.
        w0 *= 0.5f + ValueNoise(points[0].x + sp, points[0].y + sp, sp * 1234.0f, 1.0f, frequency);
        w1 *= 0.5f + ValueNoise(points[3].x + sp, points[3].y + sp, sp * 1234.0f, 1.0f, frequency);
        // The noise can fall below -0.5 and turn the factor negative, so the width is stopped at
        // zero.
        w0 = std::max(w0, 0.0f);
        w1 = std::max(w1, 0.0f);
    }

    K_Curve* profile = curve->fProfileCurve;
    const float h = drawing.docHeight;
    float p0 = 0.0f, p1 = 0.0f;
    if (!profile || drawing.brush) {
        // Compensation reads the scale at each end of the segment, so a matrix that scales
        // unevenly over the frame can give the two ends different widths. Otherwise one scale
        // serves the whole drawing.
        if (drawing.compensateStrokes) {
            p0 = w0 * h * graphics->CurrentScale(false, points[0].x, points[0].y) * drawing.targetRatio;
            p1 = w1 * h * graphics->CurrentScale(false, points[3].x, points[3].y) * drawing.targetRatio;
        } else {
            p0 = w0 * h * drawing.strokeScale;
            p1 = w1 * h * drawing.strokeScale;
        }
    } else {
        // Profiled strokes use their own width factor and the target's height. Without
        // compensation each end is divided by the scale found there, unless that scale is 0 or
        // less.
        const float ratio = drawing.profileWidthFactor * static_cast<float>(graphics->Height()) / h;
        p0 = w0 * ratio;
        p1 = w1 * ratio;
        if (!drawing.compensateStrokes) {
            const float k0 = graphics->CurrentScale(false, points[0].x, points[0].y);
            const float k1 = graphics->CurrentScale(false, points[3].x, points[3].y);
            p0 = k0 > 0.0f ? p0 / k0 : p0;
            p1 = k1 > 0.0f ? p1 / k1 : p1;
        }
    }

    const float a = curve->fStartPercent.Value();
    const float b = curve->fEndPercent.Value();
    float s0 = 0.0f, s1 = 1.0f;
    curve->GetSegmentRange(segment, s0, s1);
    float t0 = 0.0f, t1 = 0.0f;
    ExposureRange(a, b, s0, s1, profile != nullptr, t0, t1);
    // Written in the negative so that equal ends, a reversed range and a value that is not a
    // number are all turned away.
    if (!(t1 > t0))
        return 0.0f;

    const int32_t savedSteps = graphics->fMaxCurveSegments;
    if (shapeEffects && drawing.brush) {
        // The step limit is raised for stamping along the curve and brought back afterwards, since
        // it belongs to the shared context.
        graphics->fMaxCurveSegments = 2048;
        // The seed comes from the item and edge, such as 5 for item 2 and edge 3, and not from the
        // frame, so each edge repeats its stamps from frame to frame.
        if (!drawing.brushVary)
            graphics->Random().Seed(static_cast<uint32_t>(drawing.index + edge));
        // This call takes the profile before the curve, while StrokeCurveSegment below takes them
        // the other way round.
        if (profile)
            graphics->StampBrushAlongCurve(profile, curve, curve->fProfileRepeat, s0, s1, p0, p1, drawing.brushAlign,
                                           drawing.brushJitter, drawing.brushSpacing, t0, t1);
        else
            graphics->StampBrush(points, p0, p1, drawing.brushAlign, drawing.brushJitter, drawing.brushSpacing, t0,
                                 t1);
        graphics->fMaxCurveSegments = std::max(savedSteps, 2);
        drawing.profiledOrBrushed = true;
    } else if (profile) {
        graphics->StrokeCurveSegment(curve, profile, curve->fProfileRepeat, s0, s1, p0, p1, t0, t1);
        drawing.profiledOrBrushed = true;
    } else {
        const bool partlyExposed = a > 1e-6f || b < 0.999999f;
        const bool caps = drawing.caps == 1;
        // A partly exposed stroke can end in the middle of the curve, so it is drawn with five
        // times as many steps to bring its end closer to the dot placed at exactly that point.
        if (caps && partlyExposed)
            graphics->fMaxCurveSegments = std::max(savedSteps * 5, 2);
        graphics->StrokeBezier(points[0], points[1], points[2], points[3], p0, p1, t0, t1);
        graphics->fMaxCurveSegments = savedSteps;
        if (caps) {
            const int32_t segments = curve->GetNumSegments();
            const int32_t curveIndex = shape->fEdgeCurveIDs[edge];
            // On a closed curve of four segments, the one before segment 0 is (-1 + 4) % 4 = 3.
            // With one segment the wrap leads back to the segment itself, which does not count as
            // a neighbour, so its ends still get dots.
            auto strokes = [&](int32_t other) {
                if (curve->fClosed)
                    other = (other + segments) % segments;
                return other >= 0 && other < segments && other != segment && curve->IsSegmentOn(other) &&
                       shape->ContainsEdge(curveIndex, other);
            };
            auto dotAt = [&](float t) {
                // The dot's width runs smoothly from p0 to p1 instead of in a straight line: a
                // quarter of the way along it has covered 0.156 of the difference, and halfway
                // exactly half.
                const float smooth = 3.0f * t * t - 2.0f * t * t * t;
                graphics->FillDotOnBezier(points[0], points[1], points[2], points[3], t, p0 + (p1 - p0) * smooth);
            };
            // When the exposure starts right at a segment's beginning, the neighbour before it is
            // switched on but shows nothing, so the end needs its dot all the same. The same holds
            // for the far end.
            const bool exposureStart = partlyExposed && std::fabs(a - s0) <= 1e-6f;
            const bool exposureEnd = partlyExposed && std::fabs(b - s1) <= 1e-6f;
            if (t0 <= 0.0f && (!strokes(segment - 1) || exposureStart))
                graphics->FillDot(p0, points[0].x, points[0].y);
            else if (t0 > 0.0f && t0 < 1.0f)
                dotAt(t0);
            if (t1 >= 1.0f && (!strokes(segment + 1) || exposureEnd))
                graphics->FillDot(p1, points[3].x, points[3].y);
            else if (t1 > 0.0f && t1 < 1.0f)
                dotAt(t1);
        }
    }
    if (shapeEffects) {
        curve->CalcControlPointsAtFrame(segment, points, curFrame, false);
        IncludeControlPoints(drawing.bounds, points);
    }
    return std::max(w0, w1);
}

const QV_BaseImage* MeshLayer::TextureMask(bool fillPass)
{
    // The mask is decoded on first use and then kept in the layer, which owns it. A later call
    // returns it without comparing the path, so code that changes the path must also free the
    // image.
    const QV_Path& path = fillPass ? fFillTexture : fLineTexture;
    QV_BaseImage& mask = fillPass ? fFillTextureImage : fLineTextureImage;
    if (path.Length() == 0)
        return nullptr;
    if (mask.Width() > 0)
        return &mask;
    // The path comes from the document: nothing but a regular file is decoded.
    if (!Platform::IsReadableRegularFile(path.Buffer()))
        return nullptr;
    QV_BaseImage decoded;
    // The tests run from left to right, so the mask is allocated just when decoding gave an image
    // with a width. After a failure the mask is freed, and the next call tries again.
    if (LoadImageFile(path.Buffer(), decoded, 0, false) != 0 || decoded.Width() <= 0 ||
        mask.Allocate(decoded.Width(), decoded.Height(), 8) != 0) {
        mask.Free();
        return nullptr;
    }
    const QV_PixelBuffer source = BufferOf(decoded);
    const QV_PixelBuffer grey = BufferOf(mask);
    // The red channel alone becomes the mask value, so in a coloured texture green and blue have
    // no influence.
    for (int32_t y = 0; y < source.height; ++y) {
        uint8_t* out = grey.Row(y);
        for (int32_t x = 0; x < source.width; ++x)
            out[x] = GetImagePixel(source, x, y).r;
    }
    return &mask;
}

void MeshLayer::FinishPass(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels,
                           const QV_PixelBuffer& scratch, MeshShapeDrawing& drawing, RenderSettings& settings,
                           bool fillPass)
{
    K_ShapeStyle* effects[9];
    const int32_t effectCount = PassEffects(drawing, fillPass, effects);
    int32_t margin = kLeastPixelMargin;
    // Works out how far the effects reach beyond the shape. A total extent of 0.02 with a document
    // height of 1000 and a scale of 1 gives a margin of 20 pixels; without effects the least
    // margin of 4 applies.
    if (settings.fShapeEffects) {
        float extent = 0.0f;
        bool stretched = false;
        for (int32_t i = 0; i < effectCount; ++i) {
            extent += effects[i]->Extent();
            const int32_t type = effects[i]->StyleType();
            stretched = stretched || type == kGradient2Type || type == kTexture2Type;
        }
        if (fillPass && drawing.crayon)
            extent += drawing.crayon->Extent();
        // Scaling comes before growing, because the extent is an absolute distance and must not be
        // multiplied by the factor.
        if (stretched)
            drawing.bounds.ScaleAboutCentre(drawing.boundsFactor);
        if (drawing.profiledOrBrushed)
            drawing.bounds.ScaleAboutCentre(2.0f);
        drawing.bounds.Grow(extent, extent, 0.0f);
        margin = std::max(kLeastPixelMargin, RoundHalfAway(extent * drawing.docHeight * drawing.strokeScale));
    }
    ScratchBounds& written = graphics->fDrawing.fScratchBounds;
    // The right and bottom edges are inclusive, so an empty rectangle needs them below the left
    // and top.
    const QV_Rect nowhere(0, 0, -1, -1);
    const QV_Graphics::DrawnBounds& drawn = graphics->fDrawnBounds;
    // Stated in the positive and then negated, so that reset bounds and values that are not
    // numbers both count as nothing drawn. The buffer is recorded as untouched, which spares the
    // next pass its clearing.
    if (!(drawn.minX <= drawn.maxX && drawn.minY <= drawn.maxY)) {
        written.Wrote(scratch, nowhere);
        return;
    }
    // Rounding outwards keeps pixels that are partly covered. Bounds from 10.3 to 20.2 with a
    // margin of 4 give 6 to 25.
    QV_Rect rect(static_cast<int32_t>(std::floor(drawn.minX)) - margin,
                 static_cast<int32_t>(std::floor(drawn.minY)) - margin,
                 static_cast<int32_t>(std::ceil(drawn.maxX)) + margin,
                 static_cast<int32_t>(std::ceil(drawn.maxY)) + margin);
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, scratch.width - 1);
    rect.bottom = std::min(rect.bottom, scratch.height - 1);
    if (rect.left > rect.right || rect.top > rect.bottom) {
        written.Wrote(scratch, nowhere);
        return;
    }
    // Recorded before anything below can return, because the pixels are in the buffer already and
    // the next pass has to clear them.
    written.Wrote(scratch, rect);
    QV_PixelBuffer area;
    if (PixelBufferRect(rect.left, rect.top, rect.right, rect.bottom, false, scratch, area) != 0)
        return;

    const rgb_color& color = fillPass ? drawing.fillColor : drawing.lineColor;
    // A brush stamped in its own colours left colour and alpha in the buffer, so the red channel
    // must not be read as coverage for it.
    const bool ownColours = !fillPass && drawing.brush && drawing.brushIsColor && !drawing.brushRecolour;
    const KavoRenderStyle* style = settings.fRenderStyle;
    // A render style that replaces the look of a fill or line also suppresses the shape's own
    // effects. A crayon is excepted, as it is itself the style's effect and has to run.
    const bool styledFill = fillPass && style && style->fFillStyle != RS_FILL_NORMAL && !drawing.crayon;
    const bool styledLine = !fillPass && style && style->fLineStyle != RS_LINE_NORMAL;
    const bool runCrayon = fillPass && drawing.crayon;
    const bool runEffects = settings.fShapeEffects && !styledFill && !styledLine && (runCrayon || effectCount > 0);
    const bool textured = settings.fShapeEffects && (fillPass ? fFillTexture : fLineTexture).Length() > 0;
    const bool subtract = !fillPass && settings.fNoStrokes;
    // A context whose size differs from the frame has a margin around it. With a margin of 100,
    // column 150 of the scratch buffer lands in column 50 of the frame.
    const bool inset = graphics->Width() != pixels.width || graphics->Height() != pixels.height;
    const int32_t offset = inset ? -settings.fMargin : 0;
    LayerImageBounds& layerBounds = graphics->fDrawing.fLayerBounds;
    const QV_Rect placed(rect.left + offset, rect.top + offset, rect.right + offset, rect.bottom + offset);
    if (!ownColours && !runEffects && !textured && !subtract && pixels.depth == 32) {
        // Most passes: colouring, the colour's alpha and compositing in one go. Under the render
        // manager the scratch box is known, and emptied on the way it needs no clearing before
        // the next pass; elsewhere the buffer is left as drawn.
        const bool empty = graphics->fDrawing.Vouched(this);
        // Shapes filled by the anti-aliased sweep alone say which blocks they wrote, and the
        // blocks of the layer's image they reach are marked in turn; profiles, brushes and
        // textures draw through writers of their own.
        const WrittenBlocks& blocks = graphics->fDrawing.fScratchBlocks;
        if (empty && blocks.Valid() && blocks.Covers(scratch) && !drawing.profiledOrBrushed) {
            // The marks are added before Marks is asked for them in the call below, so that the
            // blocks reached by this pass can be recorded while it is composited.
            layerBounds.AddMarked(this, pixels, placed);
            CompositeMarkedCoverage(area, pixels, placed.left, placed.top, color, blocks, rect.left, rect.top,
                                    layerBounds.Marks(this, pixels));
        } else {
            layerBounds.Add(this, pixels, placed);
            CompositeCoverage(area, pixels, placed.left, placed.top, color, empty);
        }
        // The compositing has emptied the rectangle as it went, so the record made above is
        // replaced by an empty one.
        if (empty)
            written.Wrote(scratch, nowhere);
        return;
    }
    layerBounds.Add(this, pixels, placed);
    // Coverage turns into colour and alpha before the effects, because they work on the coloured
    // shape. The colour's own alpha waits until after them.
    if (!ownColours)
        CoverageFromRed(area, color);
    if (runEffects) {
        // The second buffer is kept by the layer from pass to pass and allocated again just when
        // the size of the scratch buffer changes.
        if (fEffectScratch.Width() != scratch.width || fEffectScratch.Height() != scratch.height)
            fEffectScratch.Allocate(scratch.width, scratch.height, 32);
        QV_PixelBuffer effectScratch = BufferOf(fEffectScratch);
        // The image is the part of the buffer over the rectangle; effects that draw through the
        // context may still write anywhere in the buffer.
        QV_PixelBuffer image = area;
        // The recorded rectangle can no longer be relied on once the effects have drawn, so the
        // record is dropped rather than left too small.
        written.Forget();
        // Effects work on the shape through the context, which must draw into the buffer
        // holding it, not onto the frame.
        const QV_PixelBuffer frameTarget = graphics->fTarget;
        if (graphics->SetTarget(&scratch) == 0) {
            // A crayon takes the place of the shape's effects. Without one they run in the order
            // PassEffects gave them, each working on the image left by the one before.
            if (runCrayon) {
                drawing.crayon->Render(graphics, &image, rect, drawing.bounds, &effectScratch, doc, this,
                                       drawing.strokeScale, drawing.shape, true);
            } else {
                for (int32_t i = 0; i < effectCount; ++i)
                    effects[i]->Render(graphics, &image, rect, drawing.bounds, &effectScratch, doc, this,
                                       drawing.strokeScale, drawing.shape, true);
            }
        }
        graphics->SetTarget(&frameTarget);
    }

    // Applied after the effects, so that what they added fades together with the shape.
    if (color.a < 255)
        ScaleAlpha(area, color.a);
    if (settings.fShapeEffects) {
        const QV_BaseImage* mask = TextureMask(fillPass);
        if (mask) {
            // The offset changes from frame to frame, so the texture crawls over the shape.
            const int32_t width = mask->Width(), height = mask->Height();
            // TextureMask returns no mask whose width is 0, so this remainder has a divisor.
            const int32_t x = QV_Rand() % width;
            // The offsets are brought into range twice, because a C++ remainder keeps the sign of
            // the left side: with x of 10, a left edge of 150 and a width of 64, -140 % 64 is -12,
            // and adding 64 gives 52.
            const int32_t y = QV_Rand() % height;
            // The tiling of the whole buffer, seen through the finished rectangle.
            TileAlphaMask(BufferOf(*mask), area, ((x - rect.left) % width + width) % width,
                          ((y - rect.top) % height + height) % height);
        }
    }

    // With fNoStrokes set, a stroke takes alpha away from the frame where it runs instead of
    // painting over it. Fills are composited as usual.
    if (subtract)
        SubtractImageAlpha(area, pixels, placed.left, placed.top);
    else
        CompositeImage(area, pixels, placed.left, placed.top, true);
}
