// LayerWnd: making, copying, deleting and converting layers. Creating and copying record no
// undo level and leave the history as it was; deleting and converting empty it, since its
// states may hold the layers that went.
#include "app/palettes/layerwnd.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/dialogs/patchtargetdlog.h"
#include "app/palettes/layerview.h"
#include "framework/core/application/alert.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_memstream.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/text/localize.h"
#include "framework/gui/eventcodes.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "scripting/kavo/scriptinterface.h"

namespace {

// The document format a copied layer block is written and read in.
constexpr int32_t kLayerCopyVersion = 32;
constexpr int32_t kLayerCopyBufferSize = 2048;

// CreateLayer lets through just 5010 to 5019, and of those kNewVector alone falls to the default.
// A new command in that range needs its own case here, or it would make a vector layer.
int32_t TypeOfCommand(int32_t command)
{
    switch (command) {
    case LayerWnd::kNewImageLayer: return LT_IMAGE;
    case LayerWnd::kNewGroup: return LT_GROUP;
    case LayerWnd::kNewBone: return LT_BONE;
    case LayerWnd::kNewSwitch: return LT_SWITCH;
    case LayerWnd::kNewParticle: return LT_PARTICLE;
    case LayerWnd::kNew3D: return LT_3D;
    case LayerWnd::kNewNote: return LT_NOTE;
    case LayerWnd::kNewAudioLayer: return LT_AUDIO;
    case LayerWnd::kNewPatch: return LT_PATCH;
    default: return LT_VECTOR;
    }
}

// Null means that there is no layer or that it stands at top level. The callers then work on the
// document's own list instead of a group.
GroupLayer* GroupOf(const KavoLayer* layer)
{
    return layer ? dynamic_cast<GroupLayer*>(layer->Parent()) : nullptr;
}

// Looks at one level of the tree: the children of the current layer's group, or the top-level
// layers if it has no group or nothing is selected. The current layer counts too, but layers
// nested deeper do not.
bool HasVectorSibling(const KavoDoc& document, const KavoLayer* current)
{
    const GroupLayer* group = GroupOf(current);
    const int32_t count = group ? group->CountLayers() : document.CountLayers();
    for (int32_t i = 0; i < count; ++i) {
        const KavoLayer* sibling = group ? group->Layer(i) : document.Layer(i);
        if (sibling && sibling->LayerType() == LT_VECTOR)
            return true;
    }
    return false;
}

// The layer's block, written as in a document file so that links to other layers survive.
bool WriteBlock(KavoDoc* document, KavoLayer& layer, QV_MemStream& stream)
{
    // Open returns 0 on success.
    if (stream.Open(kLayerCopyBufferSize) != 0)
        return false;
    stream.SetVersion(kLayerCopyVersion);
    KavoDoc::SetWritingDocument(stream, document);
    layer.Save(stream);
    KavoDoc::SetWritingDocument(stream, nullptr);
    // Rewound here so that the callers can pass the stream directly to Load.
    stream.Rewind();
    return !stream.HasWriteError();
}

// Passes through frame 0 so that the layer reaches the wanted frame from the start, whatever frame
// it stood at before.
void SetFrameAgain(KavoLayer& layer, int32_t frame)
{
    layer.SetCurFrame(0);
    layer.SetCurFrame(frame);
}

bool AskYesNo(QV_Wnd* window, const char* question)
{
    // The result is the index of the button pressed, and Yes is the first, so 0 means yes.
    return Alert(window, ALERT_EXCLAMATION, question, Localize("/Windows/Layers/NoUndo=This action cannot be undone."),
                 nullptr, Localize("/Strings/Yes=Yes"), Localize("/Strings/No=No"), nullptr)
        == 0;
}

} // namespace

