// TimelineWnd: what a press, the moves after it and the release do, by where the press lies:
// the row-icon column, the ruler, the key area of the Channels view or a sequencer lane.
#include "app/palettes/timelinewnd.h"

#include <algorithm>
#include <cmath>

#include "app/mainlayer/mainlayer.h"
#include "app/mainwindow/kavownd.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/qv_layer.h"
#include "framework/gui/qv_wnd.h"
#include "lib_kavo/channels/animbool.h"
#include "lib_kavo/channels/animchannel.h"
#include "lib_kavo/channels/interpsetting.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayer.h"

namespace {

// Matched against a row's channelID, never its index. Toggling this row on an audio layer also
// recomputes the envelope.
constexpr int32_t kVisibilityRow = 10012;
// Last pixel of the column, itself included: both the press test and the hover test use <=, so x
// runs from 0 to 25.
constexpr int32_t kIconColumnRight = 25;

// The offset plus a frame difference, held inside the 32-bit range.
int32_t ShiftedOffset(int32_t offset, int32_t by)
{
    // Added in 64 bits because signed 32-bit overflow is undefined: 2147483640 plus 20 ends at
    // 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(offset) + by, INT32_MIN, INT32_MAX));
}

} // namespace

// Walks from this view up through its parents. A mouse target on that path is the palette itself
// or something holding it, so the press may go on; any other target, a child view included, counts
// as elsewhere. Without a holder or a target the answer is false.
bool TimelineWnd::MouseHeldElsewhere() const
{
    QV_Layer* holder = FindLayer();
    const QV_View* target = holder ? holder->MouseTarget() : nullptr;
    if (!target)
        return false;
    for (const QV_View* view = this; view; view = view->Parent()) {
        if (view == target)
            return false;
    }
    return true;
}

// Sorts the press by region and lets a Press method choose fGesture, which MouseMoved and MouseUp
// then follow. A region that sets none leaves GESTURE_NONE, so later moves do nothing.
void TimelineWnd::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    PalettePanel::MouseDown(x, y, button, modifiers, event);
    // One gesture at a time: a second button joins the running one.
    if (!fDocument || fMouseDown || MouseHeldElsewhere())
        return;
    const int32_t frame = FrameAtX(x);
    // Both start at the pressed frame, so the first move measures its difference from the press.
    fPressFrame = fLastFrame = frame;
    // Set before the region is known, so even a press that starts no gesture blocks a second one
    // and gets its closing message in MouseUp.
    fMouseDown = true;
    fGesture = GESTURE_NONE;
    // Key and lane presses set this to true to put off the undo step until something really
    // changes.
    fUndoPending = false;
    if (KavoLayer* layer = CurrentLayer()) {
        for (int32_t row = 0; row < fRowCount; ++row) {
            // Reset first, so nothing read at an earlier press lingers in a row's info.
            fRows[row].Reset();
            layer->GetChannelInfo(row, fRows[row]);
        }
    }
    const int32_t rulerBottom = fButtonBarHeight + fRulerHeight - 1;
    const bool inColumns = x >= kRulerLeft && x <= KeyAreaRight();
    if (x >= 0 && x <= kIconColumnRight && y >= FirstRowTop() && y <= KeyAreaBottom()) {
        if (fViewMode == VIEW_CHANNELS)
            PressRowIcon(y);
    } else if (inColumns && y >= fButtonBarHeight && y <= rulerBottom) {
        PressRuler(frame, button, modifiers);
    } else if (inColumns && y > rulerBottom && y <= KeyAreaBottom()) {
        if (fViewMode == VIEW_CHANNELS)
            PressKeyArea(x, y, frame, button, modifiers);
        else
            PressLane(y);
    }
    // The steps below belong to scrubbing alone. The frame is set between the two messages, so
    // whoever handles 1004 finds the new frame in the document.
    if (fGesture != GESTURE_SCRUB)
        return;
    ToOwner(1103);
    if (QV_Layer* holder = FindLayer())
        holder->SetFocusView(nullptr);
    fDocument->SetCurFrame(frame);
    ToOwner(1004);
}

