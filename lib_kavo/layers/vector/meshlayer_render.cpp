// The vector layer's render item: preparing the layer, resolving a shape's styles and the
// document's render style, and deciding whether the shape goes straight onto the frame. The
// passes themselves are in meshlayer_render_passes.cpp.
#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/core/values/hsl_conversion.h"
#include "framework/core/values/valuenoise.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/document/kavorenderstyle.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/draw/xgraphics.h"
#include "lib_kavo/styles/k_brush.h"
#include "lib_kavo/styles/k_style.h"
#include "lib_kavo/styles/ss_crayon.h"

namespace {

// These sizes are fractions of the document height. ApplyRenderStyle divides them by the stroke
// scale before storing them, because the stroke code multiplies by that scale again.
constexpr float kThinLine = 0.002057613f;
constexpr float kMediumLine = 0.010288066f;
constexpr float kNoiseAmp = 0.012345679f;
constexpr float kNoiseScale = 0.09876543f;
constexpr const char* kStyleBrush = "Brush002.png";

// Halves move away from zero, so 2.5 gives 3 and -2.5 gives -3.
int32_t RoundHalfAway(double value)
{
    return static_cast<int32_t>(value < 0.0 ? std::ceil(value - 0.5) : std::floor(value + 0.5));
}

uint8_t ClampByte(int32_t value)
{
    // The clamp has to happen while the value is still 32 bits wide; narrowing first would turn
    // 300 into 44 instead of 255.
    return static_cast<uint8_t>(std::min(255, std::max(0, value)));
}

// Saturation and lightness scaled in hue, saturation and lightness form; alpha untouched.
rgb_color ScaleSaturation(rgb_color color, float saturationFactor, float lightnessFactor)
{
    uint8_t hue, saturation, lightness;
    RgbToHsl(color.r, color.g, color.b, hue, saturation, lightness);
    // A saturation of 200 scaled by 0.75 becomes 150. A factor above 1 stops at 255 rather than
    // wrapping round to a dull colour.
    saturation = ClampByte(RoundHalfAway(saturation * saturationFactor));
    lightness = ClampByte(RoundHalfAway(lightness * lightnessFactor));
    HslToRgb(hue, saturation, lightness, color.r, color.g, color.b);
    return color;
}

bool DefinesBrush(const K_Style* style)
{
    // Holding a brush is what counts as defining one; unlike the colours and the line width, there
    // is no separate define flag.
    return style && style->fBrush != nullptr;
}

void TakeBrush(MeshShapeDrawing& drawing, K_Style& style)
{
    // The brush and its settings move as one set, so that a brush from one style is never stamped
    // with the spacing or jitter of another.
    drawing.brush = style.fBrush;
    drawing.brushIsColor = style.fBrushIsColor;
    drawing.brushAlign = style.fBrushAlign;
    drawing.brushJitter = style.fBrushJitter;
    drawing.brushSpacing = style.fBrushSpacing;
    drawing.brushVary = style.fBrushRandomize;
    drawing.brushRecolour = style.fBrushTint;
}

// The crayon and chalk line styles stamp the same brush.
void UseStyleBrush(MeshShapeDrawing& drawing, bool applyToAll)
{
    drawing.brush = FindBrush(kStyleBrush);
    drawing.brushJitter = 6.2831855f;
    drawing.brushSpacing = 0.45f;
    drawing.brushAlign = false;
    drawing.brushIsColor = false;
    // With apply-to-all the random generator is reseeded for each edge and the noise seeds leave
    // out the frame number, so the stamps do not flicker from frame to frame.
    drawing.brushVary = !applyToAll;
    drawing.brushRecolour = true;
    drawing.noisyLines = true;
    drawing.animatedNoise = !applyToAll;
    drawing.extraSketchy = false;
    drawing.extraLines = 0;
    drawing.caps = 0;
    drawing.constantWidth = true;
}

void PlainStyledLine(MeshShapeDrawing& drawing)
{
    // With no brush, the stroke code takes its plain or profiled branch, and the constant width
    // makes it ignore the widths stored per segment.
    drawing.caps = 0;
    drawing.constantWidth = true;
    drawing.brush = nullptr;
}

} // namespace

