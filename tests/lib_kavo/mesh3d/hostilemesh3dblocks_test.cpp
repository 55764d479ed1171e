// Model blocks read back cut, with absurd numbers, broken brackets and random edits. Each read ends
// with true or false, leaves a failure text when false, keeps material 0, and the model it leaves
// can be used: written again, its normals and edges rebuilt, scaled and edited.
#include "lib_kavo/mesh3d/k_mesh3d.h"

#include "tests/lib_kavo/mesh3d/mesh3d_fixtures.h"
#include "tests/lib_kavo/record_corruptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Points, normals, texture points, materials and faces all have entries, and the faces include
// both triangles and a quad, so damage to the written text can strike each kind of data.
std::unique_ptr<K_Mesh3D> Fixture()
{
    auto mesh = std::make_unique<K_Mesh3D>();
    test::AddPoints(*mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.5f}});
    mesh->AddNormal(QV_Vector3(0, 0, 1));
    mesh->AddTexturePoint(QV_Vector2(0.5f, 0.25f));
    mesh->CreateNewMaterial("Skin")->texturePath = "skin.png";
    mesh->AddFace(0, 1, 2);
    mesh->AddFace(0, 1, 2, 3);
    mesh->AppendFace(test::FaceOf({3, 2, 1}, 0));
    return mesh;
}

// Saving comes first so that the writer meets the model just as the read left it. Removing point 0
// and material 0 then changes what the remaining indices refer to, which is why the edges and
// normals are rebuilt a second time.
void UseMesh(K_Mesh3D& mesh)
{
    ASSERT_GE(mesh.CountMaterials(), 1);
    test::WrittenText([&mesh](QV_IoStream& stream) { mesh.Save(stream); });
    mesh.RebuildEdgeList();
    mesh.RebuildNormals(true);
    mesh.ScaleToRadius(1);
    mesh.RemovePoint(0);
    mesh.RemoveMaterial(0);
    // A block that was cut may have left fewer than three points, so these indices can lie outside
    // the list, and the call has to cope with that.
    mesh.AddFace(0, 1, 2);
    mesh.RebuildEdgeList();
    mesh.RebuildNormals(true);
    // Removing material 0 must still leave one material behind.
    ASSERT_GE(mesh.CountMaterials(), 1);
}

test::HostileReader<K_Mesh3D> MeshReader()
{
    return {[] { return std::make_unique<K_Mesh3D>(); },
            [](K_Mesh3D& mesh, QV_IoStream& stream) {
                bool read = mesh.Load(stream);
                // Checked before the result is returned, so a read that fails must keep a material
                // as well.
                EXPECT_GE(mesh.CountMaterials(), 1);
                return read;
            },
            UseMesh, true};
}

// The text comes from the model's own writer, so the corruptions start from a block in the format
// that Save produces.
std::string Block(const K_Mesh3D& mesh)
{
    return test::WrittenText([&mesh](QV_IoStream& stream) { mesh.Save(stream); }, 1);
}

} // namespace

TEST(HostileMesh3DBlocks, CorruptedBlocksEndCleanly)
{
    const std::string block = Block(*Fixture());
    test::ExpectEveryCorruptionReadsCleanly(MeshReader(), block, test::Corruptions(block, 43));
}

TEST(HostileMesh3DBlocks, CorruptedBlocksThroughAFileEndCleanly)
{
    test::TempFolder folder;
    const std::string path = folder.Join("model.txt");
    std::unique_ptr<K_Mesh3D> original = Fixture();
    const std::string text = test::WrittenToFile(path, [&original](QV_IoStream& stream) { original->Save(stream); });
    // Corruptions are made from this text, so it must hold CR LF pairs for them to damage. Without
    // the check the test could carry on with other line ends unnoticed.
    ASSERT_NE(text.find("\r\n"), std::string::npos);
    test::ExpectEveryCorruptionReadsCleanlyFromAFile(
        path, test::Corruptions(text, 4343, 300, 40, 150), true, [](QV_IoStream& stream) {
            K_Mesh3D mesh;
            bool read = mesh.Load(stream);
            EXPECT_GE(mesh.CountMaterials(), 1);
            // On this path a model is put to use only after a successful read; a failed one just
            // has to keep its material.
            if (read)
                UseMesh(mesh);
            return read;
        });
}
