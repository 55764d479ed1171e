// The Switch tab of the Layer Settings dialog: interpolation, the lip-sync menu, the switch
// data file chooser, and the keys generated from a sound layer's loudness.
#include "tests/app/dialogs/layerdlogtestsupport.h"

#include "app/dialogs/layerdlogswitch.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/support/sound_fixtures.h"

#include <map>
#include <string>
#include <vector>

using namespace layerdlogtest;

namespace {

using S = LayerDlogSwitch;
using Keys = std::map<int32_t, std::string>;

// Samples per second of both sound files. They are mono, so kRate samples last one second, or 24
// frames at the rate SetUp gives the document.
constexpr int kRate = 44100;
// 44100 / 24 samples per frame at 24 frames per second.
constexpr double kSamplesPerFrame = 1837.5;

// Every key of the switch, by frame.
Keys KeysOf(SwitchLayer& layer)
{
    // A key's frame is looked up by index and its text by that frame. The whole channel ends up in
    // one map, so a comparison fails on a stray or missing key as well as on a wrong value. A
    // fresh switch reads as { 0, "" }.
    Keys keys;
    AnimString& channel = layer.SwitchValues();
    for (int32_t i = 0; i < channel.CountKeys(); ++i) {
        const int32_t frame = channel.GetKeyWhen(i);
        keys[frame] = channel.GetValue(frame).Buffer();
    }
    return keys;
}

// Fixture for the Switch tab. SetUp writes two sound files whose key frames can be worked out by
// hand. The helpers add switch and sound layers to the shared document, and the tests then either
// run the dialog or call GenerateLipSync directly.
class SwitchTab : public LayerSettingsTest {
protected:
    void SetUp() override
    {
        LayerSettingsTest::SetUp();
        fDoc.SetFps(24.0f);
        // Two seconds stepping through five loudness levels, ten frames each (the last eight
        // frames loudest); the steps fall on frame boundaries.
        fSteps = fFolder.Join("steps.wav");
        std::vector<float> samples(2 * kRate);
        for (size_t i = 0; i < samples.size(); ++i) {
            // The division is done in double because a frame is not a whole number of samples.
            // Sample 18375 gives exactly 10, the first sample of the second level, and the last
            // sample, 88199, still falls in frame 47.
            const int frame = static_cast<int>(static_cast<double>(i) / kSamplesPerFrame);
            // The levels are 0, 0.25, 0.5, 0.75 and 1. Frames 40 to 47 give 4 by division alone,
            // and the cap keeps the sample from ever exceeding 1.
            samples[i] = 0.25f * static_cast<float>(std::min(frame / 10, 4));
        }
        ASSERT_TRUE(test::WriteSoundFile(fSteps, kRate, 1, samples));
        fFlat = fFolder.Join("flat.wav");
        ASSERT_TRUE(test::WriteSoundFile(fFlat, kRate, 1, std::vector<float>(kRate, 0.5f)));
    }

    SwitchLayer* AddSwitch(std::vector<const char*> children)
    {
        auto* layer = Add(new SwitchLayer);
        for (const char* name : children) {
            auto* child = new MeshLayer;
            child->SetName(name);
            layer->AddLayer(child);
        }
        // The sub-layers join a switch that is already in the document, so the layer list is
        // rebuilt once they are all in place.
        fDoc.RebuildLayerList();
        return layer;
    }
    SwitchLayer* AddVisemeSwitch()
    {
        return AddSwitch(std::vector<const char*>(std::begin(SwitchLayer::kVisemes), std::end(SwitchLayer::kVisemes)));
    }
    AudioLayer* AddSound(const std::string& path, const char* name = "voice")
    {
        auto* layer = Add(new AudioLayer);
        layer->SetName(name);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. A file that fails to load is reported here, and the test goes on with
        // the layer.
        EXPECT_EQ(layer->SetAudioFile(path.c_str(), false), 0);
        return layer;
    }
    // The cast is unchecked, so pass a dialog opened for a switch layer.
    static S* Page(Dialog& dialog) { return static_cast<S*>(dialog.Page(LayerDlog::TAB_SWITCH)); }

    std::string fSteps, fFlat;
};

} // namespace

