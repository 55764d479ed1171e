// LayerDlogPage: one tab of the layer settings dialog, the base the tabs build on; the base
// itself is a page without controls.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "framework/core/text/qv_string.h"

class KavoDoc;
class KavoLayer;
class LayerDlog;
class QV_CheckBox;
class QV_LayoutView;
class QV_Message;
class QV_TextControl;

// The dialog owns the page and the tab view owns the page's view. A value is written back only
// when it differs from what its control showed, so a page remembers what it showed at filling;
// numbers are checked only where the user changed the field's text, so a value the model holds
// beyond a field's range stays as it is until the user types another.
class LayerDlogPage {
public:
    explicit LayerDlogPage(LayerDlog& dialog);
    virtual ~LayerDlogPage();
    LayerDlogPage(const LayerDlogPage&) = delete;
    LayerDlogPage& operator=(const LayerDlogPage&) = delete;

    // The page's column (spacing 8, margins 8).
    QV_LayoutView* View() const { return fView; }

    // Fills the controls from the layer and remembers what they show.
    virtual void Fill();
    // Runs before the undo snapshot: puts back whatever the page showed live on the layer, so
    // that the snapshot holds the layer as it was.
    virtual void PrepareStore();
    // Writes the controls into the layer, after the undo snapshot.
    virtual void Store();
    // Corrects the typed fields that are out of range; false when one was corrected.
    virtual bool Validate();
    // True when the page took the message.
    virtual bool HandleMessage(QV_Message* message);
    // MSG_OK or MSG_CANCEL, before the dialog redraws the canvas.
    virtual void Closed(int32_t result);
    // The field that takes the focus when the dialog opens on this page; null for none.
    virtual QV_TextControl* FocusField();

    // Whether the field's text differs from the text filling put there.
    bool Typed(QV_TextControl* field) const;

protected:
    KavoDoc* Document() const;
    KavoLayer* Layer() const;
    int32_t LayerFrame() const;
    int32_t EffectsFrame() const;
    float FrameHeight() const;
    // A length (a fraction of the frame height) in whole pixels, rounded, held within 0..limit.
    int32_t ShownPixels(float fraction, int32_t limit) const;
    // A value times the scale, rounded half away from zero, held within 0..limit.
    static int32_t Shown(float value, float scale, int32_t limit);

    // A whole-number field at least 48 wide, added to the column.
    static QV_TextControl* AddNumberField(QV_LayoutView* column, int32_t message = 0);
    static QV_CheckBox* AddCheckBox(QV_LayoutView* column, const char* label, int32_t message = 0);
    // A titled box stretched across the layout; the column inside it (spacing 8, margins 8).
    static QV_LayoutView* AddBox(QV_LayoutView* layout, const char* title);
    // Opens a row with a column of the labels and, beside it, a column for their controls,
    // which stays open: the caller adds the controls and pops two levels.
    static void PushLabelledColumn(QV_LayoutView* layout, std::initializer_list<const char*> labels);

    // Sets the field's number and remembers its text as the one shown.
    void ShowNumber(QV_TextControl* field, int32_t value);
    // Holds a typed field's whole number within minimum..maximum; a correction is shown and the
    // answer is false. A field left as filled passes.
    bool ValidateTyped(QV_TextControl* field, int32_t minimum, int32_t maximum);

    LayerDlog& fDialog;
    // Owned by the tab view once the dialog adds it.
    QV_LayoutView* fView;

private:
    // The text each number field showed after filling.
    std::vector<std::pair<QV_TextControl*, QV_String>> fShownTexts;
};
