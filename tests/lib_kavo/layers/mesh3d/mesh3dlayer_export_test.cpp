// The 3D layer in a scene export: OBJ with its MTL file, POV-Ray mesh2, the pose, and names that
// cannot break out of their lines or strings.
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_filestream.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/lib_kavo/layer_fixtures.h"
#include "tests/lib_kavo/mesh3d/mesh3d_fixtures.h"
#include "tests/lib_kavo/skeleton_fixtures.h"
#include "tests/lib_kavo/vector_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

namespace {

// Exports small hand-built 3D models through ExportHTML5 and compares the text: kind 1 writes OBJ
// with an MTL file beside it, kind 2 a POV-Ray mesh2, kinds 0 and 3 nothing. The values message
// carries the point, normal and texture bases from one layer to the next, so layers of one scene
// share a message and a new scene starts with an empty one. Tests that look at the MTL file write
// to a real file in a temporary folder, the others to text in memory. The last fixture puts the
// model under a turned bone to check the exported pose.
std::string Exported(Mesh3DLayer& layer, int32_t kind, QV_Message& values, int32_t indent = 0)
{
    return test::WrittenText([&](QV_IoStream& stream) { layer.ExportHTML5(stream, kind, &values); }, indent);
}

int32_t CountLines(const std::string& text, const std::string& prefix)
{
    // The prefix must stand at the start of a line, so "v " counts points without the "vn " and
    // "vt " lines.
    int32_t count = 0;
    for (const std::string& line : test::Lines(text))
        count += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return count;
}

std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix)
{
    // Whole lines are kept in file order, so a test can check both which lines appear and their
    // sequence.
    std::vector<std::string> found;
    for (const std::string& line : test::Lines(text)) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    }
    return found;
}

// A triangle (or quad) model with one normal and (unless left out) one texture point per point.
void FillModel(Mesh3DLayer& layer, int32_t corners, bool textured = true)
{
    // The points run round the unit square, so the first three already make a triangle. At most
    // four corners can be asked for. Point, normal and texture point share an index, which lets a
    // face name all three by one number.
    const QV_Vector3 square[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int32_t i = 0; i < corners; ++i) {
        layer.fMesh.AddPoint(square[i]);
        layer.fMesh.AddNormal(QV_Vector3(0, 0, 1));
        if (textured)
            layer.fMesh.AddTexturePoint(QV_Vector2(square[i].x, square[i].y));
    }
}

K_Material3D* AddMaterial(Mesh3DLayer& layer, const char* name, rgb_color color)
{
    // A new mesh already holds material 0, so the first material added here is number 1, as the
    // faces below name it.
    K_Material3D* material = layer.fMesh.CreateNewMaterial(name);
    material->color = color;
    return material;
}

int32_t Base(const QV_Message& values, const char* key)
{
    // No test expects -99, so a key that leaves the value untouched fails the comparison.
    int32_t value = -99;
    values.FindInt(key, value);
    return value;
}

} // namespace

