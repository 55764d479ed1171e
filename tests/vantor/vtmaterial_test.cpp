/*
 * Pins down a material's defaults, the flag bits and colours its display modes set, its undo data
 * and its ties to supervisors and scenes, then the arithmetic of its colour type. Display modes
 * read the scene returned by VTScene::CurrentScene(), so constructing a VTScene changes what they
 * do, and the tests that depend on having none assert that first. Supervisors, materials and
 * scenes are destroyed in different orders to show that neither side keeps a pointer to the other.
 */
#include "vantor/vtmaterial.h"

#include "tests/vantor/null_draw_engine.h"
#include "vantor/vtscene.h"
#include "vantor/vtscenedrawoptions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void ExpectColor(const VTMaterialColor4& c, float r, float g, float b, float brightness, const std::string& what)
{
    EXPECT_EQ(c.Red(), r) << what;
    EXPECT_EQ(c.Green(), g) << what;
    EXPECT_EQ(c.Blue(), b) << what;
    EXPECT_EQ(c.Brightness(), brightness) << what;
}

TEST(VTMaterialTest, NewMaterialDefaults)
{
    ASSERT_EQ(VTScene::CurrentScene(), nullptr);
    VTMaterial m;
    EXPECT_EQ(m.Flags(), 0x40010u);
    ExpectColor(m.SilhouetteColor(), 0, 0, 0, 1, "silhouette");
    ExpectColor(m.KdColor(), 0.5f, 0.5f, 0.5f, 1, "Kd");
    ExpectColor(m.KsColor(), 0.15f, 0.15f, 0.15f, 0, "Ks"); // brightness 0, unlike every other default
    ExpectColor(m.KaColor(), 0, 0, 0, 1, "Ka");
    ExpectColor(m.TextureColor(), 1, 1, 1, 1, "texture");
    ExpectColor(m.ReflectionColor(), 1, 1, 1, 1, "reflection");
    ExpectColor(m.LineColor(), 1, 1, 1, 1, "line");
    ExpectColor(m.UndoKdColor(), 0, 0, 0, 1, "undo Kd");
    ExpectColor(m.UndoKsColor(), 0, 0, 0, 1, "undo Ks");
    EXPECT_EQ(m.Ns(), 50.0f);
    EXPECT_EQ(m.BumpStrength(), 1.0f);
    EXPECT_EQ(m.ReflectionStrength(), 1.0f);
    EXPECT_EQ(m.TMin(), 0.0f);
    EXPECT_EQ(m.TMax(), 0.0f);
    EXPECT_EQ(m.TExpo(), 0.6f);
    for (int index : {m.TextureIndex(), m.ReflectionIndex(), m.TransparencyIndex(), m.BumpIndex()})
        EXPECT_EQ(index, -1);
    EXPECT_STREQ(m.InternalName().c_str(), "Default");
    EXPECT_STREQ(m.ExternalName().c_str(), "Default");
    EXPECT_EQ(m.Uuid().Length(), 36);
    EXPECT_EQ(m.Supervisor(), nullptr);

    // The 5 is not copied into the indexes: all four start at 1 here, against -1 without an
    // argument.
    VTMaterial five(5);
    for (int index : {five.TextureIndex(), five.ReflectionIndex(), five.TransparencyIndex(), five.BumpIndex()})
        EXPECT_EQ(index, 1);
    EXPECT_NE(five.Uuid(), m.Uuid());
}

struct ModeCase {
    const char* name;
    void (VTMaterial::*apply)();
    uint32_t bitsOn;
};

// The bits a mode decides, 0x32003ef together. Bits outside the mask must survive a mode change,
// apart from the culling bit in wire mode.
const uint32_t kModeBits = 0x1 | 0x2 | 0x4 | 0x8 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x200000 | 0x1000000 | 0x2000000;

