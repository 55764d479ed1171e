// Reading OBJ models with their MTL materials: the subset read, index forms and fans, material
// lookup, where named files are looked for, and lines the readers skip.
#include "lib_kavo/mesh3d/k_mesh3d.h"

#include "tests/support/pipe_watchdog.h"
#include "tests/lib_kavo/mesh3d/mesh3d_fixtures.h"
#include "tests/support/test_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Slots = std::array<int32_t, 4>;

// One row of the table: the files to write, and what the model must hold after they are read. The
// folder is handed to the check because map paths are expected in full, and its name differs on
// each run.
struct ObjCase {
    const char* what;
    std::string obj;
    // Further files by their name relative to the OBJ's folder.
    std::map<std::string, std::string> files;
    // May be empty when a case is given to ImportInto directly, which never calls it.
    std::function<void(const K_Mesh3D&, const std::string& folder)> check;
};

// Listed in face order, with -1 for a face that has no material, so one comparison covers a whole
// file's usemtl lines.
std::vector<int32_t> MaterialIDs(const K_Mesh3D& mesh)
{
    std::vector<int32_t> ids;
    for (int32_t j = 0; j < mesh.CountFaces(); ++j)
        ids.push_back(mesh.Face(j)->matID);
    return ids;
}

// A tuple lets EXPECT_EQ compare and print the four channels together.
std::tuple<int, int, int, int> Channels(const rgb_color& c)
{
    return {c.r, c.g, c.b, c.a};
}

// Many cases put this in front of their own lines, so their first three points are known and a
// further v line becomes point 4 of the file.
const std::string kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

// Reads the OBJ file (with its neighbours) from a fresh folder into the mesh.
std::string ImportInto(K_Mesh3D& mesh, const test::TempFolder& folder, const ObjCase& c)
{
    // A name such as parts/m.mtl needs its folder made first. For a plain name the parent is the
    // temporary folder itself, and nothing is created. All neighbours must exist before the
    // import, which opens them as it meets the mtllib lines.
    for (const auto& [name, content] : c.files) {
        std::filesystem::create_directories(std::filesystem::path(folder.Join(name)).parent_path());
        test::WriteFile(folder.Join(name), content);
    }
    const std::string path = folder.Join("model.obj");
    test::WriteFile(path, c.obj);
    mesh.ImportOBJ(path.c_str());
    return folder.Path();
}

} // namespace

