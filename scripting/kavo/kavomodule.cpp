// The script module KAVO: tolua++'s set-up, the type names, the generated binding, the event
// records' registration and the argument of trusted layer scripts.
#include "scripting/kavo/kavomodule.h"

#include <string>

#include <lua.hpp>
#include <tolua++.h>

#include "framework/core/values/qv_vector3.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "scripting/gui/scriptcollectors.h"
#include "scripting/kavo/kavoevents.h"
#include "scripting/kavo/scriptinterface.h"
#include "scripting/layerscripthost.h"
#include "scripting/modules/guiinterpreters.h"
#include "scripting/modules/qvmodule.h"

#include "kavo_bind.h"

namespace {

const char* const kTypeNames[] = {
    "KavoView", "KavoDoc", "KavoLayer", "AudioLayer", "K_Mesh", "KavoGlobals", "ScriptInterface", "ScriptPrefs",
    "QV_TextList",
};

} // namespace

// The host asks only for documents the user trusts; asking again here keeps the interface, with
// its file, clipboard and layer operations, from any document that is not, whoever calls. Even a
// trusted document's script runs in the middle of a walk over the tree, so its interface keeps
// the tree's shape.
bool MakeLayerScriptInterface(KavoDoc* document, KavoLayer* layer, LayerScriptArgument* argument)
{
    if (!document || !argument || !KavoGlobals::AllowLayerScripts || document->ScriptTrust() != SCRIPT_TRUST_ALLOWED)
        return false;
    auto* scriptInterface = new ScriptInterface(document, nullptr);
    scriptInterface->ServeLayerScript(layer);
    argument->object = scriptInterface;
    argument->typeName = "ScriptInterface";
    argument->release = [](void* object) { delete static_cast<ScriptInterface*>(object); };
    return true;
}

int OpenKavoModule(lua_State* interpreter)
{
    const int top = lua_gettop(interpreter);
    tolua_open(interpreter);
    // Deleted layers retire their boxes in every interpreter that can hold them.
    NoteInterpreter(interpreter, "KAVO interpreter");
    RegisterQvScriptTypes(interpreter);
    RegisterKavoScriptTypes(interpreter);
    // The binding sets up tolua++ and registers its types again, both harmless repeats.
    tolua_kavo_open(interpreter);
    // The tool event records join the table KAVO here.
    OpenKavoEventTypes(interpreter);
    // NoiseVector hands out vectors, which QV's collector frees when QV is open.
    SetMissingCollector(interpreter, "QV_Vector3", FreeScriptRecord<QV_Vector3>);
    SetLayerScriptArgumentMaker(MakeLayerScriptInterface);
    lua_settop(interpreter, top);
    return 1;
}

void RegisterKavoScriptTypes(lua_State* interpreter)
{
    for (const char* name : kTypeNames)
        tolua_usertype(interpreter, name);
}