TEST_F(SwitchTab, TheLipSyncMenuListsNoneTheSoundLayersAndTheDataFileWithNoneChecked)
{
    SwitchLayer* layer = AddSwitch({ "a", "b" });
    layer->SetInterpMode(true);
    {
        // This dialog lives in its own scope and is gone before the sound layers are added. The
        // second dialog therefore builds its menu from the changed document. Neither is run
        // modally; UpdateWidgets alone fills the widgets.
        LayerDlog dialog(nullptr, &fDoc, layer);
        dialog.UpdateWidgets(false);
        auto* page = static_cast<S*>(dialog.Page(LayerDlog::TAB_SWITCH));
        EXPECT_TRUE(page->InterpolateBox()->Value());
        QV_Menu* menu = page->LipSyncPopup()->Menu();
        EXPECT_EQ(menu->Title(), QV_String("Lip-Sync"));
        ASSERT_EQ(menu->CountItems(), 3) << "without sound layers there is no second separator";
        EXPECT_EQ(menu->CodeAt(0), S::kNoLipSync);
        EXPECT_EQ(menu->LabelAt(1), QV_String(""));
        EXPECT_EQ(menu->CodeAt(2), S::kSwitchDataFile);
        EXPECT_EQ(menu->LabelAt(2), QV_String("Switch Data File..."));
        EXPECT_EQ(menu->FirstCheckedMsg(), S::kNoLipSync);
    }
    AddSound(fSteps, "voice");
    AddSound(fFlat, "hum");
    LayerDlog dialog(nullptr, &fDoc, layer);
    dialog.UpdateWidgets(false);
    QV_Menu* menu = static_cast<S*>(dialog.Page(LayerDlog::TAB_SWITCH))->LipSyncPopup()->Menu();
    ASSERT_EQ(menu->CountItems(), 6);
    // Separators have code 0 and an empty label. The sound layers take consecutive codes from 6200
    // in the order they were added, so "hum", the second, is 6201.
    const std::vector<std::pair<int32_t, std::string>> items = {
        { S::kNoLipSync, "None" }, { 0, "" }, { 6200, "voice" }, { 6201, "hum" }, { 0, "" },
        { S::kSwitchDataFile, "Switch Data File..." },
    };
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(menu->CodeAt(i), items[i].first) << "item " << i;
        EXPECT_EQ(menu->LabelAt(i), QV_String(items[i].second.c_str())) << "item " << i;
    }
    EXPECT_EQ(menu->FirstCheckedMsg(), S::kNoLipSync);
}

TEST_F(SwitchTab, TheDataFileIsChosenThenLoadedOnOkAndNoneForgetsIt)
{
    const std::string data = fFolder.Join("mouth.dat");
    test::WriteFile(data, "KavoSwitch1\n3 b\n9 a\n");
    struct Case {
        const char* name;
        // The chooser's answer; "" cancels.
        std::string answer;
        bool thenNone;
        bool interpolate;
        int32_t checked;
        bool loaded;
    } cases[] = {
        { "a chosen file", data, false, true, S::kSwitchDataFile, true },
        { "None after a chosen file", data, true, false, S::kNoLipSync, false },
        { "the chooser cancelled", "", false, false, S::kNoLipSync, false },
    };
    for (const Case& c : cases) {
        SwitchLayer* layer = AddSwitch({ "a", "b" });
        const Keys before = KeysOf(*layer);
        // The chooser's record outlives a case, so it is reset here; otherwise the check for
        // exactly one request would count those of earlier cases. The cancelled case also expects
        // one request, since the chooser is shown before it is refused.
        Chosen() = Chooser();
        Chosen().answers = { c.answer };
        int32_t checked = 0;
        // Neither expected path is "unread", so the test fails if the posted call that reads the
        // page never runs.
        std::string path = "unread";
        EXPECT_EQ(Run(layer,
                      [&](Dialog& dialog) {
                          ShowTab(dialog, LayerDlog::TAB_SWITCH);
                          S* page = Page(dialog);
                          Send(dialog, S::kSwitchDataFile);
                          if (c.thenNone)
                              Send(dialog, S::kNoLipSync);
                          // Reading through a posted call puts it behind the messages sent above,
                          // so it sees the menu and path they leave while the dialog is still
                          // open.
                          PostCall(dialog.Window(), [page, &checked, &path] {
                              checked = page->LipSyncPopup()->Menu()->FirstCheckedMsg();
                              path = page->DataPath().Buffer();
                          });
                          if (c.interpolate)
                              InjectClick(dialog.Window(), page->InterpolateBox());
                          PressOk(dialog);
                      }),
                  MSG_OK)
            << c.name;
        ASSERT_EQ(Chosen().requests.size(), 1u) << c.name;
        EXPECT_EQ(Chosen().requests[0].title, "Select Data");
        ASSERT_FALSE(Chosen().requests[0].filters.empty());
        EXPECT_EQ(Chosen().requests[0].filters[0].name, "Switch Data Files");
        EXPECT_EQ(Chosen().requests[0].filters[0].pattern, "*.dat;*.txt");
        EXPECT_EQ(checked, c.checked) << c.name;
        EXPECT_EQ(path, c.checked == S::kSwitchDataFile ? data : "") << c.name;
        // Loading is checked after OK. The two keys of the file join the empty key at frame 0.
        // When the choice was withdrawn or cancelled, the keys must equal those taken before the
        // dialog opened.
        if (c.loaded)
            EXPECT_EQ(KeysOf(*layer), (Keys { { 0, "" }, { 3, "b" }, { 9, "a" } })) << c.name;
        else
            EXPECT_EQ(KeysOf(*layer), before) << c.name;
        EXPECT_EQ(layer->InterpMode(), c.interpolate) << c.name;
    }
}

