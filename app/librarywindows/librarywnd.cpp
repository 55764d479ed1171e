// LibraryWnd: the window's frame and layouts, the hand-off of server threads to the interface
// thread, the sound preview, the delete confirmation, the new folder, the path bar and the zoom.
#include "app/librarywindows/librarywnd.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "app/librarywindows/gorvelibrarylayer.h"
#include "app/librarywindows/librarylayer.h"
#include "app/mainlayer/mainlayer.h"
#include "app/mainwindow/kavownd.h"
#include "framework/core/application/alert.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/text/localize.h"
#include "framework/gui/dialogs/alertbox.h"
#include "framework/gui/qv_webview.h"
#include "framework/gui/screenquery.h"
#include "framework/media/qv_audioplayer.h"
#include "framework/media/qv_soundfile.h"
#include "library/folderview.h"
#include "library/libraryfolder.h"

namespace {

namespace fs = std::filesystem;

// Runs the content library window in one of two layouts, a page layer with a service or a folder
// browser, chosen in Startup for good. Messages enter through HandleMessage, which passes them to
// the layout's own handler. Server threads come in through RunOnUiThread: one at a time posts its
// message, marks it in fPendingHandOff and sleeps until HandleMessage has stored the answer and
// cleared the mark. fWaitLock guards the refusal flag and the count of callers inside. Closing
// must refuse hand-offs first and stop the service after that, or the two sides would wait for
// each other.
QV_Rect LibraryClientRect()
{
    const QV_Rect screen = GetScreenRect();
    const int32_t left = screen.right - 640;
    const int32_t top = screen.top + 64;
    return QV_Rect(left, top, left + 399, top + 479);
}

// symlink_status looks at a link itself, so a link whose target is gone still counts as something.
bool NothingAt(const fs::path& path)
{
    std::error_code error;
    return !fs::exists(fs::symlink_status(path, error));
}

} // namespace

LibraryWnd::LibraryWnd(KavoWnd* owner, int32_t kind, bool openPageAtOnce)
    : OwnedWnd(5, owner, Localize("/Windows/Library/Title=Content Library"), LibraryClientRect(), false)
    , fLibraryKind(kind)
    , fOpenPageAtOnce(openPageAtOnce)
{
    fLocationKeyName = "LibraryWnd";
    // Startup reads the kind and the open flag, so both are set before the window is shown.
    Show();
}

LibraryWnd::~LibraryWnd()
{
    // Stopping the service waits for its server threads, so none may still wait for this
    // thread: a pending hand-off is answered first and no new one is taken.
    RefuseHandOffs();
    if (fPageLayer)
        fPageLayer->StopService();
    StopPreview();
}

void LibraryWnd::Startup()
{
    // Every kind other than kPageLayout gets the folder browser.
    if (fLibraryKind == kPageLayout)
        StartPage();
    else
        StartBrowser();
}

void LibraryWnd::StartPage()
{
    const QV_Rect client = ClientRect();
    // Client edges are inclusive: 0 to 399 is a width of 400.
    const int32_t width = client.right - client.left + 1;
    const int32_t height = client.bottom - client.top + 1;
    fPageLayer = new GorveLibraryLayer(this, fOpenPageAtOnce);
    fPageLayer->Resize(height, width);
    fPageLayer->WebView()->SetSize(width, height);
    AddLayer(fPageLayer);
}

void LibraryWnd::StartBrowser()
{
    const QV_Rect client = ClientRect();
    fBrowserLayer = new LibraryLayer(fMainWindow, client.right - client.left + 1, client.bottom - client.top + 1);
    AddLayer(fBrowserLayer);
    // Builds the first path bar by a direct call, with the same message that later folder changes
    // use.
    QV_Message shown(MSG_PATH_BAR);
    shown.Set("path", fBrowserLayer->Folders()->CurrentFolder().Buffer());
    HandleMessage(&shown);
}

void LibraryWnd::MinMaxSize(QV_Point& minimum, QV_Point& maximum)
{
    SizeLimits(minimum, maximum);
}

void LibraryWnd::SizeLimits(QV_Point& minimum, QV_Point& maximum)
{
    minimum = QV_Point(256, 256);
    maximum = QV_Point(8192, 8192);
}

int32_t LibraryWnd::RunOnUiThread(QV_Message* message, QV_Wnd* window)
{
    // The pointer may belong to a window that is already gone, so it is looked up before the cast
    // touches it. The message is deleted on this path because no window takes it over.
    auto* library = QV_Wnd::IsLiveWindow(window) ? dynamic_cast<LibraryWnd*>(window) : nullptr;
    if (!library) {
        delete message;
        return 0;
    }
    return library->HandOff(message);
}

