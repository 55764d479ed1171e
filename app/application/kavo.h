// The application object of Velmo Studio: start-up, shut-down and the process-wide values
// they set up.
#pragma once

#include "framework/core/application/qv_app.h"
#include "framework/gui/forward.h"
#include "scripting/kavo/forward.h"

class KavoWnd;

class Kavo : public QV_App {
public:
    // The name "Velmo Studio Dovra", every preference at its default, the editor globals that
    // no preference keeps, the four cursors (crosshair, resize, horizontal resize, vertical
    // resize) and the script host.
    Kavo();
    ~Kavo() override;

    void Startup(const char* documentPath) override;
    void Shutdown() override;

    // The application title: the text after " - " in every window title.
    const QV_String& Title() const { return fTitle; }
    // The locale code start-up settled on.
    const QV_String& LocaleCode() const { return fLocaleCode; }

    // The main window while it exists, owned.
    KavoWnd* mainWindow = nullptr;
    // The script host from the constructor to shut-down, owned: the console's interpreter and
    // the layer tree's script host.
    ScriptManager* scriptManager = nullptr;

    // The program's cursors, owned; a cursor whose picture is missing still exists, without a
    // native handle.
    QV_Cursor* crosshairCursor = nullptr;
    QV_Cursor* resizeCursor = nullptr;
    QV_Cursor* hResizeCursor = nullptr;
    QV_Cursor* vResizeCursor = nullptr;

private:
    void StopScriptHost();
    // Start-up's last steps: the main window, its palettes, the library window and the welcome
    // screen.
    void OpenMainWindow(const char* documentPath);
    void ReadCurrentFolder();
    void WriteCurrentFolder();

    QV_String fTitle;
    QV_String fLocaleCode;
    // Where the settings were loaded from, which the name the start-up chooses must not move.
    QV_Path fSettingsFolder;
};

// The application object while it exists.
Kavo* TheKavo();

// Fills the hooks through which the headless document model reaches the interface: the channel
// table's icons come from the interface picture table, the effects' editors from the editor
// table.
void InstallModelHooks();

// The folder that holds the program file.
QV_Path AppFolderPath();
QV_Path AppFolder();
