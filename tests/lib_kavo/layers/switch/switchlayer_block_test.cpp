// The switch layer's block: its own values in place of the group's, the data file read as the
// block is read, the settings it reads but never writes, and its failure texts.
#include "lib_kavo/layers/switch/switchlayer.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/geometry/k_bone.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/lib_kavo/layer_fixtures.h"
#include "tests/lib_kavo/record_corruptions.h"
#include "tests/lib_kavo/skeleton_fixtures.h"
#include "tests/support/test_files.h"

namespace {

using test::GenericBlockLayer;

QV_String Text(const char* text)
{
    QV_String value;
    value.Set(text);
    return value;
}

// A mouth with a two-bone skeleton, three keyed children and interpolation on.
std::unique_ptr<SwitchLayer> Mouth()
{
    // The children's names match the key texts because a key picks its child by name: frame 12
    // shows MBP, and frame 20 and those after it AI. The second bone names bone 0 as its parent,
    // so the skeleton has a chain to write and read back.
    auto mouth = std::make_unique<SwitchLayer>();
    mouth->SetName("mouth");
    mouth->fExpanded = true;
    mouth->fSwitchInterpolation = true;
    test::PlaceBone(mouth->fSkeleton, -1, QV_Vector2(0, 0), test::kUp);
    test::PlaceBone(mouth->fSkeleton, 0, QV_Vector2(0, 1), 0.5f);
    for (const char* name : {"rest", "MBP", "AI"}) {
        auto* child = new GroupLayer;
        child->SetName(name);
        mouth->AddLayer(child);
    }
    mouth->fSwitchKeys.SetValue(0, Text("rest"));
    mouth->fSwitchKeys.SetValue(12, Text("MBP"));
    mouth->fSwitchKeys.SetValue(20, Text("AI"));
    return mouth;
}

class SwitchBlockTest : public test::LayerBlockTest {
protected:
    test::TempFolder fFolder {"velmo_switchblock"};
};

TEST_F(SwitchBlockTest, TheSwitchValuesTakeThePlaceOfTheGroupsAndTheSkeletonFollows)
{
    std::unique_ptr<SwitchLayer> mouth = Mouth();
    // Only the field is set, so no data file has to exist. The text goes to memory and not into a
    // folder, and the path is written in full.
    mouth->fSourceFile = "/elsewhere/track.txt";
    const std::vector<std::string> lines = test::Lines(ToMemory(*mouth));
    // Finds the first line equal to the whole text, not one that merely contains it, and answers
    // -1 when there is none.
    auto at = [&lines](const std::string& line) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] == line)
                return static_cast<int>(i);
        }
        return -1;
    };
    const char* order[] = {"### generic layer values", "### switch layer values", "expanded true",
                           "switch_data \"/elsewhere/track.txt\"", "switch_interpolation true", "switch_keys",
                           "skeleton", "### sub-layers", "layer_type 3"};
    // Starting at -1 makes a missing line fail even as the first entry, because at() then answers
    // -1, which is not greater than -1. Each later line must lie behind the one before it, so one
    // comparison checks both presence and order.
    int previous = -1;
    for (const char* line : order) {
        const int found = at(line);
        EXPECT_GT(found, previous) << line;
        previous = found;
    }
    // The loop above would let other lines slip in between; these checks pin the direct
    // neighbours.
    EXPECT_EQ(at("### switch layer values"), at("expanded true") - 1);
    EXPECT_EQ(at("expanded true"), at("switch_data \"/elsewhere/track.txt\"") - 1);
    EXPECT_EQ(lines[at("switch_keys") + 1], "[");
    EXPECT_EQ(lines[at("skeleton") + 1], "[");
    EXPECT_EQ(lines[at("### sub-layers") - 1], "");
    for (const char* unwritten : {"group_mask", "depth_sort", "distance_sort", "animated_layer_order",
                                  "layer_ordering", "enable_physics", "gravity", "use_baked_physics"}) {
        // The search ends at the sub-layers because the children below are groups with blocks of
        // their own. With position 0, rfind can match only at the start of a line, so a result of
        // 0 means that the line begins with the keyword.
        for (int i = 0; i < at("### sub-layers"); ++i) {
            EXPECT_NE(lines[i].rfind(unwritten, 0), 0u) << lines[i];
        }
    }
}

