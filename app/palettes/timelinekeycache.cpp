// TimelineKeyCache: the per-row key arrays of the timeline.
#include "app/palettes/timelinekeycache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "lib_kavo/channels/animchannel.h"
#include "lib_kavo/channels/interpsetting.h"

// Holds three parallel arrays per timeline row (flags, modes, targets) and one array of levels
// shared by the rows, each fLength cells long. UseRows brings rows into use, ClearRow empties a
// row, and CacheChannelKeys then adds the keys of one channel after another, growing the arrays
// when a channel runs past their end. Getters and setters check their indices, so callers may ask
// for frames beyond the cache. If the first allocation fails, fLength stays 0 and a later Grow can
// still make the arrays.
TimelineKeyCache::TimelineKeyCache(Allocator allocate)
    : fAllocate(allocate ? allocate : std::malloc)
{
    fLevels = static_cast<float*>(fAllocate(sizeof(float) * kFirstLength));
    if (!fLevels)
        return;
    std::fill(fLevels, fLevels + kFirstLength, -1.0f);
    fLength = kFirstLength;
}

TimelineKeyCache::~TimelineKeyCache()
{
    for (Row& row : fRows)
        Release(row);
    // The arrays are released with std::free, so a custom allocator must return memory that
    // std::free accepts.
    std::free(fLevels);
}

bool TimelineKeyCache::Allocate(Row& row, int32_t length)
{
    const size_t count = static_cast<size_t>(length);
    row.flags = static_cast<uint8_t*>(fAllocate(count));
    row.modes = static_cast<uint8_t*>(fAllocate(count));
    row.targets = static_cast<int32_t*>(fAllocate(count * sizeof(int32_t)));
    // The three arrays exist together or not at all. Release copes with a partial set because
    // std::free ignores null, and it nulls the pointers for the next attempt.
    if (!row.flags || !row.modes || !row.targets) {
        Release(row);
        return false;
    }
    std::memset(row.flags, 0, count);
    std::memset(row.modes, kNoMode, count);
    std::memset(row.targets, 0, count * sizeof(int32_t));
    return true;
}

void TimelineKeyCache::Release(Row& row)
{
    std::free(row.flags);
    std::free(row.modes);
    std::free(row.targets);
    row.flags = row.modes = nullptr;
    row.targets = nullptr;
}

bool TimelineKeyCache::UseRows(int32_t count)
{
    count = std::clamp(count, 0, kRows);
    // Rows are only ever added. fRowsInUse goes up after a row has its arrays, so a later call
    // resumes at the row that failed.
    while (fRowsInUse < count) {
        Row& row = fRows[fRowsInUse];
        if (fLength > 0 && !Allocate(row, fLength))
            return false;
        row.keyCount = 0;
        row.channelKeys = 0;
        ++fRowsInUse;
    }
    return true;
}

bool TimelineKeyCache::Grow(int32_t length)
{
    length = std::min(length, kLargestLength);
    // Capping comes first, so a request above kLargestLength returns true once the cache has
    // reached the cap, although it is shorter than asked.
    if (length <= fLength)
        return true;
    // Everything new is made first, so running out of memory leaves the old cache whole.
    Row grown[kRows];
    float* levels = static_cast<float*>(fAllocate(sizeof(float) * static_cast<size_t>(length)));
    bool made = levels != nullptr;
    for (int32_t i = 0; made && i < fRowsInUse; ++i)
        made = Allocate(grown[i], length);
    if (!made) {
        // Rows that were never reached still hold null pointers, so releasing the whole array is
        // harmless.
        for (Row& row : grown)
            Release(row);
        std::free(levels);
        return false;
    }
    const size_t old = static_cast<size_t>(fLength);
    for (int32_t i = 0; i < fRowsInUse; ++i) {
        Row& row = fRows[i];
        if (row.flags) {
            std::memcpy(grown[i].flags, row.flags, old);
            std::memcpy(grown[i].modes, row.modes, old);
            std::memcpy(grown[i].targets, row.targets, old * sizeof(int32_t));
        }
        Release(row);
        // Ownership of the new arrays passes to the row here. Row has no destructor, so grown does
        // not free them at the end. The two key counts are not touched and stay valid because old
        // cells are kept.
        row.flags = grown[i].flags;
        row.modes = grown[i].modes;
        row.targets = grown[i].targets;
    }
    if (fLevels)
        std::copy(fLevels, fLevels + old, levels);
    std::fill(levels + old, levels + length, 0.0f);
    std::free(fLevels);
    fLevels = levels;
    fLength = length;
    return true;
}