const ModeCase kModes[] = {
    {"Wire", &VTMaterial::SetWireMode, 0x8},
    {"HidLine", &VTMaterial::SetHidLineMode, 0x2 | 0x4 | 0x8 | 0x200000},
    {"LitWire", &VTMaterial::SetLitWireMode, 0x1 | 0x2 | 0x4 | 0x8 | 0x20 | 0x200000},
    {"Flat", &VTMaterial::SetFlatMode, 0x4},
    {"FlatLined", &VTMaterial::SetFlatLinedMode, 0x4 | 0x8},
    {"Smooth", &VTMaterial::SetSmoothMode, 0x1 | 0x4},
    {"SmoothLined", &VTMaterial::SetSmoothLinedMode, 0x1 | 0x4 | 0x8},
    {"SmoothOutlined", &VTMaterial::SetSmoothOutlinedMode, 0x1 | 0x4 | 0x100},
    {"SmoothTextured", &VTMaterial::SetSmoothTexturedMode, 0x1 | 0x4 | 0x40},
    {"Silhouette", &VTMaterial::SetSilhouetteMode, 0x2 | 0x4 | 0x200000},
    {"Outline", &VTMaterial::SetOutlineMode, 0x2 | 0x100},
    {"ToonShaded", &VTMaterial::SetToonShadedMode, 0x1 | 0x4 | 0x80},
    {"ToonShadedOutlined", &VTMaterial::SetToonShadedOutlinedMode, 0x1 | 0x4 | 0x80 | 0x100},
    {"Depth", &VTMaterial::SetDepthMode, 0x1 | 0x4 | 0x200000 | 0x1000000},
    {"Normals", &VTMaterial::SetNormalsMode, 0x1 | 0x4 | 0x200000 | 0x2000000},
};

// Each mode runs from all flags set, which shows what it clears, and from none, which shows what
// it sets. Flat mode from 0x7ffffff keeps 0x4dffc10 outside the mask and adds 0x4, giving
// 0x4dffc14; from 0 it gives 0x4.
TEST(VTMaterialTest, DisplayModesReplaceOnlyTheModeBits)
{
    ASSERT_EQ(VTScene::CurrentScene(), nullptr);
    const uint32_t allFlags = 0x7ffffff;
    for (const ModeCase& mode : kModes) {
        for (uint32_t before : {allFlags, 0u}) {
            VTMaterial m;
            m.SetFlags(before);
            (m.*mode.apply)();
            uint32_t expected = (before & ~kModeBits) | mode.bitsOn;
            // Wire is the one row that also turns back culling off, whatever the starting flags.
            if (mode.apply == &VTMaterial::SetWireMode)
                expected &= ~uint32_t(VTMaterial::kBackCull);
            EXPECT_EQ(m.Flags(), expected) << mode.name << " from " << std::hex << before;
        }
    }
}

struct ColorRuleCase {
    void (VTMaterial::*apply)();
    const char* rule;
};

TEST(VTMaterialTest, ModesTakeTheirColoursAndCullingFromTheCurrentScene)
{
    VTScene scene;
    scene.SetBackgroundColor(0.1f, 0.2f, 0.3f, 1);
    scene.SetWireframeColor(0.7f, 0.8f, 0.9f, 1);
    const ColorRuleCase cases[] = {{&VTMaterial::SetSmoothMode, "plain"},
                                   {&VTMaterial::SetSmoothLinedMode, "black"},
                                   {&VTMaterial::SetSilhouetteMode, "wire"}};
    for (const ColorRuleCase& c : cases) {
        VTMaterial m;
        m.SetFlags(0);
        (m.*c.apply)();
        // A plain mode takes the background for the silhouette and the wireframe colour for lines.
        // The black rule turns the lines black and raises the flag, and the wire rule uses the
        // wireframe colour for the silhouette too.
        bool black = std::string(c.rule) == "black", wire = std::string(c.rule) == "wire";
        if (wire)
            ExpectColor(m.SilhouetteColor(), 0.7f, 0.8f, 0.9f, 1, c.rule);
        else
            ExpectColor(m.SilhouetteColor(), 0.1f, 0.2f, 0.3f, 1, c.rule);
        if (black)
            ExpectColor(m.LineColor(), 0, 0, 0, 1, c.rule);
        else
            ExpectColor(m.LineColor(), 0.7f, 0.8f, 0.9f, 1, c.rule);
        EXPECT_EQ(m.GetFlagBlackLines(), black) << c.rule;
        EXPECT_TRUE(m.GetFlagBackCull()) << c.rule << ": no draw engine";
    }

    // With a draw engine, BackCull follows its show-back-faces option; wire mode clears it.
    class OptionsEngine : public test::NullDrawEngine {
    public:
        VTSceneDrawOptions* DrawOptions() override { return &fOptions; }
        VTSceneDrawOptions fOptions;
    } engine;
    scene.SetDrawEngine(&engine);
    for (bool showBackFaces : {false, true}) {
        engine.fOptions.fShowBackFaces = showBackFaces;
        VTMaterial m;
        // Start from the opposite of the expected result, so that flat mode has to change the
        // flag: with back faces hidden, false must become true.
        m.SetFlagBackCull(showBackFaces);
        m.SetFlatMode();
        EXPECT_EQ(m.GetFlagBackCull(), !showBackFaces);
        m.SetFlagBackCull(true);
        m.SetWireMode();
        EXPECT_FALSE(m.GetFlagBackCull());
    }
    // engine is declared after scene and so is destroyed first; detaching it keeps the scene from
    // holding a pointer to a dead object.
    scene.SetDrawEngine(nullptr);
}

