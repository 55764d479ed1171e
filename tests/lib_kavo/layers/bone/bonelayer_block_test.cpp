// The bone layer's block: the skeleton inside the group's block, the physics settings it reads
// but never writes, and its failure texts.
#include "lib_kavo/layers/bone/bonelayer.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/geometry/k_bone.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/lib_kavo/layer_fixtures.h"
#include "tests/lib_kavo/skeleton_fixtures.h"

namespace {

using test::GenericBlockLayer;

// A skeleton of three bones in region binding, with a named, limited and keyed bone, and two
// children, one of them a group of its own.
std::unique_ptr<BoneLayer> Rig()
{
    auto layer = std::make_unique<BoneLayer>();
    layer->SetName("rig");
    layer->fExpanded = true;
    layer->fSkeleton.fBindingMode = REGION_BINDING;
    // The arguments after the skeleton are parent index, position and angle, and the thigh adds a
    // length. The first bone has parent -1 and the next two name 0 and 1, so the three form a
    // single chain.
    K_Bone* root = test::PlaceBone(layer->fSkeleton, -1, QV_Vector2(0, 0), test::kUp);
    root->SetName("hip");
    K_Bone* thigh = test::PlaceBone(layer->fSkeleton, 0, QV_Vector2(1, 0), 0.5f, 2.0f);
    thigh->fConstraints = true;
    thigh->fMaxConstraint = 0.75f;
    // A key away from frame 0 proves that the animated channel is saved, not just the rest pose.
    // The round trip test reads it back at frame 12.
    thigh->fAnimAngle.SetValue(12, 1.0f);
    test::PlaceBone(layer->fSkeleton, 1, QV_Vector2(2, 0), -0.5f);
    auto* arm = new GroupLayer;
    arm->SetName("arm");
    // 2 is the index of the last bone placed above. The binding is an index, not a pointer, so the
    // round trip can compare it directly.
    arm->parentBone = 2;
    layer->AddLayer(arm);
    auto* group = new GroupLayer;
    group->SetName("props");
    layer->AddLayer(group);
    return layer;
}

class BoneBlockTest : public test::LayerBlockTest {};

TEST_F(BoneBlockTest, TheSkeletonFollowsTheOrderingChannelAndThePhysicsSettingsAreNotWritten)
{
    std::unique_ptr<BoneLayer> rig = Rig();
    const std::vector<std::string> lines = test::Lines(ToMemory(*rig));
    // Gives the index of the first line that matches exactly, so "expanded true" finds the layer's
    // own line before any child's. A missing line gives -1.
    auto at = [&lines](const std::string& line) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] == line)
                return static_cast<int>(i);
        }
        return -1;
    };
    const char* order[] = {"### generic layer values", "### bone layer values", "expanded true", "group_mask 0",
                           "layer_ordering", "skeleton", "binding_mode 2", "bones 3", "### sub-layers",
                           "layer_type 3"};
    int previous = -1;
    for (const char* line : order) {
        const int found = at(line);
        EXPECT_GT(found, previous) << line;
        previous = found;
    }
    EXPECT_EQ(lines[at("skeleton") + 1], "[");
    EXPECT_EQ(lines[at("### sub-layers") - 1], "") << "an empty line after the skeleton";
    // The children's blocks are groups' and write them.
    for (const char* unwritten : {"enable_physics", "gravity", "use_baked_physics", "### group layer values"}) {
        for (int i = 0; i < at("### sub-layers"); ++i) {
            // rfind with position 0 can match only at the start of the line, so this is a prefix
            // test. It catches the keyword whatever value follows it.
            EXPECT_NE(lines[i].rfind(unwritten, 0), 0u) << lines[i];
        }
    }
}

