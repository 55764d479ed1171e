// The script interface's layer operations on small documents: where new, copied, deleted and
// moved layers go, what becomes current, what the main window hears, and layers that belong to
// another document.
#include "scripting/kavo/scriptinterface.h"

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "tests/scripting/kavo/kavoshell_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tests build their trees through TopLayer and Child, which hand each new layer to the document or
// group and never delete it. Results are compared as lists of names, so a failure shows the whole
// order.
class ScriptLayersTest : public ::testing::Test {
protected:
    // One test switches this process-wide default off. It is put back here even when that test
    // stops early.
    void TearDown() override { KavoGlobals::ScaleCompensation = true; }

    // Adds at the end of the document's list and does not make the layer current, so a test that
    // needs a current layer sets it itself.
    template <class T = MeshLayer>
    T* TopLayer(const char* name)
    {
        auto* layer = new T;
        layer->SetName(name);
        fDoc.AddLayer(layer);
        return layer;
    }
    template <class T = MeshLayer>
    T* Child(GroupLayer* group, const char* name)
    {
        auto* layer = new T;
        layer->SetName(name);
        group->AddLayer(layer);
        return layer;
    }
    // The names are copied into strings, so a list taken earlier stays valid after its layers are
    // deleted.
    static std::vector<std::string> Names(const std::vector<KavoLayer*>& layers)
    {
        std::vector<std::string> names;
        for (const KavoLayer* layer : layers)
            names.push_back(layer->Name());
        return names;
    }
    // The order is the stacking order with the lowest layer first. "Below", "behind" and "before"
    // in these tests all mean a smaller index.
    std::vector<std::string> TopNames() const { return Names(fDoc.fLayers); }
    static std::vector<std::string> ChildNames(const GroupLayer* group)
    {
        std::vector<KavoLayer*> children;
        for (int32_t i = 0; i < group->CountLayers(); ++i)
            children.push_back(group->Layer(i));
        return Names(children);
    }

    kavotest::FakeShell fShell;
    KavoDoc fDoc;
};

using Strings = std::vector<std::string>;
using Codes = std::vector<int32_t>;

} // namespace

TEST_F(ScriptLayersTest, ANewLayerInAGroupGoesRightAfterTheCurrentLayerAndBecomesCurrent)
{
    auto* group = TopLayer<GroupLayer>("Group");
    Child(group, "A");
    KavoLayer* current = Child(group, "B");
    Child(group, "C");
    fDoc.SetSelLayer(current);
    // The frame is set before the interface is made. The new layer and the interface's fLayerFrame
    // are both expected to be at 6 afterwards.
    fDoc.fCurFrame = 6;
    fDoc.fSelectedLayers.push_back(current);
    fDoc.PrepUndo(current);
    // Without an undo state at this point, the later check that the history is empty would prove
    // nothing.
    ASSERT_TRUE(fDoc.IsUndoable());

    ScriptInterface si(&fDoc, nullptr);
    KavoLayer* layer = si.CreateNewLayer(LT_VECTOR);
    ASSERT_NE(layer, nullptr);
    // The new layer goes to index 2, directly after the current B. The number in its name matches
    // its siblings plus one: three children give "Layer 4", and two top-level layers give "Layer
    // 3" in the next test.
    EXPECT_EQ(ChildNames(group), (Strings { "A", "B", "Layer 4", "C" }));
    EXPECT_EQ(fDoc.fSelLayer, layer);
    // The interface moves to the new layer along with the document, so a script's next call works
    // on what it has just created.
    EXPECT_EQ(si.fLayer, layer);
    EXPECT_EQ(si.fLayerFrame, 6);
    EXPECT_EQ(layer->CurFrame(), 6);
    EXPECT_TRUE(fDoc.fSelectedLayers.empty());
    EXPECT_FALSE(fDoc.IsUndoable()) << "the history pointed at a tree of another shape";
}

