// KavoDoc: undo and redo over snapshots of a few layers' blocks and the camera channels.
//
// Slot k holds state k: its layers (entry 0 is selected when the state is read back) and a
// memory stream with their blocks, in entry order, then the four camera channels. States
// 0 to fUndoLevel - 1 can be undone; the slot at fUndoLevel holds the redo state when its
// entry 0 is set. Reading a state back first writes the present state of the same layers into
// the redo stream, which then trades places with the slot's stream, so the slot always holds
// the state the other direction needs.
//
// States point at layers without owning them. Reading a group back replaces its children, and
// callers may delete layers without forgetting the history, so a state is checked against the
// document before it is read, by pointer and serial: a new layer may sit where a deleted one
// was. No state holds a layer together with a group above it.
#include "lib_kavo/document/kavodoc.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/kavolayer.h"

namespace {

constexpr int32_t kSnapshotBufferSize = 2048;
constexpr int32_t kSnapshotVersion = 32;

// A stream reused for a new snapshot: nothing of the last text, at the current format.
void StartSnapshot(QV_MemStream& stream)
{
    stream.Empty();
    stream.SetVersion(kSnapshotVersion);
}

} // namespace

void KavoDoc::PrepUndo(KavoLayer* layer)
{
    if (!layer) {
        fUndoLevel = 0;
        ClearUndoStates(0);
        return;
    }
    StoreUndoState(&layer, 1);
}

void KavoDoc::PrepInsertUndo(KavoLayer* layer)
{
    if (!layer || !IsLayerValid(layer))
        return;
    StoreUndoState(&layer, 1);
    const int32_t slot = fUndoLevel - 1;
    // Undoing takes the layer out whole: its block is never read back.
    fUndoStreams[slot]->Empty();
    fUndoTakenOut[slot].insertion = true;
}

bool KavoDoc::TakeOutInsertion(int32_t slot)
{
    KavoLayer* layer = fUndoLayers[slot][0];
    if (!layer || !KavoLayer::IsLive(layer, fUndoSerials[slot][0]) || !IsLayerValid(layer))
        return false;
    TakenOut& taken = fUndoTakenOut[slot];
    KavoLayer* parent = layer->Parent();
    auto* group = dynamic_cast<GroupLayer*>(parent);
    if (parent && !group)
        return false;
    if (group) {
        taken.index = group->LayerIndex(layer);
        group->RemoveLayer(layer, true);
    } else {
        taken.index = LayerID(layer);
        fLayers.erase(fLayers.begin() + taken.index);
        RebuildLayerList();
    }
    taken.parent = parent;
    taken.parentSerial = parent ? parent->Serial() : 0;
    taken.layer.reset(layer);
    // Nothing of the document points into the layer while the history holds it.
    if (fSelLayer == layer || layer->IsMyChild(fSelLayer)) {
        if (parent)
            fSelLayer = parent;
        else
            fSelLayer = fLayers.empty() ? nullptr : fLayers[std::max(taken.index - 1, 0)];
    }
    fSelectedLayers.clear();
    fDirty = true;
    return true;
}

bool KavoDoc::PutBackInsertion(int32_t slot)
{
    TakenOut& taken = fUndoTakenOut[slot];
    if (!taken.layer)
        return false;
    auto* group = dynamic_cast<GroupLayer*>(taken.parent);
    if (taken.parent && !(group && KavoLayer::IsLive(taken.parent, taken.parentSerial) && IsLayerValid(taken.parent)))
        return false;
    KavoLayer* layer = taken.layer.release();
    if (group) {
        KavoLayer* neighbour = taken.index < group->CountLayers() ? group->Layer(taken.index) : nullptr;
        group->InsertLayer(layer, neighbour, false, true);
    } else {
        layer->SetDocument(this);
        fLayers.insert(fLayers.begin() + std::min<size_t>(size_t(std::max(taken.index, 0)), fLayers.size()), layer);
        RebuildLayerList();
    }
    layer->SetCurFrame(fCurFrame);
    fSelLayer = layer;
    fSelectedLayers.clear();
    fDirty = true;
    return true;
}

