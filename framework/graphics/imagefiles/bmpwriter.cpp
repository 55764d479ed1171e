// Writes 32-bit images as 24-bit Windows bitmaps.
#include "framework/graphics/imagefiles/bmpwriter.h"

#include <vector>

#include "framework/graphics/imagefiles/imagecodecmodule.h"
#include "framework/graphics/imagefiles/imagefileoutput.h"

namespace {

// Writes a 32-bit pixel buffer as an uncompressed bitmap: 54 bytes of headers (14 and 40), then
// the rows from the bottom up. The size is checked before the output is opened, and the result of
// the writing is settled by Commit at the end.
constexpr uint32_t kHeaderBytes = 54;

void WriteHeaders(ImageFileOutput& out, const QV_PixelBuffer& buffer, uint32_t fileSize)
{
    out.Write("BM", 2);
    out.WriteUint32LE(fileSize);
    out.WriteUint16LE(0);
    out.WriteUint16LE(0);
    out.WriteUint32LE(kHeaderBytes);
    out.WriteUint32LE(40);
    out.WriteUint32LE(static_cast<uint32_t>(buffer.width));
    out.WriteUint32LE(static_cast<uint32_t>(buffer.height));
    out.WriteUint16LE(1);
    out.WriteUint16LE(24);
    // Compression, image size, both resolutions, colours used and colours important.
    for (int i = 0; i < 6; ++i)
        out.WriteUint32LE(0);
}

}  // namespace

bool WriteBmpImage(const char* path, const QV_PixelBuffer& buffer)
{
    if (!IsImage32Buffer(buffer))
        return false;
    // Rounds up to a multiple of 4: width 5 gives 15 bytes, and 18 with the low two bits cleared
    // is 16.
    const uint64_t rowBytes = (uint64_t(buffer.width) * 3 + 3) & ~uint64_t(3);
    const uint64_t fileSize = kHeaderBytes + rowBytes * uint64_t(buffer.height);
    // The header's size field has only 32 bits.
    if (fileSize > UINT32_MAX)
        return false;

    ImageFileOutput out;
    if (!out.Open(path))
        return false;
    WriteHeaders(out, buffer, static_cast<uint32_t>(fileSize));
    // Zeroed once: the pixel loop never reaches the padding bytes, so they stay 0 in each row.
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes), 0);
    for (int32_t y = buffer.height - 1; y >= 0 && !out.Failed(); --y) {
        const uint8_t* in = buffer.Row(y);
        uint8_t* bgr = row.data();
        // The input steps by 4 and the fourth byte of each pixel is dropped.
        for (int32_t x = 0; x < buffer.width; ++x, in += 4) {
            *bgr++ = in[0];
            *bgr++ = in[1];
            *bgr++ = in[2];
        }
        out.Write(row.data(), row.size());
    }
    return out.Commit();
}
