// CanvasView: the pickers. Each draws candidates in white on a black target and asks whether
// a candidate changed a pixel of the square around the point.
#include "app/canvas/canvasview.h"

#include <cmath>
#include <utility>

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/styles/k_style.h"

namespace {

// Finds what lies under a point by drawing it. Most pickers open with BeginPickDrawing, draw
// candidates one by one, ask Pick after each and close with EndPickDrawing; the global ones run
// such a picker on each visible vector layer through SearchLayers. PickEdgeAlongLine and
// FloodSelect read pixels back instead, and PickFace takes its answer from the 3D layer. All of
// them draw into the view's own fGraphics, so the picture it held is lost. A failed pick is
// reported as -1 or null.
constexpr rgb_color kWhite = {255, 255, 255, 255};
constexpr rgb_color kBlack = {0, 0, 0, 255};
// The view quality the shape and face pickers draw with.
constexpr int32_t kShapePickQuality = 12;
constexpr int32_t kFacePickQuality = 20;

// Gives null for a null layer and for any other layer type, so callers need a single test before
// they touch the mesh.
MeshLayer* AsVector(KavoLayer* layer)
{
    return layer && layer->LayerType() == LT_VECTOR ? dynamic_cast<MeshLayer*>(layer) : nullptr;
}

// A shape drawn white and unselected for one pick; the full form also drops its effects and
// inherited styles. Everything is put back when it goes, whichever way the picker leaves.
class PickForm {
public:
    // The initializers copy the old values before the body overwrites them, so their order
    // relative to the body matters.
    PickForm(K_Shape& shape, bool full)
        : fShape(shape)
        , fSelected(shape.fSelected)
        , fDefineFill(shape.fMyStyle.fDefineFillCol)
        , fDefineLine(shape.fMyStyle.fDefineLineCol)
        , fFill(shape.fMyStyle.fFillCol.Value())
        , fLine(shape.fMyStyle.fLineCol.Value())
        , fFull(full)
    {
        K_Style& style = shape.fMyStyle;
        shape.fSelected = false;
        // Fill and line are both marked as defined so that the white set below is the shape's own
        // colour for the pick.
        style.fDefineFillCol = style.fDefineLineCol = true;
        style.fFillCol.SetCurrentValue(kWhite);
        style.fLineCol.SetCurrentValue(kWhite);
        if (!full)
            return;
        // The pointers are only parked here and handed back by the destructor; meanwhile the shape
        // has none.
        fEffects[0] = std::exchange(style.fFillEffect1, nullptr);
        fEffects[1] = std::exchange(style.fFillEffect2, nullptr);
        fEffects[2] = std::exchange(style.fLineEffect, nullptr);
        fInherited = std::exchange(shape.fInheritedStyle, nullptr);
        fInherited2 = std::exchange(shape.fInheritedStyle2, nullptr);
    }
    ~PickForm()
    {
        K_Style& style = fShape.fMyStyle;
        fShape.fSelected = fSelected;
        style.fDefineFillCol = fDefineFill;
        style.fDefineLineCol = fDefineLine;
        style.fFillCol.SetCurrentValue(fFill);
        style.fLineCol.SetCurrentValue(fLine);
        // In the short form nothing was parked, and writing the null members back would strip the
        // shape of its effects and inherited styles.
        if (!fFull)
            return;
        style.fFillEffect1 = fEffects[0];
        style.fFillEffect2 = fEffects[1];
        style.fLineEffect = fEffects[2];
        fShape.fInheritedStyle = fInherited;
        fShape.fInheritedStyle2 = fInherited2;
    }
    // A copy would restore the same shape a second time, possibly over later changes.
    PickForm(const PickForm&) = delete;
    PickForm& operator=(const PickForm&) = delete;

private:
    // Held by reference, so the shape must outlive this object.
    K_Shape& fShape;
    bool fSelected;
    bool fDefineFill;
    bool fDefineLine;
    rgb_color fFill;
    rgb_color fLine;
    bool fFull;
    K_ShapeStyle* fEffects[3] = {};
    K_Style* fInherited = nullptr;
    K_Style* fInherited2 = nullptr;
};

float Dot(const QV_Vector2& a, const QV_Vector2& b)
{
    return a.x * b.x + a.y * b.y;
}

float Distance(const QV_Vector2& a, const QV_Vector2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// From the point to the segment p0-p1.
float DistanceToSegment(const QV_Vector2& point, const QV_Vector2& p0, const QV_Vector2& p1)
{
    // A positive product means the point lies before p0. With p0 (0, 0), p1 (10, 0) and the point
    // (-3, 4) it is 30, and the answer is the distance to p0, 5.
    if (Dot(p0 - p1, point - p0) > 0.0f)
        return Distance(point, p0);
    if (Dot(p1 - p0, point - p1) > 0.0f)
        return Distance(point, p1);
    const QV_Vector2 along = p1 - p0, off = point - p0;
    const float length = std::hypot(along.x, along.y);
    // When both ends coincide the two products above are zero, so that case arrives here and must
    // not reach the division.
    if (length <= 0.0f)
        return Distance(point, p0);
    // The cross product over the length is the perpendicular distance: for p0 (0, 0), p1 (10, 0)
    // and the point (4, 3), 30 / 10 = 3.
    return std::fabs(along.x * off.y - along.y * off.x) / length;
}

} // namespace

// A false return comes before anything is begun or pushed, so EndPickDrawing belongs only after a
// true one.
bool CanvasView::BeginPickDrawing(const QV_Point& point, int32_t size, KavoLayer* layer)
{
    if (!fDocument || !fGraphics.HasTarget())
        return false;
    SelectView();
    fGraphics.Clear(kBlack);
    fGraphics.BeginPicking(point, size);
    fGraphics.fViewMode = VIEW_FRAME;
    fGraphics.BeginDraw();
    fGraphics.Push();
    // With the layer's transform pushed, pickers can pass the layer's own coordinates straight to
    // the drawing calls.
    if (layer) {
        QV_Matrix matrix;
        layer->GetFullTransform(fDocument->CurFrame(), matrix, fDocument);
        fGraphics.ApplyMatrix(matrix);
    }
    fGraphics.SetColor(kWhite);
    // Smoothing would blend edge pixels to grey, and PickEdgeAlongLine looks for pixels that are
    // fully white.
    fGraphics.SetSmoothing(false);
    fGraphics.SetBezierTolerance(10.0f);
    return true;
}

// Undoes BeginPickDrawing in reverse order. The drawn pixels stay in the target, which
// PickEdgeAlongLine relies on.
void CanvasView::EndPickDrawing()
{
    fGraphics.Pop();
    fGraphics.EndDraw();
}

// The lowest index wins among points that share the square. The loop ends through its condition
// rather than a return, so the drawing is always closed.
int32_t CanvasView::PickPoint(const QV_Point& point, int32_t size)
{
    MeshLayer* layer = AsVector(fDocument ? fDocument->fSelLayer : nullptr);
    if (!layer || !BeginPickDrawing(point, size, layer))
        return -1;
    const K_Mesh& mesh = layer->Mesh();
    int32_t hit = -1;
    for (int32_t i = 0; i < mesh.GetNumPoints() && hit < 0; ++i) {
        const K_Point* candidate = mesh.GetPoint(i);
        if (!candidate)
            continue;
        fGraphics.DrawMarker(candidate->fPos.x, candidate->fPos.y);
        if (fGraphics.Pick())
            hit = i;
    }
    EndPickDrawing();
    return hit;
}

// The ids and the range name what to leave out, such as the edge being dragged, which would
// otherwise be found under the pointer itself. A curveID of -1 leaves out nothing.
bool CanvasView::DrawEdges(MeshLayer* layer, int32_t curveID, int32_t segmentID, int32_t rangeFirst,
                           int32_t rangeLast, bool pick, int32_t& hitCurve, int32_t& hitSegment)
{
    const K_Mesh& mesh = layer->Mesh();
    // Curve 5 with everything else -1 leaves out all of curve 5; curve 5 with segment 2 leaves out
    // only that segment.
    const bool wholeCurve = segmentID == -1 && rangeFirst == -1 && rangeLast == -1;
    for (int32_t i = 0; i < mesh.GetNumCurves(); ++i) {
        const K_Curve* curve = mesh.GetCurve(i);
        if (!curve || (i == curveID && wholeCurve))
            continue;
        for (int32_t j = 0; j < curve->GetNumSegments(); ++j) {
            // An unset range of -1 to -1 matches no segment, since j starts at 0.
            if (i == curveID && (j == segmentID || (j >= rangeFirst && j <= rangeLast)))
                continue;
            QV_Vector2 points[4];
            curve->CalcControlPoints(j, points, false);
            fGraphics.DrawBezier(points[0], points[1], points[2], points[3]);
            if (pick && fGraphics.Pick()) {
                hitCurve = i;
                hitSegment = j;
                return true;
            }
        }
    }
    return false;
}

// The ids work both ways: on entry they name the edge to pass over, on return the edge hit, or -1
// for both when nothing was hit or drawing could not begin.
void CanvasView::PickEdgeOn(MeshLayer* layer, const QV_Point& point, int32_t& curveID, int32_t& segmentID,
                            int32_t size, int32_t rangeFirst, int32_t rangeLast)
{
    int32_t hitCurve = -1, hitSegment = -1;
    if (BeginPickDrawing(point, size, layer)) {
        DrawEdges(layer, curveID, segmentID, rangeFirst, rangeLast, true, hitCurve, hitSegment);
        EndPickDrawing();
    }
    curveID = hitCurve;
    segmentID = hitSegment;
}

void CanvasView::PickEdge(const QV_Point& point, int32_t& curveID, int32_t& segmentID, int32_t size)
{
    if (MeshLayer* layer = AsVector(fDocument ? fDocument->fSelLayer : nullptr))
        PickEdgeOn(layer, point, curveID, segmentID, size, -1, -1);
}

QV_Point CanvasView::PickEdgeAlongLine(const QV_Point& start, const QV_Point& end, int32_t& curveID,
                                       int32_t& segmentID, int32_t rangeFirst, int32_t rangeLast)
{
    MeshLayer* layer = AsVector(fDocument ? fDocument->fSelLayer : nullptr);
    // The square's size is 0 because Pick is not asked during this drawing; the pixels are read
    // afterwards.
    if (!layer || !BeginPickDrawing(start, 0, layer))
        return start;
    int32_t unusedCurve = -1, unusedSegment = -1;
    DrawEdges(layer, curveID, segmentID, rangeFirst, rangeLast, false, unusedCurve, unusedSegment);
    EndPickDrawing();
    const float dx = static_cast<float>(end.x - start.x), dy = static_cast<float>(end.y - start.y);
    // A line of no length has no steps to divide by: its start is its one sample.
    const int32_t steps = QV_Graphics::RoundToPixel(std::sqrt(dx * dx + dy * dy) * 3.0f);
    // There are about three samples per pixel: from (10, 10) to (13, 14) the length is 5, which
    // gives 15 steps and 16 samples.
    for (int32_t k = 0; k <= steps; ++k) {
        const float t = steps > 0 ? static_cast<float>(k) / static_cast<float>(steps) : 0.0f;
        const float x = static_cast<float>(start.x) + t * dx, y = static_cast<float>(start.y) + t * dy;
        // Looking at the eight neighbours too keeps the walk from slipping between the pixels of a
        // thin diagonal edge.
        for (int32_t ox = -1; ox <= 1; ++ox) {
            for (int32_t oy = -1; oy <= 1; ++oy) {
                const QV_Point pixel(QV_Graphics::RoundToPixel(x + static_cast<float>(ox)),
                                     QV_Graphics::RoundToPixel(y + static_cast<float>(oy)));
                if (fGraphics.IsFullWhite(pixel)) {
                    // A white pixel tells that some edge is there but not which, so the edges are
                    // picked again around it. That clears the target, so the walk cannot go on
                    // afterwards. The ids still hold the caller's exclusions at this point.
                    PickEdgeOn(layer, pixel, curveID, segmentID, 2, rangeFirst, rangeLast);
                    return pixel;
                }
            }
        }
    }
    curveID = segmentID = -1;
    return start;
}

// Needs a document; the callers check for one. Layers are visited in index order, and a group's
// children in the group's place.
KavoLayer* CanvasView::SearchLayers(const std::function<bool(MeshLayer*)>& picker, bool lastWins)
{
    KavoLayer* found = nullptr;
    // True ends the search.
    std::function<bool(KavoLayer*)> visit = [&](KavoLayer* layer) {
        // Tested before descending, so a hidden group hides everything inside it.
        if (!layer || !layer->IsVisibleAtFrame(fDocument, false, false, -1))
            return false;
        if (layer->IsGroupType()) {
            auto* group = dynamic_cast<GroupLayer*>(layer);
            for (int32_t i = 0; group && i < group->CountLayers(); ++i) {
                // Passing true upwards ends the search at every level of nesting.
                if (visit(group->Layer(i)))
                    return true;
            }
            return false;
        }
        MeshLayer* vector = AsVector(layer);
        if (!vector || !picker(vector))
            return false;
        found = layer;
        // With lastWins the walk goes on after a hit, and a later layer overwrites the one found.
        return !lastWins;
    };
    for (int32_t i = 0; i < fDocument->CountLayers(); ++i) {
        if (visit(fDocument->Layer(i)))
            break;
    }
    return found;
}

KavoLayer* CanvasView::PickGlobalEdge(const QV_Point& point, int32_t& curveID, int32_t& segmentID, int32_t size)
{
    // Reset before the document is checked, so every failure leaves both ids at -1.
    curveID = segmentID = -1;
    if (!fDocument)
        return nullptr;
    return SearchLayers(
        [&](MeshLayer* layer) {
            // PickEdgeOn reads incoming ids as an edge to pass over, so each layer starts with
            // fresh values of -1.
            int32_t curve = -1, segment = -1;
            PickEdgeOn(layer, point, curve, segment, size, -1, -1);
            if (curve < 0 || segment < 0)
                return false;
            curveID = curve;
            segmentID = segment;
            return true;
        },
        false);
}

// Draws each shape in turn on one target, so the highest index touching the square wins unless
// firstHit ends the loop early.
int32_t CanvasView::PickShapeOn(MeshLayer* layer, const QV_Point& point, int32_t lastIndex, int32_t size,
                                bool fullForm, bool firstHit)
{
    K_Mesh& mesh = layer->Mesh();
    const int32_t lastShape = mesh.GetNumShapes() - 1;
    // With ten shapes, a lastIndex of 3 tests shapes 0 to 3, while -1 or 25 tests all ten. A
    // caller can thus reach a shape beneath a hit of 4 by passing 3.
    const int32_t last = lastIndex >= 0 && lastIndex < lastShape ? lastIndex : lastShape;
    // An empty mesh makes last -1 and leaves before any drawing begins.
    if (last < 0 || !BeginPickDrawing(point, size, layer))
        return -1;
    const int32_t width = fGraphics.Width(), height = fGraphics.Height();
    // The scratch image is kept between picks and allocated again only when the target's size has
    // changed.
    if (fScratchImage.Width() != width || fScratchImage.Height() != height)
        fScratchImage.Allocate(width, height, 32);
    QV_PixelBuffer scratch;
    fScratchImage.GetPixelBuffer(scratch);
    int32_t level = 0;
    int32_t hit = -1;
    for (int32_t i = 0; i <= last; ++i) {
        K_Shape* shape = mesh.GetShape(i);
        if (!shape)
            continue;
        {
            // The inner block ends the form before Pick is asked, so the shape has its own look
            // back before the next one is drawn.
            PickForm form(*shape, fullForm);
            layer->DrawShape(fDocument->fSelLayer, i, fDocument, &fGraphics, scratch, 1, false, &level, nullptr);
        }
        if (fGraphics.Pick()) {
            hit = i;
            if (firstHit)
                break;
        }
    }
    EndPickDrawing();
    return hit;
}

int32_t CanvasView::PickShape(const QV_Point& point, int32_t lastIndex, int32_t size)
{
    MeshLayer* layer = AsVector(fDocument ? fDocument->fSelLayer : nullptr);
    if (!layer)
        return -1;
    // The view's own drawing switches carry the pick quality, not the process-wide preference
    // that export threads read meanwhile.
    SavedSwitches saved(fGraphics.fDrawing);
    fGraphics.fDrawing.fQualityFlags = kShapePickQuality;
    // Set on the same switches as the quality, after they were saved above.
    fGraphics.fDrawing.fFastDrawing = false;
    return PickShapeOn(layer, point, lastIndex, size, true, false);
}

// The same lastIndex limits the shapes of every layer; of the layers hit, the last one visited
// supplies the shape.
K_Shape* CanvasView::PickGlobalShape(const QV_Point& point, int32_t lastIndex, int32_t size)
{
    if (!fDocument)
        return nullptr;
    K_Shape* found = nullptr;
    SearchLayers(
        [&](MeshLayer* layer) {
            const int32_t hit = PickShapeOn(layer, point, lastIndex, size, false, false);
            if (hit < 0)
                return false;
            found = layer->Mesh().GetShape(hit);
            return true;
        },
        true);
    return found;
}

KavoLayer* CanvasView::PickGlobalLayer(const QV_Point& point, int32_t size)
{
    if (!fDocument)
        return nullptr;
    // One touching shape is enough to count a layer as hit, so each layer stops at its first,
    // while the search itself keeps the last layer.
    return SearchLayers([&](MeshLayer* layer) { return PickShapeOn(layer, point, -1, size, false, true) >= 0; },
                        true);
}

// Runs two tests side by side: a pixel pick of the drawn bone and the distance from vec to its
// axis. The distance serves as the fallback when exact is false. Since only the bone's matrix is
// applied to the ends, vec must be in the layer's coordinates.
int32_t CanvasView::PickBone(const QV_Point& point, const QV_Vector2& vec, KavoLayer* layer, bool exact,
                             int32_t size)
{
    if (!fDocument || !layer || (layer->LayerType() != LT_BONE && layer->LayerType() != LT_SWITCH))
        return -1;
    auto* boneLayer = dynamic_cast<BoneLayer*>(layer);
    if (!boneLayer)
        return -1;
    const K_Skeleton* skeleton = boneLayer->Skeleton();
    const int32_t frame = fDocument->CurFrame();
    // At frame 0 or before, bones are tested in their rest position unless the bone tool is
    // active.
    const bool rest = frame <= 0 && !fDocument->BoneToolActive();
    // Failure is not fatal here: without a target the nearest bone can still be found by distance.
    const bool drawing = BeginPickDrawing(point, size, layer);
    int32_t hit = -1, nearest = -1;
    float best = 1000000.0f;
    for (int32_t i = 0; i < skeleton->GetNumBones(); ++i) {
        K_Bone* bone = skeleton->GetBone(i);
        if (!bone)
            continue;
        // After frame 0, controlled bones that are set to be hidden are neither drawn nor
        // measured.
        if (KavoGlobals::HideControlledBones && frame > 0
            && (bone->fAngleControlParent >= 0 || bone->fPosControlParent >= 0 || bone->fBoneDynamics.Value()))
            continue;
        // The bone's outline is a kite along its x axis: with length 2, w is 0.15, so the side
        // corners lie at (0.15, 0.15) and (0.15, -0.15) and the tip at (2, 0).
        const float w = 0.075f * bone->fLength;
        QV_Vector2 p0(0.0f, 0.0f), p1(bone->fLength, 0.0f), pA(w, w), pB(w, -w);
        const QV_Matrix& matrix = rest ? bone->fRestMatrix : bone->fMovedMatrix;
        for (QV_Vector2* corner : {&p0, &p1, &pA, &pB})
            matrix.Transform(*corner);
        if (drawing) {
            const QV_Vector2 lines[6][2] = {{p0, p1}, {p0, pA}, {pA, p1}, {p0, pB}, {pB, p1}, {pA, pB}};
            for (const auto& line : lines)
                fGraphics.DrawLine(line[0].x, line[0].y, line[1].x, line[1].y);
            // There is no early exit, so of several bones touched the highest index wins.
            if (fGraphics.Pick())
                hit = i;
        }
        const float distance = DistanceToSegment(vec, p0, p1);
        // The strict comparison keeps the lower index when two bones are equally near.
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    if (drawing)
        EndPickDrawing();
    // With no hit and bone 3 nearest, the result is -1 if exact is set and 3 if not.
    return hit < 0 && !exact ? nearest : hit;
}

// Selects the points of the segments that bound the region around the point. Edges are drawn red
// as walls, the region is flooded white, and each segment with white near its middle gets
// selected.
void CanvasView::FloodSelect(const QV_Point& point, int32_t radius)
{
    MeshLayer* layer = AsVector(fDocument ? fDocument->fSelLayer : nullptr);
    if (!layer)
        return;
    K_Mesh& mesh = layer->Mesh();
    // The old selection goes first, so a click without an enclosed region leaves nothing selected.
    mesh.SelectNone();
    if (!fGraphics.HasTarget())
        return;
    SelectView();
    fGraphics.Clear(rgb_color {0, 0, 0, 0});
    fGraphics.fViewMode = VIEW_FRAME;
    fGraphics.BeginDraw();
    fGraphics.Push();
    QV_Matrix matrix;
    layer->GetFullTransform(fDocument->CurFrame(), matrix, fDocument);
    fGraphics.ApplyMatrix(matrix);
    fGraphics.SetSmoothing(false);
    fGraphics.SetBezierTolerance(10.0f);
    fGraphics.SetColor(255, 0, 0, 255);
    for (int32_t i = 0; i < mesh.GetNumCurves(); ++i) {
        const K_Curve* curve = mesh.GetCurve(i);
        for (int32_t j = 0; curve && j < curve->GetNumSegments(); ++j) {
            QV_Vector2 points[4];
            curve->CalcControlPoints(j, points, false);
            fGraphics.DrawBezier(points[0], points[1], points[2], points[3]);
        }
    }
    fGraphics.SetColor(kWhite);
    // A failed fill counts as not closed and skips both the border scan and the selection.
    bool closed = fGraphics.FloodFill(point.x, point.y);
    // White on the border: the region is open to the outside.
    const int32_t width = fGraphics.Width(), height = fGraphics.Height();
    for (int32_t y = 0; closed && y < height; ++y) {
        const bool edgeRow = y == 0 || y == height - 1;
        // The first and last rows are scanned whole, the others only at both ends: with width 100,
        // x is 0 and 99. The floor of 1 keeps a target one pixel wide from looping forever.
        for (int32_t x = 0; closed && x < width; x += edgeRow ? 1 : std::max(1, width - 1)) {
            if (fGraphics.IsFullWhite(QV_Point(x, y)))
                closed = false;
        }
    }
    for (int32_t i = 0; closed && i < mesh.GetNumCurves(); ++i) {
        K_Curve* curve = mesh.GetCurve(i);
        for (int32_t j = 0; curve && j < curve->GetNumSegments(); ++j) {
            QV_Point middle;
            // Converted before the Pop below, while the layer's transform is still in force.
            fGraphics.WorldToScreen(curve->PointOnSegment(j, 0.5f, false), middle);
            bool inside = false;
            // The middle itself lies on the red edge, so the fill has to be sought around it. The
            // square is cut to the target: a middle x of 3 with radius 5 scans from 0 to 8.
            for (int32_t y = std::max(0, middle.y - radius); !inside && y <= std::min(height - 1, middle.y + radius); ++y) {
                for (int32_t x = std::max(0, middle.x - radius); x <= std::min(width - 1, middle.x + radius); ++x) {
                    // Red edges have no green and the white fill does, which is what this channel
                    // tells apart.
                    if (fGraphics.fTarget.PixelAt(x, y)[1] != 0) {
                        inside = true;
                        break;
                    }
                }
            }
            if (!inside)
                continue;
            if (K_Point* first = curve->GetPoint(j))
                first->fSelected = true;
            if (j < curve->GetNumPoints() - 1) {
                if (K_Point* second = curve->GetPoint(j + 1))
                    second->fSelected = true;
            }
        }
    }
    fGraphics.Pop();
    fGraphics.EndDraw();
}

// Draws the 3D layer once with a pick window on the point, rather than face by face, and gives -1
// for any other layer type or without a target.
int32_t CanvasView::PickFace(const QV_Point& point)
{
    KavoLayer* layer = fDocument ? fDocument->fSelLayer : nullptr;
    if (!layer || layer->LayerType() != LT_3D || !fGraphics.HasTarget())
        return -1;
    SelectView();
    SavedSwitches saved(fGraphics.fDrawing);
    fGraphics.fDrawing.fQualityFlags = kFacePickQuality;
    fGraphics.fDrawing.fFastDrawing = false;
    int32_t level = 0;
    fGraphics.Attach3DRaster();
    fGraphics.Clear(kBlack);
    fGraphics.fViewMode = VIEW_FRAME;
    fGraphics.BeginDraw();
    fGraphics.SetPickWindow(0, point.x, point.y);
    fDocument->fStereoEye = 0;
    QV_PixelBuffer scratch;
    fScratchImage.GetPixelBuffer(scratch);
    int32_t pass = 10;
    layer->Draw(fDocument, &fGraphics, scratch, &pass, layer, &level, nullptr);
    fGraphics.EndDraw();
    // Read only after the drawing has finished, because the answer comes from that pass.
    const auto* model = dynamic_cast<const Mesh3DLayer*>(layer);
    return model ? model->fPickedFace : -1;
}
