// Tool scripts call the module's wrappers for every point: a method call with two numbers and a
// result, a field read, and pushing one object again and again (its box comes from the cache
// and nothing is allocated). Measured on the tests' own classes, bound through the same
// generator and hooks as KAVO.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include <lua.hpp>
#include <tolua++.h>

#include "scripting/kavo/kavomodule.h"
#include "scripting/qv_luastate.h"
#include "tests/scripting/kavo/rulesprobe.h"

#include "rulesprobe_bind.h"

namespace {

constexpr int kCallsPerRun = 1000000;

// Counts the interpreter's allocations and growths, then hands them to its own allocator.
struct CountingAllocator {
    lua_Alloc inner = nullptr;
    void* innerData = nullptr;
    int64_t allocations = 0;
};

void* CountingAlloc(void* data, void* block, size_t oldSize, size_t newSize)
{
    auto* counter = static_cast<CountingAllocator*>(data);
    if (newSize > oldSize)
        ++counter->allocations;
    return counter->inner(counter->innerData, block, oldSize, newSize);
}

class Bound {
public:
    Bound()
    {
        OpenKavoModule(L());
        tolua_rulesprobe_open(L());
        tolua_pushusertype(L(), &fObject, "RuleBase");
        lua_setglobal(L(), "obj");
    }
    lua_State* L() { return fLua.Interpreter(); }
    // Runs the loop body kCallsPerRun times per iteration.
    void RunLoop(benchmark::State& state, const char* body)
    {
        const std::string source = std::string("local obj = obj local r for i = 1, ") + std::to_string(kCallsPerRun)
            + " do " + body + " end return r";
        for (auto _ : state) {
            if (luaL_dostring(L(), source.c_str()) != 0) {
                state.SkipWithError(lua_tostring(L(), -1));
                break;
            }
            benchmark::DoNotOptimize(lua_tonumber(L(), -1));
            lua_settop(L(), 0);
        }
        state.SetItemsProcessed(state.iterations() * kCallsPerRun);
    }

    QV_LuaState fLua;
    RuleBase fObject;
};

void MethodCallWithTwoNumbers(benchmark::State& state)
{
    Bound bound;
    bound.RunLoop(state, "r = obj:M(i, 2)");
}
BENCHMARK(MethodCallWithTwoNumbers)->Unit(benchmark::kMillisecond);

void FieldRead(benchmark::State& state)
{
    Bound bound;
    bound.RunLoop(state, "r = obj.count");
}
BENCHMARK(FieldRead)->Unit(benchmark::kMillisecond);

// The empty loop, to take from the figures above.
void EmptyLoop(benchmark::State& state)
{
    Bound bound;
    bound.RunLoop(state, "r = i");
}
BENCHMARK(EmptyLoop)->Unit(benchmark::kMillisecond);

void RepeatedPushOfOneObject(benchmark::State& state)
{
    Bound bound;
    lua_State* interpreter = bound.L();
    CountingAllocator counter;
    counter.inner = lua_getallocf(interpreter, &counter.innerData);
    // The box is made once, before the loop.
    tolua_pushusertype(interpreter, &bound.fObject, "RuleBase");
    lua_setallocf(interpreter, CountingAlloc, &counter);
    for (auto _ : state) {
        tolua_pushusertype(interpreter, &bound.fObject, "RuleBase");
        benchmark::DoNotOptimize(lua_touserdata(interpreter, -1));
        lua_pop(interpreter, 1);
    }
    lua_setallocf(interpreter, counter.inner, counter.innerData);
    lua_settop(interpreter, 0);
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(counter.allocations), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RepeatedPushOfOneObject);

// The same push from a script: a method that returns its own object.
void MethodReturningItsObject(benchmark::State& state)
{
    Bound bound;
    bound.RunLoop(state, "r = obj:Self()");
}
BENCHMARK(MethodReturningItsObject)->Unit(benchmark::kMillisecond);

} // namespace
