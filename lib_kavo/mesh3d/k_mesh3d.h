// K_Mesh3D: the polygon model of a 3D layer: points, normals, texture points, faces, materials and edges.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"
#include "framework/core/values/qv_arraylist.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/qv_vector3.h"
#include "framework/core/values/rgb_color.h"
#include "lib_kavo/forward.h"

// Faces refer to points, normals, texture points and materials by index; a negative index is
// absent. Faces may name indices past the lists (scripts set them freely), so every operation
// here checks an index before it reads through it, and so must every user.
//
// The mesh always holds material 0, the default material: Empty, Load (also a failed one) and
// the OBJ reader leave it, and RemoveMaterial refuses to remove the last material. The edge list
// is valid only right after RebuildEdgeList; the editing operations do not keep it.
//
// The implementation is spread over k_mesh3d.cpp (lists and editing), k_mesh3d_derived.cpp
// (normals, edges, scaling), k_mesh3d_records.cpp (the model block) and k_mesh3d_obj.cpp (OBJ
// and MTL files).
class K_Mesh3D {
public:
    // The default material takes the style palette's current fill and line colour (made opaque)
    // and line width, else the application's default colours and line width.
    K_Mesh3D();
    ~K_Mesh3D();
    K_Mesh3D(const K_Mesh3D&) = delete;
    K_Mesh3D& operator=(const K_Mesh3D&) = delete;

    // Deletes every record, then adds one new default material.
    void Empty();

    // Material 0's colours and edge width; white, opaque black and 1/243 without a material.
    void SetDefaultColor(const rgb_color& color);
    rgb_color DefaultColor() const;
    void SetDefaultEdgeColor(const rgb_color& color);
    rgb_color DefaultEdgeColor() const;
    void SetDefaultEdgeWidth(float width);
    float DefaultEdgeWidth() const;
    void SetClockwise(bool clockwise) { fClockwise = clockwise; }
    bool Clockwise() const { return fClockwise; }

    int32_t CountPoints() const { return fPoints.CountItems(); }
    int32_t CountNormals() const { return fNormals.CountItems(); }
    int32_t CountTexturePoints() const { return fTexturePoints.CountItems(); }
    int32_t CountFaces() const { return fFaces.CountItems(); }
    int32_t CountMaterials() const { return fMaterials.CountItems(); }
    int32_t CountEdges() const { return fEdges.CountItems(); }

    // (0, 0, 0) with a message outside the list.
    QV_Vector3 Point(int32_t i) const;
    // Returns the new point's index.
    int32_t AddPoint(const QV_Vector3& v);
    // The highest index of a point within 1e-6 of v on every axis, else a new point's index.
    int32_t AddUniquePoint(const QV_Vector3& v);
    // Corners naming the point become -1, higher indices drop by one; faces keep their size.
    void RemovePoint(int32_t i);
    void SetPoint(int32_t i, const QV_Vector3& v);

    // (0, 0, 0) outside the list, without a message.
    QV_Vector3 Normal(int32_t i) const;
    // Stores v normalised ((0, 0, 1) for a vector shorter than 1e-6).
    void AddNormal(const QV_Vector3& v);
    void RemoveNormal(int32_t i);
    // Stores v as it is.
    void SetNormal(int32_t i, const QV_Vector3& v);
    // Without force, a mesh that has normals keeps them. Otherwise one normal per point, the
    // sum of the normals of the faces around it, and every face's corners name those.
    void RebuildNormals(bool force);

    // (0, 0) outside the list, without a message.
    QV_Vector2 TexturePoint(int32_t i) const;
    void AddTexturePoint(const QV_Vector2& v);
    void RemoveTexturePoint(int32_t i);

    // Null with a message outside the list.
    K_Face3D* Face(int32_t i) const;
    // A triangle or quad of the current material, each corner clamped to the points there are;
    // nothing without points.
    void AddFace(int32_t a, int32_t b, int32_t c);
    void AddFace(int32_t a, int32_t b, int32_t c, int32_t d);
    // Takes the face as it is; the mesh owns it from then on.
    void AppendFace(K_Face3D* face);
    // The edge list is not rebuilt.
    void RemoveFace(int32_t i);

