// The wall clock as text.
#pragma once

#include <string>

namespace Platform {

// The present local date and time in the C library's ctime form ("Thu Dec 17 23:50:42 2026"),
// without its line end; empty when the clock cannot be read. Safe to call from any thread.
std::string LocalTimeText();

} // namespace Platform
