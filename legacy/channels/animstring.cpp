// kavo_v4::AnimString: its default value, type number and the text parts between two keys.
#include "legacy/channels/animstring.h"

#include "lib_kavo/channels/animchannel.h"

namespace kavo_v4 {

AnimString::AnimString() : AnimKeyedChannel<QV_String>(QV_String()) {}

int32_t AnimString::ChannelType() const { return CHANNEL_STRING; }

bool AnimString::LoadDroppingRepeatedStart(QV_IoStream& stream) { return LoadKeys(stream, true); }

void AnimString::GetValueParts(int32_t frame, QV_String& before, QV_String& after, float& fraction) const
{
    // The outputs are cleared first, so an early return leaves two empty texts and 0.
    before.Set("");
    after.Set("");
    fraction = 0.0f;
    const int32_t at = CycledFrame(frame);
    Span span;
    // The cycled frame must lie strictly between the outer keys, so that a key follows span.key.
    // With keys at 0 and 10, frames 0 and 10 both give empty texts.
    if (fNumKeys < 2 || at <= fKeyFrames[0] || at >= fKeyFrames[fNumKeys - 1] || !FindSpan(frame, span))
        return;
    before = KeyValue(span.key);
    after = KeyValue(span.key + 1);
    fraction = span.fraction;
}

} // namespace kavo_v4
