// The older group layer: its lines, the mask carried into the group mask and the first child's
// masking, the child limits and list operations, depth sorting, and the current group reader
// reading what it writes.
#include "legacy/layers/grouplayer.h"

#include "legacy/layers/meshlayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "tests/legacy/layers/group_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using LegacyGroup = kavo_v4::GroupLayer;

// The children are closed but the surrounding group is not; callers add its end_layer themselves
// or let the end of the text close it.
std::string ChildrenOfType(int32_t count, const char* type)
{
    std::string text;
    for (int32_t i = 0; i < count; ++i)
        text += std::string("layer ") + type + "\nend_layer\n";
    return text;
}

// Looks from the given position onwards, so that a caller can skip the group's own line and reach
// a child's. The result has neither the tab nor the line end, and it is empty if there is no such
// line.
std::string MaskingLine(const std::string& written, size_t from)
{
    const size_t at = written.find("\tmasking ", from);
    return at == std::string::npos ? std::string() : written.substr(at + 1, written.find('\n', at) - at - 1);
}

} // namespace

TEST(LegacyGroupLayer, WritesItsLinesAfterTheBaseAndItsChildrenInTheOrderRead)
{
    LegacyGroup group;
    // The names run against the order of the children, so sorting by name could not pass for
    // keeping the order.
    ASSERT_TRUE(test::LoadLayer(group, "name \"G\"\n" + test::MeshChild("second") + test::MeshChild("first") +
                                           "end_layer\n"));
    EXPECT_EQ(group.LayerType(), 3);
    const std::string written = test::WrittenLayer(group);
    // A group with the same name and no children gives the common lines, which are then expected
    // unchanged in front of the group's own four.
    LegacyGroup same;
    ASSERT_TRUE(test::LoadLayer(same, "name \"G\"\nend_layer\n"));
    const std::string base = test::WrittenValues(same);
    const std::string lines = "\texpanded false\n\tgroup_mask 0\n\tdepth_sort false\n\tdistance_sort false\n";
    ASSERT_EQ(written.rfind("{\n" + base + lines + "layer_type 1\n{\n", 0), 0u) << written;
    const size_t second = written.find("name \"second\"");
    const size_t first = written.find("name \"first\"");
    ASSERT_NE(second, std::string::npos);
    ASSERT_NE(first, std::string::npos);
    EXPECT_LT(second, first);
    // One child's closing brace is followed directly by the next child's header.
    EXPECT_NE(written.find("}\nlayer_type 1\n{\n"), std::string::npos);
    EXPECT_EQ(written.substr(written.size() - 4), "}\n}\n");
}

TEST(LegacyGroupLayer, CarriesItsMaskIntoTheGroupMaskAndTheFirstChildsMasking)
{
    struct Case {
        const char* flags;
        int32_t children;
        int32_t groupMask;
        // The first child's masking line, the second's always stays the maskable default.
        const char* firstMasking;
    };
    // Without "mask true" the other two flags have no effect. With it, reversed_mask picks group
    // mask 1 instead of 2, and the first child starts from that choice with 3 or 2. invisible_mask
    // adds 2 to the child's value, giving 5 or 4, and leaves the group mask alone. A group without
    // children still writes its group mask.
    const Case cases[] = {
        {"", 2, 0, "masking 0"},
        {"reversed_mask true\ninvisible_mask true\n", 2, 0, "masking 0"},
        {"mask true\nreversed_mask true\n", 2, 1, "masking 3"},
        {"mask true\nreversed_mask true\ninvisible_mask true\n", 2, 1, "masking 5"},
        {"mask true\n", 2, 2, "masking 2"},
        {"mask true\ninvisible_mask 1\n", 2, 2, "masking 4"},
        {"mask true\n", 0, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flags) + std::to_string(c.children) + " children");
        std::string children;
        for (int32_t i = 0; i < c.children; ++i)
            children += test::MeshChild("child " + std::to_string(i));
        LegacyGroup group;
        ASSERT_TRUE(test::LoadLayer(group, std::string(c.flags) + children + "end_layer\n"));
        const std::string written = test::WrittenLayer(group);
        // The line end on both sides makes the whole line match, so a longer number cannot slip
        // through.
        EXPECT_NE(written.find("\n\tgroup_mask " + std::to_string(c.groupMask) + "\n"), std::string::npos);
        // The group's own masking line is the base's and stays as it was.
        const size_t own = written.find("\tmasking ");
        EXPECT_EQ(MaskingLine(written, 0), "masking 0");
        const size_t firstChild = written.find("layer_type 1");
        if (c.children == 0) {
            // With no child there is no masking line left to check, and the case ends here.
            EXPECT_EQ(firstChild, std::string::npos);
            continue;
        }
        EXPECT_EQ(MaskingLine(written, firstChild), c.firstMasking);
        // The search for the second child starts one character past the first one's header,
        // otherwise it would find the same header again.
        EXPECT_EQ(MaskingLine(written, written.find("layer_type 1", firstChild + 1)), "masking 0");
        // Makes sure that the masking line checked first was the group's and not one belonging to
        // a child.
        EXPECT_LT(own, firstChild);
    }
}

