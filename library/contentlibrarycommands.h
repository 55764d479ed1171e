// The command service behind the library page: the local HTTP server's owner and the
// operations the page's requests call.
#pragma once

#include "platform/brevik/bstring.h"

#include <cstdint>

class ContentLibraryConnection;
class LibraryRequestGuard;
struct mg_context;

class ContentLibraryCommands {
public:
    // Requests whose headers do not arrive within this time are answered 400 and closed.
    static constexpr int kRequestTimeoutMs = 5000;

    ContentLibraryCommands();
    // Does not stop the server: the owner calls Stop first.
    virtual ~ContentLibraryCommands();

    ContentLibraryCommands(const ContentLibraryCommands&) = delete;
    ContentLibraryCommands& operator=(const ContentLibraryCommands&) = delete;

    virtual uint16_t GetPort() = 0;
    virtual uint16_t GetAsyncPort() = 0;
    // On the user-interface thread: chooses the ports, updates the trust file and (re)starts the
    // server with a new secret. No server runs when no port could be had.
    virtual void Start();
    // Stops the server and waits until its threads have ended.
    virtual void Stop();

    // Sends the named interface picture; false when nothing was sent.
    virtual bool GetAsset(ContentLibraryConnection* connection, const char* name) = 0;
    virtual void AppConfig(ContentLibraryConnection* connection) = 0;
    virtual void Categories(ContentLibraryConnection* connection) = 0;
    virtual void LibrariesChoices(ContentLibraryConnection* connection) = 0;
    virtual void RemoveLibrary(ContentLibraryConnection* connection) = 0;
    virtual void AddLibraryClick(ContentLibraryConnection* connection) = 0;
    virtual void AddFolderClick(ContentLibraryConnection* connection) = 0;
    virtual void MoveItemsToFolder(ContentLibraryConnection* connection) = 0;
    virtual void Poll(ContentLibraryConnection* connection) = 0;
    virtual void ScanFolder(ContentLibraryConnection* connection) = 0;
    virtual void ScanCategory(ContentLibraryConnection* connection) = 0;
    virtual void RefreshItem(ContentLibraryConnection* connection) = 0;
    virtual void ApplyItem(ContentLibraryConnection* connection) = 0;
    virtual void AddItem(ContentLibraryConnection* connection) = 0;
    virtual void DoubleClickItem(ContentLibraryConnection* connection) = 0;
    virtual void DelItem(ContentLibraryConnection* connection) = 0;
    virtual void SaveItem(ContentLibraryConnection* connection) = 0;
    virtual void AddToFavorites(ContentLibraryConnection* connection) = 0;
    virtual void QueryItemOps(ContentLibraryConnection* connection) = 0;
    virtual void QueryItemCategory(ContentLibraryConnection* connection) = 0;
    virtual void WindowDragStart(ContentLibraryConnection* connection) = 0;
    virtual void WindowDragMove(ContentLibraryConnection* connection) = 0;
    virtual void WindowDragEnd(ContentLibraryConnection* connection) = 0;
    virtual void ItemDragStart(ContentLibraryConnection* connection) = 0;
    virtual void ItemDragMove(ContentLibraryConnection* connection) = 0;
    virtual void ItemDragMoveNative(ContentLibraryConnection* connection) = 0;
    virtual void ItemDragEnd(ContentLibraryConnection* connection) = 0;
    virtual void SaveState(ContentLibraryConnection* connection) = 0;
    virtual void GetState(ContentLibraryConnection* connection) = 0;
    virtual void ReadXMLDocument(ContentLibraryConnection* connection) = 0;
    virtual void WriteXMLDocument(ContentLibraryConnection* connection) = 0;
    // The XML reply header, then the request's "params" unchanged.
    virtual void FilterSearchParams(ContentLibraryConnection* connection);
    virtual void Search(ContentLibraryConnection* connection) = 0;
    virtual void ContinueSearch(ContentLibraryConnection* connection) = 0;
    virtual void CancelSearch(ContentLibraryConnection* connection) = 0;
    virtual void OpenUrl(ContentLibraryConnection* connection) = 0;
    virtual void KeyEvent(ContentLibraryConnection* connection) = 0;
    virtual void LibraryWindowStateChanged(ContentLibraryConnection* connection) = 0;
    virtual void ChoosePorts() = 0;
    // The folder of the library page.
    virtual BString GetGuiFolder() = 0;
    virtual BString GetTrustFileName() = 0;
    virtual long MaxThreads();
    // The folder whose pictures the server may send (the page's thumbnails); empty for none.
    virtual BString GetRootFolder();
    virtual BString GetAccessLogFile();
    virtual BString GetErrorLogFile();
    virtual BString GetWriteLogFile();
    virtual bool UseLogFiles();
    virtual void StartHook2();
    virtual void StopHook2();
    virtual void StartHook1();
    virtual void StopHook1();
    // Adds the page folder to the trust file of the platform's browser plug-in, when the
    // platform has one.
    virtual void WriteFlashTrustFile();
    virtual void StartHook3();
    virtual void StopHook3();
    virtual void SpareHook();
    // Start could not listen on the chosen port (taken since it was tested) or could not make a
    // server at all; no server runs.
    virtual void ServerNotStarted();

    // The trust file of WriteFlashTrustFile under the given application-data folder.
    void WriteFlashTrustFileIn(const char* baseFolder);

    // The secret of the running server, for the library page alone; empty while none runs.
    BString GetToken() const;
    bool IsRunning() const { return fServer != nullptr; }
    // Takes effect at the next Start; tests shorten it.
    void SetRequestTimeoutMs(int milliseconds) { fRequestTimeoutMs = milliseconds; }
    // The rules of the running server's requests; null while none runs. For its handlers.
    const LibraryRequestGuard* Guard() const { return fGuard; }

protected:
    // The running server; null until Start and after Stop.
    mg_context* fServer;

private:
    void StopServer();

    // Owned; made with each server, so each run has its own secret.
    LibraryRequestGuard* fGuard;
    int fRequestTimeoutMs;
};
