// SS_Crayon: the crayon's settings and record.
#include "lib_kavo/styles/ss_crayon.h"

#include <algorithm>
#include <cmath>

#include "framework/core/streams/qv_iostream.h"
#include "framework/core/values/qv_boundingbox.h"
#include "framework/core/values/qv_crandom.h"
#include "framework/core/values/qv_point.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/filters/imagealpha.h"
#include "framework/graphics/filters/imageadjust.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/filters/imageconvolve.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/draw/xgraphics.h"
#include "lib_kavo/styles/k_brush.h"

namespace {

// The first document versions that store the randomness flag and the seed.
constexpr int32_t kMinimizeRandomnessVersion = 29;
constexpr int32_t kSeedVersion = 31;

// Curves drawn this finely while the strokes are drawn.
constexpr int32_t kStrokeCurveSegments = 2048;
// Used in DrawStrokes to turn a stroke's direction sideways for its bend.
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kFullTurn = 6.2831855f;
// Pixels; past any image the program makes.
constexpr float kWidestStroke = 1048576.0f;
// A test image covers a point from this alpha on.
constexpr uint8_t kInsideAlpha = 128;
// The own generator's start; every render reseeds it.
constexpr uint32_t kFirstSeed = 5489u;

// Half is added away from zero before the cast cuts off the fraction, so 2.75 gives 3, 0.4 gives 0
// and -2.5 gives -3.
int32_t RoundHalfAway(float value) { return static_cast<int32_t>(value > 0.0f ? value + 0.5f : value - 0.5f); }

// gen's next word over 2^32: 0 <= r < 1, kept in double so it never rounds up to 1.
double Unit(MersenneTwister& random) { return random.NextInt() * (1.0 / 4294967296.0); }

// Where the background has no coverage the crayon's pixel is taken whole; making the crayon's
// pixel there transparent lets one plain source-over composite do the rest.
void TakeWhereClear(const QV_PixelBuffer& crayon, const QV_PixelBuffer& background)
{
    // The loop takes its size from crayon, so background must be at least as wide and high.
    for (int32_t y = 0; y < crayon.height; ++y) {
        uint32_t* source = reinterpret_cast<uint32_t*>(crayon.Row(y));
        uint32_t* dest = reinterpret_cast<uint32_t*>(background.Row(y));
        for (int32_t x = 0; x < crayon.width; ++x) {
            // Decided before dest is overwritten, because both of the next assignments depend on
            // the background's original alpha.
            const bool clear = (dest[x] >> 24) == 0;
            dest[x] = clear ? source[x] : dest[x];
            source[x] = clear ? source[x] & 0x00FFFFFFu : source[x];
        }
    }
}

// The two kinds of stroke differ in their random draws and in how they are drawn.
enum StrokeKind { ERASE_STROKES, CRAYON_STROKES };

// What one render's strokes share.
struct StrokeRun {
    XGraphics* graphics;
    MersenneTwister* random;
    QV_Rect rect;
    // World units: the low corner and the size of the box in which stroke starts are picked.
    float minX, minY, dx, dy;
    // The stroke reach.
    float q;
    // Limits two things: the starts tried in a run, and the ends tried for each start that passes.
    int32_t count;
    // Pixels.
    float width;
    bool brushStrokes;
    bool hatching;
};

// In the rectangle, inside the image, and covered in the test image.
bool Passes(const StrokeRun& run, const QV_PixelBuffer& test, const QV_Vector2& point)
{
    // The test image's first pixel lies at the rectangle's top left corner, so the screen position
    // is checked against the rectangle and then made relative to it.
    QV_Point pixel;
    run.graphics->WorldToScreen(point, pixel);
    if (pixel.x < run.rect.left || pixel.x > run.rect.right || pixel.y < run.rect.top || pixel.y > run.rect.bottom)
        return false;
    const int32_t x = pixel.x - run.rect.left, y = pixel.y - run.rect.top;
    if (x >= test.width || y >= test.height)
        return false;
    // Alpha is the fourth byte of each four-byte pixel.
    return test.Row(y)[4 * x + 3] >= kInsideAlpha;
}

// Strokes are found by trial: a random start in the box is kept only if it passes the test image,
// then random ends near it are tried until one passes. A start that fails still uses up its turn,
// so run.count is the most strokes drawn, not a promised number. The order of the random draws
// decides the picture for a given seed, so adding, removing or swapping a draw changes the strokes
// of saved documents.
void DrawStrokes(const StrokeRun& run, const QV_PixelBuffer& test, StrokeKind kind)
{
    MersenneTwister& random = *run.random;
    // The furthest an inner control point moves sideways, as a part of the stroke's length.
    // Hatching strokes stay almost straight.
    const float bend = kind == CRAYON_STROKES && run.hatching ? 0.05f : 0.25f;
    const float turnCos = std::cos(kQuarterTurn), turnSin = std::sin(kQuarterTurn);
    for (int32_t i = 0; i < run.count; ++i) {
        // The first draw places the start vertically and the second horizontally.
        const double a = Unit(random), b = Unit(random);
        const QV_Vector2 start(run.minX + static_cast<float>(run.dx * b), run.minY + static_cast<float>(run.dy * a));
        if (!Passes(run, test, start))
            continue;
        QV_Vector2 end;
        bool found = false;
        // If no end passes, all run.count tries are spent and the stroke is dropped, so an area
        // with few covered pixels can cost far more than its strokes suggest.
        for (int32_t k = 0; k < run.count && !found; ++k) {
            QV_Vector2 offset;
            if (kind == ERASE_STROKES) {
                // Drawn into a variable first because C++ leaves the order of evaluating arguments
                // open; with both draws inside the constructor call, x and y could swap between
                // compilers.
                const float x = random.NextSignedFloat() * run.q;
                offset = QV_Vector2(x, random.NextSignedFloat() * run.q);
            } else {
                const float u = static_cast<float>(2.0 * Unit(random) - 1.0);
                const float v = static_cast<float>(2.0 * Unit(random) - 1.0);
                // Hatching stretches the reach along x and flattens it along y: with q = 0.4 an
                // end lies within 0.8 sideways and 0.04 up or down, instead of 0.4 both ways.
                offset = run.hatching ? QV_Vector2(2.0f * v * run.q, 0.1f * u * run.q) : QV_Vector2(v * run.q, u * run.q);
            }
            end = start + offset;
            found = Passes(run, test, end);
        }
        if (!found)
            continue;
        const QV_Vector2 d = end - start;
        // The stroke's direction turned a quarter turn and scaled by the bend: d = (1, 0) gives n
        // = (0, 0.25) for an unhatched stroke.
        const QV_Vector2 n = QV_Vector2(d.x * turnCos - d.y * turnSin, d.x * turnSin + d.y * turnCos) * bend;
        // Two separate signed factors, so the inner points may fall on the same side, giving an
        // arc, or on opposite sides, giving an S.
        float j1, j2;
        if (kind == ERASE_STROKES) {
            j1 = random.NextSignedFloat();
            j2 = random.NextSignedFloat();
        } else {
            j1 = static_cast<float>(2.0 * Unit(random) - 1.0);
            j2 = static_cast<float>(2.0 * Unit(random) - 1.0);
        }
        const QV_Vector2 points[4] = {start, start + d * 0.333f + n * j1, start + d * 0.667f + n * j2, end};
        // Erase strokes stamp the brush even when the crayon strokes are set to plain curves.
        if (kind == ERASE_STROKES || run.brushStrokes)
            run.graphics->StampBrush(points, run.width, run.width, false, kFullTurn, 0.5f, -1.0f, 2.0f);
        else
            run.graphics->StrokeBezier(points[0], points[1], points[2], points[3], run.width, run.width, 0.0f, 1.0f);
    }
}

// The brush's mask in the graphics' current colour, alpha included, as its texture.
bool UseBrushTexture(XGraphics& graphics, const K_Brush& brush, QV_BaseImage& tint, QV_PixelBuffer& texture)
{
    // The tint is made from the opaque colour and the colour's alpha is applied to the finished
    // texture afterwards. tint and texture belong to the caller because they have to last as long
    // as strokes are drawn with them.
    rgb_color color = graphics.fColor;
    const uint8_t alpha = color.a;
    color.a = 255;
    if (!brush.MakeTint(color, tint) || tint.GetPixelBuffer(texture) != 0)
        return false;
    if (alpha < 255)
        RemapImageAlpha(texture, 0, 255, alpha);
    graphics.SetTexture(&texture);
    return true;
}

} // namespace

