// TextDlog: the Insert Text dialog, which sets the text, the font and how the letters are
// built (the editor globals InsertText_...), run modally.
#pragma once

#include <cstdint>

class KavoDoc;
class QV_Wnd;

class TextDlog {
public:
    TextDlog(KavoDoc* document, QV_Wnd* owner);
    // MSG_OK when the text is to be inserted. Its fields come with the dialogs' work; until
    // then it answers Cancel.
    int32_t DoModal();
};
