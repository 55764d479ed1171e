// Script dialogs: the protocol forwarded to the script object, the buttons a modal show adds,
// binding to the calling interpreter, and the global through which each dialog is reached.
#include "scripting/gui/qv_simpledialog.h"

#include "tests/framework/gui/dialogs/dialogtestsupport.h"
#include "tests/scripting/scripttestsupport.h"

#include "framework/core/application/printscripterror.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "scripting/gui/widgetfactories.h"
#include "scripting/modules/qvguimodule.h"
#include "scripting/qv_luastate.h"

#include <lua.hpp>
#include <tolua++.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using dialogtest::Beeps;
using scripttest::operator==;
using Calls = std::vector<std::string>;

// Handlers that note every call in the global calls; UpdateWidgets also runs the test's hook.
const char kJournalingHandlers[] = R"(
calls = {}
valid = false
function Note(text) calls[#calls + 1] = text end
handlers = {
  HandleMessage = function(self, what) Note("message " .. what) end,
  OnValidate = function(self) Note("validate") return valid end,
  OnOK = function(self) Note("ok") end,
  UpdateWidgets = function(self) Note("update") ShowHook() end,
}
)";

// Holds the one hook shared by the tests and the script. It is returned by reference, so a test
// assigns to it and CallShowHook runs whatever is there. Being static, it outlives a test, and the
// hooks capture test locals by reference, so TearDown has to empty it.
std::function<void()>& ShowHook()
{
    static std::function<void()> hook;
    return hook;
}

// The Lua function behind the global ShowHook, reached from the UpdateWidgets handler.
int CallShowHook(lua_State*)
{
    // Tests that set no hook still run the UpdateWidgets handler, and calling an empty
    // std::function would throw through the interpreter.
    if (ShowHook())
        ShowHook()();
    // Tells Lua that no results were pushed.
    return 0;
}

// Gives each test a fresh interpreter with the journaling handlers. A test makes a dialog through
// the script, and showing it runs the UpdateWidgets handler, which calls the test's hook. The hook
// queues clicks, the handlers note what reaches them, and Journal reads those notes back.
class SimpleDialogs : public dialogtest::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // New dialogs take their parent from MainWindow, which the first test checks through
        // fParentWnd.
        MainWindow = fWindow;
        InstallScriptConsole();
        fState = std::make_unique<QV_LuaState>();
        ASSERT_NE(L(), nullptr);
        ASSERT_EQ(OpenQvGuiModule(L()), 1);
        // Adds SimpleDialogRegister to the QV.GUI table, which the call before has already filled.
        // An existing table is kept, so the widget functions stay beside it.
        RegisterSimpleDialogFunction(fState.get());
        // The handlers look ShowHook up by its global name when they run, so it has to be
        // registered before the first dialog is shown.
        lua_register(L(), "ShowHook", CallShowHook);
        Run(kJournalingHandlers);
    }
    void TearDown() override
    {
        // The hook refers to locals of the test that has just ended, so it is dropped before
        // anything else is torn down.
        ShowHook() = nullptr;
        // The interpreter closes before the console and the windows go, the reverse of the order
        // in SetUp.
        fState.reset();
        UninstallScriptConsole();
        DialogTest::TearDown();
        ClearRecordedScriptErrors();
        MainWindow = nullptr;
    }

    // The pointer is borrowed from fState and must not be used after fState.reset().
    lua_State* L() const { return fState->Interpreter(); }

    // Runs a chunk in the fixture's interpreter. A failing chunk leaves its message on top of the
    // stack, where the assertion reads it. ASSERT_EQ returns only from this helper, so the calling
    // test goes on after a failure.
    void Run(const std::string& source)
    {
        ASSERT_EQ(luaL_dostring(L(), source.c_str()), 0) << lua_tostring(L(), -1);
    }

    // A dialog made through the script function with the table handlers, kept in the global.
    QV_SimpleDialog* MakeDialog(const std::string& global = "dialog")
    {
        Run(global + " = QV.GUI.SimpleDialog('Script Dialog', handlers)");
        return Global(global);
    }

    // The dialog the global refers to, null when it holds none.
    QV_SimpleDialog* Global(const std::string& name)
    {
        lua_getglobal(L(), name.c_str());
        // Only a full userdata is unboxed; a number, a table or nil gives null. The box holds just
        // a pointer to the dialog, so the result stays usable after the pop.
        void* object = lua_type(L(), -1) == LUA_TUSERDATA ? tolua_tousertype(L(), -1, nullptr) : nullptr;
        lua_pop(L(), 1);
        return static_cast<QV_SimpleDialog*>(object);
    }
    // Tells a cleared global from one holding some other value, for which Global would also return
    // null.
    bool GlobalIsNil(const std::string& name)
    {
        lua_getglobal(L(), name.c_str());
        const bool isNil = lua_isnil(L(), -1);
        lua_pop(L(), 1);
        return isNil;
    }

    // Copies the script's calls table, oldest note first. Running "calls = {}" starts a new
    // journal, because Note looks the table up by name each time.
    Calls Journal()
    {
        Calls calls;
        lua_getglobal(L(), "calls");
        // Lua arrays start at 1. Each entry is pushed above the table and popped again, so at the
        // top of every pass the table is back at index -1.
        for (int i = 1; i <= static_cast<int>(lua_objlen(L(), -1)); ++i) {
            lua_rawgeti(L(), -1, i);
            // The text is copied into a std::string before the pop, since Lua may free its own
            // string once nothing refers to it.
            calls.push_back(lua_tostring(L(), -1));
            lua_pop(L(), 1);
        }
        lua_pop(L(), 1);
        return calls;
    }

    // The interpreter the dialogs bind to. The last test resets it early to leave a dialog behind
    // without one.
    std::unique_ptr<QV_LuaState> fState;
};