TEST(LegacyGroupLayer, MakesChildrenByTypeAndHoldsAtMost127FromABlock)
{
    LegacyGroup plain;
    // An unknown type still becomes a child, of the plain kind 0, and its lines are read as usual.
    ASSERT_TRUE(test::LoadLayer(plain, "layer 9\nname \"odd\"\nvisible false\nend_layer\nend_layer\n"));
    ASSERT_EQ(plain.fNumLayers, 1);
    EXPECT_EQ(plain.fLayers[0]->LayerType(), 0);
    EXPECT_STREQ(plain.fLayers[0]->fName.Buffer(), "odd");
    EXPECT_FALSE(plain.fLayers[0]->fVisible);
    EXPECT_EQ(plain.fLayers[0]->fParent, &plain);

    for (const char* type : {"1", "3", "4"}) {
        LegacyGroup kinds;
        // The group's end_layer is missing on purpose or not needed: the end of the text closes
        // the block.
        ASSERT_TRUE(test::LoadLayer(kinds, ChildrenOfType(1, type)));
        EXPECT_EQ(kinds.fLayers[0]->LayerType(), std::stoi(type));
    }

    LegacyGroup full;
    EXPECT_TRUE(test::LoadLayer(full, ChildrenOfType(127, "0") + "end_layer\n"));
    EXPECT_EQ(full.fNumLayers, 127);
    LegacyGroup over;
    // One child too many fails the read as a whole; the surplus is not dropped.
    EXPECT_FALSE(test::LoadLayer(over, ChildrenOfType(128, "0") + "end_layer\n"));

    LegacyGroup failing;
    // Each of these stops at a bad value: an origin with one number, a type that is no number, and
    // a flag that is neither true nor false.
    EXPECT_FALSE(test::LoadLayer(failing, "layer 1\nname \"cut\" origin 1\n"));
    EXPECT_FALSE(test::LoadLayer(failing, "layer x\n"));
    EXPECT_FALSE(test::LoadLayer(failing, "expanded maybe\n"));
}

