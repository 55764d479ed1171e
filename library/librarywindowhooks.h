// What the library service needs of the program's windows, which this folder may not include:
// the main window with its document, and the library window's hand-off to the interface thread.
// The program installs its answers once; without them nothing is handed over.
#pragma once

#include <cstdint>

class KavoDoc;
class QV_Message;
class QV_Wnd;

class LibraryWindowHooks {
public:
    virtual ~LibraryWindowHooks() = default;

    // The main window while it exists; null before and after.
    virtual QV_Wnd* MainWindow() = 0;
    // The main window's open document, null when none. Only while the main window's mutex is
    // held.
    virtual KavoDoc* MainDocument() = 0;
    // A server thread: hands the message (made on the heap, the window's from then on) to the
    // library window and waits until the interface thread has answered it; 0 when it could not
    // be handed over.
    virtual int32_t RunOnUiThread(QV_Message* message, QV_Wnd* window) = 0;
};

// Installed before any service starts; null removes them.
void SetLibraryWindowHooks(LibraryWindowHooks* hooks);
// Null while none are installed.
LibraryWindowHooks* TheLibraryWindowHooks();