MeshShapeDrawing::MeshShapeDrawing() = default;

MeshShapeDrawing::~MeshShapeDrawing()
{
    // The drawing owns its crayon, so a MeshShapeDrawing must not be copied while it holds one.
    delete crayon;
}

void MeshLayer::ResolveShapeStyle(K_Shape* shape, MeshShapeDrawing& drawing)
{
    // Starts from the shape's own values and lets an inherited style replace one where it defines
    // the value and the shape's own style does not. It rewrites what ApplyRenderStyle may have
    // changed, apart from the crayon and hasFill, so it can run again for a second attempt at the
    // same shape.
    drawing.shape = shape;
    K_Style& own = shape->fMyStyle;
    drawing.styles[0] = shape->fInheritedStyle;
    drawing.styles[1] = shape->fInheritedStyle2;
    drawing.styles[2] = &own;
    own.ResolveBrush();
    drawing.fillColor = own.fFillCol.Value();
    drawing.lineWidth = own.fLineWidth;
    drawing.lineColor = own.fLineCol.Value();
    drawing.caps = own.fLineCaps;
    // Cleared first, because a brush put there by a render style on an earlier attempt must not
    // survive.
    drawing.brush = nullptr;
    if (own.fBrush)
        TakeBrush(drawing, own);
    // The second inherited style comes later and so wins. If the first sets a width of 0.01, the
    // second 0.02 and the shape defines none, the result is 0.02.
    for (K_Style* inherited : {shape->fInheritedStyle, shape->fInheritedStyle2}) {
        if (!inherited)
            continue;
        inherited->ResolveBrush();
        if (inherited->fDefineFillCol && !own.fDefineFillCol)
            drawing.fillColor = inherited->fFillCol.Value();
        if (inherited->fDefineLineWidth && !own.fDefineLineWidth)
            drawing.lineWidth = inherited->fLineWidth;
        if (inherited->fDefineLineCol && !own.fDefineLineCol)
            drawing.lineColor = inherited->fLineCol.Value();
        if (DefinesBrush(inherited) && !DefinesBrush(&own))
            TakeBrush(drawing, *inherited);
    }
    drawing.brushSpacing = std::max(drawing.brushSpacing, 0.1f);
    // A width of zero is how the later steps recognise a shape without a stroke; they compare it
    // with 1e-6 and ignore the outline's colour and brush.
    if (!shape->fHasOutline)
        drawing.lineWidth = 0.0f;
    drawing.noisyShapes = fNoisyShapes;
    drawing.noisyLines = fNoisyLines;
    drawing.animatedNoise = fAnimatedNoise;
    drawing.extraSketchy = fExtraSketchy;
    drawing.noiseAmp = fNoiseAmp;
    drawing.noiseScale = fNoiseScale;
    drawing.extraLines = fExtraLines;
    drawing.constantWidth = false;
}

void MeshLayer::ComputeDrawingScales(KavoDoc* doc, XGraphics* graphics, const KavoRenderStyle* style,
                                     MeshShapeDrawing& drawing)
{
    // The height is a divisor here and in the stroke code, so a document of height 0 counts as 1.
    drawing.docHeight = static_cast<float>(std::max(doc->fHeight, 1));
    drawing.targetRatio = static_cast<float>(graphics->Height()) / drawing.docHeight;
    drawing.compensateStrokes =
        scaleCompensation && (!style || style->fLineStyle == RS_LINE_NORMAL || style->fLineStyle == RS_LINE_BLACK);
    // The scale is read from the context's current matrix, so the layer's placement must already
    // be applied when this runs.
    const float current = graphics->CurrentScale(false, 0.0f, 0.0f);
    const float zoom = graphics->fViewZoom;
    // With compensation on, one of the two scales follows the current matrix and the other the
    // view zoom; with it off, both follow the zoom. For a target of 1080 over a document of 540, a
    // current scale of 0.5 and a zoom of 1, a compensated stroke gets 2 * 0.5 = 1 and the effects
    // get 2 * 1 = 2.
    drawing.strokeScale = drawing.targetRatio * (drawing.compensateStrokes ? current : zoom);
    drawing.effectScale =
        drawing.targetRatio * ((scaleCompensation && !drawing.compensateStrokes) ? current : zoom);
}