SS_Crayon::SS_Crayon()
    : fEraseToBackground(false),
      fMinimizeRandomness(false),
      fEraseStrokesOff(false),
      fBrushStrokes(true),
      fStrokeAlpha(255),
      fHatching(false),
      fSeed(QV_Rand())
{
    // As a part of the frame height: a frame 1000 pixels high gets strokes about 20.6 pixels wide.
    fLineWidth.SetValue(0, 0.020576132f);
    fDensity.SetValue(0, 0.9f);
    fRandom.Seed(kFirstSeed);
}

int32_t SS_Crayon::StyleType() const { return SS_TYPE_CRAYON; }

float SS_Crayon::Extent() const { return 2.0f * fLineWidth.Value(); }

int32_t SS_Crayon::CountChannels() const { return Fields().CountChannels(); }

AnimChannel* SS_Crayon::Channel(int32_t index) { return Fields().ChannelAt(*this, index, 0); }

// For example, a 1 x 1 box with line width 0.02, density 0.9 and scale 1 has q = 0.25, so 1 /
// (0.02 x 0.25) = 200, times 0.9 x 3 gives 540 strokes.
int32_t SS_Crayon::StrokeCount(float dx, float dy, float lineWidth, float density, float scale, float frameHeight,
                               int32_t maxCount)
{
    // The comparisons are written to be true for good values and then negated, so a value that is
    // not a number ends here too, as does a box whose maximum lies below its minimum.
    if (!(dx >= 0.0f && dy >= 0.0f && dx + dy > 0.0f) || !(density > 0.0f) || !(frameHeight > 0.0f))
        return 0;
    const float leastWidth = 1.0f / frameHeight;
    const float width = lineWidth >= leastWidth ? lineWidth : leastWidth;
    const float q = (dx + dy) / 2.0f * 0.25f;
    const float count = dx * dy / (width * q) * density * 3.0f * scale;
    if (!(count > 0.0f))
        return 0;
    // Compared as a float before the cast, since converting a float too large for an int32_t is
    // undefined.
    return count >= static_cast<float>(maxCount) ? maxCount : static_cast<int32_t>(count);
}