void TimelineWnd::PressRowIcon(int32_t y)
{
    const int32_t row = RowAtY(y);
    if (row < 0)
        return;
    // Cell 0 speaks for the whole row: if it is unselected, every cell is marked selected,
    // otherwise the mark is cleared. Empty cells get the mark too, so selection code must also
    // test KEY_EXISTS.
    fCache.MarkRow(row, KEY_SELECTED, !(fCache.Flags(row, 0) & KEY_SELECTED));
    Repaint(false);
    Invalidate();
}

// Control is tested before Alt, so holding both edits the play range. Without either, the right
// button drags the layer's offset and the left one scrubs; another button does nothing.
void TimelineWnd::PressRuler(int32_t frame, int32_t button, int32_t modifiers)
{
    if (modifiers & MODIFIER_CONTROL) {
        PressPlayRange(frame, button);
        return;
    }
    if (modifiers & MODIFIER_ALT) {
        PressFrameRange(frame, button);
        return;
    }
    KavoLayer* layer = CurrentLayer();
    // Refused while the layer has a non-empty current action, the same condition under which
    // DragLane leaves the offset alone.
    if (button == MOUSE_BUTTON_RIGHT) {
        if (!layer || *layer->CurrentAction())
            return;
        // Taken at the press because DragOffset changes the offset without preparing undo itself.
        PrepareUndo(*layer);
        fGesture = GESTURE_OFFSET;
        fDraggingOffset = true;
        Repaint(false);
        Invalidate();
        return;
    }
    if (button != MOUSE_BUTTON_LEFT)
        return;
    if (fMainWindow && fMainWindow->mainLayer)
        fMainWindow->mainLayer->RebuildSoundtrack();
    fGesture = GESTURE_SCRUB;
}

// The marks use -1 for unset, and frames below 1 are ignored. Pressing a frame that is already a
// mark clears that mark, whichever button is used.
void TimelineWnd::PressPlayRange(int32_t frame, int32_t button)
{
    if (frame < 1)
        return;
    bool becameStart = false;
    if (frame == PlaybackRangeStart) {
        PlaybackRangeStart = -1;
    } else if (frame == PlaybackRangeEnd) {
        PlaybackRangeEnd = -1;
    } else if (button == MOUSE_BUTTON_LEFT) {
        PlaybackRangeStart = frame;
        becameStart = true;
    } else if (button == MOUSE_BUTTON_RIGHT) {
        PlaybackRangeEnd = frame;
    }
    // The newer mark wins when the two cross. With 10 to 40, a left press at 50 keeps start 50 and
    // clears the end; a right press at 5 keeps end 5 and clears the start.
    if (PlaybackRangeStart != -1 && PlaybackRangeEnd != -1 && PlaybackRangeStart > PlaybackRangeEnd)
        (becameStart ? PlaybackRangeEnd : PlaybackRangeStart) = -1;
    Repaint(false);
    Invalidate();
}

void TimelineWnd::PressFrameRange(int32_t frame, int32_t button)
{
    if (button != MOUSE_BUTTON_LEFT && button != MOUSE_BUTTON_RIGHT)
        return;
    // Both old ends are read before either is written, since the swap below may need the one that
    // the button did not aim at.
    const int32_t oldStart = fDocument->StartFrame();
    const int32_t oldEnd = fDocument->EffectiveEndFrame();
    const bool asStart = button == MOUSE_BUTTON_LEFT;
    int32_t start = asStart ? frame : oldStart;
    int32_t end = asStart ? oldEnd : frame;
    // A start past the end moves the end instead, and an end before the start the start.
    if (start > end) {
        // With 1 to 100, a left press at 120 gives 1 to 120. With 10 to 100, a right press at 5
        // gives 5 to 100. The range never ends up reversed.
        start = asStart ? oldStart : frame;
        end = asStart ? frame : oldEnd;
    }
    fDocument->SetStartFrame(start);
    fDocument->SetEndFrame(end);
    fDocument->SetDirty();
    RefreshEndFrame();
    Repaint(false);
    Invalidate();
    ToOwner(1000);
}

