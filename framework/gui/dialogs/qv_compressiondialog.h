// QV_CompressionDialog: the shared layout of the movie compression choosers.
#pragma once

#include <cstdint>

#include "framework/gui/dialogs/qv_dialog.h"
#include "framework/gui/eventcodes.h"

class QV_LayoutView;
class QV_Slider;
class QV_TextList;

// A column: "Compressor:" over the list of compressors, what the derived dialog adds, then
// "Quality:" over the quality slider, and OK and Cancel.
class QV_CompressionDialog : public QV_Dialog {
public:
    // Widgets, owned by the dialog's views.
    QV_TextList* fList;
    QV_Slider* fQuality;

protected:
    // The list sends listMessage when the user picks a line; name is the window's place key.
    QV_CompressionDialog(const char* title, const char* name, QV_Wnd* parent, int32_t listMessage);

    // Adds the slider of the range and OK and Cancel, and puts the column on the dialog.
    void FinishLayout(int32_t minimum, int32_t maximum, bool ticks, int32_t message);

    // Until FinishLayout puts it on the dialog, the column belongs to this dialog alone.
    QV_LayoutView* fColumn;
};

// Runs the dialog modally on a copy of the choice, which OK hands back: true then, false when
// cancelled.
template <class Dialog, class Choice>
bool PresentCompressionDialog(Choice& choice, QV_Wnd* parent)
{
    Choice chosen = choice;
    if ((new Dialog(&chosen, parent))->DoModal() != MSG_OK)
        return false;
    choice = chosen;
    return true;
}