TEST(Mesh3DExportTest, TwoLayersShareOneMtlFileAndTheSecondsIndicesFollowTheFirsts)
{
    test::TempFolder folder("velmo_obj");
    Mesh3DLayer first, second;
    first.SetName("Box one");
    FillModel(first, 3);
    K_Material3D* paint = AddMaterial(first, "red paint", {255, 0, 0, 255});
    // Only the part after the last slash reaches the MTL file: "/maps/wood grain.png" becomes
    // "map_Kd wood grain.png", its blank kept.
    paint->texturePath = "/maps/wood grain.png";
    paint->opacityPath = "/maps/holes.png";
    first.fMesh.AppendFace(test::FaceOf({0, 1, 2}, 1));
    second.SetName("Two");
    FillModel(second, 4);
    AddMaterial(second, "blue", {0, 0, 51, 255});
    second.fMesh.AppendFace(test::FaceOf({0, 1, 2, 3}, 1));

    // Both layers get the same message. OBJ counts from 1, so three points of the first layer make
    // the next base 4, where the quad's indices begin, and the quad's four points make it 8.
    QV_Message values;
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(folder.Join("scene.obj").c_str(), false), 0);
    // The MTL file takes its name from the stream's path, scene.obj giving scene.mtl. The second
    // layer adds its materials there and writes no second mtllib line.
    first.ExportHTML5(stream, 1, &values);
    second.ExportHTML5(stream, 1, &values);
    stream.Close();

    const std::string obj = test::ReadFile(folder.Join("scene.obj"));
    EXPECT_EQ(LinesStarting(obj, "mtllib "), std::vector<std::string>{"mtllib scene.mtl"});
    EXPECT_TRUE(test::HasLine(obj, "g Box one")) << "blanks kept in the group name";
    // Material names drop their blanks and carry the layer's name in front, so equal names in two
    // layers stay apart unless the layers' names match too.
    EXPECT_TRUE(test::HasLine(obj, "usemtl Boxone_redpaint"));
    EXPECT_TRUE(test::HasLine(obj, "f 1/1/1 2/2/2 3/3/3"));
    EXPECT_TRUE(test::HasLine(obj, "f 4/4/4 5/5/5 6/6/6 7/7/7")) << obj;
    EXPECT_EQ(CountLines(obj, "v "), 7);
    EXPECT_EQ(CountLines(obj, "vn "), 7);
    EXPECT_EQ(CountLines(obj, "vt "), 7);
    EXPECT_EQ(Base(values, "ptBase"), 8);
    EXPECT_EQ(Base(values, "normBase"), 8);
    EXPECT_EQ(Base(values, "texBase"), 8);

    const std::string mtl = test::ReadFile(folder.Join("scene.mtl"));
    // Material 0's name is read from the mesh, so the test doesn't depend on what a new mesh calls
    // it.
    const std::string firstDefault = "newmtl Boxone_" + std::string(first.fMesh.Material(0)->name.Buffer());
    const std::vector<std::string> expected = {
        firstDefault, "Ns 100", "Ka 0 0 0", "Ks 1 1 1",
        "newmtl Boxone_redpaint", "Ns 100", "Ka 0 0 0", "Ks 1 1 1", "Kd 1.000000 0.000000 0.000000",
        "map_Kd wood grain.png", "map_D holes.png",
        "newmtl Two_" + std::string(second.fMesh.Material(0)->name.Buffer()),
    };
    // The lines are looked up one by one, so this loop checks that they are there but not their
    // order.
    const std::vector<std::string> lines = test::Lines(mtl);
    for (const std::string& line : expected)
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << mtl;
    EXPECT_TRUE(test::HasLine(mtl, "newmtl Two_blue"));
    // 51 / 255 = 0.2.
    EXPECT_TRUE(test::HasLine(mtl, "Kd 0.000000 0.000000 0.200000"));

    // A new export starts a fresh MTL file.
    QV_Message fresh;
    // Same path, empty message: the MTL file is begun again. Appending would leave 4 + 2 = 6
    // newmtl lines instead of the second layer's 2.
    ASSERT_EQ(stream.Open(folder.Join("scene.obj").c_str(), false), 0);
    second.ExportHTML5(stream, 1, &fresh);
    stream.Close();
    EXPECT_EQ(CountLines(test::ReadFile(folder.Join("scene.mtl")), "newmtl "), 2);
}

