// PoseBlendDlog: the Blend Morphs dialog, which keys every channel of the current layer as a
// weighted blend of its one-frame actions (morphs) at the document's current frame.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/text/qv_string.h"
#include "framework/gui/dialogs/qv_dialog.h"

class KavoDoc;
class KavoLayer;
class QV_CheckBox;
class QV_Slider;
class QV_Wnd;

// Each slider move previews the blend: applied, shown at once (1001) and undone, so the
// document keeps its state until OK applies it for good.
class PoseBlendDlog : public QV_Dialog {
public:
    static constexpr int32_t kRelativeMessage = 9101;
    static constexpr int32_t kSliderMessage = 9102;
    static constexpr int32_t kSliderWidth = 256;

    // Whether the last dialog blended relatively, kept until the program quits.
    static bool& RememberedRelative();

    // The document is not owned and may be null. A layer without a morph gets an alert and no
    // content; its caller deletes the dialog unseen (CountEntries below 2).
    PoseBlendDlog(KavoDoc* document, QV_Wnd* window);
    ~PoseBlendDlog() override;

    // The relative box and the sliders preview; the rest goes to the dialog.
    void HandleMessage(QV_Message* message) override;
    // false: the remembered flag into the box; true: blends at the current frame under one
    // undo state and lets every layer re-evaluate.
    void UpdateWidgets(bool toValues) override;
    // Cancel leaves the document's changed flag as it was when the dialog opened.
    void OnClose(int32_t result) override;

    // The morphs + 1 ("Default", the layer's own animation, is entry 0).
    int32_t CountEntries() const { return static_cast<int32_t>(fNames.size()); }
    // The entry's action name; "" for Default and outside the entries.
    const char* EntryName(int32_t index) const;
    QV_Slider* Slider(int32_t index) const;
    QV_CheckBox* RelativeBox() const { return fRelative; }

private:
    void BuildViews();
    void EnableDefault();
    void Preview();
    void Blend();

    KavoDoc* fDocument;
    // Not owned: the document's current layer when the dialog was made.
    KavoLayer* fLayer;
    bool fOpenedDirty;
    // One entry each, Default first.
    std::vector<QV_String> fNames;
    std::vector<float> fWeights;
    // Not owned: views of the dialog.
    std::vector<QV_Slider*> fSliders;
    QV_CheckBox* fRelative = nullptr;
};
