// CharacterOutline: one closed curve of a body part, drawn point by point into a vector mesh.
#pragma once

#include <cstdint>

#include "framework/core/values/qv_vector2.h"
#include "lib_kavo/forward.h"

// The position of (x, y) in the bone's frame (x along the bone from its origin, y across it), as
// the bone's rest matrix places it in the layer.
QV_Vector2 BonePoint(const K_Bone& bone, float x, float y);

// Starting an outline clears the mesh's selection; every point of the outline is selected, so
// the finished outline is the selection its shape is made from. The positions are in layer
// coordinates.
class CharacterOutline {
public:
    explicit CharacterOutline(K_Mesh& mesh);
    CharacterOutline(const CharacterOutline&) = delete;
    CharacterOutline& operator=(const CharacterOutline&) = delete;

    void Add(const QV_Vector2& position);
    // Appends the start once more and welds that point onto the first.
    void Close();
    // Welds the last point added onto the first, for outlines whose last position comes back
    // to the start by itself.
    void CloseOnLast();

    // The mesh index of the outline's first point.
    int32_t FirstPoint() const { return fFirst; }
    // Points added so far, the start included.
    int32_t Count() const { return fCount; }

private:
    K_Mesh& fMesh;
    int32_t fFirst;
    int32_t fCount;
    QV_Vector2 fStart;
};