int32_t LibraryWnd::HandOff(QV_Message* message)
{
    {
        // Testing the flag and counting the caller happen under one lock, so a closing window
        // either turns this caller away or waits for it.
        std::lock_guard<std::mutex> wait(fWaitLock);
        if (fRefusing) {
            delete message;
            return 0;
        }
        ++fCallersInside;
    }
    int32_t answer = 0;
    {
        // Callers queue here already counted, so RefuseHandOffs waits for them too. This lock is
        // taken before fWaitLock, never the other way round.
        std::lock_guard<std::mutex> turn(fHandOffLock);
        std::unique_lock<std::mutex> wait(fWaitLock);
        // Tested again, because the window may have begun to close while this caller queued.
        if (fRefusing) {
            delete message;
        } else {
            fHandOffAnswer = 0;
            // Marked before posting, since the interface thread may handle the message before
            // PostRecord returns. Without the mark it would store no answer, and this thread would
            // wait for good.
            fPendingHandOff = message;
            if (!QV_Wnd::PostRecord(NativeId(), message)) {
                // Clearing the mark skips the wait below, and the answer stays 0.
                fPendingHandOff = nullptr;
                delete message;
            }
            // The interface thread writes the answer before it clears the mark.
            while (fPendingHandOff.load())
                fWaitSignal.wait_for(wait, std::chrono::milliseconds(kWaitMilliseconds));
            // Read while the turn is still held, so the next caller cannot reset the answer first.
            answer = fHandOffAnswer.load();
        }
    }
    std::lock_guard<std::mutex> wait(fWaitLock);
    --fCallersInside;
    // Signalled under the lock, so the closing window cannot leave its wait and destroy the
    // condition variable before this call is done.
    fWaitSignal.notify_all();
    return answer;
}

void LibraryWnd::RefuseHandOffs()
{
    std::unique_lock<std::mutex> wait(fWaitLock);
    fRefusing = true;
    // The posted message goes with the native window, unanswered.
    if (fPendingHandOff.load()) {
        // The waiting caller wakes, finds the mark cleared and returns 0.
        fHandOffAnswer = 0;
        fPendingHandOff = nullptr;
    }
    fWaitSignal.notify_all();
    // With one caller waiting and two queued the count is 3. The first leaves with 0, the others
    // see fRefusing, delete their messages and leave, and the wait ends.
    fWaitSignal.wait(wait, [this] { return fCallersInside == 0; });
}

void LibraryWnd::HandleMessage(QV_Message* message)
{
    // Past this point a null message would equal an empty fPendingHandOff and be taken for a
    // hand-off.
    if (!message)
        return;
    int32_t answer = 0;
    switch (message->fWhat) {
    case 1006:
        break;
    case 1103:
        ++fPreviewStops;
        StopPreview();
        break;
    default:
        // What the folder browser does not know goes to the base class; the answer stays 0 in this
        // layout.
        if (fBrowserLayer) {
            if (!HandleBrowserMessage(message))
                QV_Wnd::HandleMessage(message);
            break;
        }
        answer = HandlePageMessage(message);
        break;
    }
    // The cases above break rather than return so that this is reached; a return there would leave
    // the server thread asleep. The answer is stored before the mark is cleared, because the
    // waiter reads it as soon as the mark is gone.
    if (message == fPendingHandOff.load()) {
        std::lock_guard<std::mutex> wait(fWaitLock);
        fHandOffAnswer = answer;
        fPendingHandOff = nullptr;
        fWaitSignal.notify_all();
    }
}

// Only the delete and new folder requests can answer 1; a preview, a tick or an unknown message
// answers 0.
int32_t LibraryWnd::HandlePageMessage(QV_Message* message)
{
    int32_t answer = 0;
    switch (message->fWhat) {
    case MSG_PREVIEW: {
        const char* path = nullptr;
        if (message->GetString("path", path))
            StartPreview(path);
        break;
    }
    case MSG_DELETE_ITEM:
        answer = ConfirmDelete(*message);
        break;
    case MSG_NEW_FOLDER:
        answer = NewFolder(*message);
        break;
    case MSG_PREVIEW_TICK:
        PreviewTick();
        break;
    default:
        QV_Wnd::HandleMessage(message);
        break;
    }
    return answer;
}

