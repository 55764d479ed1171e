// ProjDlog: a stand-in that asks the dialog answers.
#include "app/dialogs/projdlog.h"

#include "app/dialogs/dialoganswers.h"

ProjDlog::ProjDlog(KavoDoc*, QV_Wnd*)
{
}

int32_t ProjDlog::DoModal()
{
    return AnswerStandInDialog("ProjDlog");
}
