// A worker thread.
#include "platform/brevik/bthread.h"

#include <system_error>

// Runs DoWork on its own thread, then DoRepeatedly until it returns false if repeating, and
// finally DoDone.
BThread::BThread(bool repeat) : fRepeat(repeat) {}

BThread::~BThread()
{
    Join();
}

bool BThread::Run()
{
    if (fThread.joinable())
        return false;
    try {
        fThread = std::thread(&BThread::Body, this);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void BThread::Join()
{
    // A thread cannot join itself, so a call from the worker returns at once.
    if (fThread.joinable() && fThread.get_id() != std::this_thread::get_id())
        fThread.join();
}

void BThread::Body()
{
    DoWork();
    if (fRepeat) {
        while (DoRepeatedly()) {
        }
    }
    DoDone();
}