TEST(KMesh3DObj, TheReadersTakeTheirSubsetOfObjAndMtl)
{
    // Each case runs in a fresh folder with a fresh mesh, so the rows do not depend on their
    // order.
    const std::vector<ObjCase> cases = {
        {"a plain triangle gets rebuilt normals, no material and no texture", kTriangle + "f 1 2 3\n", {},
         [](const K_Mesh3D& mesh, const std::string&) {
             ASSERT_EQ(mesh.CountFaces(), 1);
             const K_Face3D& face = *mesh.Face(0);
             EXPECT_EQ(face.numP, 3);
             // The file counts from 1 and the lists from 0, so 1 2 3 becomes 0 1 2. The fourth
             // slot of a triangle holds -2, the mark for nothing there.
             EXPECT_EQ(test::Points(face), (Slots{0, 1, 2, -2}));
             EXPECT_EQ(test::Normals(face), (Slots{0, 1, 2, -2}));
             EXPECT_EQ(test::Textures(face), (Slots{-2, -2, -2, -2}));
             EXPECT_EQ(face.matID, -1);
             // The file has no vn lines, so one normal is made for each of the three corners.
             EXPECT_EQ(mesh.CountNormals(), 3);
             EXPECT_EQ(mesh.CountEdges(), 3);
             EXPECT_EQ(mesh.CountMaterials(), 1);
         }},
        {"five corners make a quad and a triangle around the first",
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv -1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0 0.5\n"
         "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nf 1/1/1 2/2/2 3/3/3 4/4/4 5/5/5\n",
         {},
         [](const K_Mesh3D& mesh, const std::string&) {
             // The first face takes corners 0 to 3. The next starts again at corner 0 and at the
             // last one used, 3, and adds 4. Texture and normal indices must move along with their
             // points.
             ASSERT_EQ(mesh.CountFaces(), 2);
             EXPECT_EQ(mesh.Face(0)->numP, 4);
             EXPECT_EQ(test::Points(*mesh.Face(0)), (Slots{0, 1, 2, 3}));
             EXPECT_EQ(test::Textures(*mesh.Face(0)), (Slots{0, 1, 2, 3}));
             EXPECT_EQ(test::Normals(*mesh.Face(0)), (Slots{0, 1, 2, 3}));
             EXPECT_EQ(mesh.Face(1)->numP, 3);
             EXPECT_EQ(test::Points(*mesh.Face(1)), (Slots{0, 3, 4, -2}));
             EXPECT_EQ(test::Textures(*mesh.Face(1)), (Slots{0, 3, 4, -2}));
             EXPECT_EQ(test::Normals(*mesh.Face(1)), (Slots{0, 3, 4, -2}));
             EXPECT_EQ(mesh.CountNormals(), 5) << "normals of the file are kept";
         }},
        {"six corners make two quads", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv -1 1 0\nv -1 0 0\nf 1 2 3 4 5 6\n", {},
         [](const K_Mesh3D& mesh, const std::string&) {
             // Corners 0, 3, 4 and 5 form the second quad, so two corners are used up for each
             // face after the first.
             ASSERT_EQ(mesh.CountFaces(), 2);
             EXPECT_EQ(test::Points(*mesh.Face(1)), (Slots{0, 3, 4, 5}));
             EXPECT_EQ(mesh.Face(1)->numP, 4);
         }},
        {"p//n corners set normals and leave textures absent",
         kTriangle + "vn 1 0 0\nvn 0 1 0\nvn 0 0 1\nvn 0 0 2\nvn 0 3 0\nf 1//3 2//4 3//5\n", {},
         [](const K_Mesh3D& mesh, const std::string&) {
             ASSERT_EQ(mesh.CountFaces(), 1);
             // The file's normals 3, 4 and 5 become 2, 3 and 4. They differ from the corner
             // numbers, so a reader that took the point index for the normal would be caught.
             EXPECT_EQ(test::Normals(*mesh.Face(0)), (Slots{2, 3, 4, -2}));
             EXPECT_EQ(test::Textures(*mesh.Face(0)), (Slots{-2, -2, -2, -2}));
             EXPECT_FLOAT_EQ(mesh.Normal(4).y, 1) << "normals are stored normalised";
         }},
        {"texture v counts from the top; extra numbers are ignored, short lines skipped",
         "vt 0.25 0.25\nvt 0.5 0 9\nvt 0.5\nv 1 2 3 4\nv 1 2\nvn 0 0\nv 1 nan 2\nv 1e39 0 0\nv +2 -3 .5\n"
         "v 1e-50 inf 0\nv 1e-50 0 7\n",
         {},
         [](const K_Mesh3D& mesh, const std::string&) {
             // The third vt line has a single number and is skipped. For the other two the stored
             // y is 1 minus the file's value: 0.25 becomes 0.75 and 0 becomes 1.
             ASSERT_EQ(mesh.CountTexturePoints(), 2);
             EXPECT_FLOAT_EQ(mesh.TexturePoint(0).x, 0.25f);
             EXPECT_FLOAT_EQ(mesh.TexturePoint(0).y, 0.75f);
             EXPECT_FLOAT_EQ(mesh.TexturePoint(1).y, 1.0f);
             // Of seven v lines three are kept: 1 2 3 4, +2 -3 .5 and 1e-50 0 7. The others are
             // too short, hold nan or inf, or have 1e39, which does not fit a float.
             ASSERT_EQ(mesh.CountPoints(), 3);
             EXPECT_FLOAT_EQ(mesh.Point(0).z, 3);
             EXPECT_FLOAT_EQ(mesh.Point(1).x, 2);
             EXPECT_FLOAT_EQ(mesh.Point(1).z, 0.5f);
             EXPECT_FLOAT_EQ(mesh.Point(2).x, 0) << "too small for a float is 0";
             EXPECT_FLOAT_EQ(mesh.Point(2).z, 7);
             EXPECT_EQ(mesh.CountNormals(), 3) << "the short vn line was skipped, so normals are rebuilt";
         }},
        {"Kd colours round half away from zero and clamp",
         "mtllib m.mtl\n",
         {{"m.mtl", "Kd 0 0 1\nnewmtl Orange\nKd 1.0 0.5 0\nnewmtl Wild\nKd 1.2 -0.5 0.25\nKd 1 1\n"
                    "newmtl Tabbed\nKd\t0 0 0\n"}},
         [](const K_Mesh3D& mesh, const std::string&) {
             // The default material comes first, then Orange, Wild and Tabbed.
             ASSERT_EQ(mesh.CountMaterials(), 4);
             EXPECT_EQ(Channels(mesh.Material(0)->color), std::make_tuple(255, 255, 255, 255))
                 << "lines before the first newmtl change nothing";
             EXPECT_EQ(mesh.Material(1)->name, "Orange");
             // 0.5 * 255 is 127.5, which rounds up to 128.
             EXPECT_EQ(Channels(mesh.Material(1)->color), std::make_tuple(255, 128, 0, 255));
             // 1.2 is clamped to 255 and -0.5 to 0, while 0.25 * 255 is 63.75 and becomes 64. The
             // later Kd line with two numbers changes nothing.
             EXPECT_EQ(Channels(mesh.Material(2)->color), std::make_tuple(255, 0, 64, 255));
             EXPECT_EQ(Channels(mesh.Material(3)->color), std::make_tuple(255, 255, 255, 255))
                 << "MTL keywords need a blank after them";
         }},
        {"usemtl takes the first material of the name and matches nothing before mtllib",
         kTriangle + "usemtl Twice\nf 1 2 3\nmtllib m.mtl\nf 1 2 3\nusemtl Twice\nf 1 2 3\nusemtl Other\nf 3 2 1\n"
                     "usemtl Nothing\nf 1 2 3\n",
         {{"m.mtl", "newmtl Other\nnewmtl Twice\nKd 1 0 0\nnewmtl Twice\nKd 0 1 0\n"}},
         [](const K_Mesh3D& mesh, const std::string&) {
             // Other is 1 and the first Twice is 2. The second face still has -1, so a name that
             // matched nothing is not looked up again once the materials are loaded. The unknown
             // name at the end goes back to -1 and does not keep Other.
             EXPECT_EQ(MaterialIDs(mesh), (std::vector<int32_t>{-1, -1, 2, 1, -1}));
             EXPECT_EQ(mesh.CountMaterials(), 4) << "the file's materials follow the default one";
         }},
        {"map names are taken relative to the MTL's folder",
         kTriangle + "mtllib parts/m.mtl\n",
         {{"parts/m.mtl", "newmtl A\nmap_Kd tex/a.png\nmap_D masks\\b c.png\nnewmtl B\nmap_Kd /abs/c.png\n"}},
         [](const K_Mesh3D& mesh, const std::string& folder) {
             ASSERT_EQ(mesh.CountMaterials(), 3);
             EXPECT_EQ(std::string(mesh.Material(1)->texturePath.Buffer()), folder + "/parts/tex/a.png");
             // The backslash is turned into a slash, and the blank belongs to the file name.
             EXPECT_EQ(std::string(mesh.Material(1)->opacityPath.Buffer()), folder + "/parts/masks/b c.png");
             // An absolute name is used as it stands, with no folder put before it.
             EXPECT_EQ(std::string(mesh.Material(2)->texturePath.Buffer()), "/abs/c.png");
         }},
        {"tabs in OBJ lines are blanks; CR LF lines and comments are skipped",
         "# a model\r\nv\t0 0 0\r\nv 1\t0 0\r\n\r\nv 0 1 0\r\ng group\r\ns 1\r\nf\t1\t2\t3\r\nx\r\n", {},
         [](const K_Mesh3D& mesh, const std::string&) {
             // The three points separate their numbers with tabs in different places, and the g, s
             // and x lines between them must not disturb the count.
             ASSERT_EQ(mesh.CountPoints(), 3);
             ASSERT_EQ(mesh.CountFaces(), 1);
             EXPECT_EQ(test::Points(*mesh.Face(0)), (Slots{0, 1, 2, -2}));
         }},
        {"lines of any length are read, the rest of the model too",
         kTriangle + "# " + std::string(300, 'x') + "\nv 1 1 0" + std::string(5000, ' ') + "\nf 1 2 3 4\n", {},
         [](const K_Mesh3D& mesh, const std::string&) {
             // The fourth point stands on a line with 5000 trailing blanks, and the face after it
             // needs that point. A reader that split or dropped long lines would lose one or the
             // other.
             EXPECT_EQ(mesh.CountPoints(), 4);
             ASSERT_EQ(mesh.CountFaces(), 1);
             EXPECT_EQ(mesh.Face(0)->numP, 4);
         }},
        {"relative indices count back from what was read so far",
         "v 0 0 0\nvt 0 0\nvn 0 0 1\nv 1 0 0\nvt 1 0\nvn 0 1 0\nv 0 1 0\nf -3/-2/-1 -2/-1/-2 -1/-1/-1\nv 5 5 5\n"
         "f -1 -2 -3\n",
         {},
         [](const K_Mesh3D& mesh, const std::string&) {
             // At the first f line there are 3 points, 2 texture points and 2 normals, so -3/-2/-1
             // means point 0, texture 0, normal 1. The v line after it makes 4 points, and -1 -2
             // -3 then means 3, 2, 1.
             ASSERT_EQ(mesh.CountFaces(), 2);
             EXPECT_EQ(test::Points(*mesh.Face(0)), (Slots{0, 1, 2, -2}));
             EXPECT_EQ(test::Textures(*mesh.Face(0)), (Slots{0, 1, 1, -2}));
             EXPECT_EQ(test::Normals(*mesh.Face(0)), (Slots{1, 0, 1, -2}));
             EXPECT_EQ(test::Points(*mesh.Face(1)), (Slots{3, 2, 1, -2}));
         }},
        {"faces naming anything outside the lists are dropped",
         kTriangle + "vt 0 0\nf 1 2 4\nf 0 1 2\nf -4 1 2\nf 1/2 2 3\nf 1//1 2 3\nf 1 2 99999999999999\n"
                     "f 1 2\nf a b c\nf 3 2 1\nf 1/1 2/1 3/1\n",
         {},
         [](const K_Mesh3D& mesh, const std::string&) {
             // There are 3 points, 1 texture point and no normals. One bad corner drops its whole
             // face: 4 and -4 lie just outside the points, 0 is no index, 1/2 and 1//1 name
             // missing entries, and two corners are too few. Only the last two lines survive.
             ASSERT_EQ(mesh.CountFaces(), 2);
             EXPECT_EQ(test::Points(*mesh.Face(0)), (Slots{2, 1, 0, -2}));
             EXPECT_EQ(test::Textures(*mesh.Face(1)), (Slots{0, 0, 0, -2}));
         }},
        {"a corner that is no number ends the corners of its line", kTriangle + "v 1 1 0\nf 1 2 3 x 4\n", {},
         [](const K_Mesh3D& mesh, const std::string&) {
             // The 4 after the x is not picked up, so the face is a triangle although a fourth
             // point exists.
             ASSERT_EQ(mesh.CountFaces(), 1);
             EXPECT_EQ(mesh.Face(0)->numP, 3);
         }},
        {"a missing MTL adds no materials", kTriangle + "mtllib none.mtl\nusemtl A\nf 1 2 3\n", {},
         [](const K_Mesh3D& mesh, const std::string&) {
             EXPECT_EQ(mesh.CountMaterials(), 1);
             EXPECT_EQ(MaterialIDs(mesh), (std::vector<int32_t>{-1}));
         }},
    };
    // An ASSERT that fails inside a check leaves just that function, so the remaining cases still
    // run, and the trace tells which one failed.
    for (const ObjCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder folder;
        K_Mesh3D mesh;
        const std::string where = ImportInto(mesh, folder, c);
        c.check(mesh, where);
    }
}

