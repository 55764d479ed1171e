// The vector layer's block and its defaults: what is written reads back, older documents take the
// gap-filling preference, and damaged blocks fail at their own sites.
#include "lib_kavo/layers/vector/meshlayer.h"

#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/lib_kavo/vector_fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Saving and reading default to the same document version, so a plain round trip takes no
// version-dependent path by accident.
std::string Written(MeshLayer& layer, int32_t version = 32)
{
    return test::WrittenText([&](QV_IoStream& stream) { layer.Save(stream); }, 0, version);
}

// The layer read from the text, and the stream's error text.
bool ReadInto(MeshLayer& layer, const std::string& text, std::string& error, int32_t version = 32)
{
    // The error text is copied into the caller's string before the stream goes out of scope, and
    // it is set on success too, so a failing assertion can print it.
    QV_MemStream stream;
    test::FillStream(stream, text, version);
    bool ok = layer.Load(stream);
    error = stream.ErrorText().Buffer();
    return ok;
}

// A restorer of the two preferences the constructor reads.
class MeshLayerBlockTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        KavoGlobals::GapFilling = fGapFilling;
        KavoGlobals::ConstructionCurvesOn = fConstructionCurves;
    }
    // These initialisers run when the fixture is constructed, before the test body changes either
    // preference, so TearDown can hand the original values on to later tests.
    bool fGapFilling = KavoGlobals::GapFilling;
    bool fConstructionCurves = KavoGlobals::ConstructionCurvesOn;
};

} // namespace

TEST_F(MeshLayerBlockTest, ANewVectorLayerStartsWithItsOwnDefaults)
{
    // The constructor reads the preference, so it has to be set before the layer is made. Changing
    // it afterwards would not show in the layer.
    KavoGlobals::ConstructionCurvesOn = true;
    MeshLayer shown;
    EXPECT_EQ(shown.parentBone, -1);
    EXPECT_NE(shown.qualityFlags & 2, 0);
    KavoGlobals::ConstructionCurvesOn = false;
    MeshLayer hidden;
    EXPECT_EQ(hidden.qualityFlags & 2, 0);
    EXPECT_EQ(hidden.qualityFlags | 2, shown.qualityFlags) << "only the construction-curve bit differs";

    EXPECT_FLOAT_EQ(shown.fNoiseAmp, 0.012345679f);
    EXPECT_FLOAT_EQ(shown.fNoiseScale, 0.09876543f);
    EXPECT_EQ(shown.fExtraLines, 5);
    EXPECT_TRUE(shown.fExtraSketchy);
    EXPECT_FALSE(shown.fNoisyShapes || shown.fNoisyLines || shown.fAnimatedNoise || shown.fExcludeLinesFromMask);
    EXPECT_EQ(shown.f3DMode, VECTOR3D_NONE);
    EXPECT_EQ(shown.LayerType(), LT_VECTOR);

    // The 3D options are a 3D layer's but for two fields.
    Mesh3DLayer model;
    // The expected options are taken from a real 3D layer and then changed in two fields, so the
    // test follows any change to the 3D layer's other defaults. The two checks before the change
    // show that those fields do differ between the layer types.
    Mesh3DOptions expected = model.f3DOptions;
    EXPECT_FLOAT_EQ(expected.fCreaseAngle, 0.5235988f);
    EXPECT_TRUE(expected.fBackfaceRemoval);
    expected.fCreaseAngle = 1.0471976f;
    expected.fBackfaceRemoval = false;
    const Mesh3DOptions& actual = shown.f3DOptions;
    EXPECT_EQ(actual.fShadingMode, expected.fShadingMode);
    EXPECT_EQ(actual.fShadingDensity, expected.fShadingDensity);
    // Packing turns the colour into one value, so a single comparison covers its components.
    EXPECT_EQ(PackColor(actual.fShadingColor), PackColor(expected.fShadingColor));
    EXPECT_EQ(actual.fSilhouetteEdges, expected.fSilhouetteEdges);
    EXPECT_EQ(actual.fMaterialEdges, expected.fMaterialEdges);
    EXPECT_EQ(actual.fCreaseEdges, expected.fCreaseEdges);
    EXPECT_FLOAT_EQ(actual.fCreaseAngle, expected.fCreaseAngle);
    EXPECT_EQ(actual.fEdgeExtension, expected.fEdgeExtension);
    EXPECT_EQ(actual.fBackfaceRemoval, expected.fBackfaceRemoval);
    EXPECT_EQ(actual.fResetZ, expected.fResetZ);
}

