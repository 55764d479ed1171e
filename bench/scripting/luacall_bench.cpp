// Tool handlers run on every mouse move: the cost of one handler call with two arguments, and of
// one layer-script call through the layer tree's host.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/kavolayerscripthost.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "scripting/layerscripthost.h"
#include "scripting/qv_luacall.h"
#include "scripting/qv_luastate.h"

namespace {

// Measures calls from C++ into small Lua functions that just return true, so the figures are
// nearly all call overhead. HandlerCall goes through QV_LuaCall directly; LayerScriptCall goes
// through the installed host, which needs the script bound and the permissions set before its
// loop.
void HandlerCall(benchmark::State& state)
{
    QV_LuaState lua;
    luaL_dostring(lua.Interpreter(), "Tool = {} function Tool:OnMouseMoved(x, y) return true end");
    int32_t x = 0;
    for (auto _ : state) {
        QV_LuaCall call(lua);
        bool handled = false;
        // Arguments are pushed only after a zero result; otherwise handled stays false.
        if (call.BeginMethodCall("Tool", "OnMouseMoved") == 0) {
            call.PushNumber(x);
            call.PushNumber(x + 1);
            call.CallBool(handled);
        }
        benchmark::DoNotOptimize(handled);
        ++x;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(HandlerCall);

void LayerScriptCall(benchmark::State& state)
{
    QV_LuaState lua;
    luaL_dostring(lua.Interpreter(), "function LayerScript(interface) return true end");
    lua.BindLayerScript("LS_1");
    // This must come before Installed is read below.
    InstallLayerScriptHost(&lua);
    KavoGlobals::AllowLayerScripts = true;
    KavoDoc document;
    document.SetScriptTrust(SCRIPT_TRUST_ALLOWED);
    MeshLayer layer;
    const KavoLayerScriptHost* host = KavoLayerScriptHost::Installed;
    for (auto _ : state)
        benchmark::DoNotOptimize(host->CallLayerScript("LS_1", &document, &layer));
    state.SetItemsProcessed(state.iterations());
    // The host was given the address of a local, so it is uninstalled before lua goes out of
    // scope.
    InstallLayerScriptHost(nullptr);
    KavoGlobals::AllowLayerScripts = false;
}
BENCHMARK(LayerScriptCall);

} // namespace
