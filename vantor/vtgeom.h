// The preview's polygon geometry: one GEOM record of the base library plus what drawing needs
// (polygon and vertex normals, the edge table, crease vertices, polygon centres) and a polygon
// cursor through which the drawing back end walks the polygons.
//
// Ownership per field: the GEOM is owned unless borrowed; normal arrays are the host's while
// external normals are on; UVs per vertex and crease sets are the host's while external crease
// information is on; vertex colours are always the host's. Every array of our own is a memory
// block of the base library. Vertex indices at or above the GEOM's vertex count address the
// crease vertices appended behind the GEOM's own.
//
// Copying is not offered: a copy would share the GEOM and every array with its source, and both
// would free them. Clone makes a second geometry.
#pragma once

#include "platform/brevik/barray.h"
#include "platform/brevik/geom.h"
#include "vantor/vantor_export.h"
#include "vantor/vtedgelist.h"

#include <cstdint>

struct VTElemRec;

class VANTOR_EXPORT VTGeom {
public:
    enum Flags : uint32_t {
        kEdgesClassified = 0x1,
        kUseCreaseAngle = 0x2,
        kGeomChanged = 0x4,
        kExternalNormals = 0x8,
        kDataSorted = 0x10,
        kTransparentParts = 0x20,
        kExternalCreaseInfo = 0x40,
        kGenerateCreases = 0x80,
        kIncludesLines = 0x100,
        kIncludesPoints = 0x200,
    };

    // A run of equally drawn polygons of one drawing batch.
    struct SetState {
        int32_t fLength = 0;
        int32_t fMaterialKey = 0;
        int32_t fSortKey = 0;
    };

    // The drawing batches SortGeomData fills, in the order of their fields.
    enum BatchKind { kQuadBatch, kTriangleBatch, kPolygonBatch, kLineBatch, kPointBatch, kBatchKinds };

    VTGeom();
    // A copy of geom (owned), checked, with its edge list and normals; null gives an empty one.
    explicit VTGeom(GEOM* geom);
    // An empty geometry; the argument is not used.
    explicit VTGeom(VTGeom* unused);
    VTGeom(const VTGeom&) = delete;
    VTGeom& operator=(const VTGeom&) = delete;
    virtual ~VTGeom();

    // A new geometry with this one's flags (without edges-classified and data-sorted) and crease
    // angle, holding a copy of the GEOM or, when copy is false, the same GEOM borrowed.
    VTGeom* Clone(bool copy);
    // Installs geom, a copy of it (owned) or geom itself (borrowed). 0, or -1 when the copy or a
    // rebuild step fails.
    int SetGeom(GEOM* geom, bool copy);
    bool RebuildLists();
    GEOM* Geom() const { return fGeom; }
    bool GeomIsGeom(const GEOM* geom) const { return geom == fGeom; }
    void Empty();
    int SetSizeFor(int vertexCount, int polygonCount, int indexCount);

    // Polygon cursor.
    void SetCurrentPoly(int p);
    int BeginPolyVertexLoop(int p);
    VERTEX* NextPolyVert();
    VERTEX* CurPolyVert() const;
    VERTEX* CurPolyVertNormalPerVert() const;
    VERTEX* CurPolyVertexColorPerVert() const;
    VERTEX* CurPolyVertCoords() const;
    VERTEX* CurPolyNormal() const;
    int CurPolyVertIndex() const;
    int CurPolyUVIndex() const;
    int CurPolyIndex() const { return fCurPolyIndex; }
    int CurPolyLength() const { return fCurPolyLength; }
    int CurPolyPosition() const { return fCursor; }
    ELEMENT* CurPoly() const { return fCurPoly; }
    void* CurrentPolyMaterial() const;
    bool CurPolyIsFace() const;
    bool CurPolyIsLine() const;
    bool CurPolyIsPoint() const;
    bool CurPolyVertTexCoord(float& u, float& v) const;
    bool CurPolyTexCoords(float* u, float* v, int n) const;
    int32_t* PolySetStart() const { return fCurPolyVertIndices; }
    int32_t* PolyUVSetStart() const { return fCurPolyNormalIndices; }
    int32_t* CurPolyUVIndices() const { return fCurPolyUVIndices; }
    int32_t* CurPolyUVEntry() const { return fCurPolyUVEntry; }

