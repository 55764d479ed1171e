/*
 * Checks the state that a scene draw engine keeps between calls, the defaults of the draw options
 * and the answers a plain delegate gives. The engine tests run on a null engine, with
 * ToolVariables in the part of the host whose variables the tool info reads. The engine takes over
 * the tool info and the pasted image handed to it, so the tests leave objects undeleted for it to
 * free.
 */
#include "vantor/vtscenedrawengine.h"

#include "platform/brevik/bstring.h"
#include "platform/brevik/cqb_offscreen.h"
#include "tests/vantor/null_draw_engine.h"
#include "vantor/vtapptoolinfo.h"
#include "vantor/vtscenedelegate.h"
#include "vantor/vtscenedrawoptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

namespace {

static_assert(std::is_abstract<VTSceneDrawEngine>::value, "the host supplies the drawing");
// A copy would hold the same tool info and pasted image, and both engines would then delete them.
static_assert(!std::is_copy_constructible<VTSceneDrawEngine>::value, "the engine owns what it holds");

TEST(VTSceneDrawEngineTest, PassQueries)
{
    struct Case {
        VTSceneDrawEngine::DrawPassType pass;
        bool dropShadow, dropShadowLines, shadowMap, ao;
    };
    // The queries overlap: the drop shadow lines pass answers yes to both drop shadow queries, and
    // the shadow map pass also counts as a drop shadow. The DPSM pass counts as a drop shadow but
    // not as shadow map generation.
    const Case cases[] = {
        {VTSceneDrawEngine::kNormalPass, false, false, false, false},
        {VTSceneDrawEngine::kTransparencyPass, false, false, false, false},
        {VTSceneDrawEngine::kPickPass, false, false, false, false},
        {VTSceneDrawEngine::kDropShadowPass, true, false, false, false},
        {VTSceneDrawEngine::kDropShadowLinesPass, true, true, false, false},
        {VTSceneDrawEngine::kShadowMapPass, true, false, true, false},
        {VTSceneDrawEngine::kShadowMapDPSMPass, true, false, false, false},
        {VTSceneDrawEngine::kAOPrepPass, false, false, false, true},
        {VTSceneDrawEngine::kAOPass, false, false, false, true},
    };
    test::NullDrawEngine engine;
    EXPECT_EQ(engine.DrawPass(), VTSceneDrawEngine::kNormalPass);
    for (const Case& c : cases) {
        engine.SetDrawPass(c.pass);
        EXPECT_EQ(engine.DrawPass(), c.pass);
        EXPECT_EQ(engine.DoingDropShadow(), c.dropShadow) << c.pass;
        EXPECT_EQ(engine.DoingDropShadowLines(), c.dropShadowLines) << c.pass;
        EXPECT_EQ(engine.DoingShadowMapgGeneration(), c.shadowMap) << c.pass;
        EXPECT_EQ(engine.DoingAO(), c.ao) << c.pass;
    }
    // Starting from 7 shows that the call itself writes the 0.
    unsigned int id = 7;
    EXPECT_EQ(engine.LoadTextureForShader("noise.png", id), 0);
    EXPECT_EQ(id, 0u);
    EXPECT_FALSE(engine.HardwareShadowEnabled());
    engine.SetShaderRecompiled(true);
    EXPECT_TRUE(engine.ShaderRecompiled());
}

// The host's tool variables, read through the tool info at call time.
struct ToolVariables {
    bool groupModeOn = false, multiGrouped = false, nonGrouped = false;
    int groupingMode = 0;
    long groupWord = 0;
    unsigned long groupBits = 0;
    bool morphModeOn = false;
    VERTEX magicVert{};
    long closestVert = 0;
    bool displayMesh = false, collisionA = false, collisionB = false, unused = false;

