// The shader engine's forwarders to the compiler.
#include "vantor/vtshaderengine.h"

#include "vantor/vtscenedrawengine.h"
#include "vantor/vtshadercompiler.h"

bool VTShaderEngine::HasShader(VTMaterial* material)
{
    return fCompiler && material && fCompiler->HasShader(material);
}

// Without a compiler there is no source.
BString VTShaderEngine::GetVertexShaderSource(const BString& uuid)
{
    return fCompiler ? fCompiler->GetVertexShaderSource(uuid) : BString("");
}

BString VTShaderEngine::GetFragmentShaderSource(const BString& uuid)
{
    return fCompiler ? fCompiler->GetFragmentShaderSource(uuid) : BString("");
}

VTShaderEngine::VTShaderEngine(VTSceneDrawEngine* drawEngine) : fDrawEngine(drawEngine) {}

VTShaderEngine::~VTShaderEngine()
{
    fCompiler = nullptr;
    if (fDrawEngine)
        fDrawEngine->FreeTextureForShader(static_cast<unsigned int>(fNoiseTexture));
}

void VTShaderEngine::PrepareForDrawScene()
{
    if (fCompiler)
        fCompiler->PrepareForDrawScene();
}

void VTShaderEngine::DeleteShaders()
{
    if (fCompiler)
        fCompiler->DeleteShaders();
}

void VTShaderEngine::UpdateShaders(const BArray<VTMaterial*>& materials)
{
    if (fCompiler)
        fCompiler->UpdateShaders(materials);
}

void VTShaderEngine::EnableShader(VTMaterial* material)
{
    if (fCompiler)
        fCompiler->EnableShader(material);
}

void VTShaderEngine::DisableShader(VTMaterial* material)
{
    if (fCompiler)
        fCompiler->DisableShader(material);
}
