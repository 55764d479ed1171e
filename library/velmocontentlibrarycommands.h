// The program's library service: its ports, folders, mutexes and the XML reply every
// operation sends.
#pragma once

#include "framework/core/application/qv_locker.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/values/qv_arraylist.h"
#include "framework/core/values/rgb_color.h"
#include "library/contentlibrarycommands.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

class KavoDoc;
class QV_Message;
class QV_Wnd;
class wxXmlDocument;
class wxXmlNode;

class VelmoContentLibraryCommands : public ContentLibraryCommands {
public:
    static constexpr uint16_t kApiPort = 11730;
    static constexpr uint16_t kAsyncPort = 11830;
    // The first of the ports nobody registers, where the search for a free one begins.
    static constexpr uint16_t kFirstDynamicPort = 49152;

    // ownerWnd: the library window (may be null): the parent of the port warning.
    explicit VelmoContentLibraryCommands(QV_Wnd* ownerWnd);
    ~VelmoContentLibraryCommands() override;

    // On the user-interface thread: also notes the library window's number, which the server
    // threads post to (a window that has gone then receives nothing).
    void Start() override;

    uint16_t GetPort() override { return fPort; }
    uint16_t GetAsyncPort() override { return fAsyncPort; }

    // The interface picture of that name from the picture folder ("missing_img.png" for a name
    // that is none), one at a time; false when the file cannot be read.
    bool GetAsset(ContentLibraryConnection* connection, const char* name) override;
    // The page's configuration: ports, colours, switches, labels, the ticker and the pictures.
    void AppConfig(ContentLibraryConnection* connection) override;
    void Categories(ContentLibraryConnection* connection) override;
    // Which categories take saved items: all of them.
    void Poll(ContentLibraryConnection* connection) override;
    // The entries of the folder "id", which must lie inside the user library folder.
    void ScanFolder(ContentLibraryConnection* connection) override;
    // The sub-folders of a category folder, or of the favourites for "Collections".
    void ScanCategory(ContentLibraryConnection* connection) override;

    // Operations the program has nothing to do for: "204 No Content".
    void LibrariesChoices(ContentLibraryConnection* connection) override;
    void RemoveLibrary(ContentLibraryConnection* connection) override;
    void AddLibraryClick(ContentLibraryConnection* connection) override;
    void MoveItemsToFolder(ContentLibraryConnection* connection) override;
    void ApplyItem(ContentLibraryConnection* connection) override;
    void WindowDragStart(ContentLibraryConnection* connection) override;
    void WindowDragMove(ContentLibraryConnection* connection) override;
    void WindowDragEnd(ContentLibraryConnection* connection) override;
    void KeyEvent(ContentLibraryConnection* connection) override;
    void LibraryWindowStateChanged(ContentLibraryConnection* connection) override;
    // Lists the folder as ScanFolder does.
    void RefreshItem(ContentLibraryConnection* connection) override;

    // The item operations. Every path a request names must lie inside the user library folder
    // (links resolved); otherwise nothing is done and the answer is the operation's refusal.
    // Both answer "OK" with "op" and "id", then hand the file to the main window (1010).
    void AddItem(ContentLibraryConnection* connection) override;
    void DoubleClickItem(ContentLibraryConnection* connection) override;
    // Asks the library window to confirm and delete (9306): "OK" with "op" and "id", else "Cancel".
    void DelItem(ContentLibraryConnection* connection) override;
    // Asks the library window for a new folder in "folderId" (9307); its "Folder" when made.
    void AddFolderClick(ContentLibraryConnection* connection) override;
    // Saves the open document's selected layer as a new document in "folderId" under the
    // main window's mutex; a bare "Item" when that cannot be had or nothing was saved.
    void SaveItem(ContentLibraryConnection* connection) override;
    // A shortcut to "selectedItemId" with a copy of its picture in "folderId" (the favourites
    // when empty or "*"), optionally in a new folder; the bare root when anything failed.
    void AddToFavorites(ContentLibraryConnection* connection) override;
    // The item's abilities, then a sound's preview in the library window (9305).
    void QueryItemOps(ContentLibraryConnection* connection) override;
    // The category of "id" (ItemCategory), empty unless its folder, resolved, is in the library.
    void QueryItemCategory(ContentLibraryConnection* connection) override;
    void ItemDragStart(ContentLibraryConnection* connection) override;
    void ItemDragMove(ContentLibraryConnection* connection) override;
    void ItemDragMoveNative(ContentLibraryConnection* connection) override;
    // A drop at "x", "y" outside the library window opens the dragged item; the drag is over
    // either way.
    void ItemDragEnd(ContentLibraryConnection* connection) override;
    // Opens an http or https address in the browser.
    void OpenUrl(ContentLibraryConnection* connection) override;

