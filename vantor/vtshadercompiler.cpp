/*
 * Keeps the map from material uuid to program in step with the listed materials. UpdateShaders
 * drops stale entries and sends new or changed materials to AddShader, which asks the NeedsShader
 * chain, loads the material's texture and has the derived class create the program. A null entry
 * is a remembered answer: lookups treat it as no program, and UpdateShaders leaves it alone until
 * the material asks for a rebuild. EnableShader and DisableShader read the same map, so the entry
 * must exist before a material can draw with its program.
 */
#include "vantor/vtshadercompiler.h"

#include "vantor/bshadernode.h"
#include "vantor/vtmaterial.h"
#include "vantor/vtscenedrawengine.h"
#include "vantor/vtscene.h"
#include "vantor/vtscenedelegate.h"
#include "vantor/vtscenedrawoptions.h"
#include "vantor/vtshaderdebug.h"
#include "vantor/vtshaderengine.h"
#include "vantor/vtshaderprogram.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

VTShaderCompiler::VTShaderCompiler(VTShaderEngine* shaderEngine, VTSceneDrawEngine* drawEngine)
    : fErrorText("\xFF"), fShaderEngine(shaderEngine), fDrawEngine(drawEngine)
{
}

VTShaderCompiler::~VTShaderCompiler()
{
    // Only the programs are deleted; the implementation pointers are dropped without being deleted
    // here.
    for (auto& entry : fPrograms)
        delete entry.second;
    fPrograms.clear();
    fImplementations.clear();
}

BString VTShaderCompiler::CodeVarName(const BString& base, const BString& suffix)
{
    // Works on a copy so the caller's text stays as it was; "color" and "result" give
    // "color_result".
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
    // No brackets are added: "x + y" times "z" gives "x + y * z", so a caller passing a sum must
    // bracket it first.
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
    // An entry alone is not enough, because a null program records that the material goes without
    // one.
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
    // The entry stays as null, so UpdateShaders does not rebuild a listed material until its
    // rebuild byte is set.
    entry->second = nullptr;
    return true;
}

void VTShaderCompiler::DeleteShaders()
{
    for (auto& entry : fPrograms)
        delete entry.second;
    // Unlike DeleteShader this removes the entries too, so the next UpdateShaders builds every
    // listed material again.
    fPrograms.clear();
}

// Materials no longer listed lose their entries first; then every listed material without an
// entry, or with its rebuild byte set, gets its program built anew.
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
        // The erase returns the following entry, which keeps the loop valid after the current one
        // is gone.
        entry = fPrograms.erase(entry);
    }
    VTScene* scene = VTScene::mCurrentScene;
    VTSceneDelegate* delegate = scene ? scene->SceneDelegate() : nullptr;
    bool busy = false;
    for (int i = 0; i < materials.GetCount(); ++i) {
        VTMaterial* material = materials[i];
        if (!material)
            continue;
        auto entry = fPrograms.find(material->Uuid().c_str());
        if (entry != fPrograms.end()) {
            // An entry with a null program is skipped here as well, so the need for a shader is
            // not worked out again on every call.
            if (!material->NeedsShaderRebuild())
                continue;
            if (entry->second) {
                // The draw engine is told of a recompile only when a real program is replaced, not
                // when a null entry is.
                if (fDrawEngine)
                    fDrawEngine->SetShaderRecompiled(true);
                delete entry->second;
            }
            fPrograms.erase(entry);
            // The old texture is released before AddShader runs, because AddShader loads the
            // texture file again and overwrites the index.
            if (material->TextureIndex() > 0 && fDrawEngine)
                fDrawEngine->FreeTextureForShader(static_cast<unsigned int>(material->TextureIndex()));
        }
        // The busy cursor goes on with the first material that is built and off once after the
        // loop, so a call that builds nothing leaves the cursor alone.
        if (!busy && delegate)
            delegate->SetBusyCursor(true);
        busy = true;
        AddShader(material);
        material->SetNeedsShaderRebuild(false);
    }
    if (busy && delegate)
        delegate->SetBusyCursor(false);
}

bool VTShaderCompiler::NeedsShader(VTMaterial* material, bool onlyWhereNeeded)
{
    BShaderNodeTree* tree = material ? material->ShaderNodeTree() : nullptr;
    if (!tree || material->InternalName() == "Camera")
        return false;
    BShaderNode* root = tree->Node(0);
    const char* name = root ? root->Name() : nullptr;
    // Only a tree whose first node is named "gorve" can get a shader, even when onlyWhereNeeded is
    // false.
    if (!name || std::strcmp(name, "gorve") != 0)
        return false;
    return !onlyWhereNeeded || NeedsShaderNode(root, material, false);
}

