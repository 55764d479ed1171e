// QV_LuaState: marks, script files, the script's name, binding layer scripts, the collection
// step, the console functions and the module paths.
#include "tests/scripting/scripttestsupport.h"

#include "tests/support/test_files.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace scripttest;

namespace {

// Script files and short chunks are run on one QV_LuaState, and the tests then look at the code
// returned, the values left on the stack and the lines in the console. RunFile gives -6 for what
// it will not open and -5 for a script that fails, while a missing or unusable global gives -4.
// Chunks leave their return values on the stack, so the tests clear it before they measure its
// height again.
class LuaStateTest : public ScriptTest {
protected:
    // Returns the full path, because error messages begin with it and the tests compare that
    // beginning.
    std::string Script(const char* name, const char* source)
    {
        const std::string path = fFolder.Join(name);
        test::WriteFile(path, source);
        return path;
    }
    // GoogleTest makes a new fixture for each test, so file names of different tests cannot meet.
    test::TempFolder fFolder;
    int Height() const { return lua_gettop(L()); }
};

} // namespace

TEST_F(LuaStateTest, SixtyFourMarksAreHeldAndAFurtherOneIsIgnored)
{
    for (int i = 1; i <= QV_LuaState::kMaxMarks; ++i) {
        lua_pushinteger(L(), i);
        // Mark number i is taken above i values, so the height after a pop tells which mark was
        // used.
        fState->PushMark();
    }
    EXPECT_EQ(fState->CountMarks(), 64);
    lua_pushinteger(L(), 65);
    fState->PushMark();
    EXPECT_EQ(fState->CountMarks(), 64);
    lua_pushinteger(L(), 66);
    // The stack holds 66 values by now. The ignored mark would have cut it to 65; the 64th cuts it
    // to 64.
    fState->PopMark();
    EXPECT_EQ(Height(), 64) << "back to the 64th mark, not to a 65th";
    fState->PopMark();
    EXPECT_EQ(Height(), 63);
    while (fState->CountMarks() > 0)
        fState->PopMark();
    EXPECT_EQ(Height(), 1) << "the first mark was taken above one value";
    lua_pushinteger(L(), 1);
    // Two values lie on the stack and no mark is left, so both must stay.
    fState->PopMark();
    EXPECT_EQ(Height(), 2) << "with no mark nothing happens";
    lua_settop(L(), 0);
}

TEST_F(LuaStateTest, RunFileReportsMissingFilesQuietlyAndErrorsOnceEachInDarkRed)
{
    EXPECT_EQ(fState->RunFile(fFolder.Join("absent.lua").c_str()), -6);
    EXPECT_EQ(QV_LuaConsole::Current(), nullptr) << "nothing printed";

    const std::string broken = Script("broken.lua", "Early = 1\nfunction (\n");
    EXPECT_EQ(fState->RunFile(broken.c_str()), -5);
    const std::string failing = Script("failing.lua", "Before = 7\nerror('stop here')\nAfter = 8\n");
    EXPECT_EQ(fState->RunFile(failing.c_str()), -5);

    const std::vector<ConsoleLine> lines = ConsoleLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text.rfind(broken + ":2:", 0), 0u) << lines[0].text;
    EXPECT_EQ(lines[1].text.rfind(failing + ":2:", 0), 0u) << lines[1].text;
    EXPECT_NE(lines[1].text.find("stop here"), std::string::npos);
    EXPECT_TRUE(lines[0].color == kDarkRed);
    EXPECT_TRUE(lines[1].color == kDarkRed);

    Run("return Before, After, Early");
    EXPECT_EQ(lua_tonumber(L(), 1), 7) << "definitions made before the error stay";
    EXPECT_TRUE(lua_isnil(L(), 2));
    EXPECT_TRUE(lua_isnil(L(), 3)) << "a chunk that does not compile runs nothing";
    lua_settop(L(), 0);
    EXPECT_EQ(Height(), 0);
}

