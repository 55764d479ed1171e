// TextDlog: the Insert Text dialog, which asks for a line of text, a font and how the letters
// are built, with the text shown in that font as it is typed.
#pragma once

#include <cstdint>

#include "framework/gui/dialogs/qv_dialog.h"

class KavoDoc;
class QV_CheckBox;
class QV_FontPreview;
class QV_TextControl;
class QV_TextList;
class QV_Wnd;

// The values are the insert-text preferences (KavoGlobals::InsertText_...); OK also names the
// chosen font in KavoGlobals::InsertText_FontName, empty when the list has none. The font is
// kept by name as well as by its place in the alphabetical list, and found again by name while
// that font is installed. Nothing is refused: an empty text and no font are taken as they are.
class TextDlog : public QV_Dialog {
public:
    static constexpr int32_t kFillMessage = 4701;
    static constexpr int32_t kStrokeMessage = 4702;
    // Every keystroke in the text field and every choice in the font list.
    static constexpr int32_t kTextMessage = 4703;
    static constexpr int32_t kFieldWidth = 400;
    static constexpr int32_t kPreviewSize = 64;
    static constexpr int32_t kListWidth = 200;
    static constexpr int32_t kListHeight = 256;

    // The document is not owned. The font list is filled with every installed font's name.
    TextDlog(KavoDoc* document, QV_Wnd* window);

    // kFillMessage and kStrokeMessage keep one of the two boxes on; kTextMessage shows the
    // text and the font in the preview; the rest goes to the dialog.
    void HandleMessage(QV_Message* message) override;
    // false: the preferences into the widgets, the text selected and focused; true: back.
    void UpdateWidgets(bool toValues) override;

    KavoDoc* Document() const { return fDocument; }
    QV_TextControl* TextField() const { return fText; }
    QV_CheckBox* FillBox() const { return fFill; }
    QV_CheckBox* StrokeBox() const { return fStroke; }
    QV_CheckBox* OneShapeBox() const { return fOneShape; }
    QV_CheckBox* CenterBox() const { return fCenter; }
    QV_TextList* FontList() const { return fFonts; }
    QV_FontPreview* Preview() const { return fPreview; }

private:
    // The label of the list's selected font; "" when the list has none.
    const char* SelectedFontName() const;
    // The stored font by its name while the list has it, else by its stored place.
    void SelectStoredFont();
    void ShowInPreview();

    KavoDoc* fDocument;
    // Views of the dialog.
    QV_TextControl* fText = nullptr;
    QV_CheckBox* fFill = nullptr;
    QV_CheckBox* fStroke = nullptr;
    QV_CheckBox* fOneShape = nullptr;
    QV_CheckBox* fCenter = nullptr;
    QV_TextList* fFonts = nullptr;
    QV_FontPreview* fPreview = nullptr;
};
