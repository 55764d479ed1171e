// TimelineWnd: moving, stretching, deleting, copying and pasting the selected keys. The cache
// and the channels change together, so no rebuild is needed while a drag goes on.
#include "app/palettes/timelinewnd.h"

#include <algorithm>
#include <cmath>

#include "lib_kavo/channels/animbool.h"
#include "lib_kavo/channels/animchannel.h"
#include "lib_kavo/channels/animcolor.h"
#include "lib_kavo/channels/animstring.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/channels/animvec2.h"
#include "lib_kavo/channels/animvec3.h"
#include "lib_kavo/channels/interpsetting.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/kavolayer.h"

namespace {

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The clamp comes before the cast,
// because converting a double outside the 32-bit range is undefined.
int32_t RoundHalfAway(double value)
{
    return static_cast<int32_t>(std::clamp(std::round(value), -2.0e9, 2.0e9));
}

bool SelectedKey(uint8_t flags)
{
    // Both flags are needed, since bands and row icons also mark cells that hold no key.
    return (flags & (KEY_EXISTS | KEY_SELECTED)) == (KEY_EXISTS | KEY_SELECTED);
}

// The channel's key exactly at the frame, or -1 (one search).
int32_t KeyAt(const AnimChannel& channel, int32_t frame)
{
    // The search returns the nearest key, so its frame is checked: with keys at 10 and 20, frame
    // 12 finds the key at 10 and yields -1. The result is a key index, not a frame.
    const int32_t key = channel.CountKeys() > 0 ? channel.GetClosestKeyID(frame) : -1;
    return key >= 0 && channel.GetKeyWhen(key) == frame ? key : -1;
}

// The value at one frame stored as a key at another, by the channel's kind. The value is a
// copy (a text belongs to its channel until the keys change).
template <typename Channel>
bool CopyValueAs(AnimChannel& channel, int32_t from, int32_t to)
{
    // A failed cast means another kind of channel, and false lets CopyValue try the next one.
    auto* typed = dynamic_cast<Channel*>(&channel);
    if (!typed)
        return false;
    const auto value = typed->GetValue(from);
    typed->SetValue(to, value);
    return true;
}

void CopyValue(AnimChannel& channel, int32_t from, int32_t to)
{
    // The chain stops at the first kind that fits; a channel of none of these kinds is left
    // unchanged.
    static_cast<void>(CopyValueAs<AnimVal>(channel, from, to) || CopyValueAs<AnimVec2>(channel, from, to)
                      || CopyValueAs<AnimColor>(channel, from, to) || CopyValueAs<AnimBool>(channel, from, to)
                      || CopyValueAs<AnimString>(channel, from, to) || CopyValueAs<AnimVec3>(channel, from, to));
}

} // namespace

bool TimelineWnd::IsSelectedKey(int32_t row, int32_t frame) const
{
    return SelectedKey(fCache.Flags(row, frame));
}

// Clears the mark from empty cells too. It does not repaint; that is left to the caller.
void TimelineWnd::ClearSelection()
{
    for (int32_t row = 0; row < fRowCount; ++row)
        fCache.MarkRow(row, KEY_SELECTED, false);
}

// Must run before the first change of an edit, so that the undo step holds the old state.
void TimelineWnd::PrepareUndo(KavoLayer& layer)
{
    fDocument->PrepUndo(&layer);
    fDocument->SetDirty();
}

