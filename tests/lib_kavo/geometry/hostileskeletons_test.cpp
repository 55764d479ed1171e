// Bone records and the skeleton block, written from a skeleton with a chain, a parent at a higher
// index, control links, angle limits, a lock and bone dynamics, then read back cut, with absurd
// numbers, broken brackets and random edits. Each read ends with true or false, the skeleton
// block leaves a failure text when false, and the object reads the intact record again.
#include "lib_kavo/geometry/k_skeleton.h"

#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/kavoglobals.h"
#include "tests/lib_kavo/record_corruptions.h"
#include "tests/lib_kavo/skeleton_fixtures.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace {

class HostileSkeletons : public ::testing::Test {
protected:
    void SetUp() override
    {
        KavoGlobals::DefaultInterp = INTERP_SMOOTH;
        KavoGlobals::AutoNaming = false;
        BuildFixture(fSkeleton);
    }

    // A chain of three bones, a fourth bone whose parent is the fifth, controls from the chain
    // onto the third bone, and animated locks, angles and dynamics.
    static void BuildFixture(K_Skeleton& skeleton)
    {
        test::MakeChain(skeleton, 3);
        test::PlaceBone(skeleton, 4, QV_Vector2(0.5f, 0), 0.25f, 0.75f);
        test::PlaceBone(skeleton, -1, QV_Vector2(-2, 1), 0.0f, 1.5f);
        skeleton.fBindingMode = REGION_BINDING;
        K_Bone& middle = *skeleton.GetBone(1);
        middle.fName = "upper \"arm\"";
        middle.fConstraints = true;
        middle.fMinConstraint = -1.2f;
        middle.fMaxConstraint = 1.2f;
        middle.fAnimAngle.SetValue(10, 0.75f);
        middle.fPhysicsMotorSpeed.SetValue(4, 2.0f);
        K_Bone& tip = *skeleton.GetBone(2);
        tip.fAngleControlParent = 0;
        tip.fAngleControlScale = 0.5f;
        tip.fPosControlParent = 1;
        tip.fScaleControlParent = 4;
        tip.fBoneDynamics.SetValue(5, true);
        tip.fAnimScale.SetValue(8, 1.5f);
        skeleton.UpdateBoneMatrix(-1);
        skeleton.LockBone(2, 12);
        skeleton.GetBone(3)->fSelected = true;
    }

    K_Skeleton fSkeleton;
};

std::string Written(K_Skeleton& skeleton)
{
    return test::WrittenText([&skeleton](QV_IoStream& stream) { skeleton.Save(stream); }, 1);
}

// What the bone layer does with a skeleton it has read: pose it at a few frames, build its
// matrices, solve a chain, bind a point to it, and write the block again.
void UseSkeleton(K_Skeleton& skeleton)
{
    for (int32_t frame : {6, 50000}) {
        for (int32_t i = 0; i < skeleton.GetNumBones(); ++i) {
            K_Bone& bone = *skeleton.GetBone(i);
            bone.fAnimPos.SetCurFrame(frame);
            bone.fAnimAngle.SetCurFrame(frame);
            bone.fAnimScale.SetCurFrame(frame);
            bone.fIKLock.SetCurFrame(frame);
            bone.fBoneDynamics.SetCurFrame(frame);
            bone.fPos = bone.fAnimPos.GetValue(frame);
            bone.fAngle = bone.fAnimAngle.GetValue(frame);
            bone.fScale = bone.fAnimScale.GetValue(frame);
        }
        skeleton.UpdateBoneMatrix(-1);
    }
    if (skeleton.GetNumBones() > 0)
        skeleton.IKAngleSolver(skeleton.GetNumBones() - 1, QV_Vector2(2, 2), 1);
    QV_Vector2 bound;
    skeleton.FlexiTransform(bound, 0.5f, 0.5f);
    skeleton.NearestBone(QV_Vector2(1, 1));
    skeleton.SelectConnected();
    for (int32_t i = 0; i < skeleton.GetNumBones(); ++i) {
        skeleton.IsAncestorSelected(i);
        skeleton.CountBoneChildren(i, true);
    }
    test::WrittenText([&skeleton](QV_IoStream& stream) { skeleton.Save(stream); });
}

// A skeleton block of default bones whose parents are the given indices.
std::string BlockWithParents(std::initializer_list<int32_t> parents)
{
    std::string text = "[\nbinding_mode 1\nbones " + std::to_string(parents.size()) + "\n";
    for (int32_t parent : parents) {
        K_Bone bone(0);
        bone.fParent = parent;
        text += test::WrittenText([&bone](QV_IoStream& stream) { bone.Save(stream); });
    }
    return text + "]\n";
}

