// The script module KAVO: opening it on an interpreter.
#pragma once

#include "lib_kavo/forward.h"
#include "scripting/forward.h"

struct LayerScriptArgument;

// Builds the table KAVO in the globals (kept when it exists): ScriptInterface, ScriptPrefs,
// KavoGlobals with the grid and mode settings, the document-model types scripts pass around,
// and the tool event records with KavoView (OpenKavoEventTypes). Installs the script interface
// as the argument of the layer scripts of trusted documents. The stack is left as found.
// Returns 1.
int OpenKavoModule(lua_State* interpreter);

// The argument of layer scripts: a ScriptInterface on the document serving the layer's script
// (ScriptInterface::ServeLayerScript), released after the call, but only for a document whose
// scripts the user allowed; false for any other.
bool MakeLayerScriptInterface(KavoDoc* document, KavoLayer* layer, LayerScriptArgument* argument);

// The type names of the module, each with its "const " form.
void RegisterKavoScriptTypes(lua_State* interpreter);
