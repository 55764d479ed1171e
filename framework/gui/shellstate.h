// What the window framework reads of the application shell's process-wide state, kept here
// until the shell sets it.
#pragma once

class QV_Wnd;

// The preference "DisableCursors": while set, no framework code changes the cursor.
extern bool DisableCursors;
// The main window; null until the shell's main window sets itself.
extern QV_Wnd* MainWindow;
