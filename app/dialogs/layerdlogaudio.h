// LayerDlogAudio: the Audio tab of the layer settings dialog: the sound file, the level and
// spatial positioning; an image layer whose movie brought sound shows it without the file.
#pragma once

#include <cstdint>

#include "app/dialogs/layerdlogpage.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/text/qv_string.h"

class AudioLayer;
class QV_Button;

// The chosen file reaches the layer on OK, unless the document already holds too many sound
// layers; the level is keyed at the layer frame only when it was changed.
class LayerDlogAudio : public LayerDlogPage {
public:
    static constexpr int32_t kSourceAudio = 6180;
    // The sound layers a document may hold before another file is refused.
    static constexpr int32_t kMostSoundLayers = 2;

    explicit LayerDlogAudio(LayerDlog& dialog);

    void Fill() override;
    void Store() override;
    bool Validate() override;
    // 6180.
    bool HandleMessage(QV_Message* message) override;

    // Null for an image layer, whose sound is its movie's.
    QV_Button* SourceButton() const { return fSource; }
    QV_TextControl* LevelField() const { return fLevel; }
    QV_CheckBox* SpatialBox() const { return fSpatial; }
    const QV_Path& AudioPath() const { return fPath; }

private:
    AudioLayer* Sound() const;
    // The level's text differs from the one filling showed.
    bool LevelTyped();

    QV_Button* fSource = nullptr;
    QV_TextControl* fLevel = nullptr;
    QV_CheckBox* fSpatial = nullptr;
    QV_Path fPath;
    QV_String fShownLevel;
};
