// OBJ and MTL files cut short, with absurd numbers and indices, random edits and binary data. The
// readers load what they can and never fail: every face they keep names only what the lists
// hold, material 0 stays, and the model can be used afterwards.
#include "lib_kavo/mesh3d/k_mesh3d.h"

#include "tests/lib_kavo/mesh3d/mesh3d_fixtures.h"
#include "tests/lib_kavo/record_corruptions.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// The faces cover the index forms: full triples, relative indices with no texture, and bare
// points. With five points read, -5, -4 and -1 mean the first, second and fifth. The last face has
// five corners, more than one face can hold, so it is split.
const std::string kModel =
    "# a cube corner\n"
    "mtllib parts.mtl\n"
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\n"
    "vt 0 0\nvt 1 0\nvt 1 1\n"
    "vn 0 0 1\nvn 0 1 0\n"
    "g side\nusemtl Red\n"
    "f 1/1/1 2/2/1 3/3/1 4/1/1\n"
    "usemtl Blue\n"
    "f -5//2 -4//2 -1//2\n"
    "f 1 2 3 4 5\n";

// The second map name contains a blank, so a reader has to take the rest of the line as the name.
const std::string kMaterials =
    "newmtl Red\nKd 1 0 0\nmap_Kd red.png\n"
    "newmtl Blue\nKd 0 0 1\nmap_D blue mask.png\n";

// Whatever was read, the model can be trusted and used.
::testing::AssertionResult ModelIsSound(K_Mesh3D& mesh)
{
    if (mesh.CountMaterials() < 1)
        return ::testing::AssertionFailure() << "no material 0";
    for (int32_t j = 0; j < mesh.CountFaces(); ++j) {
        const K_Face3D& face = *mesh.Face(j);
        // A matID of -1 passes, as it marks a face without a material; only the upper bound is
        // tested.
        if (face.numP < 3 || face.numP > 4 || face.matID >= mesh.CountMaterials())
            return ::testing::AssertionFailure() << "face " << j << " of " << face.numP << " corners";
        for (int32_t k = 0; k < face.numP; ++k) {
            // Texture and normal indices may be negative down to -2, the value of an absent entry,
            // while a point index must always name a point.
            int32_t p = face.PointIndex(k), t = face.TextureIndex(k), n = face.NormalIndex(k);
            if (p < 0 || p >= mesh.CountPoints() || t < -2 || t >= mesh.CountTexturePoints() || n < -2
                || n >= mesh.CountNormals())
                return ::testing::AssertionFailure() << "face " << j << " corner " << k << ": " << p << "/" << t
                                                     << "/" << n;
        }
    }
    // The bounds are checked before this because the rebuilds follow the faces' indices into the
    // lists. These calls change the mesh, so a caller must not compare its contents with the file
    // afterwards.
    mesh.RebuildEdgeList();
    mesh.RebuildNormals(true);
    mesh.ScaleToRadius(1);
    test::WrittenText([&mesh](QV_IoStream& stream) { mesh.Save(stream); });
    return ::testing::AssertionSuccess();
}

// One of the two files is damaged and the other stays intact, so a broken material file is still
// reached through a good model. Both are written anew for each corruption, and the first unsound
// model ends the run with the damaged text in the message.
void ExpectEveryCorruptionLoadsSoundly(const std::vector<test::Corruption>& corruptions, bool ofTheModel)
{
    test::TempFolder folder;
    const std::string model = folder.Join("model.obj");
    // The name must match the mtllib line of kModel, or the material reader would not be reached.
    const std::string materials = folder.Join("parts.mtl");
    for (const test::Corruption& corruption : corruptions) {
        test::WriteFile(model, ofTheModel ? corruption.text : kModel);
        test::WriteFile(materials, ofTheModel ? kMaterials : corruption.text);
        K_Mesh3D mesh;
        mesh.ImportOBJ(model.c_str());
        ASSERT_TRUE(ModelIsSound(mesh)) << corruption.what << ":\n" << test::Printable(corruption.text);
    }
}

} // namespace

