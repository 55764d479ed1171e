// ScriptInterface: making, copying, deleting and moving layers of the document.
//
// Every operation first checks that the layers it is given belong to this document: a script can
// hold layers of a document it loaded on the side, and moving or deleting one of those through
// this document would leave either tree pointing at freed or foreign layers. A layer script's
// interface changes the tree's shape not at all: the script runs while the tree is walked, on the
// interface thread or on a render worker.
#include "scripting/kavo/scriptinterface.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/core/application/qv_handler.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "scripting/kavo/kavoshell.h"
#include "scripting/modules/guiinterpreters.h"

namespace {

// The document format a copied layer block is written and read in.
constexpr int32_t kLayerCopyVersion = 32;
constexpr int32_t kLayerCopyBufferSize = 2048;

GroupLayer* GroupOf(const KavoLayer* layer)
{
    return layer ? dynamic_cast<GroupLayer*>(layer->Parent()) : nullptr;
}

void RefreshParticleGroup(GroupLayer* group, const KavoDoc* document)
{
    if (!group || group->LayerType() != LT_PARTICLE)
        return;
    group->SetCurFrame(0);
    group->SetCurFrame(document->fCurFrame);
}

void SendToMainWindowTwice()
{
    SendToMainWindow(1001);
    SendToMainWindow(1006);
}

// A script that kept the layer, or one inside it, gets "object no longer exists" from now on.
void RetireLayerBoxes(KavoLayer* layer)
{
    if (auto* group = dynamic_cast<GroupLayer*>(layer)) {
        for (int32_t i = 0; i < group->CountLayers(); ++i)
            RetireLayerBoxes(group->Layer(i));
    }
    RetireObjectBoxes(layer, "KavoLayer");
}

} // namespace

QV_String DuplicateLayerName(const char* name)
{
    const char* text = name ? name : "";
    const char* space = std::strrchr(text, ' ');
    if (space && std::isdigit(static_cast<unsigned char>(space[1]))) {
        errno = 0;
        const long long number = std::strtoll(space + 1, nullptr, 10);
        if (errno != ERANGE && number < INT32_MAX) {
            QV_String raised = QV_String(text).Left(static_cast<int32_t>(space - text + 1));
            char digits[24];
            std::snprintf(digits, sizeof(digits), "%lld", number + 1);
            raised.Append(digits);
            return raised;
        }
    }
    QV_String appended(text);
    appended.Append(" 2");
    return appended;
}

void KeyNewLayerEffects(KavoLayer& layer)
{
    layer.fShadowOffset.SetValue(0, 1.0f / 30.0f);
    layer.fShadowBlur.SetValue(0, 1.0f / 60.0f);
    layer.fShadingOffset.SetValue(0, 1.0f / 30.0f);
    layer.fShadingBlur.SetValue(0, 1.0f / 15.0f);
}

bool ScriptInterface::OwnsLayer(const KavoLayer* layer) const
{
    return fDoc && layer && fDoc->IsLayerValid(layer);
}

bool ScriptInterface::MayChangeTree() const
{
    return fDoc && !fLayerScript;
}

void ScriptInterface::MarkChanged()
{
    fDoc->SetDirty();
}

// Takes the layer out of its group or of the top-level list; the group it left, or null.
GroupLayer* ScriptInterface::TakeOut(KavoLayer* layer)
{
    if (GroupLayer* group = GroupOf(layer)) {
        group->RemoveLayer(layer);
        return group;
    }
    auto found = std::find(fDoc->fLayers.begin(), fDoc->fLayers.end(), layer);
    if (found != fDoc->fLayers.end())
        fDoc->fLayers.erase(found);
    fDoc->RebuildLayerList();
    return nullptr;
}

void ScriptInterface::SelectLayer(KavoLayer* layer)
{
    fDoc->SetSelLayer(layer);
    fLayer = fDoc->fSelLayer;
    fLayerFrame = fLayer ? KavoLayer::OffsetFrame(fFrame, fLayer->TotalTimingOffset()) : fFrame;
}

void ScriptInterface::ShowLayerInLayersPalette(KavoLayer* layer)
{
    if (!OwnsLayer(layer) || !layer->Parent())
        return;
    for (KavoLayer* above = layer->Parent(); above; above = above->Parent()) {
        if (auto* group = dynamic_cast<GroupLayer*>(above))
            group->Expand(true);
    }
    KavoShell* shell = KavoShell::Installed();
    QV_Handler* palette = shell && shell->MainWindow() ? shell->LayersPalette() : nullptr;
    if (!palette)
        return;
    QV_Message message(1006);
    message.SetPtr("showLayer", layer);
    palette->DispatchMessage(&message);
}

KavoLayer* ScriptInterface::CreateNewLayer(int32_t kind)
{
    if (!MayChangeTree())
        return nullptr;
    KavoLayer* current = fDoc->fSelLayer;
    GroupLayer* group = GroupOf(current);
    const int32_t count = group ? group->CountLayers() : fDoc->CountLayers();
    KavoLayer* layer = KavoLayer::CreateLayerOfType(kind);
    const float height = static_cast<float>(std::max(fDoc->fHeight, 1));
    if (auto* vector = dynamic_cast<MeshLayer*>(layer); vector && layer->LayerType() == LT_VECTOR) {
        layer->SetScaleCompensation(KavoGlobals::ScaleCompensation);
        // Both are fractions of the frame height: 6 and 48 pixels, as a new document's layer.
        vector->fNoiseAmp = 6.0f / height;
        vector->fNoiseScale = 48.0f / height;
    }
    if (auto* newGroup = dynamic_cast<GroupLayer*>(layer))
        newGroup->Expand(true);
    char name[32];
    std::snprintf(name, sizeof(name), "Layer %ld", static_cast<long>(count) + 1);
    layer->SetName(name);
    if (group)
        group->InsertLayer(layer, current, true);
    else
        fDoc->InsertLayer(current, layer, true, true);
    KeyNewLayerEffects(*layer);
    layer->SetCurFrame(0);
    layer->SetCurFrame(fDoc->fCurFrame);
    fDoc->fSelectedLayers.clear();
    // Undo states point at layers; one of a tree that changed shape must not be read back.
    fDoc->PrepUndo(nullptr);
    SelectLayer(layer);
    return layer;
}