TEST_F(SwitchTab, LipSyncClearsTheSoundsSpanThenKeysEachChangeOfLevelAndRestsAfterIt)
{
    struct Case {
        const char* name;
        int32_t switchOffset;
        int32_t soundOffset;
        // Where the switch's own frames start: its offset less the sound's, plus one.
        int32_t first;
    } cases[] = {
        { "no offsets", 0, 0, 1 },
        { "both layers offset", 3, 1, 3 },
        { "the switch later than the sound", 10, 4, 7 },
    };
    // For the last case, first is 10 - 4 + 1 = 7, so the sound covers frames 7 to 54. The keys set
    // at 11 and 54 must go, while those at 6 and 67 lie outside and must stay.
    for (const Case& c : cases) {
        SwitchLayer* layer = AddVisemeSwitch();
        AudioLayer* sound = AddSound(fSteps);
        layer->SetTimingOffset(c.switchOffset);
        sound->SetTimingOffset(c.soundOffset);
        // Keys before, inside and after the 48 frames the sound covers.
        for (int32_t frame : { c.first - 1, c.first + 4, c.first + 47, c.first + 60 })
            layer->fSwitchKeys.SetValue(frame, "MBP");
        // Taken after the extra keys are set, so the survivors are already in it. With no offsets,
        // first - 1 is frame 0, where "MBP" replaces the empty starting key and must also survive.
        Keys expected = KeysOf(*layer);
        expected.erase(c.first + 4);
        expected.erase(c.first + 47);
        const char* levels[] = { "rest", "etc", "E", "L", "AI" };
        for (int32_t level = 0; level < 5; ++level)
            expected[c.first + 10 * level] = levels[level];
        // The sound's last frame is first + 47, so the closing rest key sits on the first frame
        // after it and ends the loudest level.
        expected[c.first + 48] = "rest";

        S::GenerateLipSync(fDoc, *layer, *sound);
        EXPECT_EQ(KeysOf(*layer), expected) << c.name;
    }
}

TEST_F(SwitchTab, LipSyncWithoutVisemesSpreadsTheLevelsOverTheSubLayersInOrder)
{
    // With two sub-layers the step at frame 11 stays on the first one and gets no key. The next
    // key comes at 21, where level 0.5 begins, and the key at 49 returns to the first after 48
    // frames.
    SwitchLayer* two = AddSwitch({ "open", "closed" });
    AudioLayer* sound = AddSound(fSteps);
    S::GenerateLipSync(fDoc, *two, *sound);
    const std::string first = two->Layer(0)->Name();
    const std::string second = two->Layer(1)->Name();
    // Levels 0 and 0.25 fall to the first, 0.5 and above to the second.
    EXPECT_EQ(KeysOf(*two), (Keys { { 0, "" }, { 1, first }, { 21, second }, { 49, first } }));

    // Five plain sub-layers: one key per level step.
    SwitchLayer* five = AddSwitch({ "p", "q", "r", "s", "t" });
    S::GenerateLipSync(fDoc, *five, *sound);
    Keys expected { { 0, "" }, { 49, five->Layer(0)->Name() } };
    for (int32_t level = 0; level < 5; ++level)
        expected[1 + 10 * level] = five->Layer(level)->Name();
    EXPECT_EQ(KeysOf(*five), expected);
}

