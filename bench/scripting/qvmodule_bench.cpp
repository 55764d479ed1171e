// Tool scripts compute per point through the module QV: one script run adds 1,000,000 pairs of
// Vector2 values and normalises each sum, two collected values per step.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "scripting/modules/qvmodule.h"
#include "scripting/qv_luastate.h"

namespace {

const char* const kScript =
    "local step = QV.Vector2() step:Set(0.5, 0.25) "
    "local point = QV.Vector2() point:Set(1, 2) "
    "for i = 1, 1000000 do "
    "  local sum = point + step "
    "  point = sum:Norm() "
    "end "
    "return point.x";

void AddAndNormaliseVector2(benchmark::State& state)
{
    QV_LuaState lua;
    OpenQvModule(lua.Interpreter());
    lua_State* interpreter = lua.Interpreter();
    for (auto _ : state) {
        if (luaL_dostring(interpreter, kScript) != 0) {
            state.SkipWithError(lua_tostring(interpreter, -1));
            break;
        }
        benchmark::DoNotOptimize(lua_tonumber(interpreter, -1));
        lua_settop(interpreter, 0);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(AddAndNormaliseVector2)->Unit(benchmark::kMillisecond);

} // namespace