void MeshLayer::ApplyRenderStyle(KavoDoc* doc, const KavoRenderStyle& style, MeshShapeDrawing& drawing)
{
    // Widths below are fractions of the frame height that must look the same at any zoom.
    const float s = drawing.strokeScale > 0.0f ? drawing.strokeScale : 1.0f;
    // Taken before the switch, so that a style which sets its own width cannot bring back a line
    // the shape does not have.
    const bool hasLine = drawing.lineWidth > 1e-6f;
    switch (style.fLineStyle) {
    case RS_LINE_BLACK:
        drawing.lineColor = rgb_color{0, 0, 0, 255};
        drawing.brush = nullptr;
        break;
    case RS_LINE_NONE:
        drawing.lineWidth = 0.0f;
        break;
    case RS_LINE_SKETCHY:
        if (!hasLine)
            break;
        drawing.lineColor = rgb_color{0, 0, 0, 255};
        PlainStyledLine(drawing);
        drawing.noisyLines = true;
        drawing.animatedNoise = !style.fApplyToAll;
        drawing.extraSketchy = true;
        // Five extra lines make six stroke passes, and SketchyDropsSegment then leaves out some
        // segments of each.
        drawing.extraLines = 5;
        drawing.lineWidth = kThinLine / s;
        drawing.noiseAmp = kNoiseAmp / s;
        drawing.noiseScale = kNoiseScale / s;
        break;
    case RS_LINE_CRAYON: {
        if (!hasLine)
            break;
        // A filled shape gets a line slightly darker than its fill. An unfilled shape with a black
        // line borrows the colour last remembered by the layer, so the result depends on the
        // shapes drawn before it; any other line keeps its own colour.
        rgb_color base = drawing.lineColor;
        bool fromLayer = false;
        if (drawing.hasFill) {
            uint8_t hue, saturation, lightness;
            RgbToHsl(drawing.fillColor.r, drawing.fillColor.g, drawing.fillColor.b, hue, saturation,
                     lightness);
            // The subtraction is done as an int, so a lightness of 4 ends at 0 instead of wrapping
            // to 250.
            lightness = static_cast<uint8_t>(std::max(0, lightness - 10));
            base = drawing.fillColor;
            HslToRgb(hue, saturation, lightness, base.r, base.g, base.b);
        } else if (base.r == 0 && base.g == 0 && base.b == 0) {
            base = fCrayonLineColor;
            fromLayer = true;
        }
        if (!fromLayer)
            fCrayonLineColor = base;
        // The remembered colour is the one before this scaling. Storing the scaled one would fade
        // it further with each shape that borrows it.
        drawing.lineColor = ScaleSaturation(base, 0.75f, 1.0f);
        drawing.lineColor.a = 255;
        // The stroke code multiplies the scale back in. With a document height of 1000 and s of 2,
        // the stored width is about 0.00514, and 0.00514 * 1000 * 2 gives about 10.3 pixels, the
        // same as with s of 1.
        drawing.lineWidth = kMediumLine / s;
        UseStyleBrush(drawing, style.fApplyToAll);
        drawing.noiseAmp = kNoiseAmp / s;
        drawing.noiseScale = kNoiseScale / s;
        break;
    }
    case RS_LINE_PEN:
        if (!hasLine)
            break;
        // An alpha below 255 makes CanDrawDirect refuse the shape, so the stroke is gathered in
        // the scratch buffer and made translucent once, as a whole.
        drawing.lineColor.a = 200;
        PlainStyledLine(drawing);
        drawing.noisyLines = false;
        drawing.extraLines = 0;
        drawing.lineWidth = kMediumLine / s;
        break;
    case RS_LINE_CHALK:
        if (!hasLine)
            break;
        drawing.lineColor = rgb_color{255, 255, 255, 220};
        drawing.lineWidth = kMediumLine / s;
        UseStyleBrush(drawing, style.fApplyToAll);
        drawing.noiseAmp = kNoiseAmp / s;
        drawing.noiseScale = kNoiseScale / s;
        break;
    default:
        break;
    }

    // The fill is restyled after the line because the crayon line reads the fill colour, which the
    // cases below overwrite.
    const rgb_color back = doc->BackCol();
    switch (style.fFillStyle) {
    case RS_FILL_BACKGROUND:
    case RS_FILL_BACKGROUND_SHOWTHROUGH:
        drawing.fillColor.r = back.r;
        drawing.fillColor.g = back.g;
        drawing.fillColor.b = back.b;
        // The alpha is capped, not set: 255 becomes 220, while a fill that is already at 100 stays
        // there.
        if (style.fFillStyle == RS_FILL_BACKGROUND_SHOWTHROUGH)
            drawing.fillColor.a = std::min<uint8_t>(drawing.fillColor.a, 220);
        break;
    case RS_FILL_CRAYON:
    case RS_FILL_HATCHED:
    case RS_FILL_PEN:
    case RS_FILL_CHALK: {
        // A crayon that exists is taken by the finishing step as one to run, so none may be made
        // for a shape without a fill.
        if (!drawing.hasFill)
            break;
        delete drawing.crayon;
        drawing.crayon = new SS_Crayon();
        SS_Crayon& crayon = *drawing.crayon;
        const float e = drawing.effectScale;
        if (style.fFillStyle == RS_FILL_CRAYON) {
            crayon.fDensity.SetValue(0, 0.9f * e);
            drawing.fillColor = ScaleSaturation(drawing.fillColor, 0.75f, 1.0f);
        } else if (style.fFillStyle == RS_FILL_HATCHED) {
            const rgb_color& c = drawing.fillColor;
            // This is worked out before the fill turns grey below, since c refers to that same
            // colour. A black fill gives a density of 0.5 * e and a white one 0, so darker fills
            // are hatched more densely.
            const float grey = (static_cast<float>(c.r) + c.g + c.b) / 3.0f / 255.0f;
            crayon.fLineWidth.SetValue(0, kThinLine);
            crayon.fDensity.SetValue(0, (0.5f - 0.5f * grey) * e);
            crayon.fEraseToBackground = true;
            crayon.fEraseStrokesOff = true;
            crayon.fBrushStrokes = false;
            drawing.fillColor = rgb_color{128, 128, 128, drawing.fillColor.a};
        } else if (style.fFillStyle == RS_FILL_PEN) {
            crayon.fLineWidth.SetValue(0, 0.020576132f);
            crayon.fDensity.SetValue(0, 1.8f * e);
            crayon.fBrushStrokes = false;
            crayon.fStrokeAlpha = 64;
            crayon.fHatching = true;
        } else {
            crayon.fDensity.SetValue(0, 0.9f * e);
            drawing.fillColor = ScaleSaturation(drawing.fillColor, 0.5f, 0.5f);
            drawing.fillColor.a = std::min<uint8_t>(drawing.fillColor.a, 220);
        }
        if (style.fApplyToAll) {
            crayon.fSeed = randomNum;
            crayon.fMinimizeRandomness = true;
        }
        break;
    }
    default:
        break;
    }
}

