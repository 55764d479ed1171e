// The patch layer's link to its target, its name and its block, alone and inside documents.
#include "lib_kavo/layers/patch/patchlayer.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/lib_kavo/layer_fixtures.h"
#include "tests/lib_kavo/record_corruptions.h"
#include "tests/support/address_reuse.h"

namespace {

using test::ReadError;

// The caller owns the returned layer until it adds it to a group or document; a test that keeps it
// out of both has to delete it itself.
MeshLayer* NamedVector(const char* name)
{
    auto* layer = new MeshLayer;
    layer->SetName(name);
    return layer;
}

// The tests search and compare the saved text, so a layer is judged by what a file would hold.
// Saving has a side effect: a patch with an absolute index has it turned into a sibling index, so
// check the old state before calling this.
std::string Block(KavoLayer& layer)
{
    return test::WrittenText([&layer](QV_IoStream& stream) { layer.Save(stream); });
}

std::string DocumentText(KavoDoc& doc)
{
    return test::WrittenText([&doc](QV_IoStream& stream) { doc.WriteDocument(stream, nullptr); });
}

// A top-level group "G" holding the vector layers v0 to v5 and then a patch; the absolute
// numbers run G 0, v0 1, ... v5 6, patch 7.
class PatchInGroup : public ::testing::Test {
protected:
    void SetUp() override
    {
        fGroup = new GroupLayer;
        fGroup->SetName("G");
        fDoc.AddLayer(fGroup);
        for (int32_t i = 0; i < 6; ++i)
            fGroup->AddLayer(NamedVector(("v" + std::to_string(i)).c_str()));
    }

    // A patch read from the block at the format version, then placed after the vector layers.
    PatchLayer* ReadPatch(const std::string& text, int32_t version)
    {
        // The block is read while the patch has no parent, so there are no siblings yet for the
        // index to count. AddLayer puts the patch at the end: with just the six vector layers
        // before it, it becomes sibling 6. The check is an EXPECT because an ASSERT cannot stand
        // in a function that returns a value.
        auto* patch = new PatchLayer;
        QV_MemStream stream;
        test::FillStream(stream, text, version);
        EXPECT_TRUE(patch->Load(stream)) << stream.ErrorText().Buffer();
        fGroup->AddLayer(patch);
        return patch;
    }

    KavoDoc fDoc;
    // Borrowed: the document holds the group once SetUp has added it, so no test deletes it.
    GroupLayer* fGroup = nullptr;
};

} // namespace

TEST(PatchLayerTest, ANewPatchIsUnlinkedAndBoundToNoBone)
{
    PatchLayer patch;
    EXPECT_EQ(patch.LayerType(), LT_PATCH);
    EXPECT_EQ(patch.parentBone, -1) << "not the base's flexible binding";
    EXPECT_EQ(patch.fTargetIndex, -1);
    EXPECT_EQ(patch.Target(), nullptr);
    EXPECT_EQ(patch.CountRenderItems(), 3);
    EXPECT_STREQ(patch.Name(), "(Unlinked Patch)");
    EXPECT_EQ(patch.name, "(Unlinked Patch)") << "the name field follows";

    // The cast proves that the factory leads from LT_PATCH to this very class and not just to some
    // layer.
    std::unique_ptr<KavoLayer> made(KavoLayer::CreateLayerOfType(LT_PATCH));
    EXPECT_NE(dynamic_cast<PatchLayer*>(made.get()), nullptr);
}

TEST_F(PatchInGroup, OnlyAVectorLayerOtherThanThePatchBecomesTheTarget)
{
    PatchLayer* patch = ReadPatch("{\ntarget_layer 2\n}\n", 32);
    auto* picture = new ImageLayer;
    fGroup->AddLayer(picture);
    MeshLayer* arm = dynamic_cast<MeshLayer*>(fGroup->Layer(0));
    arm->SetName("Arm");

    patch->SetTargetLayer(arm);
    EXPECT_EQ(patch->Target(), arm);
    EXPECT_EQ(patch->fTargetIndex, -1) << "the stored index is forgotten";
    EXPECT_STREQ(patch->Name(), "Arm-Patch");

    // Planted by hand so that a refused call can be seen to leave it alone; an accepted one would
    // have reset it to -1, as the call above did.
    patch->fTargetIndex = 4;
    patch->SetTargetLayer(picture);
    patch->SetTargetLayer(patch);
    EXPECT_EQ(patch->Target(), arm) << "refused, nothing changed";
    EXPECT_EQ(patch->fTargetIndex, 4);

    // Null is not refused like a layer of the wrong kind: it drops the link and the stored index
    // together.
    patch->SetTargetLayer(nullptr);
    EXPECT_EQ(patch->Target(), nullptr);
    EXPECT_EQ(patch->fTargetIndex, -1);
    EXPECT_STREQ(patch->Name(), "(Unlinked Patch)");

    // A name follows the target's.
    patch->SetTargetLayer(fGroup->Layer(3));
    // Just the target is renamed, with no new SetTargetLayer, so Name() has to take the target's
    // present name when it is asked.
    fGroup->Layer(3)->SetName("Leg");
    EXPECT_STREQ(patch->Name(), "Leg-Patch");
}

