// CharacterWizardDialog: the modal Character Wizard, which edits one character record through
// five tabs, presets and part documents, previews it live and builds it into the document.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/charwizard/characterparams.h"
#include "app/charwizard/characterpartlist.h"
#include "app/charwizard/characterpresets.h"
#include "framework/core/application/qv_stopwatch.h"
#include "framework/core/streams/qv_path.h"
#include "framework/gui/dialogs/qv_dialog.h"

class LayerPreview;
class QV_CheckBox;
class QV_ColorSwatch;
class QV_DynamicText;
class QV_LayoutView;
class QV_PopupMenu;
class QV_Slider;
class QV_TabView;
class QV_TextControl;
class QV_View;

// The preview is built into a document of the dialog's own; OK builds the character into the
// user's document as one step that can be undone. Every run starts from the Man preset; the
// user presets and the default stroke width outlive the dialog.
class CharacterWizardDialog : public QV_Dialog {
public:
    // Message numbers.
    static constexpr int32_t kReadValues = 9801;
    static constexpr int32_t kAddPreset = 9802;
    static constexpr int32_t kDeletePreset = 9803;
    static constexpr int32_t kWalkChanged = 9804;
    static constexpr int32_t kSetDefaultWidth = 9805;
    static constexpr int32_t kPresetMan = 9810;
    static constexpr int32_t kPresetMannequin = 9816;
    static constexpr int32_t kRandomize = 9817;
    static constexpr int32_t kShowView = 9820;
    // A part popup's first item; item n is 9841 + n. Clothing types are 9841 (short) and 9842.
    static constexpr int32_t kNoPart = 9840;
    static constexpr int32_t kLastPopupItem = 9891;
    static constexpr int32_t kFirstUserPreset = 9900;
    static constexpr int32_t kLastUserPreset = 9999;
    static constexpr int32_t kTick = -1004;
    // Tab indices.
    static constexpr int32_t kBodyTab = 0;
    static constexpr int32_t kFaceTab = 1;
    static constexpr int32_t kMovementTab = 2;
    static constexpr int32_t kPreviewEndFrame = 32768;
    static constexpr int32_t kPopupWidth = 128;

    // The seven kinds of part document, in the order of their popups.
    enum PartKind { PART_HANDS, PART_FEET, PART_HEADS, PART_EYES, PART_MOUTHS, PART_NOSES, PART_HEAD_PROPS, PART_KINDS };

    // The document is the user's (not owned); parentWindow owns the dialog's window.
    CharacterWizardDialog(KavoDoc* document, QV_Wnd* parentWindow);
    ~CharacterWizardDialog() override;

    void HandleMessage(QV_Message* message) override;
    // Starts the preview timer on the dialog's window.
    void Attach() override;
    void Detach() override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    // false: the record into the widgets; true: the widgets into the record and the final build.
    void UpdateWidgets(bool toValues) override;
    // The stroke width lies within 0 .. 255.
    bool OnValidate() override;

    // The popup of a part kind: its first item, then one item per document file of the folder.
    QV_PopupMenu* BuildPartMenu(const char* firstItem, const char* folderName, CharacterPartList& list);
    // The document read now when it has not been; null when it cannot be read.
    static KavoDoc* LoadPartDoc(CharacterPartList& list, int32_t index);
    // The last document of that file name, else the first of the list; null for an empty list.
    static KavoDoc* FindPartDoc(const char* fileName, CharacterPartList& list);
    // The document the popup's checked item names; null for the first item or none checked.
    static KavoDoc* SelectedPartDoc(CharacterPartList& list, QV_PopupMenu* popup);
    // Checks the document's item (the first item for null); a document of another list changes
    // nothing.
    static void ShowPartDoc(CharacterPartList& list, KavoDoc* document, QV_PopupMenu* popup);
    // A random document of the list, never the first item; null for an empty list.
    static KavoDoc* RandomPartDoc(CharacterPartList& list);

    // The view of the slider's position: the layer mirrored from position 5 on, and with five
    // or more children the switch showing that position's child, named on the label.
    void ShowView(KavoLayer* layer);
    void RebuildPreview();
    void BuildPresetsMenu();

