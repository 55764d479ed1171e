// The group's block: its own values, the children's blocks inside it, older formats, the failure
// texts and damaged blocks.
#include "lib_kavo/layers/group/grouplayer.h"

#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/lib_kavo/layer_fixtures.h"
#include "tests/lib_kavo/record_corruptions.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using test::GenericBlockLayer;
using test::HasLine;

QV_String Text(const char* text)
{
    QV_String value;
    value.Set(text);
    return value;
}

// Returns a raw pointer that the caller owns until it passes it to AddLayer; from then on the
// parent deletes it.
template <typename Kind>
Kind* NamedGroup(const char* name)
{
    Kind* group = new Kind;
    group->SetName(name);
    return group;
}

// Group kinds only, whose blocks all come back exactly: a group holding a bone layer, a switch
// layer and a particle layer, the last with a plain group inside.
std::unique_ptr<GroupLayer> GroupTree()
{
    // The values are set by hand on the top group so that the tests below can look for them in the
    // text and in the group read back. The tree is four levels deep along one branch: top, sparks,
    // inner, innermost.
    auto top = std::make_unique<GroupLayer>();
    top->SetName("Top");
    top->fExpanded = true;
    top->fGroupMask = GROUP_MASK_SHOW_ALL;
    top->fDistanceSort = true;
    top->fEnablePhysics.SetValue(12, true);
    top->fGravity = QV_Vector2(1.5f, -20.0f);
    top->fUseBakedPhysics = true;
    top->fRotationZ.SetValue(24, 0.5f);
    top->AddLayer(NamedGroup<BoneLayer>("bones"));
    top->AddLayer(NamedGroup<SwitchLayer>("mouth"));
    ParticleLayer* sparks = NamedGroup<ParticleLayer>("sparks");
    top->AddLayer(sparks);
    GroupLayer* inner = NamedGroup<GroupLayer>("inner");
    sparks->AddLayer(inner);
    inner->fDepthSort = true;
    inner->AddLayer(NamedGroup<GroupLayer>("innermost"));
    // Both ordering strings have three entries, one for each child added above. The second key at
    // frame 30 makes the ordering change over time.
    top->fLayerOrderingOn = true;
    top->fLayerOrdering.SetValue(0, Text("2|0|1|"));
    top->fLayerOrdering.SetValue(30, Text("0|2|1|"));
    return top;
}

// Moves groups to text and back. A test writes with ToMemory or ToFile, reads with Load, and asks
// Error for the outcome of the latest Load.
class GroupBlockTest : public ::testing::Test {
protected:
    std::string ToMemory(KavoLayer& layer, int32_t version = 32)
    {
        return test::WrittenText([&layer](QV_IoStream& stream) { layer.Save(stream); }, 0, version);
    }
    std::string ToFile(KavoLayer& layer)
    {
        return test::WrittenToFile(fFolder.Join("group.velm"), [&layer](QV_IoStream& stream) { layer.Save(stream); });
    }
    bool Load(KavoLayer& layer, const std::string& text, int32_t version = 32)
    {
        // A stream keeps its first error, so each load gets a fresh one. It is held as a member
        // because the error text is read after Load has returned.
        fStream = std::make_unique<QV_MemStream>();
        test::FillStream(*fStream, text, version);
        return layer.Load(*fStream);
    }
    std::string Error() const { return fStream->ErrorText().Buffer(); }

    test::TempFolder fFolder {"velmo_groupblock"};
    std::unique_ptr<QV_MemStream> fStream = std::make_unique<QV_MemStream>();
};