bool LibraryWnd::HandleBrowserMessage(QV_Message* message)
{
    const int32_t what = message->fWhat;
    switch (what) {
    case MSG_PATH_BAR: {
        const char* path = nullptr;
        if (message->GetString("path", path))
            fPathButtonCount = fBrowserLayer->BuildPathBar(QV_Path(path));
        return true;
    }
    case MSG_ZOOM_OUT:
    case MSG_ZOOM_IN:
        Zoom(what);
        return true;
    default:
        // Accepts 9350 to 9399; 9352, for example, is button 2.
        if (what >= kFirstPathButton && what < kFirstPathButton + kMaxPathButtons) {
            PathButton(what - kFirstPathButton);
            return true;
        }
        return false;
    }
}

void LibraryWnd::Zoom(int32_t what)
{
    FolderView* view = fBrowserLayer->Folders();
    const int32_t current = view->IconSize();
    const int32_t next = what == MSG_ZOOM_OUT ? ZoomedOut(current) : ZoomedIn(current);
    // At 32 and 128 the ladder returns the same size, and the view is left alone.
    if (next != current)
        view->SetIconSize(next);
}

void LibraryWnd::PathButton(int32_t index)
{
    FolderView* view = fBrowserLayer->Folders();
    const QV_Path folder = PathButtonFolder(view->CurrentFolder(), fPathButtonCount, index);
    // The path is empty for the last button, so pressing the folder already shown does nothing.
    if (!folder.IsEmpty())
        view->SetFolder(folder);
}

void LibraryWnd::StartPreview(const char* path)
{
    QV_AudioPlayer* player = fMainWindow && fMainWindow->mainLayer ? fMainWindow->mainLayer->SoundPlayer() : nullptr;
    if (!player)
        return;
    fPreviewPlayer = player;
    // The player is reset before the old sound is deleted, so that it no longer plays from that
    // buffer.
    player->Reset();
    DeleteSoundBuffer(fPreviewSound);
    fPreviewSound = FolderView::OpenPreviewSound(path);
    if (!fPreviewSound)
        return;
    player->AddVoice(fPreviewSound, 0.0, 0);
    player->PlayRange(0.0f, fPreviewSound->Duration(), 1.0f);
    // A preview that replaces another keeps the running timer.
    if (!fPreviewTimer)
        fPreviewTimer = StartTimer(kPreviewTickSeconds, this, MSG_PREVIEW_TICK);
}

void LibraryWnd::PreviewTick()
{
    // Once the sound has ended, StopPreview sets it to null and the next test stops the timer in
    // the same tick. After a stop from elsewhere, the next tick does so.
    if (fPreviewSound && (!fPreviewPlayer || !fPreviewPlayer->IsPlaying()))
        StopPreview();
    if (!fPreviewSound && fPreviewTimer) {
        StopTimer(fPreviewTimer);
        fPreviewTimer = 0;
    }
}

void LibraryWnd::StopPreview()
{
    // The player is shared with the main layer, so it is reset only if this window has a sound of
    // its own in it.
    if (fPreviewPlayer && fPreviewSound)
        fPreviewPlayer->Reset();
    DeleteSoundBuffer(fPreviewSound);
    fPreviewSound = nullptr;
}

int32_t LibraryWnd::ConfirmDelete(const QV_Message& message)
{
    const char* text = nullptr;
    if (!message.GetString("path", text))
        return 0;
    const QV_Path path(text);
    const bool shortcut = path.IsShortcut();
    const char* lines[3];
    if (shortcut) {
        lines[0] = Localize("/Windows/Library/TheReferenceToThisItemWillBeDeleted=The reference to this item will be deleted.");
        lines[1] = Localize("/Windows/Library/TheOriginalItemWillRemain=The original item will remain.");
        lines[2] = Localize("/Windows/Library/AreYouSureYouWantToDoThis=Are you sure you want to do this?");
    } else {
        lines[0] = Localize("/Windows/Library/ThisEntryWillBePermanentlyDeleted=This entry will be permanently deleted.");
        lines[1] = Localize("/Windows/Library/AreYouSureYouWantToDoThis=Are you sure you want to do this?");
        lines[2] = "";
    }
    // The buttons are No, then Yes, and only 1, the second, goes on to delete.
    if (Alert(this, ALERT_EXCLAMATION, lines[0], lines[1], lines[2], Localize("/Strings/No=No"),
              Localize("/Strings/Yes=Yes"), nullptr) != 1)
        return 0;
    // A shortcut goes itself, never what it leads to.
    const fs::path item(text);
    // The error code form reports failure without throwing. remove takes a link rather than its
    // target, and a folder only if it is empty.
    std::error_code error;
    fs::remove(item, error);
    // The thumbnail sits beside the item under the same stem: Chairs/Oak.dat has Chairs/Oak.png.
    // Whether it could be removed does not affect the answer.
    fs::path thumbnail = item.parent_path() / item.stem();
    thumbnail += ".png";
    fs::remove(thumbnail, error);
    // Decided by what is left on disk, so an item that was already gone also answers 1.
    return NothingAt(item) ? 1 : 0;
}

