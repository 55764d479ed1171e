// The older skeleton: the bone record it writes, the "cSkeleton" block with its version rules, a
// second block and repeated counts, the check of every link, long chains, and the renumbering
// after a deletion.
#include "legacy/skeleton/k_skeleton.h"

#include "tests/legacy/skeleton/skeleton_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using LegacyBone = kavo_v4::K_Bone;
using LegacySkeleton = kavo_v4::K_Skeleton;

// The first line of the record holds the name, parent, angle control bone and factor, position
// control bone and two numbers, scale control bone and factor, selection flag and length; -1
// stands for no bone. Values are rounded to six decimals: a limit of 1.2217306 comes out as
// 1.221731.
const char* const kFreshBone =
    "[\n"
    "\n"
    "bones 1\n"
    "\t\"B1\" -1 -1 1 -1 1 1 -1 1 false 0.25 1\n"
    "0 0\n"
    "\tfalse -1.221731 1.221731\n"
    "\tfalse 1 1 1 \t\t[ keys 1 0 1 -1 -1 0 0 ]\n"
    "\t\t[ keys 1 0 1 -1 -1 1.570796 ]\n"
    "\t\t[ keys 1 0 1 -1 -1 1 ]\n"
    "\t\t[ keys 1 0 1 -1 -1 false ]\n"
    "\t\t[ keys 1 0 1 -1 -1 0 0 ]\n"
    "\t\t[ keys 1 0 1 -1 -1 0 ]\n"
    "\n"
    "]\n";

std::vector<std::string> Names(const LegacySkeleton& skeleton)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < skeleton.CountBones(); ++i)
        names.push_back(skeleton.GetBone(i)->fName.Buffer());
    return names;
}

} // namespace

TEST(LegacySkeletonBlock, WritesAFreshBoneAsTheReviewedRecord)
{
    LegacySkeleton skeleton;
    test::LegacyBoneText bone;
    bone.name = "B1";
    bone.length = "0.25";
    bone.limits = "false -1.2217306 1.2217306";
    bone.angle = "1 0  0 1 1.5707964";
    ASSERT_TRUE(test::LoadSkeleton(skeleton, test::SkeletonBlock({bone})));
    EXPECT_EQ(test::WrittenSkeleton(skeleton), kFreshBone);

    // A bone made in memory has the same defaults.
    LegacyBone made;
    // Only the name is set, so the length 0.25, the limits and the angle given in the text above
    // must equal what a new bone starts with. Comparing the two written records checks all the
    // written fields at once.
    made.fName.Set("B1");
    LegacyBone& read = *skeleton.GetBone(0);
    EXPECT_EQ(test::WrittenText([&made](QV_IoStream& s) { made.Save(s); }),
              test::WrittenText([&read](QV_IoStream& s) { read.Save(s); }));
}

TEST(LegacySkeletonBlock, ReadsScaleFieldsFromFormatNineOn)
{
    test::LegacyBoneText bone;
    bone.scaleControl = "0 0.5";
    bone.scale = "2 0  0 1 2  6 1 3";
    for (int32_t version : {8, 9, 10}) {
        SCOPED_TRACE(version);
        LegacySkeleton skeleton;
        // The version is passed twice, for the record text and for the stream, and the two have to
        // agree. The plain bone in front makes index 0 a valid target for the scale control and
        // puts the bone under test at 1.
        ASSERT_TRUE(test::LoadSkeleton(skeleton, test::SkeletonBlock({test::LegacyBoneText(), bone}, version), version));
        const LegacyBone& read = *skeleton.GetBone(1);
        const std::string written = test::WrittenText([&skeleton](QV_IoStream& s) { skeleton.GetBone(1)->Save(s); });
        if (version == 8) {
            EXPECT_EQ(read.fScaleControlBone, -1);
            EXPECT_FLOAT_EQ(read.fScaleControlFactor, 1.0f);
            EXPECT_EQ(read.fAnimScale.CountKeys(), 1);
            EXPECT_FLOAT_EQ(read.fScale, 1.0f);
            EXPECT_EQ(written.rfind("\t\"B\" -1 -1 1 -1 1 1 -1 1 false", 0), 0u) << written;
            EXPECT_NE(written.find("\t\t[ keys 1 0 1 -1 -1 1 ]\n"), std::string::npos) << written;
        } else {
            EXPECT_EQ(read.fScaleControlBone, 0);
            EXPECT_FLOAT_EQ(read.fScaleControlFactor, 0.5f);
            // The channel has a key of 2 at time 0 and one of 3 at time 6; after reading, fScale
            // holds the value at time 0.
            EXPECT_FLOAT_EQ(read.fScale, 2.0f);
            EXPECT_EQ(written.rfind("\t\"B\" -1 -1 1 -1 1 1 0 0.5 false", 0), 0u) << written;
            EXPECT_NE(written.find("\t\t[ keys 2 0 1 -1 -1 2 6 1 -1 -1 3 ]\n"), std::string::npos) << written;
        }
    }
}