// The order of the tests decides: an existing key comes first, then the menu for an empty cell,
// then a toggling row, and the selection band last. A press that hits no row always starts a band.
void TimelineWnd::PressKeyArea(int32_t x, int32_t y, int32_t frame, int32_t button, int32_t modifiers)
{
    const int32_t row = RowAtY(y);
    if (row >= 0 && (fCache.Flags(row, frame) & KEY_EXISTS)) {
        PressKey(row, frame, x, y, button, modifiers);
        return;
    }
    if (row >= 0 && button == MOUSE_BUTTON_RIGHT) {
        OpenKeyframeMenu(row, frame, x, y, false);
        return;
    }
    if (row >= 0 && button == MOUSE_BUTTON_LEFT && fRows[row].clickToggles) {
        ToggleVisibility(row, frame);
        return;
    }
    // With Shift the old selection stays, and SelectInBand flips the cells on top of it.
    if (!(modifiers & MODIFIER_SHIFT))
        ClearSelection();
    // The picture must be fresh before the band is inverted onto it; a repaint afterwards would
    // wipe the band, and the next inversion would draw it instead of erasing it.
    Repaint(false);
    fGesture = GESTURE_BAND;
    fBandStart = fBandEnd = QV_Point(x, y);
    // Draws the band at its starting point, as the first move begins by inverting these same
    // corners again.
    InvertBand(fBandStart, fBandEnd);
    Invalidate();
}

void TimelineWnd::PressKey(int32_t row, int32_t frame, int32_t x, int32_t y, int32_t button, int32_t modifiers)
{
    const uint8_t flags = fCache.Flags(row, frame);
    const bool shift = (modifiers & MODIFIER_SHIFT) != 0;
    const bool wasSelected = (flags & KEY_SELECTED) != 0;
    // Pressing a key that is already selected keeps the whole selection, so a group can be dragged
    // by one of its keys.
    if (!shift && !wasSelected)
        ClearSelection();
    const bool cycleEnd = (modifiers & MODIFIER_CONTROL) && (flags & KEY_CYCLE);
    // Shift on a selected key deselects it, except when Control grabs a cycle key: DragCycleEnds
    // works on selected keys, so that key has to stay selected.
    const bool select = cycleEnd || !(shift && wasSelected);
    // Read again because ClearSelection may have changed the flags since the first read.
    const uint8_t now = fCache.Flags(row, frame);
    fCache.SetFlags(row, frame, select ? now | KEY_SELECTED : now & static_cast<uint8_t>(~KEY_SELECTED));
    Repaint(false);
    Invalidate();
    if (button == MOUSE_BUTTON_RIGHT) {
        OpenKeyframeMenu(row, frame, x, y, true);
        return;
    }
    KavoLayer* layer = CurrentLayer();
    if (button != MOUSE_BUTTON_LEFT || !layer)
        return;
    if (cycleEnd && button == MOUSE_BUTTON_LEFT) {
        // DragCycleEnds does not look at fUndoPending, so the undo step is taken here.
        PrepareUndo(*layer);
        fGesture = GESTURE_CYCLE_END;
        return;
    }
    fGesture = GESTURE_KEYS;
    // The first move that passes its checks takes the undo step, so a plain click leaves none
    // behind.
    fUndoPending = true;
    // When the selection cannot be stretched from this key, the gesture stays an ordinary move.
    if ((modifiers & MODIFIER_ALT) && GatherStretch(frame))
        fGesture = GESTURE_STRETCH;
}

// Records the selected frames as they are at the press. The preview erases and redraws cache
// cells, so each stretch is worked out from these lists, and rounding does not build up from move
// to move.
bool TimelineWnd::GatherStretch(int32_t frame)
{
    int32_t total = 0;
    int32_t lowest = INT32_MAX;
    int32_t highest = INT32_MIN;
    for (int32_t row = 0; row < TimelineKeyCache::kRows; ++row) {
        std::vector<int32_t>& frames = fSelectedFrames[row];
        // Cleared for hidden rows as well, so frames from an earlier stretch cannot return.
        frames.clear();
        const uint8_t* cells = fCache.RowFlags(row);
        if (!cells || !IsRowShown(row))
            continue;
        for (int32_t cell = 0; cell < fCache.Length(); ++cell) {
            if ((cells[cell] & (KEY_EXISTS | KEY_SELECTED)) == (KEY_EXISTS | KEY_SELECTED))
                frames.push_back(cell);
        }
        total += static_cast<int32_t>(frames.size());
        if (!frames.empty()) {
            // Cells are visited in rising order, so the front and back of the list are the row's
            // lowest and highest frames.
            lowest = std::min(lowest, frames.front());
            highest = std::max(highest, frames.back());
        }
    }
    // Two keys in different rows may share one frame; with no distance between the ends there is
    // nothing to scale. The pressed key must be one of the outer ones.
    if (total < 2 || lowest == highest || (frame != lowest && frame != highest))
        return false;
    fStretchEnd = frame;
    // The opposite end stays put: with keys at 10, 20 and 40, pressing 40 anchors at 10, and
    // pressing 10 anchors at 40.
    fStretchAnchor = frame == lowest ? highest : lowest;
    return true;
}