TEST_F(SwitchBlockTest, AMouthReadsBackWithItsKeysSkeletonAndChildrenAndWritesTheSameText)
{
    std::unique_ptr<SwitchLayer> mouth = Mouth();
    const std::string text = ToMemory(*mouth);
    SwitchLayer back;
    // A child present before loading must make way for those in the block: three layers are
    // counted afterwards, not four.
    back.AddLayer(new GenericBlockLayer);
    ASSERT_TRUE(Load(back, text)) << Error();
    EXPECT_EQ(ToMemory(back), text);
    EXPECT_TRUE(back.fExpanded);
    EXPECT_TRUE(back.fSwitchInterpolation);
    ASSERT_EQ(back.fSwitchKeys.CountKeys(), 3);
    EXPECT_STREQ(back.fSwitchKeys.GetValue(12).Buffer(), "MBP");
    EXPECT_EQ(back.fSkeleton.GetNumBones(), 2);
    ASSERT_EQ(back.CountLayers(), 3);
    // Frame 25 lies past the last key at 20, so that key's AI still holds and names the third
    // child.
    EXPECT_EQ(back.ActiveSwitchChild(25), back.Layer(2));
}

TEST_F(SwitchBlockTest, TheDataPathIsWrittenRelativeInsideTheDocumentsFolder)
{
    const std::string track = fFolder.Join("track.txt");
    test::WriteFile(track, "KavoSwitch1\n3 MBP\n");
    std::unique_ptr<SwitchLayer> mouth = Mouth();
    mouth->fSourceFile = track.c_str();
    const std::string file = fFolder.Join("mouth.velm");
    // Saved to a real file because the short path depends on the folder being written into: the
    // track lies beside mouth.velm and shrinks to its bare name.
    const std::string text =
        test::WrittenToFile(file, [&mouth](QV_IoStream& stream) { mouth->Save(stream); });
    EXPECT_TRUE(test::HasLine(text, "switch_data \"track.txt\"")) << text;

    QV_FileStream stream;
    ASSERT_EQ(stream.Open(file.c_str(), true), 0);
    // The file holds just the layer's block and no document around it, so the format version has
    // to be set by hand.
    stream.SetVersion(32);
    SwitchLayer back;
    ASSERT_TRUE(back.Load(stream)) << stream.ErrorText().Buffer();
    // The bare name is joined to the folder of the file being read, which gives back the full
    // path.
    EXPECT_STREQ(back.fSourceFile.Buffer(), track.c_str());
}

TEST_F(SwitchBlockTest, TheDataFileIsReadAtOnceAndLaterStoredKeysReplaceItsKeys)
{
    const std::string track = fFolder.Join("track.txt");
    test::WriteFile(track, "KavoSwitch1\n3 MBP\n9 AI\n");
    const std::string path = "\"" + track + "\"";

    SwitchLayer fromFile;
    ASSERT_TRUE(Load(fromFile, "{\nswitch_data " + path + "\n}\n")) << Error();
    // The two data lines account for the keys at 3 and 9; the third key belongs to neither line.
    ASSERT_EQ(fromFile.fSwitchKeys.CountKeys(), 3);
    EXPECT_STREQ(fromFile.fSwitchKeys.GetValue(3).Buffer(), "MBP");
    EXPECT_STREQ(fromFile.fSwitchKeys.GetValue(9).Buffer(), "AI");

    SwitchLayer stored;
    AnimString restOnly;
    restOnly.SetValue(0, Text("rest"));
    // The channel's text comes from its own writer, so this test does not depend on how a channel
    // block is laid out.
    const std::string keys =
        "switch_keys\n" + test::WrittenText([&restOnly](QV_IoStream& stream) { restOnly.Save(stream, true); });
    // The order within the block decides. The data file first sets MBP at 3 and AI at 9, then the
    // stored channel replaces them as a whole: one key is left, and frame 9 reads rest instead of
    // AI. The path is kept all the same.
    ASSERT_TRUE(Load(stored, "{\nswitch_data " + path + "\n" + keys + "}\n")) << Error();
    EXPECT_STREQ(stored.fSourceFile.Buffer(), track.c_str());
    ASSERT_EQ(stored.fSwitchKeys.CountKeys(), 1);
    EXPECT_STREQ(stored.fSwitchKeys.GetValue(9).Buffer(), "rest");

    // A data file gone missing leaves the stored keys; the block still reads.
    SwitchLayer missing;
    ASSERT_TRUE(Load(missing, "{\nswitch_data \"/nowhere/track.txt\"\n" + keys + "}\n")) << Error();
    EXPECT_STREQ(missing.fSwitchKeys.GetValue(9).Buffer(), "rest");
}

