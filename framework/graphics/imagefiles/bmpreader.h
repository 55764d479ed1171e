// Reads Windows and OS/2 bitmaps of 8 bits (through a colour map) and 24 bits.
#pragma once

#include "framework/graphics/imagefiles/bitmapsourcereader.h"

// Numbers are little-endian. Rows are stored bottom first and padded to 4 bytes, so the first
// row request reads the whole picture into a whole-image array; rows then come out from the top.
class BmpReader : public BitmapSourceReader {
public:
    void StartInput(j_compress_ptr info) override;
    JSAMPROW GetRow(j_compress_ptr info) override;

private:
    void ReadColorMap(j_compress_ptr info, int entries, int entrySize);
    void ReadWholeImage(j_compress_ptr info);

    JSAMPARRAY fColorMap = nullptr;
    int fBitsPerPixel = 0;
    JDIMENSION fFileRowBytes = 0;
    jvirt_sarray_ptr fWholeImage = nullptr;
    bool fLoaded = false;
    JDIMENSION fNextRow = 0;
    JSAMPROW fRow = nullptr;
};
