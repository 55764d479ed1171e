// The shader engine: hardware shading on and off, the forwarders to the compiler and the
// texture bindings of programs.
#include "vantor/vtshaderengine.h"

#include "vantor/vtscenedrawengine.h"
#include "vantor/vtmaterial.h"
#include "vantor/vtshaderbindingtexture.h"
#include "vantor/vtshadercompiler.h"
#include "vantor/vtshaderdebug.h"
#include "vantor/vtshaderprogram.h"

bool VTShaderEngine::HasShader(VTMaterial* material)
{
    // A missing compiler or a null material answers false, so callers need no test of their own.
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
    // The compiler is not deleted here, only forgotten; its owner must release it. The draw engine
    // must still be alive, as it takes back the noise texture.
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

void VTShaderEngine::SetVerboseMode(bool on)
{
    // The flag is kept here as well because EnableShaders and DisableShaders test it themselves,
    // with or without a compiler.
    fVerboseMode = on;
    if (fCompiler)
        fCompiler->SetVerboseMode(on);
}

void VTShaderEngine::Init()
{
    if (fCompiler)
        fCompiler->InitCompiler(0);
}

bool VTShaderEngine::DeleteShader(const BString& uuid)
{
    return fCompiler && fCompiler->DeleteShader(uuid);
}

void VTShaderEngine::AddShader(VTMaterial* material)
{
    if (fCompiler)
        fCompiler->AddShader(material);
}

void VTShaderEngine::EnableShaders()
{
    // This only logs; the shaders are still switched on below.
    if (!Enabled() && fVerboseMode)
        VTShaderDebug("enabled without engine enabled...\n");
    // On and off is a single state, not a nesting depth: after two EnableShaders calls, one
    // DisableShaders turns shading off. The counter therefore counts real switches, not calls.
    if (fShadersOn)
        return;
    fShadersOn = true;
    if (fCompiler)
        fCompiler->EnableProfiles();
    ++fEnableCount;
}

void VTShaderEngine::DisableShaders()
{
    if (!Enabled() && fVerboseMode)
        VTShaderDebug("Disabled without engine enabled...\n");
    // Nothing is undone unless EnableShaders came first, so a stray call leaves the profiles and
    // texture units untouched.
    if (!fShadersOn)
        return;
    fShadersOn = false;
    if (fCompiler)
        fCompiler->DisableProfiles();
    if (fDrawEngine)
        fDrawEngine->DisableMultitexture2D();
    ++fDisableCount;
}

void VTShaderEngine::LoadShaderTextures(VTMaterial* material, VTShaderProgram* program)
{
    if (!program)
        return;
    // The array holds pointers to the program's own bindings, so the ids set below stay with the
    // program for EnableShaderTextures to use.
    BArray<VTShaderBindingTexture*> bindings = program->GetTextureBindings();
    for (int i = 0; i < bindings.GetCount(); ++i) {
        VTShaderBindingTexture* binding = bindings[i];
        if (!binding)
            continue;
        int32_t id = 0;
        if (binding->Type() == "sampler2D") {
            const char* materialFile = material ? material->TextureMapFile() : nullptr;
            // An id chosen earlier is kept, so calling this again for the same program does not
            // load its 2D files again.
            if (binding->TexID() != 0) {
                id = binding->TexID();
            } else if (materialFile && *materialFile && binding->FileName() == materialFile) {
                // The binding names the material's own file, so it shares the texture AddShader
                // has already loaded. That is why AddShader loads the texture before it calls this
                // method.
                id = material->TextureIndex();
            } else if (!binding->FileName().IsEmpty() && fDrawEngine) {
                unsigned int loaded = 0;
                fDrawEngine->LoadTextureForShader(binding->FileName().c_str(), loaded);
                id = static_cast<int32_t>(loaded);
            }
        } else if (binding->Type() == "sampler3D") {
            // One noise texture is made at the first 3D sampler and shared by every later one,
            // whichever program it belongs to.
            if (fNoiseTexture == 0 && fDrawEngine)
                fNoiseTexture = fDrawEngine->CreateNoiseTexture();
            id = fNoiseTexture;
        }
        // A binding with another sampler type, or a 2D one without a file, ends with id 0, which
        // EnableShaderTextures skips.
        binding->SetTexID(id);
    }
}

// Unit 1 belongs to the 3D noise sampler, so the binding at position 1 uses unit 0.
void VTShaderEngine::EnableShaderTextures(VTShaderProgram* program)
{
    if (!program || !fDrawEngine)
        return;
    BArray<VTShaderBindingTexture*> bindings = program->GetTextureBindings();
    for (int i = 0; i < bindings.GetCount(); ++i) {
        VTShaderBindingTexture* binding = bindings[i];
        // A skipped binding still uses up its position, so the units of those after it do not
        // shift: with position 2 empty, position 3 still goes to unit 3.
        if (!binding || binding->TexID() == 0)
            continue;
        auto id = static_cast<unsigned int>(binding->TexID());
        if (binding->Type() == "sampler3D") {
            fDrawEngine->DisableMultitexture2D();
            fDrawEngine->EnableMultitexture3D(id, 1);
        } else {
            fDrawEngine->EnableMultitexture2D(id, i == 1 ? 0 : i);
        }
    }
}

// The bindings stay with the program, which owns them; nothing is released here.
void VTShaderEngine::ClearShaderTextures(VTMaterial* /*material*/, VTShaderProgram* /*program*/) {}