bool MeshLayer::CanDrawDirect(const MeshShapeDrawing& drawing, const RenderSettings& settings,
                              const QV_Path& fillTexture)
{
    // Tells whether the shape can be painted straight in its final colour, with no finishing step.
    // RenderShapeItem asks twice, before and after the render style, because the style can add a
    // crayon, a brush or translucency.
    if (!settings.fAuxGraphics || drawing.crayon)
        return false;
    const K_Shape* shape = drawing.shape;
    if (drawing.hasFill && drawing.fillColor.a != 255)
        return false;
    // The line's colour and brush matter just when a stroke will be drawn; a translucent line
    // colour on a shape without an outline does not force the buffer.
    const bool stroked = shape->fHasOutline && drawing.lineWidth > 1e-6f;
    if (stroked && (drawing.lineColor.a != 255 || drawing.brush))
        return false;
    if (fillTexture.Length() > 0)
        return false;
    if (settings.fShapeEffects) {
        for (const K_Style* style : drawing.styles) {
            if (!style)
                continue;
            if (drawing.hasFill && (style->fFillEffect1 || style->fFillEffect2))
                return false;
            if (shape->fHasOutline && style->fLineEffect)
                return false;
        }
    }
    return true;
}

void MeshLayer::ExposureRange(float a, float b, float s0, float s1, bool profiled, float& t0, float& t1)
{
    // An empty exposure is returned as a reversed range, which StrokeSegment rejects. Otherwise a
    // value below 0 or above 1 means that the exposure does not cut the segment at that end.
    if (b <= a + 1e-6f) {
        t0 = 2.0f;
        t1 = -1.0f;
        return;
    }
    if (a <= 1e-6f && b >= 0.999999f) {
        t0 = -1.0f;
        t1 = 2.0f;
        return;
    }
    // A profiled stroke is handed the segment's range separately, so it gets the exposure as
    // fractions of the whole curve.
    if (profiled) {
        t0 = a;
        t1 = b;
        return;
    }
    // For an exposure of 0.25 to 0.6 and a segment covering 0.5 to 0.75, t0 is -1 and t1 is (0.6 -
    // 0.5) / 0.25 = 0.4. A segment of zero length would divide by zero, so it falls back to 0 and
    // 1.
    const float span = s1 - s0;
    if (a <= s0)
        t0 = -1.0f;
    else if (s1 < a)
        t0 = 20.0f;
    else
        t0 = span > 0.0f ? (a - s0) / span : 0.0f;
    // The outlying values are ordered so that a segment outside the exposure gives a reversed
    // range: 20 lies above the 2 used here, and -10 lies below the -1 used for t0.
    if (s1 <= b)
        t1 = 2.0f;
    else if (b < s0)
        t1 = -10.0f;
    else
        t1 = span > 0.0f ? (b - s0) / span : 1.0f;
}

