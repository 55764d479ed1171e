// The script host as the layer tree reaches it: runs layer scripts in the program's interpreter.
#pragma once

#include "lib_kavo/forward.h"
#include "scripting/forward.h"

// What a layer script receives as its one argument: an object pushed as a user datum of the
// bound type; after the call its box is retired and the object released.
struct LayerScriptArgument {
    void* object = nullptr;
    const char* typeName = nullptr;
    void (*release)(void* object) = nullptr;
};
// Made for each call by the script interface code, which installs it; until one is installed
// (or when it answers false) the script receives nil.
using LayerScriptArgumentMaker = bool (*)(KavoDoc* document, KavoLayer* layer, LayerScriptArgument* argument);
void SetLayerScriptArgumentMaker(LayerScriptArgumentMaker maker);

// Installs the layer tree's script host over the state (not owned), or takes it away for null.
// Every step runs under the script mutex, and the top-level chunk and each call under the time
// limit.
void InstallLayerScriptHost(QV_LuaState* state);

// How long one run of a document's layer script may take before it is stopped with an error
// in the console, in seconds.
extern double LayerScriptTimeLimit;