TEST(LegacySkeletonBlock, ReadsSelectionFlagsOnlyAfterASelectionLine)
{
    test::LegacyBoneText bone;
    bone.name = "Picked";
    LegacySkeleton skeleton;
    ASSERT_TRUE(test::LoadSkeleton(skeleton, "cSkeleton\nselection true\nnum_bones 1\n" + bone.Text(10, "true") +
                                                 "end_cSkeleton\n"));
    EXPECT_TRUE(skeleton.GetBone(0)->fSelected);
    EXPECT_NE(test::WrittenSkeleton(skeleton).find("-1 1 true 1 1\n"), std::string::npos);
}

TEST(LegacySkeletonBlock, MovesParentsOfALaterBlockBehindTheBonesPresentButNotControlBones)
{
    LegacySkeleton skeleton;
    ASSERT_TRUE(test::LoadSkeleton(skeleton, test::BlockWithParents({-1, 0})));
    test::LegacyBoneText root;
    root.name = "C0";
    test::LegacyBoneText child;
    child.name = "C1";
    child.parent = 0;
    // All three control links name 0 or 1, bones of the first block. Shifted like the parent they
    // would come out as 2 or 3, so the values below tell the two rules apart.
    child.angleControl = "1 0.5";
    child.posControl = "0 1 1";
    child.scaleControl = "1 1";
    ASSERT_TRUE(test::LoadSkeleton(skeleton, test::SkeletonBlock({root, child})));
    ASSERT_EQ(skeleton.CountBones(), 4);
    const LegacyBone& moved = *skeleton.GetBone(3);
    // Two bones were present, so parent 0 of the second block becomes 0 + 2 = 2. The root's -1
    // means no parent and must stay as it is; shifted, it would name bone 1.
    EXPECT_EQ(moved.fParent, 2);
    EXPECT_EQ(skeleton.GetBone(2)->fParent, -1);
    EXPECT_EQ(moved.fAngleControlBone, 1);
    EXPECT_EQ(moved.fPosControlBone, 0);
    EXPECT_EQ(moved.fScaleControlBone, 1);
    EXPECT_EQ(Names(skeleton), (std::vector<std::string>{"B0", "B1", "C0", "C1"}));
    EXPECT_NE(test::WrittenSkeleton(skeleton).find("\"C1\" 2 1 0.5 0 1 1 1 1 false"), std::string::npos);
}

// The leak checker sees the first batch's bones freed.
TEST(LegacySkeletonBlock, CountsOnlyTheLastOfTwoBoneCountsAndFreesTheBonesItReplaces)
{
    test::LegacyBoneText a;
    a.name = "first";
    test::LegacyBoneText b;
    b.name = "second";
    const std::string three = "num_bones 3\n" + a.Text() + a.Text() + a.Text();
    const std::string two = "num_bones 2\n" + b.Text() + b.Text();
    {
        LegacySkeleton skeleton;
        ASSERT_TRUE(test::LoadSkeleton(skeleton, "cSkeleton\n" + three + two + "end_cSkeleton\n"));
        EXPECT_EQ(Names(skeleton), (std::vector<std::string>{"second", "second"}));
        EXPECT_EQ(skeleton.GetBone(2), nullptr);
    }
    {
        // In this order the second count is the larger one, so the new batch has to grow past the
        // one it replaces.
        LegacySkeleton skeleton;
        ASSERT_TRUE(test::LoadSkeleton(skeleton, "cSkeleton\n" + two + three + "end_cSkeleton\n"));
        EXPECT_EQ(Names(skeleton), (std::vector<std::string>{"first", "first", "first"}));
    }
}