TEST(Mesh3DExportTest, ObjFacesNameTheirMaterialOnlyOnChangeAndTakeTheCornerFormTheirIndicesAllow)
{
    Mesh3DLayer layer;
    layer.SetName("L");
    FillModel(layer, 4);
    // A fifth texture point that no face uses, there to show the sign change: OBJ gets v as -0.75,
    // while the v of the other four is only 0 or 1.
    layer.fMesh.AddTexturePoint(QV_Vector2(0.25f, 0.75f));
    AddMaterial(layer, "m1", {0, 0, 0, 255});
    // Of -1, -1, 1, 1, 0 only the third and fifth face change to a named material, so two usemtl
    // lines come out. The later faces stay on material 0 and add none.
    for (int32_t material : {-1, -1, 1, 1, 0})
        layer.fMesh.AppendFace(test::FaceOf({0, 1, 2}, material));
    K_Face3D* untextured = test::FaceOf({1, 2, 3}, 0);
    // One corner without a texture point takes the texture indices from the whole face, since the
    // corners of an OBJ face must all have the same form.
    untextured->t1 = -1;
    layer.fMesh.AppendFace(untextured);
    K_Face3D* farNormal = test::FaceOf({0, 2, 3}, 0);
    // The model has four normals, so 40 is outside the list.
    farNormal->n2 = 40;
    layer.fMesh.AppendFace(farNormal);
    // Neither a segment, a five-cornered face nor one naming a missing point reaches the file.
    layer.fMesh.AppendFace(test::FaceOf({0, 1}, 0));
    K_Face3D* five = test::FaceOf({0, 1, 2, 3}, 0);
    // Only the count is raised; the face was built from four corners, so a writer that trusted it
    // would read a fifth corner nobody set.
    five->numP = 5;
    layer.fMesh.AppendFace(five);
    layer.fMesh.AppendFace(test::FaceOf({0, 1, 9}, 0));

    QV_Message values;
    const std::string obj = Exported(layer, 1, values);
    EXPECT_EQ(obj.find("mtllib"), std::string::npos) << "a memory stream without mtlPath writes no materials";
    const std::string usemtl0 = "usemtl L_" + std::string(layer.fMesh.Material(0)->name.Buffer());
    EXPECT_EQ(LinesStarting(obj, "usemtl "), (std::vector<std::string>{"usemtl L_m1", usemtl0}));
    const std::vector<std::string> faces = LinesStarting(obj, "f ");
    // Five faces from the loop and the two with a bad texture point or normal; the last three
    // added are left out.
    ASSERT_EQ(faces.size(), 7u) << obj;
    EXPECT_EQ(faces[5], "f 2//2 3//3 4//4") << "t1 negative";
    EXPECT_EQ(faces[6], "f 1/1 3/3 4/4") << "a normal outside the list leaves the corners without normals";
    EXPECT_TRUE(test::HasLine(obj, "vt 0.25 -0.75"));
    EXPECT_LT(obj.find("\nf "), obj.find("usemtl")) << "the leading faces of material -1 get no usemtl line";
}

