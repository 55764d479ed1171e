// The handlers that the host calls in a script's table: the arguments each receives, the
// default each falls back to, and the collection step after the calls that take one.
#include "tests/scripting/kavo/kavoscripttest.h"

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace {

using kavotest::CollectionSteps;
using kavotest::StandIn;

// Everything a handler can be handed.
struct Objects {
    StandIn scriptInterface;
    StandIn prefs;
    StandIn view;
    StandIn layout;
    MouseEvent mouse;
    KeyEvent key;
    InputDeviceEvent device;

    ScriptInterface* Interface() { return scriptInterface.As<ScriptInterface>(); }
    KavoView* View() { return view.As<KavoView>(); }

    // Keyed by the type name that tolua.type reports, so a name from HandlerRow::arguments finds
    // the object that has to arrive under it. "number" has no entry, and at() would throw for it,
    // so callers must sort that case out first.
    std::map<std::string, const void*> ByType()
    {
        return { { "ScriptInterface", &scriptInterface }, { "ScriptPrefs", &prefs }, { "KavoView", &view },
                 { "QV_LayoutView", &layout }, { "MouseEvent", &mouse }, { "KeyEvent", &key },
                 { "InputDeviceEvent", &device } };
    }
};

// Negative, so the sign has to survive the passage into Lua too.
const int32_t kMessage = -9500;

// One row describes a handler for two tests: the one that defines it as missing, failing or good,
// and the one that calls it on a spacer.
struct HandlerRow {
    const char* handler;
    // After self: bound type names, or "number" for the message number.
    std::vector<std::string> arguments;
    // True if one collection step follows a call of the handler, including a call that raises an
    // error. A missing handler is not called and takes no step.
    bool collects;
    // For handlers answering a boolean: the answer when missing or failing. Null for the others.
    const bool* fallback;
    // Runs the record's operation; the boolean it answers, or false for the others.
    std::function<bool(ToolScript&, Objects&)> call;
};

// Named constants, because HandlerRow::fallback points to its value and uses null as a third
// state, "answers nothing".
const bool kFalse = false;
const bool kTrue = true;

// Handlers without an answer are wrapped with the comma operator: the call runs, then the lambda
// yields false, which the tests ignore because fallback is null. The UpdateWidgets row counts on
// KAVO having no RunUpdateTable, as that would add a collection step of its own.
std::vector<HandlerRow> Rows()
{
    return {
        { "IsBeginnerScript", {}, true, &kFalse, [](ToolScript& s, Objects&) { return s.IsBeginnerScript(); } },
        { "IsEnabled", { "ScriptInterface" }, true, &kTrue,
          [](ToolScript& s, Objects& o) { return s.IsEnabled(o.Interface()); } },
        { "IsRelevant", { "ScriptInterface" }, true, &kTrue,
          [](ToolScript& s, Objects& o) { return s.IsRelevant(o.Interface()); } },
        { "LoadPrefs", { "ScriptPrefs" }, false, nullptr,
          [](ToolScript& s, Objects& o) { return s.LoadPrefs(o.prefs.As<ScriptPrefs>()), false; } },
        { "SavePrefs", { "ScriptPrefs" }, false, nullptr,
          [](ToolScript& s, Objects& o) { return s.SavePrefs(o.prefs.As<ScriptPrefs>()), false; } },
        { "ResetPrefs", {}, false, nullptr, [](ToolScript& s, Objects&) { return s.ResetPrefs(), false; } },
        { "Run", { "ScriptInterface" }, true, nullptr,
          [](ToolScript& s, Objects& o) { return s.Run(o.Interface(), nullptr), false; } },
        { "DoLayout", { "ScriptInterface", "QV_LayoutView" }, true, nullptr,
          [](ToolScript& s, Objects& o) { return s.DoLayout(o.Interface(), o.layout.As<QV_LayoutView>()), false; } },
        { "UpdateWidgets", { "ScriptInterface" }, true, nullptr,
          [](ToolScript& s, Objects& o) { return s.UpdateWidgets(o.Interface()), false; } },
        { "HandleMessage", { "ScriptInterface", "KavoView", "number" }, true, nullptr,
          [](ToolScript& s, Objects& o) { return s.HandleMessage(o.Interface(), o.View(), kMessage), false; } },
        { "OnMouseDown", { "ScriptInterface", "MouseEvent" }, true, nullptr,
          [](ToolScript& s, Objects& o) { return s.OnMouseDown(o.Interface(), &o.mouse), false; } },
        { "OnMouseMoved", { "ScriptInterface", "MouseEvent" }, true, nullptr,
          [](ToolScript& s, Objects& o) { return s.OnMouseMoved(o.Interface(), &o.mouse), false; } },
        { "OnMouseUp", { "ScriptInterface", "MouseEvent" }, true, nullptr,
          [](ToolScript& s, Objects& o) { return s.OnMouseUp(o.Interface(), &o.mouse), false; } },
        { "OnKeyDown", { "ScriptInterface", "KeyEvent" }, true, nullptr,
          [](ToolScript& s, Objects& o) { return s.OnKeyDown(o.Interface(), &o.key), false; } },
        { "OnInputDeviceEvent", { "ScriptInterface", "InputDeviceEvent" }, true, &kFalse,
          [](ToolScript& s, Objects& o) { return s.OnInputDeviceEvent(o.Interface(), &o.device); } },
        { "DrawMe", { "ScriptInterface", "KavoView" }, true, nullptr,
          [](ToolScript& s, Objects& o) { return s.DrawMe(o.Interface(), o.View()), false; } },
    };
}

class ScriptHandlers : public kavotest::KavoScriptTest {
protected:
    // The table Probe with the handler in the form asked for: missing, raising an error, or
    // recording self and its arguments and answering the opposite of its fallback.
    void Define(const HandlerRow& row, const char* form)
    {
        // Runs for all three forms. "missing" stops here with an empty Probe, and the recording
        // globals lose whatever the previous form left in them.
        Run("Probe = {} Calls = 0 Args = nil SelfIsProbe = nil");
        const std::string name = row.handler;
        if (std::string(form) == "failing") {
            Run(("function Probe:" + name + "() error('broken " + name + "') end").c_str());
        } else if (std::string(form) == "good") {
            // The opposite of the fallback proves that the answer came from the script. IsEnabled
            // falls back to true, so its good form returns false; returning true would look the
            // same as not being called.
            const std::string answer = row.fallback ? (*row.fallback ? "false" : "true") : "nil";
            // select('#', ...) counts nil arguments too, which the length of a table would not do
            // reliably. Types and addresses go into Seen while the call is running, since some
            // boxes are retired when it ends; Args keeps the boxes themselves, so that their state
            // after the call can be examined.
            Run(("function Probe:" + name + "(...) Calls = Calls + 1 SelfIsProbe = (self == Probe) "
                 "Args = { n = select('#', ...), ... } Seen = {} "
                 "for i = 1, Args.n do Seen[i] = { tolua.type(Args[i]), Where(Args[i]) } end "
                 "return " + answer + " end").c_str());
        }
    }

    // The object a boxed argument points to at the time of the call, as a light user datum.
    static int Where(lua_State* interpreter)
    {
        // A number has no address, so nothing is returned. As the last item of the table
        // constructor in Define, the call then adds no element, and Seen[i] holds the type alone.
        if (lua_type(interpreter, 1) != LUA_TUSERDATA)
            return 0;
        // A light user datum is just the address. It stays comparable after the box is retired and
        // keeps nothing alive.
        lua_pushlightuserdata(interpreter, tolua_tousertype(interpreter, 1, nullptr));
        return 1;
    }
    void SetUp() override
    {
        KavoScriptTest::SetUp();
        // The good form built by Define calls Where by its global name, so it must be registered
        // before a handler runs.
        lua_register(L(), "Where", Where);
    }

    // Each argument the good handler received, as it saw them, against the row.
    void ExpectArguments(const HandlerRow& row, Objects& objects)
    {
        EXPECT_TRUE(GlobalIsTrue("SelfIsProbe"));
        lua_getglobal(L(), "Args");
        ASSERT_TRUE(lua_istable(L(), -1));
        lua_getfield(L(), -1, "n");
        EXPECT_EQ(lua_tointeger(L(), -1), static_cast<lua_Integer>(row.arguments.size()));
        // Takes off both n and Args, leaving the stack as it was before Seen is pushed.
        lua_pop(L(), 2);
        lua_getglobal(L(), "Seen");
        const std::map<std::string, const void*> byType = objects.ByType();
        // Seen stays at the bottom during the loop. Each round pushes the pair Seen[i + 1], then
        // its type and its address, so the type is at -2 and the address at -1, and the three are
        // popped together at the end.
        for (size_t i = 0; i < row.arguments.size(); ++i) {
            SCOPED_TRACE("argument " + std::to_string(i + 1));
            lua_rawgeti(L(), -1, static_cast<int>(i + 1));
            lua_rawgeti(L(), -1, 1);
            lua_rawgeti(L(), -2, 2);
            // Handled apart because ByType has no "number" entry. The value itself is compared
            // later, in ExpectRetiredAfterTheCall.
            if (row.arguments[i] == "number") {
                EXPECT_STREQ(lua_tostring(L(), -2), "number");
            } else {
                EXPECT_EQ(std::string(lua_tostring(L(), -2)), row.arguments[i]);
                // Compares identity, not just type: the box must point to the very object the test
                // passed in.
                EXPECT_EQ(lua_touserdata(L(), -1), byType.at(row.arguments[i]));
            }
            lua_pop(L(), 3);
        }
        lua_pop(L(), 1);
        // Needs the Args global, so it has to run before the test clears it.
        ExpectRetiredAfterTheCall(row);
    }

    // The interface and the preferences live for the call only; a kept box no longer reaches
    // them. The others are still what they were.
    void ExpectRetiredAfterTheCall(const HandlerRow& row)
    {
        lua_getglobal(L(), "Args");
        for (size_t i = 0; i < row.arguments.size(); ++i) {
            SCOPED_TRACE("argument " + std::to_string(i + 1) + " after the call");
            lua_rawgeti(L(), -1, static_cast<int>(i + 1));
            const std::string& type = row.arguments[i];
            if (type == "number") {
                EXPECT_EQ(lua_tonumber(L(), -1), kMessage);
            } else if (type == "ScriptInterface" || type == "ScriptPrefs") {
                // A retired box keeps its type name with a suffix, for example "ScriptPrefs
                // (object no longer exists)". tolua_typename also leaves that name on the stack,
                // hence the extra pop here and in the branch below.
                EXPECT_EQ(std::string(tolua_typename(L(), -1)), type + " (object no longer exists)");
                lua_pop(L(), 1);
            } else {
                EXPECT_EQ(std::string(tolua_typename(L(), -1)), type);
                lua_pop(L(), 1);
            }
            lua_pop(L(), 1);
        }
        lua_pop(L(), 1);
    }
};

// Takes IsEnabled as an example, whose fallback is true. Missing: true, no step, no error line.
// Failing: true, one step, one error line. Good: false, one step, no error line, and its arguments
// are checked. LoadPrefs, which does not collect, expects no step in any form.
TEST_F(ScriptHandlers, EachHandlerGetsItsArgumentsAndFallsBackToItsDefault)
{
    for (const HandlerRow& row : Rows()) {
        for (const char* form : { "missing", "failing", "good" }) {
            SCOPED_TRACE(std::string(row.handler) + " " + form);
            Define(row, form);
            // The error lines are counted per form, so output from the previous round must not
            // reach this one.
            CloseConsole();
            Objects objects;
            ToolScript script(fState.get());
            script.LoadInfo("Probe");
            // Reset after LoadInfo, so that the count covers the handler call alone.
            CollectionSteps() = 0;

            const bool answer = row.call(script, objects);

            const bool good = std::string(form) == "good";
            if (row.fallback) {
                EXPECT_EQ(answer, good ? !*row.fallback : *row.fallback);
            }
            const bool called = std::string(form) != "missing";
            // Depends on whether the handler was called, not on whether it succeeded: a failing
            // handler still gets its step.
            EXPECT_EQ(CollectionSteps(), called && row.collects ? 1 : 0);
            const std::vector<std::string> errors = ErrorLines();
            if (std::string(form) == "failing") {
                // Stops the test if the count is wrong, since errors[0] is read next.
                ASSERT_EQ(errors.size(), 1u);
                EXPECT_NE(errors[0].find(std::string("broken ") + row.handler), std::string::npos) << errors[0];
            } else {
                EXPECT_TRUE(errors.empty());
            }
            if (good) {
                EXPECT_EQ(GlobalText("Calls"), "1");
                ExpectArguments(row, objects);
            }
            // Nothing the calls pushed stays on the stack.
            EXPECT_EQ(lua_gettop(L()), 0);
            // Args holds boxes for this round's objects. Dropping the globals and running a full
            // collection clears them out while objects and script are still in scope, before the
            // next round creates new ones.
            Run("Args = nil Seen = nil");
            lua_gc(L(), LUA_GCCOLLECT, 0);
        }
    }
}

// A real boolean is required; neither Lua's nor C's idea of truth is applied. IsRelevant returning
// nil gives true although nil is false in Lua, and IsBeginnerScript returning 'yes' gives false
// although a string is true in Lua.
TEST_F(ScriptHandlers, AnswersOfTheWrongKindGiveTheDefault)
{
    struct Case {
        const char* source;
        std::function<bool(ToolScript&, Objects&)> call;
        bool expected;
    };
    // The expected values equal the fallbacks in Rows: true for IsEnabled and IsRelevant, false
    // for the other two.
    const Case cases[] = {
        { "function Probe:IsEnabled() return 0 end", [](ToolScript& s, Objects& o) { return s.IsEnabled(o.Interface()); },
          true },
        { "function Probe:IsRelevant() return nil end",
          [](ToolScript& s, Objects& o) { return s.IsRelevant(o.Interface()); }, true },
        { "function Probe:IsBeginnerScript() return 'yes' end",
          [](ToolScript& s, Objects&) { return s.IsBeginnerScript(); }, false },
        { "function Probe:OnInputDeviceEvent() return 1 end",
          [](ToolScript& s, Objects& o) { return s.OnInputDeviceEvent(o.Interface(), &o.device); }, false },
        { "function Probe:OnInputDeviceEvent() return {} end",
          [](ToolScript& s, Objects& o) { return s.OnInputDeviceEvent(o.Interface(), &o.device); }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Run("Probe = {}");
        Run(c.source);
        Objects objects;
        ToolScript script(fState.get());
        script.LoadInfo("Probe");
        EXPECT_EQ(c.call(script, objects), c.expected);
    }
    // Checked once for all cases: an answer of the wrong kind is dropped silently, unlike an error
    // raised by the handler.
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(ScriptHandlers, ASpacerCallsNothingEvenWhereAnEmptyNameFindsATable)
{
    // A table under the empty name, and a RunUpdateTable of KAVO: a spacer must reach neither.
    Run("Called = 0\n"
        "local everything = setmetatable({}, { __index = function() return function() Called = Called + 1 return true end end })\n"
        "_G[''] = everything\n"
        "function KAVO:RunUpdateTable() Called = Called + 1 end");
    // LoadInfo is not called, so the table name stays empty, and looking it up would find the
    // table planted in _G['']. That table answers any key with a function that counts the call and
    // returns true.
    ToolScript spacer(fState.get());
    spacer.fSpacer = true;
    Objects objects;
    for (const HandlerRow& row : Rows()) {
        SCOPED_TRACE(row.handler);
        const bool answer = row.call(spacer, objects);
        if (row.fallback) {
            EXPECT_EQ(answer, *row.fallback);
        }
    }
    // One total for all rows. It would rise if a handler were looked up under the empty name, or
    // if the UpdateWidgets row reached KAVO:RunUpdateTable.
    EXPECT_EQ(GlobalText("Called"), "0");
    EXPECT_EQ(CollectionSteps(), 0);
    EXPECT_STREQ(spacer.fLabel.Buffer(), "<No Label>");
}

TEST_F(ScriptHandlers, UpdateWidgetsRunsTheUpdateTableOfKavoAsWell)
{
    // Lets the script read the C++ step counter, so RunUpdateTable can note how many steps had
    // been taken when it started.
    lua_pushcfunction(L(), [](lua_State* interpreter) {
        lua_pushinteger(interpreter, CollectionSteps());
        return 1;
    });
    lua_setglobal(L(), "StepsSoFar");
    Run("function KAVO:RunUpdateTable(scriptInterface)\n"
        "  Order = Order .. 'table;'\n"
        "  TableSelf = (self == KAVO)\n"
        "  TableArgument = tolua.type(scriptInterface)\n"
        "  StepsBeforeTable = StepsSoFar()\n"
        "end");
    struct Case {
        const char* source;
        const char* order;
        int stepsBeforeTable;
        int steps;
    };
    // The handler comes first, then its collection step, then the update table with a step of its
    // own. With a working handler that gives 1 step before the table and 2 at the end; without a
    // handler, 0 and 1. A failing handler counts like a working one and does not stop the table.
    const Case cases[] = {
        { "Probe = {}", "table;", 0, 1 },
        { "Probe = {} function Probe:UpdateWidgets() Order = Order .. 'widgets;' end", "widgets;table;", 1, 2 },
        { "Probe = {} function Probe:UpdateWidgets() error('broken widgets') end", "table;", 1, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Run(c.source);
        // Order must be a string before the call, because RunUpdateTable appends to it and
        // concatenating nil would raise an error.
        Run("Order = ''");
        Objects objects;
        ToolScript script(fState.get());
        script.LoadInfo("Probe");
        CollectionSteps() = 0;
        script.UpdateWidgets(objects.Interface());
        EXPECT_EQ(GlobalText("Order"), c.order);
        EXPECT_TRUE(GlobalIsTrue("TableSelf"));
        EXPECT_EQ(GlobalText("TableArgument"), "ScriptInterface");
        EXPECT_EQ(GlobalText("StepsBeforeTable"), std::to_string(c.stepsBeforeTable));
        EXPECT_EQ(CollectionSteps(), c.steps);
    }
}

// A document of two top-level layers, with script functions that change its current layer
// and frame.
class ScriptRun : public kavotest::KavoScriptTest {
protected:
    void SetUp() override
    {
        KavoScriptTest::SetUp();
        fDocument.AddLayer(new KavoLayer);
        fDocument.AddLayer(new KavoLayer);
        // The starting point for the cases: SelectLayer(1) is a switch from here, SelectLayer(0)
        // is not.
        fDocument.SetSelLayer(fDocument.Layer(0));
        // The document travels as the closure's upvalue, so scripts need no global for it. A light
        // user datum has no finalizer, so closing the Lua state does not touch fDocument.
        lua_pushlightuserdata(L(), &fDocument);
        lua_pushcclosure(L(), SelectLayer, 1);
        lua_setglobal(L(), "SelectLayer");
        lua_pushlightuserdata(L(), &fDocument);
        lua_pushcclosure(L(), SetFrame, 1);
        lua_setglobal(L(), "SetFrame");
        MainWindow = MakeWindow();
    }

    // Valid only inside the closures made in SetUp, which hold the document as their first
    // upvalue.
    static KavoDoc* Document(lua_State* interpreter)
    {
        return static_cast<KavoDoc*>(lua_touserdata(interpreter, lua_upvalueindex(1)));
    }
    // The index is passed straight to Layer, so it counts from 0, unlike Lua's own tables.
    static int SelectLayer(lua_State* interpreter)
    {
        KavoDoc* document = Document(interpreter);
        document->SetSelLayer(document->Layer(static_cast<int32_t>(lua_tointeger(interpreter, 1))));
        return 0;
    }
    static int SetFrame(lua_State* interpreter)
    {
        Document(interpreter)->SetCurFrame(static_cast<int32_t>(lua_tointeger(interpreter, 1)));
        return 0;
    }

    // Counts over everything recorded since fWhats was last cleared, so a test that wants a figure
    // per case must clear it first.
    int CountDocumentChanged() const
    {
        return static_cast<int>(std::count(fApp.fWhats.begin(), fApp.fWhats.end(), 1005));
    }

    KavoDoc fDocument;
};

// What counts is whether the current layer differs after the script from what it was before.
// Starting at layer 0, SelectLayer(1) gives one message, while selecting layer 0 again or changing
// the frame gives none. An error raised after the switch does not suppress the message.
TEST_F(ScriptRun, OnlyASwitchOfTheCurrentLayerTellsTheMainWindow)
{
    struct Case {
        const char* source;
        int documentChanged;
        int steps;
    };
    const Case cases[] = {
        { "function Probe:Run() SelectLayer(1) end", 1, 1 },
        { "function Probe:Run() SetFrame(12) end", 0, 1 },
        { "function Probe:Run() SelectLayer(0) end", 0, 1 },
        { "function Probe:Run() SelectLayer(1) error('after the switch') end", 1, 1 },
        { "", 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // An earlier case may have left layer 1 selected. The list is cleared after this
        // selection, so that nothing it might send is counted for the case.
        fDocument.SetSelLayer(fDocument.Layer(0));
        fApp.fWhats.clear();
        Run("Probe = {}");
        // The last case has an empty source, which leaves Probe without a Run method: no call, no
        // step, no message.
        Run(c.source);
        MenuScript script(fState.get());
        script.LoadInfo("Probe");
        CollectionSteps() = 0;
        StandIn scriptInterface;
        script.Run(scriptInterface.As<ScriptInterface>(), &fDocument);
        EXPECT_EQ(CountDocumentChanged(), c.documentChanged);
        EXPECT_EQ(CollectionSteps(), c.steps);
    }
}

// SelectLayer reaches fDocument through its upvalue, not through the argument of Run, so the
// script switches layers even when Run is given a null document.
TEST_F(ScriptRun, WithoutAMainWindowOrADocumentRunStillRuns)
{
    Run("Probe = {} Runs = 0 function Probe:Run() Runs = Runs + 1 SelectLayer(1) end");
    MenuScript script(fState.get());
    script.LoadInfo("Probe");
    StandIn scriptInterface;
    // Stays null for both calls, so the second has neither a window nor a document. The layer
    // switch in the first must then pass without a message.
    MainWindow = nullptr;
    script.Run(scriptInterface.As<ScriptInterface>(), &fDocument);
    script.Run(scriptInterface.As<ScriptInterface>(), nullptr);
    EXPECT_EQ(GlobalText("Runs"), "2");
    EXPECT_EQ(CountDocumentChanged(), 0);
}

} // namespace