TEST_F(BoneBlockTest, ARigReadsBackWithItsSkeletonAndChildrenAndWritesTheSameText)
{
    std::unique_ptr<BoneLayer> rig = Rig();
    const std::string text = ToMemory(*rig);
    // What the layer held before goes: bones and children alike.
    BoneLayer back;
    // The bone and the child added here must not survive the load. If reading appended instead of
    // replacing, the counts below would be 4 bones and 3 children instead of 3 and 2.
    test::PlaceBone(back.fSkeleton, -1, QV_Vector2(5, 5), 0.0f);
    back.AddLayer(new GroupLayer);
    ASSERT_TRUE(Load(back, text)) << Error();
    // Equal text covers whatever the writer puts out, but a value that is dropped on writing would
    // go unnoticed. The single checks below compare against what Rig() set, which closes that gap.
    EXPECT_EQ(ToMemory(back), text);

    EXPECT_EQ(back.name, "rig");
    ASSERT_EQ(back.fSkeleton.GetNumBones(), 3);
    EXPECT_EQ(back.fSkeleton.fBindingMode, REGION_BINDING);
    EXPECT_EQ(back.fSkeleton.GetBone(0)->fName, "hip");
    EXPECT_EQ(back.fSkeleton.GetBone(1)->fParent, 0);
    EXPECT_EQ(back.fSkeleton.GetBone(2)->fParent, 1);
    EXPECT_TRUE(back.fSkeleton.GetBone(1)->fConstraints);
    EXPECT_FLOAT_EQ(back.fSkeleton.GetBone(1)->fAnimAngle.GetValue(12), 1.0f);
    ASSERT_EQ(back.CountLayers(), 2);
    EXPECT_STREQ(back.Layer(0)->Name(), "arm");
    EXPECT_EQ(back.Layer(0)->LayerParentBone(), 2);
    EXPECT_EQ(back.Layer(1)->LayerType(), LT_GROUP);
    // The link must point to the layer that was loaded into, since the text can't carry a pointer.
    EXPECT_EQ(back.Layer(1)->Parent(), &back);
}

TEST_F(BoneBlockTest, ThePhysicsSettingsAreReadButTheLayersOwnSwitchComesBackOff)
{
    const std::string text = "{\nenable_physics\n[\nkeys 2\n0 1 0.1 0.5 true\n8 1 0.1 0.5 false\n]\n"
                             "gravity 1.5 -3\nuse_baked_physics true\n}\n";
    BoneLayer layer;
    ASSERT_TRUE(Load(layer, text)) << Error();
    // The text holds two keys, at frames 0 and 8, with the first one on. After the load a single
    // key remains at frame 0 and it is off, while gravity and the baked flag keep the values read.
    EXPECT_EQ(layer.fEnablePhysics.CountKeys(), 1);
    EXPECT_EQ(layer.fEnablePhysics.GetKeyWhen(0), 0);
    EXPECT_FALSE(layer.fEnablePhysics.GetValue(0));
    EXPECT_FLOAT_EQ(layer.fGravity.x, 1.5f);
    EXPECT_FLOAT_EQ(layer.fGravity.y, -3.0f);
    EXPECT_TRUE(layer.fUseBakedPhysics);

    BoneLayer old;
    // A key at frame 20 is set beforehand to show that loading discards it: the count afterwards
    // is 1 and the value at frame 0 is off.
    old.fEnablePhysics.SetValue(20, true);
    ASSERT_TRUE(Load(old, "{\nenable_physics true\n}\n", 22)) << Error();
    EXPECT_EQ(old.fEnablePhysics.CountKeys(), 1);
    EXPECT_FALSE(old.fEnablePhysics.GetValue(0)) << "the single-flag form of older files too";
}