TEST_F(SimpleDialogs, ADialogBelongsToTheMainWindowAndLaysOutOneColumnUnderANumberedName)
{
    QV_SimpleDialog* dialog = new QV_SimpleDialog("Options");
    QV_SimpleDialog* next = new QV_SimpleDialog("More");
    EXPECT_EQ(dialog->fParentWnd, fWindow);
    EXPECT_STREQ(dialog->fTitle.Buffer(), "Options");
    // The dialog was made directly in C++ and not registered from a script, so it has no
    // interpreter to call.
    EXPECT_EQ(dialog->fBinding, nullptr);
    ASSERT_EQ(dialog->CountViews(), 1);
    EXPECT_EQ(dialog->ViewAt(0), dialog->fLayout);
    QV_LayoutView* layout = dialog->fLayout;
    EXPECT_EQ(layout->FollowFlags(), 3);
    EXPECT_TRUE(layout->IsColumn());
    EXPECT_EQ(layout->Spacing(), 8);
    EXPECT_EQ(layout->HorizontalMargin(), 8);
    EXPECT_EQ(layout->VerticalMargin(), 8);

    const std::string name = dialog->fScriptName.Buffer();
    const std::string prefix = "QV_SimpleDialog";
    ASSERT_EQ(name.compare(0, prefix.size(), prefix), 0) << name;
    const int number = std::stoi(name.substr(prefix.size()));
    // std::stoi skips leading zeros and stops at the first character that is not a digit, so the
    // number is put back into a name and compared. A name ending in 07 would read as 7 and fail
    // here.
    EXPECT_EQ(prefix + std::to_string(number), name) << "the prefix and a plain decimal number";
    // Numbers are compared relative to each other because the start depends on how many dialogs
    // the process has made before.
    EXPECT_EQ(std::string(next->fScriptName.Buffer()), prefix + std::to_string(number + 1));
    // Neither dialog was shown, so the test still owns both.
    delete dialog;
    delete next;
}

