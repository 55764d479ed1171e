// K_Mesh3D: construction, the record lists, removal with remapping, faces and materials.
#include "lib_kavo/mesh3d/k_mesh3d.h"

#include <algorithm>
#include <cmath>

#include "framework/core/application/rangeerror.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/mesh3d/k_edge3d.h"
#include "lib_kavo/mesh3d/k_face3d.h"
#include "lib_kavo/mesh3d/k_material3d.h"
#include "lib_kavo/styles/k_style.h"
#include "lib_kavo/styles/kavostylepalette.h"
#include "lib_kavo/kavoscriptobjects.h"

namespace {

// Keeps a model as lists of separately allocated records that the mesh owns, with faces naming
// points, normals, texture points and materials by index. Removing one of those records deletes
// it, closes the gap in its list and renumbers the indices in all faces, so the faces go on naming
// the same records. New faces take fCurMaterial as their material, so it has to follow the removal
// of materials too. Construction and Empty both leave a single material, number 0, which holds the
// default colours and edge width.
constexpr float kSamePointDistance = 1e-6f;
// What a block without "edge_width" means, and what is written without a material.
constexpr float kMissingEdgeWidth = 0.0041152262f;

rgb_color Opaque(rgb_color color)
{
    color.a = 255;
    return color;
}

// The lists hold untyped pointers, so T must be the type the items were created with, or the wrong
// destructor would run. Setting the count to 0 keeps the deleted pointers from being reached
// again.
template <typename T>
void DeleteAll(QV_ArrayList& list)
{
    for (int32_t i = 0; i < list.CountItems(); ++i)
        delete static_cast<T*>(list[i]);
    list.fCount = 0;
}

// With record 2 removed, index 2 becomes -1, 5 becomes 4 and 1 stays. An absent, negative index
// lies below any removed position and passes through unchanged.
int32_t Remapped(int32_t index, int32_t removed)
{
    if (index == removed)
        return -1;
    return index > removed ? index - 1 : index;
}

} // namespace

K_Mesh3D::K_Mesh3D() : fCurMaterial(-1), fClockwise(false)
{
    // Creates material 0, without which the next line would have nothing to refer to.
    Empty();
    K_Material3D& material = *MaterialAt(0);
    if (K_Style* style = StylePaletteCurrentStyle()) {
        material.color = Opaque(style->fFillCol.Value());
        material.edgeColor = Opaque(style->fLineCol.Value());
        material.edgeWidth = style->fLineWidth;
    } else {
        material.color = Opaque(KavoGlobals::FillCol);
        material.edgeColor = Opaque(KavoGlobals::LineCol);
        material.edgeWidth = KavoGlobals::LineWidth;
    }
}

K_Mesh3D::~K_Mesh3D()
{
    KavoObjectDestroyed(this, "K_Mesh3D");
    DeleteAll<QV_Vector3>(fPoints);
    DeleteAll<QV_Vector3>(fNormals);
    DeleteAll<QV_Vector2>(fTexturePoints);
    DeleteAll<K_Material3D>(fMaterials);
    DeleteAll<K_Face3D>(fFaces);
    DeleteAll<K_Edge3D>(fEdges);
}

// The current material is forgotten with the materials, so new faces never name one that is gone.
void K_Mesh3D::Empty()
{
    DeleteAll<QV_Vector3>(fPoints);
    DeleteAll<QV_Vector3>(fNormals);
    DeleteAll<QV_Vector2>(fTexturePoints);
    DeleteAll<K_Material3D>(fMaterials);
    DeleteAll<K_Face3D>(fFaces);
    DeleteAll<K_Edge3D>(fEdges);
    fCurMaterial = -1;
    // This material keeps the colours of a new K_Material3D; only the constructor goes on to apply
    // the style's. As fCurMaterial is -1, faces added now get a negative material, which reads as
    // this one.
    fMaterials.Add(new K_Material3D);
}

void K_Mesh3D::SetDefaultColor(const rgb_color& color)
{
    if (CountMaterials() > 0)
        MaterialAt(0)->color = color;
}

rgb_color K_Mesh3D::DefaultColor() const
{
    // The fallback colours here and in DefaultEdgeColor are those of a new K_Material3D.
    return CountMaterials() > 0 ? MaterialAt(0)->color : rgb_color{255, 255, 255, 255};
}

void K_Mesh3D::SetDefaultEdgeColor(const rgb_color& color)
{
    if (CountMaterials() > 0)
        MaterialAt(0)->edgeColor = color;
}

rgb_color K_Mesh3D::DefaultEdgeColor() const
{
    return CountMaterials() > 0 ? MaterialAt(0)->edgeColor : rgb_color{0, 0, 0, 255};
}

void K_Mesh3D::SetDefaultEdgeWidth(float width)
{
    if (CountMaterials() > 0)
        MaterialAt(0)->edgeWidth = width;
}

float K_Mesh3D::DefaultEdgeWidth() const
{
    return CountMaterials() > 0 ? MaterialAt(0)->edgeWidth : kMissingEdgeWidth;
}

