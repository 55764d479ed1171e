// The base channel table entry by entry, the operations built on it (reset), the physics settings
// record and the physics queries.
#include "lib_kavo/layers/kavolayer.h"

#include <string>
#include <vector>

#include "framework/core/text/localize.h"
#include "framework/core/text/qv_stringtable.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

namespace {

// Holds the names passed to RecordIcon in call order. It is a global because the hook is a plain
// function with no object to write to, so a check on one lookup has to clear it first.
std::vector<std::string> gIconsAsked;

// Stands in for the interface picture table: a distinct address per name, recording the names.
const QV_BaseImage* RecordIcon(const char* name)
{
    gIconsAsked.push_back(name);
    static char pictures[64];
    // The address depends on how many names are held, so the first call after a clear gives
    // pictures[1], and the modulo keeps the index inside the array. The storage is only
    // characters, so the pointer may be compared but must not be read as an image.
    return reinterpret_cast<const QV_BaseImage*>(&pictures[gIconsAsked.size() % 64]);
}

struct Entry {
    // Expected channelID, which is not the number handed to GetChannelInfo; that number is the
    // row's position in kEntries.
    int32_t id;
    const char* icon;
    const char* name;
    int32_t subChannels;
    // A is separatorAfter, B is drawAsBar, C is clickToggles, and D and E are the display flags of
    // those letters. D starts out true in a fresh record, so a row without it, such as 10016 with
    // "B", expects the entry to switch it off.
    const char* flags; // the letters set; D is listed when it stays true
};

// Row order matters, because the index is the lookup number. The camera rows sit at 21 to 24 and
// all channels comes last, so index 21 gives 10100 and index 25 gives 10021. The 50 on the last
// row is the sum of the counts above it: 16 single entries, then 8 + 8 + 6 + 5 + 3, then 4 camera
// entries.
const Entry kEntries[] = {
    {10000, "channel_layer_t", "Layer Translation", 1, "D"},
    {10001, "channel_layer_s", "Layer Scale", 1, "D"},
    {10002, "channel_layer_rot_z", "Layer Z Rotation", 1, "DE"},
    {10003, "channel_layer_rot_y", "Layer Y Rotation", 1, "DE"},
    {10004, "channel_layer_rot_x", "Layer X Rotation", 1, "DE"},
    {10005, "channel_layer_flip_h", "Layer Horizontal Flip", 1, "D"},
    {10006, "channel_layer_flip_v", "Layer Vertical Flip", 1, "D"},
    {10007, "channel_layer_sh", "Layer Shear", 1, "D"},
    {10008, "channel_layer_follow", "Path Following", 1, "AD"},
    {10009, "channel_physics", "Physics Nudge", 1, "D"},
    {10010, "channel_physics", "Physics Motor Speed", 1, "D"},
    {10011, "channel_physics", "Physics Force Field", 1, "AD"},
    {10012, "channel_layer_vis", "Layer Visibility", 1, "BCD"},
    {10013, "channel_layer_blur", "Layer Blur", 1, "D"},
    {10014, "channel_layer_alpha", "Layer Opacity", 1, "D"},
    {10015, "channel_layer_ao", "Auto Shading", 1, "D"},
    {10016, "channel_layer_shadow", "Layer Shadow", 8, "B"},
    {10017, "channel_layer_shading", "Layer Shading", 8, "B"},
    {10018, "channel_layer_mb", "Layer Motion Blur", 6, "B"},
    {10019, "channel_layer_perspshadow", "Perspective Shadow", 5, "B"},
    {10020, "channel_layer_outline", "Outline", 3, "AB"},
    {10100, "channel_camera_track", "Camera Tracking", 1, "D"},
    {10101, "channel_camera_zoom", "Camera Zoom", 1, "D"},
    {10102, "channel_camera_roll", "Camera Roll", 1, "DE"},
    {10103, "channel_camera_pantilt", "Camera Pan/Tilt", 1, "DE"},
    {10021, "channel_layer_all", "All Channels", 50, "A"},
};

bool Has(const char* flags, char letter)
{
    return std::string(flags).find(letter) != std::string::npos;
}

} // namespace

