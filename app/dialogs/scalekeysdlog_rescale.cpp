// ScaleKeysDlog: moving one channel's keys. Keys travel by SetKeyWhen wherever the new frames keep
// the keys in their order, so each key keeps exactly what it holds (a pose reference, a width
// gap) and a channel of n keys costs O(n log n); only a range that would carry keys past keys
// that stay falls back to re-setting values through a temporary channel.
#include "app/dialogs/scalekeysdlog.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "app/dialogs/channelvaluecopy.h"
#include "lib_kavo/channels/animchannel.h"
#include "lib_kavo/channels/animchannelfactory.h"
#include "lib_kavo/channels/interpsetting.h"

namespace {

// b below this marks a cycle key whose a counts frames back, not an absolute target.
constexpr float kRelativeCycleLimit = -0.000001f;

int32_t ClampToFrame(int64_t frame)
{
    return static_cast<int32_t>(std::clamp<int64_t>(frame, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

std::vector<int32_t> KeyFrames(const AnimChannel& channel)
{
    std::vector<int32_t> frames(static_cast<size_t>(std::max(0, channel.CountKeys())));
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = channel.GetKeyWhen(static_cast<int32_t>(i));
    return frames;
}

// The key at `from` goes to `to` with its setting (deleted when `to` is 0). A move SetKeyWhen
// refuses (it would pass a neighbour) sets the value and setting there instead; the new key is
// made before the old one goes, since a channel keeps its last key.
void MoveKey(AnimChannel& channel, int32_t from, int32_t to)
{
    if (from == to || !channel.HasKey(from))
        return;
    if (to == 0) {
        channel.DeleteKey(from);
        return;
    }
    const int32_t index = channel.GetClosestKeyID(from);
    channel.SetKeyWhen(index, to);
    if (channel.GetKeyWhen(index) == to)
        return;
    InterpSetting setting;
    channel.GetKeyInterp(from, setting);
    if (!CopyChannelValue(channel, from, channel, to))
        return;
    channel.SetKeyInterp(to, setting);
    channel.DeleteKey(from);
}

struct RangeMove {
    int32_t from;
    int32_t to;
    InterpSetting setting;
    // Deleted instead: it lands on frame 0 or a later key lands where it would.
    bool dropped;
    // The key's index once the dropped and overwritten keys are gone; SetKeyWhen keeps it.
    int32_t index = -1;
};

// The range step: keys at document frames start .. end (channel frames plus the offset), the
// key at frame 0 excepted, go to their scaled frames.
class RangeRescale {
public:
    RangeRescale(AnimChannel& channel, int32_t start, int32_t newStart, int32_t end, int32_t newEnd, int32_t offset)
        : fChannel(channel)
        , fStart(start)
        , fNewStart(newStart)
        , fOffset(offset)
        , fRatio(float(int64_t{newEnd} - newStart + 1) / float(int64_t{end} - start + 1))
    {
        Plan(int64_t{start} + offset, int64_t{end} + offset);
    }

    void Run()
    {
        if (fMoves.empty())
            return;
        if (!MoveInPlace())
            MoveThroughTemporaryChannel();
    }

private:
    // Where the key at channel frame x lands: the span [start - 1, end] scaled onto
    // [new start - 1, new end], product and sum each taken as 32-bit floats.
    int32_t Target(int64_t frame) const
    {
        const int64_t k = frame - fOffset;
        const float product = float(k - fStart + 1) * fRatio;
        const float sum = product + float(int64_t{fNewStart} - 1);
        return ClampToFrame(int64_t{fOffset} + RoundParameter(sum));
    }

    void Plan(int64_t first, int64_t last)
    {
        fFrames = KeyFrames(fChannel);
        for (size_t i = 0; i < fFrames.size(); ++i) {
            const int32_t frame = fFrames[i];
            if (frame < first || frame > last || frame == 0)
                continue;
            RangeMove move { frame, Target(frame), {}, false };
            fChannel.ReadKeyInterpByID(static_cast<int32_t>(i), move.setting);
            if (move.setting.interpMode == INTERP_CYCLE && move.setting.val2 < kRelativeCycleLimit)
                move.setting.val1 = float(std::max(1, RoundParameter(move.setting.val1 * fRatio)));
            move.dropped = move.to == 0;
            fMoves.push_back(move);
        }
        // The mapping is monotone, so keys landing on one frame lie side by side.
        for (size_t i = 0; i + 1 < fMoves.size(); ++i)
            fMoves[i].dropped = fMoves[i].dropped || fMoves[i].to == fMoves[i + 1].to;
        for (const RangeMove& move : fMoves) {
            if (!move.dropped)
                fLandings.push_back(move.to);
        }
        std::sort(fLandings.begin(), fLandings.end());
    }

    bool LandsOn(int32_t frame) const { return std::binary_search(fLandings.begin(), fLandings.end(), frame); }

    // The keys that stay (less those a moved key lands on) and the moved keys at their new
    // frames: while these still run in the keys' order, every key moves by SetKeyWhen.
    bool MoveInPlace()
    {
        std::vector<int32_t> overwritten;
        std::vector<int32_t> after;
        size_t next = 0;
        for (int32_t frame : fFrames) {
            if (next < fMoves.size() && fMoves[next].from == frame) {
                if (!fMoves[next].dropped) {
                    fMoves[next].index = static_cast<int32_t>(after.size());
                    after.push_back(fMoves[next].to);
                }
                ++next;
            } else if (LandsOn(frame)) {
                overwritten.push_back(frame);
            } else {
                after.push_back(frame);
            }
        }
        if (std::adjacent_find(after.begin(), after.end(), std::greater_equal<int32_t>()) != after.end())
            return false;
        for (int32_t frame : overwritten)
            fChannel.DeleteKey(frame);
        for (const RangeMove& move : fMoves) {
            if (move.dropped)
                fChannel.DeleteKey(move.from);
        }
        // A lone key that could not go leaves the indices unknown: each key is looked up.
        const bool indexed = fChannel.CountKeys() == static_cast<int32_t>(after.size());
        // Keys moving down go first, from the bottom, then keys moving up, from the top: no
        // key reaches a neighbour on its way.
        for (const RangeMove& move : fMoves) {
            if (!move.dropped && move.to < move.from)
                Place(move, indexed);
        }
        for (auto move = fMoves.rbegin(); move != fMoves.rend(); ++move) {
            if (!move->dropped && move->to >= move->from)
                Place(*move, indexed);
        }
        return true;
    }

    void Place(const RangeMove& move, bool indexed)
    {
        if (!indexed) {
            MoveKey(fChannel, move.from, move.to);
            fChannel.SetKeyInterp(move.to, move.setting);
            return;
        }
        fChannel.SetKeyWhen(move.index, move.to);
        const InterpSetting& s = move.setting;
        fChannel.SetKeyInterpByID(move.index, s.interpMode, s.val1, s.val2);
    }

    // The range's keys are taken out into a channel of the same kind and set back at their new
    // frames, over whatever key is there.
    void MoveThroughTemporaryChannel()
    {
        std::unique_ptr<AnimChannel> moved(NewChannel(fChannel.ChannelType()));
        if (!moved)
            return;
        std::vector<int32_t> stuck;
        for (const RangeMove& move : fMoves) {
            if (!move.dropped) {
                CopyChannelValue(fChannel, move.from, *moved, move.to);
                moved->SetKeyInterp(move.to, move.setting);
            }
            fChannel.DeleteKey(move.from);
            if (fChannel.HasKey(move.from))
                stuck.push_back(move.from);
        }
        for (int32_t to : KeyFrames(*moved)) {
            if (to == 0)
                continue;
            InterpSetting setting;
            moved->GetKeyInterp(to, setting);
            CopyChannelValue(*moved, to, fChannel, to);
            fChannel.SetKeyInterp(to, setting);
        }
        // A lone key could not go before its copy was in.
        for (int32_t from : stuck) {
            if (!moved->HasKey(from))
                fChannel.DeleteKey(from);
        }
    }

    AnimChannel& fChannel;
    const int32_t fStart;
    const int32_t fNewStart;
    const int32_t fOffset;
    const float fRatio;
    // The channel's key frames before the step.
    std::vector<int32_t> fFrames;
    // The range's keys in frame order.
    std::vector<RangeMove> fMoves;
    // The frames the kept moves land on, sorted.
    std::vector<int32_t> fLandings;
};

// Keys after the end follow it: from the top down when it grows, from the bottom up when it
// shrinks, so moved keys stay clear of the ones still to move.
void MoveKeysAfter(AnimChannel& channel, int32_t end, int32_t offset, int32_t shift)
{
    std::vector<int32_t> frames = KeyFrames(channel);
    const int64_t last = int64_t{end} + offset;
    if (shift > 0)
        std::reverse(frames.begin(), frames.end());
    for (int32_t frame : frames) {
        const bool after = shift > 0 ? frame > last : frame >= last;
        if (after && frame != 0)
            MoveKey(channel, frame, ClampToFrame(int64_t{frame} + shift));
    }
}

} // namespace

void ScaleKeysDlog::RescaleChannelKeys(AnimChannel* channel, int32_t start, int32_t newStart, int32_t end,
                                       int32_t newEnd, int32_t offset)
{
    // A channel without keys has nothing to move (and no first key to ask for).
    if (!channel || channel->CountKeys() == 0 || end < start)
        return;
    if (channel->CountKeys() < 2 && channel->GetKeyWhen(0) == 0)
        return;
    const int64_t shift = int64_t{newEnd} - end;
    if (shift > 0)
        MoveKeysAfter(*channel, end, offset, static_cast<int32_t>(std::min<int64_t>(shift, INT32_MAX)));
    const int32_t type = channel->ChannelType();
    if (type >= CHANNEL_VAL && type <= CHANNEL_VEC3)
        RangeRescale(*channel, start, newStart, end, newEnd, offset).Run();
    if (shift < 0)
        MoveKeysAfter(*channel, end, offset, static_cast<int32_t>(std::max<int64_t>(shift, INT32_MIN)));
}