TEST(LegacySkeletonBlock, FailsCleanlyAndKeepsWhatItHeld)
{
    struct Case {
        const char* what;
        std::string text;
    };
    test::LegacyBoneText bone;
    const std::string record = bone.Text();
    // Some cases hold a complete record before the fault, so bones already read must be dropped
    // too. In the cut record end_cSkeleton stands where a number is due. The word bones belongs to
    // the written form; this block wants num_bones.
    const Case cases[] = {
        {"a first word other than cSkeleton", "cMesh\nnum_bones 1\n" + record + "end_cSkeleton\n"},
        {"no end word", "cSkeleton\nnum_bones 1\n" + record},
        {"an unknown word", "cSkeleton\nbones 1\n" + record + "end_cSkeleton\n"},
        {"a negative count", "cSkeleton\nnum_bones -1\nend_cSkeleton\n"},
        {"a count past the text", "cSkeleton\nnum_bones 2147483647\n" + record + "end_cSkeleton\n"},
        {"a record cut short", "cSkeleton\nnum_bones 2\n" + record + "\"B\" -1 -1 1\nend_cSkeleton\n"},
        {"a broken flag", "cSkeleton\nselection maybe\nend_cSkeleton\n"},
    };
    for (const Case& c : cases) {
        LegacySkeleton skeleton;
        ASSERT_TRUE(test::LoadSkeleton(skeleton, test::BlockWithParents({-1})));
        EXPECT_FALSE(test::LoadSkeleton(skeleton, c.text)) << c.what;
        EXPECT_EQ(Names(skeleton), std::vector<std::string>{"B0"}) << c.what;
        EXPECT_EQ(skeleton.GetBone(1), nullptr) << c.what;
    }
    LegacySkeleton commented;
    // A comment line, a count of zero and an end word with no newline after it are all accepted.
    EXPECT_TRUE(test::LoadSkeleton(commented, "cSkeleton\n# no bones\nnum_bones 0\nend_cSkeleton"));
}

TEST(LegacySkeletonBlock, ChecksEveryLinkOnceTheBlockEnds)
{
    struct Case {
        const char* what;
        std::string block;
        bool valid;
    };
    test::LegacyBoneText controlled;
    controlled.angleControl = "5 1";
    test::LegacyBoneText negative;
    negative.posControl = "-2 1 1";
    test::LegacyBoneText scaled;
    scaled.scaleControl = "1 1";
    // Parents may stand further on, as in {1, 2, -1, 2}, so links can be judged only when all
    // bones are read. {1, 2, 0} runs 0, 1, 2, 0 and is refused. In {1, 2147483647} bone 0 has a
    // valid parent, but the next step up leaves the array, so ranges matter before any chain is
    // followed. Naming itself is refused for a parent but not for a scale control.
    const Case cases[] = {
        {"a parent past the bones", test::BlockWithParents({-1, 2}), false},
        {"a parent whose own parent lies past the bones", test::BlockWithParents({1, 2147483647}), false},
        {"a parent below -1", test::BlockWithParents({-7}), false},
        {"a cycle through a later bone", test::BlockWithParents({1, 2, 0}), false},
        {"a bone that is its own parent", test::BlockWithParents({-1, 1}), false},
        {"an angle control past the bones", test::SkeletonBlock({controlled}), false},
        {"a position control below -1", test::SkeletonBlock({negative}), false},
        {"a scale control naming the bone itself", test::SkeletonBlock({test::LegacyBoneText(), scaled}), true},
        {"a chain running up to higher indices", test::BlockWithParents({1, 2, -1, 2}), true},
    };
    for (const Case& c : cases) {
        LegacySkeleton skeleton;
        EXPECT_EQ(test::LoadSkeleton(skeleton, c.block), c.valid) << c.what;
        if (!c.valid) {
            EXPECT_EQ(skeleton.CountBones(), 0) << c.what;
        }
        skeleton.UpdateBoneMatrix(-1);
    }
}

