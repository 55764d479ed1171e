// The bone layer as a kind: what a new one holds, its teardown, and its channel table.
#include "lib_kavo/layers/bone/bonelayer.h"

#include <string>

#include <gtest/gtest.h>

#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "tests/lib_kavo/skeleton_fixtures.h"

namespace {

// The new layer is compared with its own members and with a plain KavoLayer, so the test pins what
// the bone layer adds: an empty skeleton in flexible mode and one raised quality flag.
TEST(BoneLayerTest, ANewLayerHoldsAnEmptyFlexibleSkeletonAndShowsItsBones)
{
    BoneLayer layer;
    EXPECT_EQ(layer.LayerType(), LT_BONE);
    // The address is compared, so Skeleton() must hand out the layer's own member rather than a
    // copy.
    EXPECT_EQ(layer.Skeleton(), &layer.fSkeleton);
    EXPECT_EQ(layer.fSkeleton.GetNumBones(), 0);
    EXPECT_EQ(layer.fSkeleton.fBindingMode, FLEXI_BINDING);
    EXPECT_NE(layer.qualityFlags & 0x2, 0);
    KavoLayer plain;
    // Clearing bit 0x2 on both sides leaves the inherited flags to compare, so a changed default
    // in KavoLayer does not break this test.
    EXPECT_EQ(layer.qualityFlags & ~0x2, plain.qualityFlags & ~0x2) << "no other flag changes";
}

// Run under the address sanitizer: bones, a bound child and a nested bone layer all go.
TEST(BoneLayerTest, DeletingALayerFreesItsBonesAndChildren)
{
    // There are no expectations here: a leak or a double free shows up through the sanitizer.
    // Ownership passes down with AddLayer, so the outer layer is the one thing deleted; deleting
    // inner as well would free it twice.
    auto* layer = new BoneLayer;
    test::MakeChain(layer->fSkeleton, 3);
    auto* inner = new BoneLayer;
    test::MakeChain(inner->fSkeleton, 2);
    inner->parentBone = 1;
    layer->AddLayer(inner);
    inner->AddLayer(new KavoLayer);
    delete layer;
}

class BoneLayerChannels : public ::testing::Test {
protected:
    // Bones 0 and 2 are selected and bone 1 is not, so the second selected bone is bone 2. An
    // entry that mixed up selected positions with bone indices would therefore give a different
    // channel.
    void SetUp() override
    {
        test::MakeChain(fLayer.fSkeleton, 3);
        fLayer.fSkeleton.GetBone(0)->fSelected = true;
        fLayer.fSkeleton.GetBone(2)->fSelected = true;
    }
    K_Bone* Bone(int32_t i) { return fLayer.fSkeleton.GetBone(i); }

