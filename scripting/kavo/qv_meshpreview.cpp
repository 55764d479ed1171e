// The mesh preview view.
#include "scripting/kavo/qv_meshpreview.h"

#include <algorithm>
#include <memory>

#include "framework/gui/interfacecolors.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "scripting/kavo/kavomodulefunctions.h"
#include "scripting/kavo/qv_fontpreview.h"

namespace {

// The display quality the preview draws with, whatever the canvas preference.
constexpr int32_t kPreviewQuality = 1516;
// The layer's shapes alone, as a canvas draws a layer that is not being edited.
constexpr int32_t kShapesPass = 4;

// Calls visit(curve, segment, first point, second point) for every segment of every curve
// whose two points are selected, in curve and segment order.
template <class Visit>
void ForEachSelectedSegment(const K_Mesh& mesh, Visit visit)
{
    // Segment k joins points k and k + 1. A null curve ends the inner loop at once, and a segment
    // with a missing end is passed over.
    for (int32_t c = 0; c < mesh.GetNumCurves(); ++c) {
        const K_Curve* curve = mesh.GetCurve(c);
        for (int32_t k = 0; curve && k < curve->GetNumSegments(); ++k) {
            const K_Point* first = curve->GetPoint(k);
            const K_Point* second = curve->GetPoint(k + 1);
            if (first && second && first->fSelected && second->fSelected)
                visit(c, k, *first, *second);
        }
    }
}

} // namespace

QV_MeshPreview::QV_MeshPreview(int32_t width, int32_t height)
    : fDoc(std::make_unique<KavoDoc>())
    , fLayer(new MeshLayer)
{
    // The document takes the layer over here; fLayer stays a plain pointer that is good for as
    // long as fDoc lives.
    fDoc->AddLayer(fLayer);
    SetSize(ScriptPreviewExtent(width), ScriptPreviewExtent(height));
    // Read back from the view after SetSize, so the document gets the limited size: a width of
    // 40000 makes both 32767 wide.
    fDoc->SetShape(Width(), Height());
    fGraphics.fViewMode = VIEW_FRAME;
    fGraphics.fViewZoom = 0.9f;
}

QV_MeshPreview::~QV_MeshPreview()
{
    // Runs while the document and layer still exist, as members are destroyed only after this
    // body.
    ForgetScriptPreview(this);
}

K_Mesh* QV_MeshPreview::Mesh() const
{
    return &fLayer->Mesh();
}

bool QV_MeshPreview::CreateShape(bool fill)
{
    K_Mesh* mesh = Mesh();
    // Both passes below read the loose flags, so the matching call with false has to wait for the
    // last pass, and each way out makes it.
    mesh->MarkLoosePoints(true);
    int32_t candidates = 0;
    ForEachSelectedSegment(*mesh, [&](int32_t, int32_t, const K_Point& first, const K_Point& second) {
        // For an outline every selected segment counts; for a fill only one with neither end
        // loose.
        candidates += !fill || (!first.fLoose && !second.fLoose) ? 1 : 0;
    });
    // One segment is enough for an outline, while a fill with two usable segments is refused.
    // Nothing has been added or deselected yet, so a refusal leaves the shapes as they were.
    if (candidates == 0 || (fill && candidates < 3)) {
        mesh->MarkLoosePoints(false);
        return false;
    }
    auto shape = std::make_unique<K_Shape>();
    // The style is copied before the fill and outline flags are set, so those two follow this call
    // and not the template. Without a template the shape keeps the style it was constructed with.
    if (KavoGlobals::NewShapeProperties)
        shape->CopyStyleProperties(KavoGlobals::NewShapeProperties, false, false);
    shape->SetFrame(0);
    shape->fHasFill = fill;
    shape->fHasOutline = true;
    // Every selected segment becomes an edge, loose or not (so at least the candidates): the
    // loose flag keeps a loose one out of the fill.
    ForEachSelectedSegment(*mesh, [&](int32_t curve, int32_t segment, const K_Point& first, const K_Point&) {
        shape->AppendEdge(curve, segment, first.fLoose ? K_Shape::EDGE_LOOSE : 0);
    });
    // Done before the new shape joins the mesh, so this loop cannot touch its selection.
    for (int32_t i = 0; i < mesh->GetNumShapes(); ++i) {
        if (K_Shape* other = mesh->GetShape(i))
            other->fSelected = false;
    }
    mesh->AddShape(shape.release());
    mesh->MarkLoosePoints(false);
    return true;
}