bool LibraryWnd::IsPlainFolderName(const char* name)
{
    return IsPlainEntryName(name);
}

int32_t LibraryWnd::NewFolder(const QV_Message& message)
{
    if (!message.HasKey("path"))
        return 0;
    QV_String name(Localize("/Windows/Library/NewFolder=New Folder"));
    if (!AlertOkCancel(this, Localize("/Windows/Library/NewFolderPrompt=New folder:"), name))
        return 0;
    void* pointer = nullptr;
    // path_ptr is the sender's own QV_Path. The name is appended to that object, so the sender
    // finds the new folder's path in it afterwards.
    if (!message.FindPtr("path_ptr", pointer) || !pointer)
        return 0;
    // An empty name would name the parent itself, which exists.
    if (!name.IsEmpty() && !IsPlainFolderName(name.Buffer())) {
        Alert(this, ALERT_EXCLAMATION,
              Localize("/Windows/Library/BadFolderName=A folder name cannot contain / and cannot be . or .."), nullptr,
              nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
        return 0;
    }
    QV_Path& folder = *static_cast<QV_Path*>(pointer);
    folder.AppendComponent(name.Buffer());
    std::error_code error;
    // A link with a missing target also counts as a taken name.
    if (name.IsEmpty() || fs::exists(fs::symlink_status(folder.Buffer(), error))) {
        Alert(this, ALERT_EXCLAMATION,
              Localize("/Windows/Library/FolderAlreadyExists=A folder already exists with that name."), nullptr, nullptr,
              Localize("/Strings/OK=OK"), nullptr, nullptr);
        return 0;
    }
    folder.CreateFolder();
    // The disk is asked whether the folder is there now, and a link to a folder does not count.
    return fs::is_directory(fs::symlink_status(folder.Buffer(), error)) ? 1 : 0;
}

// Steps down through 128, 96, 64, 48, 32 and stays at 32; a size outside the ladder goes to 64.
int32_t LibraryWnd::ZoomedOut(int32_t size)
{
    switch (size) {
    case 32:
    case 48: return 32;
    case 64: return 48;
    case 96: return 64;
    case 128: return 96;
    default: return 64;
    }
}

// The same ladder upwards, staying at 128.
int32_t LibraryWnd::ZoomedIn(int32_t size)
{
    switch (size) {
    case 32: return 48;
    case 48: return 64;
    case 64: return 96;
    case 96:
    case 128: return 128;
    default: return 64;
    }
}

std::vector<std::string> LibraryWnd::PathBarParts(const QV_Path& root, const QV_Path& folder)
{
    // Cutting after the parent of the root keeps the root's own name. With root /data/Library and
    // folder /data/Library/Chairs/Old the parent's length is 5, the cut is at 6 and the parts are
    // Library, Chairs and Old.
    const int32_t parentLength = root.Folder().Length();
    const std::string path(folder.Buffer());
    std::string kept;
    // A path no longer than the parent gives no parts, and substr stays in range.
    if (static_cast<int32_t>(path.size()) > parentLength + 1)
        kept = path.substr(static_cast<size_t>(parentLength) + 1);
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < kept.size()) {
        const size_t end = kept.find_first_of("/\\", start);
        const std::string part = kept.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A doubled separator ends the list at that point.
        if (part.empty())
            break;
        parts.push_back(part);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // Drops from the front: of 53 parts the first 3 go, so the current folder stays last.
    if (parts.size() > static_cast<size_t>(kMaxPathButtons))
        parts.erase(parts.begin(), parts.end() - kMaxPathButtons);
    return parts;
}

QV_Path LibraryWnd::PathButtonFolder(const QV_Path& folder, int32_t count, int32_t index)
{
    if (index < 0 || index >= count - 1)
        return QV_Path();
    QV_Path shown = folder;
    // Counts upwards from the current folder, so it also holds for a shortened bar. With 3
    // buttons, button 0 goes up twice, from /data/Library/Chairs/Old to /data/Library.
    for (int32_t up = count - 1 - index; up > 0; --up)
        shown = shown.Folder();
    return shown;
}
