// K_Mesh3D: reading OBJ models and their MTL materials, a small subset of both, line by line.
//
// Neither reader reports anything: what they do not understand they skip. Lines may be of any
// length (a line of 255 bytes or more once ended the whole model). Relative indices are
// resolved against what was read before the face, as OBJ defines them, and faces that still
// name something outside the lists at the end are dropped, so users of the mesh can trust the
// indices of a model read from a file. Names of other files are taken relative to the folder of
// the file that names them, never to the current folder, and only regular files are opened.
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/values/qv_colorvector.h"
#include "lib_kavo/mesh3d/k_face3d.h"
#include "lib_kavo/mesh3d/k_material3d.h"
#include "lib_kavo/mesh3d/k_mesh3d.h"
#include "platform/brevik/bobjtext.h"

namespace {

// Slots a face line never set; after the one-based indices drop by one they read -2.
constexpr int32_t kUnset = -2;

bool InList(int32_t index, int32_t count, bool optional)
{
    return (optional && index == kUnset) || (index >= 0 && index < count);
}

// A file named inside another file: an absolute name as written, any other joined to the
// folder of the naming file.
QV_Path Beside(const char* namingFile, std::string_view name)
{
    QV_Path written(std::string(name).c_str());
    written.ConvertSlashes();
    if (written.IsEmpty() || IsPathSeparator(written.Buffer()[0]))
        return written;
    QV_Path folder(QV_Path(namingFile).Folder());
    if (folder.IsEmpty())
        return written;
    folder.AppendComponent(written.Buffer());
    return folder;
}

// The stream as the line splitter's byte source.
auto ReadFrom(QV_FileStream& stream)
{
    return [&stream](char* buffer, size_t size) { return stream.Read(buffer, static_cast<int32_t>(size)); };
}

// The face under construction on an "f" line: its index slots as read from the file.
struct ObjFace {
    int32_t corners = 0;
    int32_t points[4] = {kUnset, kUnset, kUnset, kUnset};
    int32_t normals[4] = {kUnset, kUnset, kUnset, kUnset};
    int32_t textures[4] = {kUnset, kUnset, kUnset, kUnset};