// Older documents keep the seed drawn at creation.
const KavoFieldTable<SS_Crayon>& SS_Crayon::Fields()
{
    using C = SS_Crayon;
    // Values of later versions: randomness is not minimised in older documents, which keep the
    // seed drawn when the effect was made.
    auto minimize = [](C& crayon, QV_IoStream& stream, int32_t&) {
        // Reset first, so an older record yields false even when loaded into an object that held
        // true.
        crayon.fMinimizeRandomness = false;
        // For an older version the left side is already true: nothing is read, the stream stays in
        // place and the field counts as loaded.
        return stream.Version() < kMinimizeRandomnessVersion || stream.ReadBool(crayon.fMinimizeRandomness);
    };
    auto seed = [](C& crayon, QV_IoStream& stream, int32_t&) {
        return stream.Version() < kSeedVersion || stream.ReadInt(crayon.fSeed);
    };
    // The entries' order is the record's order, so moving one would misread existing documents.
    static const KavoField<C> kFields[] = {
        {"line_width", 0, FieldAt<&C::fLineWidth>, {0}},
        {"density", 0, FieldAt<&C::fDensity>, {1}},
        {"erase_to_background", 0, FieldAt<&C::fEraseToBackground>},
        {"minimize_randomness", 0, FieldAt<&C::fMinimizeRandomness>, {}, 0, nullptr, minimize},
        {"seed", 0, FieldAt<&C::fSeed>, {}, 0, nullptr, seed},
    };
    static const KavoFieldTable<C> table(kFields);
    return table;
}

bool SS_Crayon::Load(QV_IoStream& stream)
{
    return Fields().ReadValues(*this, stream);
}

