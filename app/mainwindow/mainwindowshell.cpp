// MainWindowShell: the script side's view of the main window.
#include "app/mainwindow/mainwindowshell.h"

#include "app/mainlayer/mainlayer.h"
#include "app/mainwindow/kavownd.h"
#include "app/palettes/layerwnd.h"
#include "app/palettes/timelinewnd.h"

// Looks up the main window afresh for each request and follows its pointers to the layer, player
// or palette a script asks for. Where the window or the part is absent, the pointer queries answer
// null, the yes-or-no queries answer false, and the two commands do nothing. No pointer is kept
// between calls, so an answer reflects the window as it is at that moment.
QV_Handler* MainWindowShell::MainWindow()
{
    return TheMainWindow();
}

QV_Handler* MainWindowShell::MainLayer()
{
    KavoWnd* window = TheMainWindow();
    return window ? window->mainLayer : nullptr;
}

QV_Handler* MainWindowShell::LayersPalette()
{
    KavoWnd* window = TheMainWindow();
    return window ? window->layerPanel : nullptr;
}

QV_AudioPlayer* MainWindowShell::SoundPlayer()
{
    KavoWnd* window = TheMainWindow();
    return window && window->mainLayer ? window->mainLayer->SoundPlayer() : nullptr;
}

void MainWindowShell::RebuildSoundtrack()
{
    KavoWnd* window = TheMainWindow();
    if (window && window->mainLayer)
        window->mainLayer->RebuildSoundtrack();
}

bool MainWindowShell::IsCopyable()
{
    KavoWnd* window = TheMainWindow();
    return window && window->mainLayer && window->mainLayer->IsCopyable();
}

bool MainWindowShell::IsPasteable()
{
    KavoWnd* window = TheMainWindow();
    return window && window->mainLayer && window->mainLayer->IsPasteable();
}

void MainWindowShell::UpdateSelectedChannels()
{
    KavoWnd* window = TheMainWindow();
    if (window && window->timelinePanel)
        window->timelinePanel->RefreshChannelSelection();
}

bool MainWindowShell::GorveWindowOpen()
{
    KavoWnd* window = TheMainWindow();
    return window && window->gorveWindow;
}

MainWindowShell& TheMainWindowShell()
{
    // Built on the first call. It has no fields of its own, so one object serves whichever main
    // window exists.
    static MainWindowShell shell;
    return shell;
}
