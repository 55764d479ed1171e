// The program's answers to what the library service needs of its windows: the main window,
// its document and the library window's hand-off. Installed when the program loads.
#include "app/librarywindows/librarywnd.h"
#include "app/mainwindow/kavownd.h"
#include "library/librarywindowhooks.h"

namespace {

class ProgramWindowHooks : public LibraryWindowHooks {
public:
    QV_Wnd* MainWindow() override { return TheMainWindow(); }
    KavoDoc* MainDocument() override
    {
        KavoWnd* window = TheMainWindow();
        return window ? window->document : nullptr;
    }
    int32_t RunOnUiThread(QV_Message* message, QV_Wnd* window) override
    {
        return LibraryWnd::RunOnUiThread(message, window);
    }
};

ProgramWindowHooks gProgramHooks;
// Nothing calls into this file, so it installs itself; the build links it into every program
// made of the application.
const bool gInstalled = (SetLibraryWindowHooks(&gProgramHooks), true);

} // namespace