TEST(LegacyGroupLayer, AddsRemovesAndInsertsChildren)
{
    LegacyGroup group;
    ASSERT_TRUE(test::LoadLayer(group, ChildrenOfType(127, "0")));
    auto extra = std::make_unique<kavo_v4::KavoLayer>();
    // 127 children is the limit for AddLayer as well. The refused layer keeps a null parent and
    // still belongs to the caller.
    EXPECT_FALSE(group.AddLayer(extra.get()));
    EXPECT_EQ(extra->fParent, nullptr);
    // InsertLayer allows one more than AddLayer, the 128th. The true places the new layer after
    // its neighbour, so it lands at index 1.
    ASSERT_TRUE(group.InsertLayer(extra.get(), group.fLayers[0].get(), true));
    // The group owns the layer once the insertion has succeeded, so the caller has to let go of
    // it; the fatal check above keeps this from running after a refusal.
    kavo_v4::KavoLayer* inserted = extra.release();
    EXPECT_EQ(group.fNumLayers, 128);
    EXPECT_EQ(group.fLayers[1].get(), inserted);
    EXPECT_EQ(group.fDrawingOrder[1], inserted);
    auto another = std::make_unique<kavo_v4::KavoLayer>();
    EXPECT_FALSE(group.InsertLayer(another.get(), group.fLayers[0].get(), false));

    // Removing hands ownership back, so the raw pointer is put into a unique_ptr on the next line,
    // or the layer would leak.
    group.RemoveLayer(inserted);
    std::unique_ptr<kavo_v4::KavoLayer> removed(inserted);
    EXPECT_EQ(group.fNumLayers, 127);
    EXPECT_EQ(removed->fParent, nullptr);
    EXPECT_NE(group.fLayers[1].get(), inserted);
    // The later children close the gap, and the slot left over at the end must be null.
    EXPECT_EQ(group.fLayers[127], nullptr);
    // Removing a layer that is no longer a child changes nothing.
    group.RemoveLayer(removed.get());
    EXPECT_EQ(group.fNumLayers, 127);

    LegacyGroup small;
    auto a = std::make_unique<kavo_v4::KavoLayer>();
    auto b = std::make_unique<kavo_v4::KavoLayer>();
    ASSERT_TRUE(small.AddLayer(a.get()));
    kavo_v4::KavoLayer* first = a.release();
    EXPECT_FALSE(small.InsertLayer(b.get(), b.get(), false)) << "a neighbour that is no child";
    EXPECT_FALSE(small.InsertLayer(b.get(), nullptr, true));
    // With false the new layer goes in front of its neighbour, which moves from index 0 to 1.
    ASSERT_TRUE(small.InsertLayer(b.get(), first, false));
    // The release passes ownership to the group, which already holds the layer; without it both
    // would delete the same object.
    EXPECT_EQ(small.fLayers[0].get(), b.release());
    EXPECT_EQ(small.fLayers[1].get(), first);
    EXPECT_FALSE(small.AddLayer(first)) << "a child already in a group";
    EXPECT_FALSE(small.AddLayer(&small)) << "the group itself";
    EXPECT_FALSE(small.AddLayer(nullptr));
}

TEST(LegacyGroupLayer, FindsChildrenAtAnyDepth)
{
    LegacyGroup group;
    // Three levels: a group, a bone layer in it and a leaf in that. The two closing lines end the
    // inner ones, and the outer group ends with the text.
    ASSERT_TRUE(test::LoadLayer(group, "layer 3\nlayer 4\n" + test::MeshChild("leaf") + "end_layer\nend_layer\n"));
    const kavo_v4::KavoLayer* inner = group.fLayers[0].get();
    // The casts hold because types 3 and 4 both make layers derived from the group layer.
    const kavo_v4::KavoLayer* bones = static_cast<const LegacyGroup*>(inner)->fLayers[0].get();
    const kavo_v4::KavoLayer* leaf = static_cast<const LegacyGroup*>(bones)->fLayers[0].get();
    EXPECT_TRUE(group.IsMyChild(inner));
    EXPECT_TRUE(group.IsMyChild(leaf));
    EXPECT_FALSE(group.IsMyChild(&group));
    // The search goes downwards: a parent is not a child of what it contains.
    EXPECT_FALSE(static_cast<const LegacyGroup*>(bones)->IsMyChild(inner));
    EXPECT_EQ(leaf->fParent, bones);
}

