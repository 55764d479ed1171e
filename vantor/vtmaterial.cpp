// Materials: defaults, deep copies, the supervisor link, the scene lists, display modes and the
// one-step undo of the diffuse and specular colours.
#include "vantor/vtmaterial.h"

#include "platform/brevik/bmem.h"
#include "platform/brevik/buuid.h"
#include "platform/brevik/bxmlstringres.h"
#include "vantor/vtscene.h"
#include "vantor/vtscenedrawengine.h"
#include "vantor/vtscenedrawoptions.h"
#include "vantor/vtshaderengine.h"

#include <cstring>
#include <utility>

namespace {

// The bits every display mode sets or clears; the others stay.
constexpr uint32_t kModeBits = VTMaterial::kSmooth | VTMaterial::kSilhouette | VTMaterial::kDrawPolys
                               | VTMaterial::kDrawWires | VTMaterial::kLightLines | VTMaterial::kTexture
                               | VTMaterial::kToon | VTMaterial::kOutline | VTMaterial::kPick
                               | VTMaterial::kForceOpaque | VTMaterial::kDepthOnly | VTMaterial::kNormalsOnly;

// A block of its own with the same bytes; null for null.
template <typename T>
T* CopyBlock(T* block)
{
    if (!block)
        return nullptr;
    // The size comes from the allocator, not from T, so the block must have been allocated through
    // MEM_Alloc.
    std::size_t size = MEM_Size(block);
    void* copy = MEM_Alloc(size);
    // A failed allocation gives null, and the copy then simply lacks that buffer.
    if (copy && size)
        std::memcpy(copy, block, size);
    return static_cast<T*>(copy);
}

// The external name of a new material, as the string resources give it.
BString DefaultExternalName()
{
    BString name;
    // Falls back to a fixed name when the lookup fails and also when it succeeds with an empty
    // string.
    if (!gXMLStringRes.GetStringRes(3026, 1, name, true, true) || name.IsEmpty())
        name = "Default";
    return name;
}

} // namespace

VTMaterial::VTMaterial(int index, BDependentProvider* supervisor)
    : fUuid(MakeUuidString()), fInternalName("Default"), fExternalName(DefaultExternalName())
{
    // All four map indices start alike: index 0 gives -1, and any other value, 5 for instance,
    // gives 1 rather than the index itself.
    int textures = index != 0 ? 1 : -1;
    fTextureIndex = fReflectionIndex = fTransparencyIndex = fBumpIndex = textures;
    if (supervisor)
        SetSupervisor(supervisor);
}

VTMaterial::VTMaterial(const VTMaterial& other) : BDependentProvider(other)
{
    // The buffer pointers are already null from their member initialisers, so CopyFrom overwrites
    // nothing that would need freeing. The scene list starts empty.
    CopyFrom(other);
}

VTMaterial& VTMaterial::operator=(const VTMaterial& other)
{
    // Without this test a self-assignment would free the very buffers it is about to copy.
    if (this != &other) {
        // CopyFrom overwrites the pointers without freeing them, so the old blocks must go first.
        // This material's own scene list stays as it was.
        ReleaseBuffers();
        CopyFrom(other);
    }
    return *this;
}

// Every field but the scene lists, the buffers copied; the copy depends on the same supervisor.
void VTMaterial::CopyFrom(const VTMaterial& other)
{
    fReserved = other.fReserved;
    for (int i = 0; i < 4; ++i) {
        fBuffers[i] = CopyBlock(other.fBuffers[i]);
        fTextBuffers[i] = CopyBlock(other.fTextBuffers[i]);
        fShaderTexts[i] = other.fShaderTexts[i];
    }
    fShaderNodeTree = other.fShaderNodeTree;
    fReserved2 = other.fReserved2;
    fShaderRebuild = other.fShaderRebuild;
    fReservedText = other.fReservedText;
    // The uuid is copied as well, so a copy asks the shader engine for its sources under the same
    // key as the original.
    fUuid = other.fUuid;
    fInternalName = other.fInternalName;
    fExternalName = other.fExternalName;
    fFlags = other.fFlags;
    fSilhouetteColor = other.fSilhouetteColor;
    fKdColor = other.fKdColor;
    fKsColor = other.fKsColor;
    fKaColor = other.fKaColor;
    fTextureColor = other.fTextureColor;
    fReflectionColor = other.fReflectionColor;
    fLineColor = other.fLineColor;
    fUndoKdColor = other.fUndoKdColor;
    fUndoKsColor = other.fUndoKsColor;
    fNs = other.fNs;
    fBumpStrength = other.fBumpStrength;
    fReflectionStrength = other.fReflectionStrength;
    fTMin = other.fTMin;
    fTMax = other.fTMax;
    fTExpo = other.fTExpo;
    fTextureIndex = other.fTextureIndex;
    fReflectionIndex = other.fReflectionIndex;
    fTransparencyIndex = other.fTransparencyIndex;
    fBumpIndex = other.fBumpIndex;
    // Goes through the setter, not a plain assignment, so that the copy is registered as a
    // dependent and hears when the supervisor is deleted.
    SetSupervisor(other.fSupervisor);
}

