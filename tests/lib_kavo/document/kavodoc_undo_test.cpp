// Undo and redo: the 32 stored states, what a state holds and how it is read back, the states a
// group read back makes stale, and states whose layers were deleted behind the history's back.
#include "lib_kavo/document/kavodoc.h"

#include <string>
#include <vector>

#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/kavolayerscripthost.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/styles/k_style.h"
#include "tests/lib_kavo/layer_fixtures.h"
#include "tests/support/address_reuse.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

namespace {

using test::GenericBlockLayer;

// Remembers, at each read, whether the stream carried an undo snapshot; runs its layer script
// on every frame change, as the drawn kinds do.
class ProbeLayer : public GenericBlockLayer {
public:
    // The mark is noted before the block is read, so a read that fails is still logged.
    bool Load(QV_IoStream& stream) override
    {
        fReadsMarked.push_back(stream.IsUndoSnapshot());
        return GenericBlockLayer::Load(stream);
    }
    // The base class goes first, so the script runs with the layer already at the new frame. An
    // undo brings its layer to the current frame and so comes through here, which is what the
    // script test counts.
    void SetCurFrame(int32_t frame) override
    {
        GenericBlockLayer::SetCurFrame(frame);
        RunLayerScript();
    }
    // One entry for each Load; an empty list proves that no state was ever read into this layer.
    std::vector<bool> fReadsMarked;
};

ProbeLayer* AddNamed(KavoDoc& doc, const char* name)
{
    auto* layer = new ProbeLayer;
    layer->SetName(name);
    doc.AddLayer(layer);
    return layer;
}

// Takes a top-level layer out of the document, as a caller that forgets to clear the history
// would, without deleting it.
void TakeOut(KavoDoc& doc, KavoLayer* layer)
{
    // LayerID serves as the index into fLayers, so the layer must be a direct child of the
    // document. Erasing from the vector by hand skips the document's own upkeep, hence the list
    // rebuild and the cleared selection that follow; otherwise the selection could point at a
    // deleted layer.
    doc.fLayers.erase(doc.fLayers.begin() + doc.LayerID(layer));
    doc.RebuildLayerList();
    if (doc.fSelLayer == layer)
        doc.fSelLayer = nullptr;
}

void DeleteLayer(KavoDoc& doc, KavoLayer* layer)
{
    TakeOut(doc, layer);
    delete layer;
}

// Deletes the layer behind the history's back, and adds a new one of the same kind that the
// allocator placed at the same address.
ProbeLayer* ReplaceLayer(KavoDoc& doc, ProbeLayer* layer)
{
    // The old layer must leave the document before it is destroyed. Afterwards the stored history
    // still names its address, which now belongs to the stranger, so comparing pointers alone
    // cannot tell the two apart.
    TakeOut(doc, layer);
    ProbeLayer* stranger = test::ReplaceInPlace(layer);
    stranger->SetName("stranger");
    doc.AddLayer(stranger);
    return stranger;
}

float CameraX(KavoDoc& doc)
{
    return doc.fCameraTrack.GetValue(0).x;
}

void SetCameraX(KavoDoc& doc, float x)
{
    // Keeps y and z at the new document's defaults, so that x is the one camera value the tests
    // move.
    doc.fCameraTrack.SetValue(0, QV_Vector3(x, 0.0f, 1.7321f));
}

// Looks at every entry instead of stopping at the first null, so a stale pointer left further
// along the block is found too.
bool BlockIsEmpty(const KavoDoc& doc, int32_t slot)
{
    for (KavoLayer* layer : doc.fUndoLayers[slot]) {
        if (layer)
            return false;
    }
    return true;
}

class KavoDocUndoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        a = AddNamed(doc, "a");
        b = AddNamed(doc, "b");
    }

    KavoDoc doc;
    ProbeLayer* a = nullptr;
    ProbeLayer* b = nullptr;
};

} // namespace

TEST_F(KavoDocUndoTest, ANewDocumentHasNoHistoryAndARedoStreamAtTheCurrentFormat)
{
    EXPECT_EQ(doc.fUndoLevel, 0);
    EXPECT_FALSE(doc.IsUndoable());
    EXPECT_FALSE(doc.IsRedoable());
    ASSERT_TRUE(doc.fRedoStream);
    EXPECT_EQ(doc.fRedoStream->Version(), 32);
    // Streams are made when a state is first stored, so a new document has none in its slots; the
    // redo stream alone exists from the start.
    for (int32_t slot = 0; slot < KavoDoc::kUndoStates; ++slot) {
        EXPECT_FALSE(doc.fUndoStreams[slot]) << slot;
        EXPECT_TRUE(BlockIsEmpty(doc, slot)) << slot;
    }
    // With nothing to step to, both calls must leave the level alone and must not mark the
    // document as changed.
    doc.Undo();
    doc.Redo();
    EXPECT_EQ(doc.fUndoLevel, 0);
    EXPECT_FALSE(doc.fDirty);
}

