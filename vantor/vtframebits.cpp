// The frame bitmap holder.
#include "vantor/vtframebits.h"

#include "platform/brevik/cqb_offscreen.h"

VTFrameBits::~VTFrameBits()
{
    FreeBitMap();
}

void VTFrameBits::SetBitMap(CQB_Offscreen* b)
{
    if (b == fBitMap)
        return;
    delete fBitMap;
    fBitMap = b;
}

// A bitmap held before goes first, so replacing one never loses it.
CQB_Offscreen* VTFrameBits::AllocateBitMap(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint8_t firstByte,
                                           uint8_t secondByte)
{
    FreeBitMap();
    void* memory = QB_PtrAlloc(sizeof(CQB_Offscreen), 0);
    if (!memory)
        return nullptr;
    fBitMap = new (memory) CQB_Offscreen(width, height, bitsPerPixel, firstByte, secondByte);
    return fBitMap;
}

void VTFrameBits::FreeBitMap()
{
    delete fBitMap;
    fBitMap = nullptr;
}
