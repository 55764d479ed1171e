// The library's item operations: handing items to the main window, deleting them, new folders,
// saving the selected layer as an item, favourites, the sound preview, dragging items out of
// the page and opening web addresses.
//
// Every path a request names is checked against the user library folder before anything is
// opened, written, linked, copied or deleted: the server is reached by whatever runs on the
// machine, and its answers must never reach outside the library.
#include "library/velmocontentlibrarycommands.h"

#include "framework/core/application/shellopen.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/gui/qv_wnd.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayer.h"
#include "library/contentlibraryconnection.h"
#include "library/libraryentry.h"
#include "library/libraryfolder.h"
#include "library/librarywindowhooks.h"
#include "library/xmlelement.h"
#include "platform/system/platform_file.h"

#include <wx/xml/xml.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The header comment of a saved item: "Created in Kavo version ", the version, ", " and the notice.
const char kHeaderComment[] = "Created in Kavo version 8.2, Velmo Studio content library item";
// Beyond this many numbered names a save gives up instead of searching on.
const int32_t kMaxNumberedNames = 10000;

wxXmlNode* NewRoot(wxXmlDocument& document, const char* name)
{
    wxXmlNode* root = NewElement(name);
    document.SetRoot(root);
    return root;
}

bool IsPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// Whether anything, a dangling link included, stands at the path; a path that cannot be looked
// at counts as taken.
bool Occupied(const std::string& path)
{
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

// The path up to its last dot (all of it without one), followed by ".png".
QV_Path PictureBeside(const QV_Path& path)
{
    std::string text(path.Buffer());
    const size_t dot = text.rfind('.');
    if (dot != std::string::npos)
        text.erase(dot);
    return QV_Path((text + ".png").c_str());
}

// The server's worker threads have small stacks; copying a file and writing a document need
// more, so they run on a thread of their own while the worker waits.
void RunOnFullStack(const std::function<void()>& work)
{
    std::thread worker(work);
    worker.join();
}

// The main window's document, worked on by a server thread: held only while its mutex is.
class MainWindowHold {
public:
    MainWindowHold(LibraryWindowHooks* hooks, int32_t waitMs)
        : fWindow(hooks ? hooks->MainWindow() : nullptr)
    {
        if (fWindow && fWindow->TryLockFor(waitMs))
            fDocument = hooks->MainDocument();
        else
            fWindow = nullptr;
    }
    ~MainWindowHold()
    {
        if (fWindow)
            fWindow->ReleaseLock();
    }
    MainWindowHold(const MainWindowHold&) = delete;
    MainWindowHold& operator=(const MainWindowHold&) = delete;

    bool Held() const { return fWindow != nullptr; }
    KavoDoc* Document() const { return fDocument; }

private:
    QV_Wnd* fWindow;
    KavoDoc* fDocument = nullptr;
};

// What the new item file is called: the layer's name without the characters a file name may
// not hold nor any control character.
std::string ItemFileName(const char* layerName)
{
    std::string name;
    for (const char* cursor = layerName ? layerName : ""; *cursor; ++cursor) {
        const auto byte = static_cast<unsigned char>(*cursor);
        if (byte < 0x20 || byte == 0x7f || std::strchr("/\\:*?\"<>|", byte))
            continue;
        name += *cursor;
    }
    return name;
}

} // namespace

void VelmoContentLibraryCommands::Start()
{
    fOwnerWindowId = fOwnerWnd ? fOwnerWnd->NativeId() : 0;
    ContentLibraryCommands::Start();
}

std::string VelmoContentLibraryCommands::LibraryFolderInside(const char* folderId)
{
    std::string resolved;
    return ResolveInsideFolder(folderId, ResolvedLibraryFolder(), &resolved) == Platform::PATH_FOLDER ? resolved
                                                                                                      : std::string();
}

