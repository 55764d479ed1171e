// ScriptInterface: the frame and the selected layer, the layer kinds and what the current layer
// holds, the audio layers, pixels and units, the EPS import, side documents and the remaining
// commands for the main window.
#include "scripting/kavo/scriptinterface.h"

#include <mutex>
#include <set>

#include "framework/core/application/printscripterror.h"
#include "framework/core/application/qv_handler.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/layers/note/notelayer.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "scripting/kavo/kavoshell.h"

namespace {

// The layer as T when its kind lies in first to last.
template <class T>
T* OfKind(KavoLayer* layer, int32_t first, int32_t last)
{
    // Both tests must pass: the range picks the kinds, and dynamic_cast still gives null when the
    // object is not a T. Ranges depend on the numeric order of the LT_ values.
    if (!layer)
        return nullptr;
    const int32_t kind = layer->LayerType();
    return kind >= first && kind <= last ? dynamic_cast<T*>(layer) : nullptr;
}

std::mutex& LoadedDocumentsMutex()
{
    // Built on first use, so it is ready whichever caller comes first, on whatever thread.
    static std::mutex mutex;
    return mutex;
}

// The documents handed out by LoadDocument and not yet destroyed, shared by all interfaces. Hold
// LoadedDocumentsMutex while using the set.
std::set<KavoDoc*>& LoadedDocuments()
{
    static std::set<KavoDoc*> documents;
    return documents;
}

} // namespace

void ScriptInterface::SetCurFrame(int32_t frame)
{
    if (!fDoc)
        return;
    fFrame = frame;
    // A layer script runs inside the document's own frame change: moving the document again
    // would run the script again, without end.
    if (!fLayerScript) {
        fDoc->SetCurFrame(frame);
        // The selection is read back from the document, which replaces a side document's layer
        // that a script had put in fLayer.
        fLayer = fDoc->fSelLayer;
    }
    // Must come after fLayer is settled, since the offset is that layer's. Without a layer the two
    // frames are equal.
    fLayerFrame = fLayer ? KavoLayer::OffsetFrame(fFrame, fLayer->TotalTimingOffset()) : fFrame;
}

void ScriptInterface::SetSelLayer(KavoLayer* layer)
{
    if (fLayerScript)
        return;
    // fLayer also takes null or a side document's layer; the document's own selection then stays
    // as it was.
    fLayer = layer;
    // Selecting enters the layer's action: only a layer of this document may be entered.
    if (OwnsLayer(layer))
        fDoc->SetSelLayer(layer);
}

bool ScriptInterface::DisableDrawingTools() const
{
    // Frame 0 keeps the tools enabled whatever the setting.
    return KavoGlobals::DisableDrawingToolsNonZero && fFrame != 0;
}

MeshLayer* ScriptInterface::LayerAsVector(KavoLayer* layer) const
{
    return OfKind<MeshLayer>(layer, LT_VECTOR, LT_VECTOR);
}

ImageLayer* ScriptInterface::LayerAsImage(KavoLayer* layer) const
{
    return OfKind<ImageLayer>(layer, LT_IMAGE, LT_IMAGE);
}

GroupLayer* ScriptInterface::LayerAsGroup(KavoLayer* layer) const
{
    // Takes a range of kinds, so a particle layer passes here as well as in LayerAsParticle.
    return OfKind<GroupLayer>(layer, LT_GROUP, LT_PARTICLE);
}

BoneLayer* ScriptInterface::LayerAsBone(KavoLayer* layer) const
{
    // The range reaches LT_SWITCH, so a switch layer passes too if its class derives from
    // BoneLayer.
    return OfKind<BoneLayer>(layer, LT_BONE, LT_SWITCH);
}

SwitchLayer* ScriptInterface::LayerAsSwitch(KavoLayer* layer) const
{
    return OfKind<SwitchLayer>(layer, LT_SWITCH, LT_SWITCH);
}

ParticleLayer* ScriptInterface::LayerAsParticle(KavoLayer* layer) const
{
    return OfKind<ParticleLayer>(layer, LT_PARTICLE, LT_PARTICLE);
}

Mesh3DLayer* ScriptInterface::LayerAs3D(KavoLayer* layer) const
{
    return OfKind<Mesh3DLayer>(layer, LT_3D, LT_3D);
}

NoteLayer* ScriptInterface::LayerAsNote(KavoLayer* layer) const
{
    return OfKind<NoteLayer>(layer, LT_NOTE, LT_NOTE);
}

K_Mesh3D* ScriptInterface::Mesh3D() const
{
    Mesh3DLayer* layer = LayerAs3D(fLayer);
    // Points into the layer itself, so it is valid only as long as the layer lives.
    return layer ? &layer->fMesh : nullptr;
}

K_Shape* ScriptInterface::NewShapeProperties() const
{
    return KavoGlobals::NewShapeProperties;
}

int32_t ScriptInterface::CountAudioLayers()
{
    // Gathers only while the list is empty; DeleteLayer empties it to force a new count. A
    // document without audio layers is searched again on each call.
    if (fAudioLayers.CountItems() == 0 && fDoc)
        fDoc->CountAudioLayers(fAudioLayers);
    return fAudioLayers.CountItems();
}

