// LayerDlogSwitch: the Switch tab of the layer settings dialog: interpolation, a switch data
// file, and switch keys generated from the loudness of a sound layer.
#pragma once

#include <cstdint>

#include "app/dialogs/layerdlogpage.h"
#include "framework/core/streams/qv_path.h"

class AudioLayer;
class QV_PopupMenu;
class SwitchLayer;

// The lip-sync menu's choice acts only on OK: a data file replaces the keys, a sound layer
// keys the switch by its loudness.
class LayerDlogSwitch : public LayerDlogPage {
public:
    static constexpr int32_t kSwitchDataFile = 6140;
    static constexpr int32_t kNoLipSync = 6141;
    // Item i of the sound layers sends kSoundLayerItem + i.
    static constexpr int32_t kSoundLayerItem = 6200;
    static constexpr int32_t kLastSoundLayerItem = 6300;

    // The viseme names by loudness level, quiet to loud.
    static constexpr int32_t kLevelCount = 5;
    static constexpr const char* kLevelVisemes[kLevelCount] = { "rest", "etc", "E", "L", "AI" };

    // Keys the switch by the sound's loudness, one frame per frame of the document: the keys on
    // the frames the sound covers go first, then a key wherever the level changes and one at
    // rest on the frame after the sound. Loudness maps to the visemes when the switch holds them
    // all, else evenly to its sub-layers in order. Nothing happens without a loaded sound or a
    // frame rate; a switch with one sub-layer only loses the keys in the span.
    static void GenerateLipSync(KavoDoc& doc, SwitchLayer& target, AudioLayer& sound);

    explicit LayerDlogSwitch(LayerDlog& dialog);

    void Fill() override;
    void Store() override;
    // 6140, 6141 and the sound layer items.
    bool HandleMessage(QV_Message* message) override;

    QV_PopupMenu* LipSyncPopup() const { return fLipSync; }
    QV_CheckBox* InterpolateBox() const { return fInterpolate; }
    const QV_Path& DataPath() const { return fDataPath; }

private:
    SwitchLayer* Switch() const;
    void DataFileChosen(QV_Message* message);
    void CheckOnly(int32_t item);

    QV_PopupMenu* fLipSync = nullptr;
    QV_CheckBox* fInterpolate = nullptr;
    QV_Path fDataPath;
};