test::HostileReader<K_Skeleton> SkeletonReader()
{
    return {[] { return std::make_unique<K_Skeleton>(); },
            [](K_Skeleton& skeleton, QV_IoStream& stream) { return skeleton.Load(stream); }, UseSkeleton, true};
}

} // namespace

TEST_F(HostileSkeletons, CorruptedBoneRecordsEndCleanly)
{
    // A bone record alone reports only through its channel blocks; the skeleton adds its own.
    test::HostileReader<K_Bone> reader = {
        [] { return std::make_unique<K_Bone>(0); },
        [](K_Bone& bone, QV_IoStream& stream) { return bone.Load(stream, 0); },
        [](K_Bone& bone) { test::WrittenText([&bone](QV_IoStream& stream) { bone.Save(stream); }); }, false};
    for (int32_t i : {1, 2}) {
        SCOPED_TRACE("bone " + std::to_string(i));
        const std::string record =
            test::WrittenText([this, i](QV_IoStream& stream) { fSkeleton.GetBone(i)->Save(stream); }, 2);
        test::ExpectEveryCorruptionReadsCleanly(reader, record, test::Corruptions(record, 700 + i));
    }
}

TEST_F(HostileSkeletons, CorruptedSkeletonBlocksEndCleanly)
{
    const std::string block = Written(fSkeleton);
    ASSERT_NE(block.find("bones 5"), std::string::npos) << block;
    test::ExpectEveryCorruptionReadsCleanly(SkeletonReader(), block, test::Corruptions(block, 710, 1000, 60));
}

TEST_F(HostileSkeletons, CorruptedSkeletonBlocksReadBehindBonesEndCleanly)
{
    const std::string block = Written(fSkeleton);
    test::HostileReader<K_Skeleton> reader = SkeletonReader();
    reader.make = [] {
        auto skeleton = std::make_unique<K_Skeleton>();
        test::MakeChain(*skeleton, 2);
        return skeleton;
    };
    test::ExpectEveryCorruptionReadsCleanly(reader, block, test::Corruptions(block, 711, 200, 20, 150));
}

// The file stream reads numbers, flags and long words by its own rules and ends lines with CR LF.
TEST_F(HostileSkeletons, CorruptedSkeletonBlocksThroughAFileEndCleanly)
{
    test::TempFolder folder;
    const std::string path = folder.Join("skeleton.txt");
    const std::string text = test::WrittenToFile(path, [this](QV_IoStream& stream) { fSkeleton.Save(stream); });
    ASSERT_NE(text.find("bones 5\r\n"), std::string::npos) << text;
    test::ExpectEveryCorruptionReadsCleanlyFromAFile(path, test::Corruptions(text, 712, 300, 40, 150), true,
                                                     [](QV_IoStream& stream) {
                                                         K_Skeleton skeleton;
                                                         if (!skeleton.Load(stream))
                                                             return false;
                                                         UseSkeleton(skeleton);
                                                         return true;
                                                     });
}

TEST_F(HostileSkeletons, ParentLinksAreCheckedBeforeAnyWalkUpFollowsThem)
{
    struct Case {
        const char* what;
        std::string block;
        bool valid;
    };
    // The first two once crashed: bone 0's walk up reached bone 1 before bone 1's own parent was
    // checked.
    const Case cases[] = {
        {"a parent whose own parent lies past the bones", BlockWithParents({1, 2147483647}), false},
        {"a parent whose own parent lies below -1", BlockWithParents({1, -7}), false},
        {"a cycle through a later bone", BlockWithParents({1, 2, 0}), false},
        {"a bone that is its own parent", BlockWithParents({-1, 1}), false},
        {"a chain running up to higher indices", BlockWithParents({1, 2, -1, 2}), true},
    };
    for (const Case& c : cases) {
        K_Skeleton skeleton;
        QV_MemStream stream;
        test::FillStream(stream, c.block);
        EXPECT_EQ(skeleton.Load(stream), c.valid) << c.what;
        if (c.valid) {
            EXPECT_EQ(skeleton.GetNumBones(), 4) << c.what;
            UseSkeleton(skeleton);
            continue;
        }
        EXPECT_EQ(skeleton.GetNumBones(), 0) << c.what;
        const std::string error = stream.ErrorText().Buffer();
        EXPECT_EQ(error.rfind("Read error at line ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find("k_skeleton, line 88."), std::string::npos) << c.what << ": " << error;
    }
}