// Works in two passes: the first only checks, the second moves. One key that cannot move refuses
// the step for all of them, so the selection keeps its spacing and is never left half moved.
void TimelineWnd::MoveSelectedKeys(int32_t from, int32_t to)
{
    KavoLayer* layer = CurrentLayer();
    if (!layer)
        return;
    to = std::max(to, 1);
    const int64_t delta = static_cast<int64_t>(to) - from;
    if (delta == 0)
        return;
    // Checked against the cache as the step found it: scrolling may grow it.
    const int32_t length = fCache.Length();
    ScrollToFrame(to, false);
    // Every selected key must land inside the cache, after frame 0, and pass no unselected key.
    // One sweep per row against the nearest unselected key in the direction of travel.
    for (int32_t row = 0; row < fRowCount; ++row) {
        const uint8_t* cells = fCache.RowFlags(row);
        if (!cells || !IsRowShown(row))
            continue;
        // These extremes mean that no unselected key has been met yet, so nothing blocks.
        int64_t blocker = delta > 0 ? INT64_MAX : INT64_MIN;
        for (int32_t step = 0; step < length - 1; ++step) {
            // With a length of 100, moving right visits 99 down to 1 and moving left 1 up to 99.
            // Cell 0 is never visited, so a key there neither moves nor blocks.
            const int32_t cell = delta > 0 ? length - 1 - step : 1 + step;
            const uint8_t flags = cells[cell];
            if (!(flags & KEY_EXISTS))
                continue;
            if (!(flags & KEY_SELECTED)) {
                blocker = cell;
                continue;
            }
            // Targets from 1 to length - 2 are accepted, which leaves the last cell free: up to 98
            // for a length of 100.
            const int64_t target = cell + delta;
            if (target < 1 || target >= length - 1)
                return;
            // With a selected key at 10 and an unselected one at 14, a step of 3 passes and a step
            // of 4 is refused.
            if (delta > 0 ? blocker <= target : blocker >= target)
                return;
        }
    }
    // Reached only when the whole step is possible, so a refused step leaves the reference frame
    // where the keys are.
    fLastFrame = to;
    if (fUndoPending) {
        fUndoPending = false;
        PrepareUndo(*layer);
        ToHolder(1000);
    }
    const int32_t shift = static_cast<int32_t>(delta);
    for (int32_t row = 0; row < fRowCount; ++row) {
        const uint8_t* cells = fCache.RowFlags(row);
        if (!cells || !IsRowShown(row))
            continue;
        const int32_t offset = -RowOffset(row);
        // The order never lands a key on one still to be moved.
        for (int32_t step = 0; step < length - 1; ++step) {
            // Keys at 10 and 11 moving right by 1 go 11 to 12 first, then 10 to 11.
            const int32_t cell = delta > 0 ? length - 1 - step : 1 + step;
            if (!SelectedKey(cells[cell]))
                continue;
            for (int32_t sub = 0; sub < fRows[row].subChannelCount; ++sub) {
                AnimChannel* channel = layer->Channel(row, sub, fDocument);
                const int32_t key = channel ? KeyAt(*channel, cell + offset) : -1;
                if (key >= 0)
                    channel->SetKeyWhen(key, cell + offset + shift);
            }
            // Once per row, after its channels: the cell stands for the keys of all of them.
            fCache.MoveCell(row, cell, cell + shift);
        }
    }
    ReplayLayer();
    Repaint(false);
    Invalidate();
    ToHolder(1001);
}