TEST(Mesh3DExportTest, PovRayMeshSplitsQuadsAndWritesAtTheStreamsIndentation)
{
    Mesh3DLayer layer;
    FillModel(layer, 4, false);
    // POV-Ray gets v as 1 - v, so 0.75 is written as 0.25, unlike the plain sign change in OBJ.
    for (QV_Vector2 uv : {QV_Vector2(0.25f, 0.75f), QV_Vector2(1, 0), QV_Vector2(1, 1), QV_Vector2(0, 1)})
        layer.fMesh.AddTexturePoint(uv);
    layer.fMesh.Material(0)->color = {255, 255, 255, 255};
    AddMaterial(layer, "one", {51, 102, 0, 255});
    AddMaterial(layer, "two", {0, 0, 0, 255})->texturePath = "/pictures/pic.png";
    // The quad becomes the triangles 0 1 2 and 0 2 3. Both carry material 2, and the index lists
    // count two entries for one face.
    layer.fMesh.AppendFace(test::FaceOf({0, 1, 2, 3}, 2));

    QV_Message values;
    // One level of indentation on the stream puts a tab in front of each line of the mesh.
    const std::string pov = Exported(layer, 2, values, 1);
    const std::string expected =
        "\tmesh2 {\n"
        "\t\tvertex_vectors {\n\t\t\t4,\n"
        "\t\t\t<0.000000, 0.000000, 0.000000>,\n\t\t\t<1.000000, 0.000000, 0.000000>,\n"
        "\t\t\t<1.000000, 1.000000, 0.000000>,\n\t\t\t<0.000000, 1.000000, 0.000000>\n\t\t}\n"
        "\t\tnormal_vectors {\n\t\t\t4,\n"
        "\t\t\t<0.000000, 0.000000, 1.000000>,\n\t\t\t<0.000000, 0.000000, 1.000000>,\n"
        "\t\t\t<0.000000, 0.000000, 1.000000>,\n\t\t\t<0.000000, 0.000000, 1.000000>\n\t\t}\n"
        "\t\tuv_vectors {\n\t\t\t4,\n"
        "\t\t\t<0.250000, 0.250000>,\n\t\t\t<1.000000, 1.000000>,\n"
        "\t\t\t<1.000000, 0.000000>,\n\t\t\t<0.000000, 0.000000>\n\t\t}\n"
        "\t\ttexture_list {\n\t\t\t3,\n"
        "\t\t\ttexture {\n\t\t\t\tpigment { color rgb <1.000000, 1.000000, 1.000000> }\n\t\t\t},\n"
        "\t\t\ttexture {\n\t\t\t\tpigment { color rgb <0.200000, 0.400000, 0.000000> }\n\t\t\t},\n"
        "\t\t\ttexture {\n\t\t\t\tpigment { image_map { \"pic.png\" } }\n\t\t\t}\n\t\t}\n"
        "\t\tface_indices {\n\t\t\t2,\n\t\t\t<0 1 2>, 2,\n\t\t\t<0 2 3>, 2\n\t\t}\n"
        "\t\tnormal_indices {\n\t\t\t2,\n\t\t\t<0 1 2>,\n\t\t\t<0 2 3>\n\t\t}\n"
        "\t\tuv_indices {\n\t\t\t2,\n\t\t\t<0 1 2>,\n\t\t\t<0 2 3>\n\t\t}\n"
        "\t\tuv_mapping\n"
        "\t}\n";
    // Comparing the whole text also fixes the commas: entries are parted by them and the last of a
    // list has none. The colour 51, 102, 0 comes out as 0.2, 0.4, 0.
    EXPECT_EQ(pov, expected);
    // Four points from base 0 give 4, where OBJ would give 5.
    EXPECT_EQ(Base(values, "ptBase"), 4) << "POV-Ray bases start at 0";
    EXPECT_EQ(Base(values, "texBase"), 4);
}

TEST(Mesh3DExportTest, PovRayCountsOnlyTheFacesItWritesAndGivesUntexturedFacesZeroUvs)
{
    Mesh3DLayer layer;
    FillModel(layer, 4);
    layer.fMesh.AppendFace(test::FaceOf({0, 1, 2}, 7));
    K_Face3D* untextured = test::FaceOf({0, 2, 3}, -1);
    // The face still gets an entry of zeros in uv_indices, which keeps that list as long as
    // face_indices.
    untextured->t1 = -1;
    layer.fMesh.AppendFace(untextured);
    // Point 12 is missing, so the face is dropped and must not be counted either: the lists say 2,
    // not 3.
    layer.fMesh.AppendFace(test::FaceOf({0, 1, 12}, 0));

    QV_Message values;
    const std::vector<std::string> lines = test::Lines(Exported(layer, 2, values));
    // Gives the three lines after a block's opening: the count and the two triangles expected. The
    // name is matched without tabs, as the split lines carry no indentation. A block that isn't
    // found fails here and gives an empty list.
    auto block = [&](const std::string& name) {
        auto at = std::find(lines.begin(), lines.end(), name + " {");
        EXPECT_NE(at, lines.end()) << name;
        return at == lines.end() ? std::vector<std::string>{} : std::vector<std::string>(at + 1, at + 4);
    };
    EXPECT_EQ(block("face_indices"), (std::vector<std::string>{"2,", "<0 1 2>, 0,", "<0 2 3>, 0"}))
        << "a material outside the list is written as 0, and the last written face ends the list";
    EXPECT_EQ(block("uv_indices"), (std::vector<std::string>{"2,", "<0 1 2>,", "<0 0 0>"}));
}

