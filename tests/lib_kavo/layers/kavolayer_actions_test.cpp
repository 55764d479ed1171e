// Actions over a layer's channel table and its children: editing, inserting, renaming, deleting,
// measuring and blending poses.
#include "lib_kavo/layers/kavolayer.h"

#include <cmath>
#include <string>
#include <vector>

#include "lib_kavo/channels/interpsetting.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/layers/vector/meshlayer.h"

#include <gtest/gtest.h>

namespace {

// A kind with two entries of its own in front of the base's: one standing for the selected
// elements and a line width whose negative values mean each shape's own width.
class SelectionLayer : public MeshLayer {
public:
    int32_t NumChannels() override { return MeshLayer::NumChannels() + 2; }
    void GetChannelInfo(int32_t id, KavoLayerChannel& info) override
    {
        if (id >= 2) {
            MeshLayer::GetChannelInfo(id - 2, info);
            return;
        }
        info.Reset();
        info.channelID = id == 0 ? 10050 : 10038;
        info.selectionBased = id == 0;
    }
    AnimChannel* Channel(int32_t id, int32_t sub, KavoDoc* doc) override
    {
        if (id == 0 || id == 1)
            return sub == 0 ? (id == 0 ? &selected : &lineWidth) : nullptr;
        return MeshLayer::Channel(id - 2, sub, doc);
    }
    float PoseLineWidth(AnimChannel* channel) override
    {
        EXPECT_EQ(channel, &lineWidth);
        return 0.5f;
    }

    AnimVal selected;
    AnimVal lineWidth;
};

// A group holding a vector layer; poses are keyed at frame 1 of their actions.
class LayerActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        child = new SelectionLayer;
        group.AddLayer(child);
    }

    // Keys value at frame 1 of the named action in the channel, leaving the main timeline edited.
    void KeyPose(KavoLayer& layer, const char* name, AnimVal& channel, float value)
    {
        layer.ActivatePose(name, true);
        channel.SetValue(1, value);
        layer.ActivatePose(nullptr, true);
    }

    GroupLayer group;
    SelectionLayer* child;
};

} // namespace

TEST_F(LayerActionsTest, ActivatingEditsTheActionInEveryChannelBelowAndLeavingShowsTheMainTimeline)
{
    group.fRotationZ.SetValue(0, 10.0f);
    // Without create, a missing name changes nothing at all.
    group.ActivatePose("walk", false);
    EXPECT_EQ(group.CountActions(), 0);
    EXPECT_STREQ(group.CurrentAction(), "");
    EXPECT_EQ(group.fRotationZ.ActiveAction(), nullptr);

    group.actionKeys[0] = 77;
    group.ActivatePose("walk", true);
    ASSERT_EQ(group.CountActions(), 1);
    EXPECT_STREQ(group.ActionName(0), "walk");
    EXPECT_EQ(group.actionKeys[0], 0) << "a new action has key code 0";
    EXPECT_STREQ(group.CurrentAction(), "walk");
    EXPECT_STREQ(group.CurrentPose(), "walk");
    EXPECT_TRUE(child->HasPose("walk"));
    for (AnimChannel* channel : {static_cast<AnimChannel*>(&group.fRotationZ), static_cast<AnimChannel*>(&group.fLayerOrdering),
                                 static_cast<AnimChannel*>(&child->fAlpha), static_cast<AnimChannel*>(&child->fShadowColor),
                                 static_cast<AnimChannel*>(&child->lineWidth)}) {
        ASSERT_NE(channel->ActiveAction(), nullptr);
        EXPECT_STREQ(channel->ActiveAction()->Name().Buffer(), "walk");
    }
    EXPECT_EQ(child->selected.ActiveAction(), nullptr) << "entries of the selection are left alone";

    // Create false on a name the layer lacks keeps the action being edited.
    group.ActivatePose("run", false);
    EXPECT_STREQ(group.CurrentAction(), "walk");

    group.fRotationZ.SetValue(5, 99.0f);
    group.fRotationZ.SetCurFrame(5);
    EXPECT_FLOAT_EQ(group.fRotationZ.Value(), 99.0f);
    group.ActivatePose(nullptr, true);
    EXPECT_STREQ(group.CurrentAction(), "");
    EXPECT_EQ(group.fRotationZ.ActiveAction(), nullptr);
    EXPECT_FLOAT_EQ(group.fRotationZ.Value(), 10.0f) << "the main timeline's value shows again";
    EXPECT_EQ(group.fRotationZ.CountKeys(), 1);

    // Out of range names answer empty text.
    EXPECT_STREQ(group.ActionName(1), "");
    EXPECT_STREQ(group.PoseName(-1), "");
    EXPECT_EQ(group.CountPoses(), 1);
}

