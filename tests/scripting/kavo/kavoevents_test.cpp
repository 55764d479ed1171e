// The event records of tool scripts: their values as made, the key's byte, every field as
// scripts read and write it, and records that scripts keep beyond their call.
#include "tests/scripting/kavo/kavoscripttest.h"

#include "framework/core/records/qv_message.h"
#include "tests/scripting/modules/scriptcases.h"

#include <gtest/gtest.h>

namespace {

using kavotest::StandIn;

// Declared without an initialiser, the record has to get its empty state from KeyEvent itself. The
// ASSERT on the key pointer ends the test before the two reads through it could dereference null.
TEST(KeyEventRecord, ANewRecordHoldsNoViewNoKeyAndNoFlags)
{
    KeyEvent event;
    EXPECT_EQ(event.view, nullptr);
    ASSERT_NE(event.key, nullptr);
    EXPECT_EQ(event.key[0], '\0');
    EXPECT_EQ(event.key[1], '\0');
    EXPECT_EQ(event.keyCode, 0);
    EXPECT_FALSE(event.shiftKey);
    EXPECT_FALSE(event.ctrlKey);
    EXPECT_FALSE(event.altKey);
}

// SetKeyCode keeps the whole code in keyCode but only its low eight bits in key: 0x141 loses the
// 0x100 and leaves 0x41, 'A', while -39 ends in the byte 0xD9. The second byte stays zero, so key
// can be read as a C string.
TEST(KeyEventRecord, TheKeyIsTheLowByteOfTheKeyCode)
{
    const struct {
        int32_t code;
        char key;
    } cases[] = { { 'a', 'a' }, { 32, ' ' }, { 0x141, 'A' }, { -1, '\xFF' }, { -39, static_cast<char>(0xD9) }, { 0, '\0' } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        KeyEvent event;
        event.SetKeyCode(c.code);
        EXPECT_EQ(event.keyCode, c.code);
        EXPECT_EQ(event.key[0], c.key);
        EXPECT_EQ(event.key[1], '\0');
    }
}

TEST(MouseEventRecord, ANewRecordIsZeroed)
{
    MouseEvent event;
    EXPECT_EQ(event.view, nullptr);
    EXPECT_EQ(event.pt.x, 0);
    EXPECT_EQ(event.startPt.y, 0);
    EXPECT_EQ(event.vec.x, 0.0f);
    EXPECT_EQ(event.startVec.y, 0.0f);
    EXPECT_FALSE(event.shiftKey || event.ctrlKey || event.altKey);
    EXPECT_EQ(event.penPressure, 0.0f);
}

// The host's side of the case file: its records and what it reads from them.
struct Host {
    MouseEvent mouse;
    KeyEvent key;
    InputDeviceEvent device;
    StandIn view;
    QV_Message message { -1014 };
    QV_Message otherMessage { -1014 };
};
// Lua calls FillHost and ReadHost with nothing but the interpreter, so they find the records
// through this pointer. Neither checks it for null: it must be set before a case runs.
Host* gHost = nullptr;

// Neighbouring flags differ, and the key's flags are the reverse of the mouse's, so a binding that
// mixes up two fields shows. The fractions are exact in binary, so scripts can compare them
// without a tolerance.
int FillHost(lua_State*)
{
    Host& host = *gHost;
    KavoView* view = host.view.As<KavoView>();
    host.mouse.view = view;
    host.mouse.pt.Set(10, 20);
    host.mouse.startPt.Set(1, 2);
    host.mouse.vec.Set(0.5f, -0.25f);
    host.mouse.startVec.Set(0.125f, 2.0f);
    host.mouse.shiftKey = true;
    host.mouse.ctrlKey = false;
    host.mouse.altKey = true;
    host.mouse.penPressure = 0.75f;
    host.key.view = view;
    // 'q' + 256 is 369, whose low byte is 'q' again: keyCode and key differ, and a case can tell
    // which of them it reads.
    host.key.SetKeyCode('q' + 256);
    host.key.shiftKey = false;
    host.key.ctrlKey = true;
    host.key.altKey = false;
    host.device.view = view;
    host.device.inputData = &host.message;
    host.device.shiftKey = true;
    host.device.ctrlKey = false;
    host.device.altKey = true;
    return 0;
}

// Expects the receiving table on top of the stack and leaves it there. Index -2 means the new pair
// table for x and y, and the receiving table in the last call, once the pair itself is on top.
void SetPair(lua_State* interpreter, const char* name, double x, double y)
{
    lua_newtable(interpreter);
    lua_pushnumber(interpreter, x);
    lua_setfield(interpreter, -2, "x");
    lua_pushnumber(interpreter, y);
    lua_setfield(interpreter, -2, "y");
    lua_setfield(interpreter, -2, name);
}

void SetFlag(lua_State* interpreter, const char* name, bool value)
{
    lua_pushboolean(interpreter, value);
    lua_setfield(interpreter, -2, name);
}

void SetText(lua_State* interpreter, const char* name, const char* text)
{
    lua_pushstring(interpreter, text);
    lua_setfield(interpreter, -2, name);
}

const char* ViewName(const KavoView* view)
{
    if (!view)
        return "none";
    return view == gHost->view.As<KavoView>() ? "view" : "other";
}

// Builds a fresh table from the C++ records at each call, bypassing the bindings, so a case can
// check that what a script wrote arrived in the record. Most mouse fields keep their plain names;
// key and device flags carry a prefix because the three records share the same flag names.
int ReadHost(lua_State* interpreter)
{
    const Host& host = *gHost;
    lua_newtable(interpreter);
    SetPair(interpreter, "pt", host.mouse.pt.x, host.mouse.pt.y);
    SetPair(interpreter, "startPt", host.mouse.startPt.x, host.mouse.startPt.y);
    SetPair(interpreter, "vec", host.mouse.vec.x, host.mouse.vec.y);
    SetPair(interpreter, "startVec", host.mouse.startVec.x, host.mouse.startVec.y);
    SetFlag(interpreter, "shiftKey", host.mouse.shiftKey);
    SetFlag(interpreter, "ctrlKey", host.mouse.ctrlKey);
    SetFlag(interpreter, "altKey", host.mouse.altKey);
    lua_pushnumber(interpreter, host.mouse.penPressure);
    lua_setfield(interpreter, -2, "penPressure");
    SetText(interpreter, "mouseView", ViewName(host.mouse.view));
    SetText(interpreter, "key", host.key.key);
    lua_pushinteger(interpreter, host.key.keyCode);
    lua_setfield(interpreter, -2, "keyCode");
    SetFlag(interpreter, "keyShift", host.key.shiftKey);
    SetFlag(interpreter, "keyCtrl", host.key.ctrlKey);
    SetFlag(interpreter, "keyAlt", host.key.altKey);
    SetText(interpreter, "keyView", ViewName(host.key.view));
    const QV_Message* data = host.device.inputData;
    SetText(interpreter, "inputData", !data ? "none" : data == &host.message ? "message" : "other");
    SetFlag(interpreter, "deviceShift", host.device.shiftKey);
    SetFlag(interpreter, "deviceCtrl", host.device.ctrlKey);
    SetText(interpreter, "deviceView", ViewName(host.device.view));
    return 1;
}

class EventRecords : public kavotest::KavoScriptTest {
protected:
    // tolua_pushusertype hands over the pointer without ownership, so the object must outlive the
    // script's use of it.
    void PushGlobal(void* object, const char* typeName, const char* name)
    {
        tolua_pushusertype(L(), object, typeName);
        lua_setglobal(L(), name);
    }
};

TEST_F(EventRecords, ScriptsReadAndWriteEveryFieldAsTheHostSeesIt)
{
    Host host;
    gHost = &host;
    host.message.Set("DeviceType", "Wacom Multitouch");
    PushGlobal(&host.mouse, "MouseEvent", "Mouse");
    PushGlobal(&host.key, "KeyEvent", "Key");
    PushGlobal(&host.device, "InputDeviceEvent", "Device");
    PushGlobal(&host.view, "KavoView", "View");
    PushGlobal(&host.message, "QV_Message", "Message");
    PushGlobal(&host.otherMessage, "QV_Message", "OtherMessage");
    lua_register(L(), "FillHost", FillHost);
    lua_register(L(), "Host", ReadHost);
    scripttest::RunScriptCases(*fState, "kavoevents_cases.lua", kavotest::KavoCaseFolder());
    // The records, the view and both messages stay the host's: the interpreter frees none.
    Run("Mouse, Key, Device, View, Message, OtherMessage = nil");
    lua_gc(L(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(host.otherMessage.fWhat, -1014);
    gHost = nullptr;
}

// The handlers store their event in globals, and the inner block then destroys the records while
// the interpreter lives on. KeptPoint refers to a part inside the mouse record, so it has to
// expire together with it.
TEST_F(EventRecords, ARecordKeptByAScriptIsGoneOnceTheHostDestroysIt)
{
    Run("Probe = {}\n"
        "function Probe:OnKeyDown(scriptInterface, event) KeptKey = event end\n"
        "function Probe:OnMouseDown(scriptInterface, event) KeptMouse = event KeptPoint = event.pt end\n"
        "function Probe:OnInputDeviceEvent(scriptInterface, event) KeptDevice = event end");
    ToolScript script(fState.get());
    script.LoadInfo("Probe");
    StandIn scriptInterface;
    {
        KeyEvent key;
        key.SetKeyCode('k');
        MouseEvent mouse;
        InputDeviceEvent device;
        script.OnKeyDown(scriptInterface.As<ScriptInterface>(), &key);
        script.OnMouseDown(scriptInterface.As<ScriptInterface>(), &mouse);
        script.OnInputDeviceEvent(scriptInterface.As<ScriptInterface>(), &device);
        // Shows that the kept reference still works while the record lives, so the errors below
        // come from its destruction.
        Run("assert(KeptKey.key == 'k')");
    }
    for (const char* use : { "return KeptKey.key", "return KeptMouse.shiftKey", "return KeptPoint.x",
                             "KeptDevice.altKey = true" }) {
        SCOPED_TRACE(use);
        // Compiling separately from running ensures that the failure expected next is a runtime
        // error and not a syntax error.
        ASSERT_EQ(luaL_loadstring(L(), use), 0);
        ASSERT_NE(lua_pcall(L(), 0, 1, 0), 0);
        EXPECT_NE(std::string(lua_tostring(L(), -1)).find("object no longer exists"), std::string::npos)
            << lua_tostring(L(), -1);
        // A failed lua_pcall leaves one error message, which is removed so that the next use
        // starts with a balanced stack.
        lua_pop(L(), 1);
    }
}

} // namespace