TEST(VTMaterialTest, WithoutACurrentSceneColoursAndCullingStay)
{
    ASSERT_EQ(VTScene::CurrentScene(), nullptr);
    VTMaterial m;
    m.SetSilhouetteColor(VTMaterialColor4(0.25f, 0.5f, 0.75f, 1));
    m.SetLineColor(VTMaterialColor4(0.5f, 0.5f, 0.5f, 0.5f));
    m.SetFlagBlackLines(true);
    m.SetFlagBackCull(false);
    // With a scene this mode replaces both colours, the black-lines flag and culling; with none it
    // has no source for them and must leave them.
    m.SetSmoothMode();
    ExpectColor(m.SilhouetteColor(), 0.25f, 0.5f, 0.75f, 1, "silhouette");
    ExpectColor(m.LineColor(), 0.5f, 0.5f, 0.5f, 0.5f, "line");
    EXPECT_TRUE(m.GetFlagBlackLines());
    EXPECT_FALSE(m.GetFlagBackCull());
}

TEST(VTMaterialTest, PickModeAndUndo)
{
    VTMaterial m;
    m.SetFlags(0);
    m.SetPickMode(true);
    EXPECT_TRUE(m.GetFlagPick());
    EXPECT_TRUE(m.GetFlagDrawPolys());
    m.SetPickMode(false);
    EXPECT_FALSE(m.GetFlagPick());
    EXPECT_TRUE(m.GetFlagDrawPolys());

    m.RememberForUndo();
    m.KdColor().Set(1, 0, 0, 1);
    m.Undo();
    ExpectColor(m.KdColor(), 0.5f, 0.5f, 0.5f, 1, "Kd after undo");

    // The record captures Kd and Ks now. Swapping exchanges them with the material's, so one call
    // undoes and the next redoes: grey comes back while the record holds green, then green
    // returns.
    VTMaterialUndoData record(&m);
    m.KdColor().Set(0, 1, 0, 1);
    m.KsColor().Set(0, 0, 1, 1);
    record.SwapValues();
    ExpectColor(m.KdColor(), 0.5f, 0.5f, 0.5f, 1, "Kd swapped");
    ExpectColor(m.KsColor(), 0.15f, 0.15f, 0.15f, 0, "Ks swapped");
    record.SwapValues();
    ExpectColor(m.KdColor(), 0, 1, 0, 1, "Kd swapped back");
    ExpectColor(m.KsColor(), 0, 0, 1, 1, "Ks swapped back");

    VTMaterialUndoData empty;
    empty.SwapValues(); // nothing to swap with
    EXPECT_EQ(empty.Material(), nullptr);
    // Init drops the material from the record, so the swap has no target and Kd stays green.
    record.Init();
    record.SwapValues();
    ExpectColor(m.KdColor(), 0, 1, 0, 1, "a forgotten material stays");
}

