// The General tab of the Layer Settings dialog: what it shows of the layer, where it keys the
// effects, what an untouched OK leaves alone, the outline's enabling, the blend mode, the
// file choosers for the HSV image and the script, and the script trust a choice may not widen.
#include "tests/app/dialogs/layerdlogtestsupport.h"

#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace layerdlogtest;

namespace {

using G = LayerDlogGeneral;

// A key for a length of that many pixels of the test's frame.
float Pixels(float pixels)
{
    // Lengths in the layer's channels are fractions of the frame height, so a key for 20 pixels
    // holds 20 divided by kFrameHeight. The rounding test below also keys a bare 0.0625 and
    // expects 25, which holds only while the frame is from 392 to just under 408 pixels high.
    return pixels / static_cast<float>(kFrameHeight);
}

// Fixture for the tests of this tab. It adds to the shared layer settings fixture a set of paths
// that differ in extension and in being a file or a folder, which is what the two choosers are
// tested on.
class GeneralTab : public LayerSettingsTest {
protected:
    // The base SetUp must run first, since the paths are joined to its fFolder.
    void SetUp() override
    {
        LayerSettingsTest::SetUp();
        fPicture = fFolder.Join("modifier.png");
        fText = fFolder.Join("notes.txt");
        fScript = fFolder.Join("wobble.lua");
        fNotScript = fFolder.Join("wobble.lua.txt");
        fScriptFolder = fFolder.Join("scripts.lua");
        // The four files get the same text, so nothing but the name can tell them apart. The
        // picture is therefore no real PNG: the tests that keep it show that the tab goes by the
        // file name and does not decode the image.
        for (const std::string& path : { fPicture, fText, fScript, fNotScript })
            test::WriteFile(path, "-- content\n");
        // A folder whose name ends in .lua, so that a check of the extension alone would let it
        // through.
        std::filesystem::create_directory(fScriptFolder);
    }

    // Fills a dialog outside any window, as the modal run does before its loop.
    static std::unique_ptr<LayerDlog> Filled(KavoDoc& doc, KavoLayer* layer)
    {
        // With no parent and no modal loop the widgets get their values from the UpdateWidgets
        // call alone. They show the layer as it is at that moment, so a test has to set its keys
        // and the current frame before calling this.
        auto dialog = std::make_unique<LayerDlog>(nullptr, &doc, layer);
        dialog->UpdateWidgets(false);
        return dialog;
    }

    // Paths under fFolder, filled in by SetUp; fScriptFolder is a directory, the others are files.
    std::string fPicture, fText, fScript, fNotScript, fScriptFolder;
};

} // namespace

