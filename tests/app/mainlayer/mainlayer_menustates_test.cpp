// The enabled and checked states of the menu items for small documents, the Window menu's
// checks, and whether the selection can be copied or pasted.
#include "app/mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "app/librarywindows/librarywnd.h"
#include "app/palettes/layerwnd.h"
#include "app/palettes/stylewnd.h"
#include "app/palettes/timelinewnd.h"
#include "app/palettes/toolwnd.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "scripting/kavo/scriptinterface.h"
#include "tests/app/mainlayer/mainlayerrun.h"

namespace {

using test::BoneLayerWithBones;
using test::Checked;
using test::Enabled;
using test::MainLayerRun;
using test::TestKavo;
using test::VectorLayerWithPoints;

// A movie layer (the file need not exist: the kind follows the name) with a tracking point.
ImageLayer* TrackedMovie(int32_t points = 1)
{
    // The movie is not kept or deleted here. Each caller passes the pointer straight on to
    // AddLayer of a document or a group. With points at 0 the loop adds nothing, which gives the
    // movie without tracking points that one case needs.
    auto* movie = new ImageLayer;
    movie->SetSourceImage("/nowhere/clip.mov");
    for (int32_t i = 0; i < points; ++i)
        movie->AddTrackingPoint(QV_Vector2(0, 0), 0);
    return movie;
}

// The layer shows a document while the check runs, then the window's own again.
void WithDocument(MainLayer& layer, KavoDoc& doc, const std::function<void()>& check)
{
    // The checked document is usually a local of the caller, so the layer must get its former
    // document back before that local is destroyed. The menus are not updated again afterwards, so
    // a test that looks at them later calls UpdateMenus itself.
    KavoDoc* shown = layer.Document();
    layer.SetDocument(&doc);
    // The checks read the states stored in the menu items, so the update has to come after the
    // document is set and before the check runs.
    layer.UpdateMenus();
    check();
    layer.SetDocument(shown);
}

// Each case builds a fresh document, shows it in the main layer and compares only the item codes
// it lists. A code missing from a case's map is not tested there, so a new rule needs its code in
// a case that turns the item on and in one that keeps it off.
TEST_F(MainLayerRun, EachRuleOfTheMenuStatesFollowsTheDocument)
{
    const struct Case {
        const char* name;
        // The main layer is passed beside the document because the point and bone clipboards
        // belong to the layer. Only the last three cases use it.
        std::function<void(KavoDoc&, MainLayer&)> build;
        // Item code to expected state.
        std::map<int32_t, bool> enabled;
    } cases[] = {
        { "an empty vector layer at frame 0",
          [](KavoDoc& doc, MainLayer&) { VectorLayerWithPoints(doc, 0, 0); },
          { { 3112, true }, { 3113, true }, { 3117, true }, { 3124, true }, { 3126, true }, { 3133, true },
            { 3137, false }, { 3138, false }, { 3139, false }, { 3140, false }, { 3141, false }, { 3142, true },
            { 3143, false }, { 3144, true }, { 3145, false }, { 3146, false }, { 3150, true }, { 3154, false },
            { 3156, false }, { 3160, false }, { 3161, false }, { 3162, false }, { 3163, false }, { 3165, false },
            { 3170, false }, { 3173, false }, { 3175, false }, { 3176, false }, { 3177, false }, { 3178, false },
            { 3179, false }, { 3180, true }, { 3192, true }, { 3200, true }, { 3201, true }, { 3202, true },
            { 3203, false }, { 3204, true }, { 3208, true }, { 3209, false }, { 3210, false }, { 3214, true },
            { 3216, false }, { 3217, false }, { -1010, true }, { 3110, true }, { 3250, true } } },
        { "one undo level",
          [](KavoDoc& doc, MainLayer&) { doc.PrepUndo(VectorLayerWithPoints(doc, 1, 0)); },
          { { 3137, true }, { 3138, false } } },
        { "two of three points and a shape selected at frame 5",
          [](KavoDoc& doc, MainLayer&) {
              // Two selected points are what 3139 and 3140 ask for on a vector layer; the next
              // case has only one and expects both off. The selected shape accounts for 3156 and
              // 3161, which the next case expects off with its shape unselected.
              MeshLayer* layer = VectorLayerWithPoints(doc, 3, 2);
              auto* shape = new K_Shape(0);
              shape->fSelected = true;
              layer->Mesh().AddShape(shape);
              // The frame matters as much as the selection: 3163, 3164, 3165, 3175 and 3203 are on
              // here, but the later case with three selected points at frame 0 expects them off.
              doc.fCurFrame = 5;
          },
          { { 3137, false }, { 3139, true }, { 3140, true }, { 3143, true }, { 3145, true },
            { 3146, true }, { 3154, true }, { 3155, true }, { 3156, true }, { 3157, true }, { 3158, true },
            { 3159, true }, { 3161, true }, { 3162, true }, { 3163, true }, { 3164, true }, { 3165, true },
            { 3175, true }, { 3203, true }, { 3177, false }, { 3179, false } } },
        { "one selected point and an unselected shape",
          [](KavoDoc& doc, MainLayer&) {
              // The new shape is left unselected, so only the single selected point can turn items
              // on. That is enough for 3154, 3162 and 3164.
              VectorLayerWithPoints(doc, 2, 1)->Mesh().AddShape(new K_Shape(0));
              doc.fCurFrame = 5;
          },
          { { 3139, false }, { 3140, false }, { 3154, true }, { 3164, true }, { 3156, false }, { 3161, false },
            { 3162, true } } },
        { "points, none selected",
          [](KavoDoc& doc, MainLayer&) {
              // This separates items that need points from those that need a selection: 3143, 3163
              // and 3165 are on with two unselected points, while 3146, 3154 and 3164 stay off.
              VectorLayerWithPoints(doc, 2, 0);
              doc.fCurFrame = 5;
          },
          { { 3143, true }, { 3146, false }, { 3154, false }, { 3163, true }, { 3164, false }, { 3165, true } } },
        { "a level to redo",
          [](KavoDoc& doc, MainLayer&) {
              MeshLayer* layer = VectorLayerWithPoints(doc, 1, 0);
              // Two levels are stored and one is undone, which leaves one on each side. A single
              // PrepUndo followed by Undo would leave nothing to undo, and 3137 could not be
              // expected on together with 3138.
              doc.PrepUndo(layer);
              doc.PrepUndo(layer);
              doc.Undo();
          },
          { { 3137, true }, { 3138, true } } },
        { "a vector layer with a selected point inside a bone layer",
          [](KavoDoc& doc, MainLayer&) {
              // The bone layer is the direct parent of the current layer, and that is what turns
              // 3170 and 3173 on. The plain group case below builds the same vector layer with a
              // point and expects both off.
              auto* bones = new BoneLayer;
              doc.AddLayer(bones);
              auto* layer = new MeshLayer;
              bones->AddLayer(layer);
              layer->Mesh().NewPoint(QV_Vector2(0, 0), 0);
              doc.SetSelLayer(layer);
          },
          { { 3170, true }, { 3172, true }, { 3173, true }, { 3174, true }, { 3179, false } } },
        { "an image layer inside a switch layer",
          [](KavoDoc& doc, MainLayer&) {
              // A switch layer as the parent counts for 3173 and 3174. The image layer has no
              // points, so 3170 and 3172 stay off.
              auto* group = new SwitchLayer;
              doc.AddLayer(group);
              auto* layer = new ImageLayer;
              group->AddLayer(layer);
              doc.SetSelLayer(layer);
          },
          { { 3170, false }, { 3172, false }, { 3173, true }, { 3174, true }, { 3160, true }, { 3150, false } } },
        { "a vector layer inside a plain group",
          [](KavoDoc& doc, MainLayer&) {
              auto* group = new GroupLayer;
              doc.AddLayer(group);
              auto* layer = new MeshLayer;
              group->AddLayer(layer);
              layer->Mesh().NewPoint(QV_Vector2(0, 0), 0);
              doc.SetSelLayer(layer);
          },
          { { 3170, false }, { 3173, false } } },
        { "a bone layer with one of two bones selected at frame 3",
          [](KavoDoc& doc, MainLayer&) {
              // The bone items 3177, 3178 and 3179 come apart in the cases below: without a
              // selected bone only 3179 stays on.
              BoneLayerWithBones(doc, new BoneLayer, 2, 1);
              doc.fCurFrame = 3;
          },
          { { 3139, true }, { 3140, true }, { 3143, true }, { 3145, true }, { 3146, true }, { 3177, true },
            { 3178, true }, { 3179, true }, { 3150, false }, { 3163, false }, { 3154, false } } },
        { "a switch layer with a selected bone",
          [](KavoDoc& doc, MainLayer&) { BoneLayerWithBones(doc, new SwitchLayer, 1, 1); },
          { { 3139, true }, { 3178, true } } },
        { "a bone layer without a selected bone at frame 0",
          [](KavoDoc& doc, MainLayer&) { BoneLayerWithBones(doc, new BoneLayer, 2, 0); },
          { { 3139, false }, { 3146, false }, { 3177, false }, { 3178, false }, { 3179, true }, { 3175, false } } },
        { "one selected bone beside a movie with a tracking point",
          [](KavoDoc& doc, MainLayer&) {
              // The movie goes in before the bone layer, so both lie side by side at the top of
              // the document with the bone layer as the current one. 3176 asks for one selected
              // bone and a tracked movie beside it, 3210 for the movie alone, as the next case
              // with two selected bones shows.
              doc.AddLayer(TrackedMovie());
              BoneLayerWithBones(doc, new BoneLayer, 2, 1);
          },
          { { 3176, true }, { 3210, true } } },
        { "two selected bones beside a tracked movie",
          [](KavoDoc& doc, MainLayer&) {
              doc.AddLayer(TrackedMovie());
              BoneLayerWithBones(doc, new BoneLayer, 2, 2);
          },
          { { 3176, false }, { 3210, true } } },
        { "a movie without tracking points beside",
          [](KavoDoc& doc, MainLayer&) {
              doc.AddLayer(TrackedMovie(0));
              BoneLayerWithBones(doc, new BoneLayer, 1, 1);
          },
          { { 3176, false }, { 3210, false } } },
        { "the tracked movie in another group",
          [](KavoDoc& doc, MainLayer&) {
              // The movie lies one level below the bone layer's own level. Both items stay off, so
              // the search for a movie does not go down into neighbouring groups.
              auto* group = new GroupLayer;
              doc.AddLayer(group);
              group->AddLayer(TrackedMovie());
              BoneLayerWithBones(doc, new BoneLayer, 1, 1);
          },
          { { 3176, false }, { 3210, false } } },
        { "the current layer is the tracked movie itself",
          [](KavoDoc& doc, MainLayer&) {
              // A tracked movie does not count as its own neighbour: 3210 needs one beside the
              // current layer.
              ImageLayer* movie = TrackedMovie();
              doc.AddLayer(movie);
              doc.SetSelLayer(movie);
          },
          { { 3210, false }, { 3160, true } } },
        { "a movie tracked beside the current layer in its group",
          [](KavoDoc& doc, MainLayer&) {
              // The counterpart of the case with the movie in another group: here the current
              // layer is in that group too, so the movie is found and 3210 is on.
              auto* group = new GroupLayer;
              doc.AddLayer(group);
              group->AddLayer(TrackedMovie());
              auto* layer = new MeshLayer;
              group->AddLayer(layer);
              doc.SetSelLayer(layer);
          },
          { { 3210, true } } },
        { "an audio layer",
          [](KavoDoc& doc, MainLayer&) {
              auto* audio = new AudioLayer;
              doc.AddLayer(audio);
              doc.SetSelLayer(audio);
          },
          { { 3216, true }, { 3217, true }, { 3150, false } } },
        { "an action at frame 2",
          [](KavoDoc& doc, MainLayer&) {
              // The action is on the layer before the frame moves to 2. The next case has the
              // action at frame 0 and expects 3203 and 3209 off, so both depend on the frame.
              VectorLayerWithPoints(doc, 1, 1)->ActivatePose("walk", true);
              doc.fSelLayer->ActivatePose("", false);
              doc.fCurFrame = 2;
          },
          { { 3209, true }, { 3203, true } } },
        { "an action, a selection and points at frame 0",
          [](KavoDoc& doc, MainLayer&) {
              // All three points are selected, so a missing selection cannot be why 3164 is off.
              // 3139 and 3154 are expected on to show that the selection is seen, and the frame
              // alone keeps the others disabled.
              VectorLayerWithPoints(doc, 3, 3)->ActivatePose("walk", true);
              doc.fSelLayer->ActivatePose("", false);
          },
          { { 3163, false }, { 3164, false }, { 3165, false }, { 3175, false }, { 3203, false }, { 3209, false },
            { 3154, true }, { 3139, true } } },
        { "points in the point clipboard on a vector layer",
          [](KavoDoc& doc, MainLayer& layer) {
              VectorLayerWithPoints(doc, 1, 0);
              // Only whether the clipboard holds something matters for the item's state, so six
              // plain bytes stand for copied points.
              layer.fPointClipboard.Write("points", 6);
          },
          { { 3141, true } } },
        { "points in the point clipboard on a bone layer",
          [](KavoDoc& doc, MainLayer& layer) {
              BoneLayerWithBones(doc, new BoneLayer, 1, 0);
              // The same bytes as in the case before, but a bone layer takes nothing from the
              // point clipboard.
              layer.fPointClipboard.Write("points", 6);
          },
          { { 3141, false } } },
        { "bones in the bone clipboard on a bone layer",
          [](KavoDoc& doc, MainLayer& layer) {
              BoneLayerWithBones(doc, new BoneLayer, 1, 0);
              layer.fBoneClipboard.Write("bones", 5);
          },
          { { 3141, true } } },
    };
    RunApp([&](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The clipboards outlive a case because they belong to the main layer. Without this,
            // the points written by one case would still be there for the next and could turn 3141
            // on.
            layer.fPointClipboard.Empty();
            layer.fBoneClipboard.Empty();
            KavoDoc doc;
            // The document is complete before it is shown, so the single UpdateMenus in
            // WithDocument sees its final state.
            c.build(doc, layer);
            WithDocument(layer, doc, [&] {
                // Enabled is compared with the numbers 1 and 0 and not taken as a bool, so any
                // other result fails as well.
                for (const auto& [code, enabled] : c.enabled)
                    EXPECT_EQ(Enabled(layer, code), enabled ? 1 : 0) << code;
            });
        }
    });
}