TEST_F(LuaStateTest, RunFileRunsTheChunkAndKeepsWhatItReturns)
{
    const std::string path = Script("tool.lua", "ScriptName = 'Tool'\nreturn 1, 2\n");
    EXPECT_EQ(fState->RunFile(path.c_str()), 0);
    // What the chunk returns stays on the stack, and the caller has to remove it.
    EXPECT_EQ(Height(), 2);
    lua_settop(L(), 0);
    QV_String name;
    EXPECT_EQ(fState->ScriptName(name), 0);
    EXPECT_STREQ(name.Buffer(), "Tool");
}

TEST_F(LuaStateTest, RunFileOpensNothingButRegularFiles)
{
    const std::string fifo = fFolder.Join("pipe.lua");
    ::unlink(fifo.c_str());
    // The name ends in .lua, so only the kind of file can be the reason to refuse it. Opening a
    // pipe for reading waits for a writer, so a RunFile that did so would hang this test, not fail
    // it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(fState->RunFile(fifo.c_str()), -6) << "a pipe with no writer would wait for ever";
    ::unlink(fifo.c_str());
    // A folder gets the -6 of an absent file, not the -5 of a script that fails.
    EXPECT_EQ(fState->RunFile(fFolder.Path().c_str()), -6);
}

TEST_F(LuaStateTest, ScriptNameTakesTextsAndNumbersOnly)
{
    struct Case {
        const char* assignment;
        const char* name;
        int32_t result;
    };
    const Case cases[] = {
        { "ScriptName = 12", "12", 0 },
        { "ScriptName = 2.5", "2.5", 0 },
        { "ScriptName = 'Freehand'", "Freehand", 0 },
        { "ScriptName = {}", "", -4 },
        { "ScriptName = true", "", -4 },
        { "ScriptName = nil", "", -4 },
    };
    for (const Case& c : cases) {
        Run(c.assignment);
        // Starts with a text to show that a failure empties the name, unlike CallString, which
        // keeps the caller's default.
        QV_String name("stale");
        EXPECT_EQ(fState->ScriptName(name), c.result) << c.assignment;
        EXPECT_STREQ(name.Buffer(), c.name) << c.assignment;
        EXPECT_EQ(Height(), 0) << "the value is popped";
    }
}

TEST_F(LuaStateTest, BindLayerScriptKeepsTheFunctionUnderTheLayersName)
{
    EXPECT_EQ(fState->BindLayerScript("LS_1"), -4) << "no LayerScript yet";
    Run("function LayerScript() return 'first' end");
    EXPECT_EQ(fState->BindLayerScript("LS_1"), 0);
    // This gives the global LayerScript a new function. LS_1 holds the earlier function itself,
    // not a reference by name, so it still returns 'first'.
    Run("function LayerScript() return 'second' end");
    Run("Result = LS_1()");
    Run("return Result");
    EXPECT_STREQ(lua_tostring(L(), -1), "first") << "a later file leaves the bound name alone";
    lua_settop(L(), 0);
}

TEST_F(LuaStateTest, BindLayerScriptRefusesNamesThatAreNotALayersNumber)
{
    // LayerScript exists here, so a refusal can only be due to the name. That is -5, where a
    // missing function gives -4.
    Run("function LayerScript() end Marker = 0");
    // Accepted names are LS_ in capitals followed by digits and nothing else. Some of these
    // contain Lua code, which could run if a name were pasted into source text.
    const char* refused[] = { "Marker", "LS_", "LS_1x", "LS_1; Marker = 1", "x = 1 --", "", "ls_1" };
    for (const char* name : refused)
        EXPECT_EQ(fState->BindLayerScript(name), -5) << name;
    EXPECT_EQ(fState->BindLayerScript(nullptr), -5);
    Run("return Marker");
    EXPECT_EQ(lua_tonumber(L(), -1), 0) << "no name ran as code";
    lua_settop(L(), 0);
}