TEST_F(KavoDocUndoTest, StoringAStateAndForgettingTheHistoryKeepsTheStreams)
{
    doc.PrepUndo(a);
    doc.PrepUndo(b);
    // fUndoLevel is both the number of states that can be undone and the slot the next one goes
    // into: a went to slot 0, b to slot 1. Within a block, a null entry ends the layers.
    EXPECT_EQ(doc.fUndoLevel, 2);
    EXPECT_TRUE(doc.IsUndoable());
    EXPECT_FALSE(doc.IsRedoable());
    EXPECT_EQ(doc.fUndoLayers[0][0], a);
    EXPECT_EQ(doc.fUndoLayers[1][0], b);
    EXPECT_EQ(doc.fUndoLayers[1][1], nullptr);
    ASSERT_TRUE(doc.fUndoStreams[0]);
    EXPECT_EQ(doc.fUndoStreams[0]->Version(), 32);
    // Raw addresses, kept to show below that forgetting the history neither frees nor replaces the
    // streams.
    QV_MemStream* first = doc.fUndoStreams[0].get();
    QV_MemStream* second = doc.fUndoStreams[1].get();

    // A null layer is the request to forget the history, not a state of its own.
    doc.PrepUndo(nullptr);
    EXPECT_EQ(doc.fUndoLevel, 0);
    EXPECT_FALSE(doc.IsUndoable());
    EXPECT_FALSE(doc.IsRedoable()) << "the blocks are cleared, so the kept streams hold no redo state";
    for (int32_t slot = 0; slot < KavoDoc::kUndoStates; ++slot)
        EXPECT_TRUE(BlockIsEmpty(doc, slot)) << slot;
    EXPECT_EQ(doc.fUndoStreams[0].get(), first);
    EXPECT_EQ(doc.fUndoStreams[1].get(), second);

    doc.PrepUndo(b);
    EXPECT_EQ(doc.fUndoStreams[0].get(), first) << "reused, not made again";
}

TEST_F(KavoDocUndoTest, RedoIsPossibleOnlyBelowTheTopWithAStreamAndALayerAtTheSlot)
{
    struct Case {
        const char* what;
        void (*setUp)(KavoDoc&, KavoLayer*);
        bool redoable;
    };
    // Redo looks at the slot numbered fUndoLevel. An undone camera state has a stream there but an
    // empty block, so it cannot be redone; with a full history the level is 32 and there is no
    // such slot.
    const Case cases[] = {
        {"a state undone", [](KavoDoc& d, KavoLayer* l) { d.PrepUndo(l); d.Undo(); }, true},
        {"nothing undone", [](KavoDoc& d, KavoLayer* l) { d.PrepUndo(l); }, false},
        {"a camera state undone", [](KavoDoc& d, KavoLayer*) { d.PrepMultiUndo(); d.Undo(); }, false},
        {"a stream but a cleared block",
         [](KavoDoc& d, KavoLayer* l) { d.PrepUndo(l); d.Undo(); d.PrepUndo(nullptr); }, false},
        {"a full history",
         [](KavoDoc& d, KavoLayer* l) {
             for (int32_t i = 0; i < KavoDoc::kUndoStates; ++i)
                 d.PrepUndo(l);
         },
         false},
    };
    for (const Case& c : cases) {
        KavoDoc fresh;
        ProbeLayer* layer = AddNamed(fresh, "x");
        // Leaves nothing selected, so that PrepMultiUndo in the camera case stores the camera
        // alone and not the layer just added.
        fresh.SetSelLayer(nullptr);
        c.setUp(fresh, layer);
        EXPECT_EQ(fresh.IsRedoable(), c.redoable) << c.what;
        EXPECT_EQ(fresh.CanRedo(), c.redoable) << c.what;
    }
}

