// The document's styles as shapes inherit them, the layer list and its lookups, selection and
// the searches over the whole tree.
#include "lib_kavo/document/kavodoc.h"

#include "framework/core/application/printscripterror.h"
#include "framework/media/qv_soundfile.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "lib_kavo/styles/k_style.h"

#include <gtest/gtest.h>

namespace {

// The style belongs to no document yet; it can be found by name only after the caller passes it to
// AddStyle.
K_Style* NewStyle(const char* name)
{
    K_Style* style = new K_Style;
    style->fName.Set(name);
    return style;
}

// A shape inheriting the two named styles, in a new vector layer.
K_Shape* AddShape(MeshLayer& layer, const char* first, const char* second)
{
    // Only the names are set here. The pointers fInheritedStyle and fInheritedStyle2 follow from
    // them when RelinkStyles runs.
    K_Shape* shape = new K_Shape;
    shape->fInheritedStyleName.Set(first);
    shape->fInheritedStyleName2.Set(second);
    layer.fMesh.AddShape(shape);
    return shape;
}

// doc: top (vector), group > {inner (switch) > {deep (vector)}}.
class KavoDocStylesTest : public ::testing::Test {
protected:
    // Relinking comes last, when the styles are listed and the shapes are in the tree, because it
    // has to match the names of one with the other. Red is used as a first style at the top level
    // and as a second one deep down; blue is used only deep down.
    void SetUp() override
    {
        red = NewStyle("red");
        blue = NewStyle("blue");
        doc.AddStyle(red);
        doc.AddStyle(blue);
        top = new MeshLayer;
        doc.AddLayer(top);
        GroupLayer* group = new GroupLayer;
        doc.AddLayer(group);
        SwitchLayer* inner = new SwitchLayer;
        group->AddLayer(inner);
        deep = new MeshLayer;
        inner->AddLayer(deep);
        topShape = AddShape(*top, "red", "");
        deepShape = AddShape(*deep, "blue", "red");
        doc.RelinkStyles();
    }

    KavoDoc doc;
    K_Style* red;
    K_Style* blue;
    MeshLayer* top;
    MeshLayer* deep;
    K_Shape* topShape;
    K_Shape* deepShape;
};

} // namespace

TEST_F(KavoDocStylesTest, RelinkingReachesShapesAtEveryDepth)
{
    EXPECT_EQ(doc.Style("red"), red);
    // Names are compared with their case, so "Red" finds nothing.
    EXPECT_EQ(doc.Style("Red"), nullptr);
    EXPECT_EQ(doc.Style(1), blue);
    // Two styles are listed, so index 2 is the first past the end and gives null.
    EXPECT_EQ(doc.Style(2), nullptr);
    EXPECT_EQ(topShape->fInheritedStyle, red);
    EXPECT_EQ(topShape->fInheritedStyle2, nullptr);
    EXPECT_EQ(deepShape->fInheritedStyle, blue);
    EXPECT_EQ(deepShape->fInheritedStyle2, red);
    EXPECT_TRUE(doc.IsStyleUsed(blue));
    // Given a layer, the question covers just that layer's shapes. Blue is used only by the shape
    // in the deep layer, so it counts as unused in this one.
    EXPECT_FALSE(doc.IsStyleUsed(blue, top));
    EXPECT_FALSE(doc.IsStyleUsed(nullptr));
}

TEST_F(KavoDocStylesTest, RenamingFollowsTheReferencesEverywhere)
{
    // Changes the names held by the shapes, in first and second place alike, but not the style's
    // own name. Until that changes too, "crimson" leads to no style and the links are null.
    doc.RenameStyle("red", "crimson");
    EXPECT_STREQ(topShape->fInheritedStyleName.Buffer(), "crimson");
    EXPECT_STREQ(deepShape->fInheritedStyleName2.Buffer(), "crimson");
    EXPECT_EQ(deepShape->fInheritedStyle2, nullptr) << "no style has that name until the caller renames it";
    // Setting the name alone does not restore the links; RelinkStyles has to run after it.
    red->fName.Set("crimson");
    doc.RelinkStyles();
    EXPECT_EQ(deepShape->fInheritedStyle2, red);
}

