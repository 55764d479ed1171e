// The layers panel making layers: every kind's set-up, where the new layer lands, the New Layer
// menu, the file choosers, the limit on sound layers and the Patch Target dialog.
#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/dialogs/layerdlog.h"
#include "app/dialogs/patchtargetdlog.h"
#include "app/palettes/layerview.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/patch/patchlayer.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "tests/app/modalanswer.h"
#include "tests/app/palettes/layerwndtest.h"

namespace {

using test::LayersRun;

// The full path of a picture that ships with the program. Image layers take their name from its
// last part, layer_new.png, which the tests below compare with.
std::string Picture()
{
    return std::string(VELMO_RESOURCES_DIR) + "/layer_new.png";
}

} // namespace

// Runs one creating command per case and checks the new layer's keys, offset and defaults, then
// the order of the messages to the main window.
TEST_F(LayersRun, NewLayersStartAtTheCurrentFrameWithTheirDefaults)
{
    RunApp([&](test::TestKavo&, KavoWnd& window) {
        const struct {
            int32_t command;
            int32_t frame;
            // True sends the picture's path with the command, so no file chooser opens.
            bool path;
            // Visibility keys expected: none, or off at 0 and on at onFrame.
            int32_t onFrame;
            // An image made at frame 12 is shifted by -11 so that its own frame 1 falls there (12
            // - 11 = 1), which is why its visibility key is expected at 1. The other kinds are not
            // shifted and are keyed at the document's frame. At frame 1 an image needs neither a
            // shift nor keys.
            int32_t offset;
            int32_t type;
        } cases[] = {
            { LayerWnd::kNewVector, 12, false, 12, 0, LT_VECTOR },
            { LayerWnd::kNewImageLayer, 12, true, 1, -11, LT_IMAGE },
            { LayerWnd::kNewImageLayer, 1, true, -1, 0, LT_IMAGE },
            { LayerWnd::kNewGroup, 0, false, -1, 0, LT_GROUP },
            { LayerWnd::kNewBone, 3, false, 3, 0, LT_BONE },
        };
        for (const auto& c : cases) {
            // The frames are below 100, so the last two digits of the trace give the frame and the
            // rest the command. This tells the two image cases apart.
            SCOPED_TRACE(c.command * 100 + c.frame);
            KavoDoc document;
            // The noise defaults are fractions of the height: 6 / 240 = 0.025 and 48 / 240 = 0.2.
            document.fHeight = 240;
            AddBase(document);
            document.SetCurFrame(c.frame);
            document.PrepUndo(document.Layer(0));
            const int32_t undoLevel = document.fUndoLevel;
            // Off for the bone case and on for the others, so the new layer is seen to follow the
            // setting both ways. TearDown puts the old value back.
            KavoGlobals::ScaleCompensation = c.command != LayerWnd::kNewBone;
            Installed panel(window, &document);
            // Drops what docking the panel sent, so that the first entry checked below comes from
            // the command.
            panel->fToOwner.clear();
            panel->Send(c.command, c.path ? Picture().c_str() : nullptr);

            ASSERT_EQ(document.CountLayers(), 2);
            KavoLayer* layer = document.Layer(1);
            EXPECT_EQ(layer->LayerType(), c.type);
            EXPECT_EQ(document.fSelLayer, layer);
            EXPECT_EQ(layer->Name(), std::string(c.path ? "layer_new.png" : "Layer 2"));
            if (c.onFrame < 0) {
                // An untouched layer of the same type supplies the expected key count, so the test
                // does not depend on how many keys a type starts with. It never joins the
                // document, hence the owning pointer.
                const std::unique_ptr<KavoLayer> fresh(KavoLayer::CreateLayerOfType(c.type));
                EXPECT_EQ(layer->fVisibility.CountKeys(), fresh->fVisibility.CountKeys());
            } else {
                EXPECT_FALSE(layer->fVisibility.GetValue(0));
                EXPECT_TRUE(layer->fVisibility.GetValue(c.onFrame));
                EXPECT_TRUE(layer->fVisibility.HasKey(c.onFrame));
            }
            EXPECT_EQ(layer->TimingOffset(), c.offset);
            EXPECT_FLOAT_EQ(layer->fShadowOffset.GetValue(0), 0.033333335f);
            EXPECT_FLOAT_EQ(layer->fShadowBlur.GetValue(0), 0.016666668f);
            EXPECT_FLOAT_EQ(layer->fShadingOffset.GetValue(0), 0.033333335f);
            EXPECT_FLOAT_EQ(layer->fShadingBlur.GetValue(0), 0.06666667f);
            EXPECT_EQ(layer->HasScaleCompensation(), c.command != LayerWnd::kNewBone);
            if (c.command == LayerWnd::kNewVector) {
                auto* vector = static_cast<MeshLayer*>(layer);
                EXPECT_FLOAT_EQ(vector->fNoiseAmp, 6.0f / 240.0f);
                EXPECT_FLOAT_EQ(vector->fNoiseScale, 48.0f / 240.0f);
            }
            EXPECT_TRUE(document.fDirty);
            EXPECT_EQ(document.fUndoLevel, undoLevel) << "creating records no undo level";
            const auto changed = std::find(panel->fToOwner.begin(), panel->fToOwner.end(), 1005);
            ASSERT_NE(changed, panel->fToOwner.end());
            // The search starts at the first 1005, so a 1006 sent only before it does not count;
            // other codes may come between them.
            EXPECT_NE(std::find(changed, panel->fToOwner.end(), 1006), panel->fToOwner.end()) << "1006 after 1005";
            EXPECT_EQ(panel->fToOwner.front(), 1008);
        }
    });
}