TEST_F(KavoDocUndoTest, TheThirtyThirdStateDropsTheOldestAndReusesItsStream)
{
    // The loop runs 33 times, v0 to v32. The last state finds the history full: the others move
    // down one slot, and the oldest stream, its address taken before the shift, must turn up again
    // in slot 31.
    for (int32_t i = 0; i <= KavoDoc::kUndoStates; ++i) {
        a->SetName(("v" + std::to_string(i)).c_str());
        if (i == KavoDoc::kUndoStates) {
            QV_MemStream* oldest = doc.fUndoStreams[0].get();
            doc.PrepUndo(a);
            EXPECT_EQ(doc.fUndoStreams[KavoDoc::kUndoStates - 1].get(), oldest);
        } else {
            doc.PrepUndo(a);
        }
    }
    EXPECT_EQ(doc.fUndoLevel, 32);
    EXPECT_TRUE(doc.IsUndoable());
    a->SetName("now");
    // The first of these undos gives v32 and the 32nd gives v1, the oldest state left. The extra
    // undo after them finds level 0 and changes nothing.
    for (int32_t i = 0; i < KavoDoc::kUndoStates; ++i)
        doc.Undo();
    EXPECT_STREQ(a->Name(), "v1") << "state v0 was dropped";
    EXPECT_FALSE(doc.IsUndoable());
    doc.Undo();
    EXPECT_STREQ(a->Name(), "v1");
}

TEST_F(KavoDocUndoTest, StoringAStateAfterAnUndoEndsTheRedoStates)
{
    doc.PrepUndo(a);
    doc.PrepUndo(b);
    doc.Undo();
    doc.Undo();
    ASSERT_TRUE(doc.IsRedoable());
    // Both states lie on the redo side at this point. The new one takes slot 0, and slot 1 has to
    // be emptied as well, since its redo state followed on from a step that is no longer there.
    doc.PrepUndo(b);
    EXPECT_FALSE(doc.IsRedoable());
    EXPECT_EQ(doc.fUndoLevel, 1);
    EXPECT_EQ(doc.fUndoLayers[0][0], b);
    EXPECT_TRUE(BlockIsEmpty(doc, 1));
}

TEST_F(KavoDocUndoTest, PrepMultiUndoStoresTheSelectionTheSelectedLayerOrTheCameraAlone)
{
    // One selected layer, no secondary selection: the selected layer.
    doc.SetSelLayer(b);
    doc.PrepMultiUndo();
    EXPECT_EQ(doc.fUndoLayers[0][0], b);
    EXPECT_EQ(doc.fUndoLayers[0][1], nullptr);

    // Secondary selection: the layers in walk order.
    a->SetSecondarySelection(true);
    b->SetSecondarySelection(true);
    doc.PrepMultiUndo();
    EXPECT_EQ(doc.fUndoLayers[1][0], a);
    EXPECT_EQ(doc.fUndoLayers[1][1], b);
    EXPECT_EQ(doc.fUndoLayers[1][2], nullptr);

    // More than a state holds: the first 256.
    std::vector<KavoLayer*> many;
    // With a and b this makes 302 selected layers for 256 entries. The first two entries are a and
    // b, so entry 255 is many[255 - 2], that is many[253].
    for (int32_t i = 0; i < 300; ++i) {
        ProbeLayer* layer = AddNamed(doc, "m");
        layer->SetSecondarySelection(true);
        many.push_back(layer);
    }
    doc.PrepMultiUndo();
    EXPECT_EQ(doc.fUndoLayers[2][0], a);
    EXPECT_EQ(doc.fUndoLayers[2][1], b);
    EXPECT_EQ(doc.fUndoLayers[2][255], many[253]);
    EXPECT_EQ(doc.fUndoLevel, 3);
    a->SetName("changed");
    doc.Undo();
    EXPECT_STREQ(a->Name(), "a") << "every layer of a full state reads back in order";
    // The first layer of the block becomes the selected one, in place of b.
    EXPECT_EQ(doc.fSelLayer, a);
}

TEST_F(KavoDocUndoTest, ACameraStateRestoresOnlyTheCameraAndKeepsTheSelection)
{
    // With a layer selected, PrepMultiUndo would store that layer and the test would no longer be
    // about a camera state.
    ASSERT_EQ(doc.fSelLayer, nullptr);
    SetCameraX(doc, 0.5f);
    doc.PrepMultiUndo();
    EXPECT_EQ(doc.fUndoLayers[0][0], nullptr);
    SetCameraX(doc, 3.0f);
    // This change comes after the state and lies outside it, so the undo has to leave it alone;
    // the camera moved in the same stretch has to come back.
    a->SetName("renamed");
    doc.SetSelLayer(b);
    doc.fDirty = false;

    doc.Undo();
    EXPECT_FLOAT_EQ(CameraX(doc), 0.5f);
    EXPECT_STREQ(a->Name(), "renamed");
    EXPECT_EQ(doc.fSelLayer, b) << "a state without a layer selects nothing new";
    EXPECT_TRUE(doc.fDirty);
}