void QV_MeshPreview::AutoZoom()
{
    // Draw sets the target, so before the first draw there is no size to fit to, and the aspect
    // below divides by the target's height.
    if (!fGraphics.HasTarget())
        return;
    fGraphics.fViewAngle = 0.0f;
    // The frame spans -1 to 1 in height and -aspect to aspect in width: a 200 by 100 document has
    // aspect 2.
    const float aspect = fDoc->Height() > 0 ? static_cast<float>(fDoc->Width()) / static_cast<float>(fDoc->Height())
                                            : 1.0f;
    float minX = -aspect, maxX = aspect, minY = -1.0f, maxY = 1.0f;
    K_Mesh* mesh = Mesh();
    if (mesh->GetNumPoints() >= 2) {
        QV_Matrix matrix;
        // The points are measured after the layer's transform at the current frame, so a moved or
        // scaled layer is fitted where it appears.
        fLayer->GetFullTransform(fDoc->CurFrame(), matrix, fDoc.get());
        // The box starts inside out so that the first point sets all four sides; this holds for
        // coordinates within a million either way.
        minX = minY = 1000000.0f;
        maxX = maxY = -1000000.0f;
        for (int32_t i = 0; i < mesh->GetNumPoints(); ++i) {
            QV_Vector2 position = mesh->GetPoint(i)->fPos;
            matrix.Transform(position);
            minX = std::min(minX, position.x), maxX = std::max(maxX, position.x);
            minY = std::min(minY, position.y), maxY = std::max(maxY, position.y);
        }
    }
    // The view moves by the negated centre of the box: x from 0 to 2 and y from 0 to 1 give (-1,
    // -0.5).
    fGraphics.fViewOffset = QV_Vector2(-(minX + maxX) / 2.0f, -(minY + maxY) / 2.0f);
    const float halfWidth = (maxX - minX) / 2.0f, halfHeight = (maxY - minY) / 2.0f;
    const float targetAspect = static_cast<float>(fGraphics.Width()) / static_cast<float>(fGraphics.Height());
    // Points on one horizontal or vertical line give a box without width or height, which cannot
    // be divided by. Otherwise the tighter direction decides: a 200 by 100 target and half sizes
    // of 0.5 give min(4, 2) and a zoom of 1.8. The floor of 0.01 keeps a huge drawing from
    // bringing the zoom down to nothing.
    if (halfWidth == 0.0f || halfHeight == 0.0f)
        fGraphics.fViewZoom = 0.9f;
    else
        fGraphics.fViewZoom = std::max(0.01f, 0.9f * std::min(targetAspect / halfWidth, 1.0f / halfHeight));
}

void QV_MeshPreview::Refresh()
{
    Draw();
    Invalidate();
}

void QV_MeshPreview::Render()
{
    Draw();
    QV_View::Render();
}

void QV_MeshPreview::Draw()
{
    QV_Graphics* graphics = PrepareGraphics();
    const QV_PixelBuffer* image = graphics ? LayerImage() : nullptr;
    if (!image || fGraphics.SetTarget(image) != 0)
        return;
    // The scratch buffer is kept between draws and allocated again only when the target's size
    // changes.
    if (fScratch.Width() != fGraphics.Width() || fScratch.Height() != fGraphics.Height())
        fScratch.Allocate(fGraphics.Width(), fGraphics.Height(), 32);
    const QV_Rect bounds = Bounds();
    graphics->SetColor(KavoGlobals::BackCol);
    graphics->FillRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    {
        // The drawing's own switches carry the quality, not the process-wide preference.
        SavedSwitches saved(fGraphics.fDrawing);
        fGraphics.fDrawing.fQualityFlags = kPreviewQuality;
        // Set on each draw, since fGraphics is public and its mode may have changed since
        // construction.
        fGraphics.fViewMode = VIEW_FRAME;
        fGraphics.BeginDraw();
        fGraphics.SetPenWidth(2.0f);
        QV_PixelBuffer scratch;
        fScratch.GetPixelBuffer(scratch);
        // Passed by address, so they are locals set afresh for each draw.
        int32_t pass = kShapesPass, level = 0;
        fLayer->Draw(fDoc.get(), &fGraphics, scratch, &pass, nullptr, &level, nullptr);
        fGraphics.EndDraw();
    }
    // The outline comes last so that shapes reaching the edge do not cover it.
    graphics->SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
    graphics->FrameRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
}