// Presses OK twice in one modal show: the first press is refused because valid starts as false,
// the second is accepted after a call queued between them sets it to true.
TEST_F(SimpleDialogs, TheScriptSeesWidgetMessagesAndDecidesWhetherOkEndsTheDialog)
{
    QV_SimpleDialog* dialog = MakeDialog();
    ASSERT_NE(dialog, nullptr);
    QV_Button* widget = GuiFactory::Button("Go", MSG_BASE + 3);
    dialog->fLayout->AddChild(widget, QV_View::ALIGN_LEFT);
    // The name is copied now because the dialog is gone once DoModal returns, and the last check
    // still needs it.
    const std::string global = dialog->fScriptName.Buffer();
    EXPECT_EQ(Global(global), dialog) << "registration set the dialog's global";
    int32_t beepsAfterRefusal = -1;
    // Runs inside DoModal, from the script's UpdateWidgets handler, when the window and its
    // buttons already exist. The clicks are queued and handled in order after the hook returns.
    ShowHook() = [&] {
        QV_Wnd* window = dialog->Window();
        ASSERT_NE(window, nullptr);
        InjectClick(window, widget);
        InjectClick(window, dialog->fDefaultButton);
        // Queued rather than run at once, so that it falls between the two OK presses: it reads
        // the beep count left by the refusal and then lets the next press through.
        PostCall(window, [&] {
            beepsAfterRefusal = Beeps();
            Run("Note('still open') valid = true");
        });
        InjectClick(window, dialog->fDefaultButton);
        // Makes sure the modal loop ends even if no click ends it; DoModal then answers kStuck.
        PostSafetyEnd(window);
    };
    EXPECT_EQ(dialog->DoModal(), MSG_OK);
    // The widget's MSG_BASE + 3 arrives as -9997, so MSG_BASE is -10000. OK is -1006, and each
    // press is first passed to HandleMessage, then validated; OnOK runs only after the answer
    // true.
    EXPECT_EQ(Journal(), (Calls { "update", "message -9997", "message -1006", "validate", "still open",
                                  "message -1006", "validate", "ok" }));
    EXPECT_EQ(beepsAfterRefusal, 1) << "a refused OK beeps";
    // The count is still one, so the accepted OK did not beep.
    EXPECT_EQ(Beeps(), 1);
    EXPECT_TRUE(GlobalIsNil(global)) << "the deleted dialog cleared its global";
}

TEST_F(SimpleDialogs, CancelGoesOnToTheDialogWindowAndEndsTheDialog)
{
    QV_SimpleDialog* dialog = MakeDialog();
    ShowHook() = [&] {
        QV_Wnd* window = dialog->Window();
        InjectClick(window, dialog->fCancelButton);
        PostSafetyEnd(window);
    };
    EXPECT_EQ(dialog->DoModal(), MSG_CANCEL);
    // The handlers' valid is still false here, yet Cancel ends the dialog, since it does not ask
    // OnValidate.
    EXPECT_EQ(Journal(), (Calls { "update", "message -1007" })) << "nothing validated or taken";
}

// Probes both edges of the range kept for script widgets. With MSG_BASE at -10000, the codes
// -10000 to -9000 reach the script and stop, while -10001 and -8999 reach the script and also go
// on. Zero reaches neither.
TEST_F(SimpleDialogs, MessageZeroAndTheScriptWidgetsRangeStopAtTheDialog)
{
    QV_SimpleDialog* dialog = MakeDialog();
    dialog->DoModeless();
    QV_Wnd* window = dialog->Window();
    ASSERT_NE(window, nullptr);
    // One code with the two places it may reach: the script's HandleMessage, and the application
    // behind the window.
    struct Case {
        int32_t what;
        bool scriptSees;
        bool goesOn;
    };
    const Case cases[] = {
        { 0, false, false },
        { MSG_BASE, true, false },
        { MSG_BASE + 3, true, false },
        { -9000, true, false },
        { -8999, true, true },
        { MSG_BASE - 1, true, true },
        { 7, true, true },
    };
    for (const Case& c : cases) {
        // Showing the dialog has already noted "update", and every case adds its own notes, so
        // both records are emptied before each send.
        Run("calls = {}");
        fApp.fWhats.clear();
        dialog->SendWhat(c.what);
        const Calls expected = c.scriptSees ? Calls { "message " + std::to_string(c.what) } : Calls {};
        EXPECT_EQ(Journal(), expected) << c.what;
        const std::vector<int32_t> reached = c.goesOn ? std::vector<int32_t> { c.what } : std::vector<int32_t> {};
        EXPECT_EQ(fApp.fWhats, reached) << c.what << ": through the window and its owner to the application";
    }
    window->DestroyWindow();
}