    // Accessors; each answers its neutral value without a GEOM.
    int NumPolys() const;
    int PolyLength(int p) const;
    uint32_t PolySmoothingGroup(int p) const;
    ELEMENT* Polygon(int p) const;
    int NumVerts(bool withCreaseVerts) const;
    VERTEX* Vertex(int i) const;
    VERTEX* VertNormal(int i) const;
    VERTEX* Verts() const;
    VERTEX* VertNormals() const;
    VERTEX* VertTangents() const;
    VERTEX* VertBinormals() const;
    VERTEX* PolyNormals() const { return fPolyNormals; }
    VERTEX* PolyNormal(int p) const;
    VERTEX* TransformedVerts() const { return fTransformedVerts; }
    VERTEX* VertexColors() const { return fVertexColors; }
    T_VERTEX* UvsPerVertex() const { return fUvsPerVertex; }
    int32_t* CreaseSets() const { return fCreaseSets; }
    int OrigCreaseIndex(int i) const;
    int NumbCreaseVerts() const { return fNumCreaseVerts; }
    int NumQuads() const;
    VTEdgeList* EdgeList() { return &fEdgeList; }
    float CreaseAngle() const { return fCreaseAngle; }
    void SetCreaseAngle(float angle) { fCreaseAngle = angle; }
    void SetExternalVertexNormals(VERTEX* normals) { fVertNormals = normals; }
    void SetExternalPolyNormals(VERTEX* normals) { fPolyNormals = normals; }
    void SetExternalVertexColors(VERTEX* colors) { fVertexColors = colors; }
    void SetExternalUvsPerVertex(T_VERTEX* uvs) { fUvsPerVertex = uvs; }
    void SetExternalCreaseSets(int32_t* sets) { fCreaseSets = sets; }
    void SetExternalOrigCreaseIndexes(int32_t* indexes) { fCreaseSources = indexes; }
    void SetNumbCreaseVerts(int count) { fNumCreaseVerts = count; }

    // Materials of the GEOM's table.
    int NumGeomMaterials() const;
    const char* MaterialName(int i) const;
    void* MaterialPointer(int i) const;
    void SetMaterialPointer(int i, void* pointer);
    bool VerifyGeomMaterials() const { return fGeom != nullptr; }

    // Geometry operations.
    int ReadWavefront(const char* path, int (*progress)(float));
    void Weld(float tolerance);
    void Scale(float factor);
    void Center();
    int AllocTransformedVerts();
    void Transform(const float m[4][4]);
    void SetTemporaryVertArray(VERTEX* verts);
    void RestoreOrigVertArray();
    bool GetBounds(float* minX, float* minY, float* minZ, float* maxX, float* maxY, float* maxZ, float* centerX,
                   float* centerY, float* centerZ) const;
    void ComputePolyCenters();
    void ClearPolyCenters();
    VERTEX PolyCenter(int p) const;
    void ComputePolyCentroids(VERTEX* out) const;
    bool PolyIncludesVertex(long p, long v) const;
    bool ComputeAllNormals();
    // 0, or -1 without a GEOM.
    int BuildEdgeList();
    // The vertex normals, after classifying the edges and splitting the crease vertices when
    // crease generation is on and the edges are not classified yet. 0, or -1 without a GEOM;
    // nothing happens with external normals. The argument is not used.
    int MakeVertexNormals(EDGELIST* unused);
    // Drops crease vertices and their lists (the host's lists are only forgotten).
    void ClearEdgeSmoothing();
    void SetUseExternalNormals(bool on);

    // Edge-table queries and the back-facing pass.
    bool EdgeIncludesVertex(long edge, long v) const;
    int FindClosestUnflaggedEdge(VERTEX* point) const;
    void ComputeBackfacingToVertex(const VERTEX* eye);