TEST_F(GroupBlockTest, TheGroupsOwnLinesFollowTheGenericValuesInTheirOrder)
{
    std::unique_ptr<GroupLayer> top = GroupTree();
    const std::vector<std::string> lines = test::Lines(ToMemory(*top));
    // Finds the first line equal to the given text, or -1. The top group's own lines come before
    // its children's, so a keyword repeated deeper in the tree does not hide the one wanted.
    auto at = [&lines](const std::string& line) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] == line)
                return static_cast<int>(i);
        }
        return -1;
    };
    ASSERT_EQ(lines.front(), "{");
    EXPECT_EQ(lines.back(), "}");
    // Matching is exact, so the space after enable_physics is part of what must be written.
    const char* order[] = {"### generic layer values", "### group layer values", "expanded true", "group_mask 1",
                           "depth_sort false", "distance_sort true", "animated_layer_order true",
                           "layer_ordering", "enable_physics ", "gravity 1.5 -20", "use_baked_physics true",
                           "### sub-layers", "layer_type 4", "layer_type 5", "layer_type 6"};
    // Starting at -1 makes a missing first line fail too, since its result of -1 is not greater
    // than -1.
    int previous = -1;
    for (const char* line : order) {
        int found = at(line);
        EXPECT_GT(found, previous) << line;
        previous = found;
    }
    EXPECT_EQ(lines[at("### group layer values") - 1], "") << "an empty line after the generic values";
    EXPECT_EQ(lines[at("### sub-layers") - 1], "") << "and after the group's own";
    EXPECT_EQ(lines[at("layer_ordering") + 1], "[") << "the channel block follows its keyword";
    EXPECT_EQ(lines[at("enable_physics ") + 1], "[");
    // The children sit one level deeper, in stored order.
    const std::string text = ToMemory(*top);
    // Indentation shows the nesting: the children's headers have one tab and their contents two.
    // Going through sparks and inner adds one tab each, which puts the header of innermost at
    // three.
    EXPECT_NE(text.find("\n\t### sub-layers\n\tlayer_type 4\n\t{\n\t\t### generic layer values\n"), std::string::npos);
    EXPECT_NE(text.find("\n\t\t\tlayer_type 3\n\t\t\t{\n"), std::string::npos) << "innermost, three levels down";
}

TEST_F(GroupBlockTest, ATreeOfGroupKindsReadsBackAndWritesTheSameTextInBothKindsOfStream)
{
    std::unique_ptr<GroupLayer> top = GroupTree();
    const std::string memory = ToMemory(*top);
    GroupLayer back;
    // A child present before the load must be gone afterwards; if it stayed, the text and the
    // count of three below would both differ.
    back.AddLayer(NamedGroup<GroupLayer>("replaced by the block"));
    ASSERT_TRUE(Load(back, memory)) << Error();
    EXPECT_EQ(ToMemory(back), memory);

    // Equal text would not reveal a value that the writer leaves out, so the fields are checked
    // one by one as well.
    EXPECT_EQ(back.name, "Top");
    EXPECT_TRUE(back.fExpanded);
    EXPECT_EQ(back.fGroupMask, GROUP_MASK_SHOW_ALL);
    EXPECT_TRUE(back.fDistanceSort);
    EXPECT_FALSE(back.fDepthSort);
    EXPECT_TRUE(back.fLayerOrderingOn);
    EXPECT_EQ(back.fLayerOrdering.CountKeys(), 2);
    EXPECT_STREQ(back.fLayerOrdering.GetValue(0).Buffer(), "2|0|1|") << "reading renumbers no ordering";
    EXPECT_TRUE(back.fEnablePhysics.GetValue(12));
    EXPECT_EQ(back.fGravity.x, 1.5f);
    EXPECT_EQ(back.fGravity.y, -20.0f);
    EXPECT_TRUE(back.fUseBakedPhysics);
    EXPECT_FALSE(back.fLoading);

    const int32_t types[] = {LT_BONE, LT_SWITCH, LT_PARTICLE};
    const char* names[] = {"bones", "mouth", "sparks"};
    ASSERT_EQ(back.CountLayers(), 3);
    // The depth list must hold one entry per child after a load, whether or not the group sorts by
    // depth.
    ASSERT_EQ(back.fDepthLayers.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.Layer(i)->LayerType(), types[i]);
        EXPECT_STREQ(back.Layer(i)->Name(), names[i]);
        EXPECT_EQ(back.Layer(i)->Parent(), &back);
    }
    auto* sparks = static_cast<GroupLayer*>(back.Layer(2));
    ASSERT_EQ(sparks->CountLayers(), 1);
    auto* inner = static_cast<GroupLayer*>(sparks->Layer(0));
    EXPECT_TRUE(inner->fDepthSort);
    ASSERT_EQ(inner->CountLayers(), 1);
    EXPECT_STREQ(inner->Layer(0)->Name(), "innermost");

    const std::string file = ToFile(*top);
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(fFolder.Join("group.velm").c_str(), true), 0);
    // A group block starts at its opening brace and carries no version, so the reader has to be
    // told which format to expect.
    stream.SetVersion(32);
    GroupLayer fromFile;
    ASSERT_TRUE(fromFile.Load(stream)) << stream.ErrorText().Buffer();
    // ToFile writes to the same path again on the next line, so the reading stream is closed
    // first. The first text is already kept in a string.
    stream.Close();
    EXPECT_EQ(ToFile(fromFile), file);
}

