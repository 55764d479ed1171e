// ScriptMutex: made at program start, before any thread can ask for it.
#include "framework/core/application/scriptmutex.h"

namespace {

std::recursive_mutex gScriptMutex;

} // namespace

std::recursive_mutex& ScriptMutex()
{
    return gScriptMutex;
}