    void Add(int32_t point, int32_t texture, int32_t normal)
    {
        points[corners] = point;
        textures[corners] = texture;
        normals[corners] = normal;
        corners++;
    }
};

void AppendObjFace(K_Mesh3D& mesh, const ObjFace& read, int32_t material)
{
    K_Face3D* face = new K_Face3D;
    face->numP = read.corners;
    for (int32_t k = 0; k < 4; ++k) {
        face->SetPointIndex(k, read.points[k]);
        face->SetNormalIndex(k, read.normals[k]);
        face->SetTextureIndex(k, read.textures[k]);
    }
    face->matID = material;
    mesh.AppendFace(face);
}

// Corners run to the first blank. A polygon of more than four corners becomes a fan of quads
// (and a last triangle) around its first corner: five give (1 2 3 4) (1 4 5), six (1 2 3 4)
// (1 4 5 6).
void ReadObjFace(K_Mesh3D& mesh, std::string_view text, int32_t material)
{
    text = BObjText::Trimmed(text);
    ObjFace face;
    int32_t first[3] = {kUnset, kUnset, kUnset};
    bool haveFirst = false;
    while (!text.empty()) {
        BObjText::Corner corner;
        if (!BObjText::ParseCorner(BObjText::NextToken(text), corner))
            break;
        int32_t point = BObjText::ListIndex(corner.point, mesh.CountPoints());
        int32_t texture = corner.hasTexture ? BObjText::ListIndex(corner.texture, mesh.CountTexturePoints()) : kUnset;
        int32_t normal = corner.hasNormal ? BObjText::ListIndex(corner.normal, mesh.CountNormals()) : kUnset;
        if (!haveFirst) {
            first[0] = point;
            first[1] = texture;
            first[2] = normal;
            haveFirst = true;
        }
        face.Add(point, texture, normal);
        if (face.corners == 4) {
            AppendObjFace(mesh, face, material);
            ObjFace next;
            next.Add(first[0], first[1], first[2]);
            next.Add(point, texture, normal);
            face = next;
        }
    }
    if (face.corners >= 3)
        AppendObjFace(mesh, face, material);
}

// The first material of each name, looked up by the "usemtl" lines. Materials only ever join
// the end of the list while a model is read, so the index takes in just the new ones; a model
// of many materials and many "usemtl" lines is read in linear time.
class MaterialIndex {
public:
    int32_t Find(const K_Mesh3D& mesh, std::string_view name)
    {
        for (; fIndexed < mesh.CountMaterials(); ++fIndexed) {
            const QV_String& text = mesh.Material(fIndexed)->name;
            fFirst.emplace(std::string(text.Buffer(), static_cast<size_t>(text.Length())), fIndexed);
        }
        auto found = fFirst.find(std::string(name));
        return found == fFirst.end() ? -1 : found->second;
    }

private:
    std::unordered_map<std::string, int32_t> fFirst;
    int32_t fIndexed = 0;
};

void ReadObjLine(K_Mesh3D& mesh, const char* path, std::string_view line, MaterialIndex& materials)
{
    std::string_view keyword, arguments;
    BObjText::SplitLine(line, keyword, arguments);
    float values[3];
    if (keyword == "v") {
        if (BObjText::ParseFloats(arguments, values, 3) == 3)
            mesh.AddPoint(QV_Vector3(values[0], values[1], values[2]));
    } else if (keyword == "vn") {
        if (BObjText::ParseFloats(arguments, values, 3) == 3)
            mesh.AddNormal(QV_Vector3(values[0], values[1], values[2]));
    } else if (keyword == "vt") {
        if (BObjText::ParseFloats(arguments, values, 2) == 2)
            mesh.AddTexturePoint(QV_Vector2(values[0], 1.0f - values[1]));
    } else if (keyword == "f") {
        ReadObjFace(mesh, arguments, mesh.fCurMaterial);
    } else if (keyword == "mtllib") {
        mesh.ImportMTL(Beside(path, arguments).Buffer());
    } else if (keyword == "usemtl") {
        mesh.fCurMaterial = materials.Find(mesh, arguments);
    }
}

void ReadMtlLine(K_Mesh3D& mesh, const char* path, std::string_view line, K_Material3D*& current)
{
    std::string_view keyword, arguments;
    BObjText::SplitLine(line, keyword, arguments);
    if (keyword == "newmtl") {
        current = new K_Material3D;
        current->name.Set(std::string(arguments).c_str());
        mesh.AppendMaterial(current);
        return;
    }
    if (!current)
        return;
    float values[3];
    if (keyword == "Kd") {
        // Values outside 0 to 1 are clamped; keeping the low byte turned 1.2 into 50.
        if (BObjText::ParseFloats(arguments, values, 3) == 3)
            current->color = rgb_color{ChannelToByte(values[0]), ChannelToByte(values[1]), ChannelToByte(values[2]), 255};
    } else if (keyword == "map_Kd") {
        current->texturePath = Beside(path, arguments);
    } else if (keyword == "map_D") {
        current->opacityPath = Beside(path, arguments);
    }
}

} // namespace

void K_Mesh3D::ImportOBJ(const char* path)
{
    QV_FileStream stream;
    if (!path || stream.Open(path, true) != 0)
        return;
    Empty();
    MaterialIndex materials;
    BObjText::ForEachLine(ReadFrom(stream), [this, path, &materials](std::string& line) {
        if (line.size() < 2)
            return;
        for (char& c : line) {
            if (c == '\t')
                c = ' ';
        }
        ReadObjLine(*this, path, line, materials);
    });
    DropFacesOutsideLists();
    RebuildEdgeList();
    RebuildNormals(false);
}

// The reader's own current material: "newmtl" does not change the material of new faces.
void K_Mesh3D::ImportMTL(const char* path)
{
    QV_FileStream stream;
    if (!path || stream.Open(path, true) != 0)
        return;
    K_Material3D* current = nullptr;
    BObjText::ForEachLine(ReadFrom(stream), [this, path, &current](std::string& line) {
        if (line.size() >= 2)
            ReadMtlLine(*this, path, line, current);
    });
}

void K_Mesh3D::DropFacesOutsideLists()
{
    int32_t kept = 0;
    for (int32_t j = 0; j < CountFaces(); ++j) {
        K_Face3D* face = FaceAt(j);
        bool inside = true;
        for (int32_t k = 0; k < face->Corners() && inside; ++k) {
            inside = InList(face->PointIndex(k), CountPoints(), false)
                && InList(face->TextureIndex(k), CountTexturePoints(), true)
                && InList(face->NormalIndex(k), CountNormals(), true);
        }
        if (inside)
            fFaces[kept++] = face;
        else
            delete face;
    }
    fFaces.fCount = kept;
}
