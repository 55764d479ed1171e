// A worker thread whose body a subclass gives.
//
// Run starts a new thread that calls DoWork once; when the thread was made repeating it then
// calls DoRepeatedly until that answers false; DoDone runs last, on the same thread. Join waits
// for the thread to end (at once when it was never run). The owner joins before it deletes a
// subclass object: the destructor joins too, but by then the subclass part is gone.
#pragma once

#include "platform/brevik/brevik_export.h"

#include <thread>

class BREVIK_EXPORT BThread {
public:
    explicit BThread(bool repeat);
    BThread(const BThread&) = delete;
    BThread& operator=(const BThread&) = delete;
    virtual ~BThread();

    virtual void DoWork() {}
    virtual bool DoRepeatedly() { return false; }
    virtual void DoDone() {}

    // False when the thread runs already (or has not been joined) or cannot be started.
    bool Run();
    void Join();
    bool IsRunning() const { return fThread.joinable(); }

private:
    void Body();

    bool fRepeat;
    std::thread fThread;
};