// Without apply, only the cache is redrawn as a preview, while the channels keep their keys at the
// frames GatherStretch recorded. The final call with apply finds them there and moves them once.
void TimelineWnd::StretchSelectedKeys(int32_t draggedEnd, int32_t pointer, int32_t anchor, bool apply)
{
    KavoLayer* layer = CurrentLayer();
    if (!layer || draggedEnd == anchor)
        return;
    // With the anchor at 10 and the end dragged from 40 to 25 the factor is 0.5, so a key at 20
    // goes to 15. A pointer beyond the anchor makes it negative and mirrors the keys. Equal ends
    // would divide by zero, hence the check above.
    const double factor = (static_cast<double>(pointer) - anchor) / (static_cast<double>(draggedEnd) - anchor);
    if (fUndoPending) {
        fUndoPending = false;
        PrepareUndo(*layer);
    }
    const int32_t length = fCache.Length();
    auto stretched = [&](int32_t frame) { return RoundHalfAway(anchor + factor * (static_cast<double>(frame) - anchor)); };
    for (int32_t row = 0; row < fRowCount; ++row) {
        if (!IsRowShown(row))
            continue;
        // The cells of the previous preview are selected keys themselves, so this removes them
        // before the new ones are drawn.
        fCache.ClearSelectedKeys(row);
        const std::vector<int32_t>& frames = fSelectedFrames[row];
        if (!apply) {
            for (int32_t frame : frames) {
                const int32_t cell = stretched(frame);
                fCache.SetFlags(row, cell, fCache.Flags(row, cell) | KEY_EXISTS | KEY_SELECTED);
                fCache.SetMode(row, cell, INTERP_SMOOTH);
            }
            continue;
        }
        const int32_t offset = -RowOffset(row);
        // The keys travel the way the pointer went, so the foremost goes first. With keys at 10,
        // 20 and 30 and 30 dragged to 50, 30 leaves for 50 before 20 arrives at 30.
        const bool lastFirst = pointer >= draggedEnd;
        for (int32_t sub = 0; sub < fRows[row].subChannelCount; ++sub) {
            AnimChannel* channel = layer->Channel(row, sub, fDocument);
            if (!channel)
                continue;
            for (size_t i = 0; i < frames.size(); ++i) {
                const int32_t frame = frames[lastFirst ? frames.size() - 1 - i : i];
                const int32_t target = stretched(frame);
                // Looked up by frame each time, because moving a key may change the indexes of the
                // others.
                const int32_t key = KeyAt(*channel, frame + offset);
                // Like a move, a key stays inside the cache.
                if (key < 0 || target < 0 || target >= length - 1)
                    continue;
                InterpSetting setting {};
                channel->GetKeyInterp(frame + offset, setting);
                // With val2 unused, val1 is a distance back in frames and must scale with the
                // keys: 8 at a factor of 0.5 becomes 4, and never less than 1.
                if (setting.interpMode == INTERP_CYCLE && setting.val2 < -0.000001f) {
                    const int32_t back = std::max(RoundHalfAway(setting.val1 * factor), 1);
                    channel->SetKeyInterp(frame + offset, setting.interpMode, static_cast<float>(back), setting.val2);
                }
                // Comes after the interpolation change, which still addresses the key by its old
                // frame.
                channel->SetKeyWhen(key, target + offset);
            }
        }
    }
    if (apply)
        ReplayLayer();
    Repaint(false);
    Invalidate();
}

void TimelineWnd::DeleteSelectedKeys()
{
    KavoLayer* layer = CurrentLayer();
    if (!layer)
        return;
    PrepareUndo(*layer);
    for (int32_t row = 0; row < fRowCount; ++row) {
        const uint8_t* cells = fCache.RowFlags(row);
        const int32_t offset = -RowOffset(row);
        // The limit holds for each channel by itself: with selected keys at 5, 10 and 15, the
        // first two go and 15 stays. Cell 0 is not visited.
        for (int32_t sub = 0; cells && sub < fRows[row].subChannelCount; ++sub) {
            AnimChannel* channel = layer->Channel(row, sub, fDocument);
            if (!channel)
                continue;
            // Counted before each key, so a channel never loses its last one.
            for (int32_t cell = 1; cell < fCache.Length() && channel->CountKeys() > 1; ++cell) {
                if (cells[cell] & KEY_SELECTED)
                    channel->DeleteKey(cell + offset);
            }
        }
    }
    AfterKeyEdit();
}

// Nothing is stored apart from the marks. PasteKeys reads the marked cells when it runs, so a
// change made to a copied key in between is pasted too.
void TimelineWnd::CopySelectedKeys()
{
    for (int32_t row = 0; row < fRowCount; ++row) {
        if (fRows[row].channelID == kAllChannelsRow && !KavoGlobals::UseMasterAnimChannel)
            continue;
        // A new copy replaces the earlier one in this row, even if nothing is selected in it now.
        fCache.MarkRow(row, KEY_COPIED, false);
        const uint8_t* cells = fCache.RowFlags(row);
        for (int32_t cell = 0; cells && cell < fCache.Length(); ++cell) {
            if (SelectedKey(cells[cell]))
                fCache.SetFlags(row, cell, cells[cell] | KEY_COPIED);
        }
    }
}