bool VTShaderCompiler::NeedsShaderNode(BShaderNode* node, VTMaterial* material, bool force)
{
    // Force wins before the null test, so a forced call answers true even without a node.
    if (force)
        return true;
    if (!node)
        return false;
    static const char* const kInputs[] = {"Diffuse_Color", "Diffuse_Value", "Highlight_Color", "Highlight_Value",
                                          "Ambient_Color", "Ambient_Value", "Transparency_Max", "Transparency_Min",
                                          "Transparency_Falloff", "Translucence_Color", "Translucence_Value",
                                          "AlternateDiffuse", "AlternateSpecular", "Gradient_Bump"};
    // One input that needs a shader settles it for the whole material. Inputs the node does not
    // have are passed over.
    for (const char* name : kInputs) {
        BShaderInput* input = node->Input(name);
        if (input && NeedsShaderInput(input, material, 0))
            return true;
    }
    return false;
}

// Only image maps and plain colours can do without a shader, and an image map only untiled and
// unshifted.
bool VTShaderCompiler::NeedsShaderInput(BShaderInput* input, VTMaterial* /*material*/, int /*depth*/)
{
    BShaderNode* node = input ? input->ConnectedNode() : nullptr;
    // An unconnected input holds a plain value, which needs no shader.
    if (!node)
        return false;
    const char* name = node->Name();
    if (!name || (std::strcmp(name, "image_map") != 0 && std::strcmp(name, "simple_color") != 0))
        return true;
    for (const char* scale : {"U_Scale", "V_Scale"})
        if (BShaderInput* value = node->Input(scale))
            if (std::fabs(value->Value() - 1.0f) > 0.000001f)
                return true;
    for (const char* offset : {"U_Offset", "V_Offset"})
        if (BShaderInput* value = node->Input(offset)) {
            float v = value->Value();
            // Written as a negated range so that a NaN offset also counts as shifted; 0.25 does
            // too, while 0 passes.
            if (!(v > -0.00001f && v < 0.00001f))
                return true;
        }
    return false;
}

void VTShaderCompiler::AddShader(VTMaterial* material)
{
    if (!material)
        return;
    VTSceneDrawOptions* options = fDrawEngine ? fDrawEngine->DrawOptions() : nullptr;
    bool onlyWhereNeeded = options ? options->fShadersOnlyWhereNeeded : true;
    // Hardware shadows or the pre-shader pass lift the restriction, so even a material with plain
    // inputs gets a program if its tree qualifies.
    if ((fDrawEngine && fDrawEngine->HardwareShadowEnabled()) || (options && options->fPreShaderPass))
        onlyWhereNeeded = false;
    bool needed = NeedsShader(material, onlyWhereNeeded);
    const char* textureFile = material->TextureMapFile();
    // The texture is loaded even when no shader is needed, since EnableShader falls back to
    // drawing with this index.
    if (textureFile && *textureFile && fDrawEngine) {
        unsigned int id = 0;
        material->SetTextureIndex(fDrawEngine->LoadTextureForShader(textureFile, id));
    }
    std::string uuid = material->Uuid().c_str();
    auto entry = fPrograms.find(uuid);
    if (entry != fPrograms.end()) {
        delete entry->second;
        // The slot is cleared before the new program is created, so the map never holds a deleted
        // pointer meanwhile.
        entry->second = nullptr;
    }
    if (!needed) {
        // Stores the negative answer so that UpdateShaders finds an entry and skips the material
        // next time.
        fPrograms[uuid] = nullptr;
        return;
    }
    if (fVerboseMode)
        VTShaderDebug("Adding shader for material %s (id:%s)\n", material->InternalName().c_str(), uuid.c_str());
    float opacity = options && options->fUseMinimumOpacity ? options->fMinimumOpacity : 0.0f;
    VTShaderProgram* program = CreateProgram(material, opacity);
    // A null from CreateProgram is stored too, and from then on reads like a material that needs
    // no shader.
    fPrograms[uuid] = program;
    if (program && fShaderEngine)
        fShaderEngine->LoadShaderTextures(material, program);
}

VTShaderImplementation* VTShaderCompiler::GetImplementation(const BString& name)
{
    std::string key = name.c_str();
    // Loads on first use. If the load adds no entry the answer is null, and the next call tries
    // again.
    if (fImplementations.find(key) == fImplementations.end())
        LoadImplementation(name);
    auto entry = fImplementations.find(key);
    return entry != fImplementations.end() ? entry->second : nullptr;
}

void VTShaderCompiler::SetInvalidColorResult(VTMaterialColor4& color)
{
    // Only red carries the mark; the other channels keep their values. -1337 is exact in a float,
    // so IsOptimizedColorResult can compare for equality.
    color.SetRed(-1337.0f);
}

bool VTShaderCompiler::IsOptimizedColorResult(const VTMaterialColor4& color)
{
    return color.Red() != -1337.0f;
}

void VTShaderCompiler::EnableShader(VTMaterial* material)
{
    if (!material || !material->ShaderNodeTree())
        return;
    auto entry = fPrograms.find(material->Uuid().c_str());
    if (entry != fPrograms.end() && entry->second) {
        // The profiles are enabled before the program is bound, and DisableShader undoes this in
        // reverse.
        EnableProfiles();
        entry->second->Bind();
    } else if (material->TextureIndex() > 0 && fDrawEngine) {
        // Without a program the material's own texture is put on unit 0.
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
    // Runs even for a null material or one without a program, so the profiles are off after every
    // call.
    DisableProfiles();
}
