// kavo_v4::AnimString: an animated text of older documents, held from key to key.
#pragma once

#include "framework/core/text/qv_string.h"
#include "legacy/channels/animkeyedchannel.h"

namespace kavo_v4 {

class AnimString : public AnimKeyedChannel<QV_String> {
public:
    AnimString();

    int32_t ChannelType() const override;
    // Load for a key list whose first two keys may both stand at frame 0, as older switch keys
    // do: the first of them is dropped.
    bool LoadDroppingRepeatedStart(QV_IoStream& stream);

    // The texts of the keys around the (cycled) frame and how far it lies from the first to
    // the second: two empty texts and 0 with fewer than two keys and at or outside the outer
    // keys.
    void GetValueParts(int32_t frame, QV_String& before, QV_String& after, float& fraction) const;
};

} // namespace kavo_v4