    // The caller owns the result and must delete it or hand it to an engine. The info refers to
    // these fields, so this struct has to outlive it. Several neighbouring arguments are bools, so
    // a swapped pair would still compile.
    VTAppToolInfo* MakeInfo()
    {
        return new VTAppToolInfo(groupModeOn, multiGrouped, nonGrouped, groupingMode, groupWord, groupBits, morphModeOn,
                                 magicVert, closestVert, displayMesh, collisionA, collisionB, unused);
    }
};

TEST(VTSceneDrawEngineTest, OwnsItsToolInfoAndPastedImage)
{
    // Declared before the engine, and so destroyed after it, because the engine's tool info refers
    // to these variables.
    ToolVariables host;
    test::NullDrawEngine engine;
    EXPECT_FALSE(engine.GroupModeOn());
    engine.SetGroupToolInfo(host.MakeInfo());
    EXPECT_FALSE(engine.GroupModeOn());
    host.groupModeOn = true;
    EXPECT_TRUE(engine.GroupModeOn());
    // The replaced info and the one held at the end are deleted (leak checker).
    engine.SetGroupToolInfo(host.MakeInfo());
    // Setting the info already held must not delete it, or the next query would read freed memory.
    engine.SetGroupToolInfo(engine.GroupToolInfo());
    EXPECT_TRUE(engine.GroupModeOn());

    *engine.GetPastedImage() = new CQB_Offscreen(4, 4, 32, 0, 0);
    // GetPastedImage gives the address of the engine's own pointer, so deleting has to reset that
    // pointer too. The second image is left in place for the engine's destructor to free.
    engine.DeletePastedImage();
    EXPECT_EQ(*engine.GetPastedImage(), nullptr);
    *engine.GetPastedImage() = new CQB_Offscreen(4, 4, 32, 0, 0);

    EXPECT_TRUE(engine.AllowHilightControl());
    EXPECT_FALSE(engine.ControlsOn());
    engine.SetControlsOn(true);
    EXPECT_TRUE(engine.ControlsOn());
    // Controls were switched on above and are not switched off here; disallowing highlight control
    // is enough to turn the answer to false.
    engine.SetAllowHilightControl(false);
    EXPECT_FALSE(engine.ControlsOn());
    EXPECT_FALSE(engine.ShaderEngineInitialized());
}

TEST(VTSceneDrawEngineTest, ToolInfoReadsTheHostsVariables)
{
    ToolVariables host;
    VTAppToolInfo* info = host.MakeInfo();
    host.groupingMode = 3;
    host.groupBits = 0x5;
    host.magicVert = VERTEX{1.0f, 2.0f, 3.0f};
    EXPECT_EQ(info->CurGroupingMode(), 3);
    EXPECT_EQ(info->CurGroupBits(), 0x5u);
    EXPECT_EQ(info->MorphMagicVert().y, 2.0f);
    // Collision display needs both variables: A alone still answers false.
    host.collisionA = true;
    EXPECT_FALSE(info->DisplayCDModeOn());
    host.collisionB = true;
    EXPECT_TRUE(info->DisplayCDModeOn());
    EXPECT_EQ(info->IsSameMorphEditingObj(), nullptr);
    // No engine was given this info, so the test deletes it.
    delete info;
}

TEST(VTSceneDrawOptionsTest, DefaultsSizeAndMinimumOpacity)
{
    VTSceneDrawOptions options;
    EXPECT_TRUE(options.fDrawGeometry);
    EXPECT_FALSE(options.fAllowHardwareShading);
    EXPECT_TRUE(options.fShadersOnlyWhereNeeded);
    EXPECT_TRUE(options.fUpdateBounds);
    EXPECT_EQ(options.fControlMeshLineWidth, 0.5f);
    EXPECT_EQ(options.fHostInt1, 5);
    EXPECT_TRUE(options.fUseMinimumOpacity);
    EXPECT_EQ(options.fMinimumOpacity, 0.1f);
    EXPECT_EQ(options.MinOpacityDisplayGL(false), 0.1f);
    // With the option off the argument decides: false gives 0, while true still gives the stored
    // 0.1.
    options.fUseMinimumOpacity = false;
    EXPECT_EQ(options.MinOpacityDisplayGL(false), 0.0f);
    EXPECT_EQ(options.MinOpacityDisplayGL(true), 0.1f);
    options.SetSceneSize(640.9f, 480.2f);
    EXPECT_EQ(options.fSceneWidth, 640);
    EXPECT_EQ(options.fSceneHeight, 480);
    // Sizes are cut towards zero, not rounded or floored: 639.9 gives 639, and -2.7 gives -2 where
    // flooring would give -3.
    options.SetSceneSize(639.9f, -2.7f);
    EXPECT_EQ(options.fSceneWidth, 639);
    EXPECT_EQ(options.fSceneHeight, -2);
    // Restores the option switched off above but leaves the scene size at 639.
    options.SetDefaults();
    EXPECT_TRUE(options.fUseMinimumOpacity);
    EXPECT_EQ(options.fSceneWidth, 639);
}

TEST(VTSceneDelegateTest, DefaultAnswers)
{
    VTSceneDelegate delegate;
    EXPECT_EQ(delegate.GetCurrentLight(), nullptr);
    // The plain delegate keeps no redraw state, so the query after this still answers false.
    EXPECT_FALSE(delegate.SetRedrawOff(true));
    EXPECT_FALSE(delegate.RedrawOff());
    EXPECT_FALSE(delegate.WantsShaderDebugging());
    EXPECT_FALSE(delegate.WantsShaderLog());
    BString name;
    delegate.GetClientNameFromObjectName("Cube", name);
    EXPECT_STREQ(name.c_str(), "Cube");
    int bucket = 3;
    EXPECT_EQ(delegate.GetTextureBucketByID(1, bucket), -1);
    EXPECT_TRUE(delegate.CheckValidTexturePath(1));
    EXPECT_EQ(delegate.AddHostMapFile(BString("map.png"), true), 0);
    EXPECT_STREQ(delegate.RuntimeShaderFolder().c_str(), "Runtime/Cg/");
    EXPECT_EQ(delegate.GammaForTexture("wood"), 0.0f);
}

} // namespace