// The timing offset of 3 makes document frame 12 read layer frame 15. The keys under test sit at
// 15, so a tab that read the channels at the document frame would show other numbers, such as an
// opacity above 42.
TEST_F(GeneralTab, ItShowsTheLayerAtTheLayerFrame)
{
    auto* layer = Add(new MeshLayer);
    layer->SetName("Arm");
    layer->SetTimingOffset(3);
    layer->SetRenderOnly(true);
    layer->SetAnimatedLayerEffects(true);
    layer->SetFaceCamera(true);
    layer->SetScaleCompensation(false);
    layer->SetImmuneToDof(true);
    layer->SetBlendingMode(3);
    layer->SetHsvImage("modifier.png");
    // Frame 15 is the layer frame of document frame 12; frame 12 holds other values.
    layer->fVisibility.SetValue(0, true);
    // The earlier key at 0 says visible, so the box is unchecked only if the tab looks at frame
    // 15.
    layer->fVisibility.SetValue(15, false);
    layer->fBlur.SetValue(15, Pixels(20.0f));
    layer->fAlpha.SetValue(0, 1.0f);
    layer->fAlpha.SetValue(15, 0.42f);
    layer->ambientOcclusion.SetValue(15, Pixels(40.0f));
    layer->fFlipV.SetValue(15, true);
    layer->fLayerOutline.SetValue(15, true);
    layer->fOutlineWidth.SetValue(15, Pixels(10.0f));
    layer->fOutlineColor.SetValue(15, rgb_color { 10, 20, 30, 255 });
    fDoc.SetCurFrame(12);

    std::unique_ptr<LayerDlog> dialog = Filled(fDoc, layer);
    G* general = dialog->General();
    EXPECT_STREQ(general->NameField()->Value(), "Arm");
    // The values stand in the order of G::Flag, which the loop uses as its index; reordering that
    // enum means reordering this array. The four true entries answer the four setters called with
    // true above, and the scale compensation set to false is among the others.
    const bool flags[G::FLAG_COUNT] = { true, false, true, false, true, false, false, true };
    for (int32_t i = 0; i < G::FLAG_COUNT; ++i)
        EXPECT_EQ(general->FlagBox(static_cast<G::Flag>(i))->Value(), flags[i]) << "flag " << i;
    EXPECT_FALSE(general->VisibleBox()->Value());
    // The stored fraction is turned back into what the user reads: pixels of the frame height for
    // the blur and the shading, percent for the opacity, so 0.42 becomes 42.
    EXPECT_STREQ(general->EffectField(G::EFFECT_BLUR)->Value(), "20");
    EXPECT_STREQ(general->EffectField(G::EFFECT_OPACITY)->Value(), "42");
    EXPECT_STREQ(general->EffectField(G::EFFECT_AUTO_SHADING)->Value(), "40");
    // No key was set for the horizontal flip, so this also shows that the two flip boxes do not
    // share a channel.
    EXPECT_FALSE(general->FlipHBox()->Value());
    EXPECT_TRUE(general->FlipVBox()->Value());
    EXPECT_TRUE(general->OutlineBox()->Value());
    EXPECT_STREQ(general->OutlineWidthField()->Value(), "10");
    EXPECT_TRUE(pickertest::Same(general->OutlineSwatch()->Value(), rgb_color { 10, 20, 30, 255 }));
    EXPECT_TRUE(general->HsvImageBox()->Value());
    EXPECT_EQ(general->HsvImagePath(), QV_String("modifier.png"));
    EXPECT_FALSE(general->ScriptBox()->Value());
    QV_Menu* modes = general->BlendModePopup()->Menu();
    EXPECT_EQ(modes->Title(), QV_String("Blending"));
    ASSERT_EQ(modes->CountItems(), G::kBlendModeCount);
    EXPECT_EQ(modes->LabelAt(9), QV_String("Luminosity"));
    // A menu item's message is kBlendModeItem plus the mode's number, so mode 3 has its check mark
    // on kBlendModeItem + 3. The items have to stay in the order of the mode numbers.
    EXPECT_EQ(modes->FirstCheckedMsg(), G::kBlendModeItem + 3);
    EXPECT_TRUE(general->FlagBox(G::FLAG_IMMUNE_TO_CAMERA)->IsEnabled()) << "a top-level layer";

    // The same box is looked at again for a layer inside a group. The child joins the group before
    // the dialog is filled, because the enabling depends on where the layer sits at that time.
    auto* group = Add(new GroupLayer);
    auto* child = new MeshLayer;
    group->AddLayer(child);
    EXPECT_FALSE(Filled(fDoc, child)->General()->FlagBox(G::FLAG_IMMUNE_TO_CAMERA)->IsEnabled())
        << "the camera moves only the top level";
}

