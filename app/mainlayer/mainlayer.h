// MainLayer: the main window's one full-window layer: the menu bar with the enabled and checked
// state of its items, the tool strip, the status bar and the playback strip. The canvas views,
// the commands and the tool handling come with their own work; until then the layer keeps what
// reaches it for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/mainlayer/ctrlview.h"
#include "app/mainlayer/statusbar.h"
#include "framework/core/application/qv_stopwatch.h"
#include "framework/core/streams/qv_memstream.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/text/qv_string.h"
#include "framework/core/values/qv_point.h"
#include "framework/gui/qv_layer.h"

class KavoDoc;
class KavoWnd;
class QV_AudioPlayer;
class QV_Button;
class QV_CheckBox;
class QV_LayoutView;
class QV_Menu;
class QV_MenuBar;
class QV_TextControl;
class QV_View;
class ToolScript;

// Appends the item of a localised menu text whose last character is its shortcut (a blank: none)
// and cuts that character off; a text of one character or none is the whole label, without
// shortcut. The modifiers are 0 (Ctrl), 1 (Ctrl+Shift) or 4 (Ctrl+Alt).
void AddMenuItem(QV_Menu* menu, const char* text, int32_t command, int32_t modifiers);

class MainLayer : public QV_Layer {
public:
    // The files behind the Import menu's library items: commands 11000 up to 19998.
    static constexpr int32_t kFirstLibraryCommand = 11000;
    static constexpr int32_t kMaxLibraryItems = 8999;
    // Library folders nested deeper than this are not looked into.
    static constexpr int32_t kMaxLibraryDepth = 16;

    // Fills the window's client rectangle, following it on every side.
    explicit MainLayer(const QV_Rect& clientRect);
    // Frees the clipboards, the import table and the sound player (stopped first).
    ~MainLayer() override;

    // The commands the layer handles are kept for their coming work; every other number goes
    // on to the main window.
    void HandleMessage(QV_Message* message) override;
    bool BlocksClose() override;
    bool IsPopup() override;
    bool UsesTabNavigation() override;
    // Before a menu opens and before a shortcut is matched.
    void PrepareMenus() override;

    void SetDocument(KavoDoc* document);
    KavoDoc* Document() const { return fDocument; }
    void RedrawViews();
    void DocumentChanged();
    // Null activates no tool.
    void ActivateTool(ToolScript* tool);
    void ResetToolState();
    void SelectToolByName(const char* name);
    void DropFile(const char* path, const QV_Point& where);
    void RebuildSoundtrack();
    // Made on first use, owned.
    QV_AudioPlayer* SoundPlayer();

    // Items for the importable files of the folder, sorted within each level, with a submenu
    // for each folder inside that holds any; the files are added to the import table.
    void BuildLibraryImportMenu(QV_Menu* menu, const char* folder);
    // Open Recent shows the file names of the stored recent files; empty slots show "-",
    // disabled.
    void FillRecentFilesMenu();
    // The enabled and checked state of every item for the document, the palettes and windows.
    void UpdateMenus();
    // The playback strip's buttons and frame fields for the document, the frame and playback.
    void UpdatePlaybackControls();
    // Command 3136: the animation as a half-size movie, opened when written whole; a press on
    // the progress panel stops it.
    void PreviewAnimation();
    // The selection of the current layer can be cut or copied: two points or more of a vector
    // layer, a bone or more of a bone or switch layer.
    bool IsCopyable();
    // The clipboard of the current layer's kind holds something to paste.
    bool IsPasteable();

    struct ImportItem {
        int32_t command;
        QV_Path path;
    };

    KavoDoc* fDocument = nullptr;
    bool fPhysicsActive = false;
    int32_t fPlayEnd = 1;
    // Owned through the layer: it is the main view.
    QV_MenuBar* fMenuBar = nullptr;
    // Owned by the File menu.
    QV_Menu* fRecentMenu = nullptr;
    QV_Menu* fImportMenu = nullptr;
    // The views below are owned by the layer or by their strips.
    StatusBar* fStatusBar = nullptr;
    CtrlView* fPlaybackStrip = nullptr;
    QV_Button* fLibraryButton = nullptr;
    QV_Button* fWizardButton = nullptr;
    QV_CheckBox* fBeginnerBox = nullptr;
    QV_LayoutView* fPlaybackRow = nullptr;
    // Previous key, rewind, step back, play/stop, step forward, jump to end, next key.
    QV_Button* fPlaybackButtons[7] = {};
    QV_Button* fMuteButton = nullptr;
    QV_TextControl* fFrameField = nullptr;
    QV_TextControl* fEndFrameField = nullptr;
    CtrlView* fToolStrip = nullptr;
    int32_t fViewCount = 0;
    // The canvas views, owned; none yet.
    QV_View* fViews[4] = {};
    // The canvas view that has the keyboard; none yet.
    QV_View* fActiveView = nullptr;
    ToolScript* fActiveTool = nullptr;
    QV_MemStream fPointClipboard;
    QV_MemStream fAltPointClipboard;
    QV_MemStream fBoneClipboard;
    std::vector<ImportItem> fImportItems;
    bool fSpaceDown = false;
    QV_StopWatch fSpaceWatch;
    // Playback runs.
    bool fPlaying = false;
    bool fNoSoundRebuild = false;
    int32_t fPlayTimer = 0;
    int32_t fFramesPlayed = 0;
    int32_t fSkipFrames = 0;
    int32_t fLastFrame = 0;
    int32_t fActionEnd = 0;
    float fMeasuredFps = 0.0f;
    // The current layer's flat state when the playback controls were last brought up to date.
    bool fLayerFlat = false;
    QV_StopWatch fPlayWatch;

    // What reached it, for the code that comes with the commands: the code of every message the
    // layer handles, in order (DocumentChanged counts as 1005), and the last "ActivateTab" given
    // (-1 for none).
    std::vector<int32_t> fReceived;
    int32_t fActivateTab = -1;
    QV_String fRequestedTool;
    QV_String fDroppedFile;

private:
    void BuildMenuBar();
    void BuildToolStrip();
    void BuildStatusAndPlaybackStrips();
    void BuildPlaybackRow();
    // The recursion of BuildLibraryImportMenu; the folders on the way, links resolved.
    void AddLibraryFolder(QV_Menu* menu, const char* folder, std::vector<std::string>& path);
    // The main window holding the layer; null while it is on none.
    KavoWnd* MainWindow() const;
    void UpdateWindowMenu();
    void UpdateDocumentItems();

    QV_AudioPlayer* fSoundPlayer = nullptr;
};