TEST_F(KavoDocUndoTest, UndoReadsTheStateBackAndKeepsThePresentOneForRedo)
{
    a->fTranslation.SetValue(0, QV_Vector3(1.0f, 0.0f, 0.0f));
    SetCameraX(doc, 0.25f);
    doc.PrepUndo(a);
    a->fTranslation.SetValue(0, QV_Vector3(2.0f, 0.0f, 0.0f));
    a->SetName("after");
    SetCameraX(doc, 4.0f);
    doc.SetSelLayer(b);
    doc.fDirty = false;
    // The two addresses let the test follow the exchange. Undo writes the present state into the
    // spare stream, reads the snapshot back, then puts the spare into the slot for redo, and the
    // snapshot becomes the next spare.
    QV_MemStream* snapshot = doc.fUndoStreams[0].get();
    QV_MemStream* spare = doc.fRedoStream.get();

    doc.Undo();
    EXPECT_EQ(doc.fUndoLevel, 0);
    EXPECT_FLOAT_EQ(a->fTranslation.GetValue(0).x, 1.0f);
    EXPECT_STREQ(a->Name(), "a");
    EXPECT_FLOAT_EQ(CameraX(doc), 0.25f);
    EXPECT_EQ(doc.fSelLayer, a);
    EXPECT_TRUE(doc.fDirty);
    EXPECT_EQ(doc.fUndoStreams[0].get(), spare) << "the streams trade places";
    EXPECT_EQ(doc.fRedoStream.get(), snapshot);
    EXPECT_TRUE(doc.fRedoStream->IsUndoSnapshot());
    EXPECT_EQ(a->fReadsMarked, std::vector<bool>{true});

    // Moves the selection away from a, so that its return to a below is the work of Redo and not a
    // leftover of Undo.
    doc.SetSelLayer(b);
    doc.Redo();
    EXPECT_EQ(doc.fUndoLevel, 1);
    EXPECT_FLOAT_EQ(a->fTranslation.GetValue(0).x, 2.0f);
    EXPECT_STREQ(a->Name(), "after");
    EXPECT_FLOAT_EQ(CameraX(doc), 4.0f);
    EXPECT_EQ(doc.fSelLayer, a);
    // One entry for the undo and one for the redo: both directions read through a stream that is
    // marked as a snapshot.
    EXPECT_EQ(a->fReadsMarked, (std::vector<bool>{true, true}));

    doc.Undo();
    EXPECT_STREQ(a->Name(), "a") << "redo then undo gives the state after the redo back";
    EXPECT_FLOAT_EQ(CameraX(doc), 0.25f);
    doc.Redo();
    EXPECT_STREQ(a->Name(), "after");

    // The mark goes with a stream's next text.
    doc.PrepUndo(a);
    EXPECT_FALSE(doc.fUndoStreams[1]->IsUndoSnapshot());
}

TEST_F(KavoDocUndoTest, UndoTakesBackShadowAndShadingNoiseKeyedAfterTheState)
{
    // Unused noise is left out of files; an undo state must still hold it.
    ASSERT_EQ(a->fShadowNoiseAmp.CountKeys(), 1);
    // The default scale is taken from the layer itself, so the check at the end holds whatever
    // that default is.
    const float scale = a->fShadingNoiseScale.GetValue(0);
    doc.PrepUndo(a);
    // Each channel has a single key when the state is stored and gets a second at frame 5. The
    // undo must replace the keys, not merge them, or the counts below would stay at 2.
    a->fShadowNoiseAmp.SetValue(5, 0.5f);
    a->fShadingNoiseAmp.SetValue(5, 0.25f);
    a->fShadingNoiseScale.SetValue(5, scale * 2.0f);

    doc.Undo();
    EXPECT_EQ(a->fShadowNoiseAmp.CountKeys(), 1);
    EXPECT_EQ(a->fShadingNoiseAmp.CountKeys(), 1);
    EXPECT_EQ(a->fShadingNoiseScale.CountKeys(), 1);
    EXPECT_LE(a->fShadowNoiseAmp.GetValue(0), 1e-6f);
    EXPECT_FLOAT_EQ(a->fShadingNoiseScale.GetValue(0), scale);
}

TEST_F(KavoDocUndoTest, AnUndoneLayerComesBackToTheCurrentFrameInTheActionItWasPlaying)
{
    a->ActivatePose("walk", true);
    // This key is set while "walk" is playing, so it belongs to that action. If the undo brought
    // the layer back outside the action, the value at frame 3 would come from other keys.
    a->fTranslation.SetValue(3, QV_Vector3(3.0f, 0.0f, 0.0f));
    doc.SetCurFrame(3);
    doc.PrepUndo(a);
    a->SetName("changed");
    doc.Undo();
    EXPECT_STREQ(a->CurrentAction(), "walk");
    // Reading the block into a layer that already has the action must not add a second one.
    EXPECT_EQ(a->CountActions(), 1);
    EXPECT_EQ(a->CurFrame(), 3);
    EXPECT_FLOAT_EQ(a->fTranslation.GetValue(3).x, 3.0f) << "the action's own keys are the ones in use";
    EXPECT_STREQ(a->Name(), "a");
}

