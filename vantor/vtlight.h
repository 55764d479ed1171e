// A light of the preview scene: type, transform, colour, falloff and attenuation, shadow
// settings, an image-based-light colour table, and the state bits by which the scene and the
// host's back end know what to recompute. The scene owns its lights and marks their shadows
// dirty whenever its content changes. Copies copy every field.
#pragma once

#include "platform/brevik/bmatrix.h"
#include "platform/brevik/bstring.h"
#include "vantor/vantor_export.h"
#include "vantor/vtbbox.h"
#include "vantor/vtmaterialcolor4.h"

#include <cstdint>

enum VTLightType : int32_t {
    kInfiniteLight = 0,
    kSpotLight = 1,
    kPointLight = 2,
    kImageLight = 3,
};

// Its values are the host's; the library stores and hands them back only.
enum VTLightAttenType : int32_t {};

class VANTOR_EXPORT VTLight {
public:
    enum Flags : uint32_t {
        kChanged = 0x1,
        kOn = 0x2,
        kHWShadow = 0x4,
        kHWShadowDirty = 0x8,
        kTypeChanged = 0x10,
    };

    using PrepareProc = void (*)(VTLight* light, void* data);
    using EndProc = void (*)(VTLight* light, void* data);

    VTLight() = default;
    virtual ~VTLight();

    void SetChanged(bool on) { SetFlag(kChanged, on); }
    bool Changed() const { return fFlags & kChanged; }
    void SetOn(bool on) { SetFlag(kOn, on); }
    bool On() const { return fFlags & kOn; }
    void SetHWShadow(bool on) { SetFlag(kHWShadow, on); }
    bool HWShadow() const { return fFlags & kHWShadow; }
    void SetHWShadowDirty(bool on) { SetFlag(kHWShadowDirty, on); }
    bool HWShadowDirty() const { return fFlags & kHWShadowDirty; }
    void SetTypeChanged(bool on) { SetFlag(kTypeChanged, on); }
    bool TypeChanged() const { return fFlags & kTypeChanged; }
    uint32_t Flags() const { return fFlags; }

    // Setters that mark the light changed (the falloff ones only when the value differs).
    void SetLightColor(float red, float green, float blue, float brightness);
    void SetAttenStart(float value);
    void SetAttenEnd(float value);
    void SetAttenType(VTLightAttenType type);
    void SetShadowStrength(float strength);
    void SetFalloffStart(float value);
    void SetFalloffEnd(float value);
    // Marks the type changed when it differs; always marks the light changed.
    void SetLightType(VTLightType type);

    const VTMaterialColor4& LightColor() const { return fLightColor; }
    float FalloffStart() const { return fFalloffStart; }
    float FalloffEnd() const { return fFalloffEnd; }
    float AttenStart() const { return fAttenStart; }
    float AttenEnd() const { return fAttenEnd; }
    VTLightAttenType AttenType() const { return fAttenType; }
    float ShadowStrength() const { return fShadowStrength; }
    VTLightType LightType() const { return fLightType; }
    bool IsInfinite() const { return fLightType == kInfiniteLight; }
    bool IsSpot() const { return fLightType == kSpotLight; }
    bool IsPoint() const { return fLightType == kPointLight; }
    bool IsImageLight() const { return fLightType == kImageLight; }

    // Setters that change no flag.
    void SetIncludeOGL(bool on) { fIncludeOGL = on; }
    bool IncludeOGL() const { return fIncludeOGL; }
    void SetShadowMapSize(int size) { fShadowMapSize = size; }
    int ShadowMapSize() const { return fShadowMapSize; }
    void SetDistanceRange(float nearDistance, float farDistance);
    const float* DistanceRange() const { return fDistanceRange; }
    // Nine RGB triples; nothing for a null table.
    void SetIBLColors(const float* colors);
    const float* IBLColors() const { return fIBLColors; }
    void SetInternalName(const char* name) { fInternalName = name; }
    const BString& InternalName() const { return fInternalName; }
    void SetExternalName(const char* name) { fExternalName = name; }
    const BString& ExternalName() const { return fExternalName; }
    void SetTransform(const float m[4][4]);
    float (*GetTransform())[4] { return fTransform; }
    void SetLightView(const float m[4][4]);
    float (*GetLightView())[4] { return fLightView; }
    VTBBox& BoundingBox() { return fBoundingBox; }

    VERTEX GetPosition() const;
    VERTEX GetDirection() const;
    void SetPrepareProc(PrepareProc proc, void* data);
    void SetEndProc(EndProc proc, void* data);
    void PrepareForDrawing();
    void EndDrawing();

private:
    void SetFlag(uint32_t bit, bool on) { fFlags = on ? (fFlags | bit) : (fFlags & ~bit); }

    float fTransform[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    float fLightView[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    [[maybe_unused]] uint32_t fHostWords[3] = {};  // the host's
    BString fInternalName;
    BString fExternalName;
    VTBBox fBoundingBox;
    uint32_t fFlags = kOn;
    PrepareProc fPrepareProc = nullptr;
    void* fPrepareData = nullptr;
    EndProc fEndProc = nullptr;
    void* fEndData = nullptr;
    VTMaterialColor4 fLightColor{1.0f, 1.0f, 1.0f, 1.0f};
    float fFalloffStart = 0.0f;
    float fFalloffEnd = 0.0f;
    float fAttenStart = 0.0f;
    float fAttenEnd = 0.0f;
    float fShadowStrength = 1.0f;
    bool fIncludeOGL = true;
    int32_t fShadowMapSize = 512;
    VTLightAttenType fAttenType = VTLightAttenType();
    VTLightType fLightType = kInfiniteLight;
    float fIBLColors[27] = {};
    float fDistanceRange[2] = {};
};
