// AboutScripts: a stand-in that asks the dialog answers.
#include "app/dialogs/aboutscripts.h"

#include "app/dialogs/dialoganswers.h"

AboutScripts::AboutScripts(QV_Wnd*)
{
}

int32_t AboutScripts::DoModal()
{
    return AnswerStandInDialog("AboutScripts");
}