std::string VelmoContentLibraryCommands::LibraryEntryInside(const char* id)
{
    if (!id || !*id)
        return std::string();
    const QV_Path path(id);
    const std::string name(path.FileName().Buffer());
    if (!IsPlainName(name))
        return std::string();
    const std::string folder = LibraryFolderInside(path.Folder().Buffer());
    return folder.empty() ? folder : folder + "/" + name;
}

bool VelmoContentLibraryCommands::LibraryFileInside(const char* id)
{
    return ResolveInsideFolder(id, ResolvedLibraryFolder(), nullptr) == Platform::PATH_FILE;
}

void VelmoContentLibraryCommands::PostToMainWindow(const char* path)
{
    LibraryWindowHooks* hooks = TheLibraryWindowHooks();
    QV_Wnd* window = hooks ? hooks->MainWindow() : nullptr;
    if (!window)
        return;
    auto* message = new QV_Message(1010);
    message->Set("path", path);
    if (!QV_Wnd::PostRecord(window->NativeId(), message))
        delete message;
}

int32_t VelmoContentLibraryCommands::HandToOwner(QV_Message* message)
{
    LibraryWindowHooks* hooks = TheLibraryWindowHooks();
    if (!fOwnerWnd || !hooks) {
        delete message;
        return 0;
    }
    return hooks->RunOnUiThread(message, fOwnerWnd);
}

void VelmoContentLibraryCommands::HandItemToMainWindow(ContentLibraryConnection* connection, const char* op)
{
    if (!connection)
        return;
    BString id = connection->GetVar("id");
    wxXmlDocument document;
    const bool inside = LibraryFileInside(id.c_str());
    if (inside)
        AddAttribute(NewReplyRoot(document, op), "id", id.c_str());
    else
        NewRoot(document, "Cancel");
    SendXmlReply(connection, document);
    if (inside)
        PostToMainWindow(id.c_str());
}

void VelmoContentLibraryCommands::AddItem(ContentLibraryConnection* connection)
{
    HandItemToMainWindow(connection, "addItem");
}

void VelmoContentLibraryCommands::DoubleClickItem(ContentLibraryConnection* connection)
{
    HandItemToMainWindow(connection, "doubleClickItem");
}

void VelmoContentLibraryCommands::DelItem(ContentLibraryConnection* connection)
{
    if (!connection)
        return;
    BString id = connection->GetVar("id");
    // The entry itself is deleted, a shortcut never followed: so its folder is what must lie
    // in the library, and the window is given that folder resolved.
    const std::string entry = LibraryEntryInside(id.c_str());
    int32_t answer = 0;
    if (!entry.empty() && fOwnerWnd) {
        auto* message = new QV_Message(9306);
        message->Set("path", entry.c_str());
        answer = HandToOwner(message);
    }
    wxXmlDocument document;
    if (answer != 0)
        AddAttribute(NewReplyRoot(document, "delItem"), "id", id.c_str());
    else
        NewRoot(document, "Cancel");
    SendXmlReply(connection, document);
}

bool VelmoContentLibraryCommands::AskForNewFolder(QV_Path* folder)
{
    if (!fOwnerWnd)
        return false;
    auto* message = new QV_Message(9307);
    message->Set("path", *folder);
    message->SetPtr("path_ptr", folder);
    // The window appends the typed name to the path, which is read only after the answer.
    if (HandToOwner(message) == 0)
        return false;
    return !LibraryFolderInside(folder->Buffer()).empty();
}

void VelmoContentLibraryCommands::AddFolderClick(ContentLibraryConnection* connection)
{
    if (!connection)
        return;
    BString folderId = connection->GetVar("folderId");
    QV_Path folder(folderId.c_str());
    const bool inside = !LibraryFolderInside(folder.Buffer()).empty();
    wxXmlDocument document;
    wxXmlNode* root = NewReplyRoot(document, "addFolderClick");
    if (inside && AskForNewFolder(&folder)) {
        wxXmlNode* made = NewElement("Folder");
        AddAttribute(made, "label", folder.FileName().Buffer());
        AddAttribute(made, "id", folder.Buffer());
        // The literal marker: the page recognises it by this text.
        wxXmlNode* empty = NewElement("Item");
        AddAttribute(empty, "label", "<< empty >>");
        made->AddChild(empty);
        root->AddChild(made);
    }
    SendXmlReply(connection, document);
}