// Both halves are needed to pin the rounding: 12.5 shows as 13 and 37.5 as 38, while rounding to
// even would give 12 and 38 and cutting off would give 12 and 37. The values 0.125 and 0.375 are
// exact in binary, so these are true halves. The limits show in the same table: 300 pixels of blur
// become 256, 40 pixels of outline become 30, and an opacity of 1.5 becomes 100.
TEST_F(GeneralTab, NumbersShowRoundedHalfAwayFromZeroAndHeldWithinTheirFields)
{
    struct Case {
        const char* name;
        // A pointer to member, so that one loop can key whichever channel the case names.
        AnimVal KavoLayer::*channel;
        float value;
        // EFFECT_COUNT marks the outline width, which has its own accessor and is not one of the
        // effect fields.
        G::Effect effect;
        const char* shown;
    } cases[] = {
        { "blur 300 px", &KavoLayer::fBlur, Pixels(300.0f), G::EFFECT_BLUR, "256" },
        { "blur below 0", &KavoLayer::fBlur, -0.5f, G::EFFECT_BLUR, "0" },
        { "auto shading 25 px", &KavoLayer::ambientOcclusion, 0.0625f, G::EFFECT_AUTO_SHADING, "25" },
        { "opacity 12.5 %", &KavoLayer::fAlpha, 0.125f, G::EFFECT_OPACITY, "13" },
        { "opacity 37.5 %", &KavoLayer::fAlpha, 0.375f, G::EFFECT_OPACITY, "38" },
        { "opacity 0.333", &KavoLayer::fAlpha, 0.333f, G::EFFECT_OPACITY, "33" },
        { "opacity 1.5", &KavoLayer::fAlpha, 1.5f, G::EFFECT_OPACITY, "100" },
        { "outline 40 px", &KavoLayer::fOutlineWidth, Pixels(40.0f), G::EFFECT_COUNT, "30" },
        { "outline 0", &KavoLayer::fOutlineWidth, 0.0f, G::EFFECT_COUNT, "0" },
    };
    for (const Case& c : cases) {
        auto* layer = Add(new MeshLayer);
        (layer->*c.channel).SetValue(0, c.value);
        std::unique_ptr<LayerDlog> dialog = Filled(fDoc, layer);
        // EFFECT_COUNT must not reach EffectField, as it is one past the last effect; it selects
        // the outline's field instead.
        QV_TextControl* field = c.effect == G::EFFECT_COUNT ? dialog->General()->OutlineWidthField()
                                                            : dialog->General()->EffectField(c.effect);
        EXPECT_STREQ(field->Value(), c.shown) << c.name;
    }
}

// Opacity follows the animated effects flag, visibility and the flips do not. With an offset of 3
// and document frame 12, opacity goes to frame 15 when the flag is on and to frame 0 when it is
// off, while the two boxes are keyed at 15 in both runs.
TEST_F(GeneralTab, EffectsAreKeyedAtTheLayerFrameOnlyWhileTheLayerAnimatesThemAndTheFlagsAlways)
{
    // Document frame 12 is layer frame 15.
    for (bool animated : { false, true }) {
        auto* layer = Add(new MeshLayer);
        layer->SetTimingOffset(3);
        layer->SetAnimatedLayerEffects(animated);
        // Visible at the start, so the click below turns it to false and the value can be told
        // from the old one.
        layer->fVisibility.SetValue(0, true);
        layer->fAlpha.SetValue(0, 1.0f);
        fDoc.SetCurFrame(12);
        EXPECT_EQ(Run(layer,
                      [&](Dialog& dialog) {
                          G* general = dialog.General();
                          Type(dialog, general->EffectField(G::EFFECT_OPACITY), "50");
                          InjectClick(dialog.Window(), general->VisibleBox());
                          InjectClick(dialog.Window(), general->FlipVBox());
                          PressOk(dialog);
                      }),
                  MSG_OK);
        // Where the typed 50 percent has to land: the layer frame if the effects are animated,
        // otherwise the single value at frame 0.
        const int32_t keyed = animated ? 15 : 0;
        EXPECT_TRUE(layer->fAlpha.HasKey(keyed)) << animated;
        EXPECT_FLOAT_EQ(layer->fAlpha.GetValue(keyed), 0.5f) << animated;
        // With the flag off, a key at 15 would make an effect change over time that the layer says
        // is constant.
        EXPECT_EQ(layer->fAlpha.HasKey(15), animated);
        EXPECT_TRUE(layer->fVisibility.HasKey(15)) << animated;
        EXPECT_FALSE(layer->fVisibility.GetValue(15)) << animated;
        EXPECT_TRUE(layer->fFlipV.HasKey(15)) << animated;
        EXPECT_TRUE(layer->fFlipV.GetValue(15)) << animated;
        // Frame 12 is the document's frame; a key there would mean that the timing offset was left
        // out.
        EXPECT_FALSE(layer->fFlipV.HasKey(12)) << animated;
    }
}