TEST(LegacyGroupLayer, SortsChildrenByDepthFarthestFirst)
{
    struct Case {
        const char* what;
        std::string block;
        const char* order;
    };
    const std::string threeDepths =
        test::ChildAtDepth("zero", "0") + test::ChildAtDepth("one", "1") + test::ChildAtDepth("minus one", "-1");
    // Both layers have the same depth, but "aside" is moved 3 to the side. That leaves the depth
    // along the line of sight equal and makes the distance to the eye longer.
    const std::string apart = test::MeshChild("near") + test::MeshChild("aside", "translation 1 0  0 1 3 0\n");
    // A lower depth is farther away and is drawn first, so 0, 1, -1 becomes -1, 0, 1. Equal depths
    // keep the order read. For the last two cases, depth alone is a tie and keeps "near" first,
    // while the distance puts "aside" in front.
    const Case cases[] = {
        {"depth sort off", threeDepths, "zero one minus one"},
        {"depth sort on", "depth_sort true\n" + threeDepths, "minus one zero one"},
        {"equal depths", "depth_sort true\n" + test::ChildAtDepth("a", "0.5") + test::ChildAtDepth("b", "0.5") +
                             test::ChildAtDepth("c", "0.5"),
         "a b c"},
        {"a depth along the eye's line", "depth_sort true\n" + apart, "near aside"},
        {"the distance to the eye", "depth_sort true\ndistance_sort true\n" + apart, "aside near"},
    };
    for (const Case& c : cases) {
        LegacyGroup group;
        ASSERT_TRUE(test::LoadLayer(group, c.block + "end_layer\n")) << c.what;
        EXPECT_EQ(test::DrawingOrder(group), c.order) << c.what;
        // The drawing order never reaches the output.
        const std::string written = test::WrittenLayer(group);
        EXPECT_LT(written.find("name \"" + std::string(group.fLayers[0]->fName.Buffer())),
                  written.find("name \"" + std::string(group.fLayers[1]->fName.Buffer())))
            << c.what;
    }

    // Groups inside, read as children, sort their own once the whole block has read; a group's
    // depth moves its children.
    LegacyGroup outer;
    ASSERT_TRUE(test::LoadLayer(outer, "depth_sort true\nlayer 3\nname \"inner\"\ndepth_sort true\n" +
                                           test::ChildAtDepth("up", "1") + test::ChildAtDepth("down", "-1") +
                                           "end_layer\n" + test::ChildAtDepth("middle", "-1") + "end_layer\n"));
    // The inner group counts with its own depth, 0, so "middle" at -1 lies behind it and is drawn
    // first.
    EXPECT_EQ(test::DrawingOrder(outer), "middle inner");
    EXPECT_EQ(test::DrawingOrder(static_cast<const LegacyGroup&>(*outer.fLayers[0])), "down up");

    // Children added one by one sort as they come.
    LegacyGroup added;
    // The flag has to be set before the children come, since this part tests the sorting done on
    // adding.
    ASSERT_TRUE(test::LoadLayer(added, "depth_sort true\nend_layer\n"));
    for (const char* depth : {"2", "-2"}) {
        auto child = std::make_unique<kavo_v4::MeshLayer>();
        ASSERT_TRUE(test::LoadLayer(*child, std::string("name \"") + depth + "\"\ndepth 1 0  0 1 " + depth + "\n"));
        // Ownership moves on success, which is why the release follows this check and does not
        // come before it.
        ASSERT_TRUE(added.AddLayer(child.get()));
        child.release();
    }
    EXPECT_EQ(test::DrawingOrder(added), "-2 2");
}