void VTMaterial::ReleaseBuffers()
{
    for (int i = 0; i < 4; ++i) {
        MEM_Free(fBuffers[i]);
        MEM_Free(fTextBuffers[i]);
        // Nulled so that a later release or SetTextureMapFile does not free the same block again.
        fBuffers[i] = nullptr;
        fTextBuffers[i] = nullptr;
    }
}

VTMaterial::~VTMaterial()
{
    ReleaseBuffers();
    // Every scene that lists it, and the current scene, whose list the host may have filled
    // directly.
    for (int i = 0; i < fScenes.GetCount(); ++i)
        fScenes[i]->ForgetMaterial(this);
    if (VTScene::mCurrentScene)
        VTScene::mCurrentScene->ForgetMaterial(this);
    fSupervisor = nullptr;
}

void VTMaterial::ListedIn(VTScene* scene)
{
    // Keeps each scene in the list at most once, however often it is reported.
    for (int i = 0; i < fScenes.GetCount(); ++i)
        if (fScenes[i] == scene)
            return;
    fScenes.Append(scene);
}

void VTMaterial::UnlistedFrom(VTScene* scene)
{
    // Runs backwards so that a removal shifts only entries already visited.
    for (int i = fScenes.GetCount() - 1; i >= 0; --i)
        if (fScenes[i] == scene)
            fScenes.RemoveAt(i);
}

void VTMaterial::DeletingProvider(BDependentProvider* provider)
{
    // Only the current supervisor clears the field; news of any other provider just passes on to
    // the base class.
    if (provider == fSupervisor)
        fSupervisor = nullptr;
    BDependentProvider::DeletingProvider(provider);
}

void VTMaterial::SetSupervisor(BDependentProvider* provider)
{
    // Registration is what brings the DeletingProvider call that clears the pointer. Null is
    // allowed and leaves the material without a supervisor.
    if (provider)
        provider->AddDependent(this);
    fSupervisor = provider;
}

void VTMaterial::SetInternalName(const BString& name)
{
    fInternalName = name;
}

void VTMaterial::SetInternalName(const char* name)
{
    // A null name is stored as an empty one.
    fInternalName = name ? name : "";
}

void VTMaterial::SetExternalName(const BString& name)
{
    fExternalName = name;
}

void VTMaterial::SetExternalName(const char* name)
{
    fExternalName = name ? name : "";
}

void VTMaterial::SetTextureMapFile(const char* fileName)
{
    MEM_Free(fTextBuffers[0]);
    // Cleared at once, so that an empty name or a failed allocation below leaves no texture map
    // instead of a freed pointer.
    fTextBuffers[0] = nullptr;
    if (!fileName || !*fileName)
        return;
    // One more byte for the terminating zero: "a.png" takes 6.
    std::size_t size = std::strlen(fileName) + 1;
    fTextBuffers[0] = static_cast<char*>(MEM_Alloc(size));
    if (fTextBuffers[0])
        std::memcpy(fTextBuffers[0], fileName, size);
}

void VTMaterial::SetPickMode(bool on)
{
    SetFlag(kPick, on);
    // Polygons are switched on for either value of the argument; leaving pick mode does not switch
    // them off.
    SetFlag(kDrawPolys, true);
}

void VTMaterial::RememberForUndo()
{
    fUndoKdColor = fKdColor;
    fUndoKsColor = fKsColor;
}

void VTMaterial::Undo()
{
    // Copies one way only: the saved colours stay, so a second Undo changes nothing more, and the
    // colours it replaced are lost.
    fKdColor = fUndoKdColor;
    fKsColor = fUndoKsColor;
}

namespace {

// The current scene's shader engine when its compiler has a shader for the material.
VTShaderEngine* ShaderEngineFor(VTMaterial* material)
{
    // Any missing link, from the current scene to its shader engine, gives null, so the source
    // getters can be called before anything is set up.
    VTScene* scene = VTScene::mCurrentScene;
    VTSceneDrawEngine* drawEngine = scene ? scene->DrawEngine() : nullptr;
    VTShaderEngine* shaderEngine = drawEngine ? drawEngine->ShaderEngine() : nullptr;
    return shaderEngine && shaderEngine->HasShader(material) ? shaderEngine : nullptr;
}

} // namespace

BString VTMaterial::GetVertexShaderSource()
{
    VTShaderEngine* engine = ShaderEngineFor(this);
    // HasShader is asked with the material, but the source is fetched by uuid.
    return engine ? engine->GetVertexShaderSource(fUuid) : BString("");
}

BString VTMaterial::GetFragmentShaderSource()
{
    VTShaderEngine* engine = ShaderEngineFor(this);
    return engine ? engine->GetFragmentShaderSource(fUuid) : BString("");
}