TEST_F(LayerActionsTest, InsertingPutsTheActionAtTheFramePlusTheOffsetButNeverIntoItself)
{
    group.timingOffset = 3;
    group.ActivatePose("walk", true);
    group.fRotationZ.SetValue(4, 8.0f);
    child->fAlpha.SetValue(2, 0.5f);
    child->selected.SetValue(9, 1.0f);

    // While walk is edited it cannot go into itself.
    int32_t keys = group.fRotationZ.CountKeys();
    EXPECT_EQ(group.InsertPose("walk", 12, true), 0);
    EXPECT_EQ(group.fRotationZ.CountKeys(), keys);
    group.ActivatePose(nullptr, true);
    EXPECT_EQ(group.InsertPose(nullptr, 12, true), 0);

    EXPECT_EQ(group.InsertPose("walk", 12, true), 0);
    for (AnimChannel* channel : {static_cast<AnimChannel*>(&group.fRotationZ), static_cast<AnimChannel*>(&child->fAlpha)}) {
        ASSERT_TRUE(channel->HasKey(15));
        EXPECT_EQ(channel->GetKeyInterpMode(15), INTERP_POSE);
    }
    EXPECT_FALSE(child->selected.HasKey(15)) << "entries of the selection are left alone";

    // As a copy the action's keys land from the frame on.
    group.InsertPose("walk", 30, false);
    EXPECT_TRUE(group.fRotationZ.HasKey(36));
    EXPECT_FLOAT_EQ(group.fRotationZ.GetValue(36), 8.0f);
    EXPECT_TRUE(child->fAlpha.HasKey(34));
}

TEST_F(LayerActionsTest, RenamingReachesEveryChannelAndChildButOnlyForANameTheLayerHolds)
{
    group.ActivatePose("walk", true);
    group.ActivatePose(nullptr, true);
    child->ActivatePose("solo", true);
    child->ActivatePose(nullptr, true);

    // A missing name changes nothing, not even in children that hold it.
    group.RenamePose("solo", "duet");
    EXPECT_TRUE(child->HasPose("solo"));
    EXPECT_NE(child->fAlpha.FindAction("solo"), nullptr);
    EXPECT_EQ(child->fAlpha.FindAction("duet"), nullptr);

    group.ActivatePose("walk", true);
    group.RenamePose("walk", "stroll");
    EXPECT_STREQ(group.ActionName(0), "stroll");
    EXPECT_STREQ(group.CurrentAction(), "stroll") << "the edited action follows its name";
    EXPECT_TRUE(child->HasPose("stroll"));
    for (AnimChannel* channel : {static_cast<AnimChannel*>(&group.fRotationZ), static_cast<AnimChannel*>(&child->fAlpha),
                                 static_cast<AnimChannel*>(&child->selected)}) {
        EXPECT_EQ(channel->FindAction("walk"), nullptr);
    }
    EXPECT_NE(group.fRotationZ.FindAction("stroll"), nullptr);
    ASSERT_NE(group.fRotationZ.ActiveAction(), nullptr);
    EXPECT_STREQ(group.fRotationZ.ActiveAction()->Name().Buffer(), "stroll");
}

TEST_F(LayerActionsTest, DeletingMovesTheLaterKeyCodesDownAndLeavesTheDeletedAction)
{
    const char* names[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i) {
        group.ActivatePose(names[i], true);
        group.actionKeys[i] = 49 + i;
    }
    group.actionKeys[127] = 90;
    // A selection entry visited by deleting though not by activating.
    child->selected.ActivateAction("c");
    child->selected.ClearActiveAction();

    group.ActivatePose("c", true);
    group.DeletePose("c");
    ASSERT_EQ(group.CountActions(), 4);
    EXPECT_STREQ(group.ActionName(2), "d");
    EXPECT_EQ(group.actionKeys[0], 49);
    EXPECT_EQ(group.actionKeys[1], 50);
    EXPECT_EQ(group.actionKeys[2], 52);
    EXPECT_EQ(group.actionKeys[3], 53);
    EXPECT_EQ(group.actionKeys[126], 90);
    EXPECT_EQ(group.actionKeys[127], 90) << "the last place keeps its value";
    EXPECT_STREQ(group.CurrentAction(), "") << "deleting the edited action returns to the main timeline";
    EXPECT_EQ(group.fRotationZ.ActiveAction(), nullptr);
    EXPECT_EQ(group.fRotationZ.FindAction("c"), nullptr);
    EXPECT_FALSE(child->HasPose("c"));
    EXPECT_EQ(child->selected.FindAction("c"), nullptr);

    // A name only the channels know is still removed from them.
    child->fAlpha.ActivateAction("stray");
    child->fAlpha.ClearActiveAction();
    group.DeletePose("stray");
    EXPECT_EQ(child->fAlpha.FindAction("stray"), nullptr);
    EXPECT_EQ(group.CountActions(), 4);
}

TEST_F(LayerActionsTest, TheDurationIsTheLastKeyOfTheActionAnywhereBelow)
{
    EXPECT_EQ(group.PoseDuration("walk"), 0);
    group.ActivatePose("walk", true);
    group.fRotationZ.SetValue(6, 1.0f);
    child->selected.SetValue(0, 0.0f);
    group.ActivatePose(nullptr, true);
    EXPECT_EQ(group.PoseDuration("walk"), 6);
    child->selected.ActivateAction("walk");
    child->selected.SetValue(14, 1.0f);
    child->selected.ClearActiveAction();
    EXPECT_EQ(child->PoseDuration("walk"), 14) << "every entry counts, the selection's too";
    EXPECT_EQ(group.PoseDuration("walk"), 14);
    EXPECT_EQ(group.PoseDuration("run"), 0);
}

