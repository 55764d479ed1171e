// PrintScriptError: hands the line to the installed console, else prints and records it.
#include "framework/core/application/printscripterror.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace {

// Held while a line is written, as the real console holds the script mutex, so lines from
// several threads never interleave.
std::recursive_mutex gConsoleMutex;
// Both hooks are read and written only under gConsoleMutex; null means that none is installed.
ScriptErrorPrinter gPrinter = nullptr;
ScriptConsoleCloser gCloser = nullptr;

// Built at the first call. The list has no lock of its own, so callers hold gConsoleMutex.
std::vector<QV_String>& Recorded()
{
    static std::vector<QV_String> recorded;
    return recorded;
}

} // namespace

void PrintScriptError(const char* text)
{
    if (!text)
        text = "";
    ScriptErrorPrinter printer;
    {
        std::lock_guard<std::recursive_mutex> lock(gConsoleMutex);
        printer = gPrinter;
        if (!printer) {
            Recorded().push_back(QV_String(text));
            std::fprintf(stderr, "%s\n", text);
            return;
        }
    }
    // Called after the lock is released: the installed printer takes the script mutex, and a
    // thread that holds that one while it prints could otherwise deadlock with this one. A printer
    // replaced in between may still get this line.
    printer(text);
}

void SetScriptErrorPrinter(ScriptErrorPrinter printer)
{
    std::lock_guard<std::recursive_mutex> lock(gConsoleMutex);
    gPrinter = printer;
}

int RecordedScriptErrorCount()
{
    std::lock_guard<std::recursive_mutex> lock(gConsoleMutex);
    return static_cast<int>(Recorded().size());
}

QV_String RecordedScriptError(int index)
{
    std::lock_guard<std::recursive_mutex> lock(gConsoleMutex);
    if (index < 0 || index >= static_cast<int>(Recorded().size()))
        return QV_String();
    // Returned by value, so the caller's text outlives a later clearing of the list.
    return Recorded()[static_cast<size_t>(index)];
}

void ClearRecordedScriptErrors()
{
    std::lock_guard<std::recursive_mutex> lock(gConsoleMutex);
    Recorded().clear();
}

void SetScriptConsoleCloser(ScriptConsoleCloser closer)
{
    std::lock_guard<std::recursive_mutex> lock(gConsoleMutex);
    gCloser = closer;
}

void CloseScriptConsoleWindow()
{
    ScriptConsoleCloser closer;
    {
        std::lock_guard<std::recursive_mutex> lock(gConsoleMutex);
        closer = gCloser;
    }
    // Run outside the lock, so closing a window does not hold up other threads' lines.
    if (closer)
        closer();
}
