// The console's queue: lines printed off the user-interface thread wait here until that thread
// appends them, since only it may create or change windows.
#include "scripting/scriptconsole.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "framework/core/application/printscripterror.h"
#include "framework/core/application/qv_handler.h"
#include "framework/core/records/qv_message.h"
#include "platform/windows/platform_events.h"
#include "scripting/qv_luaconsole.h"

namespace {

struct QueuedLine {
    std::string text;
    rgb_color color;
};

// The console shows no more than this many lines, so no more need to wait.
const size_t kMaxQueuedLines = QVi_ConsoleView::kMaxLines;

// Receives the posted record on the console's thread.
class ConsoleFlusher : public QV_Handler {
public:
    void HandleMessage(QV_Message*) override { FlushScriptConsole(); }
};

std::mutex gQueueMutex;
std::deque<QueuedLine> gQueue;
bool gRecordPosted = false;
bool gInstalled = false;
std::thread::id gConsoleThread;
ConsoleFlusher* gFlusher = nullptr;

void PrintError(const char* text)
{
    ScriptConsolePrint(text, kScriptErrorColor);
}

void CloseConsole()
{
    if (QV_LuaConsole* console = QV_LuaConsole::Current())
        console->DestroyWindow();
}

void Queue(const char* text, const rgb_color& color)
{
    std::lock_guard<std::mutex> lock(gQueueMutex);
    gQueue.push_back(QueuedLine { text, color });
    if (gQueue.size() > kMaxQueuedLines)
        gQueue.pop_front();
    if (gRecordPosted || !gFlusher)
        return;
    QV_Message* record = new QV_Message(0);
    QV_Handler::AddressRecord(record, gFlusher);
    // Without an event queue the lines wait for the console thread's next print.
    if (Platform::PostRecord(record))
        gRecordPosted = true;
    else
        delete record;
}

} // namespace

void InstallScriptConsole()
{
    {
        std::lock_guard<std::mutex> lock(gQueueMutex);
        gConsoleThread = std::this_thread::get_id();
        gInstalled = true;
        gRecordPosted = false;
        if (!gFlusher)
            gFlusher = new ConsoleFlusher;
    }
    SetScriptErrorPrinter(PrintError);
    SetScriptConsoleCloser(CloseConsole);
}

void UninstallScriptConsole()
{
    SetScriptErrorPrinter(nullptr);
    SetScriptConsoleCloser(nullptr);
    std::lock_guard<std::mutex> lock(gQueueMutex);
    gInstalled = false;
    gQueue.clear();
    gRecordPosted = false;
    // A record still on its way finds the flusher gone and is dropped.
    delete gFlusher;
    gFlusher = nullptr;
}

void ScriptConsolePrint(const char* text, const rgb_color& color)
{
    if (!text)
        text = "";
    bool onConsoleThread = false;
    {
        std::lock_guard<std::mutex> lock(gQueueMutex);
        if (!gInstalled) {
            std::fprintf(stderr, "%s\n", text);
            return;
        }
        onConsoleThread = std::this_thread::get_id() == gConsoleThread;
    }
    if (!onConsoleThread) {
        Queue(text, color);
        return;
    }
    FlushScriptConsole();
    QV_LuaConsole::Print(text, color);
}

void FlushScriptConsole()
{
    std::deque<QueuedLine> lines;
    {
        std::lock_guard<std::mutex> lock(gQueueMutex);
        if (!gInstalled || std::this_thread::get_id() != gConsoleThread)
            return;
        lines.swap(gQueue);
        gRecordPosted = false;
    }
    for (const QueuedLine& line : lines)
        QV_LuaConsole::Print(line.text.c_str(), line.color);
}

int ScriptConsoleQueuedLines()
{
    std::lock_guard<std::mutex> lock(gQueueMutex);
    return static_cast<int>(gQueue.size());
}