bool TimelineKeyCache::Inside(int32_t row, int32_t frame) const
{
    // Testing flags alone is enough, as Allocate gives a row all three arrays or none.
    return row >= 0 && row < fRowsInUse && frame >= 0 && frame < fLength && fRows[row].flags;
}

uint8_t TimelineKeyCache::Flags(int32_t row, int32_t frame) const
{
    return Inside(row, frame) ? fRows[row].flags[frame] : 0;
}

uint8_t TimelineKeyCache::Mode(int32_t row, int32_t frame) const
{
    return Inside(row, frame) ? fRows[row].modes[frame] : kNoMode;
}

int32_t TimelineKeyCache::Target(int32_t row, int32_t frame) const
{
    return Inside(row, frame) ? fRows[row].targets[frame] : 0;
}

float TimelineKeyCache::Level(int32_t frame) const
{
    return fLevels && frame >= 0 && frame < fLength ? fLevels[frame] : 0.0f;
}

void TimelineKeyCache::SetFlags(int32_t row, int32_t frame, uint8_t flags)
{
    if (Inside(row, frame))
        fRows[row].flags[frame] = flags;
}

void TimelineKeyCache::SetMode(int32_t row, int32_t frame, uint8_t mode)
{
    if (Inside(row, frame))
        fRows[row].modes[frame] = mode;
}

void TimelineKeyCache::SetTarget(int32_t row, int32_t frame, int32_t target)
{
    if (Inside(row, frame))
        fRows[row].targets[frame] = target;
}

void TimelineKeyCache::SetLevel(int32_t frame, float level)
{
    if (fLevels && frame >= 0 && frame < fLength)
        fLevels[frame] = level;
}

void TimelineKeyCache::FillLevels(float level)
{
    if (fLevels)
        std::fill(fLevels, fLevels + fLength, level);
}

int32_t TimelineKeyCache::KeyCount(int32_t row) const
{
    return row >= 0 && row < fRowsInUse ? fRows[row].keyCount : 0;
}

void TimelineKeyCache::SetKeyCount(int32_t row, int32_t count)
{
    if (row >= 0 && row < fRowsInUse)
        fRows[row].keyCount = count;
}

int32_t TimelineKeyCache::ChannelKeys(int32_t row) const
{
    return row >= 0 && row < fRowsInUse ? fRows[row].channelKeys : 0;
}

// The pointer lasts only until the next growth, which frees the old arrays. CacheChannelKeys can
// cause one too.
const uint8_t* TimelineKeyCache::RowFlags(int32_t row) const
{
    return row >= 0 && row < fRowsInUse ? fRows[row].flags : nullptr;
}

void TimelineKeyCache::MarkRow(int32_t row, uint8_t bits, bool on)
{
    if (row < 0 || row >= fRowsInUse || !fRows[row].flags)
        return;
    uint8_t* flags = fRows[row].flags;
    const uint8_t keep = static_cast<uint8_t>(~bits);
    for (int32_t cell = 0; cell < fLength; ++cell)
        flags[cell] = on ? flags[cell] | bits : flags[cell] & keep;
}

void TimelineKeyCache::MoveCell(int32_t row, int32_t from, int32_t to)
{
    if (!Inside(row, from) || !Inside(row, to))
        return;
    Row& cells = fRows[row];
    const int32_t target = cells.targets[from];
    // A relative cycle target of 20 in cell 30 becomes 25 when the cell moves to 35, while a coded
    // target such as -10012 is copied unchanged.
    cells.targets[to] = TargetIsFrame(cells.flags[from], target) ? target + (to - from) : target;
    cells.flags[to] = cells.flags[from];
    cells.modes[to] = cells.modes[from];
    cells.flags[from] = 0;
    cells.modes[from] = kNoMode;
    cells.targets[from] = 0;
}

void TimelineKeyCache::ClearSelectedKeys(int32_t row)
{
    if (row < 0 || row >= fRowsInUse || !fRows[row].flags)
        return;
    Row& cells = fRows[row];
    for (int32_t cell = 0; cell < fLength; ++cell) {
        // Both bits must be set, so an empty cell that is merely selected keeps its selection.
        if ((cells.flags[cell] & (KEY_EXISTS | KEY_SELECTED)) != (KEY_EXISTS | KEY_SELECTED))
            continue;
        cells.flags[cell] = 0;
        cells.modes[cell] = kNoMode;
    }
}