TEST_F(MainLayerRun, WithoutADocumentOnlyTheFileWindowAndHelpItemsAndPreferencesStayEnabled)
{
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        // Both settings are switched on so that both items have a mark to begin with. The check
        // with a document proves this, and only then can one be seen to keep its mark and the
        // other to lose it.
        KavoGlobals::FrameSkipping = true;
        KavoGlobals::HideOffscreen = true;
        KavoDoc doc;
        VectorLayerWithPoints(doc, 3, 3);
        WithDocument(layer, doc, [&] {
            EXPECT_EQ(Checked(layer, 3200), 1);
            EXPECT_EQ(Checked(layer, 3192), 1);
        });
        KavoDoc* shown = layer.Document();
        layer.SetDocument(nullptr);
        layer.UpdateMenus();
        // The walk covers each menu on the bar but does not go down into submenus, which is why
        // the items under Import are asked for by code after it.
        for (int32_t m = 0; m < layer.fMenuBar->CountMenus(); ++m) {
            QV_Menu* menu = layer.fMenuBar->MenuAt(m);
            for (int32_t i = 0; i < menu->CountItems(); ++i) {
                const int32_t code = menu->CodeAt(i);
                // Entries with code 0 have no command to look up and are left out.
                if (code == 0)
                    continue;
                // Menus 1 to 5 must be off except for -1010, and so must codes 3112 to 3133
                // wherever they are. For example, -1010 in one of these menus gives false for both
                // conditions and is expected on, while any other code there is expected off.
                const bool documentMenu = m >= 1 && m <= 5 && code != -1010;
                const bool fileItem = code >= 3112 && code <= 3133;
                EXPECT_EQ(menu->IsEnabledAt(i), !documentMenu && !fileItem) << code;
            }
        }
        for (int32_t code : { 3126, 3127, 3128, 3133 })
            EXPECT_EQ(Enabled(layer, code), 0) << "Import's own item " << code;
        EXPECT_EQ(Checked(layer, 3200), 1) << "Allow Frame Skipping keeps its mark";
        EXPECT_EQ(Checked(layer, 3192), 0) << "Show Output Only loses it";
        layer.SetDocument(shown);
        // These settings are global and would carry over into the tests that run after this one.
        KavoGlobals::FrameSkipping = false;
        KavoGlobals::HideOffscreen = false;
    });
}