TEST_F(ScriptLayersTest, ANewLayerAtTopLevelWithoutCurrentLayerComesFirst)
{
    TopLayer("A");
    TopLayer("B");
    ScriptInterface si(&fDoc, nullptr);
    KavoLayer* layer = si.CreateNewLayer(LT_GROUP);
    // With no current layer there is nothing to go after, so the layer takes index 0.
    EXPECT_EQ(TopNames(), (Strings { "Layer 3", "A", "B" }));
    EXPECT_EQ(layer->Document(), &fDoc);
    // fLayersByDepth is a second list of the top-level layers and has to grow and shrink together
    // with fLayers.
    EXPECT_EQ(fDoc.fLayersByDepth.size(), 3u);
    EXPECT_EQ(layer->Parent(), nullptr);
}

TEST_F(ScriptLayersTest, ANewVectorLayerTakesTheNoiseAndScaleCompensationOfANewDocument)
{
    // The noise sizes are divided by the document height: 6 / 480 = 0.0125 and 48 / 480 = 0.1.
    fDoc.fHeight = 480;
    for (bool compensation : { true, false }) {
        KavoGlobals::ScaleCompensation = compensation;
        // The interface is a temporary that is gone after this line. The layer stays usable
        // because it belongs to the document.
        auto* layer = dynamic_cast<MeshLayer*>(ScriptInterface(&fDoc, nullptr).CreateNewLayer(LT_VECTOR));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->HasScaleCompensation(), compensation);
        EXPECT_FLOAT_EQ(layer->fNoiseAmp, 6.0f / 480.0f);
        EXPECT_FLOAT_EQ(layer->fNoiseScale, 48.0f / 480.0f);
        EXPECT_FLOAT_EQ(layer->fShadowOffset.GetValue(0), 1.0f / 30.0f);
        EXPECT_FLOAT_EQ(layer->fShadowBlur.GetValue(0), 1.0f / 60.0f);
        EXPECT_FLOAT_EQ(layer->fShadingOffset.GetValue(0), 1.0f / 30.0f);
        EXPECT_FLOAT_EQ(layer->fShadingBlur.GetValue(0), 1.0f / 15.0f);
    }
}

TEST_F(ScriptLayersTest, GroupKindsStartExpanded)
{
    for (int32_t kind : { LT_GROUP, LT_BONE, LT_SWITCH, LT_PARTICLE }) {
        // The cast gives null for a layer that is no group, so the ASSERT below also checks that
        // each kind really derives from GroupLayer.
        auto* group = dynamic_cast<GroupLayer*>(ScriptInterface(&fDoc, nullptr).CreateNewLayer(kind));
        ASSERT_NE(group, nullptr) << kind;
        EXPECT_EQ(group->LayerType(), kind);
        EXPECT_TRUE(group->IsExpanded()) << kind;
    }
    // Without a document there is nowhere to put a layer, and the answer is null.
    EXPECT_EQ(ScriptInterface(nullptr, nullptr).CreateNewLayer(LT_VECTOR), nullptr);
}

TEST_F(ScriptLayersTest, ACopysNameRaisesTheNumberAfterTheLastBlank)
{
    struct Case {
        const char* source;
        const char* copy;
    };
    // Only what follows the last blank is read as a number. "Arm 7b" reads as 7 and loses the b,
    // giving "Arm 8"; "Arm x" has no number and gets " 2" added. 99999999999 does not fit in 32
    // bits, so that tail counts as no number and is kept.
    for (const Case& c : { Case { "Arm 7", "Arm 8" }, Case { "Arm", "Arm 2" }, Case { "Arm 7b", "Arm 8" },
                           Case { "Arm x", "Arm x 2" }, Case { "Left Arm 19", "Left Arm 20" },
                           Case { "Arm 99999999999", "Arm 99999999999 2" } }) {
        // The sources and copies pile up in one document. "Arm 7" and "Arm 7b" both yield "Arm 8",
        // so a copy's name is not made unique.
        KavoLayer* source = TopLayer(c.source);
        KavoLayer* copy = ScriptInterface(&fDoc, nullptr).DuplicateLayer(source);
        ASSERT_NE(copy, nullptr) << c.source;
        EXPECT_STREQ(copy->Name(), c.copy);
    }
}

