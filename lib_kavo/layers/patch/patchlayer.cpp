// PatchLayer: construction, the loose link to the target, the name and the frame change.
#include "lib_kavo/layers/patch/patchlayer.h"

#include "framework/core/text/localize.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"

PatchLayer::PatchLayer()
{
    parentBone = -1;
}

int32_t PatchLayer::LayerType() const
{
    return LT_PATCH;
}

void PatchLayer::SetCurFrame(int32_t frame)
{
    KavoLayer::SetCurFrame(frame);
    RunLayerScript();
}

int32_t PatchLayer::CountRenderItems()
{
    return 3;
}

void PatchLayer::SetTargetLayer(KavoLayer* layer)
{
    if (layer == this || (layer && layer->LayerType() != LT_VECTOR))
        return;
    LinkTarget(layer);
    fTargetIndex = -1;
    TargetLayer();
}

void PatchLayer::LinkTarget(KavoLayer* layer)
{
    fTargetLayer = layer;
    fTargetSerial = layer ? layer->Serial() : 0;
}

// The kind of the layer found is not tested here; drawing asks for a vector layer itself.
// Outside a document only the serial can tell that the target is gone.
int32_t PatchLayer::TargetLayer()
{
    if (fTargetLayer && (!TargetIsLive() || (document && !document->IsLayerValid(fTargetLayer))))
        LinkTarget(nullptr);
    if (!fTargetLayer && fTargetIndex >= 0 && document) {
        auto* group = dynamic_cast<GroupLayer*>(parent);
        if (fIndexIsAbsoluteID)
            LinkTarget(document->LayerByAbsoluteID(fTargetIndex));
        else if (group && fTargetIndex < group->CountLayers())
            LinkTarget(group->Layer(fTargetIndex));
        else if (!parent && fTargetIndex < document->CountLayers())
            LinkTarget(document->Layer(fTargetIndex));
    }
    if (fTargetLayer == this)
        LinkTarget(nullptr);
    return fTargetIndex;
}

// The name is part of what the layer shows, so asking for it resolves the link and rewrites
// the name field; the object itself is never const. A file can make two patches target each
// other; the inner call then answers the name as it stands instead of recursing for ever.
const char* PatchLayer::Name() const
{
    if (fNaming)
        return name.Buffer();
    auto* self = const_cast<PatchLayer*>(this);
    self->fNaming = true;
    self->TargetLayer();
    if (!fTargetLayer || (document && !document->IsLayerValid(fTargetLayer))) {
        self->name.Set(Localize("/Layers/PatchLayer/UnlinkedPatch=(Unlinked Patch)"));
    } else {
        QV_String text(fTargetLayer->Name());
        text.Append(Localize("/Layers/PatchLayer/Patch=-Patch"));
        self->name.Set(text.Buffer());
    }
    self->fNaming = false;
    return name.Buffer();
}

MeshLayer* PatchLayer::DrawableTarget(KavoDoc* doc)
{
    TargetLayer();
    if (!fTargetLayer || fTargetLayer->LayerType() != LT_VECTOR)
        return nullptr;
    if (doc && !doc->IsLayerValid(fTargetLayer))
        return nullptr;
    return dynamic_cast<MeshLayer*>(fTargetLayer);
}
