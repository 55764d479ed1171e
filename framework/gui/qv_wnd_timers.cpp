// QV_Wnd's timers: records kept by each window, due times on QV_StopWatch's clock, and the
// loop's share (how long it may wait, sending what is due).
//
// Ticks are sent on the loop's thread under the window's mutex, never from a timer thread of
// the system. A tick whose handler has gone stops its timer instead of being sent.
#include "framework/gui/qv_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/core/application/qv_stopwatch.h"
#include "platform/windows/platform_window.h"

struct QV_Wnd::TimerRecord {
    int32_t id;
    float seconds;
    QV_Handler* handler;   // not owned
    uint64_t serial;       // the handler's, as a new handler may take its address
    int32_t what;
    uint32_t intervalMs;
    uint32_t due;          // on QV_StopWatch's tick count
};

namespace {

const int64_t kLongestInterval = 0x7FFFFFFF;

// Milliseconds from now until a tick count, negative when it has passed. Tick counts wrap, so
// the difference is read as signed.
int32_t Until(uint32_t due)
{
    return static_cast<int32_t>(due - QV_StopWatch::Now());
}

} // namespace

int64_t QV_Wnd::TimerInterval(float seconds)
{
    if (!std::isfinite(seconds))
        return -1;
    const double milliseconds = static_cast<double>(seconds) * 1000.0;
    // Half away from zero.
    const double rounded = milliseconds >= 0 ? std::floor(milliseconds + 0.5) : std::ceil(milliseconds - 0.5);
    if (rounded < 0 || rounded > static_cast<double>(kLongestInterval))
        return -1;
    return static_cast<int64_t>(rounded);
}

QV_Wnd::TimerRecord* QV_Wnd::FindTimer(int32_t id) const
{
    for (int32_t i = 0; i < fTimers.CountItems(); ++i) {
        TimerRecord* timer = static_cast<TimerRecord*>(fTimers.ItemAt(i));
        if (timer->id == id)
            return timer;
    }
    return nullptr;
}

int32_t QV_Wnd::StartTimer(float seconds, QV_Handler* handler, int32_t what)
{
    const int64_t interval = TimerInterval(seconds);
    if (!fNativeWindow || interval < 0)
        return 0;
    int32_t id = fTimers.CountItems() + 1;
    if (FindTimer(id)) {
        int32_t largest = 0;
        for (int32_t i = 0; i < fTimers.CountItems(); ++i)
            largest = std::max(largest, static_cast<TimerRecord*>(fTimers.ItemAt(i))->id);
        id = largest + 1;
    }
    const uint32_t intervalMs = static_cast<uint32_t>(interval);
    const uint64_t serial = handler ? handler->Serial() : 0;
    fTimers.Add(new TimerRecord { id, seconds, handler, serial, what, intervalMs, QV_StopWatch::Now() + intervalMs });
    return id;
}

void QV_Wnd::StopTimer(int32_t id)
{
    if (id == 0)
        return;
    TimerRecord* timer = FindTimer(id);
    if (!timer)
        return;
    fTimers.Remove(timer);
    delete timer;
}

void QV_Wnd::FreeTimers()
{
    for (int32_t i = 0; i < fTimers.CountItems(); ++i)
        delete static_cast<TimerRecord*>(fTimers.ItemAt(i));
    fTimers.fCount = 0;
}

int32_t QV_Wnd::MillisecondsUntilNextTick()
{
    bool any = false;
    int32_t soonest = 0;
    for (int32_t w = 0; w < CountWindows(); ++w) {
        QV_Wnd* window = WindowAt(w);
        if (!window)
            continue;
        for (int32_t i = 0; i < window->fTimers.CountItems(); ++i) {
            const int32_t wait = std::max(0, Until(static_cast<TimerRecord*>(window->fTimers.ItemAt(i))->due));
            if (!any || wait < soonest)
                soonest = wait;
            any = true;
        }
    }
    return any ? soonest : -1;
}

void QV_Wnd::SendDueTicks()
{
    // Sending a tick may start or stop timers and open or close windows, so what is due is
    // gathered first and each entry looked up again before it is sent.
    std::vector<std::pair<QV_Wnd*, int32_t>> due;
    for (int32_t w = 0; w < CountWindows(); ++w) {
        QV_Wnd* window = WindowAt(w);
        if (!window)
            continue;
        for (int32_t i = 0; i < window->fTimers.CountItems(); ++i) {
            const TimerRecord* timer = static_cast<TimerRecord*>(window->fTimers.ItemAt(i));
            if (Until(timer->due) <= 0)
                due.emplace_back(window, timer->id);
        }
    }
    for (const auto& entry : due) {
        QV_Wnd* window = entry.first;
        if (!IsLiveWindow(window))
            continue;
        window->Lock();
        window->fProcedureDepth++;
        TimerRecord* timer = window->FindTimer(entry.second);
        if (timer && !QV_Handler::IsLive(timer->handler, timer->serial)) {
            window->StopTimer(timer->id);
        } else if (timer) {
            // The next tick counts from now: a loop that fell behind sends one tick, not a burst.
            timer->due = QV_StopWatch::Now() + timer->intervalMs;
            timer->handler->SendWhat(timer->what);
        }
        window->Present();
        const bool destroy = --window->fProcedureDepth == 0 && window->fDestroyPending;
        window->ReleaseLock();
        if (destroy)
            window->DestroyNow();
    }
}