// At frame 10 the opacity lies between its keys at 0 and 20, so the value to keep belongs to no
// key. Switching the flag off has to take that value, drop the old keys and leave one key that
// gives it at frame 0.
TEST_F(GeneralTab, SwitchingAnimatedEffectsOffLeavesEachEffectChannelOneKeyOfItsValueAtTheLayerFrame)
{
    auto* layer = Add(new MeshLayer);
    layer->SetAnimatedLayerEffects(true);
    layer->fAlpha.SetValue(0, 1.0f);
    layer->fAlpha.SetValue(20, 0.0f);
    layer->fBlur.SetValue(20, Pixels(20.0f));
    layer->fOutlineWidth.SetValue(20, Pixels(4.0f));
    fDoc.SetCurFrame(10);
    // Read before the dialog runs, because OK removes the keys these values come from. Taking them
    // from the channel also keeps the test free of any assumption about how it interpolates.
    const float alpha = layer->fAlpha.GetValue(10);
    const float blur = layer->fBlur.GetValue(10);
    EXPECT_EQ(Run(layer,
                  [&](Dialog& dialog) {
                      InjectClick(dialog.Window(), dialog.General()->FlagBox(G::FLAG_ANIMATED_EFFECTS));
                      PressOk(dialog);
                  }),
              MSG_OK);
    EXPECT_FALSE(layer->HasAnimatedLayerEffects());
    // The casts give the list one element type, the common base, which a braced list of different
    // pointer types could not deduce. For the outline width the number of keys is checked but not
    // the value.
    for (AnimChannel* channel : { static_cast<AnimChannel*>(&layer->fAlpha), static_cast<AnimChannel*>(&layer->fBlur),
                                  static_cast<AnimChannel*>(&layer->fOutlineWidth) })
        EXPECT_EQ(channel->CountKeys(), 1);
    // Compared as the channel's own floats, not as the whole numbers shown in the fields, so a
    // value rounded by the display would fail here.
    EXPECT_FLOAT_EQ(layer->fAlpha.GetValue(0), alpha);
    EXPECT_FLOAT_EQ(layer->fBlur.GetValue(0), blur);
}

