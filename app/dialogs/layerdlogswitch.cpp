// LayerDlogSwitch: building, filling and storing the Switch tab, its data file chooser and the
// lip-sync keys drawn from a sound layer's loudness.
#include "app/dialogs/layerdlogswitch.h"

#include <algorithm>
#include <cmath>

#include "app/dialogs/layerdlog.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/core/values/qv_arraylist.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/media/qv_soundfile.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"

namespace {

// Offers a menu of lip-sync sources for a switch layer and acts on the choice only in Store. Menu
// messages reach HandleMessage, which moves the check mark and keeps the path of a chosen data
// file. Store reads the checked item back and either gives the path to the layer or passes the
// matching sound layer to GenerateLipSync, which clears the keys under the sound and writes new
// ones from LoudnessLevels. A sound layer is known only by its place in the document's list,
// carried in the item code.
constexpr int32_t kPopupWidth = 160;
constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;

using Page = LayerDlogSwitch;

// The level of each frame the sound covers, 0 .. levels - 1, from its RMS loudness over the
// frame, spread from the quietest frame to the loudest.
std::vector<int32_t> LoudnessLevels(const QV_SoundFile& sound, double fps, int32_t levels)
{
    // Two passes are needed: the scale depends on the quietest and loudest frames, which are known
    // only once the whole sound has been read.
    std::vector<float> amplitudes;
    const auto step = static_cast<float>(1.0 / fps);
    // A frame counts if it starts before the sound ends, so a partial last frame is included: 1.02
    // s at 24 fps gives 25 frames, 0 to 24. GenerateLipSync clears keys with the same test, so
    // both cover the same span.
    for (int64_t i = 0; sound.Duration() > i / fps; ++i)
        amplitudes.push_back(sound.GetRMSAmplitude(static_cast<float>(i / fps), step));
    // A reading that is no number fails the comparisons inside std::min and std::max, which then
    // keep the value so far, so it cannot spoil the range.
    float minimum = 1.0f;
    float maximum = 0.0f;
    for (float a : amplitudes) {
        minimum = std::min(minimum, a);
        maximum = std::max(maximum, a);
    }
    std::vector<int32_t> result;
    result.reserve(amplitudes.size());
    for (float a : amplitudes) {
        // Equal loudness throughout (or a reading that is no number) is the quietest level.
        float x = maximum > minimum ? (a - minimum) / (maximum - minimum) : 0.0f;
        x = x >= 0.0f ? std::min(x, 1.0f) : 0.0f;
        // With 5 levels, a quietest frame of 0.1 and a loudest of 0.5, a reading of 0.28 gives x =
        // 0.45, then 1.8, which rounds to level 2. Rounding gives the two end levels half the band
        // of a middle one.
        const auto level = static_cast<int32_t>(std::lround(x * static_cast<float>(levels - 1)));
        result.push_back(std::clamp(level, 0, levels - 1));
    }
    return result;
}

} // namespace

// Old keys are deleted before new ones are set; the other way round the deletion would take the
// new keys too. The two steps count frames differently: DeleteKey works on the switch's own
// frames, SetValue on the document's.
void LayerDlogSwitch::GenerateLipSync(KavoDoc& doc, SwitchLayer& target, AudioLayer& sound)
{
    const QV_SoundFile* samples = sound.LoadedSound();
    const double fps = doc.Fps();
    // Written as a negated test so that a frame rate that is no number is turned away along with
    // zero and negative ones; the loops below divide by it.
    if (!samples || !(fps > 0.0))
        return;
    const bool visemes = target.ContainsVisemes();
    const int64_t soundOffset = sound.TotalTimingOffset();
    // The switch's own frames that the sound covers.
    const int32_t firstKey = KavoLayer::OffsetFrame(1, static_cast<int64_t>(target.TotalTimingOffset()) - soundOffset);
    int64_t frames = 0;
    for (; samples->Duration() > frames / fps; ++frames)
        target.fSwitchKeys.DeleteKey(KavoLayer::OffsetFrame(firstKey, frames));
    const int32_t children = target.CountLayers();
    if (children <= 1)
        return;

    // At least two children remain here, so there are two levels or more and the clamp in
    // LoudnessLevels has a valid range. That clamp also keeps the index into kLevelVisemes within
    // bounds.
    const int32_t levelCount = visemes ? kLevelCount : children;
    auto name = [&](int32_t level) -> const char* {
        if (visemes)
            return kLevelVisemes[level];
        KavoLayer* child = target.Layer(level);
        return child ? child->Name() : "";
    };
    // SetValue takes document frames and adds the switch's offset itself.
    const int32_t firstFrame = KavoLayer::OffsetFrame(1, -soundOffset);
    const std::vector<int32_t> levels = LoudnessLevels(*samples, fps, levelCount);
    // No level is -1, so the first frame gets a key whatever its level. Levels 0, 0, 2, 2, 1 give
    // keys at i = 0, 2 and 4, and the closing key at 5.
    int32_t last = -1;
    int64_t i = 0;
    for (; i < static_cast<int64_t>(levels.size()); ++i) {
        if (levels[i] == last)
            continue;
        last = levels[i];
        target.SetValue(KavoLayer::OffsetFrame(firstFrame, i), name(last));
    }
    // The loop leaves i at the number of levels, which is the frame just after the sound. Without
    // visemes, level 0 is the first sub-layer.
    target.SetValue(KavoLayer::OffsetFrame(firstFrame, i), name(0));
}