TEST(LegacySkeletonBlock, BuildsTheMatricesOfAHundredThousandBoneChainWithoutRecursing)
{
    // Each bone's parent stands right after it, so the first bone needs every other one built.
    constexpr int32_t kBones = 100000;
    std::string text = "cSkeleton\nnum_bones " + std::to_string(kBones) + "\n";
    for (int32_t i = 0; i < kBones; ++i) {
        const std::string parent = i + 1 < kBones ? std::to_string(i + 1) : "-1";
        text += "\"\" " + parent + " -1 1 -1 1 1 -1 1 1 false 0 0 1 0 0 1 1 0 1 0 0 1 0 1 0 0 1 1 1 0 0 3 false 1 0 0 1 0 0 1 0 0 1 0\n";
    }
    LegacySkeleton skeleton;
    ASSERT_TRUE(test::LoadSkeleton(skeleton, text + "end_cSkeleton\n"));
    // Bone 0 is 99999 links below the root, so a build that called itself for the parent would
    // need about 100000 nested frames.
    skeleton.UpdateBoneMatrix(0);
    skeleton.UpdateBoneMatrix(-1);
    // Every bone stands one along from its parent; the root is the last.
    EXPECT_FLOAT_EQ(skeleton.GetBone(0)->fRestStart.x, static_cast<float>(kBones));
    // The root starts at 1 and each bone 1 further than its parent, so bone 0 starts at 100000
    // and, being 1 long, ends at 100001. A float holds whole numbers of this size exactly.
    EXPECT_FLOAT_EQ(skeleton.GetBone(0)->fRestEnd.x, static_cast<float>(kBones + 1));
    EXPECT_TRUE(skeleton.IsAncestorOrSelf(0, kBones - 1));
    // Deleting bone 99998 takes bones 0 to 99998 and leaves only the root, which becomes 0; bone 0
    // falls back to it. Deleting bone 0, a leaf, takes just that bone, so the root moves from
    // 99999 to 99998.
    EXPECT_EQ(skeleton.RemapBoneIndex(0, kBones - 2), 0);
    EXPECT_EQ(skeleton.RemapBoneIndex(kBones - 1, 0), kBones - 2);
}

TEST(LegacySkeletonBlock, WalksEndOnACycleMadeAfterReading)
{
    LegacySkeleton skeleton;
    ASSERT_TRUE(test::LoadSkeleton(skeleton, test::BlockWithParents({-1, 0, 1})));
    // Setting the parent directly skips the check made on reading and closes the loop 0, 2, 1, 0.
    skeleton.GetBone(0)->fParent = 2;
    skeleton.UpdateBoneMatrix(-1);
    skeleton.UpdateBoneMatrix(1);
    // Bone 5 does not exist, so the walk up from 0 cannot end by finding it and has to stop on its
    // own.
    EXPECT_FALSE(skeleton.IsAncestorOrSelf(0, 5));
    EXPECT_EQ(skeleton.RemapBoneIndex(2, 7), 2);
    // No result is checked for these two calls; they only have to return.
    skeleton.SolveIK(2, QV_Vector2(1, 1));
    skeleton.FlexiblePoint(0.5f, 0.5f);
}

TEST(LegacySkeletonBlock, RenumbersBonesAfterADeletionWithItsDescendants)
{
    LegacySkeleton skeleton;
    ASSERT_TRUE(test::LoadSkeleton(skeleton, test::BlockWithParents({-1, 0, 1, 0})));
    struct Case {
        int32_t index;
        int32_t deleted;
        int32_t expected;
    };
    // Bones 1 and 3 are children of 0, and 2 is a child of 1. Deleting 1 takes 2 as well and
    // leaves 0 and 3, so 3 becomes 1, while 1 and 2 give their nearest surviving ancestor, 0. An
    // index that names no bone, such as -5 or 4, gives -1.
    const Case cases[] = {
        {3, 1, 1}, {2, 1, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 1, -1}, {-5, 1, -1}, {4, 1, -1},
        // Deleting the root takes every bone of its tree, and no ancestor survives.
        {2, 0, -1}, {3, 0, -1},
        // A leaf takes only itself; a bone that is no bone takes nothing.
        {3, 2, 2}, {1, 2, 1}, {3, 9, 3}, {3, -1, 3},
    };
    // RemapBoneIndex works out the new index without removing anything, so the cases all run on
    // the same four bones.
    for (const Case& c : cases)
        EXPECT_EQ(skeleton.RemapBoneIndex(c.index, c.deleted), c.expected) << c.index << " after " << c.deleted;
    EXPECT_TRUE(skeleton.IsAncestorOrSelf(2, 0));
    EXPECT_TRUE(skeleton.IsAncestorOrSelf(2, 2));
    EXPECT_FALSE(skeleton.IsAncestorOrSelf(3, 1));
    // Only direct children count: bone 0 has 1 and 3, but not 2.
    EXPECT_EQ(skeleton.ChildCounts(), (std::vector<int32_t>{2, 1, 0, 0}));
}