void VelmoContentLibraryCommands::QueryItemOps(ContentLibraryConnection* connection)
{
    if (!connection)
        return;
    BString id = connection->GetVar("id");
    wxXmlDocument document;
    wxXmlNode* root = NewReplyRoot(document, "queryItemOps");
    AddAttribute(root, "id", id.c_str());
    AddAttribute(root, "canAdd", "true");
    AddAttribute(root, "canApply", "false");
    AddAttribute(root, "canDelete", "true");
    AddAttribute(root, "canFavorite", "true");
    AddAttribute(root, "extendedDetails", "");
    SendXmlReply(connection, document);
    if (!fOwnerWnd || QV_Path(id.c_str()).MimeCategory() != "audio" || !LibraryFileInside(id.c_str()))
        return;
    auto* message = new QV_Message(9305);
    message->Set("path", id.c_str());
    if (!QV_Wnd::PostRecord(fOwnerWindowId.load(), message))
        delete message;
}

void VelmoContentLibraryCommands::QueryItemCategory(ContentLibraryConnection* connection)
{
    if (!connection)
        return;
    BString id = connection->GetVar("id");
    BString library = GetRootFolder();
    wxXmlDocument document;
    wxXmlNode* root = NewReplyRoot(document, "queryItemCategory");
    // The text says where the id lies only when its folder, resolved, lies in the library too.
    const bool inside = !LibraryEntryInside(id.c_str()).empty();
    AddAttribute(root, "categoryId", inside ? ItemCategory(id.c_str(), library.c_str()).c_str() : "");
    SendXmlReply(connection, document);
}

std::string VelmoContentLibraryCommands::ItemCategory(const char* id, const char* library)
{
    std::string item(id ? id : "");
    std::string prefix(library ? library : "");
    for (std::string* text : { &item, &prefix }) {
        for (char& ch : *text)
            if (ch == '/')
                ch = '\\';
    }
    // Only an id below the library folder has one: its first folder there.
    if (prefix.empty() || item.size() <= prefix.size() + 1 || item.compare(0, prefix.size(), prefix) != 0
        || item[prefix.size()] != '\\')
        return std::string();
    std::string category = item.substr(prefix.size() + 1);
    category = category.substr(0, category.find('\\'));
    for (char& ch : category)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return category;
}

void VelmoContentLibraryCommands::ItemDragStart(ContentLibraryConnection* connection)
{
    if (!connection)
        return;
    BString id = connection->GetVar("id");
    fReplyLock.Lock();
    fDragPath = id.c_str();
    fReplyLock.Unlock();
    wxXmlDocument document;
    NewRoot(document, "OK");
    SendXmlReply(connection, document);
}

void VelmoContentLibraryCommands::ItemDragMove(ContentLibraryConnection* connection)
{
    if (!connection)
        return;
    wxXmlDocument document;
    AddAttribute(NewRoot(document, "OK"), "feedback", Localize("/Library/AddToScene=Add to scene."));
    SendXmlReply(connection, document);
}

void VelmoContentLibraryCommands::ItemDragMoveNative(ContentLibraryConnection* connection)
{
    ItemDragMove(connection);
}

bool VelmoContentLibraryCommands::DropEndsOutsideOwner(ContentLibraryConnection* connection)
{
    long x = 0;
    long y = 0;
    // Without a place the drop was not seen to end anywhere: nothing is opened.
    if (!fOwnerWnd || !connection->GetVar("x").ToLong(&x) || !connection->GetVar("y").ToLong(&y))
        return false;
    // The window's rectangle changes on the interface thread, under the window's mutex.
    if (!fOwnerWnd->TryLockFor(fMainWindowWaitMs))
        return false;
    const QV_Rect client = fOwnerWnd->ClientRect();
    fOwnerWnd->ReleaseLock();
    return x < client.left || x > client.right || y < client.top || y > client.bottom;
}