TEST_F(MeshLayerBlockTest, EveryOptionTheTexturesThe3DOptionsAndTheMeshReadBack)
{
    MeshLayer layer;
    layer.SetName("drawing");
    // The switches and numbers are moved away from the constructor's defaults, such as 5 extra
    // lines to 9 and the sketchy flag from true to false. A keyword that was not written or not
    // read would leave the default in the copy and fail the comparison.
    layer.fNoisyShapes = true;
    layer.fNoisyLines = true;
    layer.fAnimatedNoise = true;
    layer.fExtraSketchy = false;
    layer.fNoiseAmp = 0.25f;
    layer.fNoiseScale = 0.5f;
    layer.fExtraLines = 9;
    // The copy is constructed with the preference itself, so the opposite value can only reach it
    // through the saved text.
    layer.fGapFilling = !KavoGlobals::GapFilling;
    layer.fExcludeLinesFromMask = true;
    layer.f3DMode = VECTOR3D_LATHE;
    // The space in the file name checks that the whole path is read back and not just its first
    // word.
    layer.fFillTexture = "/textures/paper fill.png";
    layer.fLineTexture = "/textures/chalk.png";
    layer.f3DOptions.fShadingMode = SHADING_HATCHED;
    layer.f3DOptions.fShadingDensity = 70;
    layer.f3DOptions.fShadingColor = rgb_color{1, 2, 3, 4};
    layer.f3DOptions.fSilhouetteEdges = false;
    layer.f3DOptions.fMaterialEdges = false;
    layer.f3DOptions.fCreaseEdges = false;
    layer.f3DOptions.fCreaseAngle = 0.75f;
    layer.f3DOptions.fEdgeExtension = 0.125f;
    layer.f3DOptions.fBackfaceRemoval = true;
    layer.f3DOptions.fResetZ = true;
    test::ShapeOver(layer.fMesh, test::Square(layer.fMesh, 0.0f, 0.0f, 1.0f), true);

    std::string text = Written(layer);
    MeshLayer copy;
    std::string error;
    ASSERT_TRUE(ReadInto(copy, text, error)) << error;
    EXPECT_EQ(std::string(copy.name.Buffer()), "drawing");
    EXPECT_TRUE(copy.fNoisyShapes && copy.fNoisyLines && copy.fAnimatedNoise && copy.fExcludeLinesFromMask);
    EXPECT_FALSE(copy.fExtraSketchy);
    // Values such as 0.25, 0.5, 0.75 and 0.125 are exact in binary, so they can be compared for
    // equality after a trip through text.
    EXPECT_EQ(copy.fNoiseAmp, 0.25f);
    EXPECT_EQ(copy.fNoiseScale, 0.5f);
    EXPECT_EQ(copy.fExtraLines, 9);
    EXPECT_EQ(copy.fGapFilling, layer.fGapFilling);
    EXPECT_EQ(copy.f3DMode, VECTOR3D_LATHE);
    EXPECT_EQ(std::string(copy.fFillTexture.Buffer()), "/textures/paper fill.png");
    EXPECT_EQ(std::string(copy.fLineTexture.Buffer()), "/textures/chalk.png");
    const Mesh3DOptions& options = copy.f3DOptions;
    EXPECT_EQ(options.fShadingMode, SHADING_HATCHED);
    EXPECT_EQ(options.fShadingDensity, 70);
    EXPECT_EQ(PackColor(options.fShadingColor), PackColor(rgb_color{1, 2, 3, 4}));
    EXPECT_FALSE(options.fSilhouetteEdges || options.fMaterialEdges || options.fCreaseEdges);
    EXPECT_EQ(options.fCreaseAngle, 0.75f);
    EXPECT_EQ(options.fEdgeExtension, 0.125f);
    EXPECT_TRUE(options.fBackfaceRemoval && options.fResetZ);
    ASSERT_EQ(copy.fMesh.GetNumPoints(), 4);
    EXPECT_EQ(copy.fMesh.GetNumCurves(), 1);
    EXPECT_EQ(copy.fMesh.GetNumShapes(), 1);
    EXPECT_FLOAT_EQ(copy.fMesh.GetPoint(2)->fAnimPos.GetValue(0).x, 1.0f);
    // Comparing the texts also covers written values that have no check of their own above.
    EXPECT_EQ(Written(copy), text) << "a second round gives the same text";

    // Reading again starts from an empty mesh instead of adding to it.
    ASSERT_TRUE(ReadInto(copy, text, error)) << error;
    // The text holds four points, so appending to the existing mesh would give eight.
    EXPECT_EQ(copy.fMesh.GetNumPoints(), 4);
}

TEST_F(MeshLayerBlockTest, GapFillingOfOlderDocumentsComesFromThePreference)
{
    // The block has no gap_filling keyword, so the value after reading can only come from the
    // constructor or from the preference at the time of reading.
    const std::string text = "{\nname \"old\"\nnoisy_lines true\n}\n";

    for (bool preference : {true, false}) {
        // The preference is flipped between construction and reading to tell the two sources
        // apart. With preference true the layer is built with false; reading as version 13 must
        // change it to true, while reading as version 14 must leave it false.
        KavoGlobals::GapFilling = !preference;
        MeshLayer layer;
        KavoGlobals::GapFilling = preference;
        std::string error;
        ASSERT_TRUE(ReadInto(layer, text, error, 13)) << error;
        EXPECT_EQ(layer.fGapFilling, preference) << "version 13";
        KavoGlobals::GapFilling = !preference;
        MeshLayer current;
        KavoGlobals::GapFilling = preference;
        ASSERT_TRUE(ReadInto(current, text, error, 14)) << error;
        EXPECT_EQ(current.fGapFilling, !preference) << "version 14 keeps the constructed value";
    }
}

