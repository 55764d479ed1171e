// PackBits run-length coding of one row, as Photoshop files store channel rows.
#include "framework/graphics/imagefiles/packbits.h"

namespace {

// Converts rows between plain and packed bytes, with a step that lets one channel be read from or
// written into interleaved pixels. PackBitsRow walks the row once and at each position emits
// either a repeat or a literal, measured by RunLength and LiteralLength, neither of which passes
// this packet limit.
constexpr size_t kMaxPacket = 128;

// Reads bytes of a row stored step bytes apart.
struct StridedRow {
    const uint8_t* bytes;
    size_t step;
    uint8_t operator[](size_t i) const { return bytes[i * step]; }
};

size_t RunLength(const StridedRow& row, size_t start, size_t n)
{
    size_t length = 1;
    while (start + length < n && length < kMaxPacket && row[start + length] == row[start])
        length++;
    return length;
}

// A literal grows one byte at a time and ends where three equal bytes begin.
size_t LiteralLength(const StridedRow& row, size_t start, size_t n)
{
    size_t length = 1;
    for (size_t i = start + 1; i < n && length < kMaxPacket; ++i) {
        // For 1 2 5 5 5 the test holds at the last 5 and returns 2, leaving the run to the next
        // packet. Starting at start + 3 makes the result at least 1, so the packer always
        // advances.
        if (i >= start + 3 && row[i] == row[i - 1] && row[i] == row[i - 2])
            return i - 2 - start;
        length++;
    }
    return length;
}

void AppendLiteral(const StridedRow& row, size_t start, size_t length, std::vector<uint8_t>& out)
{
    out.push_back(static_cast<uint8_t>(length - 1));
    for (size_t i = 0; i < length; ++i)
        out.push_back(row[start + i]);
}

}  // namespace

size_t UnpackBitsRow(const uint8_t* packed, size_t packedBytes, uint8_t* out, size_t count, size_t step)
{
    size_t written = 0;
    size_t i = 0;
    while (i < packedBytes) {
        // The sign decides the packet kind: 0xFE is -2 and repeats the next byte 3 times.
        const int control = static_cast<int8_t>(packed[i++]);
        if (control < 0) {
            if (i >= packedBytes)
                break;
            const uint8_t value = packed[i++];
            for (int repeat = 0; repeat < 1 - control; ++repeat, ++written) {
                if (written < count)
                    out[written * step] = value;
            }
        } else {
            // Data that ends inside a literal stops the copy instead of reading past the packed
            // bytes.
            for (int copy = 0; copy <= control && i < packedBytes; ++copy, ++written, ++i) {
                if (written < count)
                    out[written * step] = packed[i];
            }
        }
    }
    return written < count ? written : count;
}

void PackBitsRow(const uint8_t* bytes, size_t n, size_t step, std::vector<uint8_t>& out)
{
    const StridedRow row{ bytes, step };
    size_t j = 0;
    // Written as a sum because n - 3 would wrap around for rows shorter than three bytes.
    while (j + 3 < n) {
        if (row[j] == row[j + 1] && row[j] == row[j + 2]) {
            const size_t length = RunLength(row, j, n);
            // A run of 3 is stored as -2 (0xFE) and one of 128 as -127 (0x81), so -128 is never
            // produced.
            out.push_back(static_cast<uint8_t>(1 - static_cast<int>(length)));
            out.push_back(row[j]);
            j += length;
        } else {
            const size_t length = LiteralLength(row, j, n);
            AppendLiteral(row, j, length, out);
            j += length;
        }
    }
    // An empty row appends nothing.
    if (j < n)
        AppendLiteral(row, j, n - j, out);
}