TEST_F(LuaStateTest, BindingIgnoresAGlobalsTableThatRaisesErrors)
{
    // LayerScript is defined before the metatable is set. From then on an ordinary write of a new
    // global, or a read of an absent one, raises an error, and an error outside a protected call
    // ends the program.
    Run("function LayerScript() end "
        "setmetatable(_G, { __newindex = function() error('no new globals') end,"
        "                   __index = function() error('no such global') end })");
    EXPECT_EQ(fState->BindLayerScript("LS_2"), 0);
    // rawget passes by the __index that would raise an error if LS_2 were absent.
    Run("return rawget(_G, 'LS_2') == rawget(_G, 'LayerScript')");
    EXPECT_TRUE(lua_toboolean(L(), -1));
    lua_settop(L(), 0);
    QV_String name;
    // ScriptName was never set, so this read too must end in -4 and not in the error from __index.
    EXPECT_EQ(fState->ScriptName(name), -4);
}

TEST_F(LuaStateTest, CollectGarbageStepRunsOnlyOnceTheThresholdIsReached)
{
    // A step multiplier this large makes one step a whole cycle, so a step shows as freed bytes.
    lua_gc(L(), LUA_GCSETSTEPMUL, 1000000);
    // The local t is out of reach once the chunk ends, so its 20000 small tables are all garbage.
    Run("local t = {} for i = 1, 20000 do t[i] = { i } end");
    // With the collector stopped, nothing is freed between the two readings, so they can be
    // compared exactly.
    lua_gc(L(), LUA_GCSTOP, 0);
    const size_t withGarbage = fState->AllocatedBytes();
    fState->CollectGarbageStep();
    EXPECT_EQ(fState->AllocatedBytes(), withGarbage) << "the stopped collector has no threshold to reach";

    lua_gc(L(), LUA_GCRESTART, 0);
    fState->CollectGarbageStep();
    const size_t collected = fState->AllocatedBytes();
    EXPECT_LT(collected, withGarbage / 2) << "restarted, the threshold is the present size";

    // The finished cycle has set a new threshold above the present size, so this step must free
    // nothing.
    fState->CollectGarbageStep();
    EXPECT_EQ(fState->AllocatedBytes(), collected) << "after a cycle the threshold lies above";
}

TEST_F(LuaStateTest, AllocatedBytesMatchTheInterpretersOwnCount)
{
    Run("Big = string.rep('x', 100000)");
    // LUA_GCCOUNT gives whole kilobytes and LUA_GCCOUNTB the bytes left over: 100500 bytes come as
    // 98 and 148.
    const size_t counted = static_cast<size_t>(lua_gc(L(), LUA_GCCOUNT, 0)) * 1024 +
                           static_cast<size_t>(lua_gc(L(), LUA_GCCOUNTB, 0));
    EXPECT_EQ(fState->AllocatedBytes(), counted);
}

TEST_F(LuaStateTest, PrintJoinsTextsAndNumbersWithTabsInTheTextColour)
{
    InterfaceColor(IC_TEXT) = rgb_color { 1, 2, 3, 255 };
    // The tab belongs to an argument's position, not to what was printed before it: nil is
    // skipped, but 'a' in second place still brings its tab.
    Run("print(nil, 'a', 2)");
    InterfaceColor(IC_TEXT) = rgb_color { 9, 8, 7, 255 };
    Run("print()");
    Run("print(true)");
    // Lua receives \n and makes it a line feed, so this one print gives two lines and the four
    // prints give five.
    Run("print(1.5, {}, 'x\\ny')");
    const std::vector<ConsoleLine> lines = ConsoleLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, "\ta\t2");
    EXPECT_TRUE(lines[0].color == (rgb_color { 1, 2, 3, 255 })) << "the colour current at the call";
    EXPECT_EQ(lines[1].text, "");
    EXPECT_EQ(lines[2].text, "");
    EXPECT_EQ(lines[3].text, "1.5\tx") << "one tab before the third argument, none for the skipped table";
    EXPECT_EQ(lines[4].text, "y");
    EXPECT_TRUE(lines[4].color == (rgb_color { 9, 8, 7, 255 }));
}