TEST_F(PatchInGroup, TheStoredIndexIsResolvedOnDemandAndNeverChangedByIt)
{
    struct Case {
        const char* what;
        int32_t index;
        const char* target;
    };
    // The group holds v0 to v5 at 0 to 5 and the patch at 6, so 3 finds v3, 6 finds the patch
    // itself, which may not be its own target, and 7 lies past the end.
    const Case cases[] = {
        {"a sibling", 3, "v3"},
        {"the patch itself", 6, nullptr},
        {"past the siblings", 7, nullptr},
        {"none", -1, nullptr},
    };
    for (const Case& c : cases) {
        PatchLayer* patch = ReadPatch("{\ntarget_layer " + std::to_string(c.index) + "\n}\n", 30);
        // The order of these checks matters: Target() reports a link already made, while
        // TargetLayer() makes it from the stored index. For index 3 the first answers null, the
        // second answers 3, and from then on Target() is v3. An index that leads nowhere, such as
        // 7, is still answered and kept.
        EXPECT_EQ(patch->Target(), nullptr) << c.what << ": loading does not resolve";
        EXPECT_EQ(patch->TargetLayer(), c.index) << c.what;
        EXPECT_EQ(patch->fTargetIndex, c.index) << c.what;
        if (c.target) {
            ASSERT_NE(patch->Target(), nullptr) << c.what;
            EXPECT_STREQ(patch->Target()->Name(), c.target) << c.what;
        } else {
            EXPECT_EQ(patch->Target(), nullptr) << c.what;
        }
        // Taken out so that the next case's patch lands at 6 again; a removed layer belongs to the
        // caller, hence the delete.
        fGroup->RemoveLayer(patch);
        delete patch;
    }
}

TEST_F(PatchInGroup, OlderFormatsCountEveryLayerOfTheDocumentNewerOnesTheSiblings)
{
    PatchLayer* old = ReadPatch("{\ntarget_layer 5\n}\n", 29);
    EXPECT_TRUE(old->fIndexIsAbsoluteID);
    // Called for its effect, not its answer: it resolves the index. With the group as 0 and v0 as
    // 1, number 5 is v4, where a count of siblings would have given v5.
    old->TargetLayer();
    ASSERT_NE(old->Target(), nullptr);
    EXPECT_STREQ(old->Target()->Name(), "v4") << "absolute number 5";

    // The same text one format version later: 5 now counts inside the group, from v0 at 0. The old
    // patch is still there at 6, behind the vector layers, and so shifts none of them.
    PatchLayer* current = ReadPatch("{\ntarget_layer 5\n}\n", 30);
    EXPECT_FALSE(current->fIndexIsAbsoluteID);
    current->TargetLayer();
    ASSERT_NE(current->Target(), nullptr);
    EXPECT_STREQ(current->Target()->Name(), "v5") << "the sixth sibling";

    // Written again, the old patch stores the sibling index and counts siblings from then on.
    const std::string text = Block(*old);
    EXPECT_TRUE(test::HasLine(text, "target_layer 4"));
    EXPECT_FALSE(old->fIndexIsAbsoluteID);
}

TEST_F(PatchInGroup, ATargetThatLeavesTheDocumentIsDroppedAndTheNameSaysSo)
{
    PatchLayer* patch = ReadPatch("{\ntarget_layer -1\n}\n", 32);
    KavoLayer* leaving = fGroup->Layer(2);
    patch->SetTargetLayer(leaving);
    // The layer is out of the document but stays alive until the delete at the end, so it is the
    // leaving that breaks the link, not the freeing. Name() is asked first and must notice it
    // without help from the other calls.
    fGroup->RemoveLayer(leaving);
    EXPECT_STREQ(patch->Name(), "(Unlinked Patch)");
    EXPECT_EQ(patch->Target(), nullptr);
    EXPECT_TRUE(test::HasLine(Block(*patch), "target_layer -1"));
    delete leaving;
}

