// The error line of the script console, which every layer may print to.
#pragma once

#include "framework/core/text/qv_string.h"

// Prints the text as one error line of the script console; the caller goes on.
void PrintScriptError(const char* text);

// The script host installs the real console printer, which takes the global script mutex
// while it writes. Until one is installed (and after null is installed), each line goes to
// standard error and is kept, in order, for tests.
using ScriptErrorPrinter = void (*)(const char* text);
void SetScriptErrorPrinter(ScriptErrorPrinter printer);

int RecordedScriptErrorCount();
QV_String RecordedScriptError(int index);
void ClearRecordedScriptErrors();

// Destroys the console's native window when the console exists and has one. The script host
// installs it; with none installed there is no console and nothing to close.
using ScriptConsoleCloser = void (*)();
void SetScriptConsoleCloser(ScriptConsoleCloser closer);
void CloseScriptConsoleWindow();