// Several cases hold a value that its field cannot show exactly: 40 pixels of outline show as 30,
// 300 pixels of blur as 256, an opacity of 0.333 as 33. If OK wrote back what the fields show,
// opening and closing the dialog would change the layer, so a field has to be written only when
// the user changed it.
TEST_F(GeneralTab, AnUntouchedOkWritesNoKeyAndLeavesTheSavedLayerAsItWas)
{
    struct Case {
        const char* name;
        // A std::function rather than a plain function pointer, because the last case captures the
        // fixture to reach its paths.
        std::function<void(KavoLayer&)> set;
    } cases[] = {
        { "outline 40 px wide",
          [](KavoLayer& layer) {
              layer.fLayerOutline.SetValue(0, true);
              layer.fOutlineWidth.SetValue(0, Pixels(40.0f));
          } },
        { "outline width 0",
          [](KavoLayer& layer) {
              layer.fLayerOutline.SetValue(0, true);
              layer.fOutlineWidth.SetValue(0, 0.0f);
          } },
        { "outline colour with alpha", [](KavoLayer& layer) { layer.fOutlineColor.SetValue(0, rgb_color { 9, 8, 7, 100 }); } },
        { "blur 300 px", [](KavoLayer& layer) { layer.fBlur.SetValue(0, Pixels(300.0f)); } },
        { "opacity 0.333", [](KavoLayer& layer) { layer.fAlpha.SetValue(0, 0.333f); } },
        { "effect keys a script set while the flag is off",
          [](KavoLayer& layer) {
              layer.fAlpha.SetValue(0, 1.0f);
              // The flag stays off while the channel has two keys. Cutting the channel down to one
              // key on every OK, and not just when the flag is switched off, would lose this one
              // at frame 30.
              layer.fAlpha.SetValue(30, 0.2f);
          } },
        { "a blend mode the menu does not list", [](KavoLayer& layer) { layer.SetBlendingMode(12); } },
        { "no blend mode", [](KavoLayer& layer) { layer.SetBlendingMode(-1); } },
        { "a name, flags and paths",
          [this](KavoLayer& layer) {
              layer.SetName("Arm");
              layer.SetEditOnly(true);
              layer.SetScaleCompensation(true);
              layer.SetHsvImage(fPicture.c_str());
              layer.SetLayerScript(fScript.c_str());
          } },
    };
    for (const Case& c : cases) {
        // The callback builds the layer and puts it into the document it is handed, so the cases
        // do not share a layer. It captures the case by reference, which holds because the case
        // table outlives the call.
        ExpectUntouchedOkKeeps(c.name, [&c](KavoDoc& doc) {
            auto* layer = new MeshLayer;
            c.set(*layer);
            doc.AddLayer(layer);
            return layer;
        });
    }
}

TEST_F(GeneralTab, OutlineOnEnablesTheWidthAndTheColourExactly)
{
    auto* layer = Add(new MeshLayer);
    std::vector<bool> widthEnabled, colourEnabled;
    EXPECT_EQ(Run(layer,
                  [&](Dialog& dialog) {
                      G* general = dialog.General();
                      // The vectors are captured by reference as they outlive the run, but general
                      // by value: it is a local of the callback, which may have returned by the
                      // time a posted copy of this lambda is called.
                      auto note = [&widthEnabled, &colourEnabled, general] {
                          widthEnabled.push_back(general->OutlineWidthField()->IsEnabled());
                          colourEnabled.push_back(general->OutlineSwatch()->IsEnabled());
                      };
                      // The first call is made directly and records the state before any click.
                      // The later ones are posted behind their clicks, so they see the result. Two
                      // clicks give off, on, off, hence false, true, false.
                      note();
                      for (int i = 0; i < 2; ++i) {
                          InjectClick(dialog.Window(), general->OutlineBox());
                          PostCall(dialog.Window(), note);
                      }
                      // Cancel is enough, since the enabling is a matter of the open dialog and
                      // nothing stored is looked at.
                      PressCancel(dialog);
                  }),
              MSG_CANCEL);
    EXPECT_EQ(widthEnabled, (std::vector<bool> { false, true, false }));
    EXPECT_EQ(colourEnabled, (std::vector<bool> { false, true, false }));
}

