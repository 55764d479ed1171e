// The export windows' tests run the interface loop themselves while a worker renders.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "framework/core/application/qv_app.h"
#include "platform/windows/platform_events.h"

namespace test {

inline void DrainEvents()
{
    for (int i = 0; i < 1000 && Platform::EventWaiting(); ++i)
        QV_App::ProcessEvent();
}

// Runs the loop until done says so (false when it never does within two minutes).
inline bool RunUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (Platform::EventWaiting())
            QV_App::ProcessEvent();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    DrainEvents();
    return true;
}

} // namespace test
