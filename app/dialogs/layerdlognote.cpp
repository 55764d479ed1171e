// LayerDlogNote: the note text's field, filled from the layer and stored on OK.
#include "app/dialogs/layerdlognote.h"

#include "framework/core/text/localize.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "lib_kavo/layers/note/notelayer.h"

namespace {

constexpr int32_t kSpacing = 8;
constexpr int32_t kTextWidth = 256;

} // namespace

// The field starts empty and has no message of its own; its text comes from Fill().
LayerDlogNote::LayerDlogNote(LayerDlog& dialog)
    : LayerDlogPage(dialog)
{
    fView->PushH(QV_View::ALIGN_LEFT, kSpacing);
    fView->AddChild(new QV_StaticText(Localize("/Dialogs/LayerSettings/NoteTab/NoteText=Note text")),
                    QV_View::ALIGN_CENTER);
    fText = new QV_TextControl(kTextWidth, "", 0, FIELD_TEXT);
    fView->AddChild(fText, QV_View::ALIGN_CENTER);
    fView->Pop();
}

// The cast gives null when the layer is not a note; the field then keeps what it held, and Store()
// fails the same cast and writes nothing.
void LayerDlogNote::Fill()
{
    if (auto* note = dynamic_cast<NoteLayer*>(Layer()))
        fText->SetValue(note->NoteText().Buffer());
}

// The text is written without comparing it to what Fill() showed, and no frame goes with it.
void LayerDlogNote::Store()
{
    if (auto* note = dynamic_cast<NoteLayer*>(Layer()))
        note->SetNoteText(fText->Value());
}
