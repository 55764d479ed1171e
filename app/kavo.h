// The application object of Velmo Studio.
#pragma once

#include "framework/core/application/qv_app.h"
#include "scripting/forward.h"

class Kavo : public QV_App {
public:
    Kavo();
    ~Kavo() override;

    void Startup(const char* documentPath) override;
    void Shutdown() override;

    // On the user-interface thread: the script console takes PrintScriptError's lines and the
    // layer tree runs its scripts in the program's interpreter, until StopScriptHost.
    void StartScriptHost();
    void StopScriptHost();
    // Null outside StartScriptHost .. StopScriptHost.
    QV_LuaState* ScriptState() const { return fScriptState; }

private:
    // The program's one interpreter, owned; the script manager takes its place when it comes.
    QV_LuaState* fScriptState = nullptr;
};

// Fills the hooks through which the headless document model reaches the interface: the channel
// table's icons come from the interface picture table, the effects' editors from the editor
// table.
void InstallModelHooks();
