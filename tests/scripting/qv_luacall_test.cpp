// QV_LuaCall: finding handlers, arguments, results and errors, and one hold of the script mutex
// for the whole call, so calls from two threads never mix on the interpreter's stack.
#include "tests/scripting/scripttestsupport.h"

#include "framework/core/application/scriptmutex.h"
#include "scripting/qv_luacall.h"
#include <tolua++.h>

#include "scriptprobe_bind.h"
#include "tests/scripting/scriptprobe.h"

#include <atomic>
#include <thread>

using namespace scripttest;

namespace {

// Handlers are found, given arguments and run through QV_LuaCall in a fixed order: a Begin call
// first, then the pushes, then one of CallVoid, CallBool or CallString. Begin gives -3 when there
// is nothing to call, and a call that fails or returns the wrong kind gives -10 and leaves the
// caller's variable alone. The tests compare the stack height and the number of marks before and
// after, because the host's own values lie on the same stack.
class LuaCallTest : public ScriptTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first, since the next lines already use the interpreter.
        ScriptTest::SetUp();
        tolua_scriptprobe_open(L());
        // Clears whatever the binding may have left, so that tests can compare Height() with plain
        // numbers such as 0 and 1.
        lua_settop(L(), 0);
    }
    int Height() const { return lua_gettop(L()); }
};

// Whether another thread could take the script mutex now.
bool ScriptMutexIsFree()
{
    bool free = false;
    // The try needs a thread of its own. The thread that holds the mutex can take it again, as the
    // nested call further down shows, so a try from the test's thread would prove nothing.
    std::thread probe([&free] {
        free = ScriptMutex().try_lock();
        // The lock has to be given back by the thread that took it, or the probe itself would
        // leave the mutex held.
        if (free)
            ScriptMutex().unlock();
    });
    // After join() the probe's write to free is visible here, so a plain bool is enough.
    probe.join();
    return free;
}

} // namespace

TEST_F(LuaCallTest, MissingHandlersGiveMinusThreeAndLeaveTheStackAsItWas)
{
    // Number and Function are not tables, Tool has fields that are not functions, and Broken
    // raises an error from its __index, so there the lookup itself fails instead of finding
    // nothing.
    Run("Number = 5 "
        "Function = function() end "
        "Tool = { Count = 3, Text = 'x' } "
        "Broken = setmetatable({}, { __index = function() error('lookup failed') end })");
    struct Case {
        const char* table;
        const char* method;
    };
    const Case methods[] = {
        { "Number", "Run" }, { "Function", "Run" }, { "Tool", "Count" }, { "Tool", "Text" },
        { "Tool", "Absent" }, { "Nothing", "Run" }, { "Broken", "Run" },
    };
    // A host value lies below every attempt. Height 1 with 99 still in place shows that a failed
    // lookup neither leaves anything behind nor cuts too deep.
    lua_pushinteger(L(), 99);
    for (const Case& c : methods) {
        // The call object is still alive when the height is checked, so it is Begin that must
        // restore the stack on failure, not the end of the object.
        QV_LuaCall call(*fState);
        EXPECT_EQ(call.BeginMethodCall(c.table, c.method), -3) << c.table << "." << c.method;
        EXPECT_EQ(Height(), 1) << c.table << "." << c.method;
        EXPECT_EQ(fState->CountMarks(), 0);
    }
    // Here the global itself has to be a function, so the table Tool is refused like the number
    // and the missing name.
    for (const char* name : { "Number", "Tool", "Nothing" }) {
        QV_LuaCall call(*fState);
        EXPECT_EQ(call.BeginFunctionCall(name), -3) << name;
        EXPECT_EQ(Height(), 1) << name;
    }
    EXPECT_EQ(lua_tointeger(L(), 1), 99);
    EXPECT_TRUE(ConsoleLines().empty()) << "a missing handler is no error";
    lua_settop(L(), 0);
}