TEST(KMesh3DObj, ReadingReplacesTheModelAndAMissingFileLeavesItAsItWas)
{
    K_Mesh3D mesh;
    test::AddPoints(mesh, {{9, 9, 9}});
    mesh.CreateNewMaterial("kept");
    test::TempFolder folder;
    // Three names that cannot be read as a model: a missing file, a folder and a null pointer.
    // None of them may clear what the mesh already holds, which is one point and the default
    // material plus the added one.
    mesh.ImportOBJ(folder.Join("none.obj").c_str());
    mesh.ImportOBJ(folder.Path().c_str());
    mesh.ImportOBJ(nullptr);
    EXPECT_EQ(mesh.CountPoints(), 1);
    EXPECT_EQ(mesh.CountMaterials(), 2);

    ImportInto(mesh, folder, ObjCase{"", kTriangle + "f 1 2 3\n", {}, nullptr});
    // Three points and not four, one material and not two: the old contents are gone before the
    // new ones are added. The current material is reset to none as well.
    EXPECT_EQ(mesh.CountPoints(), 3);
    EXPECT_EQ(mesh.CountMaterials(), 1);
    EXPECT_EQ(mesh.fCurMaterial, -1);
}

// A file of the same name in the current folder must not stand in for the one beside the model.
TEST(KMesh3DObj, AnMtlNamedByTheModelIsFoundBesideItNotInTheCurrentFolder)
{
    test::TempFolder modelFolder;
    test::TempFolder elsewhere;
    // Both files define one material, so the count could not tell them apart. The name shows which
    // was read.
    test::WriteFile(elsewhere.Join("m.mtl"), "newmtl Impostor\n");
    test::WriteFile(modelFolder.Join("m.mtl"), "newmtl Real\nmap_Kd skin.png\n");
    test::WriteFile(modelFolder.Join("model.obj"), kTriangle + "mtllib m.mtl\nusemtl Real\nf 1 2 3\n");
    // The current folder belongs to the whole process. It is put back before any assertion,
    // because an ASSERT that returned early would leave later tests in a temporary folder that is
    // about to be removed.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere.Path());
    K_Mesh3D mesh;
    mesh.ImportOBJ(modelFolder.Join("model.obj").c_str());
    std::filesystem::current_path(before);
    ASSERT_EQ(mesh.CountMaterials(), 2);
    EXPECT_EQ(mesh.Material(1)->name, "Real");
    // The map name is resolved against the MTL's folder and not against the current one.
    EXPECT_EQ(std::string(mesh.Material(1)->texturePath.Buffer()), modelFolder.Join("skin.png"));
    EXPECT_EQ(MaterialIDs(mesh), (std::vector<int32_t>{1}));

    // A model opened by its bare name finds its neighbours in the current folder, which is its own.
    std::filesystem::current_path(modelFolder.Path());
    // The path has no folder part here, so the search beside the model must still work when there
    // is no folder to take from it.
    K_Mesh3D bare;
    bare.ImportOBJ("model.obj");
    std::filesystem::current_path(before);
    ASSERT_EQ(bare.CountMaterials(), 2);
    EXPECT_EQ(bare.Material(1)->name, "Real");
}