void VelmoContentLibraryCommands::ItemDragEnd(ContentLibraryConnection* connection)
{
    if (!connection)
        return;
    // Each drag is dropped once: a later end without a new start opens nothing.
    fReplyLock.Lock();
    QV_Path dragged = fDragPath;
    fDragPath = "";
    fReplyLock.Unlock();
    const bool open = DropEndsOutsideOwner(connection) && LibraryFileInside(dragged.Buffer());
    wxXmlDocument document;
    NewRoot(document, open ? "OK" : "Cancel");
    SendXmlReply(connection, document);
    if (open)
        PostToMainWindow(dragged.Buffer());
}

void VelmoContentLibraryCommands::OpenUrl(ContentLibraryConnection* connection)
{
    if (!connection)
        return;
    // Only http and https addresses are opened.
    OpenUrlInBrowser(connection->GetVar("id").c_str());
    wxXmlDocument document;
    NewReplyRoot(document, "openUrl");
    SendXmlReply(connection, document);
}

void VelmoContentLibraryCommands::SaveItem(ContentLibraryConnection* connection)
{
    if (!connection)
        return;
    BString folderId = connection->GetVar("folderId");
    wxXmlDocument document;
    wxXmlNode* root = NewRoot(document, "Item");
    const bool inside = !LibraryFolderInside(folderId.c_str()).empty();
    if (inside) {
        // No lock of the service is held meanwhile; the reply lock is taken only after.
        MainWindowHold hold(TheLibraryWindowHooks(), fMainWindowWaitMs);
        QV_Path file;
        bool saved = false;
        if (hold.Held() && hold.Document())
            RunOnFullStack([&] { saved = SaveLayerAsItem(*hold.Document(), folderId.c_str(), &file); });
        if (saved) {
            AddAttribute(root, "label", file.BaseName().Buffer());
            AddAttribute(root, "id", file.Buffer());
            AddAttribute(root, "thumbnail", QV_Path::Joined(fImageFolder.Buffer(), "DocumentIcon.png").Buffer());
        }
    }
    SendXmlReply(connection, document);
}

QV_Path VelmoContentLibraryCommands::FreeItemPath(const char* folder, const std::string& name)
{
    for (int32_t n = 1; n <= kMaxNumberedNames; ++n) {
        std::string candidate = n == 1 ? name : name + " " + std::to_string(n);
        QV_Path path = QV_Path::Joined(folder, (candidate + ".velm").c_str());
        if (!Occupied(path.Buffer()))
            return path;
    }
    return QV_Path();
}

bool VelmoContentLibraryCommands::SaveLayerAsItem(KavoDoc& open, const char* folder, QV_Path* file)
{
    KavoLayer* layer = open.fSelLayer;
    if (!layer)
        return false;
    const std::string name = ItemFileName(layer->Name());
    if (!IsPlainName(name))
        return false;
    *file = FreeItemPath(folder, name);
    if (file->IsEmpty())
        return false;

    auto* item = new KavoDoc;
    item->SetShape(open.Width(), open.Height());
    item->SetStartFrame(open.StartFrame());
    item->SetEndFrame(open.EndFrame() < 1 ? open.AnimDuration() : open.EndFrame());
    item->SetFps(open.Fps());
    item->SetBackCol(open.BackCol());
    // The item borrows the open document's styles and the layer for the time of the save.
    std::vector<K_Style*> borrowed;
    for (int32_t i = 0; i < open.CountStyles(); ++i)
        borrowed.push_back(open.Style(i));
    for (K_Style* style : borrowed)
        item->AddStyle(style);
    item->AddLayer(layer);
    item->SetPath(file->Buffer());
    // Gathering points the layers and styles at the copies it makes: a copy of the item read
    // back from memory gathers, so the open document keeps its own media paths.
    std::unique_ptr<KavoDoc> copy = item->CopyThroughMemory(kHeaderComment);

    item->fLayers.erase(std::remove(item->fLayers.begin(), item->fLayers.end(), layer), item->fLayers.end());
    item->RebuildLayerList();
    for (K_Style* style : borrowed)
        item->RemoveStyle(style);
    delete item;
    layer->SetDocument(&open);
    // Joining the item moved the layer to the item's frame.
    layer->SetCurFrame(open.CurFrame());

    if (!copy)
        return false;
    copy->GatherMedia(QV_Path(file->Folder()).Buffer());
    return copy->Save(kHeaderComment) == 0;
}