TEST_F(LuaCallTest, AMethodFoundThroughAMetatableCounts)
{
    // Only Tool has a name field, so the result "tool" shows that self is the table named in the
    // call and not Base, where the method was found.
    Run("Base = { Hello = function(self) return self.name end } "
        "Tool = setmetatable({ name = 'tool' }, { __index = Base })");
    QV_LuaCall call(*fState);
    ASSERT_EQ(call.BeginMethodCall("Tool", "Hello"), 0);
    // BeginMethodCall counts the table as the first argument. After BeginFunctionCall the count
    // starts at 0.
    EXPECT_EQ(call.ArgumentCount(), 1) << "self";
    QV_String result;
    EXPECT_EQ(call.CallString(result), 0);
    EXPECT_STREQ(result.Buffer(), "tool");
    EXPECT_EQ(Height(), 0);
}

TEST_F(LuaCallTest, ResultsAreTakenOnlyOfTheirKind)
{
    Run("Tool = {} "
        "function Tool:Yes() return true end "
        "function Tool:Number() return 42 end "
        "function Tool:Text() return 'Label' end "
        "function Tool:Table() return {} end "
        "function Tool:Nothing() end "
        "function Tool:Sum(a, b) return a + b end");
    struct Case {
        const char* method;
        int32_t boolResult;
        int32_t stringResult;
        const char* text;
    };
    // Numbers pass as text, so 42 gives "42", but CallBool refuses them although Lua counts 42 as
    // true. A handler that returns no value is treated like one that returns a table.
    const Case cases[] = {
        { "Yes", 0, -10, "default" },
        { "Number", -10, 0, "42" },
        { "Text", -10, 0, "Label" },
        { "Table", -10, -10, "default" },
        { "Nothing", -10, -10, "default" },
    };
    for (const Case& c : cases) {
        bool flag = false;
        {
            QV_LuaCall call(*fState);
            ASSERT_EQ(call.BeginMethodCall("Tool", c.method), 0);
            EXPECT_EQ(call.CallBool(flag), c.boolResult) << c.method;
        }
        // Only Yes returns 0, and its result is true. In the other rows the starting false must
        // survive.
        EXPECT_EQ(flag, c.boolResult == 0) << c.method;
        QV_String text("default");
        {
            QV_LuaCall call(*fState);
            ASSERT_EQ(call.BeginMethodCall("Tool", c.method), 0);
            EXPECT_EQ(call.CallString(text), c.stringResult) << c.method;
        }
        EXPECT_STREQ(text.Buffer(), c.text) << c.method;
        EXPECT_EQ(Height(), 0) << c.method;
    }
    QV_LuaCall call(*fState);
    ASSERT_EQ(call.BeginMethodCall("Tool", "Sum"), 0);
    // Arguments follow self in the order of the pushes, so a is 40 and b is 2.
    call.PushNumber(40);
    call.PushNumber(2);
    EXPECT_EQ(call.ArgumentCount(), 3);
    QV_String sum;
    EXPECT_EQ(call.CallString(sum), 0);
    EXPECT_STREQ(sum.Buffer(), "42");
}

TEST_F(LuaCallTest, AHandlerErrorKeepsTheDefaultAndIsPrintedOnce)
{
    Run("Tool = {} function Tool:Fails() error('broken handler') end");
    // Starts as true, because a failed call that wrote false over a false default would go
    // unnoticed.
    bool handled = true;
    {
        QV_LuaCall call(*fState);
        ASSERT_EQ(call.BeginMethodCall("Tool", "Fails"), 0);
        EXPECT_EQ(call.CallBool(handled), -10);
    }
    EXPECT_TRUE(handled);
    const std::vector<ConsoleLine> lines = ConsoleLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("broken handler"), std::string::npos);
    EXPECT_TRUE(lines[0].color == kDarkRed);
    EXPECT_EQ(Height(), 0);
}

TEST_F(LuaCallTest, WithoutAlertAnErrorMessageNeverBecomesTheResult)
{
    // With a number in _ALERT there is no script function to hand the message to. The message is
    // itself a text, so CallString would take it for the label if it were still lying where the
    // result is read.
    Run("_ALERT = 5 Tool = {} function Tool:Label() error('label failed') end "
        "function Tool:Flag() error('flag failed') end");
    QV_String label("Freehand");
    {
        QV_LuaCall call(*fState);
        ASSERT_EQ(call.BeginMethodCall("Tool", "Label"), 0);
        EXPECT_EQ(call.CallString(label), -10);
    }
    EXPECT_STREQ(label.Buffer(), "Freehand");
    bool flag = false;
    {
        QV_LuaCall call(*fState);
        ASSERT_EQ(call.BeginMethodCall("Tool", "Flag"), 0);
        EXPECT_EQ(call.CallBool(flag), -10);
    }
    // An error message is a text, which Lua counts as true, so a message converted to a bool would
    // show up here.
    EXPECT_FALSE(flag);
    const std::vector<std::string> texts = ConsoleTexts();
    ASSERT_EQ(texts.size(), 2u) << "the messages are still shown";
    EXPECT_NE(texts[0].find("label failed"), std::string::npos);
    EXPECT_NE(texts[1].find("flag failed"), std::string::npos);
    EXPECT_EQ(Height(), 0);
}

