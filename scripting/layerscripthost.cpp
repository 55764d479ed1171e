// The layer tree's script host: run a layer script's file, bind its LayerScript under the
// layer's name, call it for a frame, one collection step.
#include "scripting/layerscripthost.h"

#include <mutex>

#include "framework/core/application/scriptmutex.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/kavolayerscripthost.h"
#include "scripting/qv_luacall.h"
#include "scripting/modules/guiinterpreters.h"
#include "scripting/qv_luastate.h"

double LayerScriptTimeLimit = 5.0;

namespace {

QV_LuaState* gState = nullptr;
LayerScriptArgumentMaker gArgumentMaker = nullptr;

int RunLayerFile(const char* path)
{
    if (!gState)
        return -6;
    // A document's script: its top-level chunk may loop as well as its function.
    QV_LuaState::TimeLimit limit(*gState, LayerScriptTimeLimit);
    return gState->RunFile(path);
}

int BindLayerFile(const char* globalName)
{
    return gState ? gState->BindLayerScript(globalName) : -5;
}

void UnbindLayerFile(const char* globalName)
{
    if (gState)
        gState->UnbindLayerScript(globalName);
}

// The document's own answer, never a new question: a prompt must not wait under the script
// mutex, and the layer tree asked before it took the lock.
bool DocumentTrusted(const KavoDoc* document)
{
    return document && KavoGlobals::AllowLayerScripts && document->ScriptTrust() == SCRIPT_TRUST_ALLOWED;
}

bool CallLayerFunction(const char* globalName, KavoDoc* document, KavoLayer* layer)
{
    if (!gState || !DocumentTrusted(document))
        return false;
    QV_LuaState::TimeLimit limit(*gState, LayerScriptTimeLimit);
    LayerScriptArgument argument;
    const bool made = gArgumentMaker && gArgumentMaker(document, layer, &argument);
    bool called = false;
    {
        QV_LuaCall call(*gState);
        if (call.BeginFunctionCall(globalName) == 0) {
            call.PushUserType(made ? argument.object : nullptr, made ? argument.typeName : nullptr);
            call.CallVoid();
            called = true;
        }
    }
    if (called)
        gState->CollectGarbageStep();
    if (made) {
        // A script that kept its argument gets "object no longer exists", not freed memory.
        RetireBoxesIn(gState->Interpreter(), argument.object, argument.typeName);
        if (argument.release)
            argument.release(argument.object);
    }
    return called;
}

const KavoLayerScriptHost kHost = { RunLayerFile, BindLayerFile, CallLayerFunction };

} // namespace

void SetLayerScriptArgumentMaker(LayerScriptArgumentMaker maker)
{
    gArgumentMaker = maker;
}

void InstallLayerScriptHost(QV_LuaState* state)
{
    // Layer scripts read both under the script mutex.
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    gState = state;
    KavoLayerScriptHost::Installed = state ? &kHost : nullptr;
    KavoLayerScriptHost::UnbindLayerScript = state ? UnbindLayerFile : nullptr;
}
