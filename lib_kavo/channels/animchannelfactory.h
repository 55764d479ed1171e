// Makes a channel of a kind from its type number, so the channel base never names its subclasses.
#pragma once

#include <cstdint>

#include "lib_kavo/forward.h"

// A new channel of the given type (CHANNEL_VAL ...) with its one key at frame 0; null for an
// unknown type. The caller owns it.
AnimChannel* NewChannel(int32_t type);