TEST_F(SwitchBlockTest, GroupSettingsAreReadButThePhysicsSwitchComesBackOffAndNothingIsDerived)
{
    AnimString ordering;
    ordering.SetValue(0, Text("1|0|"));
    ordering.SetValue(10, Text("0|1|"));
    // The physics channel is on from frame 0 and off from frame 8. After loading, a single key at
    // 0 holding false must remain, so it is not enough to turn the first value off and leave the
    // second key standing.
    const std::string text = "{\ngroup_mask 2\ndepth_sort true\nlayer_ordering\n"
                             + test::WrittenText([&ordering](QV_IoStream& stream) { ordering.Save(stream, true); })
                             + "enable_physics\n[\nkeys 2\n"
                             "0 1 0.1 0.5 true\n8 1 0.1 0.5 false\n]\ngravity 1.5 -3\nuse_baked_physics true\n"
                             "layer_type 3\n{\n}\nlayer_type 3\n{\n}\n}\n";
    for (int32_t version : {31, 32}) {
        SwitchLayer layer;
        ASSERT_TRUE(Load(layer, text, version)) << Error();
        EXPECT_EQ(layer.fGroupMask, GROUP_MASK_HIDE_ALL);
        EXPECT_TRUE(layer.fDepthSort);
        EXPECT_FLOAT_EQ(layer.fGravity.x, 1.5f);
        EXPECT_TRUE(layer.fUseBakedPhysics);
        EXPECT_EQ(layer.fEnablePhysics.CountKeys(), 1);
        EXPECT_EQ(layer.fEnablePhysics.GetKeyWhen(0), 0);
        EXPECT_FALSE(layer.fEnablePhysics.GetValue(0));
        EXPECT_EQ(layer.fLayerOrdering.CountKeys(), 2);
        EXPECT_FALSE(layer.fLayerOrderingOn) << "two ordering keys switch nothing on";
        ASSERT_EQ(layer.CountLayers(), 2);
        EXPECT_EQ(layer.Layer(0)->masking, MM_MASKED) << "no old group mask converted, version " << version;
    }
    // At version 22 the physics switch is a plain true or false on the keyword's line and not a
    // channel, and it must come back off by this way as well.
    SwitchLayer old;
    ASSERT_TRUE(Load(old, "{\nenable_physics true\n}\n", 22)) << Error();
    EXPECT_EQ(old.fEnablePhysics.CountKeys(), 1);
    EXPECT_FALSE(old.fEnablePhysics.GetValue(0));
}

TEST_F(SwitchBlockTest, EachFailureNamesTheSwitchLayersSiteAndTheLineItStoppedOn)
{
    struct Case {
        std::string text;
        int32_t version;
        std::string error;
    };
    std::vector<Case> cases;
    const std::pair<const char*, int32_t> sites[] = {
        {"expanded", 49},          {"group_mask", 50},    {"depth_sort", 51},         {"distance_sort", 52},
        {"animated_layer_order", 53}, {"gravity 1", 71},   {"use_baked_physics", 72}, {"switch_data", 76},
        {"switch_interpolation", 81}, {"layer_type", 86},
    };
    for (const auto& [keyword, site] : sites)
        cases.push_back({"{\n" + std::string(keyword) + " x\n}\n", 32, test::ReadError("switchlayer.cpp", 2, site)});
    // Cut off right after a keyword whose value is a block of its own: that block's reader names
    // the failure, and it stays the first.
    const std::pair<const char*, std::string> cutOff[] = {
        {"switch_keys", test::ReadError("animstring", 3, 42)},
        {"layer_ordering", test::ReadError("animstring", 3, 42)},
        {"enable_physics", test::ReadError("animbool", 3, 42)},
        {"skeleton", test::ReadError("k_skeleton", 3, 62)},
    };
    for (const auto& [keyword, error] : cutOff)
        cases.push_back({"{\n" + std::string(keyword) + "\n", 32, error});
    // A channel block names its own failure first.
    for (const char* channel : {"switch_keys", "layer_ordering", "enable_physics"})
        cases.push_back({"{\n" + std::string(channel) + " x\n}\n", 32, "Unknown keyword: x at line 2"});
    cases.push_back({"{\n# old\nenable_physics x\n}\n", 22, test::ReadError("switchlayer.cpp", 3, 62)});
    cases.push_back({"{\nexpanded true\n", 32, test::ReadError("switchlayer.cpp", 3, 37)});
    cases.push_back({"{\nblur_radius 3\n}\n", 32, "Unknown keyword: blur_radius at line 2"});
    // The skeleton's and a child's failures are theirs, and stay the first.
    cases.push_back({"{\nskeleton\n[\nbones x\n]\n}\n", 32, test::ReadError("k_skeleton", 4, 78)});
    cases.push_back({"{\nlayer_type 5\n{\nswitch_interpolation x\n}\n}\n", 32,
                     test::ReadError("switchlayer.cpp", 4, 81)});
    for (const Case& c : cases) {
        SwitchLayer layer;
        EXPECT_FALSE(Load(layer, c.text, c.version)) << c.text;
        EXPECT_EQ(Error(), c.error) << c.text;
        // A failed read must clear the loading flag too, or the layer would go on as if it were
        // still being read.
        EXPECT_FALSE(layer.fLoading);
    }
}

} // namespace
