// GridSettingsDlog: a stand-in that asks the dialog answers.
#include "app/dialogs/gridsettingsdlog.h"

#include "app/dialogs/dialoganswers.h"

GridSettingsDlog::GridSettingsDlog(QV_Wnd*)
{
}

int32_t GridSettingsDlog::DoModal()
{
    return AnswerStandInDialog("GridSettingsDlog");
}