TEST_F(KavoDocUndoTest, UndoDepthSortsAndRelinksStyles)
{
    // A vector layer outside the state, whose shape lost its style link.
    auto* vector = new MeshLayer;
    doc.AddLayer(vector);
    auto* shape = new K_Shape;
    // The shape keeps the style's name beside the pointer to it, so the link can be found again
    // among the document's styles once the pointer is lost.
    shape->fInheritedStyleName.Set("ink");
    vector->fMesh.AddShape(shape);
    auto* ink = new K_Style;
    ink->fName.Set("ink");
    doc.AddStyle(ink);

    doc.fDepthSort = true;
    // The depth list runs from far to near: a at -1.0, the vector layer at -0.7, b at -0.5. Moving
    // a to -0.1 puts it last, and the undo must bring it to the front again.
    a->fTranslation.SetValue(0, QV_Vector3(0.0f, 0.0f, -1.0f));
    b->fTranslation.SetValue(0, QV_Vector3(0.0f, 0.0f, -0.5f));
    vector->fTranslation.SetValue(0, QV_Vector3(0.0f, 0.0f, -0.7f));
    doc.SetCurFrame(0);
    doc.PrepUndo(a);
    a->fTranslation.SetValue(0, QV_Vector3(0.0f, 0.0f, -0.1f));
    doc.SetCurFrame(0);
    ASSERT_EQ(doc.fLayersByDepth.back(), a);
    // The link is cut on a layer that the state does not hold, so it comes back only if the undo
    // relinks styles across the document.
    shape->fInheritedStyle = nullptr;

    doc.Undo();
    EXPECT_EQ(doc.fLayersByDepth.front(), a) << "farthest again after the undo";
    EXPECT_EQ(shape->fInheritedStyle, ink);
}

TEST_F(KavoDocUndoTest, AFailedReadKeepsTheErrorAndWhatWasReadAndLeavesTheRestAlone)
{
    // Nothing is selected yet, so slot 0 gets a camera state. The state of a and b goes to slot 1,
    // the one damaged below.
    doc.PrepMultiUndo();
    a->SetSecondarySelection(true);
    b->SetSecondarySelection(true);
    doc.PrepMultiUndo();
    SetCameraX(doc, 2.0f);
    // The snapshot of a, damaged in its middle.
    QV_MemStream& snapshot = *doc.fUndoStreams[1];
    snapshot.Empty();
    // A layer block that is sound up to its third line: the name is read into a, then the unknown
    // keyword stops the read before b and the camera are reached.
    const std::string text = "{\n\tname \"half\"\n\tblur_radius 3\n}\n";
    snapshot.Write(text.data(), static_cast<int32_t>(text.size()));
    b->SetName("b now");

    doc.Undo();
    EXPECT_STREQ(a->Name(), "half");
    // The streams have traded places by now, so the one that failed, with its error text, is the
    // spare.
    EXPECT_STREQ(doc.fRedoStream->ErrorText().Buffer(), "Unknown keyword: blur_radius at line 3");
    EXPECT_STREQ(b->Name(), "b now") << "nothing is read from the wrong place";
    EXPECT_FLOAT_EQ(CameraX(doc), 2.0f);
    // The step counts as taken although its read failed: the level goes from 2 to 1, which leaves
    // a redo state to repair the damage with.
    EXPECT_EQ(doc.fUndoLevel, 1);

    // The damaged stream, reused for the next present state, starts without the old failure.
    QV_MemStream* damaged = doc.fRedoStream.get();
    doc.Redo();
    EXPECT_EQ(doc.fUndoStreams[1].get(), damaged);
    EXPECT_TRUE(damaged->ErrorText().IsEmpty());
    EXPECT_STREQ(a->Name(), "a") << "redo gives back what the failed undo overwrote";
}

namespace {

// Shared by the host functions and the test, which sets it back to 0 before each undo that it
// measures.
int gScriptRuns = 0;
int CountRun(const char*)
{
    ++gScriptRuns;
    return -5;
}
int Bind(const char*)
{
    return 0;
}
bool Call(const char*, KavoDoc*, KavoLayer*)
{
    return true;
}
const KavoLayerScriptHost kCountingHost = {CountRun, Bind, Call};

} // namespace

