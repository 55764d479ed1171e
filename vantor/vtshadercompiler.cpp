#include "vantor/vtshadercompiler.h"

#include "vantor/vtmaterial.h"
#include "vantor/vtshaderprogram.h"

VTShaderCompiler::VTShaderCompiler(VTShaderEngine* shaderEngine, VTSceneDrawEngine* drawEngine)
    : fErrorText("\xFF"), fShaderEngine(shaderEngine), fDrawEngine(drawEngine)
{
}

VTShaderCompiler::~VTShaderCompiler()
{
    for (auto& entry : fPrograms)
        delete entry.second;
    fPrograms.clear();
    fImplementations.clear();
}

BString VTShaderCompiler::CodeVarName(const BString& base, const BString& suffix)
{
    BString text(base);
    return text.Append("_").Append(suffix);
}

BString VTShaderCompiler::CodeInputName(const BString& name)
{
    BString text(name);
    return text.Append("_input");
}

BString VTShaderCompiler::CodeResultName(const BString& name)
{
    BString text(name);
    return text.Append("_result");
}

BString VTShaderCompiler::CodeMultiply(const BString& a, const BString& b)
{
    BString text(a);
    return text.Append(" * ").Append(b);
}

BString VTShaderCompiler::CodeAdd(const BString& a, const BString& b)
{
    BString text(a);
    return text.Append(" + ").Append(b);
}

bool VTShaderCompiler::HasShader(VTMaterial* material)
{
    if (!material)
        return false;
    auto entry = fPrograms.find(material->Uuid().c_str());
    return entry != fPrograms.end() && entry->second;
}

// A uuid without a program has no source.
BString VTShaderCompiler::GetVertexShaderSource(const BString& uuid)
{
    auto entry = fPrograms.find(uuid.c_str());
    return entry != fPrograms.end() && entry->second ? entry->second->GetVertexShaderSource() : BString("");
}

BString VTShaderCompiler::GetFragmentShaderSource(const BString& uuid)
{
    auto entry = fPrograms.find(uuid.c_str());
    return entry != fPrograms.end() && entry->second ? entry->second->GetFragmentShaderSource() : BString("");
}