TEST_F(PatchInGroup, ADeletedTargetsAddressTakenByANewLayerDoesNotRelinkThePatch)
{
    PatchLayer* patch = ReadPatch("{\ntarget_layer -1\n}\n", 32);
    auto* target = static_cast<MeshLayer*>(fGroup->Layer(2));
    patch->SetTargetLayer(target);
    fGroup->RemoveLayer(target);
    // The old layer is gone and a new one stands at its address, so target must not be used from
    // here on. Comparing pointers would take the stranger for the old target, and since it joins
    // the same group, looking for the address among the siblings would find it too.
    MeshLayer* stranger = test::ReplaceInPlace(target);
    stranger->SetName("Stranger");
    fGroup->AddLayer(stranger);

    // Saving comes first, so the writer has to detect the loss by itself and cannot lean on an
    // earlier Name() or Target().
    EXPECT_TRUE(test::HasLine(Block(*patch), "target_layer -1"));
    EXPECT_STREQ(patch->Name(), "(Unlinked Patch)");
    EXPECT_EQ(patch->Target(), nullptr);
}

// The target is deleted here without a RemoveLayer before it, so the patch has to find out when it
// is next asked. One round leaves the address freed, the other puts a new layer there.
TEST(PatchLayerTest, APatchOutsideADocumentLetsGoOfATargetThatWasDeleted)
{
    // The sanitizer build reports the name read from the freed target.
    for (bool replaced : { false, true }) {
        PatchLayer patch;
        MeshLayer* target = NamedVector("Arm");
        patch.SetTargetLayer(target);
        EXPECT_STREQ(patch.Name(), "Arm-Patch");
        if (replaced) {
            MeshLayer* stranger = test::ReplaceInPlace(target);
            stranger->SetName("Stranger");
            EXPECT_STREQ(patch.Name(), "(Unlinked Patch)") << replaced;
            EXPECT_EQ(patch.Target(), nullptr);
            delete stranger;
        } else {
            delete target;
            // This round asks TargetLayer() first and the other asks Name() first: either must
            // cope with a dead target as the first call after the deletion.
            EXPECT_EQ(patch.TargetLayer(), -1);
            EXPECT_EQ(patch.Target(), nullptr);
            EXPECT_STREQ(patch.Name(), "(Unlinked Patch)") << replaced;
        }
    }
}

TEST(PatchLayerTest, TwoPatchesNamingEachOtherStillGetANameEach)
{
    // Resolution takes any kind, so a file can make two patches target each other.
    KavoDoc doc;
    auto* first = new PatchLayer;
    auto* second = new PatchLayer;
    doc.AddLayer(first);
    doc.AddLayer(second);
    // The cycle is made through the index fields because SetTargetLayer takes only vector layers.
    // The first patch's own name gives the nested calls a text to end on.
    first->SetName("one");
    first->fTargetIndex = 1;
    second->fTargetIndex = 0;
    // The inner call answers the name the first patch has while it is being named.
    EXPECT_STREQ(first->Name(), "one-Patch-Patch");
    // By now the first patch is named one-Patch-Patch and the second one-Patch. Naming the second
    // asks the first, which asks the second again and gets one-Patch; the first adds its -Patch to
    // that, and the second adds another.
    EXPECT_STREQ(second->Name(), "one-Patch-Patch-Patch");
}

TEST(PatchBlockTest, TheBlockHoldsTheGenericValuesAndTheTargetIndex)
{
    PatchLayer patch;
    patch.fTargetIndex = 7;
    // The 1 is the indentation level: the brace stands after one tab, the values after two.
    const std::string text = test::WrittenText([&patch](QV_IoStream& stream) { patch.Save(stream); }, 1);
    EXPECT_EQ(text.substr(0, 2), "\t{");
    EXPECT_NE(text.find("\n\n\t\t### patch layer values\n\t\ttarget_layer 7\n\t}\n"), std::string::npos)
        << "after a blank line, one level deeper; without a document the index is written as stored:\n"
        << text;

    PatchLayer back;
    QV_MemStream stream;
    // The line put in front checks that Load skips comments before the opening brace too.
    test::FillStream(stream, "# a comment line\n" + text);
    ASSERT_TRUE(back.Load(stream)) << stream.ErrorText().Buffer();
    EXPECT_EQ(back.fTargetIndex, 7);
    EXPECT_EQ(Block(back), Block(patch));
}

TEST(PatchBlockTest, EachFailureNamesThePatchReadersSiteAndTheLine)
{
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"{\ntarget_layer x\n}\n", ReadError("patchlayer", 2, 48)},
        {"{\ntarget_layer\n", ReadError("patchlayer", 3, 48)},
        {"{\ntarget_layer 2\n", ReadError("patchlayer", 3, 34)},
        {"", ReadError("patchlayer", 1, 34)},
        {"{\n" + std::string(70000, 'w') + "\n}\n", ReadError("patchlayer", 2, 34)},
        {"{\nbogus 5\ntarget_layer 3\n}\n", "Unknown keyword: bogus at line 2"},
        {"{\nblend_mode x\n}\n", ReadError("kavolayer", 2, 4077)},
    };
    for (const Case& c : cases) {
        PatchLayer layer;
        QV_MemStream stream;
        test::FillStream(stream, c.text);
        EXPECT_FALSE(layer.Load(stream)) << c.text;
        EXPECT_EQ(std::string(stream.ErrorText().Buffer()), c.error) << c.text.substr(0, 40);
    }
}

