// The document's layer tree: depth-first numbers, lookups by number and membership.
#include "lib_kavo/document/kavodoc.h"

#include "lib_kavo/kavoglobals.h"

#include "framework/core/application/printscripterror.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"

#include <gtest/gtest.h>

namespace {

// A layer of a group type that holds no children of its own.
class FakeBoneLayer : public KavoLayer {
public:
    // Answers LT_BONE while deriving straight from KavoLayer, not GroupLayer, so a walk that went
    // by the type and cast to a group would reach for children that are not there. In the fixture
    // it must count as one plain layer, number 6, with d following at 7.
    int32_t LayerType() const override { return LT_BONE; }
};

// top0
// group1
//   a2
//   inner3
//     b4
//   c5
// fake6
// d7
class KavoDocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recorder outlasts a single test, and GroupChildrenAreReachedByIndex expects exactly
        // one recorded error, so the count has to start from zero here.
        ClearRecordedScriptErrors();
        top = new MeshLayer;
        group = new GroupLayer;
        a = new MeshLayer;
        inner = new GroupLayer;
        b = new KavoLayer;
        c = new MeshLayer;
        fake = new FakeBoneLayer;
        d = new MeshLayer;
        document.AddLayer(top);
        document.AddLayer(group);
        group->AddLayer(a);
        group->AddLayer(inner);
        inner->AddLayer(b);
        group->AddLayer(c);
        document.AddLayer(fake);
        document.AddLayer(d);
    }
    void TearDown() override { ClearRecordedScriptErrors(); }

    KavoDoc document;
    KavoLayer* top;
    GroupLayer* group;
    KavoLayer* a;
    GroupLayer* inner;
    KavoLayer* b;
    KavoLayer* c;
    KavoLayer* fake;
    KavoLayer* d;
};

} // namespace

TEST_F(KavoDocTest, LayersAreNumberedDepthFirstEachBeforeItsChildren)
{
    // The position in this array is the expected number: inner is 3, its child b is 4, and c, back
    // in the outer group, is 5.
    KavoLayer* order[] = {top, group, a, inner, b, c, fake, d};
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(document.LayerAbsoluteID(order[i]), i);
        EXPECT_EQ(document.LayerByAbsoluteID(i), order[i]);
    }
    MeshLayer outside;
    EXPECT_EQ(document.LayerAbsoluteID(&outside), -1);
    EXPECT_EQ(document.LayerAbsoluteID(nullptr), -1);
    // Eight layers take the numbers 0 to 7, so 8 is the first one past the end.
    EXPECT_EQ(document.LayerByAbsoluteID(8), nullptr);
    EXPECT_EQ(document.LayerByAbsoluteID(-1), nullptr);

    // A group numbers its subtree from the counter it is given.
    int32_t counter = 10;
    // The group itself takes the given number and its subtree follows: group 10, a 11, inner 12, b
    // 13, c 14. The counter is set again before the second call so that it does not depend on what
    // the first walk left in it.
    EXPECT_EQ(group->LayerAbsoluteID(b, counter), 13);
    counter = 10;
    EXPECT_EQ(group->LayerByAbsoluteID(14, counter), c);
}

TEST_F(KavoDocTest, EveryLayerOfTheTreeIsValidAndNoOtherIs)
{
    // The casts give the braced list a single element type; with GroupLayer* beside KavoLayer* it
    // could not be deduced.
    for (KavoLayer* layer : {top, static_cast<KavoLayer*>(group), a, static_cast<KavoLayer*>(inner), b, c, fake, d})
        EXPECT_TRUE(document.IsLayerValid(layer));
    MeshLayer outside;
    EXPECT_FALSE(document.IsLayerValid(&outside));
    EXPECT_TRUE(group->IsLayerValid(b));
    // A group's own check reaches down through nested groups, as b shows, but covers neither the
    // group itself nor a layer beside it.
    EXPECT_FALSE(group->IsLayerValid(group));
    EXPECT_FALSE(inner->IsLayerValid(a));
}