// Writes the cache cell first, then the channels. The caller must have a current layer, as it is
// not checked here.
void TimelineWnd::PasteCell(int32_t row, int32_t from, int32_t to)
{
    const uint8_t flags = fCache.Flags(row, from);
    const int32_t target = fCache.Target(row, from);
    if (!(fCache.Flags(row, to) & KEY_EXISTS))
        fCache.SetKeyCount(row, fCache.KeyCount(row) + 1);
    // A pasted key is neither selected nor marked as copied, so it does not join the next paste.
    fCache.SetFlags(row, to, flags & static_cast<uint8_t>(~(KEY_SELECTED | KEY_COPIED)));
    // A target that is a frame moves with the key: pasting from 20 to 50 turns 10 into 40. Other
    // targets are copied unchanged.
    fCache.SetTarget(row, to, TimelineKeyCache::TargetIsFrame(flags, target) ? target + (to - from) : target);
    fCache.SetMode(row, to, fCache.Mode(row, from));
    KavoLayer* layer = CurrentLayer();
    const int32_t offset = -RowOffset(row);
    for (int32_t sub = 0; sub < fRows[row].subChannelCount; ++sub) {
        AnimChannel* channel = layer->Channel(row, sub, fDocument);
        if (!channel)
            continue;
        InterpSetting setting {};
        channel->GetKeyInterp(from + offset, setting);
        // The value goes in first, since it creates the key that the interpolation is then set on.
        CopyValue(*channel, from + offset, to + offset);
        channel->SetKeyInterp(to + offset, setting);
    }
}

// Finds the span of marked cells over the rows and lays its first frame on the current one, so
// distances between keys and rows are kept.
void TimelineWnd::PasteKeys()
{
    KavoLayer* layer = CurrentLayer();
    if (!layer)
        return;
    // The same condition as in CopySelectedKeys, so marks left in a skipped row are not pasted.
    auto copies = [&](int32_t row) {
        return fRows[row].channelID != kAllChannelsRow || KavoGlobals::UseMasterAnimChannel;
    };
    auto copied = [&](int32_t row, int32_t cell) {
        const uint8_t flags = fCache.Flags(row, cell);
        return (flags & KEY_EXISTS) && (flags & KEY_COPIED);
    };
    int32_t first = -1;
    int32_t last = -1;
    for (int32_t row = 0; row < fRowCount; ++row) {
        const uint8_t* cells = copies(row) ? fCache.RowFlags(row) : nullptr;
        for (int32_t cell = 0; cells && cell < fCache.Length(); ++cell) {
            if ((cells[cell] & (KEY_EXISTS | KEY_COPIED)) != (KEY_EXISTS | KEY_COPIED))
                continue;
            first = first < 0 ? cell : std::min(first, cell);
            last = std::max(last, cell);
        }
    }
    if (first < 0)
        return;
    const int64_t current = fDocument->CurFrame();
    // Copied cells 10 to 30 pasted at frame 100 end at 120.
    const int64_t end = last + (current - first);
    if (end >= fCache.Length())
        fCache.Grow(static_cast<int32_t>(std::min<int64_t>(end + TimelineKeyCache::kGrowthStep,
                                                           TimelineKeyCache::kLargestLength)));
    // Only what fits in the cache is pasted.
    const int64_t stop = std::min<int64_t>(end, fCache.Length() - 1);
    // Leaves before the undo step is taken when not even the first frame fits.
    if (current > stop)
        return;
    PrepareUndo(*layer);
    // Pasting later than the copy walks back, so no copied cell is overwritten before it is read.
    const int32_t count = static_cast<int32_t>(stop - current + 1);
    const bool backwards = current > first;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t to = static_cast<int32_t>(backwards ? stop - i : current + i);
        // The reverse of the shift: target 115, with the paste at 100 and the copy starting at 10,
        // reads cell 25.
        const int32_t from = static_cast<int32_t>(to - current + first);
        for (int32_t row = 0; row < fRowCount; ++row) {
            if (copies(row) && copied(row, from))
                PasteCell(row, from, to);
        }
    }
    ReplayLayer();
    ComputeAudioEnvelope();
    Repaint(false);
    Invalidate();
    ToHolder(1001);
    ToHolder(1000);
}