// The argument picks the handler: false runs the script's UpdateWidgets and true runs its OnOK. No
// hook is set here, so the call to ShowHook inside the first handler does nothing.
TEST_F(SimpleDialogs, UpdateWidgetsRunsTheScriptsUpdateWidgetsOrOnOk)
{
    QV_SimpleDialog* dialog = MakeDialog();
    dialog->UpdateWidgets(false);
    dialog->UpdateWidgets(true);
    EXPECT_EQ(Journal(), (Calls { "update", "ok" }));

    // Without handlers nothing is called and nothing is reported.
    Run("bare = QV.GUI.SimpleDialog('Bare', {})");
    QV_SimpleDialog* bare = Global("bare");
    bare->UpdateWidgets(false);
    bare->UpdateWidgets(true);
    bare->SendWhat(MSG_BASE);
    // With no OnValidate to ask, the dialog counts as valid, so a script without handlers can
    // still be closed with OK.
    EXPECT_TRUE(bare->OnValidate());
    EXPECT_TRUE(scripttest::ConsoleLines().empty());
    delete bare;
    delete dialog;
}

// Only the boolean false refuses. This is not Lua's own idea of truth: a handler that returns
// nothing gives nil, which Lua treats as false, yet the dialog counts it as valid.
TEST_F(SimpleDialogs, OnValidateCountsAMissingFailingOrNonBooleanAnswerAsTrue)
{
    struct Case {
        const char* handler;
        bool valid;
    };
    const Case cases[] = {
        { "nil", true },
        { "function(self) return false end", false },
        { "function(self) return true end", true },
        { "function(self) return 0 end", true },
        { "function(self) return 'no' end", true },
        { "function(self) end", true },
        { "function(self) error('validation broke') end", true },
    };
    for (const Case& c : cases) {
        // The handler is replaced before the dialog is made, so the new one is in the table the
        // dialog receives. Assigning nil removes the entry.
        Run(std::string("handlers.OnValidate = ") + c.handler);
        QV_SimpleDialog* dialog = MakeDialog();
        EXPECT_EQ(dialog->OnValidate(), c.valid) << c.handler;
        delete dialog;
    }
    // Lua puts the chunk name and line in front of the error text, so the lines are searched for
    // the words instead of being compared whole.
    bool printed = false;
    for (const scripttest::ConsoleLine& line : scripttest::ConsoleLines()) {
        if (line.text.find("validation broke") != std::string::npos) {
            printed = true;
            EXPECT_TRUE(line.color == scripttest::kDarkRed);
        }
    }
    EXPECT_TRUE(printed) << "a failing handler prints its error";
}