QV_Vector3 K_Mesh3D::Point(int32_t i) const
{
    if (i < 0 || i >= CountPoints())
        return RangeError("K_Mesh3D::Point", QV_Vector3());
    return *PointAt(i);
}

int32_t K_Mesh3D::AddPoint(const QV_Vector3& v)
{
    fPoints.Add(new QV_Vector3(v));
    return CountPoints() - 1;
}

int32_t K_Mesh3D::AddUniquePoint(const QV_Vector3& v)
{
    // The search runs backwards, so of several matching points the one added last is returned.
    // Each call may compare against the whole list, which makes building large models this way
    // quadratic.
    for (int32_t i = CountPoints() - 1; i >= 0; --i) {
        const QV_Vector3& p = *PointAt(i);
        // The tolerance applies to each axis on its own, so a point that is off by just under 1e-6
        // on all three axes still matches.
        if (std::fabs(p.x - v.x) <= kSamePointDistance && std::fabs(p.y - v.y) <= kSamePointDistance
            && std::fabs(p.z - v.z) <= kSamePointDistance)
            return i;
    }
    return AddPoint(v);
}

void K_Mesh3D::RemovePoint(int32_t i)
{
    if (i < 0 || i >= CountPoints())
        return;
    // The point must be deleted before RemoveAt, which overwrites its pointer in the list.
    delete PointAt(i);
    RemoveAt(fPoints, i);
    RemapFaces(FaceSlot::kPoint, i);
}

void K_Mesh3D::SetPoint(int32_t i, const QV_Vector3& v)
{
    if (i < 0 || i >= CountPoints()) {
        RangeError("K_Mesh3D::SetPoint");
        return;
    }
    *PointAt(i) = v;
}

QV_Vector3 K_Mesh3D::Normal(int32_t i) const
{
    // Unlike Point, this reports no range error: -1 is the ordinary value of a face slot without a
    // normal.
    return i >= 0 && i < CountNormals() ? *NormalAt(i) : QV_Vector3();
}

void K_Mesh3D::AddNormal(const QV_Vector3& v)
{
    fNormals.Add(new QV_Vector3(v.Norm()));
}

void K_Mesh3D::RemoveNormal(int32_t i)
{
    if (i < 0 || i >= CountNormals())
        return;
    delete NormalAt(i);
    RemoveAt(fNormals, i);
    RemapFaces(FaceSlot::kNormal, i);
}

void K_Mesh3D::SetNormal(int32_t i, const QV_Vector3& v)
{
    if (i < 0 || i >= CountNormals()) {
        RangeError("K_Mesh3D::SetNormal");
        return;
    }
    *NormalAt(i) = v;
}

QV_Vector2 K_Mesh3D::TexturePoint(int32_t i) const
{
    return i >= 0 && i < CountTexturePoints() ? *TexturePointAt(i) : QV_Vector2();
}

void K_Mesh3D::AddTexturePoint(const QV_Vector2& v)
{
    fTexturePoints.Add(new QV_Vector2(v));
}

void K_Mesh3D::RemoveTexturePoint(int32_t i)
{
    if (i < 0 || i >= CountTexturePoints())
        return;
    delete TexturePointAt(i);
    RemoveAt(fTexturePoints, i);
    RemapFaces(FaceSlot::kTexture, i);
}

K_Face3D* K_Mesh3D::Face(int32_t i) const
{
    if (i < 0 || i >= CountFaces())
        return RangeError<K_Face3D*>("K_Mesh3D::Face", nullptr);
    return FaceAt(i);
}

void K_Mesh3D::AddFace(int32_t a, int32_t b, int32_t c)
{
    const int32_t corners[] = {a, b, c};
    AddFaceOfCorners(corners, 3);
}

void K_Mesh3D::AddFace(int32_t a, int32_t b, int32_t c, int32_t d)
{
    const int32_t corners[] = {a, b, c, d};
    AddFaceOfCorners(corners, 4);
}

void K_Mesh3D::AddFaceOfCorners(const int32_t* corners, int32_t count)
{
    // In an empty list no index is valid, and the clamping below would still give 0, so no face is
    // made.
    int32_t last = CountPoints() - 1;
    if (last < 0)
        return;
    K_Face3D* face = new K_Face3D;
    face->numP = count;
    // Corners are clamped into the point list rather than refused: with 5 points, 9 becomes 4 and
    // -1 becomes 0.
    for (int32_t k = 0; k < count; ++k)
        face->SetPointIndex(k, std::max(0, std::min(corners[k], last)));
    face->matID = fCurMaterial;
    fFaces.Add(face);
}

// The mesh takes over the face itself and deletes it later, so it must come from new and belong to
// no other list. Its indices and material are kept as they are, without the clamping of AddFace.
void K_Mesh3D::AppendFace(K_Face3D* face)
{
    if (face)
        fFaces.Add(face);
}

void K_Mesh3D::RemoveFace(int32_t i)
{
    if (i < 0 || i >= CountFaces())
        return;
    delete FaceAt(i);
    RemoveAt(fFaces, i);
}