// With a current scene the colour rule and, unless the mode clears it, the back-cull rule come
// first; then the mode's bits replace the mode bits.
void VTMaterial::ApplyMode(ColorRule rule, uint32_t bitsOn, bool clearsBackCull)
{
    if (VTScene* scene = VTScene::mCurrentScene) {
        const VTMaterialColor4& wireColor = scene->WireframeColor();
        // Only the wire-colour rule gives the silhouette the wireframe colour; the other two use
        // the background colour. Without a current scene all colours stay as they are.
        fSilhouetteColor = rule == kWireColorRule ? wireColor : scene->BackgroundColor();
        fLineColor = rule == kBlackLineRule ? VTMaterialColor4(0, 0, 0, 1) : wireColor;
        // This bit is not among kModeBits, so the masking below keeps it. It is set or cleared
        // here on each mode change made with a current scene.
        SetFlag(kBlackLines, rule == kBlackLineRule);
        if (!clearsBackCull) {
            VTSceneDrawEngine* engine = scene->DrawEngine();
            VTSceneDrawOptions* options = engine ? engine->DrawOptions() : nullptr;
            // A back end without options shows no back faces.
            SetFlag(kBackCull, !options || !options->fShowBackFaces);
        }
    }
    // Drops the previous mode's bits, pick included, and keeps the rest. A new material has
    // 0x40010 (back-cull and inherit from object); flat mode without a current scene makes it
    // 0x40014, and with a scene that shows back faces 0x40004.
    fFlags = (fFlags & ~kModeBits) | bitsOn;
    // Outside the scene test, so the bit is cleared even when there is no current scene.
    if (clearsBackCull)
        SetFlag(kBackCull, false);
}

void VTMaterial::SetWireMode()
{
    // The one mode that clears back-culling, whatever the scene's draw options say.
    ApplyMode(kPlainColorRule, kDrawWires, true);
}

void VTMaterial::SetHidLineMode()
{
    ApplyMode(kPlainColorRule, kSilhouette | kDrawPolys | kDrawWires | kForceOpaque);
}

void VTMaterial::SetLitWireMode()
{
    // The hidden-line bits plus smooth shading and lit lines.
    ApplyMode(kPlainColorRule, kSmooth | kSilhouette | kDrawPolys | kDrawWires | kLightLines | kForceOpaque);
}

void VTMaterial::SetFlatMode()
{
    ApplyMode(kPlainColorRule, kDrawPolys);
}

void VTMaterial::SetFlatLinedMode()
{
    ApplyMode(kBlackLineRule, kDrawPolys | kDrawWires);
}

void VTMaterial::SetSmoothMode()
{
    ApplyMode(kPlainColorRule, kSmooth | kDrawPolys);
}

void VTMaterial::SetSmoothLinedMode()
{
    ApplyMode(kBlackLineRule, kSmooth | kDrawPolys | kDrawWires);
}

void VTMaterial::SetSmoothOutlinedMode()
{
    ApplyMode(kBlackLineRule, kSmooth | kDrawPolys | kOutline);
}

void VTMaterial::SetSmoothTexturedMode()
{
    // Draws no wires, yet takes the black-line rule, so the line colour turns black in this mode
    // too.
    ApplyMode(kBlackLineRule, kSmooth | kDrawPolys | kTexture);
}

void VTMaterial::SetSilhouetteMode()
{
    ApplyMode(kWireColorRule, kSilhouette | kDrawPolys | kForceOpaque);
}

void VTMaterial::SetOutlineMode()
{
    // Like wire mode, this leaves kDrawPolys off; every other mode here sets it.
    ApplyMode(kPlainColorRule, kSilhouette | kOutline);
}

void VTMaterial::SetToonShadedMode()
{
    ApplyMode(kPlainColorRule, kSmooth | kDrawPolys | kToon);
}

void VTMaterial::SetToonShadedOutlinedMode()
{
    ApplyMode(kBlackLineRule, kSmooth | kDrawPolys | kToon | kOutline);
}

void VTMaterial::SetDepthMode()
{
    // Differs from normals mode only in the last bit. Both bits are in kModeBits, so switching
    // from one mode to the other never leaves the two set together.
    ApplyMode(kWireColorRule, kSmooth | kDrawPolys | kForceOpaque | kDepthOnly);
}

void VTMaterial::SetNormalsMode()
{
    ApplyMode(kWireColorRule, kSmooth | kDrawPolys | kForceOpaque | kNormalsOnly);
}

VTMaterialUndoData::VTMaterialUndoData(VTMaterial* material)
{
    SetFromMaterial(material);
}

VTMaterialUndoData::~VTMaterialUndoData() = default;

void VTMaterialUndoData::SetFromMaterial(VTMaterial* material)
{
    // A null material is remembered too, which turns SwapValues into a no-op; the colours saved
    // earlier are left alone.
    fMaterial = material;
    if (!material)
        return;
    fKd = material->KdColor();
    fKs = material->KsColor();
}

void VTMaterialUndoData::SwapValues()
{
    // The material is not owned, so the record must not be used after it is destroyed unless Init
    // or SetFromMaterial has replaced the pointer.
    if (!fMaterial)
        return;
    // KdColor returns a reference, so the swap writes into the material itself. With 0.5 saved and
    // 0.8 current, one call puts 0.5 in the material and 0.8 in the record; the next call reverses
    // that, which serves as redo.
    std::swap(fKd, fMaterial->KdColor());
    std::swap(fKs, fMaterial->KsColor());
}
