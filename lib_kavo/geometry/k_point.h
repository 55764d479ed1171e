// One vertex of a vector mesh: animated position and width, bone binding, and the curves it lies on.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/forward.h"
#include "framework/core/values/qv_vector2.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/channels/animvec2.h"
#include "lib_kavo/forward.h"

// The mesh owns its points and refers to them by index. A point remembers each curve it lies
// on as a membership: the curve's index in the mesh and the point's position in that curve.
// The mesh operations keep the invariant that curve fCurveIDs[k] holds this point's index at
// position fCurvePositions[k].
class K_Point {
public:
    explicit K_Point(int32_t frame);
    ~K_Point();
    K_Point(const K_Point&) = delete;
    K_Point& operator=(const K_Point&) = delete;

    // Membership i (wrapping in both directions) and the point's position in it; null with a
    // message when the point lies on no curve.
    K_Curve* GetCurve(int32_t i, int32_t& position) const;
    int32_t GetNumCurves() const { return static_cast<int32_t>(fCurveIDs.size()); }
    // Position -1 matches any position.
    bool IsPointOnCurve(int32_t curveIndex, int32_t position = -1) const;
    void SetPos(const QV_Vector2& position, int32_t frame);
    // Curvature belongs to the curves: every curve through the point gets the value.
    void SetCurvature(float value, int32_t frame);
    // The point ends exactly one open curve.
    bool IsEndpoint() const;
    // The curve index and the segment ending at the point when it is an end point, else -1, -1.
    void GetEndpointEdge(int32_t& curveIndex, int32_t& segment) const;
    // Called by K_Curve::AddPoint; the curve's index is looked up in the mesh (-1 when absent).
    void AddCurve(const K_Curve* curve, int32_t position);
    void DeleteCurve(int32_t i);
    // Room for n more memberships.
    void GrowCurveArrays(int32_t n);

    // The point record; curve indices read have curveBase added.
    bool Load(QV_IoStream& stream, int32_t curveBase);
    void Save(QV_IoStream& stream);

    bool fSelected;
    bool fPrevSelected;
    bool fLoose;
    // The current position, which all geometry uses.
    QV_Vector2 fPos;
    // Below -0.000001 the point takes the shape's line width.
    AnimVal fWidth;
    float fTempWidth;
    // Bone binding: a bone index of the parent skeleton, -1 none, -2 flexible (all bones).
    // A new point starts at -2: it follows every bone of the skeleton above it, each by its
    // influence at the point, until it is bound to one bone (an index) or to none (-1).
    int32_t fParent;
    AnimVec2 fAnimPos;
    QV_Vector2 fTempPos;
    // The mesh holding the point; not owned.
    K_Mesh* fMesh;
    // Parallel membership arrays, exactly one entry per membership.
    std::vector<int32_t> fCurveIDs;
    std::vector<int32_t> fCurvePositions;

private:
    // The membership's curve, without a message when the mesh no longer has it.
    K_Curve* MembershipCurve(int32_t i) const;
};