TEST_F(GeneralTab, EditedOutlineAndBlendModeAndFlagsReachTheLayer)
{
    auto* layer = Add(new MeshLayer);
    // Starts at a mode other than the one chosen below, so that ending at 4 proves a change.
    layer->SetBlendingMode(1);
    // New layers may take scale compensation from the preferences.
    layer->SetScaleCompensation(false);
    EXPECT_EQ(Run(layer,
                  [&](Dialog& dialog) {
                      G* general = dialog.General();
                      // The outline has to be switched on before its width is typed, because the
                      // field is disabled while the box is unchecked.
                      InjectClick(dialog.Window(), general->OutlineBox());
                      Type(dialog, general->OutlineWidthField(), "12");
                      PostCall(dialog.Window(), [general] {
                          general->OutlineSwatch()->SetValue(rgb_color { 200, 100, 50, 255 });
                          // What the menu does with a chosen item.
                          QV_Message chosen(G::kBlendModeItem + 4);
                          // The popup gets the item's message directly, so the test needs no open
                          // menu; the mode is again the distance from kBlendModeItem.
                          general->BlendModePopup()->HandleMessage(&chosen);
                      });
                      // Animated effects is left out of this list on purpose: with it off the
                      // outline's values go to frame 0, where the checks below read them. A click
                      // toggles a box, so the flags have to start unchecked to end up set.
                      for (G::Flag flag : { G::FLAG_HIDE_IN_EDIT_VIEW, G::FLAG_DONT_RENDER, G::FLAG_ROTATE_TO_FOLLOW,
                                            G::FLAG_FACE_CAMERA, G::FLAG_SCALE_COMPENSATION, G::FLAG_IMMUNE_TO_CAMERA,
                                            G::FLAG_IMMUNE_TO_DOF })
                          InjectClick(dialog.Window(), general->FlagBox(flag));
                      PressOk(dialog);
                  }),
              MSG_OK);
    EXPECT_TRUE(layer->fLayerOutline.GetValue(0));
    // Multiplied back into pixels and compared with a tolerance, since 12 divided by the height
    // need not be exact as a float.
    EXPECT_NEAR(layer->fOutlineWidth.GetValue(0) * kFrameHeight, 12.0f, 1e-4);
    EXPECT_TRUE(pickertest::Same(layer->fOutlineColor.GetValue(0).AsColorStruct(), rgb_color { 200, 100, 50, 255 }));
    EXPECT_EQ(layer->BlendingMode(), 4);
    EXPECT_TRUE(layer->IsRenderOnly() && layer->IsEditOnly() && layer->DoesRotateToFollow() && layer->DoesFaceCamera() &&
                layer->HasScaleCompensation() && layer->IsImmuneToCamera() && layer->IsImmuneToDof());
}

// One table drives both choosers. A click on an unchecked box opens the chooser, and the box stays
// checked only if the answer is a file of the right kind; a click on a checked box drops the path
// without asking. The state is read once before OK from the tab and once after it from the layer.
TEST_F(GeneralTab, TheFileChoosersKeepOnlyAFileOfTheirKindAndUncheckingForgetsIt)
{
    struct Case {
        const char* name;
        bool script;
        // The layer's path at opening; empty for none.
        std::string before;
        // Answers for the chooser; "" cancels; none: the click must not open it.
        std::vector<std::string> answers;
        bool checked;
        std::string kept;
    } cases[] = {
        { "an image", false, "", { fPicture }, true, fPicture },
        { "a text file for the image", false, "", { fText }, false, "" },
        { "the image chooser cancelled", false, "", { "" }, false, "" },
        { "the image unchecked", false, fPicture, {}, false, "" },
        { "a Lua script", true, "", { fScript }, true, fScript },
        { "a text file for the script", true, "", { fNotScript }, false, "" },
        { "the script chooser cancelled", true, "", { "" }, false, "" },
        { "the script unchecked", true, fScript, {}, false, "" },
    };
    // With the trust refused, choosing a script neither asks the user nor runs anything, so these
    // cases deal with the path alone.
    fDoc.SetScriptTrust(SCRIPT_TRUST_REFUSED);
    for (const Case& c : cases) {
        auto* layer = Add(new MeshLayer);
        (c.script ? layer->layerScript : layer->hsvImage).Set(c.before.c_str());
        // Starts afresh for each case, so the number of requests further down counts this case's
        // click and no earlier one.
        Chosen() = Chooser();
        Chosen().answers.assign(c.answers.begin(), c.answers.end());
        // Both results start at values that no case expects, so a posted read that never ran shows
        // up as a failure.
        bool checked = !c.checked;
        std::string kept = "unread";
        QV_Wnd* window = nullptr;
        EXPECT_EQ(Run(layer,
                      [&](Dialog& dialog) {
                          window = dialog.Window();
                          G* general = dialog.General();
                          QV_CheckBox* box = c.script ? general->ScriptBox() : general->HsvImageBox();
                          InjectClick(window, box);
                          PostCall(window, [&, general, box] {
                              checked = box->Value();
                              kept = (c.script ? general->ScriptPath() : general->HsvImagePath()).Buffer();
                          });
                          PressOk(dialog);
                      }),
                  MSG_OK);
        EXPECT_EQ(checked, c.checked) << c.name;
        EXPECT_EQ(kept, c.kept) << c.name;
        EXPECT_EQ((c.script ? layer->LayerScript() : layer->HsvImage()), QV_String(c.kept.c_str())) << c.name;
        // As many requests as answers: one for a click that opens the chooser, none for
        // unchecking. Fatal on a mismatch, because the code below takes the first request.
        ASSERT_EQ(Chosen().requests.size(), c.answers.size()) << c.name;
        if (c.answers.empty())
            continue;
        const Platform::FileDialogRequest& asked = Chosen().requests[0];
        EXPECT_EQ(asked.kind, Platform::FILE_DIALOG_OPEN) << c.name;
        EXPECT_EQ(asked.owner, static_cast<void*>(window)) << c.name;
        EXPECT_EQ(asked.title, c.script ? "Select Lua Script" : "Select Image") << c.name;
        ASSERT_FALSE(asked.filters.empty()) << c.name;
        EXPECT_EQ(asked.filters[0].name, c.script ? "Lua Files" : "Image Files") << c.name;
        EXPECT_EQ(asked.filters[0].pattern, c.script ? "*.lua" : ImageFileFilter.Buffer()) << c.name;
    }
}