// Goes through a plain layer, an image and a switch, and asks the tree view which layer has its
// name field open.
TEST_F(LayersRun, InlineNamingOpensTheNameFieldExceptForMediaAndPatches)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        // SetUp turns this off so that no name field opens in the other tests; TearDown restores
        // the user's value.
        KavoGlobals::InlineLayerNaming = true;
        for (int32_t command : { LayerWnd::kNewVector, LayerWnd::kNewImageLayer, LayerWnd::kNewSwitch }) {
            KavoDoc document;
            AddBase(document);
            Installed panel(window, &document);
            panel->Send(command, command == LayerWnd::kNewImageLayer ? Picture().c_str() : nullptr);
            // The created layer is the selected one, which saves looking up its index.
            KavoLayer* made = document.fSelLayer;
            // An image already has its file's name, so no field may open for it.
            EXPECT_EQ(panel->View()->LayerBeingNamed(), command == LayerWnd::kNewImageLayer ? nullptr : made)
                << command;
        }
    });
}

TEST_F(LayersRun, NewLayersLandAboveTheCurrentLayerInItsGroup)
{
    RunApp([&](test::TestKavo&, KavoWnd& window) {
        KavoDoc document;
        GroupLayer* group = NewGroup("Group", { "A", "B" });
        document.AddLayer(Vector("Low"));
        document.AddLayer(group);
        document.AddLayer(Vector("High"));
        Installed panel(window, &document);

        // The current layer is a child of the group, so the new one must join that group and leave
        // the top level unchanged.
        document.SetSelLayer(group->Layer(0));
        panel->Send(LayerWnd::kNewVector);
        // The number fits the size of the list the layer joins: A and B plus the new one make 3.
        // The top level below has three layers, so the next is Layer 4.
        EXPECT_EQ(Names(document, group), (std::vector<std::string>{ "A", "Layer 3", "B" }));
        EXPECT_EQ(Names(document), (std::vector<std::string>{ "Low", "Group", "High" }));

        // With Low current, the new layer goes between Low and Group, beside the group and not
        // into it.
        document.SetSelLayer(document.Layer(0));
        panel->Send(LayerWnd::kNewGroup);
        EXPECT_EQ(Names(document), (std::vector<std::string>{ "Low", "Layer 4", "Group", "High" }));
    });
}

