// ProjDlog: the project settings of a document (frame size, rate and range, background, layer
// sorting, the extra SWF frame), with size presets and the project defaults for new documents.
#pragma once

#include <array>
#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/gui/dialogs/qv_dialog.h"

class KavoDoc;
class QV_CheckBox;
class QV_ColorSwatch;
class QV_PopupMenu;
class QV_TextControl;
class QV_Wnd;

// The document changes only on OK and records no undo level; "Save As Defaults" and "Restore
// Defaults" change the project preferences at once, and Cancel does not take that back.
class ProjDlog : public QV_Dialog {
public:
    struct Preset {
        const char* label;
        int32_t width;
        int32_t height;
    };
    static constexpr int32_t kPresetCount = 8;
    // Item i of the presets menu sends kPresetMessage + i; item 0 is "Custom".
    static constexpr int32_t kPresetMessage = 4301;
    static constexpr int32_t kWidthChanged = 4320;
    static constexpr int32_t kHeightChanged = 4321;
    static constexpr int32_t kBackgroundChanged = 4322;
    static constexpr int32_t kDepthSortToggled = 4325;
    static constexpr int32_t kSaveDefaults = 4327;
    static constexpr int32_t kRestoreDefaults = 4328;
    static constexpr int32_t kMinSide = 8;
    static constexpr int32_t kMaxSide = 8192;
    static constexpr int32_t kMaxFrame = 1000000;
    static constexpr float kMinFps = 1.0f;
    static constexpr float kMaxFps = 120.0f;

    static const std::array<Preset, kPresetCount>& Presets();
    // The first preset of that size; 0 (Custom) when none is.
    static int32_t MatchingPreset(int32_t width, int32_t height);

    // Neither is owned.
    ProjDlog(KavoDoc* document, QV_Wnd* owner);

    void HandleMessage(QV_Message* message) override;
    // false: the document's settings into the fields, the width focused; true: the fields into
    // the document, which is marked changed.
    void UpdateWidgets(bool toValues) override;
    // A typed value out of range is replaced by the nearest bound and the answer is false;
    // values left as loaded pass unchanged.
    bool OnValidate() override;

    QV_PopupMenu* PresetsPopup() const { return fPresets; }
    QV_CheckBox* ConstrainBox() const { return fConstrain; }
    QV_TextControl* WidthField() const { return fWidth; }
    QV_TextControl* HeightField() const { return fHeight; }
    QV_TextControl* FpsField() const { return fFps; }
    QV_TextControl* StartField() const { return fStart; }
    QV_TextControl* EndField() const { return fEnd; }
    QV_ColorSwatch* BackgroundSwatch() const { return fBackground; }
    QV_CheckBox* DepthSortBox() const { return fDepthSort; }
    QV_CheckBox* DistanceSortBox() const { return fDistanceSort; }
    QV_CheckBox* ExtraSwfBox() const { return fExtraSwf; }
    float AspectRatio() const { return fAspect; }

private:
    enum LoadedField { kWidth, kHeight, kFps, kStart, kEnd, kLoadedCount };

    void CheckMatchingPreset();
    void SizeChanged(bool widthTyped);
    void SaveDefaults();
    void RestoreDefaults();
    // Whether the field's text differs from what loading put there.
    bool Typed(LoadedField field, QV_TextControl* control) const;
    void NoteLoaded();

    KavoDoc* fDocument;
    QV_PopupMenu* fPresets = nullptr;
    QV_CheckBox* fConstrain = nullptr;
    QV_TextControl* fWidth = nullptr;
    QV_TextControl* fHeight = nullptr;
    QV_TextControl* fFps = nullptr;
    QV_TextControl* fStart = nullptr;
    QV_TextControl* fEnd = nullptr;
    QV_ColorSwatch* fBackground = nullptr;
    QV_CheckBox* fDepthSort = nullptr;
    QV_CheckBox* fDistanceSort = nullptr;
    QV_CheckBox* fExtraSwf = nullptr;
    // Width divided by height, kept while the box constrains the proportions.
    float fAspect = 1.0f;
    // The texts loading wrote, against which typed values are told apart.
    std::array<QV_String, kLoadedCount> fLoaded;
};