void TimelineWnd::ToggleVisibility(int32_t row, int32_t frame)
{
    KavoLayer* layer = CurrentLayer();
    if (!layer)
        return;
    PrepareUndo(*layer);
    // Cells count document frames and channels their own: with a row offset of 5, cell 20 is
    // channel frame 15.
    const int32_t channelFrame = frame - RowOffset(row);
    // Each bool channel flips its own value, so channels that differed still differ afterwards.
    // Other kinds are skipped.
    for (int32_t sub = 0; sub < fRows[row].subChannelCount; ++sub) {
        if (auto* flag = dynamic_cast<AnimBool*>(layer->Channel(row, sub, fDocument)))
            flag->SetValue(channelFrame, !flag->GetValue(channelFrame));
    }
    const uint8_t flags = fCache.Flags(row, frame);
    // The count grows only for a cell that had no key, or it would drift from the number of
    // flagged cells.
    if (!(flags & KEY_EXISTS))
        fCache.SetKeyCount(row, fCache.KeyCount(row) + 1);
    fCache.SetFlags(row, frame, flags | KEY_EXISTS);
    if (fRows[row].channelID == kVisibilityRow && layer->IsAudioType())
        ComputeAudioEnvelope();
    Repaint(false);
    Invalidate();
    ToWindow(1001);
    ToWindow(1000);
}

void TimelineWnd::PressLane(int32_t y)
{
    KavoLayer* layer = SequencerLayerAtY(y);
    if (!layer)
        return;
    // Any button starts the lane drag. The layer is remembered here so that the drag stays with it
    // whatever is selected later.
    fGesture = GESTURE_LANE;
    fLaneLayer = layer;
    fUndoPending = true;
    fDocument->SetSelLayer(layer);
    ToOwner(1006);
}

void TimelineWnd::MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event)
{
    PalettePanel::MouseMoved(x, y, modifiers, event);
    if (!fDocument)
        return;
    if (!fMouseDown) {
        ShowRowName(x, y);
        return;
    }
    const int32_t frame = FrameAtX(x);
    switch (fGesture) {
    case GESTURE_SCRUB:
        // Compared with the document's frame rather than fLastFrame, so moves within one frame
        // send nothing.
        if (frame != fDocument->CurFrame()) {
            fDocument->SetCurFrame(frame);
            ToOwner(1004);
        }
        break;
    case GESTURE_OFFSET:
        DragOffset(frame);
        break;
    case GESTURE_BAND:
        // Inverting the same corners twice restores the pixels, so the old band is erased before
        // its end moves and the new one is drawn after.
        InvertBand(fBandStart, fBandEnd);
        fBandEnd = QV_Point(x, y);
        InvertBand(fBandStart, fBandEnd);
        Invalidate();
        break;
    case GESTURE_KEYS:
        // MoveSelectedKeys advances fLastFrame only when it accepts the step. After a refusal the
        // next move is measured from where the keys really are.
        MoveSelectedKeys(fLastFrame, frame);
        break;
    case GESTURE_STRETCH:
        // Passes the end as pressed, not the last position, because the stretch always starts from
        // the recorded frames.
        StretchSelectedKeys(fStretchEnd, frame, fStretchAnchor, false);
        break;
    case GESTURE_CYCLE_END:
        DragCycleEnds(frame);
        break;
    case GESTURE_LANE:
        if (fViewMode == VIEW_SEQUENCER)
            DragLane(frame);
        break;
    case GESTURE_NONE:
        break;
    }
}