QV_String VelmoContentLibraryCommands::FavoriteThumbnail(const QV_Path& item, const QV_Path& shortcut, bool* failed)
{
    // The item's own picture, when it is another file of the library, is copied beside the
    // shortcut; a picture that leads out of the library is not read.
    const QV_Path picture = PictureBeside(item);
    if (picture != item && picture.Exists() && LibraryFileInside(picture.Buffer())) {
        const QV_Path copy = PictureBeside(shortcut);
        bool copied = false;
        RunOnFullStack([&] { copied = picture.CopyTo(copy.Buffer()); });
        if (copied)
            return copy;
        *failed = true;
        return QV_String();
    }
    return DefaultThumbnail(item.GetMimeType(), item, fImageFolder);
}

wxXmlNode* VelmoContentLibraryCommands::MakeFavorite(const QV_Path& item, const QV_Path& folder)
{
    QV_Path shortcut = QV_Path::Joined(folder.Buffer(), item.FileName().Buffer());
    shortcut.Append(".lnk");
    // The same item added again keeps its shortcut; anything else of that name stays as it is.
    const bool existed = Occupied(shortcut.Buffer());
    std::error_code error;
    if (existed && fs::read_symlink(shortcut.Buffer(), error) != fs::path(item.Buffer()))
        return nullptr;
    if (item.CreateShortcut(shortcut.Buffer()) != 0)
        return nullptr;
    bool failed = false;
    const QV_String thumbnail = FavoriteThumbnail(item, shortcut, &failed);
    if (failed) {
        if (!existed)
            Platform::RemoveFile(shortcut.Buffer());
        return nullptr;
    }
    wxXmlNode* favorite = NewElement("Item");
    AddAttribute(favorite, "label", item.BaseName().Buffer());
    AddAttribute(favorite, "id", item.Buffer());
    AddAttribute(favorite, "trueId", shortcut.Buffer());
    AddAttribute(favorite, "thumbnail", thumbnail.Buffer());
    return favorite;
}

void VelmoContentLibraryCommands::AddToFavorites(ContentLibraryConnection* connection)
{
    if (!connection)
        return;
    BString folderId = connection->GetVar("folderId");
    BString selected = connection->GetVar("selectedItemId");
    const bool newFolder = connection->GetVar("makeNewFolder").IsSameAs("true");
    wxXmlDocument document;
    wxXmlNode* root = NewRoot(document, "OK");

    const QV_Path item(selected.c_str());
    bool ready = LibraryFileInside(item.Buffer());
    QV_Path folder(folderId.c_str());
    if (folderId.IsEmpty() || folderId.IsSameAs("*")) {
        folder = QV_Path::Joined(GetRootFolder().c_str(), "Favorites");
        if (ready && !Occupied(folder.Buffer()))
            folder.CreateFolder();
    }
    ready = ready && !LibraryFolderInside(folder.Buffer()).empty();
    if (ready && newFolder)
        ready = AskForNewFolder(&folder);
    wxXmlNode* favorite = ready ? MakeFavorite(item, folder) : nullptr;
    if (favorite && newFolder) {
        wxXmlNode* made = NewElement("Folder");
        AddAttribute(made, "label", folder.FileName().Buffer());
        AddAttribute(made, "id", folder.Buffer());
        made->AddChild(favorite);
        root->AddChild(made);
    } else if (favorite) {
        root->AddChild(favorite);
    }
    SendXmlReply(connection, document);
}
