// The model block: its written form, reading it back, the older versions and every read failure.
#include "lib_kavo/mesh3d/k_mesh3d.h"

#include "lib_kavo/mesh3d/k_edge3d.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/lib_kavo/mesh3d/mesh3d_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

// Returns the text that Save writes for the mesh, so a test can compare a whole block as one
// string. The default version matches ReadBlock's, so a written block can be read straight back.
std::string Block(const K_Mesh3D& mesh, int32_t version = 32)
{
    return test::WrittenText([&mesh](QV_IoStream& stream) { mesh.Save(stream); }, 0, version);
}

// Reads into the mesh it is given, so a caller can put something in it first and see what Load
// does with it. The error text is copied out because the stream ends with this call.
bool ReadBlock(K_Mesh3D& mesh, const std::string& text, std::string& error, int32_t version = 32)
{
    QV_MemStream stream;
    test::FillStream(stream, text, version);
    bool ok = mesh.Load(stream);
    error = stream.ErrorText().Buffer();
    return ok;
}

// Gives the channels as one tuple of ints in r, g, b, a order, so a single EXPECT_EQ compares and
// prints them together.
std::tuple<int, int, int, int> Channels(const rgb_color& c)
{
    return {c.r, c.g, c.b, c.a};
}

// Two triangles and a quad over four points, two materials with maps, one named with a quote.
void BuildModel(K_Mesh3D& mesh)
{
    // The fractions here and below are sums of powers of two, so they are exact as floats and the
    // expected text needs no rounding.
    test::AddPoints(mesh, {{0, 0, 0}, {1.5f, 0, -2}, {0, 1, 0.25f}, {1, 1, 0}});
    mesh.AddNormal(QV_Vector3(0, 0, 1));
    mesh.AddNormal(QV_Vector3(0, 1, 0));
    mesh.AddTexturePoint(QV_Vector2(0.25f, 0.75f));
    // The defaults must be set before CreateNewMaterial, which copies material 0: the second
    // material line shows the same 10 20 30 255, and 1 2 3 128 for its edges.
    mesh.SetDefaultColor(rgb_color{10, 20, 30, 255});
    mesh.SetDefaultEdgeColor(rgb_color{1, 2, 3, 128});
    mesh.SetDefaultEdgeWidth(0.5f);
    mesh.SetClockwise(true);
    K_Material3D* skin = mesh.CreateNewMaterial("Sk\"in");
    skin->selected = true;
    skin->drawEdges = false;
    skin->edgeWidth = 0.03125f;
    skin->texturePath = "/models/skin.png";
    skin->opacityPath = "/models/skin mask.mov";
    K_Face3D* face = test::FaceOf({0, 1, 2}, 1);
    face->SetNormalIndex(1, 1);
    face->SetTextureIndex(2, 0);
    mesh.AppendFace(face);
    mesh.AppendFace(test::FaceOf({3, 2, 1, 0}, -1));
}

} // namespace

TEST(KMesh3DRecords, TheBlockIsWrittenWithCountedListsOneTabDeeper)
{
    K_Mesh3D mesh;
    BuildModel(mesh);
    // A material line holds name, selected, colour, drawEdges, edge colour, edge width, texture
    // path and opacity path. A face line holds the corner count, four point, four normal and four
    // texture indices, then the material index; a triangle has -1 in its fourth slots.
    const std::string expected =
        "[\n"
        "\tdefault_color 10 20 30 255\n"
        "\tedge_color 1 2 3 128\n"
        "\tedge_width 0.5\n"
        "\tclockwise true\n"
        "\tpoints 4\n"
        "\t\t0 0 0\n"
        "\t\t1.5 0 -2\n"
        "\t\t0 1 0.25\n"
        "\t\t1 1 0\n"
        "\tnormals 2\n"
        "\t\t0 0 1\n"
        "\t\t0 1 0\n"
        "\ttexture_points 1\n"
        "\t\t0.25 0.75\n"
        "\tmaterials 2\n"
        "\t\t\"\" false 10 20 30 255 true 1 2 3 128 0.5 \"\" \"\"\n"
        "\t\t\"Sk'in\" true 10 20 30 255 false 1 2 3 128 0.03125 \"/models/skin.png\" \"/models/skin mask.mov\"\n"
        "\tfaces 2\n"
        "\t\t3 0 1 2 -1 0 1 2 -1 0 1 0 -1 1\n"
        "\t\t4 3 2 1 0 3 2 1 0 3 2 1 0 -1\n"
        "]\n";
    EXPECT_EQ(Block(mesh), expected);
}

