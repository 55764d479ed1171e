// The table of layer kinds: name, type number and factory of each.
#pragma once

#include <cstdint>

#include "lib_kavo/forward.h"

// Adding a kind is one line in the table and a class.
struct LayerKind {
    const char* name;
    int32_t type;
    // A new layer of the kind; the caller owns it.
    KavoLayer* (*factory)();
};

int32_t CountLayerKinds();
const LayerKind& LayerKindAt(int32_t index);
// The kind of a type number; the vector layer for every number no kind claims.
const LayerKind& FindLayerKind(int32_t type);