TEST_F(KavoDocUndoTest, AScriptReadBackByUndoRunsOnlyWhereTheDocumentAllowsScripts)
{
    test::TempFolder folder{"velmo_undo_scripts"};
    std::string script = folder.Join("move.lua");
    test::WriteFile(script, "function LayerScript(moho) end\n");
    // The host and the global switch are both turned on, so the document's own trust setting is
    // the one thing that differs between the two rounds. Both are process-wide and are put back at
    // the end.
    KavoLayerScriptHost::Installed = &kCountingHost;
    KavoGlobals::AllowLayerScripts = true;
    for (int32_t trust : {SCRIPT_TRUST_REFUSED, SCRIPT_TRUST_ALLOWED}) {
        KavoDoc scripted;
        scripted.SetScriptTrust(trust);
        ProbeLayer* layer = AddNamed(scripted, "s");
        layer->SetLayerScript(script.c_str());
        scripted.PrepUndo(layer);
        layer->SetLayerScript("");
        // Cleared directly before the undo, so that runs caused by the set-up are not counted.
        gScriptRuns = 0;
        scripted.Undo();
        // The script's path comes back under either setting; what a refusing document withholds is
        // the run.
        EXPECT_STREQ(layer->LayerScript().Buffer(), script.c_str());
        EXPECT_EQ(gScriptRuns, trust == SCRIPT_TRUST_ALLOWED ? 1 : 0) << trust;
    }
    KavoLayerScriptHost::Installed = nullptr;
    KavoGlobals::AllowLayerScripts = false;
}

TEST_F(KavoDocUndoTest, AStateWhoseLayerWasDeletedIsDroppedWithTheStatesBeforeIt)
{
    doc.PrepUndo(a);
    doc.PrepUndo(b);
    doc.PrepUndo(a);
    a->SetName("a now");
    // b goes without the history being forgotten; under the address sanitizer a read of it
    // would be a use after free.
    DeleteLayer(doc, b);

    // Slots 0 to 2 hold a, b, a. This undo uses slot 2 and leaves a redo state there. The next one
    // meets the deleted b in slot 1, drops slots 1 and 0 without reading either, and the redo
    // state moves from slot 2 to slot 0.
    doc.Undo();
    EXPECT_STREQ(a->Name(), "a") << "the newest state is still whole";
    EXPECT_EQ(doc.fUndoLevel, 2);
    a->SetName("a again");
    doc.Undo();
    EXPECT_EQ(doc.fUndoLevel, 0) << "the state of b and the one before it are gone";
    EXPECT_STREQ(a->Name(), "a again");
    EXPECT_FALSE(doc.IsUndoable());
    EXPECT_TRUE(doc.IsRedoable()) << "the redo state of a moved down and is still whole";
    doc.Redo();
    EXPECT_STREQ(a->Name(), "a now");
}

TEST_F(KavoDocUndoTest, ARedoStateWhoseLayerWasDeletedEndsTheRedoSide)
{
    doc.PrepUndo(a);
    doc.PrepUndo(b);
    doc.Undo();
    doc.Undo();
    ASSERT_TRUE(doc.IsRedoable());
    DeleteLayer(doc, a);
    doc.fDirty = false;

    // The redo finds a's layer gone at slot 0. It must clear the later slots too, read nothing,
    // and leave the document unmarked, since nothing in it changed.
    doc.Redo();
    EXPECT_EQ(doc.fUndoLevel, 0);
    EXPECT_FALSE(doc.IsRedoable());
    EXPECT_TRUE(BlockIsEmpty(doc, 1)) << "b's redo state depended on a's";
    EXPECT_FALSE(doc.fDirty);
}

TEST_F(KavoDocUndoTest, NoStateIsReadIntoANewLayerThatTookADeletedLayersAddress)
{
    doc.PrepUndo(a);
    // From here on the pointer stored in slot 0 equals stranger, a live layer of the document, so
    // a check that the pointer is in the tree would pass. The state has to be tied to the layer
    // itself, not to its address.
    ProbeLayer* stranger = ReplaceLayer(doc, a);
    doc.Undo();
    EXPECT_STREQ(stranger->Name(), "stranger");
    EXPECT_TRUE(stranger->fReadsMarked.empty());
    EXPECT_EQ(doc.fUndoLevel, 0);

    // The same trap on the redo side: b's state is undone first, then b is replaced under its
    // stored redo state.
    doc.PrepUndo(b);
    doc.Undo();
    ASSERT_TRUE(doc.IsRedoable());
    ProbeLayer* other = ReplaceLayer(doc, b);
    doc.Redo();
    EXPECT_STREQ(other->Name(), "stranger");
    EXPECT_TRUE(other->fReadsMarked.empty());
    EXPECT_FALSE(doc.IsRedoable());
}