void TimelineWnd::ShowRowName(int32_t x, int32_t y)
{
    if (fViewMode != VIEW_CHANNELS || x < 0 || x > kIconColumnRight || y > KeyAreaBottom())
        return;
    const int32_t row = RowAtY(y);
    QV_Wnd* window = Window();
    if (row < 0 || !window)
        return;
    const QV_Point point = LocalToWindow(QV_Point(x, y));
    fToolTip.ShowAt(window, point.x, point.y, fRows[row].name.Buffer());
}

void TimelineWnd::DragOffset(int32_t frame)
{
    KavoLayer* layer = CurrentLayer();
    if (!layer || frame == fLastFrame)
        return;
    // Dragging right lowers the offset: from frame 10 to 13, an offset of 5 becomes 2.
    layer->SetTimingOffset(ShiftedOffset(layer->TimingOffset(), fLastFrame - frame));
    fLastFrame = frame;
    RebuildRows(false);
    Repaint(false);
    Invalidate();
    ToHolder(1001);
}

// Changes the two cycle lengths of each selected cycle key, in the channel and in the cache's
// target together.
void TimelineWnd::DragCycleEnds(int32_t frame)
{
    KavoLayer* layer = CurrentLayer();
    if (!layer || frame == fLastFrame)
        return;
    const float by = static_cast<float>(fLastFrame - frame);
    for (int32_t row = 0; row < fRowCount; ++row) {
        const uint8_t* cells = fCache.RowFlags(row);
        const int32_t offset = -RowOffset(row);
        for (int32_t cell = 1; cells && cell < fCache.Length(); ++cell) {
            if ((cells[cell] & (KEY_EXISTS | KEY_SELECTED | KEY_CYCLE)) != (KEY_EXISTS | KEY_SELECTED | KEY_CYCLE))
                continue;
            for (int32_t sub = 0; sub < fRows[row].subChannelCount; ++sub) {
                AnimChannel* channel = layer->Channel(row, sub, fDocument);
                // The flags describe the whole row; a single channel may have no key at this cell,
                // or one with another mode.
                if (!channel || !channel->HasKey(cell + offset))
                    continue;
                InterpSetting setting {};
                channel->GetKeyInterp(cell + offset, setting);
                if (setting.interpMode != INTERP_CYCLE)
                    continue;
                // A negative length is left untouched. Dragging from 20 to 17 gives 3, so val1
                // goes from 10 to 13 and val2 from 5 to 2; the floors are 1 and 0.
                if (setting.val1 >= 0.0f)
                    setting.val1 = std::max(setting.val1 + by, 1.0f);
                if (setting.val2 >= 0.0f)
                    setting.val2 = std::max(setting.val2 - by, 0.0f);
                channel->SetKeyInterp(cell + offset, setting);
                // A val2 in use is stored as -10000 or lower, apart from ordinary frames: 2
                // becomes -10002. Otherwise the target is a frame: cell 40 with val1 13 gives 27.
                const int64_t target = setting.val2 >= 0.0f ? -static_cast<int64_t>(RoundParameter(setting.val2)) - 10000
                                                            : static_cast<int64_t>(cell) - RoundParameter(setting.val1);
                fCache.SetTarget(row, cell, static_cast<int32_t>(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX)));
            }
        }
    }
    fLastFrame = frame;
    Repaint(false);
    Invalidate();
    ToHolder(1001);
}

void TimelineWnd::DragLane(int32_t frame)
{
    KavoLayer* layer = fLaneLayer;
    // Checked at each move, since the layer could leave the document while the button is held.
    if (frame == fLastFrame || !layer || !fDocument->IsLayerValid(layer))
        return;
    const int32_t from = fLastFrame;
    // Advanced even if the action check below returns, so the offset does not jump by the skipped
    // distance later.
    fLastFrame = frame;
    // The offset does not apply while an action is edited: nothing changes, nothing to undo.
    if (*layer->CurrentAction())
        return;
    if (fUndoPending) {
        fUndoPending = false;
        PrepareUndo(*layer);
    }
    fDraggingLane = true;
    // The layer stays at the same document frame.
    layer->SetTimingOffset(ShiftedOffset(layer->TimingOffset(), from - frame));
    RebuildRows(false);
    Repaint(false);
    Invalidate();
    ToHolder(1001);
}

