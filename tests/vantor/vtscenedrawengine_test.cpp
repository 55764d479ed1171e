#include "vantor/vtscenedrawengine.h"

#include "platform/brevik/bstring.h"
#include "tests/vantor/null_draw_engine.h"
#include "vantor/vtscenedelegate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

namespace {

static_assert(std::is_abstract<VTSceneDrawEngine>::value, "the host supplies the drawing");
static_assert(!std::is_copy_constructible<VTSceneDrawEngine>::value, "the engine owns what it holds");

TEST(VTSceneDrawEngineTest, PassQueries)
{
    struct Case {
        VTSceneDrawEngine::DrawPassType pass;
        bool dropShadow, dropShadowLines, shadowMap, ao;
    };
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
    unsigned int id = 7;
    EXPECT_EQ(engine.LoadTextureForShader("noise.png", id), 0);
    EXPECT_EQ(id, 0u);
    EXPECT_FALSE(engine.HardwareShadowEnabled());
    engine.SetShaderRecompiled(true);
    EXPECT_TRUE(engine.ShaderRecompiled());
}

TEST(VTSceneDelegateTest, DefaultAnswers)
{
    VTSceneDelegate delegate;
    EXPECT_EQ(delegate.GetCurrentLight(), nullptr);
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
