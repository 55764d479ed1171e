// The one assert macro for invariants: live where VELMO_ASSERTS is defined (the test build).
#pragma once

// A broken invariant prints the condition and where it sits, then aborts. Elsewhere the
// condition is only type-checked, never evaluated, so it may be as costly as it needs to be.
#ifdef VELMO_ASSERTS
[[noreturn]] void VelmoAssertFailed(const char* condition, const char* file, int line);
#define VELMO_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : VelmoAssertFailed(#condition, __FILE__, __LINE__))
#else
#define VELMO_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#endif
