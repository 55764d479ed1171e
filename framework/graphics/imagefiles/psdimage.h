// The parse record of a layered Photoshop file: header, palette and an index of its layers.
#pragma once

#include <cstdint>
#include <vector>

#include <zlib.h>

// One layer record, in file order. Channel ids are kept as read except the transparency id -1,
// which is stored as 3, so the colour and alpha channels are 0 to 3.
struct PsdLayerRecord {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::vector<int16_t> channelIds;
    std::vector<uint32_t> channelLengths;
    char blendKey[4] = {};
    uint8_t opacity = 255;
    uint8_t clipping = 0;
    uint8_t flags = 0;
    uint32_t extraLength = 0;
    uint32_t maskLength = 0;
    int32_t maskRect[4] = {};
    uint8_t maskDefaultColor = 0;
    uint8_t maskFlags = 0;
    uint32_t blendingRangesLength = 0;
    char name[256] = {};
    // The "luni" name, converted to UTF-8.
    char unicodeName[2047] = {};
    uint32_t sectionType = 0;
    // Where the layer's channel image data starts.
    int64_t dataPosition = 0;

    int ChannelCount() const { return static_cast<int>(channelIds.size()); }
};

struct PsdImage {
    gzFile file = nullptr;
    char path[512] = {};
    int32_t version = 0;
    int32_t channels = 0;
    int32_t height = 0;
    int32_t width = 0;
    int32_t depth = 0;
    int32_t colorMode = 0;
    uint8_t palette[256][3] = {};
    int32_t layerCount = 0;
    std::vector<PsdLayerRecord> layers;
    int64_t mergedDataPosition = 0;
};

// Parses the open file: 0, 3 for a format or read error, 4 when memory runs out. Only RGB and
// indexed files are taken. Channels the reader has no use for (layer masks, other
// compressions) are stepped over by their recorded length.
int ReadPsdImage(PsdImage& image);
// Closes the file and drops the layer records.
void ClosePsdImage(PsdImage& image);
// Closes the file and frees the arrays too.
void FreePsdImage(PsdImage& image);
