// The open, save and folder dialogs. They answer by dispatching a record with the caller's
// code and "path" to the handler before they return, then destroy it; cancelling sends nothing.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"

class QV_Wnd;

// The code of the folder dialog's answer.
const int32_t kFolderChosen = 5405;

// filterName and filterPattern: "All Files" and "*.*" when null. The name may carry further
// name!pattern pairs after the first pattern ("Images!*.png;*.jpg!Sounds" with the pattern
// "*.wav" gives two entries); a pattern lists wildcards separated by ';'. Only an existing
// file can be chosen.
void ShowOpenFileDialog(const char* title, QV_Handler* handler, QV_Wnd* parent, int32_t what,
                        const char* filterName, const char* filterPattern);

// Proposes suggestedName ("Untitled" when null) in initialFolder (the current folder when
// null); a typed name without an extension gets the suggested name's extension, and choosing
// an existing file asks before replacing it.
void ShowSaveFileDialog(const char* title, QV_Handler* handler, QV_Wnd* parent, int32_t what,
                        const char* suggestedName, const char* initialFolder);

// Answers with the code kFolderChosen (5405) and "path" = the chosen folder.
void ShowFolderDialog(QV_Wnd* parent, const char* title, QV_Handler* handler);