// The toggle message carries the path itself, so the rule is tested without a chooser in between.
// A path can fail by naming a folder, by naming nothing on disk, by ending in .lua.txt or by being
// empty; the box then stays unchecked and no path is held.
TEST_F(GeneralTab, AScriptPathMustNameARegularFileWithTheLuaExtension)
{
    struct Case {
        std::string path;
        bool kept;
    } cases[] = {
        { fScript, true },
        { fScriptFolder, false },
        { fFolder.Join("missing.lua"), false },
        { fNotScript, false },
        { "", false },
    };
    fDoc.SetScriptTrust(SCRIPT_TRUST_REFUSED);
    for (const Case& c : cases) {
        auto* layer = Add(new MeshLayer);
        std::unique_ptr<LayerDlog> dialog = Filled(fDoc, layer);
        QV_Message chosen(G::kScriptToggled);
        chosen.Set("path", c.path.c_str());
        // Handled in this call, without a message loop, so the widgets can be read right after it.
        dialog->HandleMessage(&chosen);
        EXPECT_EQ(dialog->General()->ScriptBox()->Value(), c.kept) << c.path;
        EXPECT_EQ(dialog->General()->ScriptPath(), QV_String(c.kept ? c.path.c_str() : "")) << c.path;
    }
}

// Files on disk may have changed under the same path, so OK drops what the layer has loaded even
// though nothing was edited in the dialog. The paths themselves must survive.
TEST_F(GeneralTab, OkMakesTheLayerLoadItsHsvImageAndScriptAfresh)
{
    auto* layer = Add(new MeshLayer);
    // Refused, so that no script is loaded again after OK and the cleared state is still there to
    // be checked.
    fDoc.SetScriptTrust(SCRIPT_TRUST_REFUSED);
    layer->SetHsvImage(fPicture.c_str());
    layer->SetLayerScript(fScript.c_str());
    // Stands in for a loaded picture. The file holds plain text, so a width of 4 after OK could
    // come only from this old buffer.
    ASSERT_EQ(layer->hsvImageCache.Allocate(4, 4, 32), 0);
    ASSERT_EQ(layer->hsvImageCache.Width(), 4);
    layer->scriptLoaded = true;
    layer->scriptGlobalName.Set("LS_7");
    EXPECT_EQ(Run(layer, [](Dialog& dialog) { PressOk(dialog); }), MSG_OK);
    EXPECT_LE(layer->hsvImageCache.Width(), 0) << "the loaded HSV image is released";
    EXPECT_FALSE(layer->scriptLoaded);
    EXPECT_TRUE(layer->scriptGlobalName.IsEmpty());
    EXPECT_EQ(layer->LayerScript(), QV_String(fScript.c_str()));
}