TEST_F(SimpleDialogs, AModalShowAddsARightAlignedRowWithOkAndCancel)
{
    QV_SimpleDialog* dialog = MakeDialog();
    QV_StaticText* text = GuiFactory::StaticText("A line of text much wider than both buttons together");
    dialog->fLayout->AddChild(text, QV_View::ALIGN_LEFT);
    // These outlive the hook, but the buttons go with the dialog when DoModal ends. The hook
    // therefore copies each measure into a number, and only the numbers are used afterwards.
    QV_Button* ok = nullptr;
    QV_Button* cancel = nullptr;
    int32_t okWidth = 0, cancelWidth = 0, okRight = 0, cancelLeft = 0, cancelRight = 0, textRight = 0;
    ShowHook() = [&] {
        ok = dynamic_cast<QV_Button*>(dialog->fDefaultButton);
        cancel = dynamic_cast<QV_Button*>(dialog->fCancelButton);
        ASSERT_NE(ok, nullptr);
        ASSERT_NE(cancel, nullptr);
        EXPECT_STREQ(ok->fLabel.Buffer(), "OK");
        EXPECT_EQ(ok->fMessage, MSG_OK);
        EXPECT_TRUE(ok->fIsDefault);
        EXPECT_STREQ(cancel->fLabel.Buffer(), "Cancel");
        EXPECT_EQ(cancel->fMessage, MSG_CANCEL);
        EXPECT_FALSE(cancel->fIsDefault);
        okWidth = ok->Width();
        cancelWidth = cancel->Width();
        // Width() - 1 is the button's last column. The views sit in different parents, so their
        // edges can be compared only in window coordinates.
        okRight = ok->LocalToWindow(QV_Point(ok->Width() - 1, 0)).x;
        cancelLeft = cancel->LocalToWindow(QV_Point(0, 0)).x;
        cancelRight = cancel->LocalToWindow(QV_Point(cancel->Width() - 1, 0)).x;
        textRight = text->LocalToWindow(QV_Point(text->Width() - 1, 0)).x;
        InjectClick(dialog->Window(), cancel);
        PostSafetyEnd(dialog->Window());
    };
    EXPECT_EQ(dialog->DoModal(), MSG_CANCEL);
    // Both labels are short, so 64 is a minimum width the dialog asks for; a plain button from the
    // factory has none.
    EXPECT_GE(okWidth, 64);
    EXPECT_GE(cancelWidth, 64);
    EXPECT_LT(okRight, cancelLeft) << "OK comes first";
    // The text is wider than both buttons together, so it sets the width of the column. Equal
    // right edges then show the row is aligned right and not merely placed first.
    EXPECT_EQ(cancelRight, textRight) << "the row ends where the widest line does";
}

TEST_F(SimpleDialogs, AModelessShowAddsNoButtonsAndItsCloseBoxEndsIt)
{
    QV_SimpleDialog* dialog = MakeDialog();
    dialog->fLayout->AddChild(GuiFactory::StaticText("Only text"), QV_View::ALIGN_LEFT);
    const int32_t children = dialog->fLayout->CountChildren();
    dialog->DoModeless();
    QV_Wnd* window = dialog->Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(dialog->fLayout->CountChildren(), children);
    EXPECT_EQ(dialog->fDefaultButton, nullptr);
    EXPECT_EQ(dialog->fCancelButton, nullptr);
    // Set after the show and before the close, because the close box asks OnValidate just as OK
    // does and false would refuse it.
    Run("valid = true");
    Platform::NativeEvent close;
    close.kind = Platform::NATIVE_CLOSE;
    // The close event is handed straight to the window, without passing through a queue.
    window->WindowProcedure(close);
    EXPECT_FALSE(QV_Wnd::IsLiveWindow(window));
    // No "message" is noted: the close box goes to validation and OnOK without a button's code
    // being sent.
    EXPECT_EQ(Journal(), (Calls { "update", "validate", "ok" }));
}

