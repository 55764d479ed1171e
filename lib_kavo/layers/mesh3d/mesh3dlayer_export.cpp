// Mesh3DLayer: the posed model written into a scene export, as Wavefront OBJ with its MTL file or as
// a POV-Ray mesh2 object.
//
// Design note. Names and paths come from documents and model files, so nothing from them may end
// a line (OBJ, MTL) or a string (POV-Ray, whose scenes can write files when rendered): every
// control character is dropped, and POV-Ray strings escape '"' and '\'. Faces other than
// triangles and quads, and faces naming points that do not exist, are left out; corners whose
// normal or texture indices fall outside their lists are written without them, so the files
// always read back.
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/mesh3d/k_face3d.h"
#include "lib_kavo/mesh3d/k_material3d.h"
#include "platform/system/platform_file.h"

namespace {

constexpr int32_t kObjExport = 1;
constexpr int32_t kPovExport = 2;
constexpr const char* kMtlPath = "mtlPath";
// Keys of the running index bases in the shared values. An exporter reads them before numbering
// its faces or totals and stores them again at its end, so the next layer continues the count.
constexpr const char* kPointBase = "ptBase";
constexpr const char* kNormalBase = "normBase";
constexpr const char* kTextureBase = "texBase";

// The parameter is unsigned so that bytes from 0x80 up, as in UTF-8 names, are kept; as negative
// chars they would fall below 0x20 and be dropped.
bool IsControl(unsigned char ch)
{
    return ch < 0x20 || ch == 0x7f;
}

// A name or file name for OBJ and MTL text: no control characters, and blanks only when kept.
std::string ObjText(const char* text, bool keepBlanks)
{
    std::string out;
    for (const char* at = text ? text : ""; *at; ++at) {
        const unsigned char ch = static_cast<unsigned char>(*at);
        // Tabs and line ends are control characters and go in both modes; keepBlanks decides about
        // the space alone. Without it "Red paint" becomes "Redpaint", a single word on a newmtl or
        // usemtl line.
        if (IsControl(ch) || (!keepBlanks && ch == ' '))
            continue;
        out.push_back(*at);
    }
    return out;
}

// The inside of a POV-Ray string.
std::string PovString(const char* text)
{
    std::string out;
    for (const char* at = text ? text : ""; *at; ++at) {
        const unsigned char ch = static_cast<unsigned char>(*at);
        if (IsControl(ch))
            continue;
        // The backslash goes in before the character itself, so a quote inside a name does not end
        // the string early.
        if (ch == '"' || ch == '\\')
            out.push_back('\\');
        out.push_back(*at);
    }
    return out;
}

std::string Printed(const char* format, double a, double b, double c)
{
    // Three of the largest floats fit: each prints as at most 47 characters with its sign and six
    // decimals, 141 together, plus a few for the brackets and commas. Anything longer is cut by
    // snprintf, not written past the end.
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// "newmtl"/"usemtl" names: the export name and the material's, blanks removed, joined by "_".
std::string MaterialName(const char* exportName, const K_Material3D* material)
{
    // The newmtl and usemtl lines both get their names here, so they match. Export name "Box 1"
    // with material "Red" gives "Box1_Red"; a null material leaves "Box1_".
    return ObjText(exportName, false) + "_" + ObjText(material ? material->name.Buffer() : "", false);
}

int32_t Base(const QV_Message& values, const char* key, int32_t start)
{
    // Preset to the start, which is the answer when the lookup finds no stored base and leaves the
    // value alone.
    int32_t value = start;
    values.FindInt(key, value);
    return value;
}

void StoreBase(QV_Message& values, const char* key, int32_t base, int32_t count)
{
    // Added in 64 bits so that the sum itself cannot overflow, then narrowed for the message. Base
    // 1 and 8 points store 9, the number of the next layer's first point.
    values.Set(key, static_cast<int32_t>(static_cast<int64_t>(base) + count));
}

// The file name without its folder; a bare name is its own.
QV_String LeafName(const QV_Path& path)
{
    QV_String name = path.FileName();
    return name.IsEmpty() ? QV_String(path) : name;
}

bool InList(int32_t index, int32_t count)
{
    return index >= 0 && index < count;
}

// A triangle or quad whose corners all name points there are.
bool Exportable(const K_Face3D& face, int32_t pointCount)
{
    if (face.numP != 3 && face.numP != 4)
        return false;
    // One corner out of range leaves out the whole face. Both exporters test this before they use
    // a face's point indices.
    for (int32_t k = 0; k < face.numP; ++k) {
        if (!InList(face.PointIndex(k), pointCount))
            return false;
    }
    return true;
}

bool NormalsUsable(const K_Face3D& face, int32_t normalCount)
{
    // All or nothing: one bad corner costs the whole face its normals, so the corners of an OBJ
    // face line share one form. An empty list makes this false for a triangle or quad.
    for (int32_t k = 0; k < face.numP; ++k) {
        if (!InList(face.NormalIndex(k), normalCount))
            return false;
    }
    return true;
}

bool TexturesUsable(const K_Face3D& face, int32_t textureCount)
{
    // A negative t1 marks a face without texture corners, the same test DrawFace makes before it
    // uses a texture.
    if (face.t1 < 0)
        return false;
    for (int32_t k = 0; k < face.numP; ++k) {
        if (!InList(face.TextureIndex(k), textureCount))
            return false;
    }
    return true;
}

// The MTL file's lines, appended to the file named by "mtlPath"; nothing when it does not open.
void AppendMaterials(const char* mtlPath, const std::string& text)
{
    // Opened for appending, because several layers of one export add their materials to the same
    // file in turn.
    std::FILE* file = Platform::OpenFile(mtlPath, "ab");
    if (!file)
        return;
    Platform::WriteText(file, text.data(), text.size());
    std::fclose(file);
}

// Every material of the mesh as MTL lines.
std::string MtlText(const K_Mesh3D& mesh, const char* exportName)
{
    std::string text;
    for (int32_t i = 0; i < mesh.CountMaterials(); ++i) {
        const K_Material3D* material = mesh.Material(i);
        if (!material)
            continue;
        text += "newmtl " + MaterialName(exportName, material) + "\n";
        text += "Ns 100\nKa 0 0 0\nKs 1 1 1\n";
        // Colour bytes become fractions of 1: 255 prints as 1.000000 and 51 as 0.200000.
        text += Printed("Kd %f %f %f\n", material->color.r / 255.0, material->color.g / 255.0,
                        material->color.b / 255.0);
        if (!material->texturePath.IsEmpty())
            text += "map_Kd " + ObjText(LeafName(material->texturePath).Buffer(), true) + "\n";
        if (!material->opacityPath.IsEmpty())
            text += "map_D " + ObjText(LeafName(material->opacityPath).Buffer(), true) + "\n";
    }
    return text;
}

// The first layer of an OBJ export on a file stream names the MTL file beside it and empties it.
bool PrepareMtlFile(QV_IoStream& stream, QV_Message& values, QV_String& mtlPath)
{
    if (values.GetStringCopy(kMtlPath, mtlPath))
        return true;
    if (!stream.IsFileStream())
        return false;
    // The cast is valid only because IsFileStream was checked just above.
    const QV_Path objPath(static_cast<QV_FileStream&>(stream).Path());
    if (objPath.IsEmpty())
        return false;
    QV_Path path(objPath);
    // For "out/scene.obj" the leaf starts at 4 and the dot is at 9, so the result is
    // "out/scene.mtl". For "out.d/scene" the dot at 3 lies before the leaf at 6, nothing is cut
    // and the result is "out.d/scene.mtl".
    const int32_t dot = path.FindLast('.');
    // Only a dot of the file name itself, not one of a folder or a leading one.
    if (dot > objPath.Length() - LeafName(objPath).Length())
        path = path.Mid(0, dot);
    path.Append(".mtl");
    mtlPath = path;
    // The stored path marks the MTL file as begun. Later layers find it at the top of this
    // function and neither empty the file nor write a second mtllib line.
    values.Set(kMtlPath, mtlPath);
    // Opening for writing drops the contents left by an earlier export, since AppendMaterials only
    // ever adds to the end.
    if (std::FILE* file = Platform::OpenFile(path.Buffer(), "wb"))
        std::fclose(file);
    const std::string line = "mtllib " + ObjText(LeafName(path).Buffer(), true) + "\n";
    stream.WriteString(line.c_str());
    return true;
}

void WriteIndented(QV_IoStream& stream, int32_t base, int32_t extra, const std::string& text)
{
    const int32_t tabs = base + extra;
    for (int32_t i = 0; i < tabs; ++i)
        stream.WriteString("\t");
    stream.WriteString(text.c_str());
    stream.WriteString("\n");
}

std::string CountLine(int32_t count)
{
    return std::to_string(count) + ",";
}

// One texture per material: its image map, else its colour.
void WritePovTextures(QV_IoStream& stream, const K_Mesh3D& mesh, int32_t indent)
{
    const int32_t materials = mesh.CountMaterials();
    WriteIndented(stream, indent, 1, "texture_list {");
    WriteIndented(stream, indent, 2, CountLine(materials));
    for (int32_t i = 0; i < materials; ++i) {
        const K_Material3D* material = mesh.Material(i);
        WriteIndented(stream, indent, 2, "texture {");
        if (material && !material->texturePath.IsEmpty()) {
            const std::string name = PovString(LeafName(material->texturePath).Buffer());
            WriteIndented(stream, indent, 3, "pigment { image_map { \"" + name + "\" } }");
        } else {
            const rgb_color color = material ? material->color : rgb_color{255, 255, 255, 255};
            WriteIndented(stream, indent, 3, Printed("pigment { color rgb <%f, %f, %f> }", color.r / 255.0,
                                                     color.g / 255.0, color.b / 255.0));
        }
        // Entries are separated by commas, with none after the last one.
        WriteIndented(stream, indent, 2, i + 1 < materials ? "}," : "}");
    }
    WriteIndented(stream, indent, 1, "}");
}

} // namespace

// What places one point or normal, filled once per export by PrepareExportPose. The inverse is
// used only together with a skeleton, so a failed inversion goes with a null skeleton.
struct Mesh3DLayer::ExportPose {
    KavoDoc* doc = nullptr;
    int32_t frame = 0;
    QV_Matrix full;
    QV_Matrix layerMatrix;
    QV_Matrix inverseLayer;
    K_Skeleton* skeleton = nullptr;
};

void Mesh3DLayer::ExportHTML5(QV_IoStream& stream, int32_t exportKind, QV_Message* values)
{
    if (exportKind != kObjExport && exportKind != kPovExport)
        return;
    // Without values from the caller the export works on a message of its own: numbering starts
    // afresh and nothing carries over to another layer.
    QV_Message ownValues;
    QV_Message& shared = values ? *values : ownValues;
    if (exportKind == kObjExport)
        ExportOBJ(stream, shared);
    else
        ExportPOV(stream, shared);
}

const char* Mesh3DLayer::ExportName() const
{
    return fSourceLayer ? fSourceLayer->Name() : Name();
}

// The renderer's pose: the source layer's matrices for a proxy, the bend at the document frame.
void Mesh3DLayer::PrepareExportPose(ExportPose& pose)
{
    KavoLayer* placed = fSourceLayer ? fSourceLayer : this;
    pose.doc = placed->Document();
    // A layer without a document has no document frame, so its own local frame stands in.
    pose.frame = pose.doc ? pose.doc->fCurFrame : LocalFrame();
    placed->GetFullTransform(pose.frame, pose.full, pose.doc);
    placed->GetLayerTransform(pose.frame, pose.layerMatrix, pose.doc);
    pose.inverseLayer = pose.layerMatrix;
    // A degenerate layer matrix (scale 0) cannot carry points back: leave the model unbent.
    pose.skeleton = pose.inverseLayer.Invert() ? BendingSkeleton(pose.doc, pose.frame) : nullptr;
}

QV_Vector3 Mesh3DLayer::ExportPoint(const ExportPose& pose, int32_t index) const
{
    // The bend comes first because it starts and ends in model space; the full transform then
    // places the bent point.
    QV_Vector3 point = BendPoint(pose.skeleton, pose.layerMatrix, pose.inverseLayer, fMesh.Point(index));
    pose.full.TransformHomo(point);
    return point;
}

QV_Vector3 Mesh3DLayer::ExportNormal(const ExportPose& pose, int32_t index) const
{
    // A normal is a direction, so the translation must drop out: the normal's tip and the origin
    // are both transformed and the difference is taken.
    QV_Vector3 tip = fMesh.Normal(index);
    QV_Vector3 root(0.0f, 0.0f, 0.0f);
    pose.full.TransformHomo(tip);
    pose.full.TransformHomo(root);
    QV_Vector3 direction = tip - root;
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // A normal that collapses to zero length is returned as it is, which avoids a division by
    // zero.
    if (length > 0.0f)
        direction = direction * (1.0f / length);
    return direction;
}

void Mesh3DLayer::ExportOBJ(QV_IoStream& stream, QV_Message& values)
{
    ExportPose pose;
    PrepareExportPose(pose);
    const char* exportName = ExportName();

    QV_String mtlPath;
    if (PrepareMtlFile(stream, values, mtlPath))
        AppendMaterials(mtlPath.Buffer(), MtlText(fMesh, exportName));

    stream.WriteString(("g " + ObjText(exportName, true) + "\n").c_str());
    const int32_t points = fMesh.CountPoints();
    for (int32_t i = 0; i < points; ++i) {
        stream.WriteString("v ");
        stream.WriteVector3(ExportPoint(pose, i));
        stream.WriteNewline();
    }
    // ExportNormal applies the full transform but not the bend, so a bent model is written without
    // normals rather than with those of its unbent shape.
    const bool withNormals = !pose.skeleton;
    const int32_t normals = withNormals ? fMesh.CountNormals() : 0;
    for (int32_t i = 0; i < normals; ++i) {
        stream.WriteString("vn ");
        stream.WriteVector3(ExportNormal(pose, i));
        stream.WriteNewline();
    }
    const int32_t textures = fMesh.CountTexturePoints();
    for (int32_t i = 0; i < textures; ++i) {
        const QV_Vector2 uv = fMesh.TexturePoint(i);
        stream.WriteString("vt ");
        stream.WriteFloat(uv.x);
        stream.WriteSpace();
        // The v axis is turned over. For a repeating texture -v and 1 - v meet the same texel, as
        // they differ by one whole tile.
        stream.WriteFloat(-uv.y);
        stream.WriteNewline();
    }

    // OBJ indices start at 1 and run through the whole file, so the first layer adds 1 to the
    // mesh's zero-based indices and later layers add what was stored before them.
    const int32_t pointBase = Base(values, kPointBase, 1);
    const int32_t normalBase = Base(values, kNormalBase, 1);
    const int32_t textureBase = Base(values, kTextureBase, 1);
    int32_t previousMaterial = -1;
    for (int32_t j = 0; j < fMesh.CountFaces(); ++j) {
        const K_Face3D& face = *static_cast<K_Face3D*>(fMesh.fFaces[j]);
        if (!Exportable(face, points))
            continue;
        // A usemtl line holds until the next one, so it is written only when the material number
        // changes between exported faces.
        if (face.matID != previousMaterial) {
            previousMaterial = face.matID;
            if (const K_Material3D* material = fMesh.Material(face.matID))
                stream.WriteString(("usemtl " + MaterialName(exportName, material) + "\n").c_str());
        }
        const bool textured = TexturesUsable(face, textures);
        const bool normalled = withNormals && NormalsUsable(face, normals);
        std::string line = "f";
        // With bases of 1, point 4, texture 1 and normal 6 give "5/2/7"; without a texture "5//7",
        // without a normal "5/2", and with neither just "5".
        for (int32_t k = 0; k < face.numP; ++k) {
            line += " " + std::to_string(static_cast<int64_t>(face.PointIndex(k)) + pointBase);
            if (textured)
                line += "/" + std::to_string(static_cast<int64_t>(face.TextureIndex(k)) + textureBase);
            if (normalled)
                line += (textured ? "/" : "//") + std::to_string(static_cast<int64_t>(face.NormalIndex(k)) + normalBase);
        }
        stream.WriteString((line + "\n").c_str());
    }

    // The bases grow by the v, vn and vt lines written, not by the faces using them. A bent model
    // wrote no normals, so the normal base stays put.
    StoreBase(values, kPointBase, pointBase, points);
    StoreBase(values, kNormalBase, normalBase, normals);
    StoreBase(values, kTextureBase, textureBase, textures);
}

void Mesh3DLayer::ExportPOV(QV_IoStream& stream, QV_Message& values)
{
    ExportPose pose;
    PrepareExportPose(pose);
    const int32_t L = stream.Indent();
    const int32_t points = fMesh.CountPoints();
    const int32_t normals = pose.skeleton ? 0 : fMesh.CountNormals();
    const int32_t textures = fMesh.CountTexturePoints();
    const int32_t materials = fMesh.CountMaterials();

    // The index blocks open with their triangle count, so the usable faces are gathered and
    // counted before anything is written; a quad counts as two.
    std::vector<const K_Face3D*> faces;
    int32_t triangles = 0;
    for (int32_t j = 0; j < fMesh.CountFaces(); ++j) {
        const K_Face3D* face = static_cast<K_Face3D*>(fMesh.fFaces[j]);
        if (!Exportable(*face, points))
            continue;
        faces.push_back(face);
        triangles += face->numP == 4 ? 2 : 1;
    }

    WriteIndented(stream, L, 0, "mesh2 {");
    // Writes one counted list: the length first, then an entry per index, with a comma after each
    // but the last.
    auto writeVectors = [&](const char* block, int32_t count, auto vectorText) {
        WriteIndented(stream, L, 1, std::string(block) + " {");
        WriteIndented(stream, L, 2, CountLine(count));
        for (int32_t i = 0; i < count; ++i)
            WriteIndented(stream, L, 2, vectorText(i) + (i + 1 < count ? "," : ""));
        WriteIndented(stream, L, 1, "}");
    };
    writeVectors("vertex_vectors", points, [&](int32_t i) {
        const QV_Vector3 p = ExportPoint(pose, i);
        return Printed("<%f, %f, %f>", p.x, p.y, p.z);
    });
    if (normals > 0) {
        writeVectors("normal_vectors", normals, [&](int32_t i) {
            const QV_Vector3 n = ExportNormal(pose, i);
            return Printed("<%f, %f, %f>", n.x, n.y, n.z);
        });
    }
    if (textures > 0) {
        writeVectors("uv_vectors", textures, [&](int32_t i) {
            const QV_Vector2 uv = fMesh.TexturePoint(i);
            // The format has two places, so the third value is only there to fill the parameter;
            // printf functions ignore surplus arguments.
            return Printed("<%f, %f>", uv.x, 1.0 - uv.y, 0.0);
        });
    }

    WritePovTextures(stream, fMesh, L);

    // One entry per triangle, a quad split into (1, 2, 3) and (1, 3, 4); corner(k) picks a slot.
    auto writeIndices = [&](const char* block, auto entry) {
        WriteIndented(stream, L, 1, std::string(block) + " {");
        WriteIndented(stream, L, 2, CountLine(triangles));
        for (size_t f = 0; f < faces.size(); ++f) {
            const K_Face3D& face = *faces[f];
            // Only the final triangle goes without a comma. For a quad that is its second half, so
            // the first half has one in any case.
            const bool last = f + 1 == faces.size();
            if (face.numP == 4) {
                WriteIndented(stream, L, 2, entry(face, 0, 1, 2) + ",");
                WriteIndented(stream, L, 2, entry(face, 0, 2, 3) + (last ? "" : ","));
            } else {
                WriteIndented(stream, L, 2, entry(face, 0, 1, 2) + (last ? "" : ","));
            }
        }
        WriteIndented(stream, L, 1, "}");
    };
    auto triple = [](int32_t a, int32_t b, int32_t c) {
        return "<" + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + ">";
    };
    writeIndices("face_indices", [&](const K_Face3D& face, int32_t a, int32_t b, int32_t c) {
        // A material number outside the texture list falls back to entry 0.
        const int32_t material = InList(face.matID, materials) ? face.matID : 0;
        return triple(face.PointIndex(a), face.PointIndex(b), face.PointIndex(c)) + ", " + std::to_string(material);
    });
    if (normals > 0) {
        writeIndices("normal_indices", [&](const K_Face3D& face, int32_t a, int32_t b, int32_t c) {
            // This list must stay in step with the triangles of face_indices, so a face without
            // usable normals still gets an entry, pointing at normal 0.
            if (!NormalsUsable(face, normals))
                return triple(0, 0, 0);
            return triple(face.NormalIndex(a), face.NormalIndex(b), face.NormalIndex(c));
        });
    }
    if (textures > 0) {
        writeIndices("uv_indices", [&](const K_Face3D& face, int32_t a, int32_t b, int32_t c) {
            if (!TexturesUsable(face, textures))
                return triple(0, 0, 0);
            return triple(face.TextureIndex(a), face.TextureIndex(b), face.TextureIndex(c));
        });
        WriteIndented(stream, L, 1, "uv_mapping");
    }
    WriteIndented(stream, L, 0, "}");

    StoreBase(values, kPointBase, Base(values, kPointBase, 0), points);
    StoreBase(values, kNormalBase, Base(values, kNormalBase, 0), normals);
    StoreBase(values, kTextureBase, Base(values, kTextureBase, 0), textures);
}
