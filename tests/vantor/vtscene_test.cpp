#include "vantor/vtscene.h"

#include "vantor/vtengine.h"
#include "vantor/vtlight.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

// Copies would share the lights (and the scene) that each deletes.
static_assert(!std::is_copy_constructible<VTScene>::value, "VTScene is not copyable");
static_assert(!std::is_copy_constructible<VTEngine>::value, "VTEngine is not copyable");

TEST(VTSceneTest, ChangedStepMarksTheSceneAndEveryLight)
{
    VTScene scene;
    EXPECT_EQ(scene.Flags(), 0x190u);
    EXPECT_EQ(scene.AddLight(nullptr), -1);
    VTLight* light = new VTLight;
    EXPECT_EQ(light->Flags(), 0x2u);
    ASSERT_EQ(scene.AddLight(light), 0);
    EXPECT_EQ(scene.Flags(), 0x1191u);
    EXPECT_TRUE(light->HWShadowDirty());

    light->SetHWShadowDirty(false);
    scene.SetChanged(false);
    EXPECT_EQ(scene.Flags(), 0x1190u);
    EXPECT_FALSE(light->HWShadowDirty());
    scene.SetNeedsShadowRedraw(false);
    scene.SetNeedsShadowRedraw(true);
    EXPECT_EQ(scene.Flags(), 0x1190u);
    EXPECT_TRUE(light->HWShadowDirty());
    light->SetHWShadowDirty(false);
    VTMarkCurrentSceneChanged();
    EXPECT_TRUE(scene.Changed());
    EXPECT_TRUE(light->HWShadowDirty());
}

TEST(VTSceneTest, CurrentSceneFollowsConstructionAndDestruction)
{
    ASSERT_EQ(VTScene::CurrentScene(), nullptr);
    VTMarkCurrentSceneChanged();
    auto* first = new VTScene;
    EXPECT_EQ(VTScene::CurrentScene(), first);
    {
        VTScene second;
        EXPECT_EQ(VTScene::CurrentScene(), &second);
        delete first;
        EXPECT_EQ(VTScene::CurrentScene(), &second);
    }
    EXPECT_EQ(VTScene::CurrentScene(), nullptr);
}

TEST(VTSceneTest, EngineOwnsItsScene)
{
    VTEngine engine;
    EXPECT_EQ(engine.Scene(), nullptr);
    ASSERT_EQ(engine.InitScene(), 0);
    VTScene* first = engine.Scene();
    EXPECT_EQ(VTScene::CurrentScene(), first);
    ASSERT_EQ(engine.InitScene(), 0);
    EXPECT_NE(engine.Scene(), nullptr);
    EXPECT_EQ(VTScene::CurrentScene(), engine.Scene());
}

} // namespace