// Gives the corruption tests their baseline. The quad, the triangle and the five-corner face,
// which splits in two, make 4 faces; Red and Blue after the default material make 3 materials.
TEST(HostileObjFiles, TheIntactFixtureReadsWhole)
{
    test::TempFolder folder;
    test::WriteFile(folder.Join("model.obj"), kModel);
    test::WriteFile(folder.Join("parts.mtl"), kMaterials);
    K_Mesh3D mesh;
    mesh.ImportOBJ(folder.Join("model.obj").c_str());
    EXPECT_EQ(mesh.CountPoints(), 5);
    EXPECT_EQ(mesh.CountFaces(), 4);
    EXPECT_EQ(mesh.CountMaterials(), 3);
    EXPECT_TRUE(ModelIsSound(mesh));
}

TEST(HostileObjFiles, CorruptedModelsLoadWhatTheyCan)
{
    ExpectEveryCorruptionLoadsSoundly(test::Corruptions(kModel, 431, 800, 120, 400), true);
}

TEST(HostileObjFiles, CorruptedMaterialFilesLoadWhatTheyCan)
{
    ExpectEveryCorruptionLoadsSoundly(test::Corruptions(kMaterials, 432, 400, 60, 300), false);
}

TEST(HostileObjFiles, BinaryDataAndHugeIndicesLoadWhatTheyCan)
{
    // The standard fixes the sequence of mt19937 for a given seed, so a failing input comes back
    // on the next run.
    std::mt19937 random(4343);
    std::vector<test::Corruption> inputs;
    for (int i = 0; i < 40; ++i) {
        // Lengths run from 1 to 3000, so the string is never empty.
        std::string bytes(1 + random() % 3000, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        inputs.push_back({"random bytes " + std::to_string(i), bytes, 32});
        // Binary data among real lines, as in a file damaged in place.
        inputs.push_back({"model with random bytes " + std::to_string(i),
                          kModel.substr(0, kModel.size() / 2) + bytes + "\n" + kModel, 32});
    }
    // Three points, one texture point and one normal: index 1 is valid in each list, while 2 is
    // already too high for textures and normals.
    const std::string points = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n";
    // The faces go to the limits of 32 bits and beyond, use 0, count back past the start of a list
    // (-2 with one normal), leave out parts between slashes, repeat a point, or give a keyword
    // with nothing after it.
    for (const char* face : {"f 2147483647 1 2", "f -2147483648 1 2", "f 99999999999999999999 1 2",
                             "f -99999999999999999999 -1 -2", "f 1/-2147483648/1 2 3", "f 1/1/2147483647 2 3",
                             "f 1/1/-2 2 3", "f 0/0/0 1 2", "f /1/1 2 3", "f 1// 2// 3//", "f 1/ 2/ 3/", "f - - -",
                             "f 1 2 3 -", "f 1 1 1 1 1 1 1 1 1 1 1 1 1", "usemtl\nf 1 2 3", "f\n", "v\nvt\nvn\nf 1"}) {
        inputs.push_back({face, points + face + "\n", 32});
    }
    // The corners run 1, 2, 3, 1 and so on. Split around the first corner into quads, each taking
    // two more corners, 20000 of them would come to 9999 faces.
    inputs.push_back({"a face of many corners", points + "f" + [] {
        std::string corners;
        for (int i = 0; i < 20000; ++i)
            corners += " " + std::to_string(1 + i % 3) + "/1/1";
        return corners;
    }() + "\n", 32});
    // The comment line alone is over 1048576 characters long. The check asks for a sound model,
    // not for the face after it to be present.
    inputs.push_back({"a line of a megabyte", points + "# " + std::string(1 << 20, 'y') + "\nf 1 2 3\n", 32});
    ExpectEveryCorruptionLoadsSoundly(inputs, true);
}
