// The older bone layer: its lines around the skeleton, the current bone-layer reader reading what
// it writes, its animation length, and the renumbering of bound layers and points after a bone
// deletion.
#include "legacy/layers/bonelayer.h"

#include "legacy/layers/meshlayer.h"
#include "lib_kavo/channels/animchannel.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "tests/legacy/channels/channel_fixtures.h"
#include "tests/legacy/layers/group_fixtures.h"
#include "tests/legacy/mesh/mesh_fixtures.h"
#include "tests/legacy/skeleton/skeleton_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using LegacyBoneLayer = kavo_v4::BoneLayer;

// A root, a child with limits and controls, and a second root with keyed channels and a lock.
std::vector<test::LegacyBoneText> Bones()
{
    // The order of the returned list gives the bone numbers: hip 0, knee 1, tail 2. The knee's
    // parent 0 and the 2 in its angle and position controls refer to these, so reordering the
    // bones means changing those numbers. The controls of the knee point forward to a bone that is
    // read after it.
    test::LegacyBoneText root;
    root.name = "hip";
    root.length = "0.5";
    root.position = "2 0  0 1 0 0  10 0 1 2";
    // Control lines give the bone and then the factor, with two factors, x and y, for the
    // position. The limits are a switch followed by the smallest and largest angle.
    test::LegacyBoneText child;
    child.name = "knee";
    child.parent = 0;
    child.angleControl = "2 0.5";
    child.posControl = "2 0.25 0.75";
    child.scaleControl = "0 2";
    child.limits = "true -0.5 0.75";
    child.angle = "2 0  0 1 0.3  8 2 1.2";
    test::LegacyBoneText free;
    free.name = "tail";
    free.scale = "2 0  0 1 1  6 1 1.5";
    // The codes differ from key to key, 1, 0, 1, so that the reader test can tell whether each key
    // kept its own.
    free.lock = "3 0  0 1 false  4 0 true  9 1 false";
    free.target = "2 0  0 1 0 0  4 1 1 1";
    free.lockAngle = "1 0  0 1 0.25";
    return {root, child, free};
}

std::string Fixture()
{
    // The text starts inside the layer: there is no opening "layer 4" line, because LoadLayer is
    // given a layer that already exists.
    return "name \"Legs\"\nexpanded true\n" + test::SkeletonBlock(Bones()) + test::MeshChild("Shin") +
           test::MeshChild("Foot") + "end_layer\n";
}

std::vector<std::pair<const char*, std::pair<kavo_v4::AnimChannel*, AnimChannel*>>> ChannelPairs(kavo_v4::K_Bone& legacy,
                                                                                                   K_Bone& current)
{
    // Pairs each old channel with the one that takes over its keys, as two are named differently:
    // fIKTarget goes to fIKParentTarget and fIKAngle to fIKGlobalAngle. The pointers lead into the
    // two bones, so both must outlive the list.
    return {
        {"position", {&legacy.fAnimPos, &current.fAnimPos}},
        {"angle", {&legacy.fAnimAngle, &current.fAnimAngle}},
        {"scale", {&legacy.fAnimScale, &current.fAnimScale}},
        {"lock", {&legacy.fIKLock, &current.fIKLock}},
        {"target", {&legacy.fIKTarget, &current.fIKParentTarget}},
        {"lock angle", {&legacy.fIKAngle, &current.fIKGlobalAngle}},
    };
}

} // namespace