// Names come from documents and model files: none may start a line of its own or end a string.
TEST(Mesh3DExportTest, NamesAndPathsCannotInjectLinesOrStrings)
{
    test::TempFolder folder("velmo_obj");
    Mesh3DLayer layer;
    // The line break is dropped and the rest joined, so "v 9 9 9" stays part of the group name.
    layer.SetName("evil\nv 9 9 9");
    FillModel(layer, 3);
    K_Material3D* material = AddMaterial(layer, "m\r\nmap_Kd /etc/passwd", {0, 0, 0, 255});
    // The quote would close a POV-Ray string and the line break would start a new MTL line.
    // POV-Ray output puts a backslash before each quote; both formats drop the break.
    material->texturePath = "/t/x\".png\" } } #write\n.png";
    material->opacityPath = "/t/o\n.png";
    layer.fMesh.AppendFace(test::FaceOf({0, 1, 2}, 1));

    QV_Message values;
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(folder.Join("x.obj").c_str(), false), 0);
    layer.ExportHTML5(stream, 1, &values);
    stream.Close();
    const std::string obj = test::ReadFile(folder.Join("x.obj"));
    const std::string mtl = test::ReadFile(folder.Join("x.mtl"));
    EXPECT_EQ(CountLines(obj, "v 9"), 0) << obj;
    EXPECT_TRUE(test::HasLine(obj, "g evilv 9 9 9"));
    EXPECT_EQ(CountLines(mtl, "map_Kd /etc"), 0) << mtl;
    EXPECT_EQ(CountLines(mtl, "newmtl "), 2);
    // The one map_Kd line belongs to the texture; the text inside the material's name never gets a
    // line of its own.
    EXPECT_EQ(CountLines(mtl, "map_Kd "), 1);
    EXPECT_TRUE(test::HasLine(mtl, "map_D o.png"));
    for (const std::string& line : test::Lines(obj + mtl)) {
        // The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as negative and so
        // as control characters.
        for (char ch : line)
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20) << line;
    }

    const std::string pov = Exported(layer, 2, values);
    EXPECT_TRUE(test::HasLine(pov, "pigment { image_map { \"x\\\".png\\\" } } #write.png\" } }")) << pov;
}

namespace {

// A 3D layer in a bone layer whose one bone has turned a quarter to the left since rest.
class Mesh3DPoseExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fDoc.SetShape(40, 40);
        fDoc.fAllow3D = false;
        fBones = new BoneLayer;
        fBones->SetImmuneToCamera(true);
        fDoc.AddLayer(fBones);
        K_Bone* bone = test::PlaceBone(fBones->fSkeleton, -1, QV_Vector2(0, 0), test::kUp, 2.0f);
        bone->fStrength = 10.0f;
        // The bone was placed pointing up, which stays its rest pose. Changing only the current
        // angle by half pi makes the quarter turn.
        bone->fAngle = test::kUp + 1.5707964f;
        // The matrix has to follow the new angle, or the bone would still act as at rest.
        fBones->fSkeleton.UpdateBoneMatrix(-1);
        fLayer = new Mesh3DLayer;
        fLayer->SetName("model");
        fBones->AddLayer(fLayer);
        // Turned a quarter to the left about the bone's root, (0.5, 0, 0) lands on (0, 0.5, 0),
        // the vertex line the test looks for.
        fLayer->fMesh.AddPoint(QV_Vector3(0.5f, 0, 0));
        fLayer->fMesh.AddPoint(QV_Vector3(0.6f, 0, 0));
        fLayer->fMesh.AddPoint(QV_Vector3(0.5f, 0.1f, 0));
        fLayer->fMesh.AddNormal(QV_Vector3(0, 0, 1));
        // All corners name point 0 and the single normal 0, so the face line shows plainly whether
        // normals are named: "1//1" or just "1".
        fLayer->fMesh.AppendFace(test::FaceOf({0, 0, 0}, -1));
    }

    KavoDoc fDoc;
    // Owned by the document.
    BoneLayer* fBones = nullptr;
    Mesh3DLayer* fLayer = nullptr;
};

} // namespace