TEST_F(LayersRun, AnImageInASwitchBecomesItsActiveChildAndAParticleParentRebuilds)
{
    RunApp([&](test::TestKavo&, KavoWnd& window) {
        KavoDoc document;
        auto* switcher = NewGroup<SwitchLayer>("Switch", { "A", "B" });
        auto* particles = NewGroup<ParticleLayer>("Particles", { "P" });
        document.AddLayer(switcher);
        document.AddLayer(particles);
        document.SetCurFrame(4);
        Installed panel(window, &document);

        // Selecting a child, not the switch itself, is what sends the image into the switch.
        document.SetSelLayer(switcher->Layer(0));
        panel->Send(LayerWnd::kNewImageLayer, Picture().c_str());
        ASSERT_EQ(switcher->CountLayers(), 3);
        // Read at the current frame, 4, where the switch must now show the image by its name.
        EXPECT_EQ(switcher->GetValue(4), QV_String("layer_new.png"));

        document.SetSelLayer(particles->Layer(0));
        panel->Send(LayerWnd::kNewVector);
        ASSERT_EQ(particles->CountLayers(), 2);
        // Rebuilding the particles moves the layer to frame 0 for a moment. The check shows that
        // it returns to the document's frame and is not left at 0.
        EXPECT_EQ(particles->CurFrame(), 4) << "set to 0 and back";
    });
}

TEST_F(LayersRun, TheNewLayerMenuFollowsTheDrawingToolsRuleAndOpensBelowItsButton)
{
    RunApp([&](test::TestKavo&, KavoWnd& window) {
        KavoDoc document;
        AddBase(document);
        Installed panel(window, &document);
        // One menu object serves all the cases: it is opened and closed again on every pass.
        QV_Menu* menu = panel->NewLayerMenu();
        // The drawing kinds are off only when the rule is on and the frame is not 0. The other two
        // cases each lift one of these conditions.
        const struct {
            bool rule;
            int32_t frame;
            bool drawing;
        } cases[] = { { true, 5, false }, { true, 0, true }, { false, 5, true } };
        for (const auto& c : cases) {
            KavoGlobals::DisableDrawingToolsNonZero = c.rule;
            document.SetCurFrame(c.frame);
            panel->Send(LayerWnd::kNewLayerMenu);
            // A menu that sits in a window is open; this also guards the frame check below.
            ASSERT_NE(menu->Window(), nullptr);
            for (int32_t i = 0; i < menu->CountItems(); ++i) {
                const int32_t code = menu->CodeAt(i);
                // Image and sound layers draw nothing by hand, so they stay enabled whatever the
                // rule and frame.
                const bool media = code == LayerWnd::kNewImageLayer || code == LayerWnd::kNewAudioLayer;
                EXPECT_EQ(menu->IsEnabledAt(i), media || c.drawing) << code << " at " << c.frame;
            }
            // The button's bounds are in its own coordinates and have to be converted to the
            // window's before they are compared with the menu's frame.
            const QV_Rect button = panel->Button(LayerWnd::NEW_LAYER)->RectToWindow(
                panel->Button(LayerWnd::NEW_LAYER)->Bounds());
            EXPECT_EQ(menu->Frame().top, button.bottom + 1);
            // Closed here so that the next case opens it anew and its items are set for the new
            // frame.
            menu->Close();
        }
        // Without this count an empty menu would pass the loop over the items unnoticed.
        EXPECT_EQ(menu->CountItems(), 5);
    });
}

TEST_F(LayersRun, TheImageChooserOffersMoviesOnlyWithoutAMovieLayer)
{
    RunApp([&](test::TestKavo&, KavoWnd& window) {
        KavoDoc document;
        AddBase(document);
        Installed panel(window, &document);
        // Queued before the command, because the chooser asks for its answer while the command is
        // running.
        Dialogs().answers.push_back(Picture());
        // Sent without a path, which is what makes the panel open the chooser.
        panel->Send(LayerWnd::kNewImageLayer);
        ASSERT_EQ(Dialogs().requests.size(), 1u);
        ASSERT_FALSE(Dialogs().requests[0].filters.empty());
        const std::string pattern = Dialogs().requests[0].filters[0].pattern;
        EXPECT_EQ(Dialogs().requests[0].filters[0].name, "Image Files");
        // The document has no movie layer yet, so the movie patterns follow the image ones in the
        // same filter.
        EXPECT_EQ(pattern, std::string(ImageFileFilter.Buffer()) + ";*.mov;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg");
        ASSERT_EQ(document.CountLayers(), 2) << "the chosen file made the layer";
        EXPECT_EQ(document.Layer(1)->Name(), std::string("layer_new.png"));
    });
}

