// TextDlog: a stand-in that asks the dialog answers.
#include "app/dialogs/textdlog.h"

#include "app/dialogs/dialoganswers.h"

TextDlog::TextDlog(KavoDoc*, QV_Wnd*)
{
}

int32_t TextDlog::DoModal()
{
    return AnswerStandInDialog("TextDlog");
}
