// QV_LuaCall: one call from the host into a script function, from its start to its end.
#pragma once

#include <cstdint>
#include <mutex>

#include "framework/core/text/qv_string.h"
#include "scripting/forward.h"

// Holds the script mutex from construction to destruction, so the steps of one call (begin,
// arguments, call) never interleave with another thread's call on the same interpreter.
//
//     QV_LuaCall call(state);
//     if (call.BeginMethodCall("MyTool", "OnMouseDown") == 0) {
//         call.PushUserType(interface, "ScriptInterface");
//         call.CallBool(handled);
//     }
//
// Pushes and calls count only after a Begin that returned 0; after the call ends the object may
// begin another. A begun call that is never made is abandoned by the destructor, stack restored.
class QV_LuaCall {
public:
    explicit QV_LuaCall(QV_LuaState& state);
    ~QV_LuaCall();
    QV_LuaCall(const QV_LuaCall&) = delete;
    QV_LuaCall& operator=(const QV_LuaCall&) = delete;

    // 0 ready, -3 when the global is no table or user datum or its method no function
    // (stack as it was).
    int32_t BeginMethodCall(const char* tableName, const char* methodName);
    // 0 ready, -3 when the global is no function.
    int32_t BeginFunctionCall(const char* functionName);

    void PushNumber(int32_t number);
    // Pushes the object as a user datum of the bound type; nil for a null object or a type
    // that is not bound, so the argument count always matches the stack.
    void PushUserType(void* object, const char* typeName);

    // Each ends the call. An error raised by the function is printed through _ALERT and leaves
    // the out value as it was: CallBool and CallString give -10 then, as for a result of the
    // wrong kind.
    void CallVoid();
    // 0 when the function returned a boolean, stored in out.
    int32_t CallBool(bool& out);
    // 0 when the function returned a text or a number (as Lua writes it), stored in out.
    int32_t CallString(QV_String& out);

    int32_t ArgumentCount() const { return fArgumentCount; }

private:
    int32_t Begin(const char* tableName, const char* functionName);
    // The protected call with one result slot (or none); true when it ran without error.
    bool Call(int32_t results);
    void End();

    QV_LuaState& fState;
    std::lock_guard<std::recursive_mutex> fLock;
    bool fBegun;
    // The stack height at Begin, and whether Begin's mark was taken (a 65th is not).
    int fBase;
    bool fMarked;
    int32_t fArgumentCount;
    // Stack index of _ALERT for this call; 0 when it is no function.
    int32_t fErrorFunctionIndex;
};
