// The base of every layer in a document's layer tree.
#pragma once

#include <cstdint>

// Layer type numbers.
enum {
    LT_UNKNOWN = 0,
    LT_VECTOR = 1,
    LT_IMAGE = 2,
    LT_GROUP = 3,
    LT_BONE = 4,
    LT_SWITCH = 5,
    LT_PARTICLE = 6,
    LT_NOTE = 7,
    LT_3D = 8,
    LT_AUDIO = 9,
    LT_PATCH = 10
};

// So far a layer only tells its type; the layer kinds that hold children (types 3 to 6)
// all derive from GroupLayer.
class KavoLayer {
public:
    KavoLayer() = default;
    virtual ~KavoLayer();
    KavoLayer(const KavoLayer&) = delete;
    KavoLayer& operator=(const KavoLayer&) = delete;

    virtual int32_t LayerType() const;

    // Types 3 to 6: group, bone, switch and particle layers.
    static bool IsGroupType(int32_t type) { return type >= LT_GROUP && type <= LT_PARTICLE; }
};