namespace {

// doc: a, group > {child}; the child's block is the generic part alone.
class KavoDocGroupUndoTest : public KavoDocUndoTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, so a and b stand before the group in the tree, which fixes
        // the order that multi-layer states store.
        KavoDocUndoTest::SetUp();
        group = new GroupLayer;
        group->SetName("group");
        doc.AddLayer(group);
        child = new GenericBlockLayer;
        child->SetName("child");
        group->AddLayer(child);
    }

    GroupLayer* group = nullptr;
    GenericBlockLayer* child = nullptr;
};

} // namespace

TEST_F(KavoDocGroupUndoTest, UndoingAGroupDropsTheOlderStateOfItsChildAndEveryStateBeforeIt)
{
    doc.PrepUndo(a);
    doc.PrepUndo(child);
    doc.PrepUndo(group);
    group->SetName("group now");

    // Slots 0 to 2 hold a, child, group. Reading the group back deletes child, so slot 1 names a
    // dead layer and goes, and slot 0, which lies behind it, goes with it. From here child is just
    // an address to compare and must not be followed.
    doc.Undo();
    ASSERT_EQ(group->CountLayers(), 1);
    EXPECT_NE(group->Layer(0), child) << "reading the group back made its children anew";
    EXPECT_STREQ(group->Layer(0)->Name(), "child");
    EXPECT_STREQ(group->Name(), "group");
    EXPECT_EQ(doc.fUndoLevel, 0) << "the child's state and the one before it went at once";
    EXPECT_FALSE(doc.IsUndoable());
    EXPECT_EQ(doc.fUndoLayers[0][0], group) << "the group's redo state moved down";
    // The level is 0, so this undo does nothing; the redo after it shows that the state that moved
    // down can still be read.
    doc.Undo();
    doc.Redo();
    EXPECT_STREQ(group->Name(), "group now");
}

TEST_F(KavoDocGroupUndoTest, UndoingAGroupDropsANewerStateOfItsChildFromTheRedoSide)
{
    doc.PrepUndo(group);
    doc.PrepUndo(child);
    child->SetName("child now");
    // The first undo leaves the child's redo state in slot 1. The second reads the group back,
    // replacing the child, so slot 1 must be emptied while the group's redo state in slot 0 stays.
    doc.Undo();
    doc.Undo();
    EXPECT_EQ(doc.fUndoLevel, 0);
    EXPECT_TRUE(BlockIsEmpty(doc, 1));
    ASSERT_TRUE(doc.IsRedoable());
    doc.Redo();
    EXPECT_FALSE(doc.IsRedoable()) << "the child's redo state pointed at a child that is gone";
    // The group's redo state was written after the child's undo, so it holds the name "child";
    // "child now" was lost with slot 1.
    EXPECT_STREQ(group->Layer(0)->Name(), "child");
}

TEST_F(KavoDocGroupUndoTest, ASelectionOfAGroupAndItsChildIsStoredAsTheGroup)
{
    group->SetSecondarySelection(true);
    child->SetSecondarySelection(true);
    a->SetSecondarySelection(true);
    // A separate entry for the child would point at a layer that reading the group back deletes,
    // so a layer inside a stored group is left out.
    doc.PrepMultiUndo();
    EXPECT_EQ(doc.fUndoLayers[0][0], a);
    EXPECT_EQ(doc.fUndoLayers[0][1], group);
    EXPECT_EQ(doc.fUndoLayers[0][2], nullptr) << "the child is in the group's block";
    child->SetName("child now");
    a->SetName("a now");

    doc.Undo();
    EXPECT_STREQ(group->Layer(0)->Name(), "child");
    EXPECT_STREQ(a->Name(), "a");
    doc.Redo();
    EXPECT_STREQ(group->Layer(0)->Name(), "child now");
    EXPECT_STREQ(a->Name(), "a now");
}

TEST_F(KavoDocGroupUndoTest, TheSelectionListNamesNoChildThatReadingTheGroupBackDeleted)
{
    child->SetSecondarySelection(true);
    a->SetSecondarySelection(true);
    ASSERT_EQ(doc.CountSelectedLayers(), 2);
    doc.PrepUndo(group);
    doc.Undo();
    // IsLayerValid looks the pointer up in the tree, so the check works even for an entry that
    // points at a deleted layer.
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_TRUE(doc.IsLayerValid(doc.GetSelectedLayer(i))) << i;
    EXPECT_EQ(doc.GetSelectedLayer(1), group->Layer(0)) << "the child made anew keeps its selection";
}