std::vector<int32_t> MeshLayer::StrokePassSeeds(const MeshShapeDrawing& drawing, int32_t frame)
{
    std::vector<int32_t> seeds;
    // Extra lines count just for noisy strokes, and a negative count is taken as none. With five
    // extra lines, frame 10 and animated noise, the seeds are 10, 17, 24, 31, 38 and 45; without
    // animation they run from 0 to 35.
    const int32_t passes = drawing.noisyLines ? std::max(drawing.extraLines, 0) + 1 : 1;
    for (int32_t pass = 0; pass < passes; ++pass)
        seeds.push_back(7 * pass + (drawing.animatedNoise ? frame : 0));
    return seeds;
}

bool MeshLayer::SketchyDropsSegment(int32_t extraLines, int32_t frame, int32_t pass, int32_t edge, int32_t item)
{
    if (extraLines < 1)
        return false;
    const float s = static_cast<float>(frame);
    // The choice is drawn from noise over the frame, pass, edge and item, not from a random
    // generator, so drawing the same frame again drops the same segments.
    const float v = ValueNoise(s + pass + edge, s + edge - pass, s + item + pass, 1.0f, 1.0f);
    const int32_t r = RoundHalfAway((v + 0.5f) * 10000.0f);
    // A negative noise value must not make the remainder negative and drop every segment.
    const int32_t remainder = ((r % extraLines) + extraLines) % extraLines;
    // The division is in integers: with one or two extra lines the limit is 0 and nothing is
    // dropped, while with five it is 1 and a remainder of 0 drops the segment.
    return remainder < extraLines / 3;
}

