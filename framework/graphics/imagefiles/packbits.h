// PackBits run-length coding of one row, as Photoshop files store channel rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Control byte c read as signed: -128 to -1 repeats the next byte 1 - c times, 0 to 127 copies
// the next c + 1 bytes. Unpacks the packed bytes into count output bytes placed step bytes
// apart (4 for one channel of 32-bit pixels); output beyond count is dropped, and output that
// the data does not reach is left as it was. Returns how many output bytes were written.
size_t UnpackBitsRow(const uint8_t* packed, size_t packedBytes, uint8_t* out, size_t count, size_t step);

// Appends the packed form of n bytes (read step bytes apart) to out: runs of three or more
// equal bytes become repeats of at most 128, the rest literals of at most 128, and the last one
// to three bytes (or a row shorter than four) one literal.
void PackBitsRow(const uint8_t* row, size_t n, size_t step, std::vector<uint8_t>& out);