TEST(LegacyBoneLayer, WritesTheGroupLinesTheSkeletonThenTheChildren)
{
    LegacyBoneLayer layer;
    // The mask is set so that its effect shows in two places: as group_mask 2 on the layer and as
    // masking 2 on the first child.
    ASSERT_TRUE(test::LoadLayer(layer, "mask true\n" + Fixture()));
    EXPECT_EQ(layer.LayerType(), 4);
    ASSERT_EQ(layer.fSkeleton.CountBones(), 3);
    ASSERT_EQ(layer.fNumLayers, 2);
    const std::string written = test::WrittenLayer(layer);
    // A layer with just the name supplies the common lines, which keeps the expected text
    // independent of how those lines look. It works because nothing else in the fixture alters
    // them.
    LegacyBoneLayer same;
    ASSERT_TRUE(test::LoadLayer(same, "name \"Legs\"\nend_layer\n"));
    const std::string base = test::WrittenValues(same);
    const std::string skeleton = test::WrittenSkeleton(layer.fSkeleton);
    const std::string expected = "\t{\n" + base +
                                 "\texpanded true\n\tgroup_mask 2\n\tdepth_sort false\n\tdistance_sort false\n"
                                 "\tskeleton \n" + skeleton + "layer_type 1\n{\n";
    // rfind from position 0 can match at the very start alone, so this is a test for a prefix. It
    // is fatal, as the checks below measure from the length of that prefix.
    ASSERT_EQ(written.rfind(expected, 0), 0u) << written;
    // The search starts behind the prefix, or the layer's own masking line could be taken for the
    // child's.
    EXPECT_NE(written.find("\tmasking 2\n", expected.size()), std::string::npos);
    // The last child's brace stands at the margin, and the closing brace of the bone layer is
    // indented by one tab.
    EXPECT_EQ(written.substr(written.size() - 5), "}\n\t}\n");
}

