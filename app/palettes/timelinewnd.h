// TimelineWnd: the docking palette that shows the current layer's channels along the time
// axis: one row per channel, a cell per frame, from the key cache that drawing and editing read.
#pragma once

#include <cstdint>
#include <vector>

#include "app/palettes/palettepanel.h"
#include "app/palettes/timelinekeycache.h"
#include "framework/core/values/qv_point.h"
#include "framework/gui/widgets/buttons/qv_tooltip.h"
#include "lib_kavo/layers/kavolayerchannel.h"

class AudioLayer;
class QV_Graphics;
class KavoLayer;
class QV_Button;
class QV_LayoutView;
class QV_Menu;
class QV_ScrollBar;
class QV_ShortButton;
class QV_TabBar;

class TimelineWnd : public PalettePanel {
public:
    enum ViewMode { VIEW_CHANNELS = 0, VIEW_SEQUENCER = 1 };
    static constexpr int32_t kRowHeight = 17;
    static constexpr int32_t kRulerLeft = 28;
    // Frames picked with the mouse stay in the editor's frame range.
    static constexpr int32_t kLastPickedFrame = 3000;
    static constexpr int32_t kAllChannelsRow = 10021;
    static constexpr int32_t kAudioLevelRow = 10085;
    static constexpr int32_t kAudioJumpRow = 10086;
    static constexpr int32_t kFirstCameraRow = 10100;

    // The playback range chosen in the ruler, -1 while unset; the main layer's playback reads
    // it. Reset when a palette is made, destroyed or left without a document.
    static int32_t PlaybackRangeStart;
    static int32_t PlaybackRangeEnd;

    TimelineWnd(KavoWnd* mainWindow, KavoDoc* document);
    ~TimelineWnd() override;