// Trust belongs to the document and changes through the user's answer, not through the choice of a
// file. In the trusted case the prepared answer is no, yet the script runs, because nobody is
// asked. With the preference off the document even stays unasked, so the question is still open
// for later.
TEST_F(GeneralTab, ChoosingAScriptNeverTrustsTheDocumentAndAsksOnlyADocumentNotAskedYet)
{
    struct Case {
        const char* name;
        int32_t trust;
        bool preference;
        bool answer;
        // Expected number of questions, then the document's trust and the number of script runs
        // once OK is through.
        int asks;
        int32_t trustAfter;
        int runs;
    } cases[] = {
        { "refused", SCRIPT_TRUST_REFUSED, true, true, 0, SCRIPT_TRUST_REFUSED, 0 },
        { "not asked, answered no", SCRIPT_TRUST_UNASKED, true, false, 1, SCRIPT_TRUST_REFUSED, 0 },
        { "not asked, answered yes", SCRIPT_TRUST_UNASKED, true, true, 1, SCRIPT_TRUST_ALLOWED, 1 },
        { "trusted", SCRIPT_TRUST_ALLOWED, true, false, 0, SCRIPT_TRUST_ALLOWED, 1 },
        { "scripts off in the preferences", SCRIPT_TRUST_UNASKED, false, true, 0, SCRIPT_TRUST_UNASKED, 0 },
    };
    for (const Case& c : cases) {
        // A document for each case, as its trust is what the case starts from and changes.
        KavoDoc doc;
        doc.SetShape(640, kFrameHeight);
        doc.SetScriptTrust(c.trust);
        KavoGlobals::AllowLayerScripts = c.preference;
        auto* layer = new MeshLayer;
        doc.AddLayer(layer);
        Calls() = ScriptCalls();
        Calls().answer = c.answer;
        Chosen().answers = { fScript };
        // Minus one is a count that cannot occur, so a callback that never ran fails the checks.
        int asksAtChoice = -1;
        int runsBeforeOk = -1;
        auto* dialog = new Dialog(
            [&](Dialog& shown) {
                InjectClick(shown.Window(), shown.General()->ScriptBox());
                // Taken between the choice and OK, which separates asking at the choice from
                // running after OK. In the case answered yes this reads one question and no run,
                // and the run count reaches 1 later.
                PostCall(shown.Window(), [&] {
                    asksAtChoice = Calls().asks;
                    runsBeforeOk = Calls().runs;
                });
                PressOk(shown);
                PostSafetyEnd(shown.Window());
            },
            fWindow, &doc, layer);
        EXPECT_EQ(dialog->DoModal(), MSG_OK) << c.name;
        Drain();
        EXPECT_EQ(asksAtChoice, c.asks) << c.name << ": asked when the script is chosen";
        // The total after closing equals the count at the choice, so OK did not ask a second time.
        EXPECT_EQ(Calls().asks, c.asks) << c.name << ": and never again";
        EXPECT_EQ(runsBeforeOk, 0) << c.name << ": nothing runs before OK";
        EXPECT_EQ(doc.ScriptTrust(), c.trustAfter) << c.name;
        EXPECT_EQ(layer->LayerScript(), QV_String(fScript.c_str())) << c.name << ": the path is kept";
        EXPECT_EQ(Calls().runs, c.runs) << c.name;
    }
}