TEST_F(LayersRun, SoundLayersAreLimitedToTwoAndAnUnreadableFileMakesNone)
{
    RunApp([&](test::TestKavo&, KavoWnd& window) {
        KavoDoc document;
        document.AddLayer(Vector("Base"));
        GroupLayer* group = NewGroup("Group", {});
        // The first sound layer is hidden inside a group, so the limit can only be right if the
        // count also goes into groups.
        group->AddLayer(new AudioLayer);
        document.AddLayer(group);
        document.SetSelLayer(document.Layer(0));
        Installed panel(window, &document);

        const std::string bad = File("noise.wav");
        // Plain text under a sound file's name: the name fits, but the contents cannot be decoded.
        test::WriteFile(bad, "not a sound at all");
        panel->Send(LayerWnd::kNewAudioLayer, bad.c_str());
        // One sound layer exists, so the limit still allows this one. Only the file is at fault,
        // and neither the tree nor the selection may change.
        EXPECT_EQ(document.CountLayers(), 2);
        EXPECT_EQ(document.fSelLayer, document.Layer(0));
        ASSERT_EQ(Alerts().Messages(),
                  std::vector<std::string>{ "The selected audio file is not supported." });

        // Together with the one in the group this makes two, which is the limit.
        document.AddLayer(new AudioLayer);
        // The same bad file again: only the message about the limit may appear, so the limit has
        // to be checked before the file is read.
        panel->Send(LayerWnd::kNewAudioLayer, bad.c_str());
        EXPECT_EQ(document.CountLayers(), 3);
        ASSERT_EQ(Alerts().shown.size(), 2u);
        EXPECT_EQ(Alerts().shown[1].message, "No more than 2 audio layers are allowed.");
        EXPECT_EQ(Alerts().shown[1].buttons, std::vector<std::string>{ "OK" });
        EXPECT_TRUE(Dialogs().requests.empty());
    });
}

TEST_F(LayersRun, APatchNeedsAVectorSiblingAndLinksToTheCheckedOne)
{
    RunApp([&](test::TestKavo&, KavoWnd& window) {
        KavoDoc document;
        GroupLayer* group = NewGroup("Bones", {});
        // The only child of Bones is a group. Arm and Leg are vector layers but lie one level up,
        // so they do not count as its siblings.
        group->AddLayer(new GroupLayer);
        document.AddLayer(group);
        document.AddLayer(Vector("Arm"));
        document.AddLayer(Vector("Leg"));
        document.SetSelLayer(group->Layer(0));
        Installed panel(window, &document);

        panel->Send(LayerWnd::kNewPatch);
        EXPECT_EQ(group->CountLayers(), 1) << "no vector sibling: nothing";
        EXPECT_TRUE(Alerts().shown.empty());

        document.SetSelLayer(document.Layer(1));
        document.PrepUndo(document.Layer(1));
        const int32_t undoLevel = document.fUndoLevel;
        // The answers must be in place before the command is sent, since the dialog is up while
        // Send is still running.
        test::ModalAnswers answers;
        std::vector<std::string> labels;
        int32_t checked = 0;
        test::ModalAnswer& answer = answers.Answer<PatchTarget>(window, [&](PatchTarget& dialog) {
            QV_Menu* menu = dialog.Popup()->Menu();
            for (int32_t i = 0; i < menu->CountItems(); ++i)
                labels.push_back(menu->LabelAt(i).Buffer());
            // The item codes start at 9720 in the order of the labels, so 9720 is Arm, the current
            // layer, and 9721 is Leg.
            checked = menu->FirstCheckedMsg();
            // Cleared first so that Leg is the only checked item when the dialog reads its choice.
            menu->UncheckAll();
            menu->SetChecked(9721, true);
            return MSG_OK;
        });
        panel->fToOwner.clear();
        panel->Send(LayerWnd::kNewPatch);
        ASSERT_TRUE(answer.fShown);
        EXPECT_EQ(labels, (std::vector<std::string>{ "Arm", "Leg" }));
        EXPECT_EQ(checked, 9720);
        ASSERT_EQ(document.CountLayers(), 4);
        // The patch lands at index 2, just above the current Arm at 1, and pushes Leg from 2 to 3.
        // The dynamic cast also proves the layer's class.
        auto* patch = dynamic_cast<PatchLayer*>(document.Layer(2));
        ASSERT_NE(patch, nullptr);
        EXPECT_EQ(patch->Target(), document.Layer(3));
        // Unlike the plain kinds of layer, making a patch adds one undo level.
        EXPECT_EQ(document.fUndoLevel, undoLevel + 1);
    });
}

