// NoteLayer: its text, its type and its frame change.
#include "lib_kavo/layers/note/notelayer.h"

NoteLayer::NoteLayer() : fNoteText("Empty note.")
{
    // A note is for the people editing the document, not for its output.
    SetEditOnly(true);
}

int32_t NoteLayer::LayerType() const
{
    return LT_NOTE;
}

void NoteLayer::SetNoteText(const char* text)
{
    fNoteText.Set("");
    if (!text)
        return;
    for (const char* at = text; *at; ++at) {
        if (*at != '"')
            fNoteText.AppendChar(*at);
    }
}

void NoteLayer::SetCurFrame(int32_t frame)
{
    KavoLayer::SetCurFrame(frame);
    RunLayerScript();
}
