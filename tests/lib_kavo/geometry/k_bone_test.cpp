// Bones: construction keys, names, the 30-item record across versions and copying animation.
#include "lib_kavo/geometry/k_bone.h"

#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/kavoglobals.h"
#include "tests/lib_kavo/geometry_fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// DefaultInterp is a global that outlives a test, so it is set before the body and put back after
// it. A test that changes it cannot pass its choice on to the next one.
class KBoneTest : public ::testing::Test {
protected:
    void SetUp() override { KavoGlobals::DefaultInterp = INTERP_SMOOTH; }
    void TearDown() override { KavoGlobals::DefaultInterp = INTERP_SMOOTH; }
};

using test::Block;

// A record as a document of the version holds it: parent 2, no control parents, length 0.5,
// offset (0.3, 0.4), bone dynamics on, angle 1.5.
std::string RecordOfVersion(int32_t version)
{
    // These items are common to the versions built here: name, parent, the three control links
    // with their scales, the selected flag, length and strength. The version-dependent physics
    // items must follow in exactly this order, because the record has no labels and an item is
    // known only by its place.
    std::string text = "\"B\" 2 -1 1 -1 1 1 -1 1 false 0.5 1 ";
    if (version >= 21)
        text += "0.75 ";
    if (version >= 22)
        text += "true ";
    // The motor speed is a channel block from version 25 and a bare number in 22 to 24. The newer
    // version has to be tested first, since 25 also satisfies the second condition.
    if (version >= 25)
        text += Block("3");
    else if (version >= 22)
        text += "3 ";
    if (version >= 22)
        text += "12 ";
    if (version >= 24)
        text += "true ";
    text += "0.3 0.4 true -1 1 ";
    // Bone dynamics changed form as well: a bare flag before version 13, a channel block from then
    // on.
    text += version >= 13 ? Block("true") : "true ";
    text += "2 2 1 " + Block("0.5 0.25") + Block("1.5") + Block("1") + Block("false") + Block("0 0") + Block("0");
    return text;
}

// Returns the result of Load. The version given to the stream decides which items are expected,
// and indexBase shifts the bone links: parent 2 with base 5 becomes 7, while -1 stays -1 and still
// means no bone.
bool ReadBone(K_Bone& bone, const std::string& text, int32_t version, int32_t indexBase = 0)
{
    QV_MemStream stream;
    test::FillStream(stream, text, version);
    return bone.Load(stream, indexBase);
}

} // namespace

TEST_F(KBoneTest, ABoneIsKeyedAtItsFrameExceptTheMotorSpeed)
{
    // Frame 12 tells a key set at the bone's frame apart from one set at 0. With frame 0 alone the
    // motor speed, which is keyed at 0 either way, would look like the other channels.
    for (int32_t frame : {0, 12}) {
        K_Bone bone(frame);
        AnimChannel* keyed[] = {&bone.fAnimPos,        &bone.fAnimAngle,     &bone.fAnimScale,   &bone.fIKLock,
                                &bone.fIKParentTarget, &bone.fIKGlobalAngle, &bone.fBoneDynamics};
        for (AnimChannel* channel : keyed) {
            ASSERT_EQ(channel->CountKeys(), 1);
            EXPECT_EQ(channel->GetKeyWhen(0), frame);
        }
        ASSERT_EQ(bone.fPhysicsMotorSpeed.CountKeys(), 1);
        EXPECT_EQ(bone.fPhysicsMotorSpeed.GetKeyWhen(0), 0);
        EXPECT_FLOAT_EQ(bone.fAnimAngle.GetValue(frame), 1.5707964f);
        EXPECT_FLOAT_EQ(bone.fAnimScale.GetValue(frame), 1.0f);
        EXPECT_FLOAT_EQ(bone.fAngle, 1.5707964f);
        EXPECT_FLOAT_EQ(bone.fLength, 0.25f);
        EXPECT_EQ(bone.fParent, -1);
        EXPECT_EQ(bone.fSkeleton, nullptr);
    }
}

TEST_F(KBoneTest, SetNameRemovesEveryDoubleQuote)
{
    K_Bone bone(0);
    // Names stand between double quotes in the record, so a quote inside one would end it early. A
    // name made only of quotes becomes empty.
    bone.SetName("\"Upper\" arm\"");
    EXPECT_STREQ(bone.Name().Buffer(), "Upper arm");
    bone.SetName("\"\"\"");
    EXPECT_STREQ(bone.Name().Buffer(), "");
}