TEST(LegacyBoneLayer, IsReadByTheCurrentBoneLayerWithTheSameBonesAndChildren)
{
    LegacyBoneLayer legacy;
    ASSERT_TRUE(test::LoadLayer(legacy, Fixture()));
    const std::string written = test::WrittenLayer(legacy);
    BoneLayer current;
    QV_MemStream stream;
    // The stream is marked as version 11, the version the converter writes, and not as the older
    // format the fixture was read in.
    test::FillStream(stream, written, 11);
    ASSERT_TRUE(current.Load(stream)) << stream.ErrorText().Buffer() << "\n" << written;
    EXPECT_STREQ(current.name.Buffer(), "Legs");
    ASSERT_EQ(current.CountLayers(), 2);
    EXPECT_STREQ(current.Layer(0)->name.Buffer(), "Shin");
    EXPECT_STREQ(current.Layer(1)->name.Buffer(), "Foot");
    K_Skeleton& bones = *current.Skeleton();
    // Fatal, because the loop below dereferences bones 0 to 2 on both sides.
    ASSERT_EQ(bones.GetNumBones(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        kavo_v4::K_Bone& from = *legacy.fSkeleton.GetBone(i);
        K_Bone& to = *bones.GetBone(i);
        EXPECT_STREQ(to.fName.Buffer(), from.fName.Buffer());
        EXPECT_EQ(to.fParent, from.fParent);
        // The control bones are compared as plain numbers, so the conversion has to keep the order
        // of the bones as well as their values.
        EXPECT_EQ(to.fAngleControlParent, from.fAngleControlBone);
        EXPECT_FLOAT_EQ(to.fAngleControlScale, from.fAngleControlFactor);
        EXPECT_EQ(to.fPosControlParent, from.fPosControlBone);
        EXPECT_FLOAT_EQ(to.fPosControlScale.x, from.fPosControlFactor.x);
        EXPECT_FLOAT_EQ(to.fPosControlScale.y, from.fPosControlFactor.y);
        EXPECT_EQ(to.fScaleControlParent, from.fScaleControlBone);
        EXPECT_FLOAT_EQ(to.fScaleControlScale, from.fScaleControlFactor);
        EXPECT_EQ(to.fConstraints, from.fConstraints);
        EXPECT_FLOAT_EQ(to.fMinConstraint, from.fMinAngle);
        EXPECT_FLOAT_EQ(to.fMaxConstraint, from.fMaxAngle);
        EXPECT_FLOAT_EQ(to.fLength, from.fLength);
        // No line of the fixture gives a strength, so the current bone has to stand at 1.
        EXPECT_FLOAT_EQ(to.fStrength, 1.0f);
        for (const auto& [what, channels] : ChannelPairs(from, to)) {
            SCOPED_TRACE(what);
            // The channel is copied into c because a lambda in C++17 cannot capture a structured
            // binding directly.
            const std::string legacyBlock = test::WrittenText([c = channels.first](QV_IoStream& s) { c->Save(s); });
            const std::string currentBlock =
                test::WrittenText([c = channels.second](QV_IoStream& s) { c->Save(s, false); });
            // Compared word by word, so differences in line breaks and indentation between the two
            // writers do not matter, while every number and code does.
            EXPECT_EQ(test::Words(currentBlock), test::Words(legacyBlock));
        }
    }
    // The lock keys are written as read, codes and all.
    EXPECT_NE(written.find("[ keys 3 0 1 -1 -1 false 4 0 -1 -1 true 9 1 -1 -1 false ]"), std::string::npos)
        << written;
}

TEST(LegacyBoneLayer, ReadsSeveralSkeletonBlocksAndFailsOnABrokenOne)
{
    LegacyBoneLayer layer;
    // The second block is appended and its parents are shifted by the two bones already there: -1,
    // 0, 1 become -1, 2, 3 for bones 2, 3 and 4. The visible line in between shows that ordinary
    // lines may stand between skeleton blocks.
    ASSERT_TRUE(test::LoadLayer(layer, test::BlockWithParents({-1, 0}) + "visible false\n" +
                                           test::BlockWithParents({-1, 0, 1}) + "end_layer\n"));
    ASSERT_EQ(layer.fSkeleton.CountBones(), 5);
    EXPECT_EQ(layer.fSkeleton.GetBone(4)->fParent, 3);
    EXPECT_FALSE(layer.fVisible);
    // A second read starts from an empty skeleton.
    ASSERT_TRUE(test::LoadLayer(layer, test::BlockWithParents({-1}) + "end_layer\n"));
    // Were the bones of the first read kept, the count would be 6.
    EXPECT_EQ(layer.fSkeleton.CountBones(), 1);

    LegacyBoneLayer broken;
    // Parent 5 does not exist among two bones, and below a block announces one bone but ends
    // without it; both fail the layer.
    EXPECT_FALSE(test::LoadLayer(broken, test::BlockWithParents({-1, 5}) + "end_layer\n"));
    EXPECT_FALSE(test::LoadLayer(broken, "cSkeleton\nnum_bones 1\nend_cSkeleton\n"));
}

TEST(LegacyBoneLayer, LastsUntilTheLatestBoneKeyButNotTheLockKeys)
{
    struct Case {
        const char* what;
        test::LegacyBoneText bone;
        std::string children;
        int32_t duration;
    };
    test::LegacyBoneText plain;
    test::LegacyBoneText moved = plain;
    moved.position = "2 0  0 1 0 0  20 1 1 1";
    test::LegacyBoneText turned = plain;
    turned.angle = "2 0  0 1 0  30 1 1";
    test::LegacyBoneText scaled = plain;
    scaled.scale = "2 0  0 1 1  25 1 2";
    test::LegacyBoneText locked = plain;
    // The lock keys lie at 90, 91 and 92, later than every other key in this test, so counting any
    // of them would show up at once in the duration.
    locked.lock = "2 0  0 1 false  90 1 true";
    locked.target = "2 0  0 1 0 0  91 1 1 1";
    locked.lockAngle = "2 0  0 1 0  92 1 1";
    // Each kind of key ends at its own frame, so a wrong result tells which channel was used. In
    // the last case the child's 40 wins over the bone's 30.
    const Case cases[] = {
        {"nothing keyed", plain, "", 0},
        {"a position key", moved, "", 20},
        {"an angle key", turned, "", 30},
        {"a scale key", scaled, "", 25},
        {"lock keys only", locked, "", 0},
        {"a child's key", turned, test::MeshChild("late", "rotation 2 0  0 1 0  40 1 1\n"), 40},
    };
    for (const Case& c : cases) {
        LegacyBoneLayer layer;
        ASSERT_TRUE(test::LoadLayer(layer, test::SkeletonBlock({c.bone}) + c.children + "end_layer\n")) << c.what;
        EXPECT_EQ(layer.AnimDuration(), c.duration) << c.what;
    }
}

TEST(LegacyBoneLayer, RenumbersTheBonesOfBoundLayersAndPointsAfterADeletion)
{
    // Bones 0 (root), 1 (child of 0), 2 (child of 1), 3 (child of 0); bone 1 goes.
    const std::string skeleton = test::BlockWithParents({-1, 0, 1, 0});
    // The number after the -1 on each point line is the bone it is bound to: 3, 2 and -2. The last
    // one is negative and names no bone, so it has to pass through unchanged.
    const std::string points = "cMesh\nnum_points 3\n"
                               "1 0  0 1 0 0  -1  3  1 0 0\n"
                               "1 0  0 1 1 0  -1  2  1 0 1\n"
                               "1 0  0 1 2 0  -1  -2  1 0 2\n"
                               "num_curves 1\n3 false  0 1 0 0 1 0.5  1 1 0 0 1 0.5  2 1 0 0 1 0.5\nend_cMesh\n";
    LegacyBoneLayer layer;
    ASSERT_TRUE(test::LoadLayer(layer, skeleton + "layer 0\nparent_bone 2\nend_layer\n" +
                                           test::MeshChild("drawing", "parent_bone 3\n" + points) +
                                           "layer 0\nparent_bone -1\nend_layer\nend_layer\n"));
    ASSERT_EQ(layer.fNumLayers, 3);
    // Deleting bone 1 takes its child 2 along. A layer on bone 2 climbs to the nearest bone that
    // remains, 0, and bone 3 moves down two places to become 1. The test leaves the skeleton
    // itself as it was, so the calls see the parents from before the deletion.
    for (int32_t i = 0; i < layer.fNumLayers; ++i)
        layer.fLayers[i]->DeleteParentBone(1);
    EXPECT_EQ(layer.fLayers[0]->fParentBone, 0);
    const auto& drawing = static_cast<const kavo_v4::MeshLayer&>(*layer.fLayers[1]);
    EXPECT_EQ(drawing.fParentBone, 1);
    // Fatal, to protect the three point lookups below. The points follow the same rule as the
    // layers: 3 becomes 1, 2 becomes 0.
    ASSERT_EQ(drawing.fMesh.fNumPoints, 3);
    EXPECT_EQ(drawing.fMesh.fPoints[0]->fBoneIndex, 1);
    EXPECT_EQ(drawing.fMesh.fPoints[1]->fBoneIndex, 0);
    EXPECT_EQ(drawing.fMesh.fPoints[2]->fBoneIndex, -2);
    EXPECT_EQ(layer.fLayers[2]->fParentBone, -1);
    // Its bone gone with every ancestor, a layer is bound to none; bound below the deleted bone,
    // it keeps its bone.
    layer.fLayers[0]->fParentBone = 2;
    // Bone 0 is the root of all four, so the climb from bone 2 finds nothing left and ends at -1.
    layer.fLayers[0]->DeleteParentBone(0);
    EXPECT_EQ(layer.fLayers[0]->fParentBone, -1);
    layer.fLayers[0]->fParentBone = 1;
    // Bone 3 has no children and a higher number than 1, so nothing in front of bone 1 is removed
    // and its number holds.
    layer.fLayers[0]->DeleteParentBone(3);
    EXPECT_EQ(layer.fLayers[0]->fParentBone, 1);

    // Under a parent that is no bone layer nothing changes.
    kavo_v4::GroupLayer group;
    // The same bindings as above, but a plain group has no skeleton to look the numbers up in, so
    // both the layer numbers and the point numbers must stay.
    ASSERT_TRUE(test::LoadLayer(group, "layer 0\nparent_bone 2\nend_layer\n" +
                                           test::MeshChild("drawing", "parent_bone 3\n" + points) + "end_layer\n"));
    for (int32_t i = 0; i < group.fNumLayers; ++i)
        group.fLayers[i]->DeleteParentBone(1);
    EXPECT_EQ(group.fLayers[0]->fParentBone, 2);
    const auto& unbound = static_cast<const kavo_v4::MeshLayer&>(*group.fLayers[1]);
    EXPECT_EQ(unbound.fParentBone, 3);
    EXPECT_EQ(unbound.fMesh.fPoints[0]->fBoneIndex, 3);
    kavo_v4::KavoLayer alone;
    alone.fParentBone = 2;
    // A layer without any parent takes the call too and keeps its bone.
    alone.DeleteParentBone(1);
    EXPECT_EQ(alone.fParentBone, 2);
}