TEST_F(ScriptLayersTest, ACopyFollowsItsSourceBecomesCurrentAndTellsTheMainWindow)
{
    auto* source = TopLayer("Arm 1");
    // A value set by hand shows that the copy takes the source's data and is not just a new layer
    // of the same type.
    source->fNoiseAmp = 0.25f;
    TopLayer("Leg");
    ScriptInterface si(&fDoc, nullptr);
    auto* copy = dynamic_cast<MeshLayer*>(si.DuplicateLayer(source));
    ASSERT_NE(copy, nullptr);
    // The copy takes the place right after its source and pushes "Leg" up, instead of going to the
    // end.
    EXPECT_EQ(TopNames(), (Strings { "Arm 1", "Arm 2", "Leg" }));
    EXPECT_FLOAT_EQ(copy->fNoiseAmp, 0.25f);
    EXPECT_EQ(fDoc.fSelLayer, copy);
    EXPECT_EQ(si.fLayer, copy);
    EXPECT_TRUE(fDoc.fDirty);
    // The order matters in this comparison: the window hears 1001 first and then 1006.
    EXPECT_EQ(fShell.fWindow.Codes(), (Codes { 1001, 1006 }));
    EXPECT_EQ(si.DuplicateLayer(nullptr), nullptr);
}

TEST_F(ScriptLayersTest, CopiesInsideSwitchAndParticleGroupsKeepThoseGroupsUpToDate)
{
    auto* switcher = TopLayer<SwitchLayer>("Mouth");
    KavoLayer* open = Child(switcher, "Open");
    Child(switcher, "Closed");
    fDoc.fCurFrame = 4;
    KavoLayer* copy = ScriptInterface(&fDoc, nullptr).DuplicateLayer(open);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ChildNames(switcher), (Strings { "Open", "Open 2", "Closed" }));
    // At the current frame 4 the switch now names the copy, so the copy is also the child the
    // switch shows there.
    EXPECT_STREQ(switcher->GetValue(4).Buffer(), "Open 2");
    EXPECT_EQ(copy->Parent(), switcher);

    auto* particles = TopLayer<ParticleLayer>("Sparks");
    KavoLayer* spark = Child(particles, "Spark");
    KavoLayer* sparkCopy = ScriptInterface(&fDoc, nullptr).DuplicateLayer(spark);
    ASSERT_NE(sparkCopy, nullptr);
    EXPECT_EQ(particles->CountLayers(), 2);
}

TEST_F(ScriptLayersTest, LayersOfAnotherDocumentAreNeitherCopiedDeletedNorMoved)
{
    // These layers live in a second document. Acting on them through fDoc's interface would change
    // a tree that this interface does not hold.
    KavoDoc other;
    auto* foreign = new MeshLayer;
    other.AddLayer(foreign);
    auto* otherGroup = new GroupLayer;
    other.AddLayer(otherGroup);
    KavoLayer* mine = TopLayer("Mine");
    TopLayer("Second");
    auto* group = TopLayer<GroupLayer>("Group");
    ScriptInterface si(&fDoc, nullptr);

    EXPECT_EQ(si.DuplicateLayer(foreign), nullptr);
    si.DeleteLayer(foreign);
    si.PlaceLayerInGroup(foreign, group, true);
    // Both arguments are checked: a layer of this document is not moved into a foreign group
    // either.
    si.PlaceLayerInGroup(mine, otherGroup, true);
    si.PlaceLayerBehindAnother(foreign, mine);
    si.PlaceLayerBehindAnother(mine, foreign);
    // A null target normally means the start of the document, but a foreign layer is refused
    // before that applies.
    si.PlaceLayerBehindAnother(foreign, nullptr);
    EXPECT_EQ(other.CountLayers(), 2);
    EXPECT_EQ(otherGroup->CountLayers(), 0);
    EXPECT_EQ(TopNames(), (Strings { "Mine", "Second", "Group" }));
    EXPECT_EQ(group->CountLayers(), 0);
    // A refusal leaves no trace: no dirty mark and no message to the window.
    EXPECT_FALSE(fDoc.fDirty);
    EXPECT_TRUE(fShell.fWindow.fReceived.empty());

    si.DeleteLayer(nullptr);
    // With no document the interface cannot own any layer, so the call does nothing.
    ScriptInterface(nullptr, nullptr).DeleteLayer(mine);
    EXPECT_EQ(fDoc.CountLayers(), 3);
}

