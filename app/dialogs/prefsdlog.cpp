// PrefsDlog: a stand-in that asks the dialog answers.
#include "app/dialogs/prefsdlog.h"

#include "app/dialogs/dialoganswers.h"

PrefsDlog::PrefsDlog(QV_Wnd*)
{
}

int32_t PrefsDlog::DoModal()
{
    return AnswerStandInDialog("PrefsDlog");
}