    // A negative index reads as 0; null with a message at or past the count. Changes nothing.
    K_Material3D* Material(int32_t i) const;
    // Named by the argument, or by its index when the name is null; takes material 0's colours
    // and edge width and becomes the current material.
    K_Material3D* CreateNewMaterial(const char* name);
    // Appends a copy of the material's settings (scripts only ever hold materials that a mesh
    // owns already); nothing for null.
    void AddMaterial(const K_Material3D* material);
    // The mesh owns the material from then on.
    void AppendMaterial(K_Material3D* material);
    // Faces of the material get -1, higher material indices drop by one, and the current
    // material follows. The last material is never removed.
    void RemoveMaterial(int32_t i);
    // Nothing outside the list.
    void SetCurMaterial(int32_t i);
    int32_t CurMaterial() const { return fCurMaterial; }

    // Null with a message outside the list.
    K_Edge3D* Edge(int32_t i) const;
    // Edges ordered by their low point index, the newest first among equal low indices; the
    // second face of an edge is the last other face that shares it.
    void RebuildEdgeList();

    // Centres the model on the origin and makes its largest side 2 r. Nothing when there are no
    // points or they all lie within 1e-6 of each other.
    void ScaleToRadius(float r);

    // The model block. A failed read keeps what it read, adds the default material when none
    // was read, and leaves the first failure in the stream's error text.
    bool Load(QV_IoStream& stream);
    void Save(QV_IoStream& stream) const;

    // Replaces the model by the OBJ file's, with the materials of its MTL files after the default
    // one. Nothing when the file does not open.
    void ImportOBJ(const char* path);
    // Appends the MTL file's materials.
    void ImportMTL(const char* path);

    // Index of the material AddFace gives new faces; -1 reads as material 0.
    int32_t fCurMaterial;
    bool fClockwise;
    // Each list owns its records: the mesh deletes them when they are removed and when it is
    // emptied or destroyed.
    QV_ArrayList fPoints;         // QV_Vector3
    QV_ArrayList fNormals;        // QV_Vector3
    QV_ArrayList fTexturePoints;  // QV_Vector2
    QV_ArrayList fMaterials;      // K_Material3D
    QV_ArrayList fFaces;          // K_Face3D
    QV_ArrayList fEdges;          // K_Edge3D

private:
    QV_Vector3* PointAt(int32_t i) const { return static_cast<QV_Vector3*>(fPoints[i]); }
    QV_Vector3* NormalAt(int32_t i) const { return static_cast<QV_Vector3*>(fNormals[i]); }
    QV_Vector2* TexturePointAt(int32_t i) const { return static_cast<QV_Vector2*>(fTexturePoints[i]); }
    K_Face3D* FaceAt(int32_t i) const { return static_cast<K_Face3D*>(fFaces[i]); }
    K_Material3D* MaterialAt(int32_t i) const { return static_cast<K_Material3D*>(fMaterials[i]); }
    K_Edge3D* EdgeAt(int32_t i) const { return static_cast<K_Edge3D*>(fEdges[i]); }

    void DeleteNormals();
    void DeleteEdges();
    // Removes entry i of the list, keeping the order.
    static void RemoveAt(QV_ArrayList& list, int32_t i);
    // Every face's index in the chosen slots: i becomes -1, higher ones drop by one.
    enum class FaceSlot { kPoint, kNormal, kTexture, kMaterial };
    void RemapFaces(FaceSlot slot, int32_t removed);
    void AddFaceOfCorners(const int32_t* corners, int32_t count);

    // Keywords of the block, one reader each; false with the failure stored.
    struct BlockDefaults;
    bool LoadKeyword(QV_IoStream& stream, const char* keyword, BlockDefaults& defaults);
    bool LoadVectors(QV_IoStream& stream, QV_ArrayList& list, int32_t dimensions, int32_t countSite,
                     int32_t recordSite);
    bool LoadMaterials(QV_IoStream& stream);
    bool LoadFaces(QV_IoStream& stream);
    // After an OBJ file: faces naming anything outside the lists are taken out.
    void DropFacesOutsideLists();
};
