// One distinct edge of a geometry's polygons: the one or two polygons sharing it, the corner
// position of each end in each polygon, the classification bits and, for a crease, the split
// vertices. The edge owns its crease record, so a copy gets a record of its own.
#pragma once

#include "vantor/vantor_export.h"
#include "vantor/vtcreasevertexdata.h"

#include <cstdint>

class VANTOR_EXPORT VTEdge {
public:
    enum Flags : uint32_t {
        kOpenEdge = 0x1,
        kBoundaryEdge = 0x2,
        kCreaseEdge = 0x4,
        kWeldedEdge = 0x8,
        kSmoothEdge = 0x10,
        kEdgeOrderedProperly = 0x20,
        kP1V1Classified = 0x40,
        kP1V2Classified = 0x80,
        kP2V1Classified = 0x100,
        kP2V2Classified = 0x200,
        kClosingEdgeP1 = 0x400,
        kClosingEdgeP2 = 0x800,
        kStartingEdgeP1 = 0x1000,
        kStartingEdgeP2 = 0x2000,
        kFacingForward = 0x4000,
        kEdgeWalkDone = 0x8000,
        kMtlBoundaryEdge = 0x10000,
        kAppFlagged = 0x20000,
    };

    VTEdge() = default;
    VTEdge(const VTEdge& other) : VTEdge() { *this = other; }
    VTEdge& operator=(const VTEdge& other)
    {
        if (this == &other)
            return *this;
        VTCreaseVertexData* data = other.fCreaseData ? new VTCreaseVertexData(*other.fCreaseData) : nullptr;
        delete fCreaseData;
        fPolyIndex1 = other.fPolyIndex1;
        fPolyIndex2 = other.fPolyIndex2;
        fVertIndex1 = other.fVertIndex1;
        fVertIndex2 = other.fVertIndex2;
        fCreaseData = data;
        fRelIndexP1V1 = other.fRelIndexP1V1;
        fRelIndexP1V2 = other.fRelIndexP1V2;
        fRelIndexP2V1 = other.fRelIndexP2V1;
        fRelIndexP2V2 = other.fRelIndexP2V2;
        fFlags = other.fFlags;
        fOwnIndex = other.fOwnIndex;
        return *this;
    }
    ~VTEdge() { delete fCreaseData; }

    int PolyIndex1() const { return fPolyIndex1; }
    int PolyIndex2() const { return fPolyIndex2; }
    int VertIndex1() const { return fVertIndex1; }
    int VertIndex2() const { return fVertIndex2; }
    int RelIndexP1V1() const { return fRelIndexP1V1; }
    int RelIndexP1V2() const { return fRelIndexP1V2; }
    int RelIndexP2V1() const { return fRelIndexP2V1; }
    int RelIndexP2V2() const { return fRelIndexP2V2; }
    int OwnIndex() const { return fOwnIndex; }
    const VTCreaseVertexData* CreaseData() const { return fCreaseData; }
    uint32_t Flags() const { return fFlags; }

    // The vertex a polygon corner of this edge uses; a texture seam keeps its own vertex when
    // honourSmooth is set.
    int CreaseVertexP1V1(bool honourSmooth) const;
    int CreaseVertexP1V2(bool honourSmooth) const;
    int CreaseVertexP2V1(bool honourSmooth) const;
    int CreaseVertexP2V2(bool honourSmooth) const;
    void CreateCreaseData(int p1v1, int p1v2, int p2v1, int p2v2);
    void SetCreaseDataP1V1(int vertex);
    void SetCreaseDataP1V2(int vertex);
    void SetCreaseDataP2V1(int vertex);
    void SetCreaseDataP2V2(int vertex);
    // Drops the crease record, so the corners use the edge's own vertices again.
    void ClearCreaseData()
    {
        delete fCreaseData;
        fCreaseData = nullptr;
    }

    bool IsOpenEdge() const { return fFlags & kOpenEdge; }
    // One setter and one query per classification bit.
#define VT_EDGE_FLAG(name)                                         \
    void Set##name(bool on) { SetFlag(k##name, on); }             \
    bool Is##name() const { return (fFlags & k##name) != 0; }
    VT_EDGE_FLAG(BoundaryEdge)
    VT_EDGE_FLAG(CreaseEdge)
    VT_EDGE_FLAG(WeldedEdge)
    VT_EDGE_FLAG(SmoothEdge)
    VT_EDGE_FLAG(EdgeOrderedProperly)
    VT_EDGE_FLAG(P1V1Classified)
    VT_EDGE_FLAG(P1V2Classified)
    VT_EDGE_FLAG(P2V1Classified)
    VT_EDGE_FLAG(P2V2Classified)
    VT_EDGE_FLAG(ClosingEdgeP1)
    VT_EDGE_FLAG(ClosingEdgeP2)
    VT_EDGE_FLAG(StartingEdgeP1)
    VT_EDGE_FLAG(StartingEdgeP2)
    VT_EDGE_FLAG(FacingForward)
    VT_EDGE_FLAG(EdgeWalkDone)
    VT_EDGE_FLAG(MtlBoundaryEdge)
    VT_EDGE_FLAG(AppFlagged)
#undef VT_EDGE_FLAG

private:
    friend class VTEdgeList;

    void SetFlag(uint32_t bit, bool on) { fFlags = on ? (fFlags | bit) : (fFlags & ~bit); }
    // True when a corner uses the edge's own vertex rather than the crease record's.
    bool UsesOwnVertices(bool honourSmooth) const;
    VTCreaseVertexData& EnsureCreaseData();

    int32_t fPolyIndex1 = -1;
    int32_t fPolyIndex2 = -1;
    int32_t fVertIndex1 = -1;
    int32_t fVertIndex2 = -1;
    VTCreaseVertexData* fCreaseData = nullptr;  // owned
    int32_t fRelIndexP1V1 = 0;
    int32_t fRelIndexP1V2 = 0;
    int32_t fRelIndexP2V1 = 0;
    int32_t fRelIndexP2V2 = 0;
    uint32_t fFlags = 0;
    int32_t fOwnIndex = -1;
};