void KavoDoc::PrepMultiUndo()
{
    int32_t count = CountSelectedLayers();
    if (count == 1) {
        PrepUndo(fSelLayer);
        return;
    }
    // No selection leaves a state of the camera alone. A layer inside a selected group is in
    // the group's block already, and reading the group back would delete it before its own
    // block came: the walk puts groups before their children, so the first one stays entry 0.
    count = std::min(count, kUndoStateLayers);
    std::vector<KavoLayer*> layers;
    for (int32_t i = 0; i < count; ++i) {
        KavoLayer* layer = fSelectedLayers[i];
        bool inside = std::any_of(layers.begin(), layers.end(),
                                  [layer](const KavoLayer* kept) { return kept->IsMyChild(layer); });
        if (!inside)
            layers.push_back(layer);
    }
    StoreUndoState(layers.data(), static_cast<int32_t>(layers.size()));
}

bool KavoDoc::CanRedo() const
{
    return fUndoLevel < kUndoStates && fUndoStreams[fUndoLevel] && fUndoLayers[fUndoLevel][0] &&
           (!fUndoTakenOut[fUndoLevel].insertion || fUndoTakenOut[fUndoLevel].layer);
}

void KavoDoc::Undo()
{
    if (fUndoLevel <= 0)
        return;
    int32_t slot = fUndoLevel - 1;
    if (fUndoTakenOut[slot].insertion) {
        // An insertion that can no longer be taken back takes the older states along, as a
        // stale state does.
        if (TakeOutInsertion(slot))
            fUndoLevel = slot;
        else
            DropOldestUndoStates(fUndoLevel);
        return;
    }
    // A layer deleted behind the history's back. Every older state is undone after this one,
    // so they go with it.
    if (!UndoStateIsValid(slot)) {
        DropOldestUndoStates(fUndoLevel);
        return;
    }
    // Reading a group back replaces its children, so states that name them go stale: the first
    // older one and all before it, and the first newer one and all after it.
    int32_t older = -1;
    for (int32_t s = slot - 1; s >= 0 && older < 0; --s) {
        if (UndoStateHoldsChildOf(s, slot))
            older = s;
    }
    int32_t newer = -1;
    for (int32_t s = slot + 1; s < kUndoStates && newer < 0; ++s) {
        if (UndoStateHoldsChildOf(s, slot))
            newer = s;
    }
    fUndoLevel = slot;
    ReadUndoState(slot);
    if (newer >= 0)
        ClearUndoStates(newer);
    if (older >= 0)
        DropOldestUndoStates(older + 1);
    RelinkStyles();
}

void KavoDoc::Redo()
{
    if (!CanRedo())
        return;
    int32_t slot = fUndoLevel;
    if (fUndoTakenOut[slot].insertion) {
        if (PutBackInsertion(slot))
            fUndoLevel = slot + 1;
        else
            ClearUndoStates(slot);
        return;
    }
    // Every later redo state is redone after this one, so a stale one ends the redo side.
    if (!UndoStateIsValid(slot)) {
        ClearUndoStates(slot);
        return;
    }
    fUndoLevel = slot + 1;
    ReadUndoState(slot);
    RelinkStyles();
}

void KavoDoc::StoreUndoState(KavoLayer* const* layers, int32_t count)
{
    if (fUndoLevel >= kUndoStates)
        DropOldestUndoStates(1);
    int32_t slot = fUndoLevel;
    // A new state ends every redo state.
    ClearUndoStates(slot);
    count = std::min(count, kUndoStateLayers);
    std::copy(layers, layers + count, fUndoLayers[slot]);
    for (int32_t i = 0; i < count; ++i)
        fUndoSerials[slot][i] = layers[i] ? layers[i]->Serial() : 0;
    if (!fUndoStreams[slot]) {
        fUndoStreams[slot] = std::make_unique<QV_MemStream>();
        fUndoStreams[slot]->Open(kSnapshotBufferSize);
    }
    StartSnapshot(*fUndoStreams[slot]);
    WriteUndoState(*fUndoStreams[slot], slot);
    fUndoLevel = slot + 1;
}

void KavoDoc::WriteUndoState(QV_IoStream& stream, int32_t slot)
{
    // Marked while it is written, so that the layers write what a file may leave out; the mark
    // for reading is set again when the state is read.
    stream.SetUndoSnapshot(true);
    for (KavoLayer* layer : fUndoLayers[slot]) {
        if (layer)
            layer->Save(stream);
    }
    fCameraTrack.Save(stream, true);
    fCameraZoom.Save(stream, true);
    fCameraRoll.Save(stream, true);
    fCameraPanTilt.Save(stream, true);
    stream.SetUndoSnapshot(false);
}