TEST(LegacyGroupLayer, FailsBlocksNestedTooDeeplyInsteadOfExhaustingTheStack)
{
    std::string nested;
    // None of these groups is closed, so the reader goes one level deeper with each line and must
    // give up by counting, long before the stack runs out.
    for (int32_t i = 0; i < 100000; ++i)
        nested += "layer 3\n";
    LegacyGroup group;
    EXPECT_FALSE(test::LoadLayer(group, nested));
    // A failed read leaves no half-built children behind.
    EXPECT_EQ(group.fNumLayers, 0);

    std::string deep;
    for (int32_t i = 0; i < 255; ++i)
        deep += "layer 3\n";
    LegacyGroup deepest;
    // 255 levels below the outer group still load. One more fails, and making that one a bone
    // layer shows that both kinds count towards the same limit.
    EXPECT_TRUE(test::LoadLayer(deepest, deep));
    EXPECT_FALSE(test::LoadLayer(deepest, deep + "layer 4\n"));
}

TEST(LegacyGroupLayer, PassesFramesAndLastsAsLongAsItsLongestChild)
{
    LegacyGroup group;
    // The group's own last key is at 12 and the child's at 40, so the larger one has to win.
    ASSERT_TRUE(test::LoadLayer(group, "rotation 2 0  0 1 0  12 1 1\n" +
                                           test::MeshChild("late", "alpha 2 0  0 1 255  40 1 0\n") +
                                           test::MeshChild("early") + "end_layer\n"));
    EXPECT_EQ(group.AnimDuration(), 40);
    group.SetCurFrame(7);
    EXPECT_EQ(group.fCurFrame, 7);
    EXPECT_EQ(group.fLayers[0]->fCurFrame, 7);
    EXPECT_EQ(group.fLayers[1]->fCurFrame, 7);
    LegacyGroup empty;
    // With neither keys nor children the length is 0.
    EXPECT_EQ(empty.AnimDuration(), 0);
}

TEST(LegacyGroupLayer, IsReadByTheCurrentGroupLayerWithItsChildrenAndMask)
{
    struct Case {
        const char* flags;
        int32_t groupMask;
        int32_t firstMasking;
    };
    const Case cases[] = {{"", 0, 0}, {"mask true\nreversed_mask true\n", 1, 3}, {"mask true\n", 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        LegacyGroup legacy;
        // The nested group stands between two drawings: if its end were misread, "Brass" would
        // land inside "Strings" or be lost, and the count of 3 below would fail.
        ASSERT_TRUE(test::LoadLayer(legacy, std::string("name \"Band\"\nexpanded true\n") + c.flags +
                                                test::MeshChild("Drums") + "layer 3\nname \"Strings\"\n" +
                                                test::MeshChild("Violin") + "end_layer\n" +
                                                test::MeshChild("Brass") + "end_layer\n"));
        const std::string written = test::WrittenLayer(legacy);
        GroupLayer current;
        QV_MemStream stream;
        test::FillStream(stream, written, 11);
        // The current reader gets exactly what the old layer wrote, with no wrapping added by the
        // test.
        ASSERT_TRUE(current.Load(stream)) << stream.ErrorText().Buffer() << "\n" << written;
        EXPECT_STREQ(current.name.Buffer(), "Band");
        EXPECT_TRUE(current.IsExpanded());
        EXPECT_EQ(current.GetGroupMask(), c.groupMask);
        ASSERT_EQ(current.CountLayers(), 3);
        EXPECT_STREQ(current.Layer(0)->name.Buffer(), "Drums");
        // The mask arrives as the first child's mode; the nested group next to it stays at 0.
        EXPECT_EQ(current.Layer(0)->MaskingMode(), c.firstMasking);
        EXPECT_EQ(current.Layer(1)->MaskingMode(), 0);
        EXPECT_STREQ(current.Layer(2)->name.Buffer(), "Brass");
        // Fatal, because the cast on the next line relies on this type.
        ASSERT_EQ(current.Layer(1)->LayerType(), 3);
        const GroupLayer& strings = static_cast<const GroupLayer&>(*current.Layer(1));
        EXPECT_STREQ(strings.name.Buffer(), "Strings");
        ASSERT_EQ(strings.CountLayers(), 1);
        EXPECT_STREQ(strings.Layer(0)->name.Buffer(), "Violin");
    }
}
