// The polygon geometry record of the base library and its operations.
//
// A GEOM holds vertex positions, a vertex index list with one entry per polygon corner, the
// packed polygon records (ELEMENT), a texture-coordinate record, stored normals with a per-corner
// normal index list parallel to the vertex index list, a material table and named groups. Every
// array is a memory block of bmem.h, so the host may resize it with MEM_TotalSize; the counts
// say how much of each block is in use.
//
// ELEMENT records lie back to back, unaligned: first index into the vertex index list (int32),
// corner count (int32), an unused 32-bit field, kind (8 bits), material index (16 bits),
// smoothing group (32 bits), then groupBits / 32 group words, 19 + 4 x words bytes in all. Bit k
// of group word j is group 32 j + k. Fields are read and written only through the ELEM_
// accessors, which copy bytes, so no misaligned load ever happens.
//
// Kinds: 0 and 2 are faces, 1 a line (an open polyline), 3 a point set. Smoothing group 0 means
// none. A corner without a texture coordinate or a stored normal has -1 in the UV or normal
// index list; a polygon without any texture coordinate has the pair (first, 0).
//
// The material table holds names and one user pointer per material; a table that is empty means
// every polygon is without material, and its material indices are not checked.
#pragma once

#include "platform/brevik/bmatrix.h"
#include "platform/brevik/brevik_export.h"

#include <cstddef>
#include <cstdint>

class BFile;

struct T_VERTEX {
    float u, v;
};

// Only ever used through pointers: the records are packed bytes.
struct ELEMENT;

enum ElementKind { ELEM_FACE = 0, ELEM_LINE = 1, ELEM_FACE2 = 2, ELEM_POINTS = 3 };

constexpr int kElementHeaderSize = 19;
// The material index is 16 bits wide.
constexpr int kMaxMaterials = 65536;

struct GEOM_MATERIAL {
    void* userPointer;
    char* name; // a memory block, never null for a material in a table
};

// UV index list entries name coordinates; the pairs, one per polygon, are (first index into
// the UV index list, count).
struct GEOM_TEXCOORDS {
    T_VERTEX* coords;
    int32_t coordCount;
    int32_t* uvIndices;
    int32_t uvIndexCount;
    int32_t* pairs; // 2 x pairCount values
    int32_t pairCount;
};

// A host's record handed to crease generation: the vertex array that receives the crease
// vertices (a memory block, resized there), a source of stored normals (non-null selects the
// path that uses them) and where the computed normals go.
struct EDGELIST {
    VERTEX* verts;
    const VERTEX* normalSource;
    VERTEX* normalOutput;
};

class BREVIK_EXPORT GEOM {
public:
    GEOM() = default;
    GEOM(const GEOM&) = delete;
    GEOM& operator=(const GEOM&) = delete;
    virtual ~GEOM();

    // Drops all contents: vertices, polygons, indices, texture coordinates, normals, materials
    // and groups.
    virtual void Empty();
    // The name of a group bit; null for a bit no group has.
    virtual const char* GroupName(int group) const;
    virtual GEOM_MATERIAL* MaterialTable();
    // Makes the table a copy of other's names with null user pointers; false (table unchanged)
    // when it cannot allocate.
    virtual bool AssignMaterials(const GEOM& other);
    virtual int MaterialCount() const;
    // Ignored unless i is below the material count.
    virtual void SetMaterialUserPointer(int i, void* pointer);

    // The record at index p (no range check): recordSize bytes from the start of the records.
    ELEMENT* Element(int p) { return reinterpret_cast<ELEMENT*>(elements + Offset(p)); }
    const ELEMENT* Element(int p) const { return reinterpret_cast<const ELEMENT*>(elements + Offset(p)); }
    int RecordSize() const { return kElementHeaderSize + 4 * (groupBits / 32); }

    // Adds a material of that name at the end; its index, or -1 when it cannot allocate or the
    // table is full.
    int AddMaterial(const char* name);
    // The index of the group of that name, or -1.
    int FindGroup(const char* name) const;

    VERTEX* verts = nullptr;
    int32_t numVerts = 0;
    int32_t* indices = nullptr;
    int32_t numIndices = 0;
    unsigned char* elements = nullptr;
    int32_t numElements = 0;
    GEOM_TEXCOORDS* texCoords = nullptr;
    int32_t groupBits = 0;
    int32_t numNormals = 0;
    int32_t* normalIndices = nullptr;
    VERTEX* normals = nullptr;

    GEOM_MATERIAL* materials = nullptr;
    int32_t numMaterials = 0;
    char** groupNames = nullptr; // groupBits entries, null where a bit has no group

private:
    std::size_t Offset(int p) const
    {
        return static_cast<std::size_t>(p) * static_cast<std::size_t>(RecordSize());
    }
};