TEST_F(GroupBlockTest, ChildrenOfEveryKindComeBackAsTheirKindsInsideADocument)
{
    // A whole document is written and read here, which also lets the test check that every
    // restored child points to the new document and to its parent.
    KavoDoc doc;
    GroupLayer* group = NamedGroup<GroupLayer>("group");
    doc.AddLayer(group);
    const int32_t kinds[] = {LT_VECTOR, LT_IMAGE, LT_NOTE, LT_3D, LT_AUDIO, LT_PATCH};
    for (int32_t kind : kinds) {
        auto* child = new GenericBlockLayer(kind);
        child->SetName(("kind " + std::to_string(kind)).c_str());
        group->AddLayer(child);
    }
    BoneLayer* bones = NamedGroup<BoneLayer>("bones");
    group->AddLayer(bones);
    auto* arm = new GenericBlockLayer(LT_VECTOR);
    arm->SetName("arm");
    bones->AddLayer(arm);

    const std::string text = test::WrittenText([&doc](QV_IoStream& stream) { doc.WriteDocument(stream, nullptr); });
    QV_MemStream stream;
    test::FillStream(stream, text);
    // The constructor does the reading and cannot return a result, so success is judged by
    // fReadError.
    KavoDoc back(stream);
    ASSERT_FALSE(back.fReadError) << stream.ErrorText().Buffer();
    ASSERT_EQ(back.CountLayers(), 1);
    // The dynamic cast proves that an object of the right class was created; a matching type
    // number alone would not show that.
    auto* readGroup = dynamic_cast<GroupLayer*>(back.Layer(0));
    ASSERT_NE(readGroup, nullptr);
    ASSERT_EQ(readGroup->CountLayers(), 7);
    for (int32_t i = 0; i < 6; ++i) {
        KavoLayer* child = readGroup->Layer(i);
        EXPECT_EQ(child->LayerType(), kinds[i]);
        EXPECT_EQ(child->name, ("kind " + std::to_string(kinds[i])).c_str());
        EXPECT_EQ(child->Document(), &back);
        EXPECT_EQ(child->Parent(), readGroup);
    }
    auto* readBones = dynamic_cast<BoneLayer*>(readGroup->Layer(6));
    ASSERT_NE(readBones, nullptr);
    ASSERT_EQ(readBones->CountLayers(), 1);
    EXPECT_STREQ(readBones->Layer(0)->Name(), "arm");
    EXPECT_EQ(readBones->Layer(0)->Document(), &back);
    // Counting from zero with a parent before its children gives the group 0, the six simple
    // layers 1 to 6, the bone layer 7 and arm 8.
    EXPECT_EQ(back.LayerAbsoluteID(readBones->Layer(0)), 8);
}

