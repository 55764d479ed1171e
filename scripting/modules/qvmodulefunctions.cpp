// The functions of the script module QV. Results are single precision, as scripts have always
// seen them.
#include "scripting/modules/qvmodulefunctions.h"

#include <cmath>

#include "platform/media/platform_beep.h"
#include "platform/system/platform_sleep.h"
#include "scripting/modules/scriptnumber.h"

void QvBeep()
{
    Platform::MessageBeep();
}

void QvSnooze(double milliseconds)
{
    int32_t count = 0;
    // Comparing as doubles before the cast keeps it inside the 32-bit range. A negative count and
    // NaN fail both tests and leave 0; 2500.9 pauses for 2500.
    if (milliseconds >= kMaxSnoozeMilliseconds)
        count = kMaxSnoozeMilliseconds;
    else if (milliseconds > 0)
        count = static_cast<int32_t>(milliseconds);
    Platform::SleepMilliseconds(count);
}

int32_t QvRound(float x)
{
    return ScriptNumberToInt(std::round(static_cast<double>(x)));
}

float QvClamp(float value, float low, float high)
{
    // low is tested first, so it wins when the bounds cross: value 5 with low 10 and high 0 gives
    // 10.
    if (low > value)
        return low;
    if (high < value)
        return high;
    return value;
}

float QvLerp(float t, float a, float b)
{
    return a + (b - a) * t;
}

float QvSlerp(float t, float a, float b)
{
    const float squared = t * t;
    // With t 0.25 the factor is 0.1875 - 0.03125 = 0.15625.
    const float factor = 3.0f * squared - 2.0f * squared * t;
    return a + (b - a) * factor;
}
