// Writes layered Photoshop files: one layer record and one run-length image per rendered layer.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/graphics/imagefiles/imagefileoutput.h"
#include "framework/graphics/images/qv_pixelbuffer.h"

// Calling order: Open, WriteHeader, one WriteLayerRecord per layer (the first is the bottom
// layer), one WriteLayerPixels per layer in the same order, Finish. Lengths not known in
// advance are written as placeholders and patched once known.
//
// The file is written beside the target and put in its place by Finish only when every write
// succeeded; a writer dropped without Finish leaves the old file untouched. Each operation does
// nothing when no file is open.
class QV_PsdWriter {
public:
    // The format's limits: sides of at most 30000 pixels, at most 32767 layers.
    static constexpr int32_t kMaxSide = 30000;
    static constexpr int32_t kMaxLayers = 32767;

    QV_PsdWriter() = default;
    ~QV_PsdWriter() = default;

    QV_PsdWriter(const QV_PsdWriter&) = delete;
    QV_PsdWriter& operator=(const QV_PsdWriter&) = delete;

    // 0, or -5 when the file cannot be created.
    int Open(const char* path);
    void WriteHeader(int32_t width, int32_t height);
    // blendKey is four characters such as "norm"; names longer than 255 bytes are cut.
    void WriteLayerRecord(const char* name, const char* blendKey, uint8_t opacity);
    // A 32-bit buffer of the document's size.
    void WriteLayerPixels(const QV_PixelBuffer& buffer);
    // Adds "Empty Layer" when no layer was written, patches the lengths, writes a white merged
    // image and puts the file in place: 0, or -7 when any write failed, a layer record got no
    // pixels, or the calls broke the format's limits.
    int Finish();

private:
    void WriteChannel(const QV_PixelBuffer& buffer, int channel, int byteIndex);
    void PatchUint32(int64_t position, uint32_t value);
    void WriteMergedImage();

    ImageFileOutput fOutput;
    int32_t fWidth = 0;
    int32_t fHeight = 0;
    int32_t fRecordCount = 0;
    int32_t fPixelLayerCount = 0;
    int64_t fLayerAndMaskLengthPosition = 0;
    int64_t fLayerInfoLengthPosition = 0;
    // Per channel -1, 0, 1, 2: for every layer, where its data length field lies. They grow
    // with the layers.
    std::vector<int64_t> fChannelLengthPositions[4];
};