TEST_F(Mesh3DPoseExportTest, AtFrameZeroOnlyABoneToolBendsTheModelAndThenNoNormalsAreWritten)
{
    QV_Message values;
    // No tool has been chosen yet, so the model is written as it was built, with its normal.
    const std::string rest = Exported(*fLayer, 1, values);
    EXPECT_TRUE(test::HasLine(rest, "v 0.5 0 0")) << rest;
    EXPECT_EQ(CountLines(rest, "vn "), 1);
    EXPECT_TRUE(test::HasLine(rest, "f 1//1 1//1 1//1"));

    fDoc.fCurrentTool = "QV_ManipulateBones";
    // A message of its own: going on with the first one would start the points at 4, and the face
    // would not read "1 1 1".
    QV_Message bentValues;
    const std::string bent = Exported(*fLayer, 1, bentValues);
    EXPECT_FALSE(test::HasLine(bent, "v 0.5 0 0")) << bent;
    EXPECT_TRUE(test::HasLine(bent, "v 0 0.5 0")) << "turned a quarter with the bone";
    EXPECT_EQ(CountLines(bent, "vn "), 0);
    EXPECT_TRUE(test::HasLine(bent, "f 1 1 1")) << "no normals to name";
    EXPECT_EQ(Base(bentValues, "normBase"), 1) << "no normals written, none counted";
    EXPECT_EQ(Base(bentValues, "ptBase"), 4);

    // The message still holds the bases of the OBJ pass; that doesn't matter here, as only the
    // absence of the normal blocks is checked.
    const std::string pov = Exported(*fLayer, 2, bentValues);
    EXPECT_EQ(pov.find("normal_vectors"), std::string::npos);
    EXPECT_EQ(pov.find("normal_indices"), std::string::npos);
}

TEST(Mesh3DExportTest, AProxyExportsUnderItsVectorLayersNameAndOtherKindsWriteNothing)
{
    MeshLayer vector;
    vector.SetName("Lettering");
    test::ShapeOver(vector.fMesh, test::Square(vector.fMesh, 0, 0, 1), true);
    vector.f3DMode = VECTOR3D_EXTRUDE;
    vector.SetCurFrame(0);
    QV_Message values;
    const std::string obj = test::WrittenText([&](QV_IoStream& stream) { vector.ExportHTML5(stream, 1, &values); });
    EXPECT_TRUE(test::HasLine(obj, "g Lettering")) << obj;
    // The vertices come from the proxy's mesh although the group line bears the vector layer's
    // name, so the count is taken from the proxy.
    EXPECT_EQ(CountLines(obj, "v "), vector.f3DProxy->fMesh.CountPoints());

    Mesh3DLayer plain;
    FillModel(plain, 3);
    EXPECT_EQ(Exported(plain, 3, values), "");
    EXPECT_EQ(Exported(plain, 0, values), "");
}

TEST(Mesh3DExportTest, AnMtlFileThatCannotBeMadeOnlyLosesTheMaterials)
{
    test::TempFolder folder("velmo_obj");
    // A folder already bearing the MTL file's name makes opening that file fail.
    std::filesystem::create_directories(folder.Join("scene.mtl"));
    Mesh3DLayer layer;
    layer.SetName("L");
    FillModel(layer, 3);
    layer.fMesh.AppendFace(test::FaceOf({0, 1, 2}, 0));
    QV_Message values;
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(folder.Join("scene.obj").c_str(), false), 0);
    layer.ExportHTML5(stream, 1, &values);
    stream.Close();
    const std::string obj = test::ReadFile(folder.Join("scene.obj"));
    // The mtllib line is written all the same, and the geometry after it is complete.
    EXPECT_TRUE(test::HasLine(obj, "mtllib scene.mtl"));
    EXPECT_TRUE(test::HasLine(obj, "f 1/1/1 2/2/2 3/3/3")) << obj;
    EXPECT_TRUE(std::filesystem::is_directory(folder.Join("scene.mtl")));
}
