// LibraryWnd: the content library window (kind 7 the library page, kind 5 the folder browser),
// with the hand-off through which the library service's server threads ask the interface
// thread for an answer.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "app/mainwindow/ownedwnd.h"
#include "framework/core/streams/qv_path.h"

class GorveLibraryLayer;
class LibraryLayer;
class QV_AudioPlayer;
class QV_SoundFile;

class LibraryWnd : public OwnedWnd {
public:
    static constexpr int32_t kPageLayout = 7;
    static constexpr int32_t kFolderLayout = 5;
    static constexpr int32_t MSG_PATH_BAR = 9301;
    static constexpr int32_t MSG_ZOOM_OUT = 9303;
    static constexpr int32_t MSG_ZOOM_IN = 9304;
    static constexpr int32_t MSG_PREVIEW = 9305;
    static constexpr int32_t MSG_DELETE_ITEM = 9306;
    static constexpr int32_t MSG_NEW_FOLDER = 9307;
    static constexpr int32_t MSG_PREVIEW_TICK = -1004;
    static constexpr float kPreviewTickSeconds = 0.1f;
    static constexpr int32_t kWaitMilliseconds = 200;

    // The layout (kPageLayout or kFolderLayout) stays for the window's life. Shown at once, at its
    // stored placement if any. openPageAtOnce false (the window comes back at start-up): the
    // library page opens in the browser only at the first click on the window.
    LibraryWnd(KavoWnd* owner, int32_t kind, bool openPageAtOnce = true);
    // Answers a pending hand-off with 0 and waits until no server thread is inside the hand-off,
    // then stops the library service and the preview.
    ~LibraryWnd() override;

    // Builds the layout's layer.
    void Startup() override;
    void HandleMessage(QV_Message* message) override;
    // 256 x 256 to 8192 x 8192, the Gorve window's as well.
    void MinMaxSize(QV_Point& minimum, QV_Point& maximum) override;
    static void SizeLimits(QV_Point& minimum, QV_Point& maximum);

    // Any server thread: posts the message (made on the heap; the window's from then on) to the
    // window and waits until the interface thread has handled it; its answer, 0 when the window
    // is closing, is gone or the message could not be posted. One caller at a time.
    static int32_t RunOnUiThread(QV_Message* message, QV_Wnd* window);

    // Before any hand-off waits on it: no further one is admitted and a waiting one answers 0.
    void RefuseHandOffs();

    int32_t LibraryKind() const { return fLibraryKind; }
    // The layout's layer: the page's in the page layout, the folder browser's in the other; the
    // other one is null.
    GorveLibraryLayer* PageLayer() const { return fPageLayer; }
    LibraryLayer* BrowserLayer() const { return fBrowserLayer; }
    int32_t PathButtonCount() const { return fPathButtonCount; }
    // How many times the main layer told the preview to stop (1103).
    int32_t fPreviewStops = 0;
    bool HandOffPending() const { return fPendingHandOff.load() != nullptr; }
    const QV_SoundFile* PreviewSound() const { return fPreviewSound; }
    int32_t PreviewTimer() const { return fPreviewTimer; }

    // The next icon size of the folder browser's zoom buttons.
    static int32_t ZoomedOut(int32_t size);
    static int32_t ZoomedIn(int32_t size);
    // The folder browser's path bar for a folder inside the library root: the root's own name and
    // each folder below it down to the folder, the last kMaxPathButtons of them only (their
    // messages kFirstPathButton + index must stay in their range).
    static constexpr int32_t kFirstPathButton = 9350;
    static constexpr int32_t kMaxPathButtons = 50;
    static std::vector<std::string> PathBarParts(const QV_Path& root, const QV_Path& folder);
    // The folder that button index of a bar of count buttons shows: the folder's ancestor that
    // many levels up; empty for the last button (the folder itself) and outside the bar.
    static QV_Path PathButtonFolder(const QV_Path& folder, int32_t count, int32_t index);
    // Whether a typed name names one folder inside its parent: not empty, no separator, no
    // control character, not "." or "..".
    static bool IsPlainFolderName(const char* name);

private:
    void StartPage();
    void StartBrowser();
    // The page layout's messages; the answer of a hand-off.
    int32_t HandlePageMessage(QV_Message* message);
    // The folder browser's messages; false for one it leaves to the rest of the handling.
    bool HandleBrowserMessage(QV_Message* message);
    void Zoom(int32_t what);
    void PathButton(int32_t index);
    int32_t HandOff(QV_Message* message);
    void StartPreview(const char* path);
    void PreviewTick();
    void StopPreview();
    int32_t ConfirmDelete(const QV_Message& message);
    int32_t NewFolder(const QV_Message& message);

    int32_t fLibraryKind;
    bool fOpenPageAtOnce;
    // On the window, which deletes them; null outside their layout.
    GorveLibraryLayer* fPageLayer = nullptr;
    LibraryLayer* fBrowserLayer = nullptr;
    int32_t fPathButtonCount = 0;
    // Owned; null when none plays.
    QV_SoundFile* fPreviewSound = nullptr;
    // The main layer's; not owned.
    QV_AudioPlayer* fPreviewPlayer = nullptr;
    int32_t fPreviewTimer = 0;

    // Shared with the waiting server thread.
    std::atomic<QV_Message*> fPendingHandOff { nullptr };
    std::atomic<int32_t> fHandOffAnswer { 0 };
    std::atomic<bool> fRefusing { false };
    // Admits one caller at a time, never the window's own mutex.
    std::mutex fHandOffLock;
    // Wakes the waiting caller, and the closing window when the last caller has left.
    std::mutex fWaitLock;
    std::condition_variable fWaitSignal;
    int32_t fCallersInside = 0;
};