TEST(LayerChannelTableTest, EveryBaseEntryIsFilledFromAFreshRecord)
{
    KavoLayerChannel::LookupIcon = RecordIcon;
    KavoLayer layer;
    // Stops the test on a wrong count, since the loop below indexes kEntries by the same numbers.
    ASSERT_EQ(layer.NumChannels(), 26);
    for (int32_t id = 0; id < 26; ++id) {
        const Entry& e = kEntries[id];
        // A record left over from another kind's selection-based entry.
        KavoLayerChannel info;
        // Each flag is set to the opposite of its fresh value, so a flag that GetChannelInfo
        // leaves untouched shows up as a mismatch in the rows that expect the fresh value.
        info.selectionBased = true;
        info.separatorAfter = info.drawAsBar = info.clickToggles = info.displayFlagE = true;
        info.displayFlagD = false;
        gIconsAsked.clear();
        layer.GetChannelInfo(id, info);
        EXPECT_EQ(info.channelID, e.id) << id;
        // Ends the test before the next line would read element 0 of an empty vector.
        ASSERT_FALSE(gIconsAsked.empty()) << id;
        EXPECT_EQ(gIconsAsked[0], e.icon) << id;
        EXPECT_NE(info.icon, nullptr) << id;
        EXPECT_STREQ(info.name.Buffer(), e.name) << id;
        EXPECT_EQ(info.subChannelCount, e.subChannels) << id;
        EXPECT_FALSE(info.selectionBased) << id;
        EXPECT_EQ(info.separatorAfter, Has(e.flags, 'A')) << id;
        EXPECT_EQ(info.drawAsBar, Has(e.flags, 'B')) << id;
        EXPECT_EQ(info.clickToggles, Has(e.flags, 'C')) << id;
        EXPECT_EQ(info.displayFlagD, Has(e.flags, 'D')) << id;
        EXPECT_EQ(info.displayFlagE, Has(e.flags, 'E')) << id;
    }
    // The hook is static and outlives this test, so it is cleared for later ones. The last check
    // below also relies on it being null.
    KavoLayerChannel::LookupIcon = nullptr;

    // Other numbers leave the fresh record; without the hook there is no icon.
    for (int32_t id : {-1, 26, 1000}) {
        // Filled with values unlike the defaults, so the checks prove that an unknown number
        // resets the record and does not merely leave it alone.
        KavoLayerChannel info;
        info.channelID = 77;
        info.subChannelCount = 9;
        info.name.Set("stale");
        info.displayFlagD = false;
        layer.GetChannelInfo(id, info);
        EXPECT_EQ(info.channelID, 0) << id;
        EXPECT_EQ(info.subChannelCount, 1) << id;
        EXPECT_TRUE(info.name.IsEmpty()) << id;
        EXPECT_TRUE(info.displayFlagD) << id;
        EXPECT_EQ(layer.Channel(id, 0, nullptr), nullptr) << id;
    }
    KavoLayerChannel info;
    layer.GetChannelInfo(0, info);
    EXPECT_EQ(info.icon, nullptr);
}

TEST(LayerChannelTableTest, NamesComeFromTheStringTable)
{
    test::TempFolder folder;
    std::string path = folder.Join("Strings.DE.txt");
    // Only entries 16 and 25 get a translation. Entry 17 is left out on purpose, to show that a
    // missing key falls back to the built-in English name.
    test::WriteFile(path, "/Animation/Channels/LayerShadow=Schlagschatten\n/Animation/Channels/AllChannels=Alle\n");
    QV_StringTable table;
    ASSERT_TRUE(table.Load(path.c_str()));
    SetLocalizationTable(&table);
    KavoLayer layer;
    KavoLayerChannel info;
    layer.GetChannelInfo(16, info);
    // Copied into a string because the same record is filled again by the next lookup.
    std::string shadow = info.name.Buffer();
    layer.GetChannelInfo(25, info);
    std::string all = info.name.Buffer();
    layer.GetChannelInfo(17, info);
    std::string shading = info.name.Buffer();
    // The table is a local registered by address, so it has to be unregistered before it goes out
    // of scope.
    SetLocalizationTable(nullptr);
    EXPECT_EQ(shadow, "Schlagschatten");
    EXPECT_EQ(all, "Alle");
    EXPECT_EQ(shading, "Layer Shading");
}