TEST_F(MeshLayerBlockTest, AWordNoReaderKnowsEndsTheRead)
{
    MeshLayer layer;
    std::string error;
    EXPECT_FALSE(ReadInto(layer, "{\nnoisy_lines true\n\nglitter 3\n}\n", error));
    EXPECT_EQ(error, "Unknown keyword: glitter at line 4");
    EXPECT_TRUE(layer.fNoisyLines) << "what was read stays";
}

TEST_F(MeshLayerBlockTest, ReadErrorsNameTheLayersSourceAndTheKeywordsSite)
{
    struct Case {
        const char* text;
        // The number expected after the source file's name in the error message. It is part of the
        // message text, so the table has to match it exactly.
        int32_t site;
        // The default serves the rows that fail in the layer's own keywords. Rows that fail inside
        // the mesh or the 3D options name the source whose reader reports first.
        const char* source = "meshlayer";
    };
    const Case cases[] = {
        {"{\nnoisy_shapes maybe\n}\n", 203},
        {"{\nnoisy_lines 2\n}\n", 204},
        {"{\nanimated_noise x\n}\n", 205},
        {"{\nextra_sketchy x\n}\n", 206},
        {"{\nnoise_amp x\n}\n", 207},
        {"{\nnoise_scale x\n}\n", 208},
        {"{\nextra_lines x\n}\n", 209},
        {"{\ngap_filling x\n}\n", 210},
        {"{\nexclude_lines_from_mask x\n}\n", 211},
        {"{\n3d_mode x\n}\n", 212},
        {"{\nfill_texture\n", 216},
        {"{\nline_texture\n", 222},
        // The inner records keep their own first message.
        {"{\nmesh\n[\npoints x\n]\n}\n", 159, "k_mesh"},
        {"{\n3d_options\n[\n3d_shading_mode x\n]\n}\n", 429, "mesh3dlayer"},
        {"{\nnoisy_shapes true\n", 191},
    };
    for (const Case& c : cases) {
        // A new layer for each row keeps values read before one failure from reaching the next
        // row.
        MeshLayer layer;
        std::string error;
        EXPECT_FALSE(ReadInto(layer, c.text, error)) << c.text;
        // Only the part naming the source and the site is searched for, so the row does not depend
        // on the rest of the message. The doubled backslashes stand for single ones in the text.
        EXPECT_NE(error.find(std::string("In code file ..\\..\\..\\lib_kavo\\") + c.source + ", line "
                             + std::to_string(c.site) + "."),
                  std::string::npos)
            << c.text << " gave " << error;
    }
}

TEST(Mesh3DOptionsBlock, ReadErrorsNameTheThreeDLayersSourceAndTheKeywordsSite)
{
    // The rows differ only in keyword and site, because the bad value and its line are the same
    // for each one.
    struct Case {
        const char* keyword;
        int32_t site;
    };
    const Case cases[] = {
        {"3d_shading_mode", 429},    {"3d_shading_density", 430}, {"3d_shading_color", 431},
        {"3d_silhouette_edges", 433}, {"3d_material_edges", 434},  {"3d_crease_edges", 435},
        {"3d_crease_angle", 436},    {"3d_edge_extension", 437},  {"3d_backface_removal", 439},
        {"3d_reset_z", 440},
    };
    for (const Case& c : cases) {
        Mesh3DOptions options;
        QV_MemStream stream;
        test::FillStream(stream, std::string("[\n") + c.keyword + " none\n]\n");
        EXPECT_FALSE(options.Load(stream)) << c.keyword;
        EXPECT_EQ(std::string(stream.ErrorText().Buffer()), test::ReadError("mesh3dlayer", 2, c.site)) << c.keyword;
    }
    Mesh3DOptions options;
    QV_MemStream stream;
    // The closing bracket is missing, so the read fails at the end of the text, after the flag has
    // already been taken over.
    test::FillStream(stream, "[\n3d_reset_z true\n");
    EXPECT_FALSE(options.Load(stream));
    EXPECT_NE(std::string(stream.ErrorText().Buffer()).find("mesh3dlayer, line 417."), std::string::npos);
    EXPECT_TRUE(options.fResetZ);

    QV_MemStream unknown;
    test::FillStream(unknown, "[\n# a comment line\n3d_sparkle 1\n]\n");
    EXPECT_FALSE(options.Load(unknown));
    EXPECT_EQ(std::string(unknown.ErrorText().Buffer()), "Unknown keyword: 3d_sparkle at line 3");
}

TEST(Mesh3DOptionsBlock, MissingKeywordsKeepTheirValues)
{
    Mesh3DOptions options;
    // 12 is set by hand so that the check after loading can tell a kept value from one put back to
    // a default.
    options.fShadingDensity = 12;
    QV_MemStream stream;
    test::FillStream(stream, "[\n3d_crease_angle 0.5\n]\n");
    ASSERT_TRUE(options.Load(stream));
    EXPECT_EQ(options.fShadingDensity, 12);
    EXPECT_EQ(options.fCreaseAngle, 0.5f);
}
