// K_Mesh3D: what is derived from the faces (normals and edges) and scaling the model to a radius.
#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "lib_kavo/mesh3d/k_edge3d.h"
#include "lib_kavo/mesh3d/k_face3d.h"
#include "lib_kavo/mesh3d/k_mesh3d.h"

namespace {

constexpr float kSmallestSide = 1e-6f;

} // namespace

// A corner outside the point list counts as the origin and gets no share of the face normal,
// so a face a script broke cannot make the rebuild read outside the lists.
void K_Mesh3D::RebuildNormals(bool force)
{
    if (!force && CountNormals() > 0)
        return;
    DeleteNormals();
    int32_t points = CountPoints();
    for (int32_t i = 0; i < points; ++i)
        fNormals.Add(new QV_Vector3());
    auto pointOf = [this, points](int32_t index) {
        return index >= 0 && index < points ? *PointAt(index) : QV_Vector3();
    };
    for (int32_t j = 0; j < CountFaces(); ++j) {
        K_Face3D& face = *FaceAt(j);
        for (int32_t k = 0; k < 4; ++k)
            face.SetNormalIndex(k, face.PointIndex(k));
        QV_Vector3 corner1 = pointOf(face.p1);
        QV_Vector3 corner2 = pointOf(face.p2);
        QV_Vector3 corner3 = pointOf(face.p3);
        face.normal = (corner3 - corner2).Cross(corner1 - corner2).Norm();
        for (int32_t k = 0; k < 4; ++k) {
            int32_t index = face.PointIndex(k);
            if (index >= 0 && index < points)
                *NormalAt(index) += face.normal;
        }
    }
    for (int32_t i = 0; i < points; ++i)
        NormalAt(i)->NormMe();
}

// The list comes out as if each new edge were inserted in front of the edges of its low index
// and a repeated edge took the latest face as its second: ordered by low index, newest first.
// Built through a lookup and one sort rather than by that scan, which takes quadratic time on
// models whose faces run against the index order.
void K_Mesh3D::RebuildEdgeList()
{
    DeleteEdges();
    struct Made {
        K_Edge3D edge;
        int32_t order;
    };
    std::vector<Made> made;
    std::unordered_map<uint64_t, size_t> found;
    for (int32_t j = 0; j < CountFaces(); ++j) {
        const K_Face3D& face = *FaceAt(j);
        int32_t corners = face.Corners();
        if (corners < 3)
            continue;
        for (int32_t k = 0; k < corners; ++k) {
            int32_t a = face.PointIndex(k);
            int32_t b = face.PointIndex((k + 1) % corners);
            if (a > b)
                std::swap(a, b);
            uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
            auto at = found.find(key);
            if (at != found.end()) {
                made[at->second].edge.secondFace = j;
                continue;
            }
            found.emplace(key, made.size());
            made.push_back(Made{K_Edge3D{a, b, j, -1}, static_cast<int32_t>(made.size())});
        }
    }
    std::sort(made.begin(), made.end(), [](const Made& x, const Made& y) {
        if (x.edge.lowPoint != y.edge.lowPoint)
            return x.edge.lowPoint < y.edge.lowPoint;
        return x.order > y.order;
    });
    fEdges.SetCapacity(static_cast<int32_t>(made.size()));
    for (const Made& entry : made)
        fEdges.Add(new K_Edge3D(entry.edge));
}

// Points that all coincide have no size to scale from: dividing by it filled the model with
// infinities, so the model is left alone then.
void K_Mesh3D::ScaleToRadius(float r)
{
    int32_t points = CountPoints();
    if (points == 0)
        return;
    QV_Vector3 lowest = *PointAt(0);
    QV_Vector3 highest = lowest;
    for (int32_t i = 1; i < points; ++i) {
        const QV_Vector3& p = *PointAt(i);
        lowest = QV_Vector3(std::min(lowest.x, p.x), std::min(lowest.y, p.y), std::min(lowest.z, p.z));
        highest = QV_Vector3(std::max(highest.x, p.x), std::max(highest.y, p.y), std::max(highest.z, p.z));
    }
    QV_Vector3 size = highest - lowest;
    float side = std::max(size.x, std::max(size.y, size.z));
    if (!(side >= kSmallestSide))
        return;
    QV_Vector3 centre = (lowest + highest) * 0.5f;
    float factor = 2.0f * r / side;
    for (int32_t i = 0; i < points; ++i)
        *PointAt(i) = (*PointAt(i) - centre) * factor;
}
