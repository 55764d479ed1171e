// A light of the preview scene. The scene owns its lights and marks their shadows dirty whenever
// its content changes.
#pragma once

#include "vantor/vantor_export.h"

#include <cstdint>

class VANTOR_EXPORT VTLight {
public:
    enum Flags : uint32_t {
        kChanged = 0x1,
        kOn = 0x2,
        kHWShadow = 0x4,
        kHWShadowDirty = 0x8,
        kTypeChanged = 0x10,
    };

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

private:
    void SetFlag(uint32_t bit, bool on) { fFlags = on ? (fFlags | bit) : (fFlags & ~bit); }

    uint32_t fFlags = kOn;
};
