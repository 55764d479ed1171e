// The one lock around every use of the script interpreter.
#pragma once

#include <mutex>

// Re-entrant, as scripts call back into the host, which calls into the interpreter again.
// The script host holds it for a whole call (begin, arguments, call) and the layer tree for a
// whole layer script, so no two call sequences interleave on the interpreter's stack.
std::recursive_mutex& ScriptMutex();
