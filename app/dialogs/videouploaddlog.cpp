// VideoUploadDlog: a stand-in that asks the dialog answers.
#include "app/dialogs/videouploaddlog.h"

#include "app/dialogs/dialoganswers.h"

VideoUploadDlog::VideoUploadDlog(QV_Wnd*, int32_t command)
    : fCommand(command)
{
}

int32_t VideoUploadDlog::DoModal()
{
    return AnswerStandInDialog("VideoUploadDlog");
}