TEST_F(KBoneTest, ADefaultBoneIsWrittenInTheRecordLayout)
{
    K_Bone bone(0);
    bone.SetName("B1");
    std::string text = test::WrittenText([&](QV_IoStream& stream) { bone.Save(stream); }, 2);
    // Tabs, spaces and line breaks count here. The motor speed block opens on the same line as the
    // items before it, and the text after its closing bracket starts without indentation.
    const std::string head = "\t\t\"B1\" -1 -1 1 -1 1 1 -1 1 false 0.25 1 -1 false \t\t[\n"
                             "\t\t\tkeys 1\n"
                             "\t\t\t\t0 1 0.1 0.5 0\n"
                             "\t\t]\n"
                             "10 false 0 0\n"
                             "\t\tfalse -1.22173 1.22173\n"
                             "\t\t[\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // The three numbers stand between the end of the bone dynamics block and the start of the
    // position block.
    EXPECT_NE(text.find("\t\t]\n\t\t2 2 1\n\t\t[\n"), std::string::npos);

    // Read back and written again, the record is the same byte for byte.
    K_Bone copy(0);
    ASSERT_TRUE(ReadBone(copy, text, 32));
    EXPECT_EQ(test::WrittenText([&](QV_IoStream& stream) { copy.Save(stream); }, 2), text);
}

TEST_F(KBoneTest, EveryFieldSurvivesTheRecord)
{
    K_Bone bone(0);
    bone.SetName("Leg");
    // Values differ from a new bone's, so an item that Load skipped would show. The links are read
    // with base 4: parent 3 becomes 7 and angle control parent 1 becomes 5, while the unset
    // position control parent stays -1.
    bone.fParent = 3;
    bone.fAngleControlParent = 1;
    bone.fAngleControlScale = -0.5f;
    bone.fPosControlScale = QV_Vector2(2, 3);
    bone.fSelected = true;
    bone.fStrength = 0.125f;
    bone.fPhysicsRadius = 0.2f;
    bone.fPhysicsReturnToZero = true;
    bone.fPhysicsMotorSpeed.SetValue(6, 4.0f);
    bone.fPhysicsLockTip = true;
    bone.fOffset = QV_Vector2(0.1f, -0.1f);
    bone.fConstraints = true;
    bone.fAnimAngle.SetValue(9, 0.5f);
    bone.fIKLock.SetValue(9, true);
    std::string text = test::WrittenText([&](QV_IoStream& stream) { bone.Save(stream); });

    K_Bone copy(0);
    ASSERT_TRUE(ReadBone(copy, text, 32, 4));
    EXPECT_STREQ(copy.Name().Buffer(), "Leg");
    EXPECT_EQ(copy.fParent, 7);
    EXPECT_EQ(copy.fAngleControlParent, 5);
    EXPECT_EQ(copy.fPosControlParent, -1);
    EXPECT_FLOAT_EQ(copy.fAngleControlScale, -0.5f);
    EXPECT_FLOAT_EQ(copy.fPosControlScale.y, 3.0f);
    EXPECT_TRUE(copy.fSelected);
    EXPECT_FLOAT_EQ(copy.fPhysicsRadius, 0.2f);
    EXPECT_TRUE(copy.fPhysicsReturnToZero);
    EXPECT_FLOAT_EQ(copy.fPhysicsMotorSpeed.GetValue(6), 4.0f);
    EXPECT_TRUE(copy.fPhysicsLockTip);
    EXPECT_FLOAT_EQ(copy.fOffset.y, -0.1f);
    EXPECT_TRUE(copy.fConstraints);
    EXPECT_FLOAT_EQ(copy.fAnimAngle.GetValue(9), 0.5f);
    EXPECT_TRUE(copy.fIKLock.GetValue(9));
}

