// CopyChannelValue: a channel's value at one frame stored as a key of a channel of the same
// kind, through the kind's own value operations.
#pragma once

#include <cstdint>

class AnimChannel;

// Sets the target's value at toFrame (adding a key there or replacing the one there) to the
// source's value at fromFrame; the two may be one channel. Number, 2D and 3D vector, colour,
// boolean and text channels copy; false, with nothing changed, for another type or for
// channels of different types. Colours travel as their float keys, unquantised.
bool CopyChannelValue(AnimChannel& source, int32_t fromFrame, AnimChannel& target, int32_t toFrame);
