// Shared pieces of the tests of script records and event records: an interpreter with QV,
// QV.GUI and the event types open, the type names of the script interface and preferences,
// stand-ins for the objects the records only hand on, and a count of collection steps.
#pragma once

#include "lib_kavo/layers/mesh3doptions.h"
#include "scripting/kavo/kavoevents.h"
#include "scripting/kavo/kavomodule.h"
#include "scripting/kavo/kavoscript.h"
#include "scripting/modules/qvguimodule.h"
#include "scripting/modules/qvmodule.h"
#include "tests/scripting/modules/scriptcases.h"
#include "tests/scripting/scripttestsupport.h"

#include <lua.hpp>
#include <tolua++.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace kavotest {

// Memory whose address is pushed under a type name and never followed.
struct StandIn {
    alignas(16) unsigned char bytes[32] = {};

    template <class T>
    T* As()
    {
        return reinterpret_cast<T*>(bytes);
    }
};

// The folder of this file, which holds the case files of these tests.
inline std::string KavoCaseFolder()
{
    return std::string(VELMO_TEST_DATA) + "/../scripting/kavo/";
}

inline int& CollectionSteps()
{
    static int steps = 0;
    return steps;
}

// A script function RangeLines(): the console's red lines so far, in order, as the range
// errors of the model's operations print them.
inline int RangeLines(lua_State* interpreter)
{
    lua_newtable(interpreter);
    int n = 0;
    for (const scripttest::ConsoleLine& line : scripttest::ConsoleLines()) {
        if (scripttest::operator==(line.color, scripttest::kRed)) {
            lua_pushstring(interpreter, line.text.c_str());
            lua_rawseti(interpreter, -2, ++n);
        }
    }
    return 1;
}

// The argument at index as a T of the bound type; a Lua error when it is nil or of another type.
template <class T>
T* Argument(lua_State* interpreter, int index, const char* type)
{
    tolua_Error error;
    if (!tolua_isusertype(interpreter, index, type, 0, &error) || lua_isnil(interpreter, index))
        luaL_error(interpreter, "argument %d is no %s", index, type);
    return static_cast<T*>(tolua_tousertype(interpreter, index, nullptr));
}

inline void SetGlobalObject(lua_State* interpreter, const char* name, void* object, const char* type)
{
    tolua_pushusertype(interpreter, object, type);
    lua_setglobal(interpreter, name);
}

inline void SetGlobalText(lua_State* interpreter, const char* name, const std::string& text)
{
    lua_pushstring(interpreter, text.c_str());
    lua_setglobal(interpreter, name);
}

// Every 3D option set from n, so that records filled from different numbers differ in each.
inline void FillOptions(Mesh3DOptions& o, int32_t n)
{
    o.fShadingMode = n;
    o.fShadingDensity = n + 1;
    o.fShadingColor = rgb_color{ static_cast<uint8_t>(n), static_cast<uint8_t>(n + 2), static_cast<uint8_t>(n + 3),
        static_cast<uint8_t>(n + 4) };
    o.fSilhouetteEdges = n % 2 == 0;
    o.fMaterialEdges = n % 2 == 1;
    o.fCreaseEdges = n % 3 == 0;
    o.fCreaseAngle = static_cast<float>(n) / 8.0f;
    o.fEdgeExtension = static_cast<float>(n) / 16.0f;
    o.fBackfaceRemoval = n % 3 == 1;
    o.fResetZ = n % 3 == 2;
}

// The ten options as one text, pushed on the stack.
inline int PushOptions(lua_State* interpreter, const Mesh3DOptions& o)
{
    lua_pushfstring(interpreter, "%d %d %d.%d.%d.%d %d%d%d %f %f %d%d", o.fShadingMode, o.fShadingDensity,
        o.fShadingColor.r, o.fShadingColor.g, o.fShadingColor.b, o.fShadingColor.a, o.fSilhouetteEdges,
        o.fMaterialEdges, o.fCreaseEdges, static_cast<double>(o.fCreaseAngle), static_cast<double>(o.fEdgeExtension),
        o.fBackfaceRemoval, o.fResetZ);
    return 1;
}

// Registers the host's functions and RangeLines, loads the shared checks of kavocasecheck.lua
// and runs the case file of this folder.
inline void RunKavoCases(QV_LuaState& state, const char* fileName,
                         std::initializer_list<std::pair<const char*, lua_CFunction>> functions)
{
    lua_State* interpreter = state.Interpreter();
    lua_register(interpreter, "RangeLines", RangeLines);
    for (const auto& function : functions)
        lua_register(interpreter, function.first, function.second);
    const std::string checks = KavoCaseFolder() + "kavocasecheck.lua";
    ASSERT_EQ(state.RunFile(checks.c_str()), 0) << checks;
    scripttest::RunScriptCases(state, fileName, KavoCaseFolder());
}

class KavoScriptTest : public scripttest::ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        OpenQvModule(L());
        OpenQvGuiModule(L());
        OpenKavoModule(L());
        CollectionSteps() = 0;
        QV_LuaState::CollectionStepHook = [](QV_LuaState*) { ++CollectionSteps(); };
    }
    void TearDown() override
    {
        QV_LuaState::CollectionStepHook = nullptr;
        ScriptTest::TearDown();
    }

    // The console lines printed in dark red, as failing handlers print.
    static std::vector<std::string> ErrorLines()
    {
        std::vector<std::string> lines;
        for (const scripttest::ConsoleLine& line : scripttest::ConsoleLines()) {
            if (scripttest::operator==(line.color, scripttest::kDarkRed))
                lines.push_back(line.text);
        }
        return lines;
    }

    std::string GlobalText(const char* name)
    {
        lua_getglobal(L(), name);
        const std::string text = lua_isstring(L(), -1) ? lua_tostring(L(), -1) : "<" + std::string(luaL_typename(L(), -1)) + ">";
        lua_pop(L(), 1);
        return text;
    }

    bool GlobalIsTrue(const char* name)
    {
        lua_getglobal(L(), name);
        const bool result = lua_toboolean(L(), -1) != 0;
        lua_pop(L(), 1);
        return result;
    }
};

} // namespace kavotest
