// AnswerStandInDialog: Cancel, or the installed answerer's answer.
#include "app/dialogs/dialoganswers.h"

#include <utility>

#include "framework/gui/eventcodes.h"

namespace {

DialogAnswerer& Answerer()
{
    // Constructed on first use, so an answerer can be installed even from another file's static
    // initialiser; it starts empty, and empty means Cancel.
    static DialogAnswerer answerer;
    return answerer;
}

} // namespace

void SetDialogAnswerer(DialogAnswerer answerer)
{
    Answerer() = std::move(answerer);
}

int32_t AnswerStandInDialog(const char* dialog)
{
    const DialogAnswerer& answerer = Answerer();
    return answerer ? answerer(dialog) : MSG_CANCEL;
}