    // The first folder below library that id lies in, lower-cased; empty for an id that is not
    // below it. Both may use either separator.
    static std::string ItemCategory(const char* id, const char* library);
    // How long the item save and the drop wait for a window's mutex; tests shorten it.
    static constexpr int32_t kMainWindowWaitMs = 5000;
    void SetMainWindowWaitMs(int32_t milliseconds) { fMainWindowWaitMs = milliseconds; }

    // Sets up a search for the words of "key" (separated by blanks) in the category folders of
    // "categoryIds" (separated by commas; the whole library when none is named) and answers its
    // first step.
    void Search(ContentLibraryConnection* connection) override;
    // One folder of the search: the matching entries, and "more" while folders are left.
    void ContinueSearch(ContentLibraryConnection* connection) override;
    void CancelSearch(ContentLibraryConnection* connection) override;
    // The page's search parameters "params", line by line, the line after the software label
    // replaced by the program's values; after the XML reply header, as text.
    void FilterSearchParams(ContentLibraryConnection* connection) override;

    // The page's state, kStateFileName in the settings folder: stored from "xml" and read back.
    void SaveState(ContentLibraryConnection* connection) override;
    void GetState(ContentLibraryConnection* connection) override;
    // The page's own documents in the settings folder, "file" naming one (IsPageFileName).
    void WriteXMLDocument(ContentLibraryConnection* connection) override;
    void ReadXMLDocument(ContentLibraryConnection* connection) override;
    static constexpr const char* kStateFileName = "LibraryState.xml";

    // 11730 and 11830, else free ports from 49152; the port warning when none is free.
    void ChoosePorts() override;
    BString GetGuiFolder() override;
    BString GetTrustFileName() override;
    // The user library folder; empty without an application object.
    BString GetRootFolder() override;
    // The port was lost between its test and the start: the warning, and no port.
    void ServerNotStarted() override;

    // The first free port from start (49152 when start lies below), rising and wrapping from
    // 65535 to 49152, at most 16383 tried; 0 when none is free.
    uint16_t FindFreePort(uint16_t start);
    // Whether a listening socket can be opened on 127.0.0.1 at the port. On the user-interface
    // thread, where the socket library is set up.
    static bool IsLocalPortFree(uint16_t port);
    // "#rrggbb" of the colour, alpha dropped.
    static QV_String ColorToHtml(const rgb_color& color);
    // The content store's news ticker: the scheme and host of the per-installation setting
    // kTickerAddressKey (only "https://" and a host are taken) with the ticker's query; empty
    // without such a setting.
    QV_String BuildTickerUrl();
    static constexpr const char* kTickerAddressKey = "LibraryTickerAddress";
    static constexpr const char* kProductCodeKey = "ProductCode";

    // Tests answer which ports are free in place of IsLocalPortFree; an empty test restores it.
    using PortTest = std::function<bool(uint16_t port)>;
    void SetPortTest(PortTest test) { fPortTest = std::move(test); }

    // The XML reply: the header, then the document serialised (indentation 1, UTF-8) under
    // fReplyLock and written. Without a body when the document cannot be serialised.
    void SendXmlReply(ContentLibraryConnection* connection, wxXmlDocument& document);
    // Appends a "Param" element with the attributes "name" and "value" (UTF-8) to the parent;
    // nothing without a parent.
    static void AddParamNode(wxXmlNode* parent, const char* name, const char* value);
    // Makes the document's root "OK" with the attribute "op".
    static wxXmlNode* NewReplyRoot(wxXmlDocument& document, const char* op);

protected:
    // Both hold fReplyLock until the reply is serialised, so no two of them overlap. The text, an
    // XML document, is stored as the file fileName of folder through its ".writing" and ".new"
    // files; "OK" with "op" once it is in place, else "Cancel" (also for a null name).
    void WriteXmlFileSafely(ContentLibraryConnection* connection, const char* text, const QV_Path& folder,
                            const char* fileName, const char* op);
    // "OK" with "op", holding the stored document's root element when there is one.
    void ReadXmlFile(ContentLibraryConnection* connection, const QV_Path& folder, const char* fileName,
                     const char* op);

