// KavoWnd: the program's one main window. It owns the current document, the main layer, the
// palettes and the program's other windows, handles the file, window, help and recent-file
// commands, and autosaves the document every 30 seconds.
#pragma once

#include <cstdint>

#include "framework/core/streams/qv_path.h"
#include "framework/core/values/qv_arraylist.h"
#include "framework/gui/qv_wnd.h"

class ActionWnd;
class AudioRecordingWnd;
class BatchWnd;
class GorveWnd;
class KavoDoc;
class LayerWnd;
class LibraryWnd;
class MainLayer;
class StyleWnd;
class TimelineWnd;
class ToolScript;
class ToolWnd;

class KavoWnd : public QV_Wnd {
public:
    static constexpr int32_t kRecentFileCount = 5;
    // Seconds between two autosaves.
    static constexpr float kAutosaveSeconds = 30.0f;

    // Made, fitted to the screen and shown, which runs Startup.
    explicit KavoWnd(const char* commandLinePath);
    ~KavoWnd() override;

    void HandleMessage(QV_Message* message) override;
    void Startup() override;
    bool CanClose() override;
    void OnDestroy() override;
    void MinMaxSize(QV_Point& minimum, QV_Point& maximum) override;

    void NewDocument();
    void OpenDocument(const char* path, bool asUntitled);
    void CloseDocument();
    void SaveDocument();
    // A palette or an owned window closes.
    void WindowClosed(QV_Handler* window);
    // At start-up: the library window as it was left open, its page not yet opened in the
    // browser (a start raises no browser tab).
    void ReopenLibraryWindow();
    void UpdateAllViews(bool stopped);
    // Loads the script host's scripts again. The reload deletes the tool records, so
    // currentTool becomes the new record of the same script name, or none.
    void ReloadScripts();
    void AddRecentFile(const char* path);
    void FitToScreen();

    // The title of every window: "<document name> - <application title>", or the application
    // title alone.
    void UpdateTitle();

    QV_Path openPath;
    KavoDoc* document = nullptr;
    MainLayer* mainLayer = nullptr;
    LayerWnd* layerPanel = nullptr;
    ToolWnd* toolPanel = nullptr;
    TimelineWnd* timelinePanel = nullptr;
    ToolScript* currentTool = nullptr;
    StyleWnd* stylePanel = nullptr;
    ActionWnd* actionWindow = nullptr;
    LibraryWnd* libraryWindow = nullptr;
    AudioRecordingWnd* recordingWindow = nullptr;
    GorveWnd* gorveWindow = nullptr;
    // Not owned: each window deletes itself when it closes.
    QV_ArrayList renderWindows;
    QV_ArrayList exportWindows;
    BatchWnd* batchWindow = nullptr;
    QV_Path recentFiles[kRecentFileCount];
    // A render window runs modally (or an import lets messages through): autosave waits, and
    // the commands that would replace or change the document are refused.
    bool busy = false;
    // A render window's thread draws the open document: the main layer's views keep showing
    // their last composed picture and start no drawing of the document meanwhile.
    bool renderingDocument = false;
    QV_Path autosavePath;

private:
    // remember puts the file at the top of the recent files.
    void OpenDocumentFile(const char* path, bool asUntitled, bool remember);
    void HandleFileCommand(QV_Message* message);
    void HandleWindowCommand(int32_t what);
    void TogglePalette(int32_t what);
    template <typename Palette>
    void TogglePanel(Palette*& field, const char* key, int32_t followFlags);
    void SaveAs(const char* path);
    void Autosave();
    bool AutosaveAllowed() const;
    void HandOutDocument();
    void DetachPalettes();
    void AskForInterfaceMode();
    void ChooseFirstDocument(bool recovered);
    // Asks the user whether the layer scripts of a document read from a file may run.
    void AskLayerScriptTrust(KavoDoc* doc);
    void StoreRecentFiles();
    void ShowSaveDialog(int32_t what);

    // kavownd_commands.cpp: the export, import, render, help, web and upload commands.
    // Whether a command would replace or change the document while it is busy.
    static bool ChangesDocument(int32_t what);
    void HandleDocumentCommand(QV_Message* message);
    void HandleHelpCommand(QV_Message* message);
    void GatherMedia(const char* path);
    void ProjectSettings();
    void Render(int32_t what, const QV_String* path);
    void ExportAnimation();
    void ExportScene(int32_t what, const char* path);
    void BatchExport();
    void ImportDocument(const char* path);
    void ImportVectorFile(int32_t what, const char* path);
    void ImportMedia(int32_t what, const QV_String* path);
    void Upload(int32_t what, const QV_String* path);
    // The library's server may only hand over files of the user's library.
    void LibraryFile(QV_Message* message);
    void OpenWebPage(const char* settingKey, const char* suffix);
    void OpenSupportPage(const char* part);
    void OpenManual(const char* nameKey);

    int32_t fAutosaveTimer = 0;
};

// The main window while it exists; null before and after.
KavoWnd* TheMainWindow();

// The start-up document beside the program: "<program>/Startup/StartupFile.velm".
QV_Path StartupDocumentPath();

// The autosave: the document with the comment "Autosave", written beside path and put in its
// place. False, with the old file untouched, when writing fails.
bool WriteAutosaveFile(KavoDoc& doc, const char* path);

// The save commands' extension rule: a file name whose extension is not "velm" (in any case)
// loses it and gains ".velm". Only the file name counts, never a dot in a folder.
QV_String WithDocumentExtension(const char* path);
