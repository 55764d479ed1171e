// A set of bit numbers that grows as bits are set.
#pragma once

#include "platform/brevik/barray.h"
#include "platform/brevik/brevik_export.h"

#include <cstdint>

class BREVIK_EXPORT BBitArray {
public:
    // Room for size bits, all clear.
    explicit BBitArray(unsigned size = 0);

    // Sets the bit, growing the set to hold it; false when it cannot grow.
    bool SetBit(unsigned bit);
    // Clears the bit; a bit beyond the size is clear already and nothing changes.
    void ClearBit(unsigned bit);
    // A bit beyond the size is clear.
    bool GetBit(unsigned bit) const;
    // The number of bits the set holds room for.
    unsigned GetSize() const { return static_cast<unsigned>(fWords.GetCount()) * 32u; }

private:
    BArray<std::uint32_t> fWords;
};
