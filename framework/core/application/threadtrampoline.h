// Worker threads: the start record, the trampoline every worker starts in, and the processor count.
#pragma once

enum ThreadPriority {
    THREAD_PRIORITY_NORMAL = 0,
    THREAD_PRIORITY_BELOW_NORMAL = 1,
};

using ThreadFunction = void (*)(void* argument);

// Made by StartThread, owned and freed by the new thread.
struct ThreadStartRecord {
    ThreadFunction fFunction;
    void* fArgument;
    ThreadPriority fPriority;
};

// The starter's handle of a running thread; WaitForThread or ReleaseThread frees it.
struct ThreadHandle;

// Runs function(argument) on a new thread through ThreadTrampoline at the given priority.
// Null when no thread could be started; the function is then never called.
ThreadHandle* StartThread(ThreadFunction function, void* argument, ThreadPriority priority);

// The start routine of every worker: sets the thread's priority, calls the function with its
// argument, frees the record and answers 0.
int ThreadTrampoline(ThreadStartRecord* record);

// Waits until the thread has ended, then frees the handle. A thread must not wait for itself.
void WaitForThread(ThreadHandle* handle);
// Lets the thread run on by itself; the handle is freed.
void ReleaseThread(ThreadHandle* handle);

// The number of processors, asked once and kept; at least 1.
int GetProcessorCount();
