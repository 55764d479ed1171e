// FolderView: the content library's icon grid of one folder of the user library: documents,
// pictures, movies, sounds and sub-folders, each a picture with a label.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/streams/qv_path.h"
#include "framework/gui/qv_view.h"

class QV_AudioPlayer;
class QV_BaseImage;
class QV_Graphics;
class QV_ScrollingView;
class QV_SoundFile;
class QV_Wnd;
struct FolderItem;

// The view lives inside a scrolling view, whose viewport width sets the columns. It reports the
// folder it shows (9301 with "path") and the open and import commands of a double click
// (3111, 3126, 3127, 3128, 3133 with "path") up the view chain to its window. Pressing a sound
// plays it through the main layer's sound player until it ends.
//
// The icon size and the folder shown are kept in the preferences "LibraryIconSize" and
// "LibraryCurrentFolder" of the application's settings record.
class FolderView : public QV_View {
public:
    // What the view needs of the program around it, which the library cannot reach itself.
    class Host {
    public:
        virtual ~Host() = default;
        // The code goes straight to the main window (1103: stop its sounds).
        virtual void SendToMainWindow(int32_t what) = 0;
        virtual bool MainWindowHasDocument() = 0;
        // The main layer's sound player, made on first use; null when the program has no audio.
        virtual QV_AudioPlayer* SoundPlayer() = 0;
    };

    static constexpr int32_t kMargin = 8;
    static constexpr int32_t kDefaultIconSize = 64;
    static constexpr int32_t kSmallestIconSize = 16;
    static constexpr int32_t kLargestIconSize = 512;
    static constexpr int32_t kSmallestCellWidth = 96;
    static constexpr uint32_t kDoubleClickMilliseconds = 500;
    static constexpr float kPreviewTickSeconds = 0.1f;
    static constexpr int32_t MSG_FOLDER_SHOWN = 9301;
    static constexpr int32_t MSG_PREVIEW_TICK = -1004;

    // Shows the stored folder when it lies inside the user library folder, else that folder.
    // The host is not owned and may be null (no main window: no commands, no preview).
    FolderView(QV_ScrollingView* parent, Host* host);
    // Stops a preview and frees its sound.
    ~FolderView() override;

    // The preview's tick; everything else goes up the view chain.
    void HandleMessage(QV_Message* message) override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    // Completes a double click: a folder is shown, a file opened or imported.
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void Render() override;
    void Draw(QV_Graphics& graphics);

    // Stores the size (held within 16 ... 512) and shows the folder again with pictures of it.
    void SetIconSize(int32_t size);
    // Lists the folder, sorted by name, and reports it.
    void SetFolder(const QV_Path& folder);
    // Fits the columns to the parent's viewport and the height to the rows.
    void Reflow();

    // The item under the view point; -1 in the margins or below the last item.
    int32_t IndexAt(int32_t x, int32_t y) const;
    // The label: the name of a folder, the name without its extension of a file.
    static QV_String Label(const FolderItem& item);
    // The command a double click on the file sends; 0 for none.
    static int32_t OpenCommand(const QV_Path& path, bool hasDocument);
    // The sound at path for a preview, owned by the caller; null when it holds no samples.
    static QV_SoundFile* OpenPreviewSound(const char* path);

    int32_t IconSize() const { return fIconSize; }
    int32_t CellWidth() const { return fCellWidth; }
    int32_t CellHeight() const { return fCellHeight; }
    int32_t Columns() const { return fColumns; }
    int32_t Selected() const { return fSelected; }
    const QV_Path& RootFolder() const { return fRootFolder; }
    const QV_Path& CurrentFolder() const { return fCurrentFolder; }
    int32_t CountItems() const { return static_cast<int32_t>(fItems.size()); }
    const FolderItem& Item(int32_t index) const { return *fItems[static_cast<size_t>(index)]; }
    const QV_SoundFile* PreviewSound() const { return fPreviewSound; }
    int32_t PreviewTimer() const { return fPreviewTimer; }

private:
    void ClearItems();
    // Adds the entry when the listing shows it.
    void ListEntry(const QV_Path& path, const std::string& resolvedRoot);
    void LoadItemIcon(FolderItem& item);
    // Fits a picture larger than the icon size into it, blurred first when much larger.
    void FitIcon(FolderItem& item);
    void StartPreview(const FolderItem& item);
    void PreviewTick();
    void StopPreviewTimer();
    void SendPath(int32_t what, const QV_Path& path);

    QV_ScrollingView* fScroller;
    Host* fHost;
    QV_Path fRootFolder;
    QV_Path fCurrentFolder;
    // Shared interface pictures.
    QV_BaseImage* fFolderIcon;
    QV_BaseImage* fDocumentIcon;
    int32_t fIconSize = kDefaultIconSize;
    int32_t fCellWidth = kSmallestCellWidth;
    int32_t fCellHeight = 0;
    int32_t fColumns = 1;
    int32_t fSelected = -1;
    bool fArmed = false;
    uint32_t fLastPress = 0;
    bool fDoubleClick = false;
    // Owned; null when nothing is previewed.
    QV_SoundFile* fPreviewSound = nullptr;
    // The main layer's; not owned.
    QV_AudioPlayer* fPreviewPlayer = nullptr;
    int32_t fPreviewTimer = 0;
    // The window the timer runs on, which may close before the view goes.
    QV_Wnd* fTimerWindow = nullptr;
    // Owned, in display order.
    std::vector<std::unique_ptr<FolderItem>> fItems;
};