void SS_Crayon::Save(QV_IoStream& stream)
{
    Fields().WriteValues(*this, stream);
}

QV_BoundingBox SS_Crayon::StrokeBounds(MeshLayer& layer, const K_Shape& shape)
{
    QV_BoundingBox box;
    K_Mesh& mesh = layer.Mesh();
    for (int32_t e = 0; e < shape.GetNumEdges(); ++e) {
        if (shape.fEdgeFlags[e] & K_Shape::EDGE_HIDDEN)
            continue;
        const int32_t curveIndex = shape.fEdgeCurveIDs[e];
        const int32_t segment = shape.fEdgeSegmentIDs[e];
        K_Curve* curve = curveIndex >= 0 && curveIndex < mesh.GetNumCurves() ? mesh.GetCurve(curveIndex) : nullptr;
        if (!curve || segment < 0 || segment >= curve->GetNumPoints() || curve->IsSegmentMarked(segment))
            continue;
        QV_Vector2 points[4];
        // A Bezier curve stays within the hull of its control points, so including all four
        // encloses the segment without sampling it, though the box may be larger than the curve.
        curve->CalcControlPoints(segment, points, false);
        for (const QV_Vector2& point : points)
            box.Include(point);
    }
    return box;
}

// The shape is copied to a work buffer, its own pixels are cleared to serve as the stroke canvas,
// and the strokes' alpha then replaces the copy's alpha, so the strokes show the shape's colours.
// With fEraseToBackground a second, background-coloured layer is built in scratch and the crayon
// is laid over it.
void SS_Crayon::Render(XGraphics* graphics, QV_PixelBuffer* image, QV_Rect rect, QV_BoundingBox bounds,
                       QV_PixelBuffer* scratch, KavoDoc* document, KavoLayer* layer, float scale, K_Shape* shape, bool)
{
    if (!graphics || !graphics->HasTarget() || !image || !image->pixels || image->bytesPerPixel != 4 || !document
        || document->Height() <= 0)
        return;
    if (layer) {
        fLineWidth.SetCurFrame(layer->CurFrame());
        fDensity.SetCurFrame(layer->CurFrame());
    }
    const K_Brush* brush = FindBrush(kBrushName);
    QV_PixelBuffer brushPixels;
    if (!brush || brush->fImage.GetPixelBuffer(brushPixels) != 0 || !brushPixels.pixels)
        return;

    // The part of the image the strokes work on, and the buffer they are drawn into.
    const QV_PixelBuffer savedTarget = graphics->fTarget;
    QV_PixelBuffer area = *image;
    bool retarget = false;
    // A buffer of the target's size is the whole frame, so it is cut down to rect; otherwise image
    // is already the part at rect.
    if (image->width == savedTarget.width && image->height == savedTarget.height) {
        if (!rect.Intersect(QV_Rect(0, 0, image->width - 1, image->height - 1))
            || PixelBufferRect(rect.left, rect.top, rect.right, rect.bottom, false, *image, area) != 0)
            return;
        retarget = image->pixels != savedTarget.pixels;
    }
    QV_PixelBuffer background;
    if (fEraseToBackground) {
        if (!scratch || scratch->bytesPerPixel != 4 || scratch->width < area.width || scratch->height < area.height)
            return;
        // A view of scratch's pixels cut to the area's size; drawing into it overwrites scratch.
        background = *scratch;
        background.width = area.width;
        background.height = area.height;
    }
    QV_BaseImage crayonImage;
    QV_PixelBuffer crayon;
    if (crayonImage.Allocate(area.width, area.height, 32) != 0 || crayonImage.GetPixelBuffer(crayon) != 0)
        return;
    // Done after the other early returns, so none of them can leave the graphics pointing at the
    // wrong target.
    if (retarget && graphics->SetTarget(image) != 0) {
        graphics->SetTarget(&savedTarget);
        return;
    }

    // At least a pixel wide (a width of 0 or not a number would stamp nothing forever), and
    // never wider than keeps the casts to whole pixels defined.
    const float frameHeight = static_cast<float>(document->Height());
    float lineWidth = fLineWidth.Value();
    if (!(lineWidth >= 1.0f / frameHeight))
        lineWidth = 1.0f / frameHeight;
    const float width = std::min(frameHeight * lineWidth, kWidestStroke);
    const int32_t savedSegments = graphics->fMaxCurveSegments;
    if (fMinimizeRandomness) {
        fRandom.Seed(static_cast<uint32_t>(fSeed));
        // The context's generator is reseeded as well, so anything drawing from it during the
        // strokes repeats from frame to frame.
        graphics->Random().Seed(static_cast<uint32_t>(fSeed));
    } else {
        // New strokes every frame, but taken from the context, which a render seeds from the
        // frame: the same frame always gets the same strokes.
        fRandom.Seed(graphics->Random().NextInt());
    }
    if (layer && shape) {
        if (auto* vector = dynamic_cast<MeshLayer*>(layer))
            bounds = StrokeBounds(*vector, *shape);
    }
    graphics->fMaxCurveSegments = kStrokeCurveSegments;
    QV_BaseImage tint;
    QV_PixelBuffer texture;
    UseBrushTexture(*graphics, *brush, tint, texture);

    StrokeRun run;
    run.graphics = graphics;
    run.random = &fRandom;
    // Rebuilt from the area's size so that it matches the test images pixel for pixel.
    run.rect = QV_Rect(rect.left, rect.top, rect.left + area.width - 1, rect.top + area.height - 1);
    run.minX = bounds.fMin.x;
    run.minY = bounds.fMin.y;
    run.dx = bounds.fMax.x - bounds.fMin.x;
    run.dy = bounds.fMax.y - bounds.fMin.y;
    run.q = (run.dx + run.dy) / 2.0f * 0.25f;
    // Gets the raw line width, as StrokeCount applies its own minimum. The cap is one stroke per
    // pixel of the area.
    run.count = StrokeCount(run.dx, run.dy, fLineWidth.Value(), fDensity.Value(), scale, frameHeight,
                            area.width * area.height);
    run.width = width;
    run.brushStrokes = fBrushStrokes;
    run.hatching = fHatching;

    // Must come before the area is cleared, since this copy then holds the only colours of the
    // shape.
    CopyImageRect(area, crayon, 0, 0);
    if (fEraseToBackground) {
        FillImage(background, document->BackCol());
        ErodeImageAlpha(area, background, static_cast<int32_t>(width));
    }
    // The inset is an eighth of the stroke width: 22 pixels gives 2.75, rounded to 3, and thin
    // strokes still get 1.
    ErodeImageAlpha(area, crayon, std::max(1, RoundHalfAway(width * 0.125f)));
    const rgb_color clear = {0, 0, 0, 0};
    if (fEraseToBackground && !fEraseStrokesOff) {
        FillImage(area, clear);
        // The background's alpha first limits where erase strokes may run; afterwards the strokes'
        // own alpha replaces it.
        DrawStrokes(run, background, ERASE_STROKES);
        CopyImageAlpha(area, background);
    }
    FillImage(area, clear);
    if (fStrokeAlpha < 255) {
        // The texture is made again because it holds the colour that was current when it was
        // built.
        graphics->SetColor(255, 255, 255, fStrokeAlpha);
        UseBrushTexture(*graphics, *brush, tint, texture);
    }
    DrawStrokes(run, crayon, CRAYON_STROKES);

    if (fStrokeAlpha < 255)
        CoverageFromRed(area, clear);
    CopyImageAlpha(area, crayon);
    if (fEraseToBackground) {
        // Has to run before the composite, which relies on the crayon's alpha being cleared
        // wherever its pixel was already taken whole.
        TakeWhereClear(crayon, background);
        CompositeImage(crayon, background, 0, 0, true);
        CopyImageRect(background, area, 0, 0);
    } else {
        CopyImageRect(crayon, area, 0, 0);
    }
    graphics->fMaxCurveSegments = std::max(savedSegments, 2);
    // The colour is left at opaque white, not put back to what it was on entry.
    graphics->SetColor(255, 255, 255, 255);
    // The texture is a local of this call, so the graphics must let go of it before returning.
    graphics->SetTexture(nullptr);
    if (retarget)
        graphics->SetTarget(&savedTarget);
}
