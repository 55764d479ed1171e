// The switchboard between the draw engine and the shader compiler: the on/off state of hardware
// shading, the forwarding of shader requests, and each program's texture bindings. The compiler
// is the host's and not deleted here.
//
// Texture units: a program's 2D samplers take the unit of their position, except that position 1
// uses unit 0, since unit 1 belongs to the 3D noise sampler; a host keeps its second 2D sampler
// off position 1.
//
// Copying is not offered: both engines would free the one noise texture.
#pragma once

#include "platform/brevik/barray.h"
#include "platform/brevik/bstring.h"
#include "vantor/vantor_export.h"

#include <cstdint>

class VTMaterial;
class VTSceneDrawEngine;
class VTShaderCompiler;
class VTShaderProgram;

class VANTOR_EXPORT VTShaderEngine {
public:
    explicit VTShaderEngine(VTSceneDrawEngine* drawEngine);
    VTShaderEngine(const VTShaderEngine&) = delete;
    VTShaderEngine& operator=(const VTShaderEngine&) = delete;
    // Frees the noise texture through the draw engine.
    ~VTShaderEngine();

    void SetShaderCompiler(VTShaderCompiler* compiler) { fCompiler = compiler; }
    VTShaderCompiler* ShaderCompiler() const { return fCompiler; }
    void SetVerboseMode(bool on);
    void Init();

    void Enable() { fAppEnabled = true; }
    void Disable() { fAppEnabled = false; }
    bool AppEnabled() const { return fAppEnabled; }
    // Only while the application has shading enabled.
    void EnableEngine()
    {
        if (fAppEnabled)
            fEngineEnabled = true;
    }
    void DisableEngine()
    {
        if (fAppEnabled)
            fEngineEnabled = false;
    }
    bool Enabled() const { return fAppEnabled && fEngineEnabled; }
    bool ShadersEnabled() const { return fAppEnabled && fEngineEnabled && fShadersOn; }
    void EnableShaders();
    void DisableShaders();

    bool DeleteShader(const BString& uuid);
    void DeleteShaders();
    void AddShader(VTMaterial* material);
    bool HasShader(VTMaterial* material);
    void EnableShader(VTMaterial* material);
    void DisableShader(VTMaterial* material);
    void UpdateShaders(const BArray<VTMaterial*>& materials);
    BString GetVertexShaderSource(const BString& uuid);
    BString GetFragmentShaderSource(const BString& uuid);
    void PrepareForDrawScene();

    void LoadShaderTextures(VTMaterial* material, VTShaderProgram* program);
    void EnableShaderTextures(VTShaderProgram* program);
    void ClearShaderTextures(VTMaterial* material, VTShaderProgram* program);
    void ClearShaderTextures(const BString& /*uuid*/) {}

private:
    VTShaderCompiler* fCompiler = nullptr;  // the host's
    bool fAppEnabled = true;
    bool fEngineEnabled = false;
    bool fShadersOn = false;
    int32_t fEnableCount = 0;
    int32_t fDisableCount = 0;
    VTSceneDrawEngine* fDrawEngine = nullptr;
    int32_t fNoiseTexture = 0;
    bool fVerboseMode = true;
};
