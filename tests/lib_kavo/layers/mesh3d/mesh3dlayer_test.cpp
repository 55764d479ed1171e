// The 3D layer: its defaults, its block (with older documents reading the model file again), its
// model file, its channel table and gathering its materials' files.
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"

#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/mesh3d/k_face3d.h"
#include "lib_kavo/mesh3d/k_material3d.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Returns the text that Save produces, so a test can look up positions in it or hand it straight
// to ReadInto. Both helpers default to version 32, which keeps a round trip on one document
// version.
std::string Written(Mesh3DLayer& layer, int32_t version = 32)
{
    return test::WrittenText([&](QV_IoStream& stream) { layer.Save(stream); }, 0, version);
}

// Loads the text as a document of the given version and passes on Load's own result. The error
// text is copied out on success too, so a caller can also check that a good read left no message.
bool ReadInto(Mesh3DLayer& layer, const std::string& text, std::string& error, int32_t version = 32)
{
    QV_MemStream stream;
    test::FillStream(stream, text, version);
    bool ok = layer.Load(stream);
    error = stream.ErrorText().Buffer();
    return ok;
}

// The two models differ in their point count, three against four, so CountPoints alone tells which
// of them a layer holds.
const std::string kTriangleObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
const std::string kQuadObj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n";

// A block around the given lines of the layer's own section.
std::string BlockWith(const std::string& lines)
{
    // The closing brace is appended directly, so each line passed in has to bring its own newline;
    // without one the brace would land on the last value's line.
    return "{\n### mesh3d layer values\n" + lines + "}\n";
}

} // namespace

TEST(Mesh3DLayer, ANewLayerHasItsOwnDefaultsAndFixedFigureAnswers)
{
    KavoLayer plain;
    Mesh3DLayer layer;
    EXPECT_EQ(layer.LayerType(), LT_3D);
    // The expected value is taken from a plain layer with the bit of value 2 cleared, so base
    // flags of 7 would give 5. A change to the base default therefore doesn't break this check.
    EXPECT_EQ(layer.qualityFlags, plain.qualityFlags & ~2);
    EXPECT_EQ(layer.parentBone, -3);
    EXPECT_FALSE(layer.scaleCompensation);
    EXPECT_FLOAT_EQ(layer.fEdgeOffset, 0.05f);
    EXPECT_EQ(layer.fMaxDrawFaces, 10000);
    EXPECT_EQ(layer.fPickedFace, -1);
    EXPECT_EQ(layer.fSourceLayer, nullptr);
    EXPECT_TRUE(layer.fSourceMesh.IsEmpty());
    // A new mesh already owns one material, which the gathering test relies on when it uses
    // Material(0) without creating it.
    EXPECT_EQ(layer.fMesh.CountMaterials(), 1);
    EXPECT_EQ(layer.CountRenderItems(), 1);

    EXPECT_FALSE(layer.IsGorveLayer());
    EXPECT_EQ(layer.GetGorveActorGroup(0), nullptr);
    // Neither call may have an effect here: after selecting group 3 the layer still answers -1.
    layer.UpdateGorveParameters();
    layer.SetSelectedGorveActorGroup(3);
    EXPECT_EQ(layer.SelectedGorveActorGroup(), -1);
}

TEST(Mesh3DLayer, TheBlockIsWrittenInOrderAndReadsBack)
{
    Mesh3DLayer layer;
    layer.SetName("Teapot");
    layer.fEdgeOffset = 0.25f;
    layer.f3DOptions.fShadingMode = SHADING_HATCHED;
    layer.f3DOptions.fResetZ = true;
    layer.fMesh.AddPoint({0, 0, 0});
    layer.fMesh.AddPoint({1, 0, 0});
    layer.fMesh.AddPoint({0, 1, 0});
    layer.fMesh.AddFace(0, 1, 2);

    const std::string text = Written(layer);
    const size_t comment = text.find("### mesh3d layer values");
    const size_t model = text.find("external_model \"\"");
    const size_t options = text.find("3d_options");
    const size_t offset = text.find("edge_offset 0.25");
    // The search starts at the edge offset and includes the newline, so it finds the keyword at
    // the start of a line and not the word inside the section comment or an earlier value.
    const size_t mesh = text.find("\nmesh", offset);
    ASSERT_NE(comment, std::string::npos) << text;
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(text.rfind("{", 0), 0u) << "the block opens with its brace";
    EXPECT_LT(text.find("name"), comment) << "the generic values come first";
    EXPECT_LT(comment, model);
    // A keyword that isn't found gives npos, the largest size_t, so a missing model, options or
    // edge offset entry fails the comparison with the entry after it.
    EXPECT_LT(model, options);
    EXPECT_LT(options, offset);
    EXPECT_LT(offset, mesh);
    EXPECT_EQ(text.substr(text.size() - 2), "}\n");

    Mesh3DLayer read;
    std::string error;
    ASSERT_TRUE(ReadInto(read, text, error)) << error;
    EXPECT_STREQ(read.name.Buffer(), "Teapot");
    EXPECT_FLOAT_EQ(read.fEdgeOffset, 0.25f);
    EXPECT_EQ(read.f3DOptions.fShadingMode, SHADING_HATCHED);
    EXPECT_TRUE(read.f3DOptions.fResetZ);
    EXPECT_EQ(read.fMesh.CountPoints(), 3);
    EXPECT_EQ(read.fMesh.CountFaces(), 1);
    // Writing the read layer again must give the same text, which also covers written values that
    // have no check of their own above.
    EXPECT_EQ(Written(read), text);
}

