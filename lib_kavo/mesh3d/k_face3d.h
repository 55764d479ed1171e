// K_Face3D: one triangle or quad of a 3D model, with its corners' point, normal and texture indices.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"
#include "framework/core/values/qv_vector3.h"

// Any negative index means the slot is absent (readers may leave -2 there), so users test
// "< 0". Faces made by scripts or read from files may name indices past the lists, and numP
// may hold anything a script put there: every user checks before it indexes.
class K_Face3D {
public:
    K_Face3D() = default;
    ~K_Face3D();

    // The corners in use, numP limited to the four slots there are.
    int32_t Corners() const;
    // Corner k (0 to 3) of the point, normal or texture slots.
    int32_t PointIndex(int32_t k) const;
    int32_t NormalIndex(int32_t k) const;
    int32_t TextureIndex(int32_t k) const;
    void SetPointIndex(int32_t k, int32_t index);
    void SetNormalIndex(int32_t k, int32_t index);
    void SetTextureIndex(int32_t k, int32_t index);

    // One face line. Before version 19 there are no normal indices and matID is stored one
    // lower; version 19 keeps matID as it is. A numP outside 0 to 4 fails the read.
    bool Load(QV_IoStream& stream);
    void Save(QV_IoStream& stream) const;

    int32_t numP = 0;
    int32_t p1 = -1, p2 = -1, p3 = -1, p4 = -1;
    int32_t n1 = -1, n2 = -1, n3 = -1, n4 = -1;
    int32_t t1 = -1, t2 = -1, t3 = -1, t4 = -1;
    // A negative material reads as material 0.
    int32_t matID = -1;
    // Model space, set by RebuildNormals and by the renderer from the posed points.
    QV_Vector3 normal;
    // View space, written by the renderer for each frame.
    QV_Vector3 viewNormal;
    // -1: the face belongs to no group.
    int32_t groupTag = -1;
};