TEST_F(KavoDocTest, GroupChildrenAreReachedByIndex)
{
    // Counts and indexes cover direct children: the document has top, group, fake and d, the group
    // has a, inner and c, and b is in neither count.
    EXPECT_EQ(document.CountLayers(), 4);
    EXPECT_EQ(group->CountLayers(), 3);
    EXPECT_EQ(group->Layer(2), c);
    EXPECT_EQ(group->Layer(3), nullptr);
    // The bad index 3 must leave one message and the good index 2 none. ASSERT stops the test here
    // because the next line reads entry 0.
    ASSERT_EQ(RecordedScriptErrorCount(), 1);
    EXPECT_STREQ(RecordedScriptError(0).Buffer(), "GroupLayer:Layer - out of range");
    EXPECT_EQ(group->LayerType(), LT_GROUP);
    EXPECT_EQ(top->LayerType(), LT_VECTOR);
    EXPECT_EQ(b->LayerType(), LT_UNKNOWN);

    // A missing layer is refused, so that the walks never meet one.
    EXPECT_FALSE(group->AddLayer(nullptr));
    EXPECT_FALSE(document.AddLayer(nullptr));
    EXPECT_EQ(group->CountLayers(), 3);
    // d is the last layer, so it keeps number 7 only if the refused additions left no extra entry
    // in the tree.
    EXPECT_EQ(document.LayerAbsoluteID(d), 7);
}

TEST(KavoDocNewTest, ANewDocumentHoldsTheProjectDefaults)
{
    KavoDoc doc;
    EXPECT_EQ(doc.Width(), 872);
    EXPECT_EQ(doc.Height(), 486);
    EXPECT_EQ(doc.StartFrame(), 1);
    EXPECT_EQ(doc.EndFrame(), 240);
    EXPECT_EQ(doc.Fps(), 24.0f);
    rgb_color back = doc.BackCol();
    // With channels that hold at most 255, the sum reaches 1020 only when all four are full:
    // opaque white.
    EXPECT_EQ(back.r + back.g + back.b + back.a, 4 * 255);
    for (AnimChannel* channel : {static_cast<AnimChannel*>(&doc.fCameraTrack), static_cast<AnimChannel*>(&doc.fCameraZoom),
                                 static_cast<AnimChannel*>(&doc.fCameraRoll), static_cast<AnimChannel*>(&doc.fCameraPanTilt)}) {
        EXPECT_EQ(channel->CountKeys(), 1);
        EXPECT_EQ(channel->GetKeyWhen(0), 0);
    }
    QV_Vector3 track = doc.fCameraTrack.GetValue(0);
    EXPECT_EQ(track.x, 0.0f);
    EXPECT_EQ(track.y, 0.0f);
    EXPECT_FLOAT_EQ(track.z, 1.7321f);
    EXPECT_EQ(doc.fCameraZoom.GetValue(0), 1.0f);
    EXPECT_EQ(doc.fCameraRoll.GetValue(0), 0.0f);
    EXPECT_EQ(doc.fCameraPanTilt.GetValue(0).x, 0.0f);
    EXPECT_STREQ(doc.Name().Buffer(), "Untitled.velm");
    EXPECT_EQ(doc.CountLayers(), 0);
    EXPECT_EQ(doc.CountStyles(), 0);
    // The camera channels already hold a key each, but at frame 0, so the animation's length is
    // still 0. The effective end is then the end frame that is set, 240.
    EXPECT_EQ(doc.AnimDuration(), 0);
    EXPECT_EQ(doc.EffectiveEndFrame(), 240);
    EXPECT_TRUE(doc.Allow3D());
    EXPECT_EQ(doc.fFileVersion, 32);
    EXPECT_EQ(doc.StereoSeparation(), -1.0f);
    EXPECT_FLOAT_EQ(doc.fDofBlur, 0.05f);
    EXPECT_TRUE(doc.GlobalRenderStyle().fApplyToAll);
    EXPECT_EQ(doc.fSelLayer, nullptr);

    doc.SetPath("/films/shorts/Dance.velm");
    EXPECT_STREQ(doc.Name().Buffer(), "Dance.velm");
    EXPECT_STREQ(doc.Path().Buffer(), "/films/shorts/Dance.velm");
    doc.SetShape(640, 480);
    EXPECT_FLOAT_EQ(doc.AspectRatio(), 640.0f / 480.0f);
    doc.SetEndFrame(0);
    doc.fCameraRoll.SetValue(72, 1.0f);
    EXPECT_EQ(doc.EffectiveEndFrame(), 72) << "no end frame: the animation's length";
}