void KavoDoc::ReadUndoState(int32_t slot)
{
    KavoLayer* const* layers = fUndoLayers[slot];
    StartSnapshot(*fRedoStream);
    WriteUndoState(*fRedoStream, slot);

    QV_MemStream& snapshot = *fUndoStreams[slot];
    snapshot.Rewind();
    snapshot.SetUndoSnapshot(true);
    // After a failed block the text no longer lines up with the entries: what follows stays
    // as it is rather than being read from the wrong place.
    bool lined = true;
    for (int32_t i = 0; i < kUndoStateLayers && lined; ++i) {
        KavoLayer* layer = layers[i];
        if (!layer)
            continue;
        QV_String action(layer->CurrentAction());
        layer->SetCurFrame(0);
        lined = layer->Load(snapshot);
        if (!action.IsEmpty())
            layer->ActivatePose(action.Buffer(), false);
        layer->SetCurFrame(fCurFrame);
    }
    if (lined && fCameraTrack.Load(snapshot, true) && fCameraZoom.Load(snapshot, true)
        && fCameraRoll.Load(snapshot, true))
        fCameraPanTilt.Load(snapshot, true);
    fCameraTrack.SetCurFrame(fCurFrame);
    fCameraZoom.SetCurFrame(fCurFrame);
    fCameraRoll.SetCurFrame(fCurFrame);
    fCameraPanTilt.SetCurFrame(fCurFrame);

    std::swap(fRedoStream, fUndoStreams[slot]);
    // A state of the camera alone selects nothing new.
    if (layers[0])
        fSelLayer = layers[0];
    // The list may name children of a group just read back; the flags came back with the state.
    if (!fSelectedLayers.empty())
        CountSelectedLayers();
    fDirty = true;
    DepthSort();
}

bool KavoDoc::UndoStateIsValid(int32_t slot) const
{
    for (int32_t i = 0; i < kUndoStateLayers; ++i) {
        const KavoLayer* layer = fUndoLayers[slot][i];
        if (layer && !(KavoLayer::IsLive(layer, fUndoSerials[slot][i]) && IsLayerValid(layer)))
            return false;
    }
    return fUndoStreams[slot] != nullptr;
}

bool KavoDoc::UndoStateHoldsChildOf(int32_t slot, int32_t parentSlot) const
{
    // Only the parents are asked; the entries of the other state are compared, never used.
    for (const KavoLayer* parent : fUndoLayers[parentSlot]) {
        if (!parent)
            continue;
        for (const KavoLayer* layer : fUndoLayers[slot]) {
            if (layer && parent->IsMyChild(layer))
                return true;
        }
    }
    return false;
}

void KavoDoc::ClearUndoStates(int32_t fromSlot)
{
    for (int32_t s = std::max(fromSlot, 0); s < kUndoStates; ++s) {
        std::fill(std::begin(fUndoLayers[s]), std::end(fUndoLayers[s]), nullptr);
        std::fill(std::begin(fUndoSerials[s]), std::end(fUndoSerials[s]), 0);
        // A layer whose insertion was undone goes with the state that could put it back.
        fUndoTakenOut[s] = TakenOut();
    }
}

void KavoDoc::DropOldestUndoStates(int32_t count)
{
    count = std::min(count, kUndoStates);
    for (int32_t n = 0; n < count; ++n) {
        // The oldest stream goes to the top, to be reused.
        std::rotate(std::begin(fUndoStreams), std::begin(fUndoStreams) + 1, std::end(fUndoStreams));
        std::rotate(std::begin(fUndoTakenOut), std::begin(fUndoTakenOut) + 1, std::end(fUndoTakenOut));
        std::memmove(fUndoLayers[0], fUndoLayers[1], sizeof fUndoLayers[0] * (kUndoStates - 1));
        std::memmove(fUndoSerials[0], fUndoSerials[1], sizeof fUndoSerials[0] * (kUndoStates - 1));
        ClearUndoStates(kUndoStates - 1);
        fUndoLevel = std::max(fUndoLevel - 1, 0);
    }
}