KavoLayer* ScriptInterface::DuplicateLayer(KavoLayer* layer)
{
    if (!MayChangeTree() || !OwnsLayer(layer))
        return nullptr;
    QV_MemStream stream;
    if (stream.Open(kLayerCopyBufferSize) != 0)
        return nullptr;
    stream.SetVersion(kLayerCopyVersion);
    KavoDoc::SetWritingDocument(stream, fDoc);
    layer->Save(stream);
    stream.Rewind();
    KavoLayer* copy = KavoLayer::CreateLayerOfType(layer->LayerType());
    copy->SetDocument(fDoc);
    if (stream.HasWriteError() || !copy->Load(stream)) {
        delete copy;
        return nullptr;
    }
    copy->SetName(DuplicateLayerName(layer->Name()).Buffer());
    if (GroupLayer* group = GroupOf(layer)) {
        group->InsertLayer(copy, layer, true);
        RefreshParticleGroup(group, fDoc);
        if (auto* switchGroup = dynamic_cast<SwitchLayer*>(group); switchGroup && group->LayerType() == LT_SWITCH)
            switchGroup->SetValue(fDoc->fCurFrame, copy->Name());
    } else {
        fDoc->InsertLayer(layer, copy, true, true);
    }
    SelectLayer(copy);
    fDoc->RelinkStyles();
    copy->SetCurFrame(0);
    copy->SetCurFrame(fDoc->fCurFrame);
    MarkChanged();
    SendToMainWindowTwice();
    return copy;
}

void ScriptInterface::DeleteLayer(KavoLayer* layer)
{
    if (!MayChangeTree() || !OwnsLayer(layer))
        return;
    KavoLayer* next = nullptr;
    if (GroupLayer* group = GroupOf(layer)) {
        const int32_t index = std::max(group->LayerIndex(layer) - 1, 0);
        group->RemoveLayer(layer);
        RefreshParticleGroup(group, fDoc);
        next = group->CountLayers() > 0 ? group->Layer(index) : group;
    } else {
        if (fDoc->CountLayers() <= 1)
            return;
        const int32_t index = std::max(fDoc->LayerID(layer) - 1, 0);
        TakeOut(layer);
        next = fDoc->Layer(index);
    }
    SelectLayer(next);
    if (KavoShell* shell = KavoShell::Installed())
        shell->RebuildSoundtrack();
    // The list may hold the layer or one inside it; an empty list is gathered again when asked.
    fAudioLayers.fCount = 0;
    RetireLayerBoxes(layer);
    delete layer;
    MarkChanged();
    fDoc->fSelectedLayers.clear();
    fDoc->PrepUndo(nullptr);
    SendToMainWindowTwice();
}

void ScriptInterface::PlaceLayerInGroup(KavoLayer* layer, KavoLayer* group, bool onTop)
{
    if (!MayChangeTree() || !OwnsLayer(layer) || !OwnsLayer(group) || !group->IsGroupType())
        return;
    auto* target = dynamic_cast<GroupLayer*>(group);
    // The group would have to hold itself or an ancestor: the layer would be lost on the way.
    if (!target || group == layer || layer->IsMyChild(group))
        return;
    TakeOut(layer);
    if (onTop || target->CountLayers() == 0)
        target->AddLayer(layer);
    else
        target->InsertLayer(layer, target->Layer(0), false);
    fDoc->fSelectedLayers.clear();
    MarkChanged();
}

void ScriptInterface::PlaceLayerBehindAnother(KavoLayer* layer, KavoLayer* other)
{
    if (!MayChangeTree() || !OwnsLayer(layer))
        return;
    if (other) {
        if (!OwnsLayer(other))
            return;
        for (const KavoLayer* above = other; above; above = above->Parent()) {
            if (above == layer)
                return;
        }
        RefreshParticleGroup(TakeOut(layer), fDoc);
        if (GroupLayer* group = GroupOf(other)) {
            group->InsertLayer(layer, other, false);
            RefreshParticleGroup(group, fDoc);
        } else {
            fDoc->InsertLayer(other, layer, false, true);
        }
        MarkChanged();
        return;
    }
    if (fDoc->CountLayers() > 0 && fDoc->fLayers.front() == layer)
        return;
    GroupLayer* left = TakeOut(layer);
    if (fDoc->CountLayers() > 0)
        fDoc->InsertLayer(fDoc->fLayers.front(), layer, false, true);
    else
        fDoc->InsertLayer(nullptr, layer, false, true);
    RefreshParticleGroup(left, fDoc);
    MarkChanged();
}

AudioLayer* ScriptInterface::LayerAsAudio(KavoLayer* layer)
{
    return OwnsLayer(layer) && layer->IsAudioType() ? dynamic_cast<AudioLayer*>(layer) : nullptr;
}