void TimelineKeyCache::ClearRow(int32_t row, bool keepMarks)
{
    if (row < 0 || row >= fRowsInUse)
        return;
    Row& cells = fRows[row];
    cells.keyCount = 0;
    cells.channelKeys = 0;
    if (!cells.flags)
        return;
    const size_t count = static_cast<size_t>(fLength);
    if (keepMarks) {
        // Old targets may stay behind, because TargetIsFrame ignores a target once the cycle and
        // pose bits are gone.
        for (size_t i = 0; i < count; ++i)
            cells.flags[i] &= static_cast<uint8_t>(~(KEY_EXISTS | KEY_CYCLE | KEY_POSE));
    } else {
        std::memset(cells.flags, 0, count);
    }
    std::memset(cells.modes, kNoMode, count);
}

void TimelineKeyCache::CacheChannelKeys(int32_t row, const AnimChannel& own, int32_t offset)
{
    // While an action is active, its keys stand in for the channel's own.
    const AnimChannel& channel = own.ActiveAction() ? *own.ActiveAction() : own;
    // The sum is made in 64 bits so that a large offset cannot overflow. Offset 10 and duration
    // 1100 need frame 1110, so a cache of 1024 grows to 1158.
    const int64_t needed = static_cast<int64_t>(offset) + channel.Duration();
    if (fLength <= needed)
        Grow(static_cast<int32_t>(std::min<int64_t>(needed + kGrowthStep, kLargestLength)));
    if (row < 0 || row >= fRowsInUse)
        return;
    Row& cells = fRows[row];
    const int32_t keys = channel.CountKeys();
    cells.channelKeys += keys;
    // Keys shifted below frame 0 get no cell, yet a channel with several keys must still count as
    // animated. TimelineWnd::IsRowShown asks for at least 2.
    if (keys > 1 && offset < 0 && cells.keyCount < 2)
        cells.keyCount = 2;
    for (int32_t id = 0; id < keys; ++id) {
        const int64_t cell = static_cast<int64_t>(channel.GetKeyWhen(id)) + offset;
        // This also drops keys past the end when the growth failed or hit the cap.
        if (cell < 0 || cell >= fLength || !cells.flags)
            continue;
        const size_t at = static_cast<size_t>(cell);
        // Channels of one row can have keys in the same cell, and such a cell is counted once.
        if (!(cells.flags[at] & KEY_EXISTS))
            ++cells.keyCount;
        cells.flags[at] |= KEY_EXISTS;
        InterpSetting setting {};
        channel.ReadKeyInterpByID(id, setting);
        // The upper limit is 254 because 255 is kNoMode and would make the key look as if it had
        // no mode.
        const uint8_t mode = static_cast<uint8_t>(std::clamp(setting.interpMode, 0, 254));
        // The first key sets the cell's mode. If another channel's key there disagrees, the cell
        // turns to INTERP_SMOOTH and stays so.
        if (cells.modes[at] == kNoMode)
            cells.modes[at] = mode;
        else if (cells.modes[at] != mode)
            cells.modes[at] = INTERP_SMOOTH;
        if (setting.interpMode == INTERP_CYCLE) {
            cells.flags[at] |= KEY_CYCLE;
            // The two kinds of cycle target share one integer. A val2 of 12 is stored as -10012,
            // below the -9999 limit of TargetIsFrame, and the cap of 2000000000 keeps the result
            // within 32 bits. Otherwise val1 counts back from the cell, so 10 at cell 30 gives
            // frame 20.
            if (setting.val2 >= 0.0f)
                cells.targets[at] = -std::min(RoundParameter(setting.val2), 2000000000) - 10000;
            else
                cells.targets[at] = static_cast<int32_t>(std::clamp<int64_t>(
                    cell - RoundParameter(setting.val1), INT32_MIN, INT32_MAX));
        } else if (setting.interpMode == INTERP_POSE) {
            cells.flags[at] |= KEY_POSE;
            // The pose is looked up on the channel itself, not on its active action. A pose of 25
            // frames at cell 40 ends at 64, and a missing or empty one ends at its own cell.
            const AnimChannel* pose = own.ActionAt(RoundParameter(setting.val1));
            const int64_t last = pose ? cell + pose->Duration() - 1 : cell;
            cells.targets[at] = static_cast<int32_t>(std::max<int64_t>(last, cell));
        }
    }
}