// The layer must have its final name before it comes here, because a switch group stores that name
// as its value. CreateLayer and DuplicateLayer both set the name first.
void LayerWnd::PlaceAbove(KavoLayer* layer, KavoLayer* current)
{
    const int32_t frame = fDocument->CurFrame();
    if (GroupLayer* group = GroupOf(current)) {
        group->InsertLayer(layer, current, true, true);
        // A particle group is taken back to frame 0 and up again so that it plays through with its
        // new child.
        if (group->LayerType() == LT_PARTICLE) {
            group->SetCurFrame(0);
            if (frame != 0)
                group->SetCurFrame(frame);
        }
        // Inside a switch, the new layer becomes the chosen child at the current frame.
        if (auto* switcher = group->LayerType() == LT_SWITCH ? dynamic_cast<SwitchLayer*>(group) : nullptr)
            switcher->SetValue(frame, layer->Name());
        return;
    }
    // The document takes the reference layer first and the new one second, the reverse of the
    // group's InsertLayer above. A null current also ends up here.
    fDocument->InsertLayer(current, layer, true, true);
}

// Builds and names the layer while it is still outside the tree, then places, selects and
// announces it. A failure before PlaceAbove therefore needs no more than a delete, while a
// cancelled patch, already placed, has to go through TakeBack.
void LayerWnd::CreateLayer(int32_t command, const char* path)
{
    if (!fDocument || command < kNewVector || command > kNewPatch)
        return;
    ToOwner(1008);
    KavoLayer* current = fDocument->fSelLayer;
    GroupLayer* group = GroupOf(current);
    // Taken before the insertion and used for the default name: in a group with three layers the
    // new one is called "Layer 4".
    const int32_t count = group ? group->CountLayers() : fDocument->CountLayers();
    // A patch needs a vector layer at the same level; without one the command ends before anything
    // is made.
    if (command == kNewPatch && !HasVectorSibling(*fDocument, current))
        return;
    const int32_t frame = fDocument->CurFrame();
    const bool media = command == kNewImageLayer || command == kNewAudioLayer;
    KavoLayer* layer = KavoLayer::CreateLayerOfType(TypeOfCommand(command));
    layer->SetDocument(fDocument);
    if (auto* vector = command == kNewVector ? dynamic_cast<MeshLayer*>(layer) : nullptr) {
        // Noise is set as a fraction of the document height: at 720 the amplitude is 6/720, about
        // 0.0083, and the scale 48/720, about 0.067. The lower bound of 1 prevents a division by
        // zero.
        const float height = static_cast<float>(std::max(fDocument->Height(), 1));
        vector->fNoiseAmp = 6.0f / height;
        vector->fNoiseScale = 48.0f / height;
    }
    if (auto* switcher = command == kNewSwitch ? dynamic_cast<SwitchLayer*>(layer) : nullptr; switcher && path && *path)
        switcher->SetSourceFile(path);
    if (media) {
        // Media starts at the current frame by shifting the layer's time. At frame 24 the offset
        // is -23, so document frame 24 falls on the layer's frame 1, where the visibility key
        // turns it on. Frames 0 and 1 need no shift.
        if (frame != 0 && frame != 1) {
            layer->fVisibility.SetValue(0, false);
            layer->fVisibility.SetValue(1, true);
            layer->SetTimingOffset(1 - frame);
        }
        if (auto* image = command == kNewImageLayer ? dynamic_cast<ImageLayer*>(layer) : nullptr)
            image->SetSourceImage(path ? path : "");
        // A result other than 0 means the file was refused. The layer is not in the tree yet, so
        // deleting it leaves the document's layers and selection as they were.
        if (auto* audio = command == kNewAudioLayer ? dynamic_cast<AudioLayer*>(layer) : nullptr;
            audio && audio->SetAudioFile(path ? path : "", false) != 0) {
            delete layer;
            Alert(Window(), ALERT_EXCLAMATION,
                  Localize("/Windows/Layers/UnsupportedAudio=The selected audio file is not supported."), nullptr,
                  nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
            return;
        }
    }
    layer->SetScaleCompensation(KavoGlobals::ScaleCompensation);
    if (KavoGlobals::AutoCenterNewLayers)
        layer->AlignWithCamera(frame, fDocument);
    char name[32];
    std::snprintf(name, sizeof(name), "Layer %ld", static_cast<long>(count) + 1);
    layer->SetName(name);
    // Replaces the numbered name with the file's name, still ahead of PlaceAbove.
    if (media)
        layer->SetName(QV_Path(path ? path : "").FileName().Buffer());
    PlaceAbove(layer, current);
    // Other layers keep document time and are hidden from frame 0 until the current one: at frame
    // 12 the keys are off at 0 and on at 12. Media had its keys set above, in shifted time.
    if (frame > 0 && !media) {
        layer->fVisibility.SetValue(0, false);
        layer->fVisibility.SetValue(frame, true);
    }
    KeyNewLayerEffects(*layer);
    fDocument->SetSelLayer(layer);
    SetFrameAgain(*layer, frame);
    fDocument->SetDirty();
    ToOwner(1005);
    // The settings command works on the selected layer, so it has to follow SetSelLayer.
    if (command == kNewNote)
        SendWhat(kSettings);
    // The target dialog gets a layer that is already in the document. On cancel the layer is
    // removed again, and the refresh and the renaming below are skipped.
    if (command == kNewPatch
        && (new PatchTarget(fDocument, layer, Window()))->DoModal() == MSG_CANCEL) {
        TakeBack(layer, current);
        ToOwner(1005);
        return;
    }
    ToOwner(1006);
    const int32_t type = layer->LayerType();
    // Image and audio layers already carry their file's name and a patch has just had its own
    // dialog, so inline naming is offered for the other types.
    if (type != LT_IMAGE && type != LT_AUDIO && type != LT_PATCH && KavoGlobals::InlineLayerNaming)
        fView->BeginRename(layer);
}

// Unhooks the layer from its parent list, the selected list and the current selection before
// deleting it, so that none of them keeps a pointer to freed memory.
void LayerWnd::TakeBack(KavoLayer* layer, KavoLayer* previous)
{
    // If the layer has already left the document, nothing is touched, and it is not deleted a
    // second time.
    if (!fDocument->IsLayerValid(layer))
        return;
    if (GroupLayer* group = GroupOf(layer)) {
        group->RemoveLayer(layer, true);
    } else {
        auto found = std::find(fDocument->fLayers.begin(), fDocument->fLayers.end(), layer);
        if (found != fDocument->fLayers.end())
            fDocument->fLayers.erase(found);
        // The top-level list was edited directly, so the document's derived layer list is rebuilt
        // to match.
        fDocument->RebuildLayerList();
    }
    fDocument->fSelectedLayers.erase(
        std::remove(fDocument->fSelectedLayers.begin(), fDocument->fSelectedLayers.end(), layer),
        fDocument->fSelectedLayers.end());
    // The earlier selection may have been empty or may be gone by now; either way nothing is
    // selected afterwards.
    fDocument->SetSelLayer(previous && fDocument->IsLayerValid(previous) ? previous : nullptr);
    delete layer;
}

// Copies by writing the source to memory and loading that block into a new layer of the same type.
// The tree is not touched until the load has succeeded.
void LayerWnd::DuplicateLayer()
{
    KavoLayer* source = fDocument ? fDocument->fSelLayer : nullptr;
    if (!source)
        return;
    ToOwner(1008);
    QV_MemStream stream;
    if (!WriteBlock(fDocument, *source, stream))
        return;
    KavoLayer* copy = KavoLayer::CreateLayerOfType(source->LayerType());
    copy->SetDocument(fDocument);
    if (!copy->Load(stream)) {
        delete copy;
        return;
    }
    copy->SetDocument(fDocument);
    copy->SetName(DuplicateLayerName(source->Name()).Buffer());
    // The block names other layers by their numbers in the tree as it was written; the copy's
    // own place shifts the numbers after it, so the links are found before it goes in.
    copy->GetFollowingLayer();
    // The curves are looked up in the document too, so this also has to come before PlaceAbove.
    if (auto* vector = copy->LayerType() == LT_VECTOR ? dynamic_cast<MeshLayer*>(copy) : nullptr)
        vector->Mesh().ResolveProfileCurves(fDocument);
    PlaceAbove(copy, source);
    fDocument->SetSelLayer(copy);
    fDocument->RelinkStyles(nullptr);
    SetFrameAgain(*copy, fDocument->CurFrame());
    fDocument->SetDirty();
    ToOwner(1005);
    ToOwner(1006);
    if (copy->LayerType() != LT_PATCH && KavoGlobals::InlineLayerNaming)
        fView->BeginRename(copy);
}

void LayerWnd::DeleteLayers()
{
    if (!fDocument || !fDocument->fSelLayer)
        return;
    ToOwner(1008);
    if (!AskYesNo(Window(),
                  Localize("/Windows/Layers/AreYouSureDeleteLayer=Are you sure you want to delete the selected layer(s)?")))
        return;
    ScriptInterface script(fDocument, nullptr);
    // With fewer than two layers in the selected list, the current layer is the one deleted.
    if (fDocument->CountSelectedLayers() < 2) {
        script.DeleteLayer(fDocument->fSelLayer);
    } else {
        // Deleting a group takes its children along: each is looked for again before it goes.
        const std::vector<KavoLayer*> selected = fDocument->fSelectedLayers;
        // The loop walks a copy, because a deletion may change the document's own list. With a
        // group and its child both selected, the child fails the check once the group has gone.
        for (KavoLayer* layer : selected) {
            if (fDocument->IsLayerValid(layer))
                script.DeleteLayer(layer);
        }
    }
    ToOwner(1005);
    ToOwner(1006);
}

// Loads the old group's block into a new layer of the other type and swaps the two. The old layer
// stays in place until the load has succeeded, so a failure leaves the tree unchanged.
void LayerWnd::Convert(int32_t command)
{
    KavoLayer* old = fDocument ? fDocument->fSelLayer : nullptr;
    if (!old || !old->IsGroupType())
        return;
    if (!AskYesNo(Window(),
                  Localize("/Windows/Layers/AreYouSureConvertLayer=Are you sure you want to convert the selected layer?")))
        return;
    QV_MemStream stream;
    if (!WriteBlock(fDocument, *old, stream))
        return;
    KavoLayer* layer = command == kToBone ? static_cast<KavoLayer*>(new BoneLayer) : new SwitchLayer;
    layer->SetDocument(fDocument);
    if (!layer->Load(stream)) {
        delete layer;
        return;
    }
    if (GroupLayer* group = GroupOf(old)) {
        // The new layer goes in and is selected before the old one comes out, so the selection
        // does not point at a removed layer. The top-level branch keeps the same order.
        group->InsertLayer(layer, old, true, true);
        fDocument->SetSelLayer(layer);
        group->RemoveLayer(old, true);
    } else {
        layer->SetDocument(fDocument);
        const int32_t index = fDocument->LayerID(old) + 1;
        fDocument->fLayers.insert(fDocument->fLayers.begin() + index, layer);
        // The list is rebuilt after the insertion as well as after the removal, so that
        // SetSelLayer already finds the new layer in it.
        fDocument->RebuildLayerList();
        fDocument->SetSelLayer(layer);
        // The old layer is searched for again because the insertion may have moved the vector's
        // storage.
        fDocument->fLayers.erase(std::find(fDocument->fLayers.begin(), fDocument->fLayers.end(), old));
        fDocument->RebuildLayerList();
    }
    // The list may name the old layer or one inside it.
    fDocument->fSelectedLayers.clear();
    fDocument->RelinkStyles(layer);
    fDocument->SetDirty();
    fDocument->PrepUndo(nullptr);
    // The old layer is freed last, once the tree, the selected list, the styles and the undo
    // history have been dealt with.
    delete old;
    ToOwner(1006);
    ToOwner(1005);
    ToOwner(1001);
}