TEST(KMesh3DRecords, AWrittenBlockReadsBackToTheSameModel)
{
    K_Mesh3D mesh;
    BuildModel(mesh);
    const std::string written = Block(mesh);
    K_Mesh3D read;
    std::string error;
    ASSERT_TRUE(ReadBlock(read, written, error)) << error;
    // Writing the read model again compares the whole block at once, so a value lost or shifted on
    // reading shows up without a check of its own.
    EXPECT_EQ(Block(read), written);
    EXPECT_EQ(read.Material(1)->name, "Sk'in") << "a quote inside a quoted text comes back as an apostrophe";
    EXPECT_EQ(read.Material(1)->opacityPath, "/models/skin mask.mov");
    EXPECT_TRUE(read.Clockwise());
    // Edges are rebuilt on reading.
    EXPECT_EQ(read.CountEdges(), 5);
    // The triangle gives edges 0-1, 1-2 and 0-2; the quad shares the first two and adds 2-3 and
    // 0-3, which makes five. The list is ordered by low index, so it starts at point 0.
    EXPECT_EQ(read.Edge(0)->lowPoint, 0);
}

TEST(KMesh3DRecords, MaterialZeroTakesTheThreeDefaultKeywordsWhateverTheMaterialsSay)
{
    struct Case {
        const char* block;
        std::tuple<int, int, int, int> color, edgeColor;
        float width;
        int32_t materials;
    };
    // A keyword that is absent leaves the built-in value, not one from the materials. In the last
    // row default_color follows the list and still reaches material 0, while the nines of record
    // "a" do not survive as its edge colour or width.
    const Case cases[] = {
        {"[ default_color 1 2 3 4 edge_color 5 6 7 8 edge_width 0.25 points 0 faces 0 ]", {1, 2, 3, 4}, {5, 6, 7, 8},
         0.25f, 1},
        {"[ edge_color 5 6 7 8 ]", {255, 255, 255, 255}, {5, 6, 7, 8}, 0.0041152262f, 1},
        {"[ # nothing but a comment\n ]", {255, 255, 255, 255}, {0, 0, 0, 255}, 0.0041152262f, 1},
        {"[ materials 2 \"a\" false 9 9 9 9 false 9 9 9 9 9 \"\" \"\" \"b\" false 9 9 9 9 false 9 9 9 9 9 \"\" \"\" "
         "default_color 1 2 3 4 ]",
         {1, 2, 3, 4}, {0, 0, 0, 255}, 0.0041152262f, 2},
    };
    for (const Case& c : cases) {
        K_Mesh3D mesh;
        // The extra material must be gone after the read: the mesh holds two materials here, yet
        // the first three rows expect one.
        mesh.CreateNewMaterial("old");
        std::string error;
        ASSERT_TRUE(ReadBlock(mesh, c.block, error)) << c.block << ": " << error;
        ASSERT_EQ(mesh.CountMaterials(), c.materials) << c.block;
        EXPECT_EQ(Channels(mesh.DefaultColor()), c.color) << c.block;
        EXPECT_EQ(Channels(mesh.DefaultEdgeColor()), c.edgeColor) << c.block;
        EXPECT_FLOAT_EQ(mesh.DefaultEdgeWidth(), c.width) << c.block;
    }
}

