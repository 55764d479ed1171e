// How the program reaches the script console from any thread.
#pragma once

#include "framework/core/values/rgb_color.h"

// The console's colours: _ALERT and script errors, and PrintScriptError.
const rgb_color kScriptAlertColor { 128, 0, 0, 255 };
const rgb_color kScriptErrorColor { 255, 0, 0, 255 };

// Makes the calling thread the console's thread (the user-interface thread) and installs the
// console as PrintScriptError's printer and as the closer that quitting uses. Called once at
// start-up.
void InstallScriptConsole();
// Puts back PrintScriptError's own printer and forgets the lines still queued.
void UninstallScriptConsole();

// Any thread. On the console's thread the text goes into the console at once, after the lines
// other threads queued before it; from other threads it is queued and a record is posted to the
// console's thread, which appends the queued lines in order. Without an installed console the
// text goes to standard error.
void ScriptConsolePrint(const char* text, const rgb_color& color);
// The console's thread only: appends the queued lines.
void FlushScriptConsole();
// How many lines wait for the console's thread.
int ScriptConsoleQueuedLines();
