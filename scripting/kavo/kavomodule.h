// The script module KAVO: opening it on an interpreter.
#pragma once

#include "lib_kavo/forward.h"
#include "scripting/forward.h"

struct LayerScriptArgument;

// Builds the table KAVO in the globals (kept when it exists, its entries with it): the 46
// classes with their bases and collectors, the constants and the module functions. The
// document model's destructors retire the boxes scripts kept of their objects from now on.
// Installs the script interface as the argument of the layer scripts of trusted documents.
// Opening it again changes nothing. The stack is left as found. Returns 1.
int OpenKavoModule(lua_State* interpreter);

// The argument of layer scripts: a ScriptInterface on the document serving the layer's script
// (ScriptInterface::ServeLayerScript), released after the call, but only for a document whose
// scripts the user allowed; false for any other.
bool MakeLayerScriptInterface(KavoDoc* document, KavoLayer* layer, LayerScriptArgument* argument);

// The 61 type names of the module, each with its "const " form.
void RegisterKavoScriptTypes(lua_State* interpreter);