// An interpreter with the same widget module but no QV_LuaState behind it. Registration runs here
// without an error, yet finds nothing to bind the dialog to, so fBinding stays null.
class ForeignInterpreter {
public:
    ForeignInterpreter() : fInterpreter(luaL_newstate())
    {
        luaL_openlibs(fInterpreter);
        OpenQvGuiModule(fInterpreter);
        // Registered as a plain global, since RegisterSimpleDialogFunction takes a QV_LuaState and
        // there is none here.
        lua_register(fInterpreter, "SimpleDialogRegister", SimpleDialogRegister);
    }
    ~ForeignInterpreter() { lua_close(fInterpreter); }
    // A dialog registered here, with a HandleMessage that would fail the test if called.
    QV_SimpleDialog* MakeDialog()
    {
        const char* source = "d = QV.GUI.QV_SimpleDialog:new('Foreign') "
                             "d.HandleMessage = function() error('called') end "
                             "SimpleDialogRegister(d)";
        EXPECT_EQ(luaL_dostring(fInterpreter, source), 0) << lua_tostring(fInterpreter, -1);
        lua_getglobal(fInterpreter, "d");
        QV_SimpleDialog* dialog = static_cast<QV_SimpleDialog*>(tolua_tousertype(fInterpreter, -1, nullptr));
        lua_pop(fInterpreter, 1);
        return dialog;
    }
    // Owned by this object and closed in its destructor; dialogs made here are separate C++
    // objects.
    lua_State* fInterpreter;
};

// Without a binding the dialog drops every message it is sent: no handler runs, and nothing
// reaches the window or the application. So OK and Cancel have no effect, and the modal show ends
// only through the safety end.
TEST_F(SimpleDialogs, ADialogRegisteredFromAnUnknownInterpreterStaysUnboundAndPassesNothingOn)
{
    ForeignInterpreter foreign;
    QV_SimpleDialog* modal = foreign.MakeDialog();
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(modal->fBinding, nullptr);
    // The records go through the owner's queue: the unbound dialog runs no script to hook.
    PostCall(fWindow, [&] {
        QV_Wnd* window = modal->Window();
        ASSERT_NE(window, nullptr);
        InjectClick(window, modal->fDefaultButton);
        InjectClick(window, modal->fCancelButton);
        PostSafetyEnd(window);
    });
    EXPECT_EQ(modal->DoModal(), kStuck) << "neither OK nor Cancel ends it";
    EXPECT_EQ(Beeps(), 0);

    QV_SimpleDialog* modeless = foreign.MakeDialog();
    modeless->DoModeless();
    QV_Wnd* window = modeless->Window();
    // Drops what the application recorded earlier, so that the check below covers only the two
    // codes sent next.
    fApp.fWhats.clear();
    modeless->SendWhat(MSG_OK);
    modeless->SendWhat(MSG_CANCEL);
    EXPECT_TRUE(fApp.fWhats.empty());
    EXPECT_TRUE(QV_Wnd::IsLiveWindow(window));
    Platform::NativeEvent close;
    close.kind = Platform::NATIVE_CLOSE;
    window->WindowProcedure(close);
    EXPECT_FALSE(QV_Wnd::IsLiveWindow(window)) << "the close box still ends it";
    EXPECT_TRUE(scripttest::ConsoleLines().empty()) << "no handler ran";
}

TEST_F(SimpleDialogs, RegisteringSomethingOtherThanADialogRaisesTheArgumentError)
{
    // A real dialog that is made but not registered. In the last call below it is a valid first
    // argument, so only the extra 1 can cause the refusal.
    Run("extra = QV.GUI.QV_SimpleDialog:new('Extra')");
    const char* calls[] = {
        "QV.GUI.SimpleDialogRegister(5)",
        "QV.GUI.SimpleDialogRegister({})",
        "QV.GUI.SimpleDialogRegister()",
        "QV.GUI.SimpleDialogRegister(nil)",
        "QV.GUI.SimpleDialogRegister(extra, 1)",
    };
    for (const char* call : calls) {
        // Each failing chunk leaves its message on the stack; going back to this height keeps the
        // messages from piling up.
        const int top = lua_gettop(L());
        ASSERT_NE(luaL_dostring(L(), call), 0) << call;
        // Copied before lua_settop drops the Lua string it comes from.
        const std::string message = lua_tostring(L(), -1);
        EXPECT_NE(message.find("error in function 'SimpleDialogRegister'"), std::string::npos) << message;
        lua_settop(L(), top);
    }
    QV_SimpleDialog* extra = Global("extra");
    EXPECT_EQ(extra->fBinding, nullptr) << "an extra argument registers nothing";
    delete extra;
}

