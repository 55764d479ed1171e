// The script host as the layers see it: the calls a layer script needs, installed from above.
#pragma once

#include "lib_kavo/forward.h"

// The document model does not know the interpreter; the script host installs this record
// once it has one. Without it, layer scripts do not run.
struct KavoLayerScriptHost {
    // Runs the file in the interpreter: 0 success, -6 cannot open, -5 error.
    int (*RunFile)(const char* path);
    // Binds the loaded file's global LayerScript under the name; nonzero on failure.
    int (*BindLayerScript)(const char* globalName);
    // Calls the named global function with a script interface for the document whose layer is
    // the given one, then runs one garbage-collection step. False when the name is no function.
    bool (*CallLayerScript)(const char* globalName, KavoDoc* doc, KavoLayer* layer);

    // Not owned; null until the script host installs it.
    static const KavoLayerScriptHost* Installed;
    // Removes the global that BindLayerScript made, when its layer goes; installed with the
    // host, null without it.
    static void (*UnbindLayerScript)(const char* globalName);
};
