// kavo_v4::AnimChannel: the keyed channel of older documents, read from their key lists and
// written as the current channel block.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/core/forward.h"

namespace kavo_v4 {

// Keys are frames in strictly ascending order, each with an interpolation code; the values live
// in the kinds, in an array parallel to the frames (AnimKeyedChannel). A positive cycle length L
// repeats frames 1 to L: a later frame is evaluated at its remainder, at L when that is 0.
//
// These channels keep the older rules and never share the current channels' evaluation: a
// segment that starts at frame 0 takes the code of its second key, and the ease code is the
// plain smooth step. The codes are written unchanged, so a converted channel keeps its keys but
// not every value between them.
class AnimChannel {
public:
    AnimChannel();
    virtual ~AnimChannel();
    AnimChannel(const AnimChannel&) = delete;
    AnimChannel& operator=(const AnimChannel&) = delete;

    // Reads a key list: count, cycle length, then frame, code and value per key, storing the keys
    // as they arrive. False at the first value that cannot be read, at a frame that does not rise
    // and at a count the text cannot hold. The base reads nothing.
    virtual bool Load(QV_IoStream& stream);
    // Writes the current channel block on one line, first adding the keys that carry the cycle
    // (the channel keeps them, so a channel is saved once). The base writes nothing.
    virtual void Save(QV_IoStream& stream);
    // CHANNEL_VAL ... CHANNEL_VEC3 of the current channels; 0 for the base.
    virtual int32_t ChannelType() const;
    // Sets the key at the frame to the value at frame 0.
    virtual void StoreValue(int32_t frame);
    // Removes the key at exactly that frame; nothing when there is none.
    virtual void DeleteKey(int32_t frame);
    // Doubles the capacity, keeping the keys.
    virtual void Grow();

    // Gives the code to the key at exactly that frame; nothing when there is none.
    void SetKeyInterp(int32_t frame, int32_t code);

    int32_t CountKeys() const { return fNumKeys; }
    int32_t Capacity() const { return fCapacity; }
    int32_t CycleLength() const { return fCycleLength; }
    // 0 or less: no cycle. The longest cycle leaves a frame after it for its closing key.
    void SetCycleLength(int32_t length);
    // A key index outside the channel reports the range error and gives 0.
    int32_t KeyFrame(int32_t index) const;
    int32_t KeyCode(int32_t index) const;
    // The frame of the last key; 0 without keys.
    int32_t LastKeyFrame() const;

protected:
    // Where a frame falls among the keys. Frames are kept relative to the segment's first key,
    // so keys far apart in the 32-bit range still give exact, non-zero spans.
    struct Span {
        // The key whose value holds the frame, or the first key of the segment.
        int32_t key;
        bool between;
        int32_t code;
        // The keys whose values stand at the outer points of the smooth curve.
        int32_t previousKey;
        int32_t afterKey;
        float frame;
        float at;
        float previous;
        float next;
        float afterNext;
        float fraction;
    };

    // False without keys.
    bool FindSpan(int32_t frame, Span& span) const;
    // The frame a cycle maps the frame to.
    int32_t CycledFrame(int32_t frame) const;
    // One number between the segment's keys by the segment's code; y0 and y1 are the segment's
    // values, previous and after those of the outer points.
    static float InterpolateNumber(const Span& span, float previous, float y0, float y1, float after);

    // The index of the key at the frame (true), or where a key for it belongs (false).
    bool FindKey(int32_t frame, int32_t& index) const;
    // Inserts (frame, code 1) at the index; the capacity must allow it. The kinds move their
    // values first.
    void InsertKeySlot(int32_t index, int32_t frame);
    void RemoveKeySlot(int32_t index);
    // The capacity Grow makes.
    int32_t GrownCapacity() const;

    // The count and the cycle length of a key list; the keys are then dropped. A negative
    // count, one the rest of the text cannot hold, and a cycle with no frame after it fail.
    bool ReadListHead(QV_IoStream& stream, int32_t& count);
    // One key's frame and code, which must come after the last key's frame; with repeatedStart
    // the second key may stand at frame 0 beside a first one there.
    bool ReadKeyHead(QV_IoStream& stream, int32_t& frame, int32_t& code, bool repeatedStart = false) const;
    // Appends the key read; the capacity must allow it.
    void AppendKeySlot(int32_t frame, int32_t code);
    void WriteBlockStart(QV_IoStream& stream) const;
    // Frame, code and the two parameters of the key, each followed by a blank.
    void WriteKeyHead(QV_IoStream& stream, int32_t index) const;
    static void WriteBlockEnd(QV_IoStream& stream);

    int32_t fCycleLength;
    int32_t fNumKeys;
    int32_t fCapacity;
    std::unique_ptr<int32_t[]> fKeyFrames;
    std::unique_ptr<int32_t[]> fCodes;
};

} // namespace kavo_v4
