// MainLayer: the main window's one full-window layer: the menu bar with the enabled and checked
// state of its items, the tool strip with the active tool's options, the status bar, the
// playback strip, the canvas views, the keys and the soundtrack. The commands come with their
// own work; until then the layer keeps what reaches it for them.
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
#include "framework/core/values/qv_rect.h"
#include "framework/gui/qv_layer.h"

class AudioLayer;
class K_Mesh;
class K_Skeleton;
class KavoDoc;
class KavoLayer;
class KavoView;
class KavoWnd;
class LayerWnd;
class QV_AudioPlayer;
class QV_Button;
class QV_CheckBox;
class QV_LayoutView;
class QV_Menu;
class QV_MenuBar;
class QV_TextControl;
class QV_View;
class Script;
class StyleWnd;
class TimelineWnd;
class ToolScript;
class ToolWnd;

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

    // The layer's commands (IsLayerCommand); every other number goes on to the main window.
    void HandleMessage(QV_Message* message) override;
    bool BlocksClose() override;
    bool IsPopup() override;
    bool UsesTabNavigation() override;
    // Before a menu opens and before a shortcut is matched.
    void PrepareMenus() override;

    KavoDoc* Document() const { return fDocument; }
    void RedrawViews();
    // A render thread draws the document (the main window's flag): the views draw nothing.
    bool DocumentRendering() const;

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
    // The view layout: 0 (none), 1, 2 (side by side), 3 (two stacked) or 4 (quadrants).
    int32_t fViewCount = 0;
    // The canvas views of the layout, owned; the slots it does not use are empty.
    KavoView* fViews[4] = {};
    // The canvas view that receives tool input; none without views.
    KavoView* fActiveView = nullptr;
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
    // The window timer of playback; 0 while none runs.
    int32_t fPlayTimer = 0;
    int32_t fFramesPlayed = 0;
    int32_t fSkipFrames = 0;
    int32_t fLastFrame = 0;
    int32_t fActionEnd = 0;
    float fMeasuredFps = 0.0f;
    // The current layer's flat state when the playback controls were last brought up to date.
    bool fLayerFlat = false;
    QV_StopWatch fPlayWatch;

    // What reached it: the code of every command the layer handles, in order, the last
    // kMaxReceived kept (DocumentChanged counts as 1005), and the last "ActivateTab" given (-1
    // for none).
    static constexpr size_t kMaxReceived = 256;
    std::vector<int32_t> fReceived;
    int32_t fActivateTab = -1;

    // The document, the active tool with its option row, the keys, dropped files and the
    // soundtrack (mainlayer_tools.cpp, mainlayer_keys.cpp, mainlayer_sound.cpp).
    // Attaches the document (null: none) and lays out one canvas view for it.
    void SetDocument(KavoDoc* document);
    // Detaches the document and removes the views; when the layer is built and the document closes.
    void ResetToolState();
    void DocumentChanged();
    // Null activates no tool. In beginner mode a tool that is no beginner script is refused.
    void ActivateTool(ToolScript* tool);
    // After a document or mode change: the relevant tools, and the active tool once more.
    void ReselectTool();
    // The first shown tool of that script name is activated, or run when it is a button.
    void SelectToolByName(const char* name);
    // Tool shortcut letters, playback and view keys, the space-bar tap and hold, key events for
    // the active tool; what is left goes to the base handling (focused widget, menu shortcuts).
    void KeyDown(int32_t key, int32_t modifiers) override;
    void KeyUp(int32_t key, int32_t modifiers) override;
    // While playing: the key is the shortcut letter of current-layer actions, which are
    // inserted at the frame playing. True when any was.
    bool KeyTriggersAction(int32_t key);
    // Opens the file without a document, else imports it by its kind; links count as their target.
    void DropFile(const char* path, const QV_Point& where);
    void FileDropped(const char* path, int32_t x, int32_t y, int32_t modifiers) override;
    // Alt+F5: the tool scripts and brushes are loaded again.
    void ReloadScripts();
    // One voice for each audible audio layer of the document.
    void RebuildSoundtrack();
    // Made on first use (unless the no-rebuild flag is set), owned.
    QV_AudioPlayer* SoundPlayer();
    // The voices' levels, pans and starts for playback from the frame: true when a start moved.
    bool StartSoundAt(int32_t frame);

    // Shown tool i (command 3600 + i): a button script runs through the layer, another tool
    // is activated through the tools palette, or directly without one.
    void ActivateShownTool(int32_t index);
    // The strip keeps only the Library and Character Wizard buttons and the Beginner's Mode box.
    void ClearToolOptions();
    // The tool's large picture and its option row, filled by its DoLayout.
    void BuildToolOptions(ToolScript* tool);
    // The tools palette lays its buttons out again and is shown at its new size.
    void RelayoutToolPalette(ToolWnd* palette);

    // Steps 4 to 10 of a key press: shortcut letters, the style, timeline, reload, view and
    // playback keys. True when the key was used up.
    bool HandleCommandKey(int32_t key, int32_t modifiers);
    bool HandleViewKey(int32_t key, int32_t modifiers, bool shift, bool ctrl);
    // The first enabled shown tool with the letter as its shortcut.
    void UseToolShortcut(int32_t key);
    // A key event for the active tool, unless the erase keys are withheld at this frame.
    void PassKeyToTool(int32_t key, int32_t modifiers);
    // A key event to the tool's OnKeyDown, then the updates for what it changed.
    void RunToolKey(int32_t key, int32_t modifiers);
    // The canvas views are taken off the layer and deleted; no view is active.
    void DeleteViews();

    // The tool's option row in the tool strip; owned by the strip, null without a tool.
    QV_LayoutView* fToolOptions = nullptr;
    // The picture of the tool beside it; owned by the strip.
    QV_View* fToolPicture = nullptr;
    // The audio layer of each of the player's voices, in voice order; not owned.
    std::vector<AudioLayer*> fVoiceLayers;

    // The commands (mainlayer_commands.cpp, mainlayer_edit.cpp, mainlayer_draw.cpp,
    // mainlayer_bones.cpp, mainlayer_view.cpp, mainlayer_animation.cpp).
    // The numbers the layer handles itself; the rest belong to the main window.
    static bool IsLayerCommand(int32_t what);
    // While the main window is busy (a modal render, the text being turned into shapes) these
    // are refused: they would change or replace what is being worked on.
    static bool ChangesDocument(int32_t what);
    // At the layer's frame, when it is a vector layer not at frame 0: keys of every position,
    // and of the widths and curvatures already animated; then the layer is set to frame 0 and
    // back, and 1006 is sent.
    void FreezePoints();
    // The same for the bones of a bone layer: every angle, and the positions and scales
    // already animated.
    void FreezePose();
    // The bones (the selected ones, or all) of a bone layer take their frame-0 angle, and
    // their frame-0 position and scale where those are animated, at the layer's frame.
    void ResetBones(bool selectedOnly);

    // What the handler works on, worked out at its entry from the current layer.
    struct CommandTargets {
        KavoLayer* layer = nullptr;
        // The current layer's mesh when it is a vector layer.
        K_Mesh* mesh = nullptr;
        // The current layer's skeleton when it is a bone or switch layer.
        K_Skeleton* skeleton = nullptr;
        // The skeleton of the current layer's parent when that is a bone or switch layer.
        K_Skeleton* parentSkeleton = nullptr;
    };
    CommandTargets Targets() const;
    // PrepUndo of the current layer, then the document is marked changed.
    void PrepareUndo();
    // RedrawViews, then 1006 to the layer itself.
    void Refresh();
    // Each handles its commands and answers whether the number was one of them.
    bool HandleFrameworkCommand(QV_Message* message);
    bool HandleEditCommand(QV_Message* message, const CommandTargets& targets);
    bool HandleDrawCommand(QV_Message* message, const CommandTargets& targets);
    bool HandleBoneCommand(QV_Message* message, const CommandTargets& targets);
    bool HandleViewCommand(QV_Message* message);
    bool HandleAnimationCommand(QV_Message* message, const CommandTargets& targets);
    // The playback commands 1100 to 1108 (mainlayer_playback.cpp).
    bool HandlePlaybackCommand(QV_Message* message);
    // 1104 while stopped; a document whose frame rate is no positive number does not play.
    void StartPlayback();
    // 1103.
    void StopPlayback();
    // 1108: the next frame on the playback clock, the sound kept in step.
    void PlaybackTick();
    // The current layer shows an action: its duration, at least 1; else 0.
    int32_t ActionDuration() const;
    // 1004, the frame fields and the command ranges (mainlayer_frames.cpp).
    bool HandleFrameCommand(QV_Message* message);
    bool HandleRangeCommand(QV_Message* message);
    // A library item's import: 3128 for a movie, 3133 for a sound, 3127 for a picture, else
    // 3126 (a document).
    static int32_t LibraryImportCommand(const QV_Path& path);
    void CurrentFrameChanged();
    // A frame field's text: a timecode with UseSMPTE, else a number.
    int32_t FrameFieldValue(QV_TextControl* field) const;
    // The reverse: the frame shown in the field.
    void ShowFrameIn(QV_TextControl* field, int32_t frame) const;
    // A menu script or button tool on the document and the active view, then the document is
    // set to its frame again.
    void RunScriptOnDocument(Script* script);
    // Cut (3139) and Copy (3140); Paste (3141).
    void CopySelection(QV_Message* message, const CommandTargets& targets, bool cut);
    void Paste(QV_Message* message, const CommandTargets& targets);
    // 3143 to 3146 on the mesh and the skeleton.
    void ChangeSelection(int32_t what, const CommandTargets& targets);
    void InsertText(const CommandTargets& targets);
    // Trace Image (3160): the trace dialog for the current layer when it is an image layer.
    void TraceImageLayer(const CommandTargets& targets);
    void ClearLayerAnimation(KavoLayer* layer, bool reset);
    void ClearDocumentAnimation();
    // Sets the current layer to frame 0 and back to the document's frame.
    void ReturnToFrame(KavoLayer* layer);
    // Sets the document to frame 0 and back.
    void ReturnDocumentToFrame();

    // The view layout, the docked palettes and the splitters (mainlayer_layout.cpp,
    // mainlayer_mouse.cpp).
    // What a press on the layer drags: the vertical gap between views (1), the horizontal gap
    // (2), their crossing (both bits), the timeline's title strip or the right column's edge.
    enum DragMode : int32_t {
        DRAG_NONE = 0,
        DRAG_VERTICAL_SPLIT = 1,
        DRAG_HORIZONTAL_SPLIT = 2,
        DRAG_SPLIT_CROSSING = 3,
        DRAG_TIMELINE = 4,
        DRAG_PALETTE_EDGE = 8,
    };
    // No canvas view is made or dragged narrower or lower than this; no splitter comes closer
    // to the view area's edges.
    static constexpr int32_t kMinViewExtent = 64;
    // Between neighbouring views, and between the view area and the right column.
    static constexpr int32_t kGutter = 5;
    // The timeline's title strip stays this far from the layer's top and bottom.
    static constexpr int32_t kTimelineDragMargin = 100;
    // The palette edge's rectangle when there is no right column: no point hits it.
    static QV_Rect NoPaletteEdge() { return QV_Rect(-1000, -1000, -900, -900); }

    // The rectangle left for the canvas views, inclusive.
    void ViewArea(QV_Rect& area);
    // Replaces the views by a layout of 1 (one view), 2 (side by side), 3 (stacked) or 4
    // (quadrants) views over the view area; the first becomes the active view.
    void SetViewLayout(int32_t count);
    // Places the docked palettes, the playback strip and the views; the palette that changed
    // may be null.
    void ArrangePalettes(QV_View* palette);
    void ArrangePalettesAll();
    // The strip along the right column's left edge that a press drags.
    QV_Rect PaletteEdgeRect();
    // How tall the docked timeline may be; 10000 when it is not docked.
    int32_t MaxTimelineHeight();
    // The playback row centred over the view area in its strip.
    void CenterPlaybackControls();
    // The height of a docked palette's title strip.
    static int32_t TitleHeight();

    void PanelDocked(QV_Handler* panel) override;
    void PanelUndocked(QV_Handler* panel) override;
    void Resized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight) override;
    // The panel grey, the palette edge, the view area's frame, the gutters and the palettes'
    // title strips on the back image, then the views.
    void RenderViews() override;
    // Presses on the gaps between views, the timeline's title strip and the palette edge drag
    // them; every other press goes to the views.
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;

    bool fDragging = false;
    int32_t fDragMode = DRAG_NONE;
    QV_Point fLastMouse;
    // The timeline's top less the press's y.
    int32_t fDragOffset = 0;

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

    // The main window's palettes while they are docked in this layer; null otherwise.
    ToolWnd* DockedTools() const;
    StyleWnd* DockedStyle() const;
    LayerWnd* DockedLayers() const;
    TimelineWnd* DockedTimeline() const;
    // The first palette of the right column: the layers palette, else the style palette.
    QV_View* RightColumn() const;
    // The bottom row of the status bar (at the top) or of the tool strip.
    int32_t TopReference() const;
    // The first row below the space of the palettes: the status bar's top, or the layer's
    // height with the status bar at the top.
    int32_t BottomReference() const;
    // Which gaps between the views hold the point: bit 1 the vertical one, bit 2 the horizontal.
    int32_t SplitterAt(const QV_Point& point);
    // Puts the gap centred on the position (x for the vertical gap, y for the horizontal one)
    // and the views beside it against it.
    void MoveSplitter(bool vertical, int32_t position);
    // A view of a split layout pushed below the minimum gets it back from its neighbour.
    void KeepViewsAtMinimum();
    void DragTo(int32_t x, int32_t y);
    void DrawTitleStrip(QV_Graphics& graphics, QV_View* palette);
};