TEST_F(KBoneTest, OlderRecordsReadWithTheDefaultsOfTheMissingItems)
{
    struct Case {
        int32_t version;
        float radius;
        bool returnToZero;
        float motorSpeed;
        float torque;
        bool lockTip;
    };
    // Each version sits at a change of layout: 21 adds the radius, 22 the return flag, motor speed
    // and torque, 24 the tip lock. Versions 24 and 25 expect equal values because only the form of
    // the motor speed differs.
    const Case cases[] = {
        {12, -1, false, 0, 10, false}, {20, -1, false, 0, 10, false}, {21, 0.75f, false, 0, 10, false},
        {22, 0.75f, true, 3, 12, false}, {24, 0.75f, true, 3, 12, true}, {25, 0.75f, true, 3, 12, true},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.version);
        K_Bone bone(0);
        // The bone starts with values no case expects, so Load itself has to write the defaults of
        // missing items. The motor speed key at frame 7 must go too, leaving one key at frame 0.
        bone.fPhysicsRadius = 9;
        bone.fPhysicsReturnToZero = true;
        bone.fPhysicsMotorSpeed.SetValue(7, 5.0f);
        bone.fPhysicsTorque = 1;
        bone.fPhysicsLockTip = true;
        ASSERT_TRUE(ReadBone(bone, RecordOfVersion(expected.version), expected.version, 5));
        EXPECT_EQ(bone.fParent, 7);
        EXPECT_EQ(bone.fAngleControlParent, -1);
        EXPECT_FLOAT_EQ(bone.fPhysicsRadius, expected.radius);
        EXPECT_EQ(bone.fPhysicsReturnToZero, expected.returnToZero);
        ASSERT_EQ(bone.fPhysicsMotorSpeed.CountKeys(), 1);
        EXPECT_EQ(bone.fPhysicsMotorSpeed.GetKeyWhen(0), 0);
        EXPECT_FLOAT_EQ(bone.fPhysicsMotorSpeed.GetValue(0), expected.motorSpeed);
        EXPECT_FLOAT_EQ(bone.fPhysicsTorque, expected.torque);
        EXPECT_EQ(bone.fPhysicsLockTip, expected.lockTip);
        // The offset follows, wherever the physics items end.
        EXPECT_FLOAT_EQ(bone.fOffset.x, 0.3f);
        EXPECT_FLOAT_EQ(bone.fOffset.y, 0.4f);
        ASSERT_EQ(bone.fBoneDynamics.CountKeys(), 1);
        EXPECT_EQ(bone.fBoneDynamics.GetKeyWhen(0), 0);
        EXPECT_TRUE(bone.fBoneDynamics.GetValue(0));
        // The current values are those at frame 0.
        EXPECT_FLOAT_EQ(bone.fPos.x, 0.5f);
        EXPECT_FLOAT_EQ(bone.fAngle, 1.5f);
        EXPECT_FLOAT_EQ(bone.fScale, 1.0f);
    }
}

TEST_F(KBoneTest, ABrokenRecordStopsAtTheFirstBadItem)
{
    std::string full = RecordOfVersion(32);
    K_Bone bone(0);
    // The cut falls among the closing channel blocks, so even a record whose plain items are all
    // intact is refused.
    EXPECT_FALSE(ReadBone(bone, full.substr(0, full.size() - 10), 32));
    // The x stands where the angle control scale is expected.
    EXPECT_FALSE(ReadBone(bone, "\"B\" 2 -1 x", 32));
    EXPECT_FALSE(ReadBone(bone, "B 2", 32));
    // A parent the base would carry past the integer range names no bone.
    EXPECT_FALSE(ReadBone(bone, "\"B\" 2147483647 -1 1 -1 1 1 -1 1 false 0.5 1", 32, 1));
}

TEST_F(KBoneTest, CopyAnimPosCopiesKeysAfterTheFirst)
{
    K_Bone source(0);
    source.fAnimPos.SetValue(0, QV_Vector2(1, 1));
    source.fAnimPos.SetValue(10, QV_Vector2(1.1f, 1));
    // Linear differs from the default mode set by the fixture, so finding it on the copied key
    // shows that the mode came along with the value.
    source.fAnimPos.SetKeyInterp(10, INTERP_LINEAR, 0.1f, 0.5f);
    source.fAnimAngle.SetValue(10, 2.0f);
    source.fBoneDynamics.SetValue(10, true);
    source.fPhysicsMotorSpeed.SetValue(10, 7.0f);

    struct Case {
        float factor;
        bool copiesPosition;
        float x;
    };
    // A factor of zero or very near it leaves the position alone, and -1 takes the source value as
    // it is. A positive factor scales the source's movement since its first key and adds it to the
    // target's own start: 5 + (1.1 - 1) * 2 = 5.2.
    const Case cases[] = {{0.0f, false, 0}, {0.0000005f, false, 0}, {-1.0f, true, 1.1f}, {2.0f, true, 5.2f}};
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.factor);
        K_Bone bone(0);
        bone.fAnimPos.SetValue(0, QV_Vector2(5, 0));
        bone.fAnimAngle.SetValue(20, 3.0f);
        bone.CopyAnimPos(&source, expected.factor);
        EXPECT_EQ(bone.fAnimPos.HasKey(10), expected.copiesPosition);
        if (expected.copiesPosition) {
            EXPECT_NEAR(bone.fAnimPos.GetValue(10).x, expected.x, 1e-5f);
            EXPECT_EQ(bone.fAnimPos.GetKeyInterpMode(10), INTERP_LINEAR);
        }
        // The target's first position key is kept whatever the factor.
        EXPECT_FLOAT_EQ(bone.fAnimPos.GetValue(0).x, 5.0f);
        EXPECT_FLOAT_EQ(bone.fAnimAngle.GetValue(10), 2.0f);
        // Copied keys are merged into the channel, so the target's own key at frame 20 survives.
        // Angle and bone dynamics are copied even when the factor holds the position back, but
        // motor speed is not.
        EXPECT_TRUE(bone.fAnimAngle.HasKey(20));
        EXPECT_TRUE(bone.fBoneDynamics.GetValue(10));
        EXPECT_EQ(bone.fPhysicsMotorSpeed.CountKeys(), 1);
    }
}