// The first item of a drawing readies every curve; the points stay put until the drawing's
// last item, so a later item readies only the curves of its own shape, keeping the item linear
// in its shape's size.
void MeshLayer::PrepareItemCurves(KavoDoc* doc, int32_t item)
{
    K_Shape* shape = item > 0 && item < fMesh.GetNumShapes() ? fMesh.GetShape(item) : nullptr;
    if (!shape) {
        for (int32_t i = 0; i < fMesh.GetNumCurves(); ++i) {
            K_Curve* curve = fMesh.GetCurve(i);
            // The length is invalidated before the profile is fetched. The returned curve is not
            // used here; the passes read fProfileCurve themselves.
            curve->InvalidateLength();
            curve->GetProfileCurve(doc);
        }
        return;
    }
    for (int32_t e = 0; e < shape->GetNumEdges(); ++e) {
        const int32_t index = shape->fEdgeCurveIDs[e];
        if (index < 0 || index >= fMesh.GetNumCurves())
            continue;
        K_Curve* curve = fMesh.GetCurve(index);
        curve->InvalidateLength();
        curve->GetProfileCurve(doc);
    }
}

void MeshLayer::RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels,
                           const QV_PixelBuffer& scratch, int32_t item, RenderSettings* settings)
{
    if (!doc || !graphics || !settings)
        return;
    // The steps depend on their order: curves and frame are readied first, then points are bent,
    // the 3D mesh is built from them, the item is drawn and the points go back. Nothing may return
    // between here and the end, or the flag stays set and the points stay bent.
    fRendering = true;
    PrepareItemCurves(doc, item);
    SyncCurFrame(doc);
    // Item 0 opens a new drawing, so the state carried from shape to shape starts afresh: the
    // borrowed crayon colour and the index of shared edges.
    if (item == 0) {
        fCrayonLineColor = rgb_color{0, 0, 0, 255};
        fSeamIndex.Clear();
    }

    // The follow-curve preview of frame 0, undone once the item is drawn. Only a bending layer
    // saves its points, which would cost a pass over all of them per shape.
    bool previewed = false;
    if (doc->fCurFrame == 0) {
        if (followBending) {
            for (int32_t i = 0; i < fMesh.GetNumPoints(); ++i)
                fMesh.GetPoint(i)->fTempPos = fMesh.GetPoint(i)->fPos;
        }
        previewed = BendAlongFollowedCurve();
    }

    Build3DMesh(true, &scratch);
    if (Mesh3DLayer* proxy = Active3DProxy()) {
        proxy->RenderItem(doc, graphics, pixels, scratch, item, settings);
    } else {
        // Every write of a shape into the pixels or the scratch buffer goes through FinishPass,
        // which tells where; but inflating the shapes draws into the scratch buffer, and other
        // code may have used it since this layer's last item unless the manager runs this one.
        const bool inflated = f3DMode != VECTOR3D_NONE;
        const bool vouched = !inflated && graphics->fDrawing.Vouch(this);
        if (inflated || (!vouched && item == 0))
            graphics->fDrawing.fScratchBounds.Forget();
        if (item >= 0 && item < fMesh.GetNumShapes()) {
            // The drawing lives for this one item, and its destructor frees a crayon that the
            // render style may have made.
            MeshShapeDrawing drawing;
            drawing.index = item;
            drawing.shape = fMesh.GetShape(item);
            RenderShapeItem(doc, graphics, pixels, scratch, drawing, *settings);
        }
    }

    // Without a preview the points were not moved, and copying fTempPos back would overwrite them
    // with whatever an earlier save left there.
    if (previewed) {
        for (int32_t i = 0; i < fMesh.GetNumPoints(); ++i)
            fMesh.GetPoint(i)->fPos = fMesh.GetPoint(i)->fTempPos;
    }
    fRendering = false;
}
