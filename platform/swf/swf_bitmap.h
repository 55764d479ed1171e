// Bitmaps for bitmap fills: baseline JPEG files kept as they are (DefineBitsJPEG2); other JPEG
// files and PNG files decoded to premultiplied ARGB (DefineBitsLossless2).
#pragma once

#include "platform/swf/forward.h"
#include "platform/swf/swf_character.h"

#include <cstdint>
#include <memory>
#include <vector>

// Null when the file cannot be read or is not a whole JPEG picture in grey or colour.
SWFJpegBitmap newSWFJpegBitmap_fromPath(const char* path);
// Null when the file cannot be read or is not a PNG picture.
SWFDBLBitmapData newSWFDBLBitmapData_fromPngFile(const char* path);
void destroySWFJpegBitmap(SWFJpegBitmap bitmap);
void destroySWFDBLBitmapData(SWFDBLBitmapData bitmap);
void destroySWFBitmap(SWFBitmap bitmap);

class SwfBitmapData : public SwfCharacter {
public:
    bool fJpeg = false;
    int fWidth = 0;
    int fHeight = 0;
    // The JPEG file from its start to its end marker, or the zlib-compressed ARGB rows.
    std::vector<uint8_t> fData;

    void Dependencies(std::vector<std::shared_ptr<SwfCharacter>>& out) const override;
    bool WriteDefinition(uint16_t id, const SwfIdResolver& ids, std::vector<uint8_t>& tags) const override;
};

struct SWFBitmap_s {
    std::shared_ptr<SwfBitmapData> fData;
    virtual ~SWFBitmap_s() = default;
};
struct SWFJpegBitmap_s : SWFBitmap_s {
};
struct SWFDBLBitmapData_s : SWFBitmap_s {
};

// Parses JPEG markers: true for a picture with a frame header, scan data and an end marker;
// length is set to the bytes up to and with the last end marker, embeddable to whether players
// show it as it is (else it must be decoded).
bool SwfParseJpeg(const uint8_t* data, std::size_t size, int& width, int& height, std::size_t& length,
                  bool& embeddable);