TEST_F(LayersRun, CancellingThePatchTargetLeavesTreeAndUndoHistoryAsTheyWere)
{
    RunApp([&](test::TestKavo&, KavoWnd& window) {
        KavoDoc document;
        document.AddLayer(Vector("Arm"));
        document.AddLayer(Vector("Leg"));
        document.SetSelLayer(document.Layer(0));
        static_cast<MeshLayer*>(document.Layer(0))->fNoiseAmp = 0.5f;
        document.PrepUndo(document.Layer(0));
        // Changed after the record was made, so the record holds 0.5 while the layer holds 0.25.
        static_cast<MeshLayer*>(document.Layer(0))->fNoiseAmp = 0.25f;
        const int32_t undoLevel = document.fUndoLevel;
        Installed panel(window, &document);

        test::ModalAnswers answers;
        test::ModalAnswer& answer = answers.Answer(window, MSG_CANCEL);
        panel->Send(LayerWnd::kNewPatch);
        ASSERT_TRUE(answer.fShown);
        EXPECT_EQ(Names(document), (std::vector<std::string>{ "Arm", "Leg" }));
        EXPECT_EQ(document.fSelLayer, document.Layer(0));
        EXPECT_EQ(document.fUndoLevel, undoLevel);
        // An equal level number could hide a replaced record. Undoing for real shows that the top
        // record is still the one made above, as it brings back 0.5.
        document.Undo();
        EXPECT_FLOAT_EQ(static_cast<MeshLayer*>(document.Layer(0))->fNoiseAmp, 0.5f);
    });
}

TEST_F(LayersRun, ANewNoteLayerOpensItsSettings)
{
    RunApp([](test::TestKavo&, KavoWnd& window) {
        KavoDoc document;
        AddBase(document);
        Installed panel(window, &document);
        test::ModalAnswers answers;
        KavoLayer* shown = nullptr;
        test::ModalAnswer& answer = answers.Answer<LayerDlog>(window, [&](LayerDlog& dialog) {
            // Runs while the dialog is open, so it catches which layer is selected at that moment.
            // It stays null if the General page is missing, and the comparison below then fails.
            shown = dialog.Page(LayerDlog::TAB_GENERAL) ? document.fSelLayer : nullptr;
            return MSG_CANCEL;
        });
        panel->fToOwner.clear();
        panel->Send(LayerWnd::kNewNote);
        ASSERT_TRUE(answer.fShown);
        // The dialog was cancelled, yet the note layer stays: cancelling drops the settings and
        // not the layer.
        ASSERT_EQ(document.CountLayers(), 2);
        EXPECT_EQ(document.Layer(1)->LayerType(), LT_NOTE);
        EXPECT_EQ(shown, document.Layer(1));
        // The panel opens the settings by giving itself the command, which the probe records as it
        // passes through HandleMessage.
        EXPECT_NE(std::find(panel->fCommands.begin(), panel->fCommands.end(), LayerWnd::kSettings),
                  panel->fCommands.end());
        EXPECT_NE(std::find(panel->fToOwner.begin(), panel->fToOwner.end(), 1103), panel->fToOwner.end());
    });
}
