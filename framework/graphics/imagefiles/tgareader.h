// Reads Targa files: colour-mapped, true colour (15/16, 24, 32 bits) and grey, raw or run-length.
#pragma once

#include "framework/graphics/imagefiles/bitmapsourcereader.h"

// Numbers are little-endian. Run-length packets may run across row ends. Files stored bottom
// row first are read whole on the first request and delivered from the top. The alpha byte of
// 32-bit pixels is not read.
class TgaReader : public BitmapSourceReader {
public:
    void StartInput(j_compress_ptr info) override;
    JSAMPROW GetRow(j_compress_ptr info) override;

    // Entry i of the table that widens 5-bit channels: (i * 255 + 15) / 31.
    static uint8_t ScaleFiveBits(int value);

private:
    void ReadColorMap(j_compress_ptr info, int length);
    // The next run-length pixel into fPixel.
    void ReadPixel(j_compress_ptr info);
    void ReadRow(j_compress_ptr info, JSAMPROW out);
    void ReadWholeImage(j_compress_ptr info);

    JSAMPARRAY fColorMap = nullptr;
    int fBytesPerPixel = 0;
    int fBaseType = 0;
    bool fRunLength = false;
    int fRepeatLeft = 0;
    int fLiteralLeft = 0;
    uint8_t fPixel[4] = {};
    bool fTopFirst = false;
    jvirt_sarray_ptr fWholeImage = nullptr;
    bool fLoaded = false;
    JDIMENSION fNextRow = 0;
    JSAMPROW fRow = nullptr;
    JSAMPROW fRawRow = nullptr;
};
