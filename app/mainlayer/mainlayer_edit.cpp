// MainLayer: the Edit menu's commands: the preview movie, undo and redo, the three clipboards
// (points, alternate points, bones), clearing and the selection commands.
#include "app/mainlayer/mainlayer.h"

#include <type_traits>

#include "app/mainwindow/kavownd.h"
#include "app/palettes/timelinewnd.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_memstream.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/media/qv_audioplayer.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/layers/kavolayer.h"

namespace {

// A scratch copy of the mesh or skeleton, read back from its block.
template <typename Model>
bool CopyThrough(Model& source, Model& copy)
{
    QV_MemStream stream;
    if (stream.Open(0) != 0)
        return false;
    stream.SetVersion(KavoDoc::kFileVersion);
    source.Save(stream);
    if (stream.HasWriteError())
        return false;
    stream.Rewind();
    if constexpr (std::is_same_v<Model, K_Mesh>)
        return copy.Load(stream, true);
    else
        return copy.Load(stream);
}

// Deletes the curve's unselected segments, from the last down, so the segments still to look
// at keep their numbers; a closed curve is first opened at its last unselected segment.
void DeleteUnselectedSegments(K_Mesh& mesh, int32_t curveIndex, int32_t frame)
{
    K_Curve* curve = mesh.GetCurve(curveIndex);
    if (curve->fClosed) {
        int32_t last = curve->GetNumSegments() - 1;
        while (last >= 0 && curve->IsSegmentSelected(last))
            --last;
        if (last < 0)
            return;
        mesh.DeleteEdge(curveIndex, last, frame);
    }
    for (int32_t s = curve->GetNumSegments() - 1; s >= 0; --s) {
        if (curveIndex >= mesh.GetNumCurves())
            return;
        curve = mesh.GetCurve(curveIndex);
        if (s < curve->GetNumSegments() && !curve->IsSegmentSelected(s))
            mesh.DeleteEdge(curveIndex, s, frame);
    }
}

// What of the copy goes to the clipboard: the selected points and the segments between them,
// bound to no bone and in no group. The clean-up runs once at the end, so the numbers of the
// curves and segments still to look at stay as they were.
void KeepSelectedPoints(K_Mesh& copy, int32_t frame)
{
    copy.fAutoCleanup = false;
    for (int32_t c = copy.GetNumCurves() - 1; c >= 0; --c) {
        if (c < copy.GetNumCurves())
            DeleteUnselectedSegments(copy, c, frame);
    }
    for (int32_t i = 0; i < copy.GetNumPoints(); ++i)
        copy.GetPoint(i)->fParent = -1;
    // A point left on no curve is unselected or on no selected segment; the clean-up takes them
    // all at once.
    for (int32_t g = copy.GetNumGroups() - 1; g >= 0; --g)
        copy.DeleteGroupAt(g);
    for (int32_t i = copy.GetNumPoints() - 1; i >= 0; --i) {
        if (!copy.GetPoint(i)->fSelected && copy.GetPoint(i)->GetNumCurves() > 0)
            copy.DeletePoint(i);
    }
    copy.fAutoCleanup = true;
    copy.RemoveInvalidElements();
}

void KeepSelectedBones(K_Skeleton& copy)
{
    copy.UpdateBoneMatrix(-1);
    for (int32_t i = copy.GetNumBones() - 1; i >= 0; --i) {
        if (!copy.GetBone(i)->fSelected)
            copy.DeleteBone(i, false);
    }
}

// The clipboard starts a new text and holds the block.
template <typename Model>
void WriteClipboard(Model& model, QV_MemStream& clipboard)
{
    if (!clipboard.IsOpen() && clipboard.Open(0) != 0)
        return;
    clipboard.Empty();
    clipboard.Rewind();
    clipboard.SetVersion(KavoDoc::kFileVersion);
    model.Save(clipboard);
}

bool BoolValue(const QV_Message* message, const char* name)
{
    bool value = false;
    return message->GetBool(name, value) && value;
}

} // namespace