    // Creases and vertex normals. GenerateCreaseData classifies the edges into smooth edges,
    // hard creases and texture seams and splits the crease vertices into target's vertex array
    // (null: the GEOM's); false when done, true when the crease lists could not be had.
    bool GenerateCreaseData(EDGELIST* target);
    // Normals per vertex, crease vertices included, into this geometry's normal array, which is
    // returned (null when it cannot be had); with tangents, they are computed meanwhile on a
    // worker thread. The array arguments are not used.
    VERTEX* ComputeCreasedNormals(VERTEX* unused1, VERTEX* unused2, bool withTangents);
    VERTEX* ComputeNonCreasedNormals();
    // Copies each crease vertex's source position into it, after the host moved the vertices.
    void UpdateCreaseVerts();
    // Grows a host's per-vertex block to cover the crease vertices, each a copy of its source's
    // entry; the possibly moved block, a unchanged without crease vertices, null for null or
    // when a cannot be resized.
    VERTEX* UpdateArbVertArrayForCreases(VERTEX* a);
    int OrigVertIndex(int i) const;

    // Subdivision, tangents and drawing batches.
    // One Catmull-Clark step into target, whose GEOM is replaced by the result (nothing for a
    // null target, this geometry itself, or without a GEOM).
    void SubdivideCatmullClark(VTGeom* target);
    void ComputeTangents();
    // Sorts the polygons into the five batches by drawing state and cuts each into runs of equal
    // state; sets data-sorted when every batch could be had. Uses storage of its own, so two
    // geometries may be sorted at the same time.
    void SortGeomData();
    int BatchCount(BatchKind kind) const { return fBatchCounts[kind]; }
    const BArray<SetState>& BatchRuns(BatchKind kind) const { return fBatchRuns[kind]; }
    // The batch's polygon indices in sorted order.
    const int32_t* BatchPolygons(BatchKind kind) const;
    // Quads: 4 vertex indices per polygon, triangles 3 (crease vertices where they exist); null
    // for the other kinds.
    const int32_t* BatchVertexIndices(BatchKind kind) const;

    int CopyGroupsAndMaterials(VTGeom* source);
    int CreateGroupsByProximity(VTGeom* source);

    static bool ObeyNormals() { return mObeyNormals; }
    static void SetObeyNormals(bool on) { mObeyNormals = on; }

    // One setter and one query per flag bit.
    void SetEdgesClassified(bool on) { SetFlag(kEdgesClassified, on); }
    bool EdgesClassified() const { return fFlags & kEdgesClassified; }
    void SetUseCreaseAngle(bool on) { SetFlag(kUseCreaseAngle, on); }
    bool UseCreaseAngle() const { return fFlags & kUseCreaseAngle; }
    void SetGeomChanged(bool on) { SetFlag(kGeomChanged, on); }
    bool GeomChanged() const { return fFlags & kGeomChanged; }
    bool UseExternalNormals() const { return fFlags & kExternalNormals; }
    void SetDataSorted(bool on) { SetFlag(kDataSorted, on); }
    bool DataSorted() const { return fFlags & kDataSorted; }
    void SetTransparentParts(bool on) { SetFlag(kTransparentParts, on); }
    bool TransparentParts() const { return fFlags & kTransparentParts; }
    void SetUseExternalCreaseInfo(bool on) { SetFlag(kExternalCreaseInfo, on); }
    bool UseExternalCreaseInfo() const { return fFlags & kExternalCreaseInfo; }
    void SetGenerateCreases(bool on) { SetFlag(kGenerateCreases, on); }
    bool GenerateCreases() const { return fFlags & kGenerateCreases; }
    void SetIncludesLines(bool on) { SetFlag(kIncludesLines, on); }
    bool IncludesLines() const { return fFlags & kIncludesLines; }
    void SetIncludesPoints(bool on) { SetFlag(kIncludesPoints, on); }
    bool IncludesPoints() const { return fFlags & kIncludesPoints; }
    uint32_t Flags() const { return fFlags; }

