// The installed application shell and the notifications scripts send to the main window.
#include "scripting/kavo/kavoshell.h"

#include "framework/core/application/qv_handler.h"

namespace {

KavoShell* gShell = nullptr;

QV_Handler* MainWindow()
{
    return gShell ? gShell->MainWindow() : nullptr;
}

} // namespace

void KavoShell::Install(KavoShell* shell)
{
    gShell = shell;
}

KavoShell* KavoShell::Installed()
{
    return gShell;
}

void UpdateMainWindow()
{
    SendToMainWindow(1006);
}

void SendToMainWindow(int32_t what)
{
    if (QV_Handler* window = MainWindow())
        window->SendWhat(what);
}

void DispatchToMainWindow(QV_Message* message)
{
    if (QV_Handler* window = MainWindow())
        window->DispatchMessage(message);
}