LayerDlogSwitch::LayerDlogSwitch(LayerDlog& dialog)
    : LayerDlogPage(dialog)
{
    QV_LayoutView* box = AddBox(fView, "/Dialogs/LayerSettings/SwitchTab/SwitchSettings=Switch Settings");
    box->PushV(QV_View::ALIGN_LEFT, 0);
    box->AddChild(new QV_StaticText(Localize("/Dialogs/LayerSettings/SwitchTab/SelectLipSyncSource=Select audio sync source:")),
                  QV_View::ALIGN_LEFT);
    fLipSync = new QV_PopupMenu(kPopupWidth, true, kFollow);
    auto* menu = new QV_Menu("Lip-Sync");
    menu->AddItem(Localize("/Menus/LayerBlendMode/None=None"), 0, kNoLipSync, 0);
    // An empty label is a separator.
    menu->AddItem("", 0, 0, 0);
    QV_ArrayList sounds;
    if (Document())
        Document()->CountAudioLayers(sounds);
    // The codes run from 6200 to 6300, so at most 101 sound layers are listed. Going further would
    // give items that HandleMessage and Store do not recognise.
    for (int32_t i = 0; i < sounds.CountItems() && kSoundLayerItem + i <= kLastSoundLayerItem; ++i)
        menu->AddItem(static_cast<KavoLayer*>(sounds.ItemAt(i))->Name(), 0, kSoundLayerItem + i, 0);
    if (sounds.CountItems() > 0)
        menu->AddItem("", 0, 0, 0);
    menu->AddItem(Localize("/Menus/LayerBlendMode/SwitchDataFile=Switch Data File..."), 0, kSwitchDataFile, 0);
    menu->SetChecked(kNoLipSync, true);
    fLipSync->SetMenu(menu);
    box->AddChild(fLipSync, QV_View::ALIGN_LEFT);
    box->Pop();
    fInterpolate = AddCheckBox(box, "/Dialogs/LayerSettings/SwitchTab/InterpolateSubLayers=Interpolate sub-layers");
}

SwitchLayer* LayerDlogSwitch::Switch() const
{
    // Null when the page's layer is not a switch; Fill and Store both test for that.
    return dynamic_cast<SwitchLayer*>(Layer());
}

void LayerDlogSwitch::Fill()
{
    if (SwitchLayer* layer = Switch())
        fInterpolate->SetValue(layer->InterpMode());
    // With the path empty, Store leaves the layer's source file alone until a file is chosen after
    // this fill.
    fDataPath = "";
}

void LayerDlogSwitch::Store()
{
    SwitchLayer* layer = Switch();
    if (!layer)
        return;
    const int32_t chosen = fLipSync->Menu()->FirstCheckedMsg();
    if (chosen == kSwitchDataFile && !fDataPath.IsEmpty()) {
        layer->SetSourceFile(fDataPath.Buffer());
    } else if (chosen >= kSoundLayerItem && chosen <= kLastSoundLayerItem && Document()) {
        // Listed afresh: the menu's list may be out of date by now.
        QV_ArrayList sounds;
        Document()->CountAudioLayers(sounds);
        // The code gives the place in the list: 6203 is index 3. If the fresh list is shorter, or
        // the entry is not an audio layer, no keys are generated.
        const int32_t index = chosen - kSoundLayerItem;
        auto* sound = index < sounds.CountItems()
                          ? dynamic_cast<AudioLayer*>(static_cast<KavoLayer*>(sounds.ItemAt(index)))
                          : nullptr;
        if (sound)
            GenerateLipSync(*Document(), *layer, *sound);
    }
    layer->SetInterpMode(fInterpolate->Value());
}

void LayerDlogSwitch::CheckOnly(int32_t item)
{
    QV_Menu* menu = fLipSync->Menu();
    // Store looks only at the first checked item, so the earlier mark must go before the new one
    // is set.
    menu->UncheckAll();
    menu->SetChecked(item, true);
    fLipSync->Redraw(true);
}

bool LayerDlogSwitch::HandleMessage(QV_Message* message)
{
    const int32_t what = message->fWhat;
    // This code serves twice: for the menu item itself and for a message that brings the chosen
    // path.
    if (what == kSwitchDataFile) {
        DataFileChosen(message);
        return true;
    }
    if (what == kNoLipSync) {
        fDataPath = "";
        CheckOnly(kNoLipSync);
        return true;
    }
    if (what >= kSoundLayerItem && what <= kLastSoundLayerItem) {
        CheckOnly(what);
        return true;
    }
    return false;
}

void LayerDlogSwitch::DataFileChosen(QV_Message* message)
{
    QV_String path;
    // A message with a path settles the choice. One without it is the menu item, which opens the
    // chooser under the same code. Until a path arrives the menu stands at None, so Store ignores
    // any path kept from before.
    if (message->GetStringCopy("path", path)) {
        fDataPath = path;
        CheckOnly(kSwitchDataFile);
        return;
    }
    // Checked only once a file has been chosen.
    CheckOnly(kNoLipSync);
    fDialog.ChooseFile(kSwitchDataFile, Localize("/Dialogs/LayerSettings/SelectSwitchData=Select Data"),
                       "Switch Data Files", "*.dat;*.txt");
}