// Every sub-channel of every entry, in order, and the all-channels entry walking them.
TEST(LayerChannelTableTest, EachSubChannelIsTheRightChannelAndTheAllEntryWalksThemInOrder)
{
    KavoLayer layer;
    KavoDoc doc;
    // The outer index is the entry number and the inner index the sub-channel. Comparing addresses
    // rather than values means that two channels with equal contents cannot be mistaken for each
    // other.
    std::vector<std::vector<AnimChannel*>> expected = {
        {&layer.fTranslation}, {&layer.fScale}, {&layer.fRotationZ}, {&layer.fRotationY}, {&layer.fRotationX},
        {&layer.fFlipH}, {&layer.fFlipV}, {&layer.fShear}, {&layer.fFollowing}, {&layer.fPhysicsNudge},
        {&layer.physicsOptions.fMotorSpeed}, {&layer.physicsOptions.fForceVector}, {&layer.fVisibility},
        {&layer.fBlur}, {&layer.fAlpha}, {&layer.ambientOcclusion},
        {&layer.fLayerShadow, &layer.fShadowAngle, &layer.fShadowOffset, &layer.fShadowBlur,
         &layer.fShadowExpansion, &layer.fShadowColor, &layer.fShadowNoiseAmp, &layer.fShadowNoiseScale},
        {&layer.fLayerShading, &layer.fShadingAngle, &layer.fShadingOffset, &layer.fShadingBlur,
         &layer.fShadingContraction, &layer.fShadingColor, &layer.fShadingNoiseAmp, &layer.fShadingNoiseScale},
        {&layer.fMotionBlur, &layer.fMotionBlurFrames, &layer.fMotionBlurSkip, &layer.fMotionBlurAlphaStart,
         &layer.fMotionBlurAlphaEnd, &layer.fMotionBlurRadius},
        {&layer.fPerspectiveShadow, &layer.fPerspectiveBlur, &layer.fPerspectiveScale, &layer.fPerspectiveShear,
         &layer.fPerspectiveColor},
        {&layer.fLayerOutline, &layer.fOutlineWidth, &layer.fOutlineColor},
        {&doc.fCameraTrack}, {&doc.fCameraZoom}, {&doc.fCameraRoll}, {&doc.fCameraPanTilt},
    };
    // Running index into entry 25. It never restarts between entries: entry 16 covers 16 to 23,
    // entry 17 starts at 24 and the cameras take 46 to 49.
    int32_t all = 0;
    for (int32_t id = 0; id < 25; ++id) {
        const auto& channels = expected[id];
        for (int32_t sub = 0; sub < static_cast<int32_t>(channels.size()); ++sub) {
            EXPECT_EQ(layer.Channel(id, sub, &doc), channels[sub]) << id << "/" << sub;
            EXPECT_EQ(layer.Channel(25, all, &doc), channels[sub]) << "all " << all;
            // Camera entries reach the camera only through a document.
            AnimChannel* withoutDocument = id >= 21 ? nullptr : channels[sub];
            EXPECT_EQ(layer.Channel(id, sub, nullptr), withoutDocument) << id << "/" << sub;
            // Without a document the camera positions still count and answer null, so the
            // numbering of the all-channels entry is the same in both cases.
            EXPECT_EQ(layer.Channel(25, all, nullptr), withoutDocument) << "all " << all;
            ++all;
        }
        // One past the last sub-channel and -1 both answer null, so a caller that runs over the
        // end of an entry does not land in the next one.
        EXPECT_EQ(layer.Channel(id, static_cast<int32_t>(channels.size()), &doc), nullptr) << id;
        EXPECT_EQ(layer.Channel(id, -1, &doc), nullptr) << id;
    }
    EXPECT_EQ(all, 50);
    EXPECT_EQ(layer.Channel(25, 50, &doc), nullptr);
}