// The stored mesh has three points and the model file four, so the count shows which one won.
// Version 19 ends with the file's 4 points and scale compensation off, although the block says
// true; version 20 keeps the stored 3 points and the flag.
TEST(Mesh3DLayer, OlderDocumentsReadTheModelFileAgainOverTheStoredMesh)
{
    test::TempFolder folder{"velmo_mesh3d_block"};
    const std::string path = folder.Join("quad.obj");
    test::WriteFile(path, kQuadObj);

    // The stored mesh: three points, no faces.
    const std::string meshText = "[\npoints 3\n0 0 0\n1 0 0\n0 1 0\n]\n";
    const std::string text = "{\nscale_compensation true\n### mesh3d layer values\nexternal_model \"" + path
                             + "\"\nmesh\n" + meshText + "}\n";
    struct Case {
        int32_t version;
        int32_t points;
        bool scaleCompensation;
    };
    for (const Case& c : {Case{19, 4, false}, Case{20, 3, true}}) {
        SCOPED_TRACE(c.version);
        Mesh3DLayer layer;
        std::string error;
        ASSERT_TRUE(ReadInto(layer, text, error, c.version)) << error;
        EXPECT_EQ(layer.fMesh.CountPoints(), c.points);
        EXPECT_EQ(layer.scaleCompensation, c.scaleCompensation);
    }
}

// The old keyword's value must be consumed without an error and without reaching the options. The
// edge offset behind it shows that reading carries on at the right place.
TEST(Mesh3DLayer, TheOldResetZKeywordIsReadAndDropped)
{
    Mesh3DLayer layer;
    std::string error;
    ASSERT_TRUE(ReadInto(layer, BlockWith("reset_z true\nedge_offset 0.5\n"), error)) << error;
    EXPECT_FALSE(layer.f3DOptions.fResetZ);
    EXPECT_FLOAT_EQ(layer.fEdgeOffset, 0.5f);
    EXPECT_TRUE(error.empty());
}

