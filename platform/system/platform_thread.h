// Thread priorities and the processor count.
#pragma once

namespace Platform {

// Lowers the calling thread's scheduling priority one step below normal (its nice value goes
// up by 5, at most to 19); other threads keep theirs. False when the system refuses.
bool LowerCurrentThreadPriority();
// The calling thread's nice value: 0 normal, higher values run less often.
int CurrentThreadPriority();

// The number of processors online; at least 1.
int ProcessorCount();
// The physical memory in bytes; 0 when the system does not say.
long long PhysicalMemoryBytes();

} // namespace Platform