bool MainLayer::HandleEditCommand(QV_Message* message, const CommandTargets& targets)
{
    const int32_t what = message->fWhat;
    switch (what) {
    case 3136:
        PreviewAnimation();
        return true;
    case 3137:
    case 3138:
        if (!fDocument || (what == 3137 ? !fDocument->IsUndoable() : !fDocument->CanRedo()))
            return true;
        if (fSoundPlayer)
            fSoundPlayer->Reset();
        DropFocusView();
        if (what == 3137)
            fDocument->Undo();
        else
            fDocument->Redo();
        SendWhat(1005);
        RedrawViews();
        SendWhat(1006);
        return true;
    case 3139:
    case 3140:
        CopySelection(message, targets, what == 3139);
        return true;
    case 3141:
        Paste(message, targets);
        return true;
    case 3142:
        KeyDown(-5, 0);
        return true;
    case 3143:
        if (ActiveTextControl) {
            ActiveTextControl->KeyDown('a', MODIFIER_CONTROL);
            return true;
        }
        ChangeSelection(what, targets);
        return true;
    case 3144:
    case 3145:
    case 3146:
        ChangeSelection(what, targets);
        return true;
    default:
        return false;
    }
}

void MainLayer::CopySelection(QV_Message* message, const CommandTargets& targets, bool cut)
{
    if (ActiveTextControl)
        return;
    void* given = nullptr;
    K_Mesh* mesh = message->FindPtr("mesh", given) && given ? static_cast<K_Mesh*>(given) : targets.mesh;
    const int32_t frame = targets.layer ? targets.layer->CurFrame() : (fDocument ? fDocument->CurFrame() : 0);
    if (mesh) {
        K_Mesh copy;
        if (CopyThrough(*mesh, copy)) {
            KeepSelectedPoints(copy, frame);
            if (copy.GetNumPoints() > 0) {
                WriteClipboard(copy, BoolValue(message, "alternate") ? fAltPointClipboard : fPointClipboard);
                if (cut)
                    SendWhat(3142);
            }
        }
        RedrawViews();
        SendWhat(1000);
    }
    if (targets.skeleton) {
        K_Skeleton copy;
        if (CopyThrough(*targets.skeleton, copy)) {
            KeepSelectedBones(copy);
            if (copy.GetNumBones() > 0) {
                WriteClipboard(copy, fBoneClipboard);
                if (cut)
                    SendWhat(3142);
            }
        }
        RedrawViews();
        SendWhat(1000);
    }
    if (cut)
        SendWhat(1006);
}

void MainLayer::Paste(QV_Message* message, const CommandTargets& targets)
{
    if (ActiveTextControl)
        return;
    const bool abbreviated = BoolValue(message, "abbreviatedPaste");
    QV_MemStream& points = BoolValue(message, "alternate") ? fAltPointClipboard : fPointClipboard;
    if (targets.mesh && points.Size() > 0) {
        if (!abbreviated) {
            PrepareUndo();
            SendWhat(3144);
        }
        points.Rewind();
        // The clipboard's block brings its own settings; the mesh keeps its own.
        const int32_t interpretation = targets.mesh->CurveInterpretation();
        const bool cleanup = targets.mesh->fAutoCleanup;
        targets.mesh->Load(points, false);
        targets.mesh->SetCurveInterpretation(interpretation);
        targets.mesh->fAutoCleanup = cleanup;
        if (!abbreviated) {
            fDocument->RelinkStyles(targets.layer);
            SelectToolByName("QV_TranslatePoints");
            RedrawViews();
        }
        return;
    }
    if (targets.skeleton && fBoneClipboard.Size() > 0) {
        if (!abbreviated) {
            PrepareUndo();
            SendWhat(3144);
        }
        fBoneClipboard.Rewind();
        targets.skeleton->Load(fBoneClipboard);
        targets.skeleton->UpdateBoneMatrix(-1);
        if (!abbreviated)
            SelectToolByName("QV_TranslateBone");
        RedrawViews();
        SendWhat(1006);
        return;
    }
    if (!abbreviated)
        SendWhat(1006);
}

void MainLayer::ChangeSelection(int32_t what, const CommandTargets& targets)
{
    if (targets.mesh) {
        switch (what) {
        case 3143:
            targets.mesh->SelectAll();
            break;
        case 3144:
            targets.mesh->SelectNone();
            break;
        case 3145:
            targets.mesh->SelectInverse();
            break;
        default:
            targets.mesh->SelectConnected();
            break;
        }
    } else if (targets.skeleton) {
        switch (what) {
        case 3143:
            targets.skeleton->SelectAll();
            break;
        case 3144:
            targets.skeleton->SelectNone();
            break;
        case 3145:
            targets.skeleton->SelectInverse();
            break;
        default:
            targets.skeleton->SelectConnected();
            break;
        }
    } else {
        return;
    }
    RedrawViews();
    // The timeline's rows of the selected points or bones follow the selection.
    KavoWnd* window = MainWindow();
    if (window && window->timelinePanel)
        window->timelinePanel->SendWhat(1009);
    SendWhat(1000);
}
