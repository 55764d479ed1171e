// kavo_v4::K_Point, K_Curve, K_Shape and K_PointGroup: the records of the older mesh block, read
// from their older text and written as the records of the current mesh block.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/text/qv_string.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/rgb_color.h"
#include "legacy/channels/animcolor.h"
#include "legacy/channels/animval.h"
#include "legacy/channels/animvec2.h"
#include "legacy/forward.h"
#include "legacy/styles/k_shapestyle.h"

namespace kavo_v4 {

class K_Mesh;

// Indices a record reads are moved behind the records already in the mesh. A negative index
// fails a point or curve record; the mesh checks every other index before it counts the block.
class K_Point {
public:
    explicit K_Point(K_Mesh* mesh);

    bool Load(QV_IoStream& stream, bool withSelection, int32_t curveOffset);
    void Save(QV_IoStream& stream);
    int32_t NumMemberships() const { return static_cast<int32_t>(fCurveIDs.size()); }
    bool Selected() const { return (fFlags & 1) != 0; }

    uint8_t fFlags;
    QV_Vector2 fPos;
    float fWidth;
    // -1 for no bone, -2 for the flexible binding.
    int32_t fBoneIndex;
    K_Mesh* fMesh;
    AnimVec2 fAnimPos;
    // The curves the point lies on, and its place within each.
    std::vector<int32_t> fCurveIDs;
    std::vector<int32_t> fCurvePositions;
};

class K_Curve {
public:
    explicit K_Curve(K_Mesh* mesh);

    bool Load(QV_IoStream& stream, int32_t pointOffset);
    // Every segment is written switched on.
    void Save(QV_IoStream& stream);
    int32_t NumPoints() const { return static_cast<int32_t>(fPointIDs.size()); }
    // Later points move down; fewer than 3 points cannot close.
    void RemovePoint(int32_t position);

    bool fClosed;
    std::vector<float> fCurvatures;
    std::vector<std::unique_ptr<AnimVal>> fCurvatureChannels;
    K_Mesh* fMesh;
    std::vector<int32_t> fPointIDs;
};

class K_Shape {
public:
    explicit K_Shape(K_Mesh* mesh);

    bool Load(QV_IoStream& stream, bool withSelection, int32_t curveOffset);
    void Save(QV_IoStream& stream);
    int32_t NumEdges() const { return static_cast<int32_t>(fEdgeCurves.size()); }
    bool HasOutline() const;
    // Drops every edge that names no curve of the mesh or no segment of its curve.
    void ValidateEdges();
    // The curve lost its point at position: the edges of that segment go, later segments move down.
    void RemovePointEdges(int32_t curve, int32_t position);
    bool UsesCurve(int32_t curve) const;
    int32_t AnimDuration() const;

    bool fSelected;
    QV_String fName;
    bool fHasFill;
    rgb_color fFillColor;
    AnimColor fAnimFill;
    float fLineWidth;
    rgb_color fLineColor;
    AnimColor fAnimLine;
    std::unique_ptr<K_ShapeStyle> fStyles[3];
    K_Mesh* fMesh;
    // Edge e runs along segment fEdgeSegments[e] of curve fEdgeCurves[e].
    std::vector<int32_t> fEdgeCurves;
    std::vector<int32_t> fEdgeSegments;

private:
    void SaveStyleRecord(QV_IoStream& stream);
    void SaveEffects(QV_IoStream& stream);
};

class K_PointGroup {
public:
    bool Load(QV_IoStream& stream, int32_t pointOffset);
    void Save(QV_IoStream& stream);

    QV_String fName;
    // A negative index stays -1, so the clean-up drops the group.
    std::vector<int32_t> fPointIDs;
};

} // namespace kavo_v4
