// MainLayer: the Draw menu's commands on the current vector layer: inserted text, grid snapping,
// widths, curvatures, the order and visibility of shapes and the points' keys.
#include "app/mainlayer/mainlayer.h"

#include "app/dialogs/genericprogress.h"
#include "app/dialogs/randomthickness.h"
#include "app/dialogs/textdlog.h"
#include "app/dialogs/tracedlog.h"
#include "app/mainwindow/kavownd.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/gui/eventcodes.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/document/vectorimporters.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/geometry/shapebuildoptions.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "scripting/kavo/scriptinterface.h"

namespace {

// The selected shape drawn last; -1 when none is selected.
int32_t TopSelectedShape(const K_Mesh& mesh)
{
    for (int32_t i = mesh.GetNumShapes() - 1; i >= 0; --i) {
        if (mesh.GetShape(i)->fSelected)
            return i;
    }
    return -1;
}

// Stores the value as a key at the channel's own frame, as a plain number: a width of -1
// stays -1 instead of being filled in from the neighbouring keys.
void StoreWidth(AnimVal& width, float value)
{
    const bool flag = width.WidthFlag();
    width.SetWidthFlag(false);
    width.SetCurrentValue(value);
    width.StoreValue();
    width.SetWidthFlag(flag);
}

// The window is busy while its lock is let go for a long operation, and the lock is taken back
// afterwards, whatever happens in between.
class LockReleased {
public:
    explicit LockReleased(KavoWnd* window)
        : fWindow(window)
        , fWasBusy(window && window->busy)
        , fReleased(window && window->IsLockedByCurrentThread())
    {
        if (fWindow)
            fWindow->busy = true;
        if (fReleased)
            fWindow->ReleaseLock();
    }
    ~LockReleased()
    {
        if (fReleased)
            fWindow->Lock();
        if (fWindow)
            fWindow->busy = fWasBusy;
    }
    LockReleased(const LockReleased&) = delete;
    LockReleased& operator=(const LockReleased&) = delete;

private:
    KavoWnd* fWindow;
    bool fWasBusy;
    bool fReleased;
};

} // namespace

bool MainLayer::HandleDrawCommand(QV_Message* message, const CommandTargets& targets)
{
    const int32_t what = message->fWhat;
    if (what < 3150 || what > 3165)
        return false;
    if (what == 3160) {
        TraceImageLayer(targets);
        return true;
    }
    if (what == 3163) {
        if (targets.layer) {
            PrepareUndo();
            FreezePoints();
            Refresh();
        }
        return true;
    }
    K_Mesh* mesh = targets.mesh;
    if (!mesh)
        return true;
    const int32_t frame = targets.layer->CurFrame();
    switch (what) {
    case 3150:
        InsertText(targets);
        return true;
    case 3151: {
        if (!KavoGlobals::GridOn)
            return true;
        PrepareUndo();
        ScriptInterface grid(fDocument, fActiveView);
        for (int32_t i = 0; i < mesh->GetNumPoints(); ++i) {
            K_Point* point = mesh->GetPoint(i);
            if (point->fSelected)
                grid.SnapToGrid(point->fPos);
        }
        grid.AddPointKeyframe(fDocument->CurFrame());
        Refresh();
        return true;
    }
    case 3152:
        PrepareUndo();
        for (int32_t i = 0; i < mesh->GetNumPoints(); ++i) {
            K_Point* point = mesh->GetPoint(i);
            if (point->fSelected)
                StoreWidth(point->fWidth, frame == 0 ? -1.0f : point->fWidth.GetValue(0));
        }
        Refresh();
        return true;
    case 3153:
        (new RandomThickness(fDocument, Window()))->DoModal();
        SendWhat(1006);
        return true;
    case 3154:
    case 3155:
        PrepareUndo();
        for (int32_t i = 0; i < mesh->GetNumPoints(); ++i) {
            K_Point* point = mesh->GetPoint(i);
            if (point->fSelected)
                point->SetCurvature(what == 3154 ? 0.001f : 0.3f, frame);
        }
        Refresh();
        return true;
    case 3156:
    case 3157:
    case 3158:
    case 3159: {
        const int32_t shape = TopSelectedShape(*mesh);
        const bool raise = what == 3156 || what == 3158;
        // Already at the end it would move towards.
        if (shape < 0 || (raise ? shape == mesh->GetNumShapes() - 1 : shape == 0))
            return true;
        PrepareUndo();
        if (raise)
            mesh->RaiseShape(shape, what == 3158);
        else
            mesh->LowerShape(shape, what == 3159);
        RedrawViews();
        return true;
    }
    case 3161:
    case 3162:
        PrepareUndo();
        for (int32_t i = 0; i < mesh->GetNumShapes(); ++i) {
            K_Shape* shape = mesh->GetShape(i);
            if (what == 3162)
                shape->fHidden = false;
            else if (shape->fSelected)
                shape->fHidden = true;
        }
        RedrawViews();
        return true;
    case 3164:
    case 3165:
        PrepareUndo();
        for (int32_t i = 0; i < mesh->GetNumPoints(); ++i) {
            K_Point* point = mesh->GetPoint(i);
            if (what == 3165 || point->fSelected)
                point->SetPos(point->fAnimPos.GetValue(0), frame);
        }
        Refresh();
        return true;
    default:
        return true;
    }
}

