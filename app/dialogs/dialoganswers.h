// The answers of the modal dialogs that are still stand-ins: each asks here and ends at once,
// with Cancel unless an answerer is installed (tests install one, as they script alerts).
#pragma once

#include <cstdint>
#include <functional>

// The dialog's class name; the answer is MSG_OK or MSG_CANCEL. The answerer may change what the
// dialog would have changed (preferences, the document) before it answers.
using DialogAnswerer = std::function<int32_t(const char* dialog)>;
// An empty answerer restores Cancel.
void SetDialogAnswerer(DialogAnswerer answerer);
int32_t AnswerStandInDialog(const char* dialog);
