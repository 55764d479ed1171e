// The functions of the script module QV, and its axis constants.
#pragma once

#include <cstdint>

// Axes of the Rotate operations of Vector3 and Matrix; the last three name directions that
// tools use, which Rotate leaves alone.
enum QvAxis {
    X_AXIS = 0,
    Y_AXIS = 1,
    Z_AXIS = 2,
    NEGX_AXIS = 3,
    NEGY_AXIS = 4,
    NEGZ_AXIS = 5,
    FREE_AXIS = 6,
};

// The longest a script may pause the thread it runs on, in milliseconds: the script mutex is
// held all the while, and scripts run on the user-interface thread.
constexpr int32_t kMaxSnoozeMilliseconds = 10000;

// The system's default beep.
void QvBeep();
// Pauses the calling thread for the count truncated toward zero; below 0 counts as 0, above
// kMaxSnoozeMilliseconds as that.
void QvSnooze(double milliseconds);
// Nearest integer, halves away from zero; beyond the 32-bit range the range's end, NaN 0.
int32_t QvRound(float x);
// low when low > value, else high when high < value, else value.
float QvClamp(float value, float low, float high);
// a + (b - a)·t.
float QvLerp(float t, float a, float b);
// a + (b - a)·(3t² - 2t³), the factor rounded to single precision first.
float QvSlerp(float t, float a, float b);