TEST_F(GroupBlockTest, TheOrderingFlagIsWrittenOnlyWhenSetAndKeysTurnItOnWhenRead)
{
    struct Case {
        const char* what;
        bool on;
        bool secondKey;
        bool lineWritten;
        bool onWhenRead;
    };
    // A new group's ordering already has one key, so the added key at frame 10 makes two. In the
    // second row the flag is off and no line is written, yet the two keys switch it on when read:
    // that state does not survive a round trip.
    const Case cases[] = {
        {"off, one key", false, false, false, false},
        {"off, two keys", false, true, false, true},
        {"on, one key", true, false, true, true},
        {"on, two keys", true, true, true, true},
    };
    for (const Case& c : cases) {
        GroupLayer group;
        group.fLayerOrderingOn = c.on;
        if (c.secondKey)
            group.fLayerOrdering.SetValue(10, Text("0|"));
        const std::string text = ToMemory(group);
        EXPECT_EQ(text.find("animated_layer_order") != std::string::npos, c.lineWritten) << c.what;
        GroupLayer back;
        ASSERT_TRUE(Load(back, text)) << Error();
        EXPECT_EQ(back.fLayerOrderingOn, c.onWhenRead) << c.what;
    }
}

TEST_F(GroupBlockTest, BeforeVersion32AHideAllMaskMakesTheFirstDrawnChildTheMask)
{
    struct Case {
        int32_t version;
        int32_t mask;
        int32_t firstMode;
    };
    // Only the first row meets both conditions, a version below 32 and a hide-all mask. The other
    // rows change one of them at a time and must leave the first child's masking alone.
    const Case cases[] = {
        {31, GROUP_MASK_HIDE_ALL, MM_ADD_MASK},
        {32, GROUP_MASK_HIDE_ALL, MM_MASKED},
        {31, GROUP_MASK_SHOW_ALL, MM_MASKED},
        {31, GROUP_MASK_NONE, MM_MASKED},
    };
    for (const Case& c : cases) {
        GroupLayer group;
        for (const char* name : {"bottom", "top"}) {
            auto* child = new GenericBlockLayer;
            child->SetName(name);
            group.AddLayer(child);
        }
        group.fGroupMask = c.mask;
        GroupLayer back;
        // The text is written in the current format and only the version given to the reader
        // varies, so any difference comes from the conversion on reading.
        ASSERT_TRUE(Load(back, ToMemory(group), c.version)) << Error();
        EXPECT_EQ(back.fGroupMask, c.mask) << c.version;
        ASSERT_EQ(back.CountLayers(), 2);
        EXPECT_EQ(back.Layer(0)->masking, c.firstMode) << c.version << " mask " << c.mask;
        EXPECT_EQ(back.Layer(1)->masking, MM_MASKED) << c.version;
    }
}

TEST_F(GroupBlockTest, BeforeVersion23PhysicsWasOneFlagThatBecomesTheValueAtFrameZero)
{
    for (bool enabled : {true, false}) {
        GroupLayer group;
        // Plants a key with the opposite value at frame 30. The old flag must replace the whole
        // channel: if this key survived, the count would be two and frame 40 would give the wrong
        // answer.
        group.fEnablePhysics.SetValue(30, !enabled);
        const std::string text = std::string("{\nenable_physics ") + (enabled ? "true" : "false") + "\n}\n";
        ASSERT_TRUE(Load(group, text, 22)) << Error();
        EXPECT_EQ(group.fEnablePhysics.CountKeys(), 1) << enabled;
        EXPECT_EQ(group.fEnablePhysics.GetValue(0), enabled);
        EXPECT_EQ(group.fEnablePhysics.GetValue(40), enabled);
    }
    GroupLayer group;
    // The same keyword is now followed by a bracketed channel block instead of a value on its own
    // line, so the version decides how the reader goes on.
    ASSERT_TRUE(Load(group, "{\nenable_physics\n" + test::Block("true") + "}\n", 23)) << Error();
    EXPECT_TRUE(group.fEnablePhysics.GetValue(0)) << "a channel block from version 23 on";
}