TEST(KMesh3DRecords, OlderVersionsReadTheirShorterRecords)
{
    const std::string points = "points 3 0 0 0 1 0 0 0 1 0 ";
    {
        // Before 19: no normal indices, materials counted from the default one, normals rebuilt.
        K_Mesh3D mesh;
        std::string error;
        // This face record is the count, four points, four texture indices and the material. Its
        // material 0 becomes matID 1, because the old numbering left out the default material.
        ASSERT_TRUE(ReadBlock(mesh, "[ " + points +
                                        "materials 2 \"\" 1 2 3 4 \"\" \"Skin\" 10 20 30 255 \"tex.png\" "
                                        "faces 1 3 0 1 2 -1 -1 -1 -1 -1 0 ]",
                              error, 18))
            << error;
        ASSERT_EQ(mesh.CountFaces(), 1);
        EXPECT_EQ(mesh.Face(0)->matID, 1);
        // Rebuilt normals are stored one per point, so each corner's normal index equals its point
        // index.
        EXPECT_EQ(test::Normals(*mesh.Face(0)), (std::array<int32_t, 4>{0, 1, 2, -1}));
        EXPECT_EQ(mesh.CountNormals(), 3);
        ASSERT_EQ(mesh.CountMaterials(), 2);
        EXPECT_EQ(mesh.Material(1)->name, "Skin");
        EXPECT_EQ(Channels(mesh.Material(1)->color), std::make_tuple(10, 20, 30, 255));
        EXPECT_EQ(mesh.Material(1)->texturePath, "tex.png");
        // The old material record has only name, colour and texture path, so drawEdges keeps its
        // starting value.
        EXPECT_TRUE(mesh.Material(1)->drawEdges);
    }
    {
        // 19 keeps the material index; read normals stay.
        K_Mesh3D mesh;
        std::string error;
        ASSERT_TRUE(ReadBlock(mesh, "[ " + points + "normals 1 0 0 5 faces 1 3 0 1 2 -1 -1 -1 -1 -1 0 ]", error, 19))
            << error;
        EXPECT_EQ(mesh.Face(0)->matID, 0);
        EXPECT_EQ(mesh.CountNormals(), 1);
        // A length of 5 shows that the read normal was neither normalised nor rebuilt.
        EXPECT_EQ(mesh.Normal(0).z, 5);
    }
    {
        // From 20 nothing is rebuilt: a model without normals keeps none.
        K_Mesh3D mesh;
        std::string error;
        // The face record now has four normal indices between the points and the texture indices.
        // The sevens name no normal in this model and are still kept as read.
        ASSERT_TRUE(ReadBlock(mesh, "[ " + points + "faces 1 3 0 1 2 -1 7 7 7 7 -1 -1 -1 -1 0 ]", error, 20)) << error;
        EXPECT_EQ(mesh.CountNormals(), 0);
        EXPECT_EQ(test::Normals(*mesh.Face(0)), (std::array<int32_t, 4>{7, 7, 7, 7}));
    }
    {
        // The largest material index of an old face does not overflow.
        K_Mesh3D mesh;
        std::string error;
        // Version 18 adds one to the index, which has no room above 2147483647, so the value stays
        // at that limit. The face also names points the block does not have.
        ASSERT_TRUE(ReadBlock(mesh, "[ faces 1 3 0 1 2 -1 -1 -1 -1 -1 2147483647 ]", error, 18)) << error;
        EXPECT_EQ(mesh.Face(0)->matID, 2147483647);
    }
}

TEST(KMesh3DRecords, EveryFailingReadNamesItsSiteAndKeepsMaterialZero)
{
    struct Case {
        const char* block;
        int32_t line;
        int32_t site;
    };
    const Case cases[] = {
        {"[ points 0", 1, 408},
        {"[\ndefault_color 1 2 x", 2, 420},
        {"[ edge_color 1 2 3 ]", 1, 421},
        {"[ edge_width ]", 1, 422},
        {"[ clockwise maybe ]", 1, 423},
        {"[ points -1 ]", 1, 427},
        {"[ points 2 1 2 3\n4 5 ]", 2, 431},
        {"[ normals x ]", 1, 439},
        {"[ normals 1 1 x 2 ]", 1, 443},
        {"[ texture_points ]", 1, 452},
        {"[ texture_points 1 0.5 ]", 1, 456},
        {"[ materials -3 ]", 1, 464},
        {"[ materials 1 \"a\" true 1 2 3 4 true 1 2 3 4 0.5 \"\" ]", 1, 470},
        {"[ faces x ]", 1, 477},
        {"[ faces 1 3 0 1 2 -1 -1 -1 -1 -1 -1 -1 -1 x ]", 1, 483},
        {"[ faces 1 5 0 1 2 -1 -1 -1 -1 -1 -1 -1 -1 -1 0 ]", 1, 483},
        // Counts that the rest of the text cannot hold are refused before anything is allocated.
        {"[ points 2000000000 1 2 3 ]", 1, 427},
        {"[ faces 2 3 0 1 2 -1 -1 -1 -1 -1 -1 -1 -1 -1 0 ]", 1, 477},
        {"[ materials 100000 ]", 1, 464},
    };
    for (const Case& c : cases) {
        K_Mesh3D mesh;
        std::string error;
        EXPECT_FALSE(ReadBlock(mesh, c.block, error)) << c.block;
        EXPECT_EQ(error, test::ReadError("k_mesh3d", c.line, c.site)) << c.block;
        EXPECT_EQ(mesh.CountMaterials(), 1) << c.block;
        // The text is not looked at; the half-read mesh only has to get through a write.
        Block(mesh);
    }
    K_Mesh3D mesh;
    std::string error;
    EXPECT_FALSE(ReadBlock(mesh, "[ points 1 1 2 3\n\ncolour 1 ]", error));
    EXPECT_EQ(error, "Unknown keyword: colour at line 3");
    EXPECT_EQ(mesh.CountPoints(), 1) << "what was read stays";
    ASSERT_EQ(mesh.CountMaterials(), 1);
}