TEST(PatchDocumentTest, ASiblingTargetComesBackLinkedAndOneInAnotherGroupUnlinked)
{
    KavoDoc doc;
    auto* arms = new GroupLayer;
    auto* legs = new GroupLayer;
    doc.AddLayer(arms);
    doc.AddLayer(legs);
    arms->AddLayer(NamedVector("Upper"));
    MeshLayer* lower = NamedVector("Lower");
    arms->AddLayer(lower);
    auto* sibling = new PatchLayer;
    arms->AddLayer(sibling);
    sibling->SetTargetLayer(lower);
    auto* stranger = new PatchLayer;
    legs->AddLayer(stranger);
    stranger->SetTargetLayer(lower);
    auto* topLevel = new PatchLayer;
    doc.AddLayer(topLevel);
    // Added after the patch that targets it: the patch is layer 2 and the ground layer 3. On
    // reading, the index therefore names a layer that comes later in the file, so it can be
    // resolved only once that layer is in place.
    MeshLayer* ground = NamedVector("Ground");
    doc.AddLayer(ground);
    topLevel->SetTargetLayer(ground);
    EXPECT_STREQ(stranger->Name(), "Lower-Patch") << "linked across groups while the document is open";

    // A sibling index cannot name a layer in another group, so the link from legs to Lower is
    // written as -1, while the patch beside Lower writes 1, the place after Upper.
    const std::string text = DocumentText(doc);
    EXPECT_TRUE(test::HasLine(text, "target_layer 1"));
    EXPECT_TRUE(test::HasLine(text, "target_layer -1"));
    EXPECT_TRUE(test::HasLine(text, "target_layer 3")) << "the top-level index";

    QV_MemStream stream;
    test::FillStream(stream, text);
    KavoDoc back(stream);
    ASSERT_FALSE(back.fReadError) << stream.ErrorText().Buffer();
    auto* backArms = dynamic_cast<GroupLayer*>(back.Layer(0));
    auto* backLegs = dynamic_cast<GroupLayer*>(back.Layer(1));
    ASSERT_TRUE(backArms && backLegs);
    auto* backSibling = dynamic_cast<PatchLayer*>(backArms->Layer(2));
    auto* backStranger = dynamic_cast<PatchLayer*>(backLegs->Layer(0));
    auto* backTop = dynamic_cast<PatchLayer*>(back.Layer(2));
    ASSERT_TRUE(backSibling && backStranger && backTop);
    // Name() resolves the stored index, so it is asked before Target(), which would not do so by
    // itself.
    EXPECT_STREQ(backSibling->Name(), "Lower-Patch");
    EXPECT_EQ(backSibling->Target(), backArms->Layer(1));
    EXPECT_STREQ(backStranger->Name(), "(Unlinked Patch)");
    EXPECT_EQ(backStranger->Target(), nullptr);
    EXPECT_STREQ(backTop->Name(), "Ground-Patch");
}

TEST_F(PatchInGroup, DamagedBlocksFailCleanlyAndAnyIndexReadResolvesSafely)
{
    auto* patch = new PatchLayer;
    fGroup->AddLayer(patch);
    patch->SetTargetLayer(fGroup->Layer(4));
    patch->SetName("patch");
    const std::string original = Block(*patch);
    GroupLayer* group = fGroup;
    // The reader is given three steps: make an empty patch, load the damaged text into it, and use
    // the result. The group pointer is copied to a local because a lambda cannot capture a member
    // by name.
    test::HostileReader<PatchLayer> reader {
        [] { return std::make_unique<PatchLayer>(); },
        [](PatchLayer& layer, QV_IoStream& stream) { return layer.Load(stream); },
        // In the group for a moment: the index is resolved, named and written again.
        [group](PatchLayer& layer) {
            // The layer belongs to the unique_ptr made above, so it must leave the group before
            // this step returns, or the group would keep a pointer to a freed layer. While inside
            // it is sibling 7, behind the six vector layers and the original patch, and a damaged
            // index may name any of them, itself or nothing.
            group->AddLayer(&layer);
            layer.TargetLayer();
            layer.Name();
            Block(layer);
            group->RemoveLayer(&layer);
        },
        true};
    test::ExpectEveryCorruptionReadsCleanly(reader, original, test::Corruptions(original, 47, 300, 80, 200));
}
