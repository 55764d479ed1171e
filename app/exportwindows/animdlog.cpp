// AnimDlog: a stand-in that remembers its document and asks the dialog answers.
#include "app/exportwindows/animdlog.h"

#include "app/dialogs/dialoganswers.h"

namespace {

KavoDoc* gLastDocument = nullptr;

} // namespace

AnimDlog::AnimDlog(KavoDoc* document, RenderSettings*, QV_Wnd*)
{
    gLastDocument = document;
}

int32_t AnimDlog::DoModal()
{
    return AnswerStandInDialog("AnimDlog");
}

KavoDoc* AnimDlog::LastDocument()
{
    return gLastDocument;
}

void AnimDlog::ForgetDocument()
{
    gLastDocument = nullptr;
}