TEST_F(LuaCallTest, ObjectsArriveAsTheirBoundTypeAndUnknownOnesAsNil)
{
    // The answer joins the bound type, a field read and a method call. With fValue 7 and Twice(21)
    // it reads "ScriptProbe 7 42".
    Run("function Describe(probe) "
        "  if probe == nil then return 'nil' end "
        "  return tolua.type(probe) .. ' ' .. probe.fValue .. ' ' .. probe:Twice(21) "
        "end");
    ScriptProbe probe;
    probe.fValue = 7;
    struct Case {
        void* object;
        const char* type;
        const char* described;
    };
    const Case cases[] = {
        { &probe, "ScriptProbe", "ScriptProbe 7 42" },
        { &probe, "NoSuchType", "nil" },
        { nullptr, "ScriptProbe", "nil" },
    };
    for (const Case& c : cases) {
        QV_LuaCall call(*fState);
        ASSERT_EQ(call.BeginFunctionCall("Describe"), 0);
        call.PushUserType(c.object, c.type);
        // A nil counts as an argument too, so an unknown type or a null object does not shift the
        // arguments after it.
        EXPECT_EQ(call.ArgumentCount(), 1);
        QV_String text;
        EXPECT_EQ(call.CallString(text), 0) << c.type;
        EXPECT_STREQ(text.Buffer(), c.described) << c.type;
        EXPECT_EQ(Height(), 0);
    }
    // A script that changes the object changes ours.
    Run("function Store(probe, n) probe.fValue = n end");
    QV_LuaCall call(*fState);
    ASSERT_EQ(call.BeginFunctionCall("Store"), 0);
    call.PushUserType(&probe, "ScriptProbe");
    call.PushNumber(-3);
    call.CallVoid();
    EXPECT_EQ(probe.fValue, -3);
}

TEST_F(LuaCallTest, TheScriptMutexIsHeldFromBeginToTheEndOfTheCall)
{
    Run("function Handler() end");
    {
        QV_LuaCall call(*fState);
        ASSERT_EQ(call.BeginFunctionCall("Handler"), 0);
        EXPECT_FALSE(ScriptMutexIsFree()) << "between the steps of a call";
        // Handler declares no parameters; Lua drops the extra argument.
        call.PushNumber(1);
        EXPECT_FALSE(ScriptMutexIsFree());
        call.CallVoid();
    }
    EXPECT_TRUE(ScriptMutexIsFree());
    {
        // A begun call that is never made restores the stack and lets go.
        QV_LuaCall call(*fState);
        ASSERT_EQ(call.BeginFunctionCall("Handler"), 0);
        call.PushNumber(1);
    }
    EXPECT_TRUE(ScriptMutexIsFree());
    // CallVoid never ran in the second block, so the end of the object alone had to clear the
    // stack and the mark.
    EXPECT_EQ(Height(), 0);
    EXPECT_EQ(fState->CountMarks(), 0);
}

namespace {

// lua_register passes no data to a host function, so CallInner finds its state here. The test sets
// it before the script runs and clears it at the end, as the state belongs to the fixture.
QV_LuaState* gNestedState = nullptr;

// A host function that scripts call, which itself calls back into a script.
int CallInner(lua_State* interpreter)
{
    // The outer call on this thread still holds the script mutex, so the mutex must admit its
    // holder a second time.
    QV_LuaCall call(*gNestedState);
    QV_String text;
    if (call.BeginFunctionCall("Inner") == 0) {
        // Index 1 counts from the bottom of CallInner's own frame, so what BeginFunctionCall has
        // put on top does not shift it.
        call.PushNumber(static_cast<int32_t>(lua_tointeger(interpreter, 1)));
        call.CallString(text);
    }
    // Pushed while call is still alive. A call that has been made must therefore cut nothing more
    // from the stack when it ends, or this result would be lost.
    lua_pushstring(interpreter, text.Buffer());
    return 1;
}

} // namespace