TEST(VTMaterialTest, SupervisorAndShaderSources)
{
    auto* supervisor = new BDependentProvider;
    VTMaterial m(0, supervisor);
    EXPECT_EQ(m.Supervisor(), supervisor);
    VTMaterial copy(m);
    EXPECT_EQ(copy.Supervisor(), supervisor);
    // Deleting the supervisor clears the pointer in both materials, so the copy must be tracked in
    // its own right rather than merely hold the same address.
    delete supervisor;
    EXPECT_EQ(m.Supervisor(), nullptr);
    EXPECT_EQ(copy.Supervisor(), nullptr);

    EXPECT_STREQ(m.GetVertexShaderSource().c_str(), "");
    VTScene scene;
    test::NullDrawEngine engine;
    scene.SetDrawEngine(&engine);
    EXPECT_STREQ(m.GetVertexShaderSource().c_str(), "");
    EXPECT_STREQ(m.GetFragmentShaderSource().c_str(), "");
    scene.SetDrawEngine(nullptr);
}

TEST(VTMaterialTest, DestroyedMaterialLeavesEveryScene)
{
    VTScene first;
    VTScene second; // the current scene
    ASSERT_EQ(VTScene::CurrentScene(), &second);
    auto* material = new VTMaterial;
    VTMaterial kept;
    ASSERT_EQ(first.AddMaterial(material), 0);
    ASSERT_EQ(first.AddMaterial(&kept), 0);
    ASSERT_EQ(first.AddMaterial(material), 0); // listed twice
    ASSERT_EQ(second.AddMaterial(material), 0);
    EXPECT_EQ(first.AddMaterial(nullptr), -1);
    // first holds material, kept, material; this leaves kept, material, so the delete still finds
    // an entry to take out of both scenes.
    first.RemoveMaterial(material); // the first occurrence only
    ASSERT_EQ(first.NumMaterials(), 2);
    EXPECT_EQ(first.Material(1), material);
    delete material;
    ASSERT_EQ(first.NumMaterials(), 1);
    EXPECT_EQ(first.Material(0), &kept);
    EXPECT_EQ(second.NumMaterials(), 0);

    // A scene that goes first tells its materials, which then leave nothing behind.
    auto* scene = new VTScene;
    auto* late = new VTMaterial;
    scene->AddMaterial(late);
    delete scene;
    delete late;
    // Clearing empties the list without deleting kept, which lives on the stack.
    first.ClearMaterials();
    EXPECT_EQ(first.NumMaterials(), 0);
}

TEST(VTMaterialColor4Test, ProductsAndArithmetic)
{
    VTMaterialColor4 c(0.2f, 0.4f, 0.6f, 0.5f);
    EXPECT_FLOAT_EQ(c.TotalRed(), 0.1f);
    EXPECT_FLOAT_EQ(c.TotalGreen(), 0.2f);
    EXPECT_FLOAT_EQ(c.TotalBlue(), 0.3f);
    // 0.4 matches the mean of the bare channels, 1.2 / 3; with brightness applied it would be 0.2.
    EXPECT_FLOAT_EQ(c.MixedValue(), 0.4f);
    VTMaterialColor4 d(1, 2, 3, 4);
    // The operators treat brightness as a fourth channel. The expected values repeat the
    // arithmetic in float so that the exact comparison sees the same rounding.
    ExpectColor(c * d, 0.2f * 1, 0.4f * 2, 0.6f * 3, 0.5f * 4, "product");
    ExpectColor(c + d, 0.2f + 1, 0.4f + 2, 0.6f + 3, 0.5f + 4, "sum");
    ExpectColor(d - c, 1 - 0.2f, 2 - 0.4f, 3 - 0.6f, 4 - 0.5f, "difference");
    ExpectColor(d * 2.0f, 2, 4, 6, 8, "scaled");
    ExpectColor(d + 1.0f, 2, 3, 4, 5, "raised");
    VTMaterialColor4 e = d;
    // Green runs 2, 4, 4.4, 2.4, 1.2, 2.2 through these five steps.
    e *= d;
    e += c;
    e -= d;
    e *= 0.5f;
    e += 1.0f;
    ExpectColor(e, (1 + 0.2f - 1) * 0.5f + 1, (4 + 0.4f - 2) * 0.5f + 1, (9 + 0.6f - 3) * 0.5f + 1,
                (16 + 0.5f - 4) * 0.5f + 1, "assigning forms");
    VTMaterialColor4 f;
    ExpectColor(f, 0, 0, 0, 1, "default");
    float r = 0.1f, g = 0.2f, b = 0.3f, a = 0.4f;
    f.SetColor(r, g, b, a);
    ExpectColor(f, r, g, b, a, "SetColor");
}

} // namespace
