// The host's answers to the library's questions about textures, gamma, redraw, the busy cursor
// and shader logging. Every operation has a default body; the host overrides what it needs.
#pragma once

#include "platform/brevik/bstring.h"
#include "vantor/vantor_export.h"

class VTLight;

class VANTOR_EXPORT VTSceneDelegate {
public:
    VTSceneDelegate() = default;
    virtual VTLight* GetCurrentLight() { return nullptr; }
    virtual bool SetRedrawOff(bool /*off*/) { return false; }
    // true makes the scene skip drawing a frame.
    virtual bool RedrawOff() { return false; }
    virtual bool WantsShaderDebugging() { return false; }
    virtual void GetClientNameFromObjectName(const char* name, BString& text) { text = name; }
    virtual int GetTextureBucketByID(int /*id*/, int& /*bucket*/) { return -1; }
    virtual bool CheckValidTexturePath(int /*id*/) { return true; }
    virtual int AddHostMapFile(const BString& /*path*/, bool /*flag*/) { return 0; }
    virtual void SetBusyCursor(bool /*busy*/) {}
    // true lets the shader log write.
    virtual bool WantsShaderLog() { return false; }
    virtual BString RuntimeShaderFolder() { return BString("Runtime/Cg/"); }
    virtual void PrintDebugString(const char* /*text*/) {}
    virtual ~VTSceneDelegate();
    virtual float GammaForTexture(const char* /*textureName*/) { return 0.0f; }
};
