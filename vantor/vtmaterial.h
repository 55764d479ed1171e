// How a surface shows in the preview: display flags (on the scene material they also carry the
// scene-wide display mode), colour terms, texture, bump, reflection and transparency settings,
// names and uuid, the host's shader node graph and a one-step undo of the diffuse and specular
// colours. A material is the dependent of its supervisor and forgets it when it goes.
//
// A material knows the scenes whose lists hold it and leaves all of them when it is destroyed;
// a scene that goes first tells its materials. Copies are deep: a copy gets buffers of its own,
// so the two never free the same block, and it is listed in no scene.
#pragma once

#include "platform/brevik/barray.h"
#include "platform/brevik/bdependentprovider.h"
#include "platform/brevik/bstring.h"
#include "vantor/vantor_export.h"
#include "vantor/vtmaterialcolor4.h"

#include <cstdint>

class BShaderNodeTree;
class VTScene;

class VANTOR_EXPORT VTMaterial : public BDependentProvider {
public:
    enum Flags : uint32_t {
        kSmooth = 0x1,
        kSilhouette = 0x2,
        kDrawPolys = 0x4,
        kDrawWires = 0x8,
        kBackCull = 0x10,
        kLightLines = 0x20,
        kTexture = 0x40,
        kToon = 0x80,
        kOutline = 0x100,
        kPick = 0x200,
        kHairMaterial = 0x400,
        kNonBodyPart = 0x800,
        kKsIgnoreTexture = 0x1000,
        kReflectMultLights = 0x2000,
        kReflectMultKD = 0x4000,
        kSetFromScript = 0x8000,
        kAnimateable = 0x10000,
        kInCurrentSelection = 0x20000,
        kInheritStyleFromObject = 0x40000,
        kInheritStyleFromObjectParent = 0x80000,
        kInheritStyleFromScene = 0x100000,
        kForceOpaque = 0x200000,
        kLineColorFromObject = 0x400000,
        kBlackLines = 0x800000,
        kDepthOnly = 0x1000000,
        kNormalsOnly = 0x2000000,
        kVertexColorsOnly = 0x4000000,
    };

    // Texture indices 1 for a non-zero index, else -1; with a supervisor, its dependent.
    explicit VTMaterial(int index = 0, BDependentProvider* supervisor = nullptr);
    VTMaterial(const VTMaterial& other);
    VTMaterial& operator=(const VTMaterial& other);
    ~VTMaterial() override;

    void DeletingProvider(BDependentProvider* provider) override;
    virtual void SetInternalName(const BString& name);
    virtual void SetInternalName(const char* name);
    virtual void SetExternalName(const BString& name);
    virtual void SetExternalName(const char* name);

    BString Uuid() const { return fUuid; }
    const BString& InternalName() const { return fInternalName; }
    const BString& ExternalName() const { return fExternalName; }
    BDependentProvider* Supervisor() const { return fSupervisor; }
    void SetSupervisor(BDependentProvider* provider);
    BShaderNodeTree* ShaderNodeTree() const { return fShaderNodeTree; }
    void SetShaderNodeTree(BShaderNodeTree* tree) { fShaderNodeTree = tree; }
    const char* TextureMapFile() const { return fTextBuffers[0]; }
    // A copy of the name (null or empty: none).
    void SetTextureMapFile(const char* fileName);

    uint32_t Flags() const { return fFlags; }
    uint32_t GetFlags() const { return fFlags; }
    void SetFlags(uint32_t flags) { fFlags = flags; }

    VTMaterialColor4& SilhouetteColor() { return fSilhouetteColor; }
    void SetSilhouetteColor(const VTMaterialColor4& color) { fSilhouetteColor = color; }
    VTMaterialColor4& KdColor() { return fKdColor; }
    VTMaterialColor4& KsColor() { return fKsColor; }
    VTMaterialColor4& KaColor() { return fKaColor; }
    VTMaterialColor4& TextureColor() { return fTextureColor; }
    VTMaterialColor4& ReflectionColor() { return fReflectionColor; }
    VTMaterialColor4& LineColor() { return fLineColor; }
    void SetLineColor(const VTMaterialColor4& color) { fLineColor = color; }
    VTMaterialColor4& UndoKdColor() { return fUndoKdColor; }
    VTMaterialColor4& UndoKsColor() { return fUndoKsColor; }

    float Ns() const { return fNs; }
    void SetNs(float ns) { fNs = ns; }
    float BumpStrength() const { return fBumpStrength; }
    void SetBumpStrength(float strength) { fBumpStrength = strength; }
    float ReflectionStrength() const { return fReflectionStrength; }
    void SetReflectionStrength(float strength) { fReflectionStrength = strength; }
    float TMin() const { return fTMin; }
    void SetTMin(float value) { fTMin = value; }
    float TMax() const { return fTMax; }
    void SetTMax(float value) { fTMax = value; }
    float TExpo() const { return fTExpo; }
    void SetTExpo(float value) { fTExpo = value; }
    int TextureIndex() const { return fTextureIndex; }
    void SetTextureIndex(int index) { fTextureIndex = index; }
    int ReflectionIndex() const { return fReflectionIndex; }
    void SetReflectionIndex(int index) { fReflectionIndex = index; }
    int TransparencyIndex() const { return fTransparencyIndex; }
    void SetTransparencyIndex(int index) { fTransparencyIndex = index; }
    int BumpIndex() const { return fBumpIndex; }
    void SetBumpIndex(int index) { fBumpIndex = index; }

    // Set by construction: the shader compiler builds the material's program anew and clears it.
    bool NeedsShaderRebuild() const { return fShaderRebuild; }
    void SetNeedsShaderRebuild(bool on) { fShaderRebuild = on; }

