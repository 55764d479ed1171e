// AnimDlog: the export dialog: the settings of an animation export, run modally.
#pragma once

#include <cstdint>

#include "framework/gui/dialogs/qv_dialog.h"

class KavoDoc;
class QV_Box;
class QV_CheckBox;
class QV_PopupMenu;
class QV_TextControl;
class RenderSettings;

// Fills the caller's record with the frame range, the output format (movies and Flash; image
// sequences and layered files go through batch export), four quality flags and the output path
// chosen in a save-file dialog. The options of the last export stay for the run while the same
// document is exported again; another document starts from the defaults and its own range.
//
// OK without "path" validates, stores the widgets and asks for the output file; the save-file
// dialog answers with OK and "path", which closes the dialog. Cancelling the save-file dialog
// leaves this one open.
class AnimDlog : public QV_Dialog {
public:
    enum {
        MSG_ENTIRE_ANIMATION = 6401,
        // A format item's code is this base plus its index in the full format list.
        MSG_FORMAT_BASE = 6450,
        MSG_FORMAT_LAST = 6499,
    };
    static constexpr int32_t kMaxFrame = 1000000;

    // Neither the document nor the settings are owned; the settings receive the remembered
    // options at once. Shown with DoModal, which answers MSG_OK (-1006) or MSG_CANCEL (-1007).
    AnimDlog(KavoDoc* document, RenderSettings* settings, QV_Wnd* owner);

    void HandleMessage(QV_Message* message) override;
    void UpdateWidgets(bool toValues) override;
    // Out-of-range frames are corrected in their fields and refuse this OK; a QuickTime export of
    // a frame larger than QuickTime takes asks once, before the output file is chosen.
    bool OnValidate() override;

    // The document the remembered options belong to.
    static KavoDoc* LastDocument();
    // The main window forgets it when the document closes, so that a new document at the same
    // address starts afresh.
    static void ForgetDocument();

    // Widgets, owned by the dialog's views.
    QV_TextControl* fStartField;
    QV_TextControl* fEndField;
    QV_PopupMenu* fFormatMenu;
    QV_CheckBox* fLayerEffects;
    QV_CheckBox* fHalfSize;
    QV_CheckBox* fHalfFrameRate;
    QV_CheckBox* fExtraSmooth;

private:
    void BuildViews();
    // Flash takes neither layer effects nor extra-smooth images.
    void UpdateFormatOptions();
    void FocusStart();
    bool QuickTimeChosen() const;
    // The document's name up to its last '.', then '.' and the extension of the chosen format.
    QV_String DefaultFileName() const;
    void AskForOutputFile();

    KavoDoc* fDocument;
    RenderSettings* fSettings;
    // The document's effective end frame, raised to its start frame when smaller.
    int32_t fDocumentEnd;
    bool fPathChosen;
};