    void HandleMessage(QV_Message* message) override;
    // The gestures (timelinewnd_gestures.cpp): scrubbing and the ranges in the ruler, key
    // selection, moving, stretching, the cycle-end drag, visibility clicks, the rubber band and
    // the layer-offset and sequencer drags. A press without a document, or while another view
    // holds the mouse, does nothing.
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    // A wheel notch steps the current frame by one (back for a positive distance), unless a
    // child already took the notch.
    void MouseWheel(float distance, int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    // Return while a view of the holding layer has the focus gives the focus back to the
    // canvas (1008); no other key does anything. The keys it is given are kept, the last 64.
    void KeyDown(int32_t key, int32_t modifiers) override;
    // The codes it received, and those it sent on (to its owner or its holding layer), the last
    // 64 of each.
    std::vector<int32_t> fReceived;
    std::vector<int32_t> fKeys;
    std::vector<int32_t> fSent;

    void SetDocument(KavoDoc* document) override;
    // Brings the timeline to a frame; playing is true while the animation plays.
    void SetCurrentFrame(bool playing, int32_t frame);
    // Makes a frame visible; a negative frame means the document's current frame.
    void ScrollToFrame(int32_t frame, bool pageJump);
    // Marks a new key at the current frame on the rows of a channel id.
    void HandleChannelCommand(int32_t id);
    int32_t fLastChannelCommand = 0;
    // Re-reads the rows that stand for the selected elements.
    void RefreshChannelSelection();
    int32_t fChannelSelectionRefreshes = 0;
    // Grows the cache to a number of frames; it never shrinks.
    void ResizeKeyCache(int32_t length);
    // Rebuilds rows and cache from the current layer; also sets which sequencer buttons work
    // and, floating and not keeping the selection, the window's title.
    void RebuildRows(bool keepSelection);
    // The sound level strip: the current audio layer's (or movie's) level per frame, else that
    // of every audio layer, scaled so the loudest frame reads 1 / 1.1.
    void ComputeAudioEnvelope();
    // False when the layer adds nothing: no sound, hidden, or silent.
    bool AddAudioEnvelope(AudioLayer& layer);
    bool HasAudioLevels() const { return fHasAudioLevels; }
    // Fills the palette, draws its frame lines (and the ruler without a document), renders the
    // children and repaints the timeline.
    void Render() override;
    // Draws the ruler, the key area and the rows into the layer's back image. partial, while
    // playing forwards, redraws only the ruler band between the old and new current frame and
    // moves the current-frame line over the saved column beneath it.
    void Repaint(bool partial);
    int32_t fRepaints = 0;
    // The key picture of an interpolation mode; null when the resource is missing.
    const QV_BaseImage* KeyIcon(int32_t mode, bool selected) const;
    // The x of a frame's column centre for the first visible frame.
    int32_t FrameX(int32_t frame, int32_t first) const;
    // Lanes the last sequencer drawing (or count) went through.
    int32_t SequencerLanes() const { return fLaneCount; }
    // Set by the gestures: the layer's timing offset is dragged in the ruler, and the lane of
    // the current layer is dragged (after its first move).
    bool fDraggingOffset = false;
    bool fDraggingLane = false;

    // At most one gesture runs, from a press to its release.
    enum Gesture {
        GESTURE_NONE,
        GESTURE_SCRUB,
        GESTURE_OFFSET,
        GESTURE_BAND,
        GESTURE_KEYS,
        GESTURE_STRETCH,
        GESTURE_CYCLE_END,
        GESTURE_LANE,
    };
    Gesture CurrentGesture() const { return fGesture; }
    // The layer whose lane lies under a point of the Sequencer view, or null.
    KavoLayer* SequencerLayerAtY(int32_t y);

    // Key editing (timelinewnd_keyedit.cpp). Moves the selected keys by to - from frames when
    // every one of them may go there (nothing moves otherwise); keys at frame 0 stay.
    void MoveSelectedKeys(int32_t from, int32_t to);
    // Scales the selected keys about the anchor by (pointer - anchor) / (draggedEnd - anchor):
    // in the cache alone while dragging, in the channels when applied.
    void StretchSelectedKeys(int32_t draggedEnd, int32_t pointer, int32_t anchor, bool apply);
    // The selected keys go, except a channel's last key and keys at frame 0.
    void DeleteSelectedKeys();
    // Marks the selected keys as copied, in the cache; pasting puts the first of them on the
    // current frame.
    void CopySelectedKeys();
    void PasteKeys();
    // The tip that names the row under the pointer in the row-icon column.
    const QV_ToolTip& RowNameTip() const { return fToolTip; }
    // The last accepted frame of a key drag.
    int32_t LastGestureFrame() const { return fLastFrame; }

    // The keyframe menu: the mode and values given to every selected key; the mode all
    // selected keys share (-1 when they differ or none is selected); the noise dialog's start
    // values; a key on every sub-channel of a row at a timeline frame, holding its value there.
    void SetSelectedInterpolation(int32_t mode, float first, float second);
    int32_t CommonInterpolation() const;
    void AverageNoiseSettings(float& amplitude, float& scale) const;
    void AddKeyframe(int32_t row, int32_t frame);
    // "Keyframes": Add Keyframe and the interpolation modes; its messages come to the palette.
    QV_Menu* KeyframeMenu() const { return fKeyframeMenu; }
    // Checks the item of the mode the selected keys share (none when they differ).
    void CheckCommonInterpolation();
    // The row and frame the keyframe menu was opened on.
    int32_t fMenuRow = -1;
    int32_t fMenuFrame = 0;

    int32_t PlayRangeStart() const { return PlaybackRangeStart; }
    int32_t PlayRangeEnd() const { return PlaybackRangeEnd; }

    // The layer whose channels are shown, or null.
    KavoLayer* CurrentLayer() const;
    bool IsRowShown(int32_t row) const;
    // The first and last frame the key area shows; grows the cache when last reaches its end.
    void VisibleFrames(int32_t& first, int32_t& last);
    int32_t FrameAtX(int32_t x);
    // The row under a point, or -1 above the rows, on a separator gap or on a hidden row.
    int32_t RowAtY(int32_t y) const;
    void UpdateScrollBars();

    const TimelineKeyCache& Cache() const { return fCache; }
    const KavoLayerChannel& Row(int32_t row) const { return fRows[row]; }
    int32_t RowCount() const { return fRowCount; }
    int32_t PixelsPerFrame() const { return fPixelsPerFrame; }
    ViewMode Mode() const { return fViewMode; }
    int32_t ShownFrame() const { return fShownFrame; }
    int32_t EndFrame() const { return fEndFrame; }
    QV_ScrollBar* HorizontalBar() const { return fHorizontalBar; }
    QV_ScrollBar* VerticalBar() const { return fVerticalBar; }
    QV_TabBar* TabBar() const { return fTabBar; }
    // Delete, Copy and Paste; Zoom Out and Zoom In.
    QV_ShortButton* EditButton(int32_t index) const { return fEditButtons[index]; }
    QV_Button* ZoomButton(bool in) const { return in ? fZoomIn : fZoomOut; }
    // The sequencer strip, a child only in the Sequencer view: Restart Audio, Audio Level,
    // Track Layer To Video.
    QV_LayoutView* Strip() const { return fStrip; }
    QV_ShortButton* StripButton(int32_t index) const { return fStripButtons[index]; }
    // Layout metrics.
    int32_t ScrollBarSize() const { return fScrollBarSize; }
    int32_t ButtonBarHeight() const { return fButtonBarHeight; }
    int32_t RulerHeight() const { return fRulerHeight; }
    int32_t HeaderHeight() const { return fHeaderHeight; }
    int32_t FirstRowTop() const { return fButtonBarHeight + fRulerHeight + fHeaderHeight; }
    int32_t KeyAreaRight() const { return Width() - 1 - fScrollBarSize; }
    int32_t KeyAreaBottom() const { return Height() - 1 - fScrollBarSize; }
    // The last rectangle invalidated by a frame step (the whole bounds when the view was).
    QV_Rect fLastInvalidated;
    // Whether the last frame given came while the animation played.
    bool fShownPlaying = false;

private:
    void ToOwner(int32_t what);
    // To the native window that shows the palette, else the holding layer.
    void ToWindow(int32_t what);
    // To the window layer that holds the palette (the main layer when docked), else the owner.
    void ToHolder(int32_t what);
    void BuildButtonBar();
    void RefreshEndFrame();
    void SetViewMode(ViewMode mode);
    void EnableStripButtons(KavoLayer* layer);
    void ShowActionInTitle(KavoLayer* layer);
    // The timing offset the layer's rows are shown with (camera rows take none).
    int32_t RowOffset(int32_t row) const;
    void CacheRow(int32_t row, KavoLayer& layer);
    void JumpToKey(bool forward);
    void SelectAllCells();
    void Zoom(bool in);
    void RunNoiseDialog();
    void RunCycleDialog();
    // Brings the layer to frame 0 and back, rebuilds the rows and redraws after a key edit.
    void AfterKeyEdit();
    // The layer to frame 0 and back to the current frame, so it shows its channels' new values.
    void ReplayLayer();
    // One undo level for the layer, and the document marked modified.
    void PrepareUndo(KavoLayer& layer);
    bool IsSelectedKey(int32_t row, int32_t frame) const;
    void ClearSelection();
    // Whether another view than this one (or the views holding it) has the mouse.
    bool MouseHeldElsewhere() const;
    void PressRuler(int32_t frame, int32_t button, int32_t modifiers);
    void PressPlayRange(int32_t frame, int32_t button);
    void PressFrameRange(int32_t frame, int32_t button);
    void PressRowIcon(int32_t y);
    void PressKeyArea(int32_t x, int32_t y, int32_t frame, int32_t button, int32_t modifiers);
    void PressKey(int32_t row, int32_t frame, int32_t x, int32_t y, int32_t button, int32_t modifiers);
    void PressLane(int32_t y);
    void OpenKeyframeMenu(int32_t row, int32_t frame, int32_t x, int32_t y, bool onKey);
    void ToggleVisibility(int32_t row, int32_t frame);
    // For a stretch: each shown row's selected frames; false unless the press may stretch.
    bool GatherStretch(int32_t frame);
    void DragOffset(int32_t frame);
    void DragCycleEnds(int32_t frame);
    void DragLane(int32_t frame);
    void ShowRowName(int32_t x, int32_t y);
    // The rubber band, inverted on the palette's pixels: drawing it twice leaves them as they were.
    void InvertBand(const QV_Point& from, const QV_Point& to);
    void SelectInBand(const QV_Point& from, const QV_Point& to);
    void PasteCell(int32_t row, int32_t from, int32_t to);
    // Drawing steps; graphics is aimed at the palette, first and last are the visible frames.
    void DrawRuler(QV_Graphics& graphics, int32_t first, int32_t last, const QV_Rect& allowed);
    void DrawKeyArea(QV_Graphics& graphics, int32_t first, int32_t last);
    void DrawCurrentLine(QV_Graphics& graphics, int32_t first, int32_t last, bool moving);
    void DrawRowIcons(QV_Graphics& graphics);
    void DrawChannelRows(QV_Graphics& graphics, int32_t first, int32_t last);
    void DrawKey(QV_Graphics& graphics, int32_t row, int32_t frame, int32_t x, int32_t y);
    void DrawPoseName(QV_Graphics& graphics, int32_t row, int32_t frame, const QV_Rect& box);
    void DrawSequencer(QV_Graphics& graphics, int32_t first, int32_t last);
    void DrawSequencerLayer(QV_Graphics* graphics, KavoLayer& layer, int32_t& y, int32_t first, int32_t last);
    void DrawLaneBar(QV_Graphics& graphics, bool current, int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Walks the lanes without drawing, for the scroll bar.
    int32_t CountSequencerLanes();
    // Calls visit(channel, channel frame) for every sub-channel of every selected cell.
    template <typename Visit>
    void ForSelectedKeys(KavoLayer& layer, Visit visit) const;

    TimelineKeyCache fCache;
    KavoLayerChannel fRows[TimelineKeyCache::kRows];
    int32_t fRowCount = 0;
    int32_t fShownFrame = 0;
    int32_t fPreviousFrame = 0;
    int32_t fEndFrame = 0;
    int32_t fPixelsPerFrame = 8;
    ViewMode fViewMode = VIEW_CHANNELS;
    int32_t fVerticalScroll = 0;
    int32_t fScrollBarSize;
    int32_t fButtonBarHeight;
    int32_t fRulerHeight;
    int32_t fHeaderHeight;
    static constexpr int32_t kLaneHeight = 32;
    int32_t fLaneCount = 0;
    // The key area's column under the current-frame line, saved before the line covered it,
    // and the palette x it came from (-1 when none is saved).
    std::vector<uint32_t> fSavedColumn;
    int32_t fSavedColumnX = -1;
    QV_ScrollBar* fHorizontalBar = nullptr;
    QV_ScrollBar* fVerticalBar = nullptr;
    QV_TabBar* fTabBar = nullptr;
    QV_ShortButton* fEditButtons[3] = {};
    QV_Button* fZoomOut = nullptr;
    QV_Button* fZoomIn = nullptr;
    // Owned by the palette; a child of it only while the Sequencer view shows.
    QV_LayoutView* fStrip = nullptr;
    QV_ShortButton* fStripButtons[3] = {};
    bool fHasAudioLevels = false;
    QV_Menu* fKeyframeMenu = nullptr;
    // Not owned: the resource table keeps them. Keys by interpolation mode, plain and selected;
    // layer kinds by type 1 to 10.
    const QV_BaseImage* fKeyPictures[9][2] = {};
    const QV_BaseImage* fTypePictures[10] = {};
    const QV_BaseImage* fMoverPicture = nullptr;

    QV_ToolTip fToolTip;
    // Gesture state: the press, the frame it was at and the last frame a drag accepted; the
    // undo level a key drag, a stretch or a lane drag takes at its first change; the band's
    // corners; the stretch's dragged end and anchor; the dragged lane's layer.
    bool fMouseDown = false;
    Gesture fGesture = GESTURE_NONE;
    bool fUndoPending = false;
    int32_t fPressFrame = 0;
    int32_t fLastFrame = 0;
    QV_Point fBandStart;
    QV_Point fBandEnd;
    int32_t fStretchEnd = 0;
    int32_t fStretchAnchor = 0;
    KavoLayer* fLaneLayer = nullptr;
    // Each shown row's selected key frames, ascending, gathered when a stretch starts.
    std::vector<int32_t> fSelectedFrames[TimelineKeyCache::kRows];
};