TEST(LayerChannelTableTest, ResettingPutsEveryChannelBackAtTheCurrentFrameThroughTheTree)
{
    KavoDoc doc;
    GroupLayer* group = new GroupLayer;
    MeshLayer* child = new MeshLayer;
    doc.AddLayer(group);
    group->AddLayer(child);
    group->fRotationZ.SetValue(0, 1.0f);
    group->fRotationZ.SetValue(20, 2.0f);
    group->fShadowBlur.SetValue(20, 0.5f);
    child->fAlpha.SetValue(20, 0.25f);
    doc.fCameraZoom.SetValue(20, 3.0f);
    doc.SetCurFrame(20);
    // With no offset the group's frames equal the document's, so the comparison channels below can
    // be reset at 20 directly.
    group->timingOffset = 0;

    // Each channel holds what Reset at the frame gives it, as the same channel reset alone does.
    AnimVal expectRotation;
    expectRotation.SetValue(0, 1.0f);
    expectRotation.SetValue(20, 2.0f);
    expectRotation.Reset(20);
    AnimVal expectAlpha;
    // The test gives the child's opacity no key at frame 0, so the comparison channel is given 1.0
    // there to match the channel's starting key. The key counts compared later depend on it.
    expectAlpha.SetValue(0, 1.0f);
    expectAlpha.SetValue(20, 0.25f);
    expectAlpha.Reset(20);

    group->ResetAnimation(false);
    // The key count is compared as well as the value, since a reset could give the right value at
    // frame 20 and still leave the wrong keys.
    EXPECT_EQ(group->fRotationZ.CountKeys(), expectRotation.CountKeys());
    EXPECT_FLOAT_EQ(group->fRotationZ.GetValue(20), expectRotation.GetValue(20));
    EXPECT_FLOAT_EQ(child->fAlpha.GetValue(20), 0.25f) << "no recursion asked";
    group->ResetAnimation(true);
    EXPECT_EQ(child->fAlpha.CountKeys(), expectAlpha.CountKeys());
    EXPECT_FLOAT_EQ(child->fAlpha.GetValue(20), expectAlpha.GetValue(20));
    // The camera channels can be reached through a layer's own entries 21 to 24, so this guards
    // against a reset that walks all entries with the document at hand.
    EXPECT_FLOAT_EQ(doc.fCameraZoom.GetValue(20), 3.0f) << "the camera is the document's";
}

TEST(LayerPhysicsOptionsTest, ANewRecordHoldsTheDefaults)
{
    KavoPhysicsOptions options;
    EXPECT_TRUE(options.fPhysicsEnabled);
    EXPECT_FALSE(options.fStaticBody);
    EXPECT_FALSE(options.fSleeping);
    EXPECT_EQ(options.fRespawnInterval, 0);
    EXPECT_EQ(options.fInitialVelocity.x, 0.0f);
    EXPECT_EQ(options.fInitialVelocity.y, 0.0f);
    EXPECT_EQ(options.fDensity, 1.0f);
    EXPECT_FLOAT_EQ(options.fFriction, 0.3f);
    EXPECT_FLOAT_EQ(options.fRestitution, 0.5f);
    EXPECT_FALSE(options.fPivotOnOrigin);
    EXPECT_FALSE(options.fEnableMotor);
    // Motor speed and force are keyed channels, unlike the plain fields around them. Checking for
    // a single key at frame 0 shows that the default is constant over time, which the value at 0
    // alone would not.
    EXPECT_EQ(options.fMotorSpeed.CountKeys(), 1);
    EXPECT_EQ(options.fMotorSpeed.GetKeyWhen(0), 0);
    EXPECT_FLOAT_EQ(options.fMotorSpeed.GetValue(0), 3.14159265f);
    EXPECT_EQ(options.fMotorTorque, 10000.0f);
    EXPECT_FALSE(options.fForceObject);
    EXPECT_EQ(options.fForceVector.CountKeys(), 1);
    EXPECT_EQ(options.fForceVector.GetKeyWhen(0), 0);
    EXPECT_EQ(options.fForceVector.GetValue(0).x, 0.0f);
    EXPECT_EQ(options.fForceVector.GetValue(0).y, 1.0f);
}