    void SetPickMode(bool on);
    void RememberForUndo();
    void Undo();
    BString GetVertexShaderSource();
    BString GetFragmentShaderSource();

    // Display modes: each leaves its own set of flag bits.
    void SetWireMode();
    void SetHidLineMode();
    void SetLitWireMode();
    void SetFlatMode();
    void SetFlatLinedMode();
    void SetSmoothMode();
    void SetSmoothLinedMode();
    void SetSmoothOutlinedMode();
    void SetSmoothTexturedMode();
    void SetSilhouetteMode();
    void SetOutlineMode();
    void SetToonShadedMode();
    void SetToonShadedOutlinedMode();
    void SetDepthMode();
    void SetNormalsMode();

    // One setter and one getter per flag bit.
#define VT_MATERIAL_FLAG(name)                                      \
    void SetFlag##name(bool on) { SetFlag(k##name, on); }          \
    bool GetFlag##name() const { return (fFlags & k##name) != 0; }
    VT_MATERIAL_FLAG(Smooth)
    VT_MATERIAL_FLAG(Silhouette)
    VT_MATERIAL_FLAG(DrawPolys)
    VT_MATERIAL_FLAG(DrawWires)
    VT_MATERIAL_FLAG(BackCull)
    VT_MATERIAL_FLAG(LightLines)
    VT_MATERIAL_FLAG(Texture)
    VT_MATERIAL_FLAG(Toon)
    VT_MATERIAL_FLAG(Outline)
    VT_MATERIAL_FLAG(Pick)
    VT_MATERIAL_FLAG(HairMaterial)
    VT_MATERIAL_FLAG(NonBodyPart)
    VT_MATERIAL_FLAG(KsIgnoreTexture)
    VT_MATERIAL_FLAG(ReflectMultLights)
    VT_MATERIAL_FLAG(ReflectMultKD)
    VT_MATERIAL_FLAG(SetFromScript)
    VT_MATERIAL_FLAG(Animateable)
    VT_MATERIAL_FLAG(InCurrentSelection)
    VT_MATERIAL_FLAG(InheritStyleFromObject)
    VT_MATERIAL_FLAG(InheritStyleFromObjectParent)
    VT_MATERIAL_FLAG(InheritStyleFromScene)
    VT_MATERIAL_FLAG(ForceOpaque)
    VT_MATERIAL_FLAG(LineColorFromObject)
    VT_MATERIAL_FLAG(BlackLines)
    VT_MATERIAL_FLAG(DepthOnly)
    VT_MATERIAL_FLAG(NormalsOnly)
    VT_MATERIAL_FLAG(VertexColorsOnly)
#undef VT_MATERIAL_FLAG

private:
    friend class VTScene;

    // How a display mode colours the silhouette and the lines.
    enum ColorRule { kPlainColorRule, kBlackLineRule, kWireColorRule };

    void SetFlag(uint32_t bit, bool on) { fFlags = on ? (fFlags | bit) : (fFlags & ~bit); }
    void CopyFrom(const VTMaterial& other);
    void ReleaseBuffers();
    void ApplyMode(ColorRule rule, uint32_t bitsOn, bool clearsBackCull = false);
    // The scene lists keep the links both ways.
    void ListedIn(VTScene* scene);
    void UnlistedFrom(VTScene* scene);

    int32_t fReserved = 0;
    void* fBuffers[4] = {};  // owned
    BShaderNodeTree* fShaderNodeTree = nullptr;  // the host's
    char* fTextBuffers[4] = {};  // owned; the first names the texture map
    int32_t fReserved2 = 0;
    bool fShaderRebuild = true;
    BString fReservedText;
    BString fUuid;
    BString fInternalName;
    BString fExternalName;
    uint32_t fFlags = kBackCull | kInheritStyleFromObject;
    VTMaterialColor4 fSilhouetteColor;
    VTMaterialColor4 fKdColor{0.5f, 0.5f, 0.5f, 1.0f};
    VTMaterialColor4 fKsColor{0.15f, 0.15f, 0.15f, 0.0f};
    VTMaterialColor4 fKaColor;
    VTMaterialColor4 fTextureColor{1.0f, 1.0f, 1.0f, 1.0f};
    VTMaterialColor4 fReflectionColor{1.0f, 1.0f, 1.0f, 1.0f};
    VTMaterialColor4 fLineColor{1.0f, 1.0f, 1.0f, 1.0f};
    VTMaterialColor4 fUndoKdColor;
    VTMaterialColor4 fUndoKsColor;
    float fNs = 50.0f;
    float fBumpStrength = 1.0f;
    float fReflectionStrength = 1.0f;
    float fTMin = 0.0f;
    float fTMax = 0.0f;
    float fTExpo = 0.6f;
    int32_t fTextureIndex = -1;
    int32_t fReflectionIndex = -1;
    int32_t fTransparencyIndex = -1;
    int32_t fBumpIndex = -1;
    BString fShaderTexts[4];
    BDependentProvider* fSupervisor = nullptr;
    BArray<VTScene*> fScenes;  // the scenes whose lists hold this material, not owned
};

// An undo record that swaps a material's diffuse and specular colours with its saved ones.
class VANTOR_EXPORT VTMaterialUndoData {
public:
    VTMaterialUndoData() = default;
    explicit VTMaterialUndoData(VTMaterial* material);
    virtual ~VTMaterialUndoData();
    virtual void SwapValues();

    void SetFromMaterial(VTMaterial* material);
    void Init() { fMaterial = nullptr; }
    VTMaterial* Material() const { return fMaterial; }

private:
    VTMaterial* fMaterial = nullptr;  // not owned
    VTMaterialColor4 fKd;
    VTMaterialColor4 fKs;
};