// Ends the gesture at the release of any button. The state is copied and reset first, so the
// messages sent below find no gesture running.
void TimelineWnd::MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    PalettePanel::MouseUp(x, y, button, modifiers, event);
    if (!fMouseDown)
        return;
    fMouseDown = false;
    const Gesture gesture = fGesture;
    fGesture = GESTURE_NONE;
    fDraggingOffset = false;
    fDraggingLane = false;
    fLaneLayer = nullptr;
    const int32_t frame = FrameAtX(x);
    switch (gesture) {
    case GESTURE_SCRUB:
        ToOwner(1103);
        ToHolder(1000);
        break;
    case GESTURE_OFFSET:
        Repaint(false);
        Invalidate();
        break;
    case GESTURE_BAND:
        // Erases the band at the corners it was last drawn with; the selection then uses the
        // release point, which may differ.
        InvertBand(fBandStart, fBandEnd);
        SelectInBand(fBandStart, QV_Point(x, y));
        break;
    // If a preview ran, the stretch is applied even back at the starting frame. The factor is then
    // 1, and the rebuild below replaces the preview's cells.
    case GESTURE_STRETCH:
        // A press and release without a move stretches nothing.
        if (!fUndoPending || frame != fStretchEnd)
            StretchSelectedKeys(fStretchEnd, frame, fStretchAnchor, true);
        [[fallthrough]];
    case GESTURE_KEYS:
    case GESTURE_LANE:
        fUndoPending = false;
        RebuildRows(true);
        Render();
        Invalidate();
        ToHolder(1000);
        break;
    case GESTURE_CYCLE_END:
    case GESTURE_NONE:
        break;
    }
    ToHolder(1001);
}

void TimelineWnd::InvertBand(const QV_Point& from, const QV_Point& to)
{
    QV_Graphics* graphics = PrepareGraphics();
    if (!graphics)
        return;
    // Kept on the palette, so the same corners always invert the same pixels.
    auto inside = [](int32_t value, int32_t last) { return std::clamp(value, 0, std::max(last, 0)); };
    // Sorting the corners lets the band be dragged in any direction. With a width of 300, x at 350
    // becomes 299 and x at -20 becomes 0.
    const int32_t left = inside(std::min(from.x, to.x), Width() - 1);
    const int32_t right = inside(std::max(from.x, to.x), Width() - 1);
    const int32_t top = inside(std::min(from.y, to.y), Height() - 1);
    const int32_t bottom = inside(std::max(from.y, to.y), Height() - 1);
    const QV_Rect box = graphics->PixelBox(left, top, right, bottom);
    graphics->SelectionRect(box.left, box.top, box.right, box.bottom, false);
}

void TimelineWnd::SelectInBand(const QV_Point& from, const QV_Point& to)
{
    const int32_t left = std::min(from.x, to.x);
    const int32_t right = std::max(from.x, to.x);
    const int32_t top = std::min(from.y, to.y);
    const int32_t bottom = std::max(from.y, to.y);
    int32_t firstRow = -1;
    // Steps down line by line to the first row the band touches, as its top may lie where there is
    // no row; the loop after it climbs from the bottom in the same way.
    for (int32_t y = top; y <= bottom && firstRow < 0; ++y)
        firstRow = RowAtY(y);
    int32_t lastRow = -1;
    for (int32_t y = bottom; y >= top && lastRow < 0; --y)
        lastRow = RowAtY(y);
    if (firstRow < 0 || lastRow < 0 || firstRow > lastRow)
        return;
    // A band reaching past the cache is cut to its cells: 0 to 499 for a length of 500.
    const int32_t firstFrame = std::clamp(FrameAtX(left), 0, fCache.Length() - 1);
    const int32_t lastFrame = std::clamp(FrameAtX(right), 0, fCache.Length() - 1);
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        if (!IsRowShown(row))
            continue;
        // Flipped rather than set, so a Shift band over selected keys deselects them. Empty cells
        // flip too.
        for (int32_t cell = firstFrame; cell <= lastFrame; ++cell)
            fCache.SetFlags(row, cell, fCache.Flags(row, cell) ^ KEY_SELECTED);
    }
    Render();
    Invalidate();
    ToHolder(1000);
}
