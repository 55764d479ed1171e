// VelmoAssertFailed: the report of a broken invariant in the test build.
#include "framework/core/application/velmoassert.h"

#include <cstdio>
#include <cstdlib>

#ifdef VELMO_ASSERTS
void VelmoAssertFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}
#endif