TEST_F(LuaStateTest, AlertPrintsEachTextOrNumberAsItsOwnDarkRedEntry)
{
    Run("_ALERT('one\\ntwo')");
    // Each argument is an entry of its own and the table is skipped, so with the two lines above
    // there are four.
    Run("_ALERT(1, {}, 'z')");
    const std::vector<ConsoleLine> lines = ConsoleLines();
    ASSERT_EQ(lines.size(), 4u);
    const char* expected[] = { "one", "two", "1", "z" };
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].text, expected[i]);
        EXPECT_TRUE(lines[i].color == kDarkRed) << i;
    }
}

TEST_F(LuaStateTest, ModulesAreNeverLookedUpInTheCurrentFolder)
{
    Run("return package.path, package.cpath");
    // Copied into a std::string, because Lua's own text may be collected once it is off the stack.
    const std::string path = lua_tostring(L(), 1);
    const std::string cpath = lua_tostring(L(), 2);
    lua_settop(L(), 0);
    for (const std::string& list : { path, cpath }) {
        EXPECT_EQ(list.find("./"), std::string::npos) << list;
        EXPECT_EQ(list.find(";;"), std::string::npos) << list;
        EXPECT_FALSE(list.empty());
        EXPECT_EQ(list[0], '/') << list;
    }
    EXPECT_NE(path.find("/usr/share/lua/5.1/?.lua"), std::string::npos) << "the system's folders stay";

    // A module dropped beside a document is not found while the document's folder is current.
    const std::string folder = fFolder.Path();
    test::WriteFile(folder + "/planted.lua", "Planted = true return {}");
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(folder.c_str()), 0);
    const int status = luaL_dostring(L(), "return pcall(require, 'planted')");
    // The current folder belongs to the whole process, so it is changed back before the status is
    // checked. An ASSERT that left the test earlier would leave later tests in the temporary
    // folder.
    ASSERT_EQ(::chdir(previous), 0);
    ASSERT_EQ(status, 0);
    // pcall turns the failed require into a first result of false, so the chunk itself still ends
    // with status 0.
    EXPECT_FALSE(lua_toboolean(L(), 1));
    lua_settop(L(), 0);
    Run("return Planted");
    EXPECT_TRUE(lua_isnil(L(), -1));
    lua_settop(L(), 0);
}

TEST_F(LuaStateTest, EveryLiveStateIsListedAndFoundFromItsInterpreter)
{
    EXPECT_EQ(QV_LuaState::CountStates(), 1);
    {
        QV_LuaState second;
        EXPECT_EQ(QV_LuaState::CountStates(), 2);
        // States are listed in the order they were made, with the fixture's own at 0.
        EXPECT_EQ(QV_LuaState::StateAt(1), &second);
        EXPECT_EQ(QV_LuaState::FromInterpreter(second.Interpreter()), &second);
        // A coroutine has a lua_State pointer of its own, so comparing it with the main
        // interpreter's would not find the state.
        lua_State* thread = lua_newthread(second.Interpreter());
        EXPECT_EQ(QV_LuaState::FromInterpreter(thread), &second) << "a coroutine belongs to its state";
        lua_settop(second.Interpreter(), 0);
    }
    EXPECT_EQ(QV_LuaState::CountStates(), 1);
    EXPECT_EQ(QV_LuaState::StateAt(0), fState.get());
    EXPECT_EQ(QV_LuaState::StateAt(1), nullptr);
}

TEST_F(LuaStateTest, ATimeLimitStopsALoopingChunkWithAnErrorInTheConsole)
{
    const std::string path = Script("loop.lua", "Started = true\nwhile true do end\n");
    {
        // The limit lasts as long as this object. The block ends it before the counting loop at
        // the end, which must run all its 3,000,000 passes.
        QV_LuaState::TimeLimit limit(*fState, 0.1);
        // Running out of time gives the same -5 as any other error in a script.
        EXPECT_EQ(fState->RunFile(path.c_str()), -5);
    }
    const std::vector<ConsoleLine> lines = ConsoleLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("time limit"), std::string::npos) << lines[0].text;
    EXPECT_TRUE(lines[0].color == kDarkRed);
    // Outside the limit the same kind of work runs to its end.
    Run("local n = 0 for i = 1, 3000000 do n = n + 1 end Counted = n");
}
