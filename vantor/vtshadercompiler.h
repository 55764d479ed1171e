// Decides which materials need a hardware shader, keeps one compiled program per material (by
// uuid) and switches programs on and off around element groups. Generating and compiling
// programs, loading building blocks and enabling the driver's profiles are the host's, in its
// derived compiler.
//
// Copying is not offered: a copy would share the programs that both would delete.
#pragma once

#include "platform/brevik/barray.h"
#include "platform/brevik/bstring.h"
#include "vantor/vantor_export.h"

#include <cstdint>
#include <map>
#include <string>

class BShaderInput;
class BShaderNode;
class VTMaterial;
class VTMaterialColor4;
class VTSceneDrawEngine;
class VTShaderEngine;
class VTShaderImplementation;
class VTShaderProgram;

class VANTOR_EXPORT VTShaderCompiler {
public:
    // Keyed by material uuid; a null program marks a material known to need none. Owned.
    using ProgramMap = std::map<std::string, VTShaderProgram*>;
    // Keyed by building-block name in byte order.
    using ImplementationMap = std::map<std::string, VTShaderImplementation*>;

    VTShaderCompiler(VTShaderEngine* shaderEngine, VTSceneDrawEngine* drawEngine);
    VTShaderCompiler(const VTShaderCompiler&) = delete;
    VTShaderCompiler& operator=(const VTShaderCompiler&) = delete;
    // Deletes every program and empties both maps.
    virtual ~VTShaderCompiler();

    virtual void InitCompiler(int mode) = 0;
    virtual void EnableProfiles() = 0;
    virtual void DisableProfiles() = 0;
    // Puts the building block of that name into the implementations map.
    virtual void LoadImplementation(const BString& name) = 0;
    // Generates and compiles the material's programs; may answer null.
    virtual VTShaderProgram* CreateProgram(VTMaterial* material, float minimumOpacity) = 0;
    virtual BString CodeVarName(const BString& base, const BString& suffix);
    virtual BString CodeInputName(const BString& name);
    virtual BString CodeResultName(const BString& name);
    virtual BString CodeMultiply(const BString& a, const BString& b);
    virtual BString CodeAdd(const BString& a, const BString& b);
    virtual void PrepareForDrawScene() {}

    bool NeedsShader(VTMaterial* material, bool onlyWhereNeeded);
    bool NeedsShaderNode(BShaderNode* node, VTMaterial* material, bool force);
    bool NeedsShaderInput(BShaderInput* input, VTMaterial* material, int depth);
    void AddShader(VTMaterial* material);
    bool HasShader(VTMaterial* material);
    bool DeleteShader(const BString& uuid);
    void DeleteShaders();
    void UpdateShaders(BArray<VTMaterial*> materials);
    void EnableShader(VTMaterial* material);
    void DisableShader(VTMaterial* material);
    BString GetVertexShaderSource(const BString& uuid);
    BString GetFragmentShaderSource(const BString& uuid);
    VTShaderImplementation* GetImplementation(const BString& name);
    void ClearShaderTextures(const BString& /*uuid*/) {}
    void ClearShaderTextures(VTMaterial* /*material*/, VTShaderProgram* /*program*/) {}

    VTShaderEngine* ShaderEngine() const { return fShaderEngine; }
    VTSceneDrawEngine* DrawEngine() const { return fDrawEngine; }
    ImplementationMap& Implementations() { return fImplementations; }
    BString GetErrors() const { return BString(""); }
    bool HasErrors() const { return fHasErrors; }
    void SetVerboseMode(bool on) { fVerboseMode = on; }
    float GetMinOpacity() const { return fMinOpacity; }
    // Marks a colour result that is not constant.
    static void SetInvalidColorResult(VTMaterialColor4& color);
    static bool IsOptimizedColorResult(const VTMaterialColor4& color);

protected:
    bool fHasErrors = false;
    BString fErrorText;

private:
    VTShaderEngine* fShaderEngine = nullptr;
    VTSceneDrawEngine* fDrawEngine = nullptr;
    ProgramMap fPrograms;

protected:
    // The derived compiler's own.
    uint32_t fCompilerWords[2] = {};

private:
    bool fVerboseMode = false;
    ImplementationMap fImplementations;
    float fMinOpacity = 0.9f;
};
