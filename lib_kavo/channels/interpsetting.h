// The interpolation setting of one key: how the value travels from that key to the next.
#pragma once

#include <cstdint>

// The mode of key i governs the stretch from key i to key i + 1 (for the last key, the frames
// after it). A mode outside this list interpolates linearly, or holds in step channels.
enum {
    INTERP_LINEAR = 0,
    INTERP_SMOOTH = 1,
    INTERP_EASE = 2,
    INTERP_STEP = 3,
    INTERP_NOISY = 4,   // val1 amplitude, val2 scale
    INTERP_CYCLE = 5,   // val2 > -0.000001: frame to cycle back to; else val1 frames back
    INTERP_POSE = 6,    // val1 index of the action played from the key, val2 -1
    INTERP_EASE_IN = 7,
    INTERP_EASE_OUT = 8
};

struct InterpSetting {
    int32_t interpMode;
    float val1;
    float val2;
};

// What a new key gets, and the answer for a frame that holds no key: the application's
// default mode with 0.1 and 0.5.
InterpSetting DefaultInterpSetting();

// A float parameter used as a whole number (action index, cycle frame, frame count), rounded
// half away from zero. Values beyond the 32-bit range are clamped to it and NaN gives 0, so
// nothing read from a file can make the conversion undefined.
int32_t RoundParameter(float value);