TEST_F(GroupBlockTest, EachFailureNamesTheGroupsSiteAndTheLineItStoppedOn)
{
    struct Case {
        std::string text;
        int32_t version;
        std::string error;
    };
    std::vector<Case> cases;
    const std::pair<const char*, int32_t> sites[] = {
        {"expanded", 127},      {"group_mask", 128}, {"depth_sort", 129},        {"distance_sort", 130},
        {"animated_layer_order", 131}, {"gravity 1", 149}, {"use_baked_physics", 150}, {"layer_type", 154},
    };
    for (const auto& [keyword, site] : sites)
        cases.push_back({"{\n" + std::string(keyword) + " x\n}\n", 32, test::ReadError("grouplayer.cpp", 2, site)});
    cases.push_back({"{\n# old\nenable_physics x\n}\n", 22, test::ReadError("grouplayer.cpp", 3, 140)});
    cases.push_back({"{\nexpanded true\n", 32, test::ReadError("grouplayer.cpp", 3, 115)});
    cases.push_back({"", 32, test::ReadError("grouplayer.cpp", 1, 115)});
    // A word of 70000 characters is reported as a read error at the site also used for running out
    // of text, not as an unknown keyword.
    cases.push_back({"{\n" + std::string(70000, 'w') + "\n}\n", 32, test::ReadError("grouplayer.cpp", 2, 115)});
    cases.push_back({"{\nblur_radius 3\n}\n", 32, "Unknown keyword: blur_radius at line 2"});
    // The failures of the generic part and of a child's block are theirs, and stay the first.
    cases.push_back({"{\nname \"g\"\nblend_mode x\n}\n", 32, test::ReadError("kavolayer", 3, 4077)});
    cases.push_back({"{\nlayer_type 1\n{\nmasking x\n}\n}\n", 32, test::ReadError("kavolayer", 4, 4075)});
    cases.push_back({"{\nlayer_type 3\n{\nexpanded x\n}\n}\n", 32, test::ReadError("grouplayer.cpp", 4, 127)});
    cases.push_back({"{\nlayer_type 3\n{\n", 32, test::ReadError("grouplayer.cpp", 4, 115)});
    for (const Case& c : cases) {
        GroupLayer group;
        EXPECT_FALSE(Load(group, c.text, c.version)) << c.text;
        EXPECT_EQ(Error(), c.error) << c.text;
        // The loading mark must be cleared on failing paths too, or the group would go on looking
        // as if it were being read.
        EXPECT_FALSE(group.fLoading) << c.text;
    }

    // The channel blocks report their own failures.
    for (const char* keyword : {"layer_ordering", "enable_physics"}) {
        GroupLayer group;
        EXPECT_FALSE(Load(group, std::string("{\n") + keyword + "\n[\nkeys x\n]\n}\n")) << keyword;
        // Searching backwards from position 0 makes this a test of the beginning of the message.
        // The bad line is the fourth: brace, keyword, bracket, keys. The exact file and site of
        // the channel code are left open.
        EXPECT_EQ(Error().rfind("Read error at line 4. In code file ..\\..\\..\\lib_kavo\\anim", 0), 0u) << Error();
    }
}

TEST_F(GroupBlockTest, AChildThatFailsIsDeletedAndTheChildrenBeforeItStay)
{
    GroupLayer group;
    const std::string text = "{\nlayer_type 1\n{\nname \"first\"\n}\n"
                             "layer_type 3\n{\nname \"broken\"\nlayer_type 1\n{\n}\nvisible x\n}\n"
                             "layer_type 1\n{\nname \"never read\"\n}\n}\n";
    EXPECT_FALSE(Load(group, text));
    EXPECT_EQ(Error(), test::ReadError("kavolayer", 12, 4069));
    ASSERT_EQ(group.CountLayers(), 1);
    EXPECT_STREQ(group.Layer(0)->Name(), "first");
    // The depth list has to lose the failed child as well, otherwise it would keep a pointer to a
    // deleted layer.
    ASSERT_EQ(group.fDepthLayers.size(), 1u);

    // An error already in the stream stays the one reported.
    fStream = std::make_unique<QV_MemStream>();
    test::FillStream(*fStream, "{\nexpanded x\n}\n");
    fStream->SetErrorText("an earlier failure");
    EXPECT_FALSE(group.Load(*fStream));
    EXPECT_EQ(Error(), "an earlier failure");
    EXPECT_EQ(group.CountLayers(), 0) << "reading starts by deleting the children";
}

