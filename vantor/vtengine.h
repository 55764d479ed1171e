// The engine root: it owns the current scene. The library holds no script engine: the script
// operations answer as a library without one does.
//
// Copying is not offered: a copy would share the scene that both would delete.
#pragma once

#include "vantor/vantor_export.h"

class VTPythonEngine;
class VTScene;

class VANTOR_EXPORT VTEngine {
public:
    VTEngine();
    VTEngine(const VTEngine&) = delete;
    VTEngine& operator=(const VTEngine&) = delete;
    virtual ~VTEngine();

    // Deletes the current scene and makes a new empty one. 0, or -1 when it cannot be made.
    int InitScene();
    // Stores the pointer; the old scene is not deleted.
    void SetScene(VTScene* scene) { fScene = scene; }
    VTScene* Scene() const { return fScene; }

    VTPythonEngine* PythonEngine() const { return nullptr; }
    int InitPython(bool /*on*/) { return 0; }
    int AddModellingCommand(int /*id*/, const char* /*name*/, const char* /*help*/, void* /*data*/) { return 0; }
    void AddModellingCommands() {}
    int FindAndRunPythonCmd(int /*id*/) { return -1; }

private:
    VTScene* fScene = nullptr;
};