// Fetching a material used to clear material 0's edge flag, so that drawing, exporting or
// gathering media changed what was saved next; a getter changes nothing here.
K_Material3D* K_Mesh3D::Material(int32_t i) const
{
    if (i >= CountMaterials())
        return RangeError<K_Material3D*>("K_Mesh3D::Material", nullptr);
    // A negative index means material 0, which is what a face without a material needs. The next
    // line still has to check: with no materials, -1 passes the test above and becomes 0, which
    // does not exist.
    i = std::max(i, 0);
    return i < CountMaterials() ? MaterialAt(i) : nullptr;
}

K_Material3D* K_Mesh3D::CreateNewMaterial(const char* name)
{
    K_Material3D* material = new K_Material3D;
    if (name) {
        material->name.Set(name);
    } else {
        material->name.Set("");
        // The count is taken before the material is added, so the name is its own index: the
        // fourth material is called 3.
        material->name.AppendInt(CountMaterials());
    }
    // Replaces the colours and edge width set by the constructor with those of material 0; its
    // texture paths are not taken over.
    if (CountMaterials() > 0) {
        const K_Material3D& first = *MaterialAt(0);
        material->color = first.color;
        material->edgeColor = first.edgeColor;
        material->edgeWidth = first.edgeWidth;
    }
    fMaterials.Add(material);
    // Faces added with AddFace from now on use the new material. AddMaterial and AppendMaterial
    // leave the current one alone.
    fCurMaterial = CountMaterials() - 1;
    return material;
}

// Taking the pointer itself would put the material in two lists, and both would delete it.
void K_Mesh3D::AddMaterial(const K_Material3D* material)
{
    if (!material)
        return;
    auto* copy = new K_Material3D;
    copy->CopySettings(*material);
    fMaterials.Add(copy);
}

// Ownership passes to the mesh, which stores this very pointer; use AddMaterial for one that
// belongs to another mesh.
void K_Mesh3D::AppendMaterial(K_Material3D* material)
{
    if (material)
        fMaterials.Add(material);
}

// Material 0 must stay: saving, the default colours and the renderer all read it.
void K_Mesh3D::RemoveMaterial(int32_t i)
{
    // The count is tested, not whether i is 0: with three materials, 0 may go, and the former
    // material 1 takes its place and supplies the defaults.
    if (i < 0 || i >= CountMaterials() || CountMaterials() == 1)
        return;
    delete MaterialAt(i);
    RemoveAt(fMaterials, i);
    RemapFaces(FaceSlot::kMaterial, i);
    // With material 1 removed, a current 3 becomes 2 and a current 1 becomes -1, so later faces
    // fall back to material 0.
    if (fCurMaterial >= 0)
        fCurMaterial = Remapped(fCurMaterial, i);
}

void K_Mesh3D::SetCurMaterial(int32_t i)
{
    // An index out of range, -1 included, leaves the current material as it is.
    if (i >= 0 && i < CountMaterials())
        fCurMaterial = i;
}

K_Edge3D* K_Mesh3D::Edge(int32_t i) const
{
    if (i < 0 || i >= CountEdges())
        return RangeError<K_Edge3D*>("K_Mesh3D::Edge", nullptr);
    return EdgeAt(i);
}

void K_Mesh3D::DeleteNormals()
{
    // The faces keep their normal indices, which lie past the list until normals are added again;
    // Normal answers those with a default vector.
    DeleteAll<QV_Vector3>(fNormals);
}

void K_Mesh3D::DeleteEdges()
{
    DeleteAll<K_Edge3D>(fEdges);
}

// Only closes the gap; the caller has already checked i and deleted the record. Order is kept
// because Remapped relies on each later record moving down by exactly one: removing 1 of 4 moves 2
// to 1 and 3 to 2.
void K_Mesh3D::RemoveAt(QV_ArrayList& list, int32_t i)
{
    int32_t count = list.CountItems();
    for (int32_t k = i; k + 1 < count; ++k)
        list[k] = list[k + 1];
    list.fCount = count - 1;
}

// Must run exactly once for each removal, since a second pass would shift the indices again.
void K_Mesh3D::RemapFaces(FaceSlot slot, int32_t removed)
{
    for (int32_t j = 0; j < CountFaces(); ++j) {
        K_Face3D& face = *FaceAt(j);
        if (slot == FaceSlot::kMaterial) {
            face.matID = Remapped(face.matID, removed);
            continue;
        }
        // Goes through all four slots, not just the corners in use, so that a triangle's spare
        // index stays in step as well.
        for (int32_t k = 0; k < 4; ++k) {
            if (slot == FaceSlot::kPoint)
                face.SetPointIndex(k, Remapped(face.PointIndex(k), removed));
            else if (slot == FaceSlot::kNormal)
                face.SetNormalIndex(k, Remapped(face.NormalIndex(k), removed));
            else
                face.SetTextureIndex(k, Remapped(face.TextureIndex(k), removed));
        }
    }
}