TEST_F(KavoDocStylesTest, RemovingAStyleUsedOnlyAsSecondClearsThatReferenceAndHandsItBack)
{
    // Takes away the one use of red as a first style, leaving only the second reference in the
    // deep shape. IsStyleUsed and RemoveStyle must both look at that second place.
    topShape->fInheritedStyleName.Set("");
    doc.RelinkStyles();
    ASSERT_TRUE(doc.IsStyleUsed(red));
    doc.RemoveStyle(red);
    EXPECT_EQ(deepShape->fInheritedStyle2, nullptr);
    EXPECT_STREQ(deepShape->fInheritedStyleName2.Buffer(), "");
    EXPECT_EQ(deepShape->fInheritedStyle, blue);
    EXPECT_EQ(doc.CountStyles(), 1);
    EXPECT_FALSE(doc.IsStyleUsed(red));
    EXPECT_STREQ(red->fName.Buffer(), "red") << "handed back whole";
    // RemoveStyle without a layer takes the style off the list but does not delete it, so whoever
    // asked for the removal has to.
    delete red;
}

TEST_F(KavoDocStylesTest, RemovingAStyleBelowALayerKeepsItListedForTheOtherShapes)
{
    // With a layer given, only references below it are cleared. The shape in the top layer still
    // uses red, so the style stays on the list and must not be deleted here.
    doc.RemoveStyle(red, deep);
    EXPECT_EQ(deepShape->fInheritedStyle2, nullptr);
    EXPECT_EQ(topShape->fInheritedStyle, red) << "outside the layer the link stays";
    EXPECT_EQ(doc.CountStyles(), 2);
    EXPECT_EQ(doc.Style("red"), red);
    EXPECT_TRUE(doc.IsStyleUsed(red));
}

TEST(KavoDocLayersTest, LookupsReportOutOfRangeExactlyAndSearchOnlyTheTopLevel)
{
    // The record of script errors is shared between tests, so it is emptied first; otherwise the
    // count of 3 below could include older ones.
    ClearRecordedScriptErrors();
    KavoDoc doc;
    GroupLayer* group = new GroupLayer;
    group->SetName("group");
    doc.AddLayer(group);
    MeshLayer* inside = new MeshLayer;
    inside->SetName("inside");
    group->AddLayer(inside);
    EXPECT_EQ(doc.Layer(1), nullptr);
    EXPECT_EQ(doc.Layer(-1), nullptr);
    // The nested layer does not appear in the list by depth either, so index 1 is already out of
    // range.
    EXPECT_EQ(doc.LayerByDepth(1), nullptr);
    ASSERT_EQ(RecordedScriptErrorCount(), 3);
    EXPECT_STREQ(RecordedScriptError(0).Buffer(), "KavoDoc:Layer - out of range");
    EXPECT_STREQ(RecordedScriptError(1).Buffer(), "KavoDoc:Layer - out of range");
    EXPECT_STREQ(RecordedScriptError(2).Buffer(), "KavoDoc:LayerByDepth - out of range");
    ClearRecordedScriptErrors();
    EXPECT_EQ(doc.LayerByName("group"), group);
    EXPECT_EQ(doc.LayerByName("inside"), nullptr);
    EXPECT_EQ(doc.LayerID(group), 0);
    // LayerID searches the top level and gives -1 for a nested layer, while IsLayerValid finds the
    // same layer inside its group. A result of -1 therefore does not mean that the layer is
    // foreign to the document.
    EXPECT_EQ(doc.LayerID(inside), -1);
    EXPECT_TRUE(doc.IsLayerValid(inside));
    EXPECT_EQ(inside->Document(), &doc);
}