TEST_F(ScriptLayersTest, TheOnlyTopLevelLayerIsNotDeleted)
{
    KavoLayer* only = TopLayer("Only");
    ScriptInterface si(&fDoc, nullptr);
    si.DeleteLayer(only);
    // The document keeps at least one top-level layer. The refusal comes before any side effect,
    // so there is no dirty mark, no soundtrack rebuild and no message.
    EXPECT_EQ(fDoc.CountLayers(), 1);
    EXPECT_FALSE(fDoc.fDirty);
    EXPECT_EQ(fShell.fSoundtrackRebuilds, 0);
    EXPECT_TRUE(fShell.fWindow.fReceived.empty());
}

TEST_F(ScriptLayersTest, DeletingMakesTheSiblingBelowOrTheGroupCurrent)
{
    auto* group = TopLayer<GroupLayer>("Group");
    KavoLayer* first = Child(group, "A");
    Child(group, "B");
    KavoLayer* c = Child(group, "C");
    fDoc.SetSelLayer(first);
    fDoc.PrepUndo(first);
    ScriptInterface si(&fDoc, nullptr);
    fDoc.CountAudioLayers(si.fAudioLayers);
    // A vector layer is put into the audio list by hand, so the list holds a pointer that would
    // dangle after the deletion.
    si.fAudioLayers.Add(first);

    // "A" is at index 0 and has nothing below it. The choice therefore falls on whatever is first
    // afterwards, which is "B".
    si.DeleteLayer(first);
    EXPECT_EQ(si.fAudioLayers.CountItems(), 0) << "no pointer to the deleted layer stays";
    EXPECT_FALSE(fDoc.IsUndoable()) << "no undo state names the deleted layer";
    EXPECT_EQ(ChildNames(group), (Strings { "B", "C" }));
    EXPECT_STREQ(fDoc.fSelLayer->Name(), "B") << "the new first layer";
    EXPECT_EQ(si.fLayer, fDoc.fSelLayer) << "never the deleted layer";
    EXPECT_TRUE(fDoc.fDirty);
    // One deletion rebuilds the soundtrack once and sends one pair of messages.
    EXPECT_EQ(fShell.fSoundtrackRebuilds, 1);
    EXPECT_EQ(fShell.fWindow.Codes(), (Codes { 1001, 1006 }));

    si.DeleteLayer(c);
    EXPECT_STREQ(fDoc.fSelLayer->Name(), "B") << "the one just below";
    // The rule about the last layer holds for the top level only. A group may be emptied, and the
    // group then becomes current.
    si.DeleteLayer(group->Layer(0));
    EXPECT_EQ(fDoc.fSelLayer, group) << "an emptied group";
    EXPECT_EQ(si.fLayer, group);
}

TEST_F(ScriptLayersTest, DeletingATopLevelLayerSelectsTheOneBelowIt)
{
    TopLayer("A");
    KavoLayer* b = TopLayer("B");
    TopLayer("C");
    ScriptInterface si(&fDoc, nullptr);
    si.DeleteLayer(b);
    EXPECT_EQ(TopNames(), (Strings { "A", "C" }));
    EXPECT_EQ(fDoc.fLayersByDepth.size(), 2u);
    // "B" was at index 1, so index 0 is selected. Deleting "A" at index 0 next leaves "C" as the
    // first.
    EXPECT_STREQ(fDoc.fSelLayer->Name(), "A");
    si.DeleteLayer(fDoc.Layer(0));
    EXPECT_STREQ(fDoc.fSelLayer->Name(), "C");
}