    static bool mObeyNormals;

private:
    void SetFlag(uint32_t bit, bool on) { fFlags = on ? (fFlags | bit) : (fFlags & ~bit); }
    void ClearCursor();
    bool HasCreaseVerts() const { return fNumCreaseVerts > 0 && fCreaseSets; }
    int TotalVerts() const;
    bool Rebuild();
    void Reshaped();
    void AddGroupsOf(const VTGeom& source, int sourcePoly, int p);
    void AddPolyEdges(int p);
    void ComputeNewellNormals();
    void ClassifyFacing(VTEdge& edge, const VERTEX& eye);
    void ComputeCornerFrame(const int32_t* corners, const int32_t* uvs, int prev, int at, int next);
    // Crease generation, in its steps.
    int ClassifyEdges();
    bool IsHardCrease(const VTEdge& edge, bool obeyNormals, int angleNormals) const;
    bool StoredNormalsDiffer(const VTEdge& edge) const;
    bool IsTextureSeam(const VTEdge& edge) const;
    bool StoreCreaseLists(EDGELIST* target, int creaseEdges, VERTEX*& receiving);
    void SplitCreaseEdges(VERTEX* receiving, int limit);
    void SplitCreaseSide(VTEdge& edge, bool firstVertex, VERTEX* receiving, int limit);
    void UseCreaseVertex(VTEdge& edge, bool secondPolygon, bool atFirstVertex, int vertex);
    void StoreUvsPerVertex();
    void StoreCornerUv(int p, int position, int vertex);
    int CornerUvIndex(int p, int position) const;
    T_VERTEX CornerTexCoord(int p, int position) const;
    // Vertex normals: sizing, the edge and polygon sums and the final scaling.
    bool SizeVertNormals(int count);
    void DropVertNormals();
    int UsablePolyNormals() const;
    void AddCreasedEdgeNormals(int32_t* counters, int count);
    void AddLineNormals(const int32_t* corners, int length, const VERTEX& polyNormal, int32_t* counters);
    void NormaliseVertNormals(const int32_t* counters, int count);
    void CopySeamNormals(int count);
    // Resizes (or makes, zeroed) a VERTEX block of count entries; false (block kept) on failure.
    static bool SizeVertBlock(VERTEX*& block, int count);
    // Subdivision, in its steps.
    void AddEdgePoints(VERTEX* out, int sourceVerts) const;
    void MoveVertexPoints(VERTEX* out, int sourceVerts) const;
    int WriteSubdividedQuads(GEOM& out, int sourceVerts);
    void FinishSubdivision();
    // Drawing batches.
    int BatchKindOf(int p) const;
    void ClearBatches();
    bool BuildBatch(BatchKind kind, const VTElemRec* records, int count);

    GEOM* fGeom = nullptr;
    ELEMENT* fCurPoly = nullptr;
    int32_t* fCurPolyUVEntry = nullptr;
    VERTEX* fSavedVerts = nullptr;
    VERTEX* fTransformedVerts = nullptr;
    VERTEX* fVertNormals = nullptr;
    VERTEX* fPolyNormals = nullptr;
    VERTEX* fPolyCenters = nullptr;
    VERTEX* fVertexColors = nullptr;
    VERTEX* fVertTangents = nullptr;
    VERTEX* fVertBinormals = nullptr;
    int32_t* fCurPolyVertIndices = nullptr;
    int32_t* fCurPolyNormalIndices = nullptr;
    int32_t* fCurPolyUVIndices = nullptr;
    int fCurPolyIndex = 0;
    uint32_t fFlags = kUseCreaseAngle | kGenerateCreases;
    float fCreaseAngle = 80.0f;
    VTEdgeList fEdgeList;
    int fCursor = 0;
    int fCurPolyLength = 0;
    bool fBorrowed = false;
    int32_t* fQuadIndices = nullptr;
    int32_t* fTriangleIndices = nullptr;
    int32_t* fPolygonList = nullptr;
    int32_t* fLineList = nullptr;
    int32_t* fPointList = nullptr;
    int32_t* fQuadPolygons = nullptr;
    int32_t* fTrianglePolygons = nullptr;
    int32_t fBatchCounts[kBatchKinds] = {};
    BArray<SetState> fBatchRuns[kBatchKinds];
    T_VERTEX* fUvsPerVertex = nullptr;
    int32_t* fCreaseSets = nullptr;
    int32_t* fCreaseSources = nullptr;
    int fNumCreaseVerts = 0;
};