TEST_F(MainLayerRun, CheckMarksFollowTheEditorSettings)
{
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        KavoDoc doc;
        VectorLayerWithPoints(doc, 1, 0);
        // The pass with the settings off comes second, so it also shows that a mark set earlier is
        // taken away, and it leaves all four settings off at the end.
        for (bool on : { true, false }) {
            SCOPED_TRACE(on);
            KavoGlobals::HideControlledBones = on;
            KavoGlobals::HideOffscreen = on;
            KavoGlobals::FrameSkipping = on;
            KavoGlobals::MuteSoundtrack = on;
            WithDocument(layer, doc, [&] {
                for (int32_t code : { 3175, 3192, 3200, 3214 })
                    EXPECT_EQ(Checked(layer, code), on ? 1 : 0) << code;
            });
        }
    });
}

TEST_F(MainLayerRun, TheWindowMenuChecksFloatingPalettesAndOpenWindowsWithOrWithoutADocument)
{
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        // The expected marks rest on this start: 3255 is checked because the library window is
        // open, and 3256 is not because there is no recording window.
        ASSERT_NE(window.libraryWindow, nullptr);
        ASSERT_EQ(window.recordingWindow, nullptr);
        layer.UpdateMenus();
        for (int32_t code : { 3250, 3251, 3252, 3253 })
            EXPECT_EQ(Checked(layer, code), 0) << "docked palettes show in the main window " << code;
        EXPECT_EQ(Checked(layer, 3255), 1);
        EXPECT_EQ(Checked(layer, 3256), 0);

        // Two of the four palettes are floated and two stay docked, so 3250 and 3252 gain a mark
        // while 3251 and 3253 show that the others are unaffected.
        window.toolPanel->Float();
        window.timelinePanel->Float();
        KavoDoc* shown = layer.Document();
        // The cast gives both list entries the same type. A bare nullptr has its own type, and the
        // loop could not deduce one for the list.
        for (KavoDoc* doc : { shown, static_cast<KavoDoc*>(nullptr) }) {
            layer.SetDocument(doc);
            layer.UpdateMenus();
            EXPECT_EQ(Checked(layer, 3250), 1);
            EXPECT_EQ(Checked(layer, 3251), 0);
            EXPECT_EQ(Checked(layer, 3252), 1);
            EXPECT_EQ(Checked(layer, 3253), 0);
            EXPECT_EQ(Checked(layer, 3255), 1);
        }
        layer.SetDocument(shown);
        // Closing the window alone is not enough for this check: the mark is read after
        // UpdateMenus has run again.
        window.libraryWindow->DestroyWindow();
        layer.UpdateMenus();
        EXPECT_EQ(Checked(layer, 3255), 0);
    });
}

