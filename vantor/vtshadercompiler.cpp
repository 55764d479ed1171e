#include "vantor/vtshadercompiler.h"

#include "vantor/vtmaterial.h"
#include "vantor/vtscenedrawengine.h"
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

bool VTShaderCompiler::DeleteShader(const BString& uuid)
{
    auto entry = fPrograms.find(uuid.c_str());
    if (entry == fPrograms.end() || !entry->second)
        return false;
    delete entry->second;
    entry->second = nullptr;
    return true;
}

void VTShaderCompiler::DeleteShaders()
{
    for (auto& entry : fPrograms)
        delete entry.second;
    fPrograms.clear();
}

// FIXME: building programs for the listed materials comes with the shader compiler's decision
// of which materials need one; until then the update only drops the programs of materials that
// are no longer listed.
void VTShaderCompiler::UpdateShaders(BArray<VTMaterial*> materials)
{
    for (auto entry = fPrograms.begin(); entry != fPrograms.end();) {
        bool listed = false;
        for (int i = 0; i < materials.GetCount() && !listed; ++i)
            listed = materials[i] && entry->first == materials[i]->Uuid().c_str();
        if (listed) {
            ++entry;
            continue;
        }
        delete entry->second;
        entry = fPrograms.erase(entry);
    }
}

void VTShaderCompiler::EnableShader(VTMaterial* material)
{
    if (!material || !material->ShaderNodeTree())
        return;
    auto entry = fPrograms.find(material->Uuid().c_str());
    if (entry != fPrograms.end() && entry->second) {
        EnableProfiles();
        entry->second->Bind();
    } else if (material->TextureIndex() > 0 && fDrawEngine) {
        fDrawEngine->EnableMultitexture2D(static_cast<unsigned int>(material->TextureIndex()), 0);
    }
}

void VTShaderCompiler::DisableShader(VTMaterial* material)
{
    auto entry = material ? fPrograms.find(material->Uuid().c_str()) : fPrograms.end();
    if (entry != fPrograms.end() && entry->second) {
        entry->second->Unbind();
        if (fDrawEngine)
            fDrawEngine->UnbindTexture();
    }
    DisableProfiles();
}
