// The shell's process-wide state that the window framework reads.
#include "framework/gui/shellstate.h"

bool DisableCursors = false;
QV_Wnd* MainWindow = nullptr;
