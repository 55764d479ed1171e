// Stands in for the tool event records' registration until they are bound.
// FIXME: goes when the event records' own registration lands; weak so theirs wins.
#include "scripting/kavo/kavomodule.h"

__attribute__((weak)) void OpenKavoEventTypes(lua_State*)
{
}