TEST_F(LayerActionsTest, BlendingPosesStoresTheWeightedValues)
{
    struct Case {
        const char* what;
        bool additive;
        std::vector<const char*> names;
        std::vector<float> weights;
        float expected; // at frame 30 of the child's opacity; NAN for no key there
    } cases[] = {
        {"all weights zero", false, {"up", "down"}, {0.0f, 0.0f}, NAN},
        {"one pose at a quarter", false, {"up"}, {0.25f, 0.0f}, 0.25f * 0.8f + 0.75f * 0.4f},
        {"two poses over one", false, {"up", "down"}, {1.0f, 1.0f}, (0.8f + 0.2f) / 2.0f},
        {"additive", true, {"up", "down"}, {0.5f, 1.0f}, 0.1f + 0.5f * (0.8f - 0.1f) + (0.2f - 0.1f)},
        {"a pose of two frames takes no part", false, {"long"}, {1.0f}, NAN},
    };
    for (const Case& c : cases) {
        GroupLayer root;
        auto* layer = new SelectionLayer;
        root.AddLayer(layer);
        root.timingOffset = 2;
        // The base: 0.1 up to frame 2 (the offset), 0.4 from frame 32 (frame 30 plus the offset) on.
        layer->fAlpha.SetValue(0, 0.1f);
        layer->fAlpha.SetValue(2, 0.1f);
        layer->fAlpha.SetValue(32, 0.4f);
        KeyPose(*layer, "up", layer->fAlpha, 0.8f);
        KeyPose(*layer, "down", layer->fAlpha, 0.2f);
        KeyPose(*layer, "long", layer->fAlpha, 0.9f);
        layer->ActivatePose("long", true);
        layer->fAlpha.SetValue(2, 0.9f);
        layer->ActivatePose(nullptr, true);
        // The selection's channel has the pose too but is never blended.
        layer->selected.ActivateAction("up");
        layer->selected.SetValue(1, 5.0f);
        layer->selected.ClearActiveAction();
        int32_t keysBefore = layer->fAlpha.CountKeys();

        root.BlendPoses(30, c.additive, static_cast<int32_t>(c.names.size()), c.names.data(), c.weights.data());
        if (std::isnan(c.expected)) {
            EXPECT_EQ(layer->fAlpha.CountKeys(), keysBefore) << c.what;
        } else {
            ASSERT_TRUE(layer->fAlpha.HasKey(32)) << c.what;
            EXPECT_NEAR(layer->fAlpha.GetValue(32), c.expected, 1e-5f) << c.what;
        }
        EXPECT_FALSE(layer->selected.HasKey(32)) << c.what;
        EXPECT_FALSE(layer->fRotationZ.HasKey(32)) << "channels without the pose take no part: " << c.what;
    }
}

TEST_F(LayerActionsTest, BlendingVectorsFlagsAndNegativeWidths)
{
    group.fTranslation.SetValue(0, QV_Vector3(10.0f, 0.0f, 2.0f));
    group.ActivatePose("lean", true);
    group.fTranslation.SetValue(1, QV_Vector3(20.0f, 4.0f, 2.0f));
    group.fFlipH.SetValue(1, true);
    group.ActivatePose(nullptr, true);
    child->lineWidth.SetValue(0, -1.0f);
    child->ActivatePose("lean", true);
    child->lineWidth.SetValue(1, 1.5f);
    child->ActivatePose(nullptr, true);

    const char* names[] = {"lean"};
    const float weights[] = {0.5f};
    group.BlendPoses(8, false, 1, names, weights);
    QV_Vector3 moved = group.fTranslation.GetValue(8);
    EXPECT_NEAR(moved.x, 15.0f, 1e-5f);
    EXPECT_NEAR(moved.y, 2.0f, 1e-5f);
    EXPECT_NEAR(moved.z, 2.0f, 1e-5f);
    EXPECT_TRUE(group.fFlipH.HasKey(8));
    EXPECT_TRUE(group.fFlipH.GetValue(8));
    // The negative base stands for the shape's own width, which the layer gives.
    EXPECT_NEAR(child->lineWidth.GetValue(8), 0.5f * 1.5f + 0.5f * 0.5f, 1e-5f);

    // Additive: the pose's difference from the value at frame 0.
    group.BlendPoses(9, true, 1, names, weights);
    moved = group.fTranslation.GetValue(9);
    EXPECT_NEAR(moved.x, 15.0f, 1e-5f);
    EXPECT_NEAR(moved.y, 2.0f, 1e-5f);
    EXPECT_NEAR(child->lineWidth.GetValue(9), 0.5f + 0.5f * (1.5f - 0.5f), 1e-5f);
}
