// The engine root: it owns the current scene.
//
// Copying is not offered: a copy would share the scene that both would delete.
#pragma once

#include "vantor/vantor_export.h"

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

private:
    VTScene* fScene = nullptr;
};
