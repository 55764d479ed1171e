// Counts every allocation of the program, so that a benchmark can show that a redraw makes none.
#pragma once

#include <cstdint>

// Calls of operator new since the program started.
int64_t CountedAllocations();
