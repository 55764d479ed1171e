// Runs a table of script cases: a Lua file beside the module tests that returns a list of
// { "name", function } pairs, after the checks of casecheck.lua.
#pragma once

#include "scripting/qv_luastate.h"
#include "tests/scripting/scripttestsupport.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <string>

namespace scripttest {

// The folder of the case files. Taken from the test data path rather than __FILE__, which a
// compiler cache may make relative to the build folder.
inline std::string CaseFolder()
{
    return std::string(VELMO_TEST_DATA) + "/../scripting/modules/";
}

inline std::string ConsoleDump()
{
    std::string text;
    for (const std::string& line : ConsoleTexts())
        text += line + "\n";
    return text;
}

// Loads the checks, then the case file through the wrapper, and runs each case protected;
// every failing case is reported with its name and error. The case file lies in the folder
// given, by default beside the checks.
inline void RunScriptCases(QV_LuaState& state, const char* fileName, const std::string& folder = CaseFolder())
{
    lua_State* interpreter = state.Interpreter();
    const std::string checks = CaseFolder() + "casecheck.lua";
    ASSERT_EQ(state.RunFile(checks.c_str()), 0) << checks;
    const std::string path = folder + fileName;
    const int base = lua_gettop(interpreter);
    ASSERT_EQ(state.RunFile(path.c_str()), 0) << path << ": " << ConsoleDump();
    ASSERT_EQ(lua_gettop(interpreter), base + 1);
    ASSERT_TRUE(lua_istable(interpreter, -1)) << fileName << " returns no table of cases";
    const int cases = lua_gettop(interpreter);
    const int count = static_cast<int>(lua_objlen(interpreter, cases));
    EXPECT_GT(count, 0) << fileName;
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(interpreter, cases, i);
        lua_rawgeti(interpreter, -1, 1);
        const std::string name = lua_isstring(interpreter, -1) ? lua_tostring(interpreter, -1) : "?";
        lua_pop(interpreter, 1);
        lua_rawgeti(interpreter, -1, 2);
        if (lua_pcall(interpreter, 0, 0, 0) != 0) {
            ADD_FAILURE() << fileName << ": " << name << ": " << lua_tostring(interpreter, -1);
            lua_pop(interpreter, 1);
        }
        lua_pop(interpreter, 1);
        // Every case leaves its collected values to the collector; freeing them now shows
        // a double free or a use of freed memory under the address sanitizer.
        lua_gc(interpreter, LUA_GCCOLLECT, 0);
    }
    lua_settop(interpreter, base);
}

} // namespace scripttest
