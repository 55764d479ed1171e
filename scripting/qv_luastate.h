// QV_LuaState: one Lua 5.1 interpreter with the console's print functions, a stack of saved
// stack heights, script files, a script's name and the binding of layer scripts.
#pragma once

#include <chrono>
#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "scripting/forward.h"

// Every operation takes the script mutex (ScriptMutex) for its length; calls into scripts go
// through QV_LuaCall, which holds it for the whole call. Never copied.
class QV_LuaState {
public:
    static constexpr int32_t kMaxMarks = 64;

    // Opens the standard libraries and tolua++'s runtime, puts _ALERT and print in place and
    // drops the current folder from the module paths.
    QV_LuaState();
    ~QV_LuaState();
    QV_LuaState(const QV_LuaState&) = delete;
    QV_LuaState& operator=(const QV_LuaState&) = delete;

    // Saves the stack height; a 65th mark is ignored.
    void PushMark();
    // Cuts the stack back to the last saved height; nothing without a mark.
    void PopMark();
    int32_t CountMarks() const { return fMarkCount; }

    // 0 done, -5 load or run error (printed in dark red), -6 the file cannot be opened
    // (nothing printed). Whatever the chunk returns stays on the stack.
    int32_t RunFile(const char* path);
    // The global ScriptName as text: 0, or -4 with the empty text when it is no text or number.
    int32_t ScriptName(QV_String& out);
    // Makes the global of that name refer to the global LayerScript: 0, -4 when LayerScript is
    // nil, -5 when the name is not "LS_" and digits.
    int32_t BindLayerScript(const char* name);
    // Clears the global of a name of that form, once its layer is gone; other names stay.
    void UnbindLayerScript(const char* name);
    // One incremental collection step, taken only when the allocated bytes have reached the
    // collector's threshold.
    void CollectGarbageStep();
    // Told of every CollectGarbageStep, due or not, before it decides; null unless a test
    // counts the host's steps.
    static void (*CollectionStepHook)(QV_LuaState* state);

    // Null only when the interpreter could not be made.
    lua_State* Interpreter() const { return fInterpreter; }
    // The state whose interpreter (or one of its threads) this is; null when none lives.
    static QV_LuaState* FromInterpreter(lua_State* interpreter);
    static int32_t CountStates();
    static QV_LuaState* StateAt(int32_t index);

    // Bytes the interpreter holds, counted by our allocator.
    size_t AllocatedBytes() const { return fAllocatedBytes; }

    // While one lives, scripts of this state that run longer than the limit stop with an error
    // printed to the console. Nested limits keep the earlier deadline when it comes first. It
    // holds the script mutex for its whole life, as the deadline is the state's.
    class TimeLimit {
    public:
        TimeLimit(QV_LuaState& state, double seconds);
        ~TimeLimit();
        TimeLimit(const TimeLimit&) = delete;
        TimeLimit& operator=(const TimeLimit&) = delete;

    private:
        QV_LuaState& fState;
        bool fHadDeadline;
        std::chrono::steady_clock::time_point fPreviousDeadline;
    };

private:
    friend class QV_LuaCall;

    static void* Allocate(void* self, void* block, size_t oldSize, size_t newSize);
    static void CountHook(lua_State* interpreter, struct lua_Debug* record);
    void RegisterConsoleFunctions();
    void RemoveCurrentFolderFromModulePaths();

    lua_State* fInterpreter;
    int32_t fMarkCount;
    int32_t fMarks[kMaxMarks];
    size_t fAllocatedBytes;
    // The time limit in force, read by the count hook.
    bool fHasDeadline;
    std::chrono::steady_clock::time_point fDeadline;
    // The collector's threshold is read from the interpreter's own record only when its layout
    // was confirmed at construction.
    bool fCollectorReadable;
};

// Whether the name is "LS_" followed by one or more digits, the only names layer scripts bind.
bool IsLayerScriptName(const char* name);
// Prints the error value at the stack index in dark red, as _ALERT does.
void PrintScriptMessage(lua_State* interpreter, int index);
