// Frees a reader that blocks on a named pipe: after a grace period a writer opens the pipe
// now and then, which ends any wait for one. Rescued() tells whether that was ever needed.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace test {

class PipeWatchdog {
public:
    explicit PipeWatchdog(std::vector<std::string> pipes) : fPipes(std::move(pipes)), fThread([this] { Watch(); }) {}
    ~PipeWatchdog() { Stop(); }

    // Ends the watch; true when a reader had to be freed by a writer.
    bool Rescued()
    {
        Stop();
        return fRescued;
    }

private:
    void Stop()
    {
        fDone = true;
        if (fThread.joinable())
            fThread.join();
    }

    void Watch()
    {
        for (int waited = 0; waited < 100 && !fDone; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        while (!fDone) {
            for (const std::string& pipe : fPipes) {
                int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0) {
                    fRescued = true;
                    close(writer);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::vector<std::string> fPipes;
    std::atomic<bool> fDone{ false };
    std::atomic<bool> fRescued{ false };
    std::thread fThread;
};

} // namespace test