TEST(KavoDocNewTest, DepthOfFieldDefaultsComeFromThePreferences)
{
    KavoDoc doc;
    bool enabled = KavoGlobals::ProjDofEnabled;
    float distance = KavoGlobals::ProjDofDistance;
    KavoGlobals::ProjDofEnabled = true;
    KavoGlobals::ProjDofDistance = 7.5f;
    // The document was made before the globals changed, so the new values can only arrive through
    // this call. The checks are EXPECT, not ASSERT, so that a failure still reaches the lines that
    // put the globals back.
    doc.ApplyDofDefaults();
    EXPECT_TRUE(doc.fDofEnabled);
    EXPECT_EQ(doc.fDofDistance, 7.5f);
    EXPECT_EQ(doc.fDofRange, KavoGlobals::ProjDofRange);
    KavoGlobals::ProjDofEnabled = enabled;
    KavoGlobals::ProjDofDistance = distance;
}

TEST(KavoDocNewTest, EditorGlobalsStartAtTheApplicationsDefaults)
{
    EXPECT_EQ(KavoGlobals::QualityFlags, 1646);
    EXPECT_EQ(KavoGlobals::ElemCol.g, 102);
    EXPECT_EQ(KavoGlobals::SelCol.r, 255);
    EXPECT_EQ(KavoGlobals::InacCol.r, 203);
    EXPECT_FALSE(KavoGlobals::ConstructionCurvesOn);
    EXPECT_FALSE(KavoGlobals::GapFilling);
    EXPECT_EQ(KavoGlobals::ImageSamplingMode, 1);
    EXPECT_TRUE(KavoGlobals::AutoLockKeys);
    EXPECT_FALSE(KavoGlobals::HideControlledBones);
    EXPECT_FLOAT_EQ(KavoGlobals::ProjDofRange, 1.0f);
}

TEST(KavoDocTimecodeTest, FramesAndTimecodesConvertAtTheFrameRate)
{
    KavoDoc doc;
    struct ToText {
        float fps;
        int32_t frame;
        const char* text;
    };
    // The last field counts frames within the second: 1451 at 24 is 60 * 24 + 11, and 108029 at 30
    // is 3600 * 30 + 29.
    const ToText toText[] = {
        {24.0f, 13, "00:00:00:13"}, {25.0f, 90000, "01:00:00:00"}, {24.0f, 0, "00:00:00:00"},
        {24.0f, 1451, "00:01:00:11"}, {30.0f, 108029, "01:00:00:29"}, {24.0f, 12, "00:00:00:12"},
    };
    for (const ToText& c : toText) {
        doc.SetFps(c.fps);
        QV_String text;
        doc.FrameToTimecode(c.frame, text);
        EXPECT_STREQ(text.Buffer(), c.text) << c.frame;
    }

    struct ToFrame {
        float fps;
        const char* text;
        int32_t frame;
    };
    // Fields are weighed from the right, frames last: "2:0:5" is 2 * 60 * 24 + 5 = 2885. At 29.97
    // a minute is 1798.2 frames, cut to 1798. In "1:2:x" the unreadable field ends the reading, so
    // 1 and 2 count as seconds and frames, 24 + 2 = 26.
    const ToFrame toFrame[] = {
        {24.0f, "1:2", 26},        {24.0f, "abc", -1},        {24.0f, "", -1},
        {25.0f, "1:0:0:0", 90000}, {24.0f, "2:0:5", 2885},    {24.0f, "17", 17},
        {24.0f, "0:-3", -3},       {29.97f, "1:0:0", 1798},   {24.0f, "1:2:x", 26},
    };
    for (const ToFrame& c : toFrame) {
        doc.SetFps(c.fps);
        EXPECT_EQ(doc.TimecodeToFrame(c.text), c.frame) << c.text;
    }
}

TEST(KavoDocTimecodeTest, AFrameRateOfZeroCountsFramesOnly)
{
    KavoDoc doc;
    doc.SetFps(0.0f);
    QV_String text;
    doc.FrameToTimecode(50, text);
    // With no frames to a second nothing carries over, so all 50 stay in the last field; read
    // back, a second is worth 0 frames and "1:2" is 1 * 0 + 2.
    EXPECT_STREQ(text.Buffer(), "00:00:00:50");
    EXPECT_EQ(doc.TimecodeToFrame("1:2"), 2);
}
