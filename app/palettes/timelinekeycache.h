// TimelineKeyCache: for each timeline row, what its channels hold at each timeline frame, so
// drawing and hit-testing ask arrays instead of channels. Rows get arrays only once they are in
// use, the length is capped, and a failed allocation keeps the cache as it was.
#pragma once

#include <cstddef>
#include <cstdint>

class AnimChannel;

enum : uint8_t {
    KEY_EXISTS = 0x01,
    KEY_SELECTED = 0x02,
    KEY_COPIED = 0x04,
    KEY_CYCLE = 0x08,
    KEY_POSE = 0x10,
};

class TimelineKeyCache {
public:
    static constexpr int32_t kRows = 150;
    static constexpr int32_t kFirstLength = 1024;
    // The largest frame the export and key dialogs accept, plus the growth step.
    static constexpr int32_t kGrowthStep = 48;
    static constexpr int32_t kLargestLength = 1000000 + kGrowthStep;
    static constexpr uint8_t kNoMode = 255;

    // Null when the memory is not there; tests hand in one that fails.
    using Allocator = void* (*)(size_t bytes);

    explicit TimelineKeyCache(Allocator allocate = nullptr);
    ~TimelineKeyCache();
    TimelineKeyCache(const TimelineKeyCache&) = delete;
    TimelineKeyCache& operator=(const TimelineKeyCache&) = delete;

    int32_t Length() const { return fLength; }
    int32_t RowsInUse() const { return fRowsInUse; }

    // Gives arrays of the current length to the first count rows (at most kRows). False when
    // memory ran out; the rows that got none read as empty.
    bool UseRows(int32_t count);
    // Grows every row in use, and the audio levels, to length (at most kLargestLength); old
    // cells are kept, new ones are empty and their levels 0. The cache never shrinks. False,
    // with the cache unchanged, when memory ran out.
    bool Grow(int32_t length);

    // Cells outside the cache, or of rows without arrays, read as empty.
    uint8_t Flags(int32_t row, int32_t frame) const;
    uint8_t Mode(int32_t row, int32_t frame) const;
    int32_t Target(int32_t row, int32_t frame) const;
    float Level(int32_t frame) const;
    // Writes outside the cache are dropped.
    void SetFlags(int32_t row, int32_t frame, uint8_t flags);
    void SetMode(int32_t row, int32_t frame, uint8_t mode);
    void SetTarget(int32_t row, int32_t frame, int32_t target);
    void SetLevel(int32_t frame, float level);
    void FillLevels(float level);

    int32_t KeyCount(int32_t row) const;
    void SetKeyCount(int32_t row, int32_t count);
    // The keys the row's channels hold, cached or not (a key shifted below frame 0 is not).
    int32_t ChannelKeys(int32_t row) const;

    // The row's flags, Length() of them, for loops over whole rows; null for a row without
    // arrays.
    const uint8_t* RowFlags(int32_t row) const;
    // Sets or clears bits in every cell of a row.
    void MarkRow(int32_t row, uint8_t bits, bool on);
    // Moves a cell to another (the first empties); a relative cycle target or a pose end, being
    // a timeline frame, moves along. Nothing when either lies outside the cache.
    void MoveCell(int32_t row, int32_t from, int32_t to);
    // Whether the target of a cell with these flags is a timeline frame.
    static bool TargetIsFrame(uint8_t flags, int32_t target) { return (flags & (KEY_CYCLE | KEY_POSE)) && target >= -9999; }
    // Empties every cell of the row that holds a selected key.
    void ClearSelectedKeys(int32_t row);

    // Clears a row's keys: with keepMarks the selection and copy marks stay.
    void ClearRow(int32_t row, bool keepMarks);

    // Adds a channel's keys to a row, shown offset frames from their own (keys that would land
    // below frame 0 are left out). Grows the cache to hold the channel's keys when it can.
    void CacheChannelKeys(int32_t row, const AnimChannel& channel, int32_t offset);

private:
    struct Row {
        uint8_t* flags = nullptr;
        uint8_t* modes = nullptr;
        int32_t* targets = nullptr;
        int32_t keyCount = 0;
        int32_t channelKeys = 0;
    };
    bool Allocate(Row& row, int32_t length);
    void Release(Row& row);
    bool Inside(int32_t row, int32_t frame) const;

    Allocator fAllocate;
    int32_t fLength = 0;
    int32_t fRowsInUse = 0;
    Row fRows[kRows];
    float* fLevels = nullptr;
};