AudioLayer* ScriptInterface::GetAudioLayer(int32_t index) const
{
    // Reads the list as it stands and gathers nothing, so CountAudioLayers has to run first.
    if (index < 0 || index >= fAudioLayers.CountItems())
        return nullptr;
    return dynamic_cast<AudioLayer*>(static_cast<KavoLayer*>(fAudioLayers.ItemAt(index)));
}

float ScriptInterface::PixelToDoc(float pixels) const
{
    // Document units are fractions of the frame height: at a height of 480, 48 pixels give 0.1.
    // The test also prevents a division by zero.
    if (!fDoc || fDoc->Height() <= 0)
        return 0.0f;
    return pixels / static_cast<float>(fDoc->Height());
}

float ScriptInterface::DocToPixel(float units) const
{
    if (!fDoc)
        return 0.0f;
    // The reverse of PixelToDoc: 0.1 at a height of 480 gives 48. A height of 0 needs no test
    // here, as nothing is divided.
    return units * static_cast<float>(fDoc->Height());
}

void ScriptInterface::ImportEPS(const char* path)
{
    if (!MayChangeTree())
        return;
    fDoc->ImportEPS(path ? path : "", true, nullptr, 0, KavoGlobals::AutoScaleVectorImport, nullptr, 0);
    // The import may have changed the selection, so the layer and its frame are taken from the
    // document again.
    fLayer = fDoc->fSelLayer;
    fLayerFrame = fLayer ? KavoLayer::OffsetFrame(fFrame, fLayer->TotalTimingOffset()) : fFrame;
}

void ScriptInterface::NoteLoadedDocument(KavoDoc* document)
{
    std::lock_guard<std::mutex> lock(LoadedDocumentsMutex());
    LoadedDocuments().insert(document);
}

bool ScriptInterface::ForgetLoadedDocument(KavoDoc* document)
{
    std::lock_guard<std::mutex> lock(LoadedDocumentsMutex());
    // Lookup and removal happen under one lock, so of two calls for the same document only one
    // gets true.
    return LoadedDocuments().erase(document) != 0;
}

void ScriptInterface::DestroyDocument(KavoDoc* document)
{
    if (!document)
        return;
    // The open document, a layer script's own or one freed before would be used after it.
    if (!ForgetLoadedDocument(document)) {
        PrintScriptError("DestroyDocument: only a document from LoadDocument can be destroyed, once");
        return;
    }
    // References are cleared while the document still exists, because it is the one asked which
    // layers are its own.
    if (fLayer && document->IsLayerValid(fLayer))
        fLayer = nullptr;
    // The audio layers counted may be this document's.
    for (int32_t i = fAudioLayers.CountItems() - 1; i >= 0; --i) {
        // Going from the end, a removal shifts only entries already visited.
        void* entry = fAudioLayers.ItemAt(i);
        if (document->IsLayerValid(static_cast<KavoLayer*>(entry)))
            fAudioLayers.Remove(entry);
    }
    // The interface may be working on this very document. With fDoc null, MayChangeTree and
    // OwnsLayer refuse from then on.
    if (fDoc == document)
        fDoc = nullptr;
    delete document;
}

void ScriptInterface::SendWithoutLayerScript(int32_t command)
{
    if (!fLayerScript)
        SendToMainWindow(command);
}

void ScriptInterface::UpdateUI()
{
    // Sent for layer scripts as well, unlike the commands that use SendWithoutLayerScript.
    SendToMainWindow(1006);
}

void ScriptInterface::NewKeyframe(int32_t command)
{
    // Both ends count: 10103 is sent, 10104 is dropped silently.
    if (command >= 10000 && command <= 10103)
        SendToMainWindow(command);
}

void ScriptInterface::UpdateSelectedChannels()
{
    KavoShell* shell = KavoShell::Installed();
    if (shell && shell->MainWindow())
        shell->UpdateSelectedChannels();
}

void ScriptInterface::CreateTextObject()
{
    KavoShell* shell = KavoShell::Installed();
    QV_Handler* mainLayer = shell && shell->MainWindow() ? shell->MainLayer() : nullptr;
    // Goes to the main layer rather than the main window, so the layer script test is made here
    // instead of in SendWithoutLayerScript.
    if (mainLayer && !fLayerScript)
        mainLayer->SendWhat(3150);
}

void ScriptInterface::OpenGorvePalette()
{
    KavoShell* shell = KavoShell::Installed();
    // Sent only while that window is closed, so a call with it open does nothing.
    if (shell && shell->MainWindow() && !shell->GorveWindowOpen())
        SendWithoutLayerScript(3257);
}

void ScriptInterface::FileNew()
{
    SendWithoutLayerScript(3110);
}

void ScriptInterface::FileSave()
{
    // The bare command, with no path; FileSaveAs sends one through SendCommand.
    SendWithoutLayerScript(3113);
}