TEST_F(MainLayerRun, ScriptsAskTheMainLayerWhetherTheSelectionCanBeCopiedOrPasted)
{
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        const struct {
            const char* name;
            std::function<void(KavoDoc&)> build;
            // Points need at least two selected to be copyable, while one bone is enough, on a
            // switch layer too.
            bool copyable;
        } cases[] = {
            { "one selected point", [](KavoDoc& doc) { VectorLayerWithPoints(doc, 3, 1); }, false },
            { "two selected points", [](KavoDoc& doc) { VectorLayerWithPoints(doc, 3, 2); }, true },
            { "a bone layer with a selected bone", [](KavoDoc& doc) { BoneLayerWithBones(doc, new BoneLayer, 2, 1); },
              true },
            { "a switch layer with a selected bone",
              [](KavoDoc& doc) { BoneLayerWithBones(doc, new SwitchLayer, 1, 1); }, true },
            { "a bone layer without a selection", [](KavoDoc& doc) { BoneLayerWithBones(doc, new BoneLayer, 2, 0); },
              false },
            { "no current layer", [](KavoDoc&) {}, false },
        };
        KavoDoc* shown = layer.Document();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            KavoDoc doc;
            c.build(doc);
            layer.SetDocument(&doc);
            // The script's own document does not matter: the main layer answers for its own.
            ScriptInterface script(nullptr, nullptr);
            EXPECT_EQ(script.IsCopyable(), c.copyable);
        }

        // Both documents live side by side so that the paste checks can switch between them while
        // the clipboards keep their contents.
        KavoDoc vector;
        VectorLayerWithPoints(vector, 1, 0);
        KavoDoc bones;
        BoneLayerWithBones(bones, new BoneLayer, 1, 0);
        ScriptInterface script(nullptr, nullptr);
        layer.SetDocument(&vector);
        EXPECT_FALSE(script.IsPasteable()) << "empty clipboards";
        // The clipboards are filled one at a time. Bones alone leave the vector layer without
        // anything to paste, and the points added next change the answer.
        layer.fBoneClipboard.Write("bones", 5);
        EXPECT_FALSE(script.IsPasteable()) << "bones do not paste into a vector layer";
        layer.fPointClipboard.Write("points", 6);
        EXPECT_TRUE(script.IsPasteable());
        // The bones written earlier are still in their clipboard, so the answer stays true for the
        // bone layer.
        layer.SetDocument(&bones);
        EXPECT_TRUE(script.IsPasteable());
        // The points stay behind when the bones are removed, which shows that a filled clipboard
        // of the wrong kind does not count.
        layer.fBoneClipboard.Empty();
        EXPECT_FALSE(script.IsPasteable()) << "points do not paste into a bone layer";
        layer.SetDocument(nullptr);
        EXPECT_FALSE(script.IsPasteable());
        EXPECT_FALSE(script.IsCopyable());
        // The former document goes back before the two local ones are destroyed at the end of the
        // lambda.
        layer.SetDocument(shown);
    });
}

} // namespace