TEST_F(LuaCallTest, AScriptCanCallBackIntoTheHostOnTheSameThread)
{
    gNestedState = fState.get();
    lua_register(L(), "CallInner", CallInner);
    // Outer(1) calls CallInner(2), Inner answers "inner 2", and Outer adds " outer".
    Run("function Inner(n) return 'inner ' .. n end "
        "function Outer(n) return CallInner(n + 1) .. ' outer' end");
    QV_LuaCall call(*fState);
    ASSERT_EQ(call.BeginFunctionCall("Outer"), 0);
    call.PushNumber(1);
    QV_String text;
    EXPECT_EQ(call.CallString(text), 0);
    EXPECT_STREQ(text.Buffer(), "inner 2 outer");
    EXPECT_EQ(Height(), 0);
    gNestedState = nullptr;
}

TEST_F(LuaCallTest, ASixtyFifthMarkDoesNotLetACallCutAwayTheHostsValues)
{
    // Fills every mark, each one value higher than the last, so the call below finds no room for
    // its own.
    for (int i = 0; i < QV_LuaState::kMaxMarks; ++i) {
        lua_pushinteger(L(), i);
        fState->PushMark();
    }
    Run("function Handler() return true end");
    {
        QV_LuaCall call(*fState);
        ASSERT_EQ(call.BeginFunctionCall("Handler"), 0);
        bool result = false;
        EXPECT_EQ(call.CallBool(result), 0);
    }
    // The 64th mark was taken above all 64 values, so a call that wrongly popped it would still
    // leave height 64. Only the count of marks, then 63, would show it.
    EXPECT_EQ(Height(), 64);
    EXPECT_EQ(fState->CountMarks(), 64) << "the host's marks are all still there";
    while (fState->CountMarks() > 0)
        fState->PopMark();
    lua_settop(L(), 0);
}

TEST_F(LuaCallTest, HandlersCalledFromTwoThreadsKeepTheirOwnArgumentsAndResults)
{
    // The idle loops make each handler run longer, so the two threads meet more often. Label
    // returns both arguments: for i = 7 the text must be "7:-7", and a number from the other
    // thread would show.
    Run("Tool = {} "
        "function Tool:Label(a, b) local s = 0 for i = 1, 50 do s = s + i end return a .. ':' .. b end "
        "function Tool:IsEven(n) local s = 0 for i = 1, 50 do s = s + i end return n % 2 == 0 end");
    const int kCalls = 1000;
    // Both threads add to this count, so it has to be atomic.
    std::atomic<int> wrong { 0 };
    std::thread labels([&] {
        for (int i = 0; i < kCalls; ++i) {
            // A new call object on each pass lets the mutex go in between, so the other thread
            // gets its turn.
            QV_LuaCall call(*fState);
            QV_String text;
            if (call.BeginMethodCall("Tool", "Label") != 0) {
                ++wrong;
                continue;
            }
            call.PushNumber(i);
            call.PushNumber(-i);
            if (call.CallString(text) != 0 || std::string(text.Buffer()) != std::to_string(i) + ":" + std::to_string(-i))
                ++wrong;
        }
    });
    std::thread flags([&] {
        for (int i = 0; i < kCalls; ++i) {
            QV_LuaCall call(*fState);
            bool even = false;
            if (call.BeginMethodCall("Tool", "IsEven") != 0) {
                ++wrong;
                continue;
            }
            call.PushNumber(i);
            // The code has to be checked as well: for an odd i the untouched default false would
            // pass for a right answer.
            if (call.CallBool(even) != 0 || even != (i % 2 == 0))
                ++wrong;
        }
    });
    labels.join();
    flags.join();
    EXPECT_EQ(wrong.load(), 0);
    // Read without a QV_LuaCall, which is allowed only because both threads have ended.
    EXPECT_EQ(Height(), 0);
    EXPECT_EQ(fState->CountMarks(), 0);
}