    BoneLayer fLayer;
};

TEST_F(BoneLayerChannels, TheTwelveBoneEntriesLeadWithTheirIdsCountsAndFlags)
{
    // The 40 entries are 12 for the bones, 2 for the group (12 and 13) and 26 for the base layer
    // (14 to 39).
    EXPECT_EQ(fLayer.NumChannels(), 40);
    struct Case {
        int32_t subChannels;
        bool selection, a, b, d, e;
    };
    // Three bones, two of them selected; the lock entries count three channels per bone.
    const Case cases[12] = {
        {3, false, false, false, false, true}, {2, true, false, false, true, true},
        {3, false, false, false, false, false}, {2, true, false, false, true, false},
        {3, false, false, false, false, true}, {2, true, false, false, true, true},
        {9, false, false, false, false, false}, {6, true, false, true, false, false},
        {3, false, false, false, false, false}, {2, true, false, true, false, false},
        {3, false, false, false, true, false}, {2, true, true, false, true, false},
    };
    for (int32_t id = 0; id < 12; ++id) {
        SCOPED_TRACE("entry " + std::to_string(id));
        KavoLayerChannel info;
        // Raised beforehand so that the check below can tell a reset from a field that was merely
        // left alone.
        info.clickToggles = true;
        fLayer.GetChannelInfo(id, info);
        const Case& c = cases[id];
        EXPECT_EQ(info.channelID, 10050 + id);
        EXPECT_EQ(info.subChannelCount, c.subChannels);
        EXPECT_EQ(info.selectionBased, c.selection);
        EXPECT_EQ(info.separatorAfter, c.a);
        EXPECT_EQ(info.drawAsBar, c.b);
        EXPECT_FALSE(info.clickToggles) << "the entry starts from the reset state";
        EXPECT_EQ(info.displayFlagD, c.d);
        EXPECT_EQ(info.displayFlagE, c.e);
    }
    KavoLayerChannel info;
    fLayer.GetChannelInfo(0, info);
    EXPECT_EQ(info.name, "Bone Angle");
    fLayer.GetChannelInfo(11, info);
    EXPECT_EQ(info.name, "Selected Bone Motor Speed");
}

TEST_F(BoneLayerChannels, EachEntryHandsOutTheChannelOfItsBoneOrSelectedBone)
{
    struct Case {
        int32_t id, sub;
        AnimChannel* expected;
    };
    // In the lock entries the sub-channel divided by three picks the bone and the remainder picks
    // lock, parent target or global angle: 6/4 is bone 1, remainder 1. In entry 7, sub-channel 5
    // is the second selected bone, remainder 2.
    const Case cases[] = {
        {0, 1, &Bone(1)->fAnimAngle},        {1, 1, &Bone(2)->fAnimAngle},
        {2, 2, &Bone(2)->fAnimPos},          {3, 0, &Bone(0)->fAnimPos},
        {4, 0, &Bone(0)->fAnimScale},        {5, 1, &Bone(2)->fAnimScale},
        {6, 3, &Bone(1)->fIKLock},           {6, 4, &Bone(1)->fIKParentTarget},
        {6, 8, &Bone(2)->fIKGlobalAngle},    {7, 3, &Bone(2)->fIKLock},
        {7, 5, &Bone(2)->fIKGlobalAngle},    {8, 1, &Bone(1)->fBoneDynamics},
        {9, 1, &Bone(2)->fBoneDynamics},     {10, 2, &Bone(2)->fPhysicsMotorSpeed},
        {11, 0, &Bone(0)->fPhysicsMotorSpeed},
        // Past the bones or the selected bones.
        {0, 3, nullptr}, {1, 2, nullptr},    {6, 9, nullptr}, {7, 6, nullptr}, {0, -1, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fLayer.Channel(c.id, c.sub, nullptr), c.expected) << c.id << "/" << c.sub;
}

// A slot left empty by a deletion that kept it is counted by no entry and handed out by none, so
// the entries' sub-channels still reach every bone.
TEST_F(BoneLayerChannels, AnEmptySlotIsPassedByTheCountsAndTheChannels)
{
    fLayer.fSkeleton.DeleteBone(1, true);
    ASSERT_EQ(Bone(1), nullptr);
    struct Case {
        int32_t id, sub;
        AnimChannel* expected;
    };
    // With slot 1 empty, sub-channel 1 of entry 0 lands on bone 2 and sub-channel 2 is past the
    // end. For the locks, 3 starts bone 2 and 6 is past the two remaining bones.
    const Case cases[] = {
        {0, 0, &Bone(0)->fAnimAngle}, {0, 1, &Bone(2)->fAnimAngle}, {0, 2, nullptr},
        {1, 1, &Bone(2)->fAnimAngle}, {6, 3, &Bone(2)->fIKLock},    {6, 6, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fLayer.Channel(c.id, c.sub, nullptr), c.expected) << c.id << "/" << c.sub;
    for (int32_t id : {0, 1, 6}) {
        KavoLayerChannel info;
        fLayer.GetChannelInfo(id, info);
        EXPECT_EQ(info.subChannelCount, id == 6 ? 6 : 2) << id;
    }
}

TEST_F(BoneLayerChannels, TheGroupsAndTheBaseChannelsFollowTheBoneEntries)
{
    EXPECT_EQ(fLayer.Channel(12, 0, nullptr), &fLayer.fLayerOrdering);
    EXPECT_EQ(fLayer.Channel(13, 0, nullptr), &fLayer.fEnablePhysics);
    // The qualified call bypasses the override and runs the base lookup on the same object, so the
    // two pointers can be compared directly.
    EXPECT_EQ(fLayer.Channel(14, 0, nullptr), fLayer.KavoLayer::Channel(0, 0, nullptr));
    EXPECT_EQ(fLayer.Channel(39, 0, nullptr), fLayer.KavoLayer::Channel(25, 0, nullptr));
    for (int32_t id : {12, 13, 14, 39}) {
        KavoLayerChannel bone, group;
        fLayer.GetChannelInfo(id, bone);
        fLayer.GroupLayer::GetChannelInfo(id - 12, group);
        EXPECT_EQ(bone.channelID, group.channelID) << id;
        EXPECT_EQ(bone.name, group.name.Buffer()) << id;
    }

    // The switch layer's own entry leads, then the bone layer's table.
    SwitchLayer switchLayer;
    test::MakeChain(switchLayer.fSkeleton, 2);
    // One entry in front makes 41 and shifts the bone layer's ids by one: 1 is the bone angle
    // entry and 13 the layer ordering.
    EXPECT_EQ(switchLayer.NumChannels(), 41);
    EXPECT_EQ(switchLayer.Channel(1, 1, nullptr), &switchLayer.fSkeleton.GetBone(1)->fAnimAngle);
    EXPECT_EQ(switchLayer.Channel(13, 0, nullptr), &switchLayer.fLayerOrdering);
}

} // namespace