    // What tests and the window read.
    CharacterParams& Record() { return fRecord; }
    KavoDoc* PreviewDocument() const { return fPreviewDoc.get(); }
    const QV_Path& PresetsFolder() const { return fPresetsFolder; }
    CharacterPresetStore& Presets() { return fPresets; }
    CharacterPartList& PartList(int32_t kind) { return *fPartLists[kind]; }
    QV_PopupMenu* PartPopup(int32_t kind) const { return fPartPopups[kind]; }
    QV_PopupMenu* PresetsPopup() const { return fPresetsPopup; }
    QV_PopupMenu* PantsPopup() const { return fPantsPopup; }
    QV_PopupMenu* ShirtPopup() const { return fShirtPopup; }
    // The slider of a record field; null for a field without one.
    QV_Slider* SliderOf(CharacterRange CharacterParams::*field) const;
    QV_Slider* ViewSlider() const { return fViewSlider; }
    QV_DynamicText* ViewLabel() const { return fViewLabel; }
    QV_CheckBox* AllViewsBox() const { return fAllViews; }
    QV_CheckBox* WalkBox() const { return fWalkBox; }
    QV_CheckBox* RandomizeWidthBox() const { return fRandomizeWidth; }
    QV_CheckBox* ScaleCompensationBox() const { return fScaleCompensation; }
    QV_ColorSwatch* Swatch(int32_t index) const { return fSwatches[index]; }
    QV_TextControl* StrokeWidthField() const { return fStrokeWidth; }
    QV_TabView* Tabs() const { return fTabs; }
    LayerPreview* Preview() const { return fPreview; }
    // The preview timer's period: half a frame of the preview document.
    float TimerPeriod() const;
    // The document's layer that OK inserted; null before.
    KavoLayer* Inserted() const { return fInserted; }

    // The swatches, in the order the values are read.
    enum { SWATCH_PANTS, SWATCH_SHIRT, SWATCH_SKIN, SWATCH_HAIR, SWATCH_LINE, SWATCHES };

private:
    struct ParamSlider {
        CharacterRange CharacterParams::*field;
        QV_Slider* slider;
    };

    QV_Slider* MakeParamSlider(CharacterRange CharacterParams::*field);
    QV_View* BuildBodyTab();
    QV_View* BuildFaceTab();
    QV_View* BuildMovementTab();
    QV_View* BuildClothingTab();
    QV_View* BuildStyleTab();
    QV_PopupMenu* MakeTypePopup(const char* menuName);
    QV_ColorSwatch* MakeSwatch(int32_t index);

    void ReadValues();
    void ReadPopups();
    void ApplyBuiltInPreset(int32_t what);
    void ApplyUserPreset(int32_t index);
    void ApplyPresetEnabling();
    void AddUserPreset();
    void DeleteUserPreset();
    void RandomizeCharacter();
    void TimerTick();
    void FinalBuild();
    void EnableSlider(CharacterRange CharacterParams::*field, bool enabled);
    void EnableWalkSliders();
    void EnableHeadShapeSliders();
    int32_t ViewPosition() const;
    // The preview frame on the Movement tab: the stopwatch's time at the preview's frame rate,
    // round the end frame, from 1.
    int32_t WalkFrame();
    KavoDoc*& RecordDoc(int32_t kind);
    QV_Wnd* AlertOwner() const;

    KavoDoc* fDocument;
    std::unique_ptr<KavoDoc> fPreviewDoc;
    QV_Path fPresetsFolder;
    CharacterPresetStore fPresets;
    CharacterParams fRecord;
    bool fMouseHeld = false;
    bool fRebuildPending = false;
    int32_t fShownTab = 0;
    QV_StopWatch fStopWatch;
    int32_t fTimer = 0;
    KavoLayer* fInserted = nullptr;

    std::unique_ptr<CharacterPartList> fPartLists[PART_KINDS];
    // Views of the dialog.
    QV_PopupMenu* fPartPopups[PART_KINDS] = {};
    std::vector<ParamSlider> fSliders;
    QV_PopupMenu* fPresetsPopup = nullptr;
    QV_PopupMenu* fPantsPopup = nullptr;
    QV_PopupMenu* fShirtPopup = nullptr;
    QV_TabView* fTabs = nullptr;
    LayerPreview* fPreview = nullptr;
    QV_Slider* fViewSlider = nullptr;
    QV_CheckBox* fAllViews = nullptr;
    QV_DynamicText* fViewLabel = nullptr;
    QV_CheckBox* fWalkBox = nullptr;
    QV_ColorSwatch* fSwatches[SWATCHES] = {};
    QV_TextControl* fStrokeWidth = nullptr;
    QV_CheckBox* fRandomizeWidth = nullptr;
    QV_CheckBox* fScaleCompensation = nullptr;
};
