// The program's library service: its ports, folders, mutexes and the XML reply every
// operation sends.
#pragma once

#include "framework/core/application/qv_locker.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/values/qv_arraylist.h"
#include "framework/core/values/rgb_color.h"
#include "library/contentlibrarycommands.h"

#include <cstdint>
#include <functional>
#include <string>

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

protected:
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
    // QV_String items), the next listing and the queue of folder listings (owned
    // DirectoryIterator items).
    bool fSearching;
    QV_ArrayList fSearchTerms;
    int32_t fListingIndex;
    QV_ArrayList fListings;
    QV_Locker fSearchLock;

private:
    bool PortIsFree(uint16_t port);
    // "http://127.0.0.1:<port>/assets/" and the file name.
    QV_String AssetAddress(const char* pictureFile) const;
    QV_String PictureFileName(const char* name) const;
    // The user library folder with its links resolved; empty when there is none.
    std::string ResolvedLibraryFolder();
    void ShowPortWarning();

    PortTest fPortTest;
};
