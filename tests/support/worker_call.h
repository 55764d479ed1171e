// Runs a call on a worker thread and waits for it a bounded time, so that a call which never
// returns fails its test instead of stopping the suite.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace test {

class WorkerCall {
public:
    explicit WorkerCall(std::function<int()> call)
        : fAnswer(fPromise.get_future())
        , fThread([this, call] { fPromise.set_value(call()); })
    {
    }
    // A test that found the call stuck frees it before this joins.
    ~WorkerCall() { fThread.join(); }

    // True once the call has returned; waits no longer than the patience.
    bool Returned(std::chrono::seconds patience = std::chrono::seconds(30))
    {
        return fAnswer.wait_for(patience) == std::future_status::ready;
    }
    // What the call returned; only after Returned said so.
    int Answer() { return fAnswer.get(); }
    std::thread::id Thread() const { return fThread.get_id(); }

private:
    std::promise<int> fPromise;
    std::future<int> fAnswer;
    std::thread fThread;
};

} // namespace test