TEST_F(ScriptLayersTest, PlacingInAGroupAppendsOrPutsFirstAndMarksTheDocument)
{
    auto* group = TopLayer<GroupLayer>("Group");
    KavoLayer* a = TopLayer("A");
    KavoLayer* b = TopLayer("B");
    ScriptInterface si(&fDoc, nullptr);

    // The last argument picks the end: true appends and false puts the layer first. In an empty
    // group both give the same list.
    si.PlaceLayerInGroup(a, group, false);
    EXPECT_EQ(ChildNames(group), (Strings { "A" })) << "an empty group takes it as its last";
    EXPECT_TRUE(fDoc.fDirty);
    si.PlaceLayerInGroup(b, group, false);
    EXPECT_EQ(ChildNames(group), (Strings { "B", "A" }));
    // "B" is already in this group. Placing it again moves it from first to last and does not add
    // it twice.
    si.PlaceLayerInGroup(b, group, true);
    EXPECT_EQ(ChildNames(group), (Strings { "A", "B" }));
    EXPECT_EQ(TopNames(), (Strings { "Group" }));
    // Both layers have left the top level, so the depth list holds just the group.
    EXPECT_EQ(fDoc.fLayersByDepth.size(), 1u);
    EXPECT_EQ(b->Parent(), group);
}

TEST_F(ScriptLayersTest, PlacingInAGroupRefusesNonGroupsAndGroupsInsideTheLayer)
{
    auto* outer = TopLayer<GroupLayer>("Outer");
    auto* inner = Child<GroupLayer>(outer, "Inner");
    KavoLayer* vector = TopLayer("Vector");
    ScriptInterface si(&fDoc, nullptr);
    // Putting a group inside its own descendant would close a loop and cut the branch off from the
    // document. The group itself, a layer that is no group and null are refused as well.
    si.PlaceLayerInGroup(outer, inner, true);
    si.PlaceLayerInGroup(outer, outer, true);
    si.PlaceLayerInGroup(outer, vector, true);
    si.PlaceLayerInGroup(outer, nullptr, true);
    EXPECT_EQ(TopNames(), (Strings { "Outer", "Vector" }));
    EXPECT_EQ(ChildNames(outer), (Strings { "Inner" }));
    EXPECT_FALSE(fDoc.fDirty);
}

TEST_F(ScriptLayersTest, PlacingBehindAnotherPutsTheLayerJustBeforeIt)
{
    auto* group = TopLayer<GroupLayer>("Group");
    Child(group, "X");
    KavoLayer* y = Child(group, "Y");
    KavoLayer* a = TopLayer("A");
    ScriptInterface si(&fDoc, nullptr);

    // "A" comes from the top level and takes over the target's parent as well as its place.
    si.PlaceLayerBehindAnother(a, y);
    EXPECT_EQ(ChildNames(group), (Strings { "X", "A", "Y" }));
    EXPECT_EQ(TopNames(), (Strings { "Group" }));
    EXPECT_TRUE(fDoc.fDirty);

    // The move above set the mark. It is lowered so that the two refused moves can be seen to
    // leave it alone.
    fDoc.fDirty = false;
    si.PlaceLayerBehindAnother(group, y);
    si.PlaceLayerBehindAnother(y, y);
    EXPECT_EQ(TopNames(), (Strings { "Group" })) << "not behind something inside itself";
    EXPECT_FALSE(fDoc.fDirty);

    KavoLayer* b = TopLayer("B");
    // The way back out works the same: the target is at top level, so the moved layer loses its
    // parent.
    si.PlaceLayerBehindAnother(y, b);
    EXPECT_EQ(TopNames(), (Strings { "Group", "Y", "B" }));
    EXPECT_EQ(y->Parent(), nullptr);
}