// A model naming a pipe, a folder or a device as its material file reads on without them: a
// pipe opened for reading would wait for a writer for good, a device would never end.
TEST(KMesh3DObj, MaterialFilesThatAreNoRegularFilesAreSkipped)
{
    test::TempFolder folder;
    const std::string pipe = folder.Join("pipe.mtl");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // A folder can carry the extension of a material file, so the name alone does not show whether
    // it can be read.
    std::filesystem::create_directory(folder.Join("folder.mtl"));
    test::WriteFile(folder.Join("real.mtl"), "newmtl Real\n");
    // The real file comes last, so its material can be found only if the reader got past the three
    // others.
    test::WriteFile(folder.Join("model.obj"), kTriangle + "mtllib pipe.mtl\nmtllib folder.mtl\nmtllib /dev/zero\n"
                                                          "mtllib real.mtl\nusemtl Real\nf 1 2 3\n");
    // Must exist before the import, which would not return if it opened the pipe and nobody wrote
    // to it.
    test::PipeWatchdog watchdog({ pipe });
    K_Mesh3D mesh;
    mesh.ImportOBJ(folder.Join("model.obj").c_str());
    EXPECT_FALSE(watchdog.Rescued());
    // The default material and Real: the skipped names leave no empty entries, so Real has index
    // 1.
    ASSERT_EQ(mesh.CountMaterials(), 2);
    EXPECT_EQ(MaterialIDs(mesh), (std::vector<int32_t>{1}));
}