TEST(Mesh3DLayer, DamagedBlocksFailAtTheirOwnSites)
{
    struct Case {
        const char* what;
        std::string text;
        // A piece of the error message, not the whole of it. Where it ends in a dot, the dot keeps
        // a number from matching the start of a longer one.
        const char* expected;
    };
    // The numbers such as 859 are part of the message and name the failing site, so they are
    // unrelated to the line count of the short texts here. Only the unknown word reports a
    // position in the text: teapot stands on its second line.
    const Case cases[] = {
        {"no closing brace", "{\nedge_offset 0.5\n", "line 859."},
        {"model path missing", "{\nexternal_model", "line 873."},
        {"options broken", "{\n3d_options\n[\n3d_shading_mode x\n]\n}\n", "line 429."},
        {"options run out", "{\n3d_options\n", "line 417."},
        {"edge offset not a number", "{\nedge_offset abc\n}\n", "line 887."},
        {"reset_z not a flag", "{\nreset_z maybe\n}\n", "line 888."},
        // The mesh reader keeps its own first failure.
        {"mesh run out", "{\nmesh\n", "lib_kavo\\k_mesh3d, line"},
        {"unknown word", "{\nteapot 1\n}\n", "Unknown keyword: teapot at line 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mesh3DLayer layer;
        std::string error;
        EXPECT_FALSE(ReadInto(layer, c.text, error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        // The layer's own sites and the options' sites name the 3D layer's source.
        const std::string expected = c.expected;
        if (expected.rfind("line 8", 0) == 0 || expected.rfind("line 4", 0) == 0) {
            EXPECT_NE(error.find("..\\..\\..\\lib_kavo\\mesh3dlayer, " + expected), std::string::npos) << error;
        }
    }
}

TEST(Mesh3DLayer, OnlyALowerCaseObjExtensionReadsTheModelFile)
{
    test::TempFolder folder{"velmo_mesh3d_source"};
    test::WriteFile(folder.Join("tri.obj"), kTriangleObj);
    test::WriteFile(folder.Join("quad.OBJ"), kQuadObj);
    test::WriteFile(folder.Join("quad.txt"), kQuadObj);
    // A folder dressed as a model is never opened.
    std::filesystem::create_directories(folder.Join("folder.obj"));

    Mesh3DLayer layer;
    // The triangle has to be loaded first. With 3 points in place, a quad read by mistake below
    // would show up as 4.
    layer.SetSourceMesh(folder.Join("tri.obj").c_str());
    EXPECT_EQ(layer.fMesh.CountPoints(), 3);
    for (const char* name : {"quad.OBJ", "quad.txt", "folder.obj", "missing.obj"}) {
        SCOPED_TRACE(name);
        layer.SetSourceMesh(folder.Join(name).c_str());
        // The path is stored even when no model is read from it, so the source name and the mesh
        // can disagree afterwards.
        EXPECT_EQ(std::string(layer.SourceMesh().Buffer()), folder.Join(name));
        EXPECT_EQ(layer.fMesh.CountPoints(), 3) << "the old mesh stays";
    }
    // An empty path clears the source name but leaves the loaded mesh alone.
    layer.SetSourceMesh("");
    EXPECT_TRUE(layer.SourceMesh().IsEmpty());
    EXPECT_EQ(layer.fMesh.CountPoints(), 3);
}

TEST(Mesh3DLayer, TwoEmptyPlacesComeBeforeTheBaseChannels)
{
    Mesh3DLayer layer;
    KavoLayer& base = layer;
    EXPECT_EQ(layer.NumChannels(), 28);
    for (int32_t id : {0, 1}) {
        KavoLayerChannel info;
        // Stale values go in first, so the checks prove that GetChannelInfo overwrites the
        // caller's record instead of leaving it untouched.
        info.channelID = 99;
        info.name.Set("stale");
        layer.GetChannelInfo(id, info);
        EXPECT_EQ(info.channelID, 0);
        EXPECT_TRUE(info.name.IsEmpty());
        EXPECT_EQ(info.subChannelCount, 1);
        EXPECT_FALSE(info.selectionBased);
        EXPECT_EQ(layer.Channel(id, 0, nullptr), nullptr);
    }
    // From id 2 on, a channel is the base channel two places lower: 2 maps to 0, 10 to 8 and the
    // last one, 27, to 25.
    for (int32_t id : {2, 10, 27}) {
        SCOPED_TRACE(id);
        KavoLayerChannel own, inBase;
        layer.GetChannelInfo(id, own);
        // The qualified name calls the base class's own version; a plain virtual call through the
        // reference would end up in the 3D layer again and shift the id twice.
        base.KavoLayer::GetChannelInfo(id - 2, inBase);
        EXPECT_EQ(own.channelID, inBase.channelID);
        EXPECT_STREQ(own.name.Buffer(), inBase.name.Buffer());
        EXPECT_EQ(layer.Channel(id, 0, nullptr), base.KavoLayer::Channel(id - 2, 0, nullptr));
    }
    // Without this, the pointer comparison above could pass with null on both sides.
    EXPECT_NE(layer.Channel(2, 0, nullptr), nullptr);
}

TEST(Mesh3DLayer, GatheringCopiesMoviesAndImagesOfEveryMaterial)
{
    test::TempFolder media{"velmo_mesh3d_media"};
    test::TempFolder gathered{"velmo_mesh3d_gathered"};
    test::WriteFile(media.Join("water.avi"), "movie bytes");
    test::WriteFile(media.Join("wood.png"), "image bytes");
    test::WriteFile(media.Join("holes.png"), "mask bytes");

    Mesh3DLayer layer;
    layer.fMesh.Material(0)->texturePath = media.Join("water.avi").c_str();
    // This pointer is used again after another material is created and after gathering, so adding
    // a material must not move the earlier ones.
    K_Material3D* second = layer.fMesh.CreateNewMaterial("wood");
    second->texturePath = media.Join("wood.png").c_str();
    second->opacityPath = media.Join("holes.png").c_str();
    K_Material3D* missing = layer.fMesh.CreateNewMaterial("gone");
    missing->texturePath = media.Join("gone.png").c_str();

    // Gathering sorts by kind, the .avi into Movies and the .png files into Images, and rewrites
    // each copied file's path relative to the target folder. The opacity path is handled like the
    // texture path.
    layer.GatherMedia(gathered.Path().c_str());
    EXPECT_STREQ(layer.fMesh.Material(0)->texturePath.Buffer(), "Movies/water.avi");
    EXPECT_EQ(test::ReadFile(gathered.Join("Movies/water.avi")), "movie bytes");
    EXPECT_STREQ(second->texturePath.Buffer(), "Images/wood.png");
    EXPECT_STREQ(second->opacityPath.Buffer(), "Images/holes.png");
    EXPECT_EQ(test::ReadFile(gathered.Join("Images/holes.png")), "mask bytes");
    EXPECT_EQ(std::string(missing->texturePath.Buffer()), media.Join("gone.png")) << "a missing file keeps its path";
}
