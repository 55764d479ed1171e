// Holds one off-screen frame bitmap of the base library for the host.
//
// Copying is not offered: a copy would share the bitmap that both would delete.
#pragma once

#include "vantor/vantor_export.h"

#include <cstdint>

class CQB_Offscreen;

class VANTOR_EXPORT VTFrameBits {
public:
    VTFrameBits() = default;
    VTFrameBits(const VTFrameBits&) = delete;
    VTFrameBits& operator=(const VTFrameBits&) = delete;
    ~VTFrameBits();

    CQB_Offscreen* BitMap() const { return fBitMap; }
    // Deletes the held bitmap when b differs from it, then holds b.
    void SetBitMap(CQB_Offscreen* b);
    // A new bitmap held in place of the old one, which is freed; the arguments pass through to
    // its constructor. Null when the memory cannot be had.
    CQB_Offscreen* AllocateBitMap(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint8_t firstByte,
                                  uint8_t secondByte);
    void FreeBitMap();

private:
    [[maybe_unused]] bool fHostFlags[2] = {};  // the host's
    [[maybe_unused]] uint32_t fHostValues[5] = {0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0};  // the host's
    CQB_Offscreen* fBitMap = nullptr;  // owned
};
