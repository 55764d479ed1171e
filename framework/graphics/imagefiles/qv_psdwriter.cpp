// Writes layered Photoshop files: one layer record and one run-length image per rendered layer.
#include "framework/graphics/imagefiles/qv_psdwriter.h"

#include <algorithm>
#include <cstring>

#include "framework/graphics/imagefiles/imagecodecmodule.h"
#include "framework/graphics/imagefiles/packbits.h"

namespace {

// Produces the file front to back through one output object, whose failed state gathers the
// errors, so that after Open only Finish reports a result. WriteHeader leaves zero length fields
// and notes where they lie. Each layer record adds four channel length positions, and each later
// image patches the set that belongs to its turn. The counts of records and of finished images tie
// the two passes together, and Finish compares them before it fills in the outer lengths and the
// layer count.
const int16_t kChannelIds[4] = { -1, 0, 1, 2 };
// The byte of a B, G, R, A pixel each of those channels comes from.
const int kChannelBytes[4] = { 3, 2, 1, 0 };

}  // namespace

int QV_PsdWriter::Open(const char* path)
{
    fWidth = fHeight = fRecordCount = fPixelLayerCount = 0;
    // WriteChannel indexes these lists by layer from 0, so positions left from an earlier file
    // would send its patches to the wrong place.
    for (std::vector<int64_t>& positions : fChannelLengthPositions)
        positions.clear();
    return fOutput.Open(path) ? 0 : -5;
}

// Position must be that of a four-byte field already written. The output returns to where it
// stood, so the next write appends.
void QV_PsdWriter::PatchUint32(int64_t position, uint32_t value)
{
    const int64_t end = fOutput.Tell();
    fOutput.Seek(position);
    fOutput.WriteUint32BE(value);
    fOutput.Seek(end);
}

void QV_PsdWriter::WriteHeader(int32_t width, int32_t height)
{
    if (!fOutput.IsOpen())
        return;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        fOutput.SetFailed();
    fWidth = width;
    fHeight = height;
    fOutput.Write("8BPS", 4);
    fOutput.WriteUint16BE(1);
    const uint8_t reserved[6] = {};
    fOutput.Write(reserved, sizeof reserved);
    // Three channels describe the merged image, not the layers: it has no alpha, which is why
    // WriteMergedImage writes 3 * height rows.
    fOutput.WriteUint16BE(3);
    // The format stores the height before the width.
    fOutput.WriteUint32BE(static_cast<uint32_t>(height));
    fOutput.WriteUint32BE(static_cast<uint32_t>(width));
    fOutput.WriteUint16BE(8);
    fOutput.WriteUint16BE(3);
    // Colour-mode data and image resources are empty.
    fOutput.WriteUint32BE(0);
    fOutput.WriteUint32BE(0);
    fLayerAndMaskLengthPosition = fOutput.Tell();
    fOutput.WriteUint32BE(0);
    fLayerInfoLengthPosition = fOutput.Tell();
    fOutput.WriteUint32BE(0);
    // Placeholder for the layer count. It lies directly behind the layer info length, where Finish
    // overwrites it.
    fOutput.WriteUint16BE(0);
}

// Records follow one another without gaps, so all of them must be written before the first layer's
// pixels.
void QV_PsdWriter::WriteLayerRecord(const char* name, const char* blendKey, uint8_t opacity)
{
    if (!fOutput.IsOpen())
        return;
    if (fRecordCount >= kMaxLayers) {
        fOutput.SetFailed();
        return;
    }
    // The rectangle goes out as top, left, bottom, right and covers the whole document, so
    // WriteLayerPixels accepts only buffers of that size.
    fOutput.WriteUint32BE(0);
    fOutput.WriteUint32BE(0);
    fOutput.WriteUint32BE(static_cast<uint32_t>(fHeight));
    fOutput.WriteUint32BE(static_cast<uint32_t>(fWidth));
    fOutput.WriteUint16BE(4);
    for (int c = 0; c < 4; ++c) {
        fOutput.WriteUint16BE(static_cast<uint16_t>(kChannelIds[c]));
        fChannelLengthPositions[c].push_back(fOutput.Tell());
        // The size of an uncompressed channel stands in until WriteChannel patches it: 100 x 50
        // pixels give 5002, two of them for the compression code.
        fOutput.WriteUint32BE(static_cast<uint32_t>(int64_t(fWidth) * fHeight + 2));
    }
    fOutput.Write("8BIM", 4);
    // Shorter keys keep trailing spaces, and a null key means "norm".
    char key[4] = { ' ', ' ', ' ', ' ' };
    std::memcpy(key, blendKey ? blendKey : "norm", blendKey ? std::min<size_t>(4, std::strlen(blendKey)) : 4);
    fOutput.Write(key, 4);
    const uint8_t flags[4] = { opacity, 0, 0, 0 };
    fOutput.Write(flags, sizeof flags);
    const int64_t extraLengthPosition = fOutput.Tell();
    // Length of the extra data, then two empty blocks (layer mask and blending ranges) ahead of
    // the name.
    fOutput.WriteUint32BE(0);
    fOutput.WriteUint32BE(0);
    fOutput.WriteUint32BE(0);
    // The Pascal name with zero bytes up to a multiple of four.
    const size_t nameLength = name ? std::min<size_t>(255, std::strlen(name)) : 0;
    fOutput.WriteByte(static_cast<uint8_t>(nameLength));
    fOutput.Write(name, nameLength);
    for (size_t padded = 1 + nameLength; padded % 4 != 0; ++padded)
        fOutput.WriteByte(0);
    // The length excludes its own four bytes: the name "Sky" fills 1 + 3 bytes without padding, so
    // the value is 4 + 4 + 4 = 12.
    PatchUint32(extraLengthPosition, static_cast<uint32_t>(fOutput.Tell() - extraLengthPosition - 4));
    fRecordCount++;
}