// Field accessors of one record; a group bit beyond the record's words reads clear.
BREVIK_EXPORT int32_t ELEM_FirstIndex(const ELEMENT* e);
BREVIK_EXPORT int32_t ELEM_Count(const ELEMENT* e);
BREVIK_EXPORT int ELEM_Kind(const ELEMENT* e);
BREVIK_EXPORT int ELEM_Material(const ELEMENT* e);
BREVIK_EXPORT uint32_t ELEM_SmoothingGroup(const ELEMENT* e);
BREVIK_EXPORT uint32_t ELEM_GroupWord(const ELEMENT* e, int word);
BREVIK_EXPORT void ELEM_SetFirstIndex(ELEMENT* e, int32_t first);
BREVIK_EXPORT void ELEM_SetCount(ELEMENT* e, int32_t count);
BREVIK_EXPORT void ELEM_SetKind(ELEMENT* e, int kind);
BREVIK_EXPORT void ELEM_SetMaterial(ELEMENT* e, int material);
BREVIK_EXPORT void ELEM_SetSmoothingGroup(ELEMENT* e, uint32_t group);
BREVIK_EXPORT void ELEM_SetGroupWord(ELEMENT* e, int word, uint32_t bits);
BREVIK_EXPORT bool ELEM_InGroup(const GEOM* geom, int p, int group);

// A deep copy, or null when geom is null or memory runs out. flags is unused (callers pass 0).
BREVIK_EXPORT GEOM* GEOM_Copy(const GEOM* geom, int flags);
// Frees the record and everything it holds; null is allowed.
BREVIK_EXPORT void GEOM_Free(GEOM* geom);
// Resizes the polygon records, vertices and indices (the normal index list follows the index
// list) to the given counts, keeping what fits; new entries are zero. 0, or -1 when it cannot
// allocate (the record is then as it was, apart from arrays already resized, whose counts hold).
// flags is unused (callers pass 0).
BREVIK_EXPORT int GEOM_ReallocMembers(GEOM* geom, int polygons, int vertices, int indices, int flags);
// Drops the texture-coordinate record.
BREVIK_EXPORT void GEOM_TexFree(GEOM* geom);
// Puts polygon p into the group of that name, making the group (and, when the group bits are
// all taken, 32 more of them) when it does not exist. The group's index goes to *group when
// given. 0, or -1 for a bad argument or when it cannot allocate.
BREVIK_EXPORT int GEOM_GroupAddElem(GEOM* geom, const char* name, int p, int* group);

// Adds one material named "Default" and points every polygon at it. 0, or -1 when it cannot
// allocate or the table is full.
BREVIK_EXPORT int GEOM_MakeDefaultMaterial(GEOM* geom);
// Removes the materials no polygon uses and renumbers the rest in their order. 0, or -1 when it
// cannot allocate.
BREVIK_EXPORT int GEOM_PurgeUnusedMaterials(GEOM* geom);

// Repairs what a reader or an edit may leave inconsistent: counts beyond their blocks are cut to
// the blocks, polygons whose corners leave the index list or name a vertex that does not exist,
// or whose material lies beyond a non-empty table, are dropped (with their texture pairs), UV and
// normal indices naming nothing become -1, and the texture pairs are made one per polygon.
// 0, or -1 only when it cannot allocate.
BREVIK_EXPORT int GEOM_VerifyAndFix(GEOM* geom);
// Unit Newell normals, one per polygon, into normals (room for the polygon count); (0, 0, 1) for
// point sets, polygons of fewer than three corners and degenerate ones. Needs no memory of its
// own: -1 only for a null argument, else 0.
BREVIK_EXPORT int GEOM_CalcPolyNormals(const GEOM* geom, VERTEX* normals);
// The mean of each polygon's corner positions into centroids (room for the polygon count); a
// polygon of no corners gives the origin.
BREVIK_EXPORT void GEOM_CalcPolyCentroids(const GEOM* geom, VERTEX* centroids);

// The tolerance of the next welds, for every thread; negative values count as 0.
BREVIK_EXPORT void GEOM_SetWeldTolerance(float tolerance);
BREVIK_EXPORT float GEOM_WeldTolerance();
// Merges vertices whose distance is at most the tolerance into the lowest-numbered one, keeps
// the survivors in their order and renumbers the corners. The three pointers are unused
// (callers pass null). 0, or -1 when it cannot allocate (the record is then unchanged).
BREVIK_EXPORT int GEOM_Weld(GEOM* geom, void* unused1, void* unused2, void* unused3);
// Scales every vertex about the origin.
BREVIK_EXPORT void GEOM_Scale(GEOM* geom, float factor);
// Moves the centre of the bounds to the origin.
BREVIK_EXPORT void GEOM_Center(GEOM* geom);
// Minimum x, y, z, maximum x, y, z and centre x, y, z of the vertices: all of them when
// allVertices is true, else those some polygon names. No vertex gives nine zeros.
BREVIK_EXPORT void GEOM_Bounds(const GEOM* geom, float* minX, float* minY, float* minZ, float* maxX, float* maxY,
                               float* maxZ, float* centerX, float* centerY, float* centerZ, bool allVertices);

// Reads a Wavefront OBJ file (plain or gzip, as the file object gives it); see geom_obj.cpp for
// what is read. progress, when given, hears 0 before and 1 after; its result is not used. The
// new record, or null for a null file, a file without a single vertex, or when memory runs out.
BREVIK_EXPORT GEOM* GEOM_ReadObjFile(BFile* file, int (*progress)(float));
