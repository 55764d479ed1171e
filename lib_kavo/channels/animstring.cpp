// AnimString: a text channel and the parts a switch layer blends between.
#include "lib_kavo/channels/animstring.h"

#include <algorithm>

namespace {

// How far past the frame an action reference is searched for its next text when no key
// follows.
constexpr int64_t kSearchAhead = 200;

} // namespace

AnimString::AnimString()
    : AnimStepChannel<QV_String>(QV_String())
{
}

int32_t AnimString::ChannelType() const { return CHANNEL_STRING; }

const QV_String& AnimString::GetValue(int32_t frame)
{
    return Evaluate(frame);
}

void AnimString::GetValueParts(int32_t frame, QV_String& before, QV_String& after, float& fraction)
{
    if (fActiveAction) {
        static_cast<AnimString*>(fActiveAction)->GetValueParts(frame, before, after, fraction);
        return;
    }
    before = "";
    after = "";
    fraction = 0.0f;
    if (fNumKeys <= 0)
        return;
    int32_t index = OwnClosestKey(frame);
    int32_t mode = fInterp[index].interpMode;
    if (mode == INTERP_CYCLE) {
        CycleParts(index, frame, before, after, fraction);
    } else if (mode == INTERP_POSE) {
        ActionParts(index, frame, before, after, fraction);
    } else if (fNumKeys >= 2 && frame < fKeyWhen[fNumKeys - 1]) {
        before = fValues[index];
        after = fValues[index + 1];
        fraction = static_cast<float>(int64_t{frame} - fKeyWhen[index]) /
                   static_cast<float>(int64_t{fKeyWhen[index + 1]} - fKeyWhen[index]);
    } else {
        before = fValues[index];
        after = fValues[index];
    }
}

// The stretch of the cycle that the frame maps into.
void AnimString::CycleParts(int32_t index, int32_t frame, QV_String& before, QV_String& after, float& fraction)
{
    int32_t mapped = MapCycle(index, frame);
    int32_t key = OwnClosestKey(mapped);
    int32_t here = fKeyWhen[key];
    int32_t next = key < fNumKeys - 1 ? fKeyWhen[key + 1] : here;
    before = GetValue(here);
    after = GetValue(next);
    fraction = next == here ? 1.0f
                            : static_cast<float>(int64_t{mapped} - here) / static_cast<float>(int64_t{next} - here);
}

// The run of frames showing the frame's text, back to the reference key at the most, and the
// next text after it. Key frames read from a file may lie any distance apart, so the searches
// jump over the stretches whose text cannot change rather than test every frame.
void AnimString::ActionParts(int32_t index, int32_t frame, QV_String& before, QV_String& after, float& fraction)
{
    WindowAnswers answers;
    QV_String current = GetValue(frame);
    int32_t start = frame;
    while (start > fKeyWhen[index]) {
        int64_t from = HoldsFrom(start, answers);
        if (from < start) {
            start = static_cast<int32_t>(std::max<int64_t>(from, fKeyWhen[index]));
            continue;
        }
        if (!(GetValue(start - 1) == current))
            break;
        start--;
    }
    before = GetValue(start);
    int32_t lastFrame = fKeyWhen[fNumKeys - 1];
    int64_t limit = frame >= lastFrame ? int64_t{frame} + kSearchAhead : lastFrame;
    // The first frame past the limit, or past the last frame there is, ends the search.
    int64_t stop = std::min<int64_t>(limit, INT32_MAX) + 1;
    int64_t end = frame;
    for (;;) {
        int64_t until = HoldsUntil(static_cast<int32_t>(end), answers);
        end = until >= stop - 1 ? stop : until + 1;
        if (end >= stop || !(GetValue(static_cast<int32_t>(end)) == before))
            break;
    }
    int32_t endFrame = ClampFrame(end);
    after = GetValue(endFrame);
    // At the last frame there is, a run starting there has nowhere to end.
    fraction = endFrame == start
                   ? 0.0f
                   : static_cast<float>(int64_t{frame} - start) / static_cast<float>(int64_t{endFrame} - start);
}