TEST_F(SimpleDialogs, RegisteringTheFunctionMakesOrReusesQvAndGuiAndLeavesTheStack)
{
    // Nothing there, QV without GUI, and both present: the function has to make two tables, one,
    // or none. The kept entries mark the tables that existed before.
    const char* setups[] = { "", "QV = { kept = 1 }", "QV = { kept = 1, GUI = { kept = 2 } }" };
    for (const char* setup : setups) {
        QV_LuaState state;
        lua_State* interpreter = state.Interpreter();
        ASSERT_EQ(luaL_dostring(interpreter, setup), 0);
        // Remembers the GUI table itself. It is nil in the first two setups, and in the third the
        // later comparison shows that the same table is still in place.
        ASSERT_EQ(luaL_dostring(interpreter, "before = QV and QV.GUI"), 0);
        // A marker for the top of the stack: the height alone would not reveal a value popped and
        // another pushed in its place.
        lua_pushinteger(interpreter, 99);
        const int top = lua_gettop(interpreter);
        RegisterSimpleDialogFunction(&state);
        EXPECT_EQ(lua_gettop(interpreter), top) << setup;
        EXPECT_EQ(lua_tointeger(interpreter, -1), 99) << setup;
        const char* check = "assert(type(QV.GUI.SimpleDialogRegister) == 'function') "
                            "assert(before == nil or before == QV.GUI) "
                            "assert(QV.kept == nil or QV.kept == 1) "
                            "assert(QV.GUI.kept == nil or QV.GUI.kept == 2)";
        EXPECT_EQ(luaL_dostring(interpreter, check), 0) << setup << ": " << lua_tostring(interpreter, -1);
    }
}

TEST_F(SimpleDialogs, ANewDialogNeverTakesTheNameOfALiveOne)
{
    QV_SimpleDialog* first = MakeDialog("first");
    QV_SimpleDialog* second = MakeDialog("second");
    // The names are copied because they are still compared after their dialogs have been deleted.
    const std::string firstName = first->fScriptName.Buffer();
    const std::string secondName = second->fScriptName.Buffer();
    EXPECT_NE(firstName, secondName);
    delete first;
    EXPECT_TRUE(GlobalIsNil(firstName));

    // Made after the first dialog is gone but while the second lives. Numbering by the count of
    // live dialogs would give 1, 2 and then 2 again, and the third would take over the second's
    // global.
    QV_SimpleDialog* third = MakeDialog("third");
    const std::string thirdName = third->fScriptName.Buffer();
    EXPECT_NE(thirdName, secondName);
    EXPECT_NE(thirdName, firstName);
    EXPECT_EQ(Global(secondName), second) << "the third dialog did not replace the second's global";

    delete third;
    EXPECT_TRUE(GlobalIsNil(thirdName));
    EXPECT_EQ(Global(secondName), second);
    // Empties the journal so that the single "ok" can come only from the second dialog, after both
    // its neighbours are gone.
    Run("calls = {}");
    second->UpdateWidgets(true);
    EXPECT_EQ(Journal(), (Calls { "ok" })) << "the second dialog's handlers still run";

    // A global the script has since pointed elsewhere is not the dialog's to clear.
    Run(secondName + " = 42");
    delete second;
    lua_getglobal(L(), secondName.c_str());
    EXPECT_EQ(lua_tointeger(L(), -1), 42);
    lua_pop(L(), 1);
}

// Closing the interpreter does not delete the dialog, which C++ still holds. LiveBinding then
// answers null, so validation falls back to true and UpdateWidgets has no handler to run.
TEST_F(SimpleDialogs, ADialogOutlivingItsInterpreterIsDeletedSafely)
{
    QV_SimpleDialog* dialog = MakeDialog();
    fState.reset();
    EXPECT_EQ(dialog->LiveBinding(), nullptr);
    EXPECT_TRUE(dialog->OnValidate());
    dialog->UpdateWidgets(true);
    delete dialog;
}

} // namespace
