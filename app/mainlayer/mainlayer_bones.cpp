// MainLayer: the Bone menu's commands: the points' and the layer's bone bindings, the
// controlled bones' visibility, tracking a bone to a movie, and the pose's keys.
#include "app/mainlayer/mainlayer.h"

#include "app/dialogs/motiontrackingdlog.h"
#include "framework/core/records/qv_message.h"
#include "framework/gui/eventcodes.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/kavolayer.h"

namespace {

// Runs the step on every bone (or every selected one) of the current layer at its frame, when
// it is a bone layer away from frame 0, whose pose can be keyed there; answers that layer.
KavoLayer* EachPoseBone(KavoDoc* document, bool selectedOnly, void (*step)(K_Bone& bone, int32_t frame))
{
    KavoLayer* layer = document ? document->fSelLayer : nullptr;
    if (!layer || layer->LayerType() != LT_BONE || layer->CurFrame() == 0)
        return nullptr;
    K_Skeleton& skeleton = *static_cast<BoneLayer*>(layer)->Skeleton();
    for (int32_t i = 0; i < skeleton.GetNumBones(); ++i) {
        K_Bone* bone = skeleton.GetBone(i);
        // An empty slot that a deletion kept holds no bone.
        if (bone && (!selectedOnly || bone->fSelected))
            step(*bone, layer->CurFrame());
    }
    return layer;
}

// The angle always; the position and the scale only where they are animated already.
void FreezeBone(K_Bone& bone, int32_t frame)
{
    if (bone.fAnimPos.CountKeys() > 1)
        bone.fAnimPos.AddKey(frame);
    bone.fAnimAngle.AddKey(frame);
    if (bone.fAnimScale.CountKeys() > 1)
        bone.fAnimScale.AddKey(frame);
}

void ResetBone(K_Bone& bone, int32_t frame)
{
    if (bone.fAnimPos.CountKeys() > 1)
        bone.fAnimPos.SetValue(frame, bone.fAnimPos.GetValue(0));
    bone.fAnimAngle.SetValue(frame, bone.fAnimAngle.GetValue(0));
    if (bone.fAnimScale.CountKeys() > 1)
        bone.fAnimScale.SetValue(frame, bone.fAnimScale.GetValue(0));
}

} // namespace

bool MainLayer::HandleBoneCommand(QV_Message* message, const CommandTargets& targets)
{
    const int32_t what = message->fWhat;
    switch (what) {
    case 3170:
    case 3172:
        if (!targets.mesh || !targets.parentSkeleton)
            return true;
        PrepareUndo();
        for (int32_t i = 0; i < targets.mesh->GetNumPoints(); ++i) {
            K_Point* point = targets.mesh->GetPoint(i);
            if (point->fSelected)
                point->fParent = what == 3170 ? -1 : -2;
        }
        targets.parentSkeleton->SelectNone();
        RedrawViews();
        return true;
    case 3173:
    case 3174:
        if (!targets.layer)
            return true;
        PrepareUndo();
        targets.layer->SetLayerParentBone(what == 3173 ? -1 : -2);
        RedrawViews();
        SendWhat(1000);
        return true;
    case 3175:
        KavoGlobals::HideControlledBones = !KavoGlobals::HideControlledBones;
        RedrawViews();
        return true;
    case 3176:
        if (fDocument && RunMotionTrackingDialog(fDocument, Window(), 0) == MSG_OK) {
            ReturnDocumentToFrame();
            Refresh();
        }
        return true;
    case 3177:
    case 3178:
    case 3179:
        if (!targets.layer)
            return true;
        PrepareUndo();
        if (what == 3177)
            FreezePose();
        else
            ResetBones(what == 3178);
        Refresh();
        return true;
    default:
        return false;
    }
}

void MainLayer::FreezePose()
{
    if (KavoLayer* layer = EachPoseBone(fDocument, false, FreezeBone)) {
        ReturnToFrame(layer);
        SendWhat(1006);
    }
}

void MainLayer::ResetBones(bool selectedOnly)
{
    if (KavoLayer* layer = EachPoseBone(fDocument, selectedOnly, ResetBone)) {
        ReturnToFrame(layer);
        SendWhat(1006);
    }
}