TEST_F(GroupBlockTest, GroupsNestOnlyAsDeepAsTheStackSafelyAllows)
{
    // Builds the given number of nested blocks, the outermost included: nested(2) is one group
    // holding one empty group. Each further level adds two lines, a header and a brace.
    auto nested = [](int32_t groups) {
        std::string text = "{\n";
        for (int32_t i = 1; i < groups; ++i)
            text += "layer_type 3\n{\n";
        for (int32_t i = 0; i < groups; ++i)
            text += "}\n";
        return text;
    };
    GroupLayer deep;
    ASSERT_TRUE(Load(deep, nested(256))) << Error();
    // Starts at one because the group being loaded is itself the first level.
    int32_t depth = 1;
    for (GroupLayer* walk = &deep; walk->CountLayers() == 1; walk = static_cast<GroupLayer*>(walk->Layer(0)))
        ++depth;
    EXPECT_EQ(depth, 256);

    for (int32_t groups : {257, 100000}) {
        GroupLayer tooDeep;
        EXPECT_FALSE(Load(tooDeep, nested(groups))) << groups;
        EXPECT_EQ(Error(), test::ReadError("grouplayer.cpp", 512, 154)) << groups;
    }
    // The failed loads above must have given back their levels; a counter left high would refuse
    // even these three.
    GroupLayer after;
    EXPECT_TRUE(Load(after, nested(3))) << "the count of levels starts over: " << Error();
}

TEST_F(GroupBlockTest, AGroupOfManyChildrenIsSortedOnceWhenItHasBeenRead)
{
    std::string text = "{\ndepth_sort true\n";
    // The remainder takes the sign of -i, so z runs 0, -1, -2, -3, -4 and repeats. Layers 4 and 9
    // are the first two at -4, and 2995 is the last at 0. The varying x must not affect the order.
    for (int32_t i = 0; i < 3000; ++i)
        text += "layer_type 1\n{\nname \"" + std::to_string(i) + "\"\ntranslation\n" +
                test::Block((std::to_string(i % 7) + " 0 " + std::to_string(-i % 5)).c_str()) + "}\n";
    GroupLayer group;
    ASSERT_TRUE(Load(group, text + "}\n")) << Error();
    ASSERT_EQ(group.CountLayers(), 3000);
    ASSERT_EQ(group.fDepthLayers.size(), 3000u);
    // Farthest first: the most negative z leads, ties in stored order.
    EXPECT_STREQ(group.LayerByDepth(0)->Name(), "4");
    EXPECT_STREQ(group.LayerByDepth(1)->Name(), "9");
    EXPECT_STREQ(group.LayerByDepth(2999)->Name(), "2995");
}

TEST_F(GroupBlockTest, DamagedBlocksFailCleanlyAndTheGroupStaysUsable)
{
    std::unique_ptr<GroupLayer> top = GroupTree();
    // Adds a layer that is not a group inside the bone layer, so the damage can also hit a generic
    // layer's block.
    auto* child = new GenericBlockLayer(LT_VECTOR);
    child->SetName("leaf");
    static_cast<GroupLayer*>(top->Layer(0))->AddLayer(child);
    const std::string original = ToMemory(*top);
    test::HostileReader<GroupLayer> reader {
        [] { return std::make_unique<GroupLayer>(); },
        [](GroupLayer& group, QV_IoStream& stream) { return group.Load(stream); },
        [](GroupLayer& group) {
            // Puts the loaded group to work: a frame just past the last ordering key at 30, a full
            // sort, a save and an export. These walk the children and would run into a broken link
            // left by reading.
            group.SetCurFrame(31);
            group.FullDepthSort(nullptr);
            test::WrittenText([&group](QV_IoStream& stream) { group.Save(stream); });
            QV_Message values;
            values.Set("endFrame", 3);
            test::WrittenText([&group, &values](QV_IoStream& stream) { group.ExportHTML5(stream, 3, &values); });
        },
        true};
    test::ExpectEveryCorruptionReadsCleanly(reader, original, test::Corruptions(original, 33, 400, 60, 200));
}

} // namespace
