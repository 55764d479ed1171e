// kavo_v4::AnimChannel: key frames and codes, where a frame falls among them, the older
// interpolation of one number, and the shared parts of the key list and the written block.
#include "legacy/channels/animchannel.h"

#include <algorithm>
#include <cstdint>

#include "framework/core/application/rangeerror.h"
#include "framework/core/streams/qv_iostream.h"
#include "framework/core/values/curvemath.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/valuenoise.h"
#include "lib_kavo/channels/interpsetting.h"
#include "lib_kavo/kavorecordio.h"

namespace kavo_v4 {

namespace {

// Also the floor in GrownCapacity, since doubling a capacity of 0 would stay at 0.
constexpr int32_t kFirstCapacity = 2;
// The shortest key of a list, "0 0 0" and a blank: a count the rest of the text cannot hold is
// refused before anything is read.
constexpr int32_t kShortestKeyBytes = 6;
// The parameters the current block gives a noisy key: amplitude and scale.
constexpr float kNoiseAmplitude = 0.01f;
constexpr float kNoiseScale = 0.5f;

} // namespace

// A new channel has one smooth key at frame 0, the zeroed arrays supplying the frame.
AnimChannel::AnimChannel()
    : fCycleLength(0)
    , fNumKeys(1)
    , fCapacity(kFirstCapacity)
    , fKeyFrames(new int32_t[kFirstCapacity]())
    , fCodes(new int32_t[kFirstCapacity]())
{
    fCodes[0] = INTERP_SMOOTH;
}

AnimChannel::~AnimChannel() = default;

bool AnimChannel::Load(QV_IoStream&) { return true; }

void AnimChannel::Save(QV_IoStream&) {}

int32_t AnimChannel::ChannelType() const { return 0; }

void AnimChannel::StoreValue(int32_t) {}

// Only frames and codes close up here; the values are kept by the kinds, which must remove theirs
// at the same index. The last remaining key can go too, after which FindSpan answers false.
void AnimChannel::DeleteKey(int32_t frame)
{
    int32_t index = 0;
    if (FindKey(frame, index))
        RemoveKeySlot(index);
}

void AnimChannel::Grow()
{
    const int32_t capacity = GrownCapacity();
    std::unique_ptr<int32_t[]> frames(new int32_t[capacity]());
    // Both arrays are allocated before either member is replaced, so a failed allocation leaves
    // the channel as it was.
    std::unique_ptr<int32_t[]> codes(new int32_t[capacity]());
    std::copy(fKeyFrames.get(), fKeyFrames.get() + fNumKeys, frames.get());
    std::copy(fCodes.get(), fCodes.get() + fNumKeys, codes.get());
    fKeyFrames = std::move(frames);
    fCodes = std::move(codes);
    fCapacity = capacity;
}

void AnimChannel::SetKeyInterp(int32_t frame, int32_t code)
{
    int32_t index = 0;
    if (FindKey(frame, index))
        fCodes[index] = code;
}

void AnimChannel::SetCycleLength(int32_t length)
{
    // Stopping one short of INT32_MAX keeps length + 1 within 32 bits.
    fCycleLength = std::min(length, INT32_MAX - 1);
}

int32_t AnimChannel::KeyFrame(int32_t index) const
{
    if (index < 0 || index >= fNumKeys)
        return RangeError("AnimChannel:KeyFrame", 0);
    return fKeyFrames[index];
}

int32_t AnimChannel::KeyCode(int32_t index) const
{
    if (index < 0 || index >= fNumKeys)
        return RangeError("AnimChannel:KeyCode", 0);
    return fCodes[index];
}

int32_t AnimChannel::LastKeyFrame() const { return fNumKeys > 0 ? fKeyFrames[fNumKeys - 1] : 0; }

int32_t AnimChannel::CycledFrame(int32_t frame) const
{
    if (frame <= 0 || fCycleLength <= 0 || frame <= fCycleLength)
        return frame;
    // With a cycle of 24, frame 25 becomes 1 and frame 30 becomes 6, while 48 leaves 0 and becomes
    // 24. Frame 0 and earlier frames were returned unchanged above.
    const int32_t remainder = frame % fCycleLength;
    return remainder == 0 ? fCycleLength : remainder;
}

bool AnimChannel::FindSpan(int32_t frame, Span& span) const
{
    if (fNumKeys < 1)
        return false;
    const int32_t at = CycledFrame(frame);
    const int32_t last = fNumKeys - 1;
    // The cleared span already names key 0 with between false, which is the answer for a single
    // key and for frames up to the first key.
    span = Span{};
    span.frame = static_cast<float>(at);
    if (fNumKeys == 1 || at <= fKeyFrames[0])
        return true;
    if (at >= fKeyFrames[last]) {
        span.key = last;
        return true;
    }
    // The search finds the first key after the frame, and the one before it starts the segment.
    // For keys 0, 10, 20 and frame 12 it finds index 2, so i is 1. The checks above keep i + 1
    // within the list.
    const int32_t i = static_cast<int32_t>(std::upper_bound(fKeyFrames.get(), fKeyFrames.get() + fNumKeys, at)
                                           - fKeyFrames.get()) - 1;
    span.key = i;
    if (fKeyFrames[i] == at)
        return true;
    // Taken in 64 bits, as the difference of two far-apart 32-bit frames, or 2 * f1 - f0 below,
    // could overflow.
    const int64_t f0 = fKeyFrames[i];
    const int64_t f1 = fKeyFrames[i + 1];
    // A segment from frame 0 plays by its second key's code.
    span.between = true;
    span.code = fCodes[f0 == 0 ? i + 1 : i];
    // At the ends of the list the segment's own keys lend their values to the missing neighbours.
    // With just keys 10 and 20, the outer points stand at frame 0 and frame 30, stored as -10 and
    // 20 relative to the first key.
    span.previousKey = i > 0 ? i - 1 : i;
    span.afterKey = i + 2 <= last ? i + 2 : i + 1;
    const int64_t previousFrame = i > 0 ? fKeyFrames[i - 1] : 0;
    const int64_t afterFrame = i + 2 <= last ? fKeyFrames[i + 2] : 2 * f1 - f0;
    span.at = static_cast<float>(at - f0);
    span.previous = static_cast<float>(previousFrame - f0);
    span.next = static_cast<float>(f1 - f0);
    span.afterNext = static_cast<float>(afterFrame - f0);
    // The divisor is above zero because key i + 1 lies after the frame and key i before it. Frame
    // 15 between keys 10 and 20 gives 0.5.
    span.fraction = static_cast<float>(static_cast<double>(at - f0) / static_cast<double>(f1 - f0));
    return true;
}

float AnimChannel::InterpolateNumber(const Span& span, float previous, float y0, float y1, float after)
{
    // The curve's frames are relative to the segment's first key, so y0 stands at 0 and y1 at
    // span.next.
    auto smooth = [&] {
        return SmoothKeyValue(QV_Vector2(0.0f, y0), QV_Vector2(span.next, y1), QV_Vector2(span.previous, previous),
                              QV_Vector2(span.afterNext, after), span.at);
    };
    switch (span.code) {
    case INTERP_SMOOTH:
        return smooth();
    case INTERP_EASE:
        return SmoothStep(span.fraction, y0, y1);
    case INTERP_STEP:
        // The jump to y1 comes on the next key's own frame, where FindSpan reports that key with
        // between false.
        return y0;
    case INTERP_NOISY: {
        // The noise grows with the rise per frame; a falling or level segment gets none.
        const float value = smooth();
        return value + ValueNoise(span.frame, value * span.next, 0.0f, (y1 - y0) / span.next, span.next);
    }
    default:
        return y0 + span.fraction * (y1 - y0);
    }
}

bool AnimChannel::FindKey(int32_t frame, int32_t& index) const
{
    const int32_t* frames = fKeyFrames.get();
    index = static_cast<int32_t>(std::lower_bound(frames, frames + fNumKeys, frame) - frames);
    // A frame past the last key gives index fNumKeys, so the bound is tested before the array is
    // read.
    return index < fNumKeys && frames[index] == frame;
}

void AnimChannel::InsertKeySlot(int32_t index, int32_t frame)
{
    // Copied from the back because the ranges overlap; a forward copy would overwrite keys not yet
    // moved. Inserting 15 at index 2 of 0, 10, 20 gives 0, 10, 15, 20.
    std::copy_backward(fKeyFrames.get() + index, fKeyFrames.get() + fNumKeys, fKeyFrames.get() + fNumKeys + 1);
    std::copy_backward(fCodes.get() + index, fCodes.get() + fNumKeys, fCodes.get() + fNumKeys + 1);
    fKeyFrames[index] = frame;
    fCodes[index] = INTERP_SMOOTH;
    fNumKeys++;
}

void AnimChannel::RemoveKeySlot(int32_t index)
{
    // The keys move down by one, so here a forward copy is the right direction for the overlap.
    // The capacity stays.
    std::copy(fKeyFrames.get() + index + 1, fKeyFrames.get() + fNumKeys, fKeyFrames.get() + index);
    std::copy(fCodes.get() + index + 1, fCodes.get() + fNumKeys, fCodes.get() + index);
    fNumKeys--;
}

int32_t AnimChannel::GrownCapacity() const
{
    // Doubled in 64 bits and then capped: 2 gives 4, while 2^30 would give 2^31 and is held at
    // INT32_MAX.
    return static_cast<int32_t>(std::min<int64_t>(INT32_MAX, std::max<int64_t>(kFirstCapacity, int64_t{fCapacity} * 2)));
}

bool AnimChannel::ReadListHead(QV_IoStream& stream, int32_t& count)
{
    int32_t cycleLength = 0;
    if (!KavoRecordIO::ReadCount(stream, count, kShortestKeyBytes) || !stream.ReadInt(cycleLength))
        return false;
    // The cycle's closing key stands one frame after the cycle.
    if (cycleLength == INT32_MAX)
        return false;
    // Members change only once the whole head has been accepted, so a refused head leaves the old
    // keys and cycle.
    fCycleLength = cycleLength;
    fNumKeys = 0;
    return true;
}

// Checks the key without storing it. The caller must append it before reading the next, since the
// order test looks at the last stored key. The first key may stand at any frame, even a negative
// one.
bool AnimChannel::ReadKeyHead(QV_IoStream& stream, int32_t& frame, int32_t& code, bool repeatedStart) const
{
    if (!stream.ReadInt(frame) || !stream.ReadInt(code))
        return false;
    if (repeatedStart && fNumKeys == 1 && frame == 0 && fKeyFrames[0] == 0)
        return true;
    // Every evaluation relies on the order.
    return fNumKeys == 0 || frame > fKeyFrames[fNumKeys - 1];
}

// Tests neither order nor room: ReadKeyHead vouches for the first, the caller for the second.
void AnimChannel::AppendKeySlot(int32_t frame, int32_t code)
{
    fKeyFrames[fNumKeys] = frame;
    fCodes[fNumKeys] = code;
    fNumKeys++;
}

void AnimChannel::WriteBlockStart(QV_IoStream& stream) const
{
    stream.WriteString("[ keys ");
    // The count goes out before the keys, so keys that carry the cycle must be added before this
    // call.
    stream.WriteInt(fNumKeys);
    stream.WriteSpace();
}

void AnimChannel::WriteKeyHead(QV_IoStream& stream, int32_t index) const
{
    stream.WriteInt(fKeyFrames[index]);
    stream.WriteSpace();
    stream.WriteInt(fCodes[index]);
    stream.WriteSpace();
    if (fCodes[index] == INTERP_NOISY) {
        stream.WriteFloat(kNoiseAmplitude);
        stream.WriteSpace();
        stream.WriteFloat(kNoiseScale);
        stream.WriteSpace();
        return;
    }
    // Every key has two parameters after its code, so the pair is written for codes without noise
    // as well. A smooth key at frame 12 gives "12 1 -1 1 " in a cycled channel and "12 1 -1 -1 "
    // otherwise.
    stream.WriteString(fCycleLength > 0 ? "-1 1 " : "-1 -1 ");
}

void AnimChannel::WriteBlockEnd(QV_IoStream& stream)
{
    stream.WriteString("]");
    stream.WriteNewline();
}

} // namespace kavo_v4