TEST_F(BoneBlockTest, TheOrderingFlagAndOldGroupMasksAreTreatedAsTheGroupTreatsThem)
{
    struct Case {
        int32_t version;
        int32_t firstMode;
    };
    // The same layer is written and read at both versions, so the version alone decides the first
    // child's mask mode: MM_ADD_MASK at 31, MM_MASKED at 32. The second child comes back as
    // MM_MASKED either way.
    for (const Case& c : {Case {31, MM_ADD_MASK}, Case {32, MM_MASKED}}) {
        BoneLayer layer;
        layer.AddLayer(new GenericBlockLayer);
        layer.AddLayer(new GenericBlockLayer);
        layer.fGroupMask = GROUP_MASK_HIDE_ALL;
        QV_String order;
        order.Set("1|0|");
        // The test sets only a key at frame 10 and leaves the ordering flag alone, so the flag
        // checked below must follow from the number of keys.
        layer.fLayerOrdering.SetValue(10, order);
        BoneLayer back;
        ASSERT_TRUE(Load(back, ToMemory(layer, 0, c.version), c.version)) << Error();
        EXPECT_TRUE(back.fLayerOrderingOn) << "two ordering keys";
        ASSERT_EQ(back.CountLayers(), 2);
        EXPECT_EQ(back.Layer(0)->masking, c.firstMode) << c.version;
        EXPECT_EQ(back.Layer(1)->masking, MM_MASKED);
    }
}

TEST_F(BoneBlockTest, EachFailureNamesTheBoneLayersSiteAndTheLineItStoppedOn)
{
    struct Case {
        std::string text;
        int32_t version;
        std::string error;
    };
    std::vector<Case> cases;
    const std::pair<const char*, int32_t> sites[] = {
        {"expanded", 62},       {"group_mask", 63},    {"depth_sort", 64},        {"distance_sort", 65},
        {"animated_layer_order", 66}, {"gravity 1", 84}, {"use_baked_physics", 85}, {"layer_type", 89},
    };
    for (const auto& [keyword, site] : sites)
        cases.push_back({"{\n" + std::string(keyword) + " x\n}\n", 32, test::ReadError("bonelayer.cpp", 2, site)});
    cases.push_back({"{\n# old\nenable_physics x\n}\n", 22, test::ReadError("bonelayer.cpp", 3, 75)});
    cases.push_back({"{\nexpanded true\n", 32, test::ReadError("bonelayer.cpp", 3, 50)});
    cases.push_back({"{\nblur_radius 3\n}\n", 32, "Unknown keyword: blur_radius at line 2"});
    // The skeleton's and a child's failures are theirs, and stay the first.
    cases.push_back({"{\nskeleton\n[\nbones x\n]\n}\n", 32, test::ReadError("k_skeleton", 4, 78)});
    cases.push_back({"{\nlayer_type 4\n{\ngroup_mask x\n}\n}\n", 32, test::ReadError("bonelayer.cpp", 4, 63)});
    for (const Case& c : cases) {
        BoneLayer layer;
        EXPECT_FALSE(Load(layer, c.text, c.version)) << c.text;
        EXPECT_EQ(Error(), c.error) << c.text;
        // The loading mark must be cleared on the failure path as well, not only after a complete
        // read.
        EXPECT_FALSE(layer.fLoading);
    }
}

TEST_F(BoneBlockTest, ASkeletonWhoseParentsFormACycleIsRefused)
{
    std::unique_ptr<BoneLayer> rig = Rig();
    std::string text = ToMemory(*rig);
    // The root's parent link, written after its name, now names the last bone.
    const size_t first = text.find("\"hip\" -1 ");
    // Stops the test if the written form changes, because replace() throws when given npos as its
    // position.
    ASSERT_NE(first, std::string::npos);
    // The 9 characters replaced include the trailing space. Bone 0 now has parent 2, bone 2 has
    // parent 1 and bone 1 has parent 0, so following the parents never reaches -1.
    text.replace(first, 9, "\"hip\" 2 ");
    BoneLayer back;
    EXPECT_FALSE(Load(back, text));
    // A refused skeleton leaves no bones behind, so nothing can later walk the cycle.
    EXPECT_EQ(back.fSkeleton.GetNumBones(), 0);
}

} // namespace
