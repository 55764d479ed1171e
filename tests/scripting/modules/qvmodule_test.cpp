// The script module QV on the interpreter wrapper: each class's table of cases is a Lua script
// beside this file, run case by case; opening the module and retiring boxes are checked here.
#include "tests/scripting/modules/scriptcases.h"
#include "tests/scripting/scripttestsupport.h"

#include "framework/core/values/qv_vector2.h"
#include "platform/media/platform_beep.h"
#include "platform/system/platform_sleep.h"
#include "scripting/modules/qvmodule.h"
#include "scripting/modules/scriptvaluerelease.h"
#include <tolua++.h>

#include <string>
#include <vector>

using namespace scripttest;

namespace {

int gBeeps = 0;
std::vector<int32_t> gSleeps;

void CountBeep()
{
    ++gBeeps;
}

void NoteSleep(int32_t milliseconds)
{
    gSleeps.push_back(milliseconds);
}

// TestBeeps() → the beeps so far; TestSleeps() → the list of pauses asked for so far.
int TestBeeps(lua_State* interpreter)
{
    lua_pushinteger(interpreter, gBeeps);
    return 1;
}

int TestSleeps(lua_State* interpreter)
{
    lua_newtable(interpreter);
    for (size_t i = 0; i < gSleeps.size(); ++i) {
        lua_pushinteger(interpreter, gSleeps[i]);
        lua_rawseti(interpreter, -2, static_cast<int>(i + 1));
    }
    return 1;
}

class QvModuleTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        gBeeps = 0;
        gSleeps.clear();
        Platform::SetBeepHook(CountBeep);
        Platform::SetSleepHook(NoteSleep);
        ASSERT_EQ(OpenQvModule(L()), 1);
        lua_register(L(), "TestBeeps", TestBeeps);
        lua_register(L(), "TestSleeps", TestSleeps);
    }
    void TearDown() override
    {
        Platform::SetBeepHook(nullptr);
        Platform::SetSleepHook(nullptr);
        ScriptTest::TearDown();
    }

    void RunCases(const char* fileName) { RunScriptCases(*fState, fileName); }
};

} // namespace

TEST_F(QvModuleTest, OpeningLeavesTheStackAsFoundAndKeepsAnExistingTable)
{
    lua_State* fresh = luaL_newstate();
    ASSERT_NE(fresh, nullptr);
    luaL_openlibs(fresh);
    luaL_dostring(fresh, "QV = { Kept = 7 }");
    lua_pushinteger(fresh, 42);
    lua_pushstring(fresh, "below");
    EXPECT_EQ(OpenQvModule(fresh), 1);
    EXPECT_EQ(lua_gettop(fresh), 2);
    EXPECT_STREQ(lua_tostring(fresh, 2), "below");
    ASSERT_EQ(luaL_dostring(fresh, "return QV.Kept, QV.X_AXIS, type(QV.Vector2)"), 0);
    EXPECT_EQ(lua_tointeger(fresh, -3), 7);
    EXPECT_EQ(lua_tointeger(fresh, -2), 0);
    EXPECT_STREQ(lua_tostring(fresh, -1), "table");
    lua_close(fresh);
}

TEST_F(QvModuleTest, TheTypeNamesAndTheirConstFormsAreKnown)
{
    for (const char* name : { "QV_Rect", "QV_Point", "QV_String", "QV_Vector3", "QV_ColorVector",
             "QV_Matrix", "QV_Vector2", "rgb_color" }) {
        for (const std::string& typeName : { std::string(name), "const " + std::string(name) }) {
            luaL_getmetatable(L(), typeName.c_str());
            EXPECT_TRUE(lua_istable(L(), -1)) << typeName;
            lua_pop(L(), 1);
        }
    }
    // Again, as the other modules do: harmless, the classes keep working.
    RegisterQvScriptTypes(L());
    Run("local v = QV.Vector2() v:Set(3, 4) assert(v:Mag() == 5)");
}

// The box table is keyed by address: a retired box left in it would be handed out again for
// the next object at that address, dead. Here the address is reused on purpose.
TEST_F(QvModuleTest, ARetiredBoxIsNotHandedOutForTheSameAddressAgain)
{
    QV_Vector2 value(3, 4);
    tolua_pushusertype(L(), &value, "QV_Vector2");
    lua_setglobal(L(), "old");
    lua_getglobal(L(), "old");
    ReleaseScriptValue(L(), -1);
    ReleaseScriptValue(L(), -1); // a retired box is left alone
    lua_pop(L(), 1);
    tolua_pushusertype(L(), &value, "QV_Vector2");
    lua_setglobal(L(), "new");
    Run("assert(old ~= new, 'the same box came back') "
        "assert(new:Mag() == 5) "
        "local ok, message = pcall(function() return old.x end) "
        "assert(not ok and message:find('object no longer exists', 1, true), message)");
    EXPECT_EQ(value.x, 3.0f) << "releasing never touches the object";
}

TEST_F(QvModuleTest, ModuleContentsAndFunctions) { RunCases("qv_module_cases.lua"); }
TEST_F(QvModuleTest, RgbColorCases) { RunCases("qv_rgbcolor_cases.lua"); }
TEST_F(QvModuleTest, StringCases) { RunCases("qv_string_cases.lua"); }
TEST_F(QvModuleTest, PointCases) { RunCases("qv_point_cases.lua"); }
TEST_F(QvModuleTest, RectCases) { RunCases("qv_rect_cases.lua"); }
TEST_F(QvModuleTest, Vector2Cases) { RunCases("qv_vector2_cases.lua"); }
TEST_F(QvModuleTest, Vector3Cases) { RunCases("qv_vector3_cases.lua"); }
TEST_F(QvModuleTest, MatrixCases) { RunCases("qv_matrix_cases.lua"); }
TEST_F(QvModuleTest, ColorVectorCases) { RunCases("qv_colorvector_cases.lua"); }
TEST_F(QvModuleTest, LifetimeCases) { RunCases("qv_lifetime_cases.lua"); }
