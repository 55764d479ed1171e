// Platform clock text over POSIX.
#include "platform/system/platform_time.h"

#include <ctime>

namespace Platform {

std::string LocalTimeText()
{
    std::time_t now = std::time(nullptr);
    // ctime itself shares one buffer between threads; the reentrant form needs 26 bytes.
    char text[64];
    if (now == static_cast<std::time_t>(-1) || !ctime_r(&now, text))
        return std::string();
    std::string result(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r'))
        result.pop_back();
    return result;
}

} // namespace Platform
