// CanvasView: orbiting a 3D scene and the preview of the shape the selected points make.
#include "app/canvas/canvasview.h"

#include <algorithm>

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"

namespace {

// Turns pointer drags into an orbit around the scene and paints a preview of what the selected
// points enclose. A press stores the drag's start with the pitch, yaw and distance in force, and
// each move computes new values from that record, so OrbitDown has to run before OrbitMoved. Both
// work on the document's entries for the view that SelectView makes current. The preview is
// independent of the drag and reads the current vector layer's selection.
constexpr float kPi = 3.14159265358979f;
// Short of straight up or down, where the yaw would lose its meaning.
constexpr float kMaxPitch = 1.5607964f;
// Distance changes in proportion to the saved distance, so a drag that began at zero could never
// move away again.
constexpr float kMinDistance = 0.01f;

} // namespace

void CanvasView::OrbitDown(const QV_Point& point)
{
    fDragStart = fDragLast = point;
    SelectView();
    if (!fDocument)
        return;
    // Entering the outside view starts from a neutral pan and zoom, and draws at once so the
    // change shows before the pointer moves.
    if (!fDocument->IsOutsideViewEnabled()) {
        fDocument->SetOutsideView(true);
        SetPan(QV_Vector2(0.0f, 0.0f));
        SetZoom(1.0f);
        DrawMe();
    }
    const int32_t view = fDocument->fCurView;
    fDragSaved[0] = fDocument->fOutsideTilt[view];
    fDragSaved[1] = fDocument->fOutsidePan[view];
    fDragSaved[2] = fDocument->fOutsideDistance[view];
}

void CanvasView::OrbitMoved(const QV_Point& point)
{
    fDragLast = point;
    SelectView();
    if (!fDocument)
        return;
    // The drag is measured against the target's size, or the view's without one; the floor of 1
    // keeps the divisions below valid.
    const float width = static_cast<float>(std::max(1, fGraphics.HasTarget() ? fGraphics.Width() : Width()));
    const float height = static_cast<float>(std::max(1, fGraphics.HasTarget() ? fGraphics.Height() : Height()));
    float pitch = fDragSaved[0], yaw = fDragSaved[1], distance = fDragSaved[2];
    if (fModifiers & kAlt) {
        // Dragging up moves away: with height 600 and a saved distance of 4, 150 pixels up give 4
        // + 150 * 4 / 600 = 5.
        distance = std::max(kMinDistance,
                            distance + static_cast<float>(fDragStart.y - point.y) * fDragSaved[2] / height);
    } else {
        // The whole offset since the press is applied to the saved pitch, so clamping at a pole
        // loses nothing when the pointer comes back.
        pitch = std::clamp(pitch - static_cast<float>(point.y - fDragStart.y) * kPi / height, -kMaxPitch, kMaxPitch);
        // A drag across the full width is one whole turn; the yaw is not clamped.
        yaw -= static_cast<float>(point.x - fDragStart.x) * 2.0f * kPi / width;
    }
    const int32_t view = fDocument->fCurView;
    fDocument->fOutsideTilt[view] = pitch;
    fDocument->fOutsidePan[view] = yaw;
    fDocument->fOutsideDistance[view] = distance;
    fDocument->DepthSort();
    DrawMe();
}

// Clears nothing and pushes no transform, so the caller must have the drawing context set up.
void CanvasView::DrawPreviewShape()
{
    KavoLayer* current = fDocument ? fDocument->fSelLayer : nullptr;
    auto* layer = current && current->LayerType() == LT_VECTOR ? dynamic_cast<MeshLayer*>(current) : nullptr;
    if (!layer)
        return;
    K_Mesh& mesh = layer->Mesh();
    fGraphics.SetColor(KavoGlobals::SelCol);
    mesh.MarkLoosePoints(false);
    const float width = fDocument->Height() > 0 ? 3.0f / static_cast<float>(fDocument->Height()) : 0.0f;
    // Segments whose two points are selected; with solidOnly neither may be loose.
    auto eachSegment = [&mesh](bool solidOnly, auto&& draw) {
        for (int32_t i = 0; i < mesh.GetNumCurves(); ++i) {
            K_Curve* curve = mesh.GetCurve(i);
            const int32_t count = curve ? curve->GetNumPoints() : 0;
            // The count test also keeps the modulo below from dividing by zero.
            for (int32_t j = 0; j < (count > 0 ? curve->GetNumSegments() : 0); ++j) {
                const K_Point* a = curve->GetPoint(j);
                // Wraps on a closing segment: with four points, segment 3 joins point 3 to point
                // 0.
                const K_Point* b = curve->GetPoint((j + 1) % count);
                if (!a || !b || !a->fSelected || !b->fSelected || (solidOnly && (a->fLoose || b->fLoose)))
                    continue;
                draw(curve, j);
            }
        }
    };
    KavoDoc* document = fDocument;
    // The fill is one shape built from all solid segments; the strokes afterwards also include
    // segments with loose points.
    fGraphics.SetFillMode(FM_CHECKER);
    fGraphics.BeginShape();
    eachSegment(true, [this, document](K_Curve* curve, int32_t j) {
        if (K_Curve* profile = curve->GetProfileCurve(document)) {
            float start = 0.0f, end = 0.0f;
            curve->GetSegmentRange(j, start, end);
            fGraphics.AddCurveSegmentEdges(curve, profile, curve->fProfileRepeat, start, end);
            return;
        }
        QV_Vector2 points[4];
        curve->CalcControlPoints(j, points, false);
        fGraphics.AddBezier(points[0], points[1], points[2], points[3]);
    });
    fGraphics.EndShape();
    fGraphics.SetFillMode(FM_FILL);
    const int32_t pen = fGraphics.fPenWidth;
    fGraphics.SetPenWidth(fGraphics.fSmoothing ? 2.0f : 3.0f);
    eachSegment(false, [this, document, width](K_Curve* curve, int32_t j) {
        if (K_Curve* profile = curve->GetProfileCurve(document)) {
            float start = 0.0f, end = 0.0f;
            curve->GetSegmentRange(j, start, end);
            fGraphics.StrokeCurveSegment(curve, profile, curve->fProfileRepeat, start, end, width, width, -1.0f, 2.0f);
            return;
        }
        QV_Vector2 points[4];
        curve->CalcControlPoints(j, points, false);
        fGraphics.DrawBezier(points[0], points[1], points[2], points[3]);
    });
    fGraphics.SetPenWidth(static_cast<float>(pen));
    mesh.MarkLoosePoints(false);
}