    uint16_t fPort;
    // Nothing but GetAsyncPort reads it.
    uint16_t fAsyncPort;
    QV_Wnd* fOwnerWnd;
    // The interface pictures: "Library RSRC" in the resources folder.
    QV_Path fImageFolder;
    // The seven categories (owned LibraryCategory items), made at construction.
    QV_ArrayList fCategories;
    // The item being dragged out of the page; under fReplyLock.
    QV_Path fDragPath;
    QV_Locker fLock;
    QV_Locker fScanLock;
    QV_Locker fReplyLock;
    // The search, under fSearchLock: whether listings are left, the lower-case words (owned
    // QV_String items), the next listing and the queue of folders to list (owned QV_Path items,
    // null once listed: a folder is opened only at its step, so a long queue holds no open
    // handles), and every queued folder resolved, so that a link back up is not searched again.
    bool fSearching;
    QV_ArrayList fSearchTerms;
    int32_t fListingIndex;
    QV_ArrayList fListings;
    std::unordered_set<std::string> fSearchedFolders;
    QV_Locker fSearchLock;

private:
    bool PortIsFree(uint16_t port);
    // The folder resolved when it is the library folder or lies inside it; empty otherwise.
    std::string LibraryFolderInside(const char* folderId);
    // The entry named by id (not followed when it is a link) in its folder resolved, when that
    // folder is inside the library and the name a plain one; empty otherwise.
    std::string LibraryEntryInside(const char* id);
    // Whether id names a file that, every link followed, lies inside the library.
    bool LibraryFileInside(const char* id);
    void PostToMainWindow(const char* path);
    // The library window's answer to the message, 0 without the window.
    int32_t HandToOwner(QV_Message* message);
    void HandItemToMainWindow(ContentLibraryConnection* connection, const char* op);
    // The library window's new folder appended to folder; false when none was made in the library.
    bool AskForNewFolder(QV_Path* folder);
    bool DropEndsOutsideOwner(ContentLibraryConnection* connection);
    // Under the main window's mutex: the selected layer saved as a new file of folder, *file
    // its path; false when nothing was saved. The open document is left as it was.
    bool SaveLayerAsItem(KavoDoc& open, const char* folder, QV_Path* file);
    // "name.velm" in folder, or "name 2.velm", "name 3.velm" ... when taken; empty when all are.
    static QV_Path FreeItemPath(const char* folder, const std::string& name);
    // The "Item" of a new favourite of item in folder, or null (nothing left behind) when the
    // shortcut or its picture could not be made.
    wxXmlNode* MakeFavorite(const QV_Path& item, const QV_Path& folder);
    QV_String FavoriteThumbnail(const QV_Path& item, const QV_Path& shortcut, bool* failed);
    // "http://127.0.0.1:<port>/assets/" and the file name.
    QV_String AssetAddress(const char* pictureFile) const;
    QV_String PictureFileName(const char* name) const;
    // The user library folder with its links resolved; empty when there is none.
    std::string ResolvedLibraryFolder();
    void ShowPortWarning();
    // The document's text as a reply (version "1.0", UTF-8, indentation 1); the caller holds
    // fReplyLock.
    static bool ReplyText(wxXmlDocument& document, std::string* text);
    // The header, then the text unless serialising failed.
    static void WriteXmlReply(ContentLibraryConnection* connection, bool serialised, const std::string& text);
    // The per-user settings folder; empty without an application object.
    QV_Path StateFolder() const;
    // Drops the words and the folders left; under fSearchLock.
    void EndSearch();
    // Queues the folder when it lies inside library (resolved) and was not queued before.
    void QueueSearchFolder(const QV_Path& folder, const std::string& library);
    // The matches of one folder appended to root, its other sub-folders queued.
    void SearchFolder(const QV_Path& folder, const std::string& library, wxXmlNode* root);
    bool MatchesSearch(const char* name) const;

    PortTest fPortTest;
    int32_t fMainWindowWaitMs = kMainWindowWaitMs;
    std::atomic<uint32_t> fOwnerWindowId { 0 };
};