// Writes compression code 1, a table with the packed size of each row, then the rows. The sizes
// are known only after packing, so a zero table holds the place and is overwritten at the end.
void QV_PsdWriter::WriteChannel(const QV_PixelBuffer& buffer, int channel, int byteIndex)
{
    const int64_t start = fOutput.Tell();
    fOutput.WriteUint16BE(1);
    const int64_t countsPosition = fOutput.Tell();
    std::vector<uint8_t> counts(static_cast<size_t>(fHeight) * 2, 0);
    fOutput.Write(counts.data(), counts.size());
    std::vector<uint8_t> packed;
    for (int32_t y = 0; y < fHeight && !fOutput.Failed(); ++y) {
        packed.clear();
        PackBitsRow(buffer.Row(y) + byteIndex, static_cast<size_t>(fWidth), 4, packed);
        if (packed.size() > 0xFFFF)
            fOutput.SetFailed();
        // High byte first: a row of 300 packed bytes is stored as 1, 44.
        counts[2 * y] = static_cast<uint8_t>(packed.size() >> 8);
        counts[2 * y + 1] = static_cast<uint8_t>(packed.size());
        fOutput.Write(packed.data(), packed.size());
    }
    const int64_t end = fOutput.Tell();
    fOutput.Seek(countsPosition);
    fOutput.Write(counts.data(), counts.size());
    fOutput.Seek(end);
    // The length covers the code and the table as well as the rows. The number of finished images
    // selects the record this channel belongs to.
    PatchUint32(fChannelLengthPositions[channel][static_cast<size_t>(fPixelLayerCount)],
                static_cast<uint32_t>(end - start));
}

void QV_PsdWriter::WriteLayerPixels(const QV_PixelBuffer& buffer)
{
    if (!fOutput.IsOpen() || fPixelLayerCount >= fRecordCount)
        return;
    if (!IsImage32Buffer(buffer) || buffer.width != fWidth || buffer.height != fHeight) {
        fOutput.SetFailed();
        return;
    }
    // The channel data must come in the order in which the record listed the channel ids.
    for (int c = 0; c < 4; ++c)
        WriteChannel(buffer, c, kChannelBytes[c]);
    // Raised only after the fourth channel, because WriteChannel uses it as the layer index.
    fPixelLayerCount++;
}

// Unlike layer channels, the merged image has one compression code and one table for all rows of
// all channels. Every row is the same white one, so it is packed once.
void QV_PsdWriter::WriteMergedImage()
{
    fOutput.WriteUint16BE(1);
    std::vector<uint8_t> white(static_cast<size_t>(fWidth), 255);
    std::vector<uint8_t> packed;
    PackBitsRow(white.data(), white.size(), 1, packed);
    const int32_t rows = 3 * fHeight;
    for (int32_t row = 0; row < rows; ++row)
        fOutput.WriteUint16BE(static_cast<uint32_t>(packed.size()));
    for (int32_t row = 0; row < rows && !fOutput.Failed(); ++row)
        fOutput.Write(packed.data(), packed.size());
}

int QV_PsdWriter::Finish()
{
    if (!fOutput.IsOpen())
        return -7;
    if (fRecordCount == 0 && fWidth > 0 && fHeight > 0) {
        WriteLayerRecord("Empty Layer", "norm", 255);
        // One transparent black row stands for every row (a row step of 0).
        std::vector<uint8_t> clear(static_cast<size_t>(fWidth) * 4, 0);
        QV_PixelBuffer transparent;
        transparent.pixels = clear.data();
        transparent.width = fWidth;
        transparent.height = fHeight;
        transparent.depth = 32;
        transparent.bytesPerPixel = 4;
        transparent.rowBytes = 0;
        WriteLayerPixels(transparent);
    }
    // A record without pixels would leave the layer data shorter than its records promise.
    if (fPixelLayerCount != fRecordCount || fRecordCount == 0)
        fOutput.SetFailed();
    // Global layer mask info, empty; the layer info length counts it too.
    fOutput.WriteUint32BE(0);
    const int64_t end = fOutput.Tell();
    // Both lengths start counting behind their own field. The info field directly follows the
    // outer one, so its value is 4 smaller.
    PatchUint32(fLayerAndMaskLengthPosition, static_cast<uint32_t>(end - fLayerAndMaskLengthPosition - 4));
    PatchUint32(fLayerInfoLengthPosition, static_cast<uint32_t>(end - fLayerInfoLengthPosition - 4));
    fOutput.Seek(fLayerInfoLengthPosition + 4);
    fOutput.WriteUint16BE(static_cast<uint32_t>(fRecordCount));
    // The merged image must follow the layer section, so the output goes back to the end first.
    fOutput.Seek(end);
    WriteMergedImage();
    return fOutput.Commit() ? 0 : -7;
}