void MainLayer::TraceImageLayer(const CommandTargets& targets)
{
    KavoLayer* layer = targets.layer;
    auto* image = layer && layer->LayerType() == LT_IMAGE ? dynamic_cast<ImageLayer*>(layer) : nullptr;
    if (!fDocument || !image)
        return;
    // The dialog's window owns it and deletes it when the modal loop ends.
    (new TraceDlog(fDocument, image, MainWindow()))->DoModal();
    Refresh();
}

void MainLayer::InsertText(const CommandTargets& targets)
{
    KavoWnd* window = MainWindow();
    if ((new TextDlog(fDocument, window))->DoModal() != MSG_OK)
        return;
    // Nothing can turn the letters into shapes yet.
    if (!VectorImporters::TextToShapes)
        return;
    ShapeBuildOptions options(targets.layer->CurFrame(), targets.mesh, -1.0f);
    options.fFrameHeight = fDocument->Height();
    auto* panel = new GenericProgress(Localize("/Windows/MainLayer/InsertText=Insert Text"), window);
    if (window) {
        window->AddLayer(panel);
        window->RedrawRect(window->ClientRect());
    }
    PrepareUndo();
    {
        // The panel lets messages through while the shapes are built: nothing may close, replace
        // or undo the document or the mesh being filled until they are done.
        LockReleased released(window);
        VectorImporters::TextToShapes(KavoGlobals::InsertText_Text.Buffer(), KavoGlobals::InsertText_FontName.Buffer(),
                                      &options, fDocument->Height(), KavoGlobals::InsertText_Fill,
                                      KavoGlobals::InsertText_Stroke, KavoGlobals::InsertText_OneFill,
                                      KavoGlobals::InsertText_CenterH, 0, GenericProgress::SetProgress);
    }
    if (GenericProgress::Current() == panel)
        GenericProgress::SetProgress(true, 1.0f);
    // A panel in no window is left by the callback.
    if (GenericProgress::Current() == panel)
        delete panel;
    fDocument->SetCurFrame(fDocument->CurFrame());
    Refresh();
}

void MainLayer::FreezePoints()
{
    KavoLayer* layer = fDocument ? fDocument->fSelLayer : nullptr;
    if (!layer || layer->LayerType() != LT_VECTOR || layer->CurFrame() == 0)
        return;
    const int32_t frame = layer->CurFrame();
    K_Mesh& mesh = static_cast<MeshLayer*>(layer)->Mesh();
    for (int32_t i = 0; i < mesh.GetNumPoints(); ++i) {
        K_Point* point = mesh.GetPoint(i);
        point->fAnimPos.AddKey(frame);
        if (point->fWidth.CountKeys() > 1)
            point->fWidth.AddKey(frame);
        for (int32_t k = 0; k < point->GetNumCurves(); ++k) {
            int32_t position = 0;
            K_Curve* curve = point->GetCurve(k, position);
            AnimVal* curvature = curve ? curve->GetCurvature(position) : nullptr;
            if (curvature && curvature->CountKeys() > 1)
                curvature->AddKey(frame);
        }
    }
    ReturnToFrame(layer);
    SendWhat(1006);
}
