// The preview scene: its lights, its state bits and the process-wide current scene through which
// geometry reports changes. The scene owns its lights.
//
// Copying is not offered: a copy would share the lights that both would delete.
#pragma once

#include "platform/brevik/barray.h"
#include "vantor/vantor_export.h"

#include <cstdint>

class VTLight;

class VANTOR_EXPORT VTScene {
public:
    enum Flags : uint32_t {
        kChanged = 0x1,
        kPickPolys = 0x2,
        kPickEdges = 0x4,
        kPickVerts = 0x8,
        kPickObject = 0x10,
        kPickAxes = 0x20,
        kPickShadows = 0x40,
        kControlMeshVisible = 0x80,
        kSurfaceVisible = 0x100,
        kDrawDropShadows = 0x200,
        kDepthCueOn = 0x400,
        kCameraTrackingOn = 0x800,
        kNeedsShadowRedraw = 0x1000,
        kPickZObjects = 0x2000,
    };

    // Becomes the current scene.
    VTScene();
    VTScene(const VTScene&) = delete;
    VTScene& operator=(const VTScene&) = delete;
    virtual ~VTScene();

    static VTScene* CurrentScene() { return mCurrentScene; }
    static void SetCurrentScene(VTScene* scene) { mCurrentScene = scene; }

    int NumLights() const { return fLights.GetCount(); }
    VTLight* Light(int index) const { return fLights[index]; }
    // -1 for a null light; otherwise appends it (the scene then owns it) and performs the changed
    // step.
    int AddLight(VTLight* light);
    void ClearLights();

    // true: the changed step (bits 0x1 and 0x1000 and every light's shadow-dirty bit);
    // false: clears bit 0x1 only.
    void SetChanged(bool on);
    bool Changed() const { return fFlags & kChanged; }
    void SetNeedsShadowRedraw(bool on);
    bool NeedsShadowRedraw() const { return fFlags & kNeedsShadowRedraw; }
    uint32_t Flags() const { return fFlags; }

    static VTScene* mCurrentScene;

private:
    void MarkLightShadowsDirty();

    BArray<VTLight*> fLights;
    uint32_t fFlags = kPickObject | kControlMeshVisible | kSurfaceVisible;
};

// The changed step on the current scene, when there is one.
VANTOR_EXPORT void VTMarkCurrentSceneChanged();
