// The shader engine's forwarders to the compiler.
#include "vantor/vtshaderengine.h"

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
