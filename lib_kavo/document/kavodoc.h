// The document: its tree of layers, and the numbering that records use to name a layer.
#pragma once

#include <cstdint>

#include "lib_kavo/forward.h"
#include "lib_kavo/layers/grouplayer.h"

// So far a document only holds its top-level layers and finds and numbers the layers of its
// tree; the top level is walked exactly like a group's children.
class KavoDoc {
public:
    KavoDoc() = default;
    KavoDoc(const KavoDoc&) = delete;
    KavoDoc& operator=(const KavoDoc&) = delete;

    // Appends a top-level layer; the document owns it from then on.
    bool AddLayer(KavoLayer* layer);
    int32_t CountLayers() const { return fLayers.CountLayers(); }

    // The layer is a top-level layer or lies, at any depth, under a group-type one.
    bool IsLayerValid(const KavoLayer* layer) const;
    // The layer's number in a depth-first walk from 0, each layer before its children;
    // -1 when it is not in the tree.
    int32_t LayerAbsoluteID(const KavoLayer* layer) const;
    // The layer with that number; null when none.
    KavoLayer* LayerByAbsoluteID(int32_t number) const;

    // The document being written, set by its writer for the whole of the writing and null at
    // other times; records that name layers number them in it.
    static KavoDoc* WritingDocument;

private:
    // The top-level layers, owned.
    GroupLayer fLayers;
};
