// The mesh preview view.
#include "scripting/kavo/qv_meshpreview.h"

#include <algorithm>

#include "framework/graphics/shapes/qv_shapefiller.h"
#include "framework/gui/interfacecolors.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "scripting/kavo/kavomodulefunctions.h"
#include "scripting/kavo/qv_fontpreview.h"
#include "scripting/kavo/scriptinterface.h"

namespace {

// The display quality the preview draws with, whatever the canvas preference.
constexpr int32_t kPreviewQuality = 1516;
// The layer's shapes alone, as a canvas draws a layer that is not being edited.
constexpr int32_t kShapesPass = 4;

} // namespace

QV_MeshPreview::QV_MeshPreview(int32_t width, int32_t height)
    : fDoc(std::make_unique<KavoDoc>())
    , fLayer(new MeshLayer)
{
    fDoc->AddLayer(fLayer);
    SetSize(ScriptPreviewExtent(width), ScriptPreviewExtent(height));
    fDoc->SetShape(Width(), Height());
    fGraphics.fViewMode = VIEW_FRAME;
    fGraphics.fViewZoom = 0.9f;
}

QV_MeshPreview::~QV_MeshPreview()
{
    ForgetScriptPreview(this);
}

K_Mesh* QV_MeshPreview::Mesh() const
{
    return &fLayer->Mesh();
}

bool QV_MeshPreview::CreateShape(bool fill)
{
    K_Mesh* mesh = Mesh();
    const int32_t before = mesh->GetNumShapes();
    OpenOutlineFlag = false;
    const int32_t index =
        CreateShapeFromSelection(fill, fLayer, mesh, false, 0, fDoc->Height(), 0, false, false, false);
    return index >= 0 && mesh->GetNumShapes() > before;
}

void QV_MeshPreview::AutoZoom()
{
    if (!fGraphics.HasTarget())
        return;
    fGraphics.fViewAngle = 0.0f;
    const float aspect = fDoc->Height() > 0 ? static_cast<float>(fDoc->Width()) / static_cast<float>(fDoc->Height())
                                            : 1.0f;
    float minX = -aspect, maxX = aspect, minY = -1.0f, maxY = 1.0f;
    K_Mesh* mesh = Mesh();
    if (mesh->GetNumPoints() >= 2) {
        QV_Matrix matrix;
        fLayer->GetFullTransform(fDoc->CurFrame(), matrix, fDoc.get());
        minX = minY = 1000000.0f;
        maxX = maxY = -1000000.0f;
        for (int32_t i = 0; i < mesh->GetNumPoints(); ++i) {
            QV_Vector2 position = mesh->GetPoint(i)->fPos;
            matrix.Transform(position);
            minX = std::min(minX, position.x), maxX = std::max(maxX, position.x);
            minY = std::min(minY, position.y), maxY = std::max(maxY, position.y);
        }
    }
    fGraphics.fViewOffset = QV_Vector2(-(minX + maxX) / 2.0f, -(minY + maxY) / 2.0f);
    const float halfWidth = (maxX - minX) / 2.0f, halfHeight = (maxY - minY) / 2.0f;
    const float targetAspect = static_cast<float>(fGraphics.Width()) / static_cast<float>(fGraphics.Height());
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
    if (fScratch.Width() != fGraphics.Width() || fScratch.Height() != fGraphics.Height())
        fScratch.Allocate(fGraphics.Width(), fGraphics.Height(), 32);
    const QV_Rect bounds = Bounds();
    graphics->SetColor(KavoGlobals::BackCol);
    graphics->FillRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    {
        // The drawing's own switches carry the quality, not the process-wide preference.
        SavedSwitches saved(fGraphics.fDrawing);
        fGraphics.fDrawing.fQualityFlags = kPreviewQuality;
        fGraphics.fViewMode = VIEW_FRAME;
        fGraphics.BeginDraw();
        fGraphics.SetPenWidth(2.0f);
        QV_PixelBuffer scratch;
        fScratch.GetPixelBuffer(scratch);
        int32_t pass = kShapesPass, level = 0;
        fLayer->Draw(fDoc.get(), &fGraphics, scratch, &pass, nullptr, &level, nullptr);
        fGraphics.EndDraw();
    }
    graphics->SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
    graphics->FrameRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
}