TEST_F(ScriptLayersTest, PlacingBehindNothingMovesTheLayerToTheStartAndMarksTheDocument)
{
    TopLayer("A");
    auto* group = TopLayer<GroupLayer>("Group");
    KavoLayer* child = Child(group, "Child");
    ScriptInterface si(&fDoc, nullptr);
    // "A" is already at index 0, so nothing moves and the document stays unmarked.
    si.PlaceLayerBehindAnother(fDoc.Layer(0), nullptr);
    EXPECT_FALSE(fDoc.fDirty) << "already first";

    // A null target means the start of the top level, also for a layer that sits in a group.
    si.PlaceLayerBehindAnother(child, nullptr);
    EXPECT_EQ(TopNames(), (Strings { "Child", "A", "Group" }));
    EXPECT_EQ(group->CountLayers(), 0);
    EXPECT_EQ(child->Parent(), nullptr);
    EXPECT_EQ(fDoc.fLayersByDepth.size(), 3u);
    EXPECT_TRUE(fDoc.fDirty) << "closing must offer to save the move";
}

TEST_F(ScriptLayersTest, OnlySoundCarryingLayersPassAsAudio)
{
    test::TempFolder folder("velmo_layeraudio");
    const std::string wav = folder.Join("tone.wav");
    ASSERT_TRUE(kavotest::WriteWav(wav, 8000, 800));
    auto* audio = TopLayer<AudioLayer>("Audio");
    auto* silentImage = TopLayer<ImageLayer>("Image");
    auto* soundImage = TopLayer<ImageLayer>("Movie");
    // Zero is success. From here on the two image layers differ in that this one carries sound.
    ASSERT_EQ(soundImage->SetAudioFile(wav.c_str(), false), 0);
    KavoLayer* vector = TopLayer("Vector");
    ScriptInterface si(&fDoc, nullptr);
    // The audio layer passes though no file was set on it. An image layer needs sound to pass, and
    // what comes back is the same pointer.
    EXPECT_EQ(si.LayerAsAudio(audio), audio);
    EXPECT_EQ(si.LayerAsAudio(soundImage), soundImage);
    EXPECT_EQ(si.LayerAsAudio(silentImage), nullptr);
    EXPECT_EQ(si.LayerAsAudio(vector), nullptr);
    EXPECT_EQ(si.LayerAsAudio(nullptr), nullptr);
}

TEST_F(ScriptLayersTest, ShowingALayerExpandsItsGroupsAndTellsTheLayersPalette)
{
    auto* outer = TopLayer<GroupLayer>("Outer");
    auto* inner = Child<GroupLayer>(outer, "Inner");
    KavoLayer* leaf = Child(inner, "Leaf");
    KavoLayer* top = TopLayer("Top");
    // Both levels are collapsed, so the checks show that every group above the leaf is opened and
    // not just the nearest.
    outer->Expand(false);
    inner->Expand(false);
    ScriptInterface si(&fDoc, nullptr);

    // A top-level layer has no groups to open, and the palette is not told.
    si.ShowLayerInLayersPalette(top);
    EXPECT_TRUE(fShell.fPalette.fReceived.empty());
    si.ShowLayerInLayersPalette(leaf);
    EXPECT_TRUE(outer->IsExpanded());
    EXPECT_TRUE(inner->IsExpanded());
    EXPECT_EQ(fShell.fPalette.Codes(), (Codes { 1006 }));
    EXPECT_EQ(fShell.fPalette.LastPointer("showLayer"), leaf);

    // The groups are still expanded without a palette; only the message falls away, and the count
    // stays at one.
    fShell.fHasPalette = false;
    inner->Expand(false);
    si.ShowLayerInLayersPalette(leaf);
    EXPECT_TRUE(inner->IsExpanded());
    EXPECT_EQ(fShell.fPalette.fReceived.size(), 1u);
}