TEST(LayerPhysicsQueryTest, PhysicsIsInEffectThroughAnyAncestorForLayersThatTakePart)
{
    // The tree is outer, bones, inner, layer, from the top down.
    GroupLayer outer;
    BoneLayer* bones = new BoneLayer;
    GroupLayer* inner = new GroupLayer;
    MeshLayer* layer = new MeshLayer;
    outer.AddLayer(bones);
    bones->AddLayer(inner);
    inner->AddLayer(layer);
    EXPECT_FALSE(layer->IsPhysicsInEffect(5));
    outer.fEnablePhysics.SetValue(0, true);
    // Outer is on from frame 0 to 9 and off from 10, so frame 5 tests the on state and frame 15
    // the off state.
    outer.fEnablePhysics.SetValue(10, false);
    EXPECT_TRUE(layer->IsPhysicsInEffect(5)) << "any ancestor, past the bone layer";
    EXPECT_TRUE(bones->IsPhysicsInEffect(5)) << "a bone layer takes part like any layer";
    EXPECT_FALSE(layer->IsPhysicsInEffect(15));
    EXPECT_FALSE(inner->IsPhysicsInEffect(5)) << "a group answers by its own switch";
    // Switches on the nearer group at a frame where outer is off, so the answer at 15 can only
    // come from inner.
    inner->fEnablePhysics.SetValue(15, true);
    EXPECT_TRUE(inner->IsPhysicsInEffect(15));
    EXPECT_TRUE(layer->IsPhysicsInEffect(15));
    // The layer's own setting wins over its ancestors: outer is on at 5 and inner at 15, yet both
    // answers turn false.
    layer->physicsOptions.fPhysicsEnabled = false;
    EXPECT_FALSE(layer->IsPhysicsInEffect(5));
    EXPECT_FALSE(layer->IsPhysicsInEffect(15));
}

TEST(LayerPhysicsQueryTest, TheMostRecentPhysicsKeyIsFoundInTheGroupsOwnFrames)
{
    GroupLayer group;
    // The on and off values don't affect the search; keys that switch physics off, such as those
    // at 0 and 40, are found as well.
    group.fEnablePhysics.SetValue(0, false);
    group.fEnablePhysics.SetValue(20, true);
    group.fEnablePhysics.SetValue(40, false);
    struct Case {
        int32_t offset;
        int32_t frame;
        // Expected result in the group's own frames, that is the key's layer frame minus the
        // offset. Offset 5 and frame 14 give layer frame 19, whose latest key is 0, so the answer
        // is -5. Offset -30 and frame 0 give layer frame -30, before every key, so the first key
        // answers as 0 + 30 = 30.
        int32_t key;
    } cases[] = {
        {0, 0, 0}, {0, 19, 0}, {0, 20, 20}, {0, 39, 20}, {0, 100, 40},
        // With an offset of 5, local frame 15 is layer frame 20.
        {5, 14, -5}, {5, 15, 15}, {5, 35, 35},
        // Before the first key, the first key.
        {-30, 0, 30}, {-30, 1, 30},
    };
    for (const Case& c : cases) {
        // Only the offset changes between cases; the keys stay at layer frames 0, 20 and 40.
        group.timingOffset = c.offset;
        EXPECT_EQ(group.MostRecentPhysicsKeyframe(c.frame), c.key) << c.offset << " " << c.frame;
    }
}
