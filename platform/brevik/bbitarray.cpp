// A growing set of bit numbers.
#include "platform/brevik/bbitarray.h"

namespace {

// Keeps bit numbers in 32-bit words that SetBit adds on demand, while reading or clearing beyond
// the last word leaves the size alone.
constexpr unsigned kBitsPerWord = 32;

} // namespace

BBitArray::BBitArray(unsigned size) : fWords(4, 0)
{
    // Rounds up to whole words: 33 bits take (33 + 31) / 32 = 2 words.
    fWords.SetCount(static_cast<int>((size + kBitsPerWord - 1) / kBitsPerWord), 0u);
}

bool BBitArray::SetBit(unsigned bit)
{
    int word = static_cast<int>(bit / kBitsPerWord);
    if (word >= fWords.GetCount() && !fWords.SetCount(word + 1, 0u))
        return false;
    // Bit 35 is bit 3 of word 1.
    fWords[word] |= 1u << (bit % kBitsPerWord);
    return true;
}

void BBitArray::ClearBit(unsigned bit)
{
    int word = static_cast<int>(bit / kBitsPerWord);
    if (word < fWords.GetCount())
        fWords[word] &= ~(1u << (bit % kBitsPerWord));
}

bool BBitArray::GetBit(unsigned bit) const
{
    int word = static_cast<int>(bit / kBitsPerWord);
    return word < fWords.GetCount() && (fWords[word] >> (bit % kBitsPerWord) & 1u) != 0;
}