TEST(KavoDocLayersTest, InsertingBesideATopLevelLayer)
{
    KavoDoc doc;
    MeshLayer* a = new MeshLayer;
    MeshLayer* b = new MeshLayer;
    doc.AddLayer(a);
    doc.AddLayer(b);
    MeshLayer* between = new MeshLayer;
    // With these flags the new layer goes straight after the one named: a, between, b.
    doc.InsertLayer(a, between, true, true);
    MeshLayer* first = new MeshLayer;
    // Never added to the document, so it gives no position to insert at. The first call with it
    // puts the new layer at the front, the second, with both flags false, at the end.
    MeshLayer stranger;
    doc.InsertLayer(&stranger, first, true, true);
    MeshLayer* last = new MeshLayer;
    doc.InsertLayer(&stranger, last, false, false);
    KavoLayer* expected[] = {first, a, between, b, last};
    ASSERT_EQ(doc.CountLayers(), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(doc.Layer(i), expected[i]);
    EXPECT_EQ(last->Document(), &doc);
    // The last insertion updated the layers but not the list by depth, which still has the four
    // from before. Whoever inserts that way has to call RebuildLayerList before using that list.
    EXPECT_EQ(doc.fLayersByDepth.size(), 4u) << "no rebuild asked for";
    doc.RebuildLayerList();
    EXPECT_EQ(doc.fLayersByDepth.size(), 5u);
}

TEST(KavoDocLayersTest, ANewlyAddedLayerComesToThePresentFrame)
{
    KavoDoc doc;
    doc.SetCurFrame(30);
    MeshLayer* layer = new MeshLayer;
    // The offset is added to the document's frame: 30 + 2 = 32 on adding, and 40 + 2 = 42 after
    // the next change of frame.
    layer->timingOffset = 2;
    doc.AddLayer(layer);
    EXPECT_EQ(layer->curFrame, 32);
    MeshLayer* hidden = new MeshLayer;
    // Set before the layer is added. It still receives frame 30 on adding, but later changes of
    // the current frame pass it by.
    hidden->renderOnly = true;
    doc.AddLayer(hidden);
    doc.SetCurFrame(40);
    EXPECT_EQ(layer->curFrame, 42);
    EXPECT_EQ(hidden->curFrame, 30) << "render-only layers are not moved for editing";
}

TEST(KavoDocSelectionTest, SelectingSwitchesActionsOnlyWhenTheNamesDiffer)
{
    KavoDoc doc;
    MeshLayer* walker = new MeshLayer;
    MeshLayer* runner = new MeshLayer;
    doc.AddLayer(walker);
    doc.AddLayer(runner);
    // Hidden first, so that the visibility checked after the selection can only come from
    // selecting it.
    walker->visible = false;
    doc.SetSelLayer(walker);
    EXPECT_EQ(doc.fSelLayer, walker);
    EXPECT_TRUE(walker->visible) << "selecting shows the layer";

    walker->ActivatePose("walk", true);
    runner->ActivatePose("walk", true);
    doc.SetSelLayer(runner);
    EXPECT_STREQ(walker->currentAction.Buffer(), "walk") << "the same name: nobody leaves the action";
    EXPECT_STREQ(runner->currentAction.Buffer(), "walk");

    // Now the layer losing the selection is in "walk" and the one gaining it in "run". Because the
    // names differ, both actions are left, including that of the newly selected layer.
    walker->ActivatePose("run", true);
    doc.SetSelLayer(walker);
    EXPECT_TRUE(walker->currentAction.IsEmpty()) << "different names: both go back to the main timeline";
    EXPECT_TRUE(runner->currentAction.IsEmpty());
    // Null does not clear the selection; the layer selected before stays.
    doc.SetSelLayer(nullptr);
    EXPECT_EQ(doc.fSelLayer, walker);
}

TEST(KavoDocSelectionTest, TheSecondarySelectionIsCountedAtEveryDepth)
{
    KavoDoc doc;
    GroupLayer* group = new GroupLayer;
    MeshLayer* top = new MeshLayer;
    MeshLayer* inner = new MeshLayer;
    doc.AddLayer(group);
    doc.AddLayer(top);
    group->AddLayer(inner);
    EXPECT_EQ(doc.CountSelectedLayers(), 0);
    doc.SetSelLayer(top);
    EXPECT_EQ(doc.CountSelectedLayers(), 1);
    // The flagged layer is not the selected one. A single flag changes neither the count nor the
    // answer, which is still the selected layer.
    inner->SetSecondarySelection(true);
    EXPECT_EQ(doc.CountSelectedLayers(), 1) << "one flagged layer still counts as the selection";
    EXPECT_EQ(doc.GetSelectedLayer(0), top);
    // From two flagged layers on, the flags decide. Here all three are set, and the order follows
    // the tree and not the order in which they were flagged.
    top->SetSecondarySelection(true);
    group->SetSecondarySelection(true);
    EXPECT_EQ(doc.CountSelectedLayers(), 3);
    EXPECT_EQ(doc.GetSelectedLayer(0), group) << "depth first, each layer before its children";
    EXPECT_EQ(doc.GetSelectedLayer(1), inner);
    EXPECT_EQ(doc.GetSelectedLayer(2), top);
    EXPECT_EQ(doc.GetSelectedLayer(3), nullptr);
    // Given a group, the call returns -1 instead of a count and appends the flagged layers inside
    // it. The list then reads group, inner, top, inner, so index 3 is valid and index 4 is the
    // first past the end.
    EXPECT_EQ(doc.CountSelectedLayers(group), -1) << "a group's layers join the list as it stands";
    EXPECT_EQ(doc.GetSelectedLayer(3), inner);
    EXPECT_EQ(doc.GetSelectedLayer(4), nullptr);
    EXPECT_EQ(doc.CountSelectedLayers(), 3) << "without a group the list starts again";
    EXPECT_EQ(doc.GetSelectedLayer(3), nullptr);
    doc.ClearSecondarySelection();
    EXPECT_FALSE(inner->SecondarySelection());
    // Clearing the flags leaves the selected layer alone, so it is counted by itself again.
    EXPECT_EQ(doc.CountSelectedLayers(), 1);
}

TEST(KavoDocSelectionTest, CollectionsSearchEveryDepth)
{
    KavoDoc doc;
    GroupLayer* group = new GroupLayer;
    BoneLayer* bones = new BoneLayer;
    doc.AddLayer(group);
    group->AddLayer(bones);
    AudioLayer* audio = new AudioLayer;
    bones->AddLayer(audio);
    ImageLayer* movie = new ImageLayer;
    // The two image layers differ in the extension of their path; only the .mov one is expected
    // among the movies.
    movie->imagePath.Set("walk.mov");
    bones->AddLayer(movie);
    ImageLayer* still = new ImageLayer;
    still->imagePath.Set("still.jpg");
    doc.AddLayer(still);
    Mesh3DLayer* model = new Mesh3DLayer;
    group->AddLayer(model);
    MeshLayer* extruded = new MeshLayer;
    extruded->f3DMode = VECTOR3D_EXTRUDE;
    bones->AddLayer(extruded);
    doc.AddLayer(new MeshLayer);

    QV_ArrayList list;
    // Starts with an item that does not belong there. The count of 1 afterwards shows that the
    // call empties the list before filling it, so one list can serve the calls that follow.
    list.Add(&doc);
    doc.CountAudioLayers(list);
    ASSERT_EQ(list.CountItems(), 1);
    EXPECT_EQ(list.ItemAt(0), audio);
    // The movie was not counted while it had no sound. With a sound that holds samples it joins
    // the audio layers.
    movie->fSound = new QV_SoundFile;
    movie->fSound->fSamples = new float[2]();
    movie->fSound->fTotalSamples = 2;
    doc.CountAudioLayers(list);
    EXPECT_EQ(list.CountItems(), 2) << "a movie with a sound track";
    doc.CollectMovieLayers(list);
    ASSERT_EQ(list.CountItems(), 1);
    EXPECT_EQ(list.ItemAt(0), movie);
    doc.Collect3DLayers(list);
    ASSERT_EQ(list.CountItems(), 2);
    // The extruded layer was created after the model but comes first: its parent was added to the
    // group before the model, and the search goes through a layer's children before the next
    // layer.
    EXPECT_EQ(list.ItemAt(0), extruded);
    EXPECT_EQ(list.ItemAt(1), model);
}

TEST(KavoDocSelectionTest, PhysicsQueriesReachEveryGroup)
{
    KavoDoc doc;
    GroupLayer* outer = new GroupLayer;
    GroupLayer* inner = new GroupLayer;
    doc.AddLayer(outer);
    outer->AddLayer(inner);
    EXPECT_FALSE(doc.HasActivePhysics(10));
    // The key at frame 5 leaves frame 2 without physics and holds at frame 10. The outer group has
    // none of its own, so the answer has to come from the group inside it.
    inner->fEnablePhysics.SetValue(5, true);
    EXPECT_FALSE(doc.HasActivePhysics(2));
    EXPECT_TRUE(doc.HasActivePhysics(10));
    doc.UseBakedPhysics(true);
    EXPECT_TRUE(outer->UsingBakedPhysics());
    EXPECT_TRUE(inner->UsingBakedPhysics());
    EXPECT_FALSE(doc.HasActivePhysics(10)) << "baked physics plays keys";
    // Turning the baked state off brings the earlier answer back, so switching it on did not
    // change the keys of fEnablePhysics.
    doc.UseBakedPhysics(false);
    EXPECT_TRUE(doc.HasActivePhysics(10));
}