TEST_F(SwitchTab, LipSyncEdgeCasesClearOnlyOrGenerateNothing)
{
    struct Case {
        const char* name;
        std::vector<const char*> children;
        // Null: a sound layer without loaded samples.
        const std::string* sound;
        Keys expected;
    } cases[] = {
        { "one sub-layer", { "only" }, &fSteps, { { 0, "" }, { 60, "MBP" } } },
        { "no loaded sound", { "a", "b" }, nullptr, { { 0, "" }, { 5, "MBP" }, { 60, "MBP" } } },
        { "equal loudness throughout", { "a", "b" }, &fFlat, {} },
    };
    for (const Case& c : cases) {
        SwitchLayer* layer = AddSwitch(c.children);
        layer->fSwitchKeys.SetValue(5, "MBP");
        layer->fSwitchKeys.SetValue(60, "MBP");
        AudioLayer* sound = c.sound ? AddSound(*c.sound) : Add(new AudioLayer);
        S::GenerateLipSync(fDoc, *layer, *sound);
        Keys expected = c.expected;
        if (expected.empty()) {
            // One second of sound: every frame at level 0, then the rest key after it.
            const std::string first = layer->Layer(0)->Name();
            // A steady 0.5 selects the first sub-layer here, although 0.5 in the stepped file
            // reaches the second of two. The level thus depends on the rest of the sound. The key
            // at 25 is written even though it repeats the value at 1.
            expected = { { 0, "" }, { 1, first }, { 25, first }, { 60, "MBP" } };
        }
        EXPECT_EQ(KeysOf(*layer), expected) << c.name;
    }
}

TEST_F(SwitchTab, ChoosingASoundLayerInTheMenuKeysTheSwitchOnOk)
{
    SwitchLayer* layer = AddVisemeSwitch();
    AddSound(fFlat, "hum");
    AddSound(fSteps, "voice");
    EXPECT_EQ(Run(layer,
                  [&](Dialog& dialog) {
                      // Item codes count sound layers from zero, so + 1 means "voice". Its loudest
                      // level starts at frame 1 + 4 * 10 = 41, which the 24 frames of "hum" never
                      // reach.
                      Send(dialog, S::kSoundLayerItem + 1);
                      PressOk(dialog);
                  }),
              MSG_OK);
    const Keys keys = KeysOf(*layer);
    EXPECT_EQ(keys.count(41), 1u) << "keyed from the second sound layer, the stepped one";
    EXPECT_EQ(keys.at(41), "AI");
    EXPECT_EQ(fDoc.fUndoLevel, 1);
    fDoc.Undo();
    // The layer is fetched from the document again, so the check does not depend on the old
    // pointer surviving the undo.
    auto* undone = dynamic_cast<SwitchLayer*>(fDoc.Layer(0));
    ASSERT_NE(undone, nullptr);
    EXPECT_EQ(KeysOf(*undone), (Keys { { 0, "" } })) << "one undo step takes the generated keys back";
}

TEST_F(SwitchTab, AnUntouchedOkLeavesTheSavedLayerAsItWas)
{
    SwitchLayer* layer = AddSwitch({ "a", "b" });
    // The key and the interpolation flag give the dialog something to lose, and the sound layer
    // gives the menu an entry that must not be applied unless chosen.
    layer->fSwitchKeys.SetValue(4, "b");
    layer->SetInterpMode(true);
    AddSound(fSteps);
    const std::string before = dialogtest::SavedText(fDoc);
    EXPECT_EQ(RunUntouched(layer), MSG_OK);
    EXPECT_EQ(dialogtest::SavedText(fDoc), before);
}