TEST_F(KavoDocUndoTest, AnInsertionIsOneStepThatUndoTakesOutAndRedoPutsBack)
{
    doc.PrepUndo(a);
    a->SetName("renamed");
    ProbeLayer* inserted = new ProbeLayer;
    inserted->SetName("inserted");
    // The order becomes a, inserted, b, which is why the redo is expected to put the layer at
    // index 1.
    doc.InsertLayer(a, inserted, true, true);
    doc.SetSelLayer(inserted);
    // Called after the insertion, where PrepUndo is called before a change: the step records a
    // layer that has been put in, and undoing it means taking that layer out.
    doc.PrepInsertUndo(inserted);
    ASSERT_EQ(doc.fUndoLevel, 2);
    doc.fDirty = false;

    doc.Undo();
    EXPECT_EQ(doc.CountLayers(), 2);
    // The layer is out of the tree but not deleted: the history holds it, and Redo puts the same
    // object back, not a copy.
    EXPECT_FALSE(doc.IsLayerValid(inserted));
    EXPECT_EQ(doc.fLayersByDepth.size(), 2u);
    EXPECT_EQ(doc.fSelLayer, a) << "the layer below it becomes current";
    EXPECT_TRUE(doc.fDirty);
    EXPECT_TRUE(doc.IsRedoable());
    EXPECT_EQ(doc.fUndoLevel, 1) << "the earlier step stays";

    doc.Redo();
    ASSERT_EQ(doc.CountLayers(), 3);
    EXPECT_EQ(doc.Layer(1), inserted) << "back in its place";
    EXPECT_EQ(doc.fSelLayer, inserted);
    EXPECT_EQ(doc.fUndoLevel, 2);

    doc.Undo();
    doc.Undo();
    EXPECT_STREQ(a->Name(), "a") << "the step before it undoes as before";
    EXPECT_EQ(doc.CountLayers(), 2);
}

TEST_F(KavoDocUndoTest, AnInsertionIntoAGroupComesBackInTheGroupAndATakenOutLayerGoesWithItsState)
{
    auto* group = new GroupLayer;
    doc.AddLayer(group);
    auto* first = new ProbeLayer;
    auto* last = new ProbeLayer;
    group->AddLayer(first);
    group->AddLayer(last);
    auto* inserted = new ProbeLayer;
    // The group's InsertLayer takes the new layer first and its neighbour second, the reverse of
    // the document's. The new layer lands between first and last, at index 1.
    group->InsertLayer(inserted, first, true, true);
    doc.SetSelLayer(inserted);
    doc.PrepInsertUndo(inserted);
    doc.Undo();
    EXPECT_EQ(group->CountLayers(), 2);
    // Inside a group the selection falls to the group, although first lies just below the inserted
    // layer.
    EXPECT_EQ(doc.fSelLayer, group);
    doc.Redo();
    ASSERT_EQ(group->CountLayers(), 3);
    EXPECT_EQ(group->Layer(1), inserted);
    EXPECT_EQ(inserted->Parent(), group);

    // A new state after the undo ends the redo side and deletes the layer it held (the leak
    // check tells); so does a document that goes while one is held.
    doc.Undo();
    doc.PrepUndo(a);
    EXPECT_FALSE(doc.IsRedoable());
    {
        // The document goes out of scope while its redo side holds the taken-out layer. No tree
        // owns the layer at that moment, so the document must delete it along with its history.
        KavoDoc other;
        auto* layer = new ProbeLayer;
        other.AddLayer(layer);
        other.PrepInsertUndo(layer);
        other.Undo();
    }
}

TEST_F(KavoDocUndoTest, AnInsertedLayerDeletedBehindTheHistorysBackDropsTheStep)
{
    ProbeLayer* inserted = AddNamed(doc, "inserted");
    doc.PrepInsertUndo(inserted);
    DeleteLayer(doc, inserted);
    // The stored pointer is dead, so the undo must drop the step without touching the layer; the
    // count of 2 is a and b, left as they were.
    doc.Undo();
    EXPECT_EQ(doc.fUndoLevel, 0);
    EXPECT_EQ(doc.CountLayers(), 2);
    doc.PrepInsertUndo(nullptr);
    EXPECT_EQ(doc.fUndoLevel, 0) << "nothing to record";
    // This layer sits in no tree, so an undo would have no parent and no place to take it out of;
    // nothing may be stored for it.
    KavoLayer stray;
    doc.PrepInsertUndo(&stray);
    EXPECT_EQ(doc.fUndoLevel, 0) << "a layer of no document";
}
