// Reads the first picture of a GIF file, interlaced or not, with its transparent colour.
#pragma once

#include "framework/graphics/imagefiles/bitmapsourcereader.h"

// Transparency travels as one reserved colour: the transparent index's map entry becomes red 0,
// green 0, blue 1, and every real colour (0, 0, 1) in the file's colour tables is read as black,
// so only transparent pixels come out in that colour.
//
// LZW design note: the string table is a prefix/suffix pair per code, and a code's string is
// produced backwards onto a byte stack and popped one index per call. Every defined code's
// prefix is a smaller code, so a chain always ends; the stack is still bounded by its size,
// and a code past the next free one is read as 0, so broken data cannot loop or overflow.
class GifReader : public BitmapSourceReader {
public:
    static constexpr int kTableSize = 4096;

    void StartInput(j_compress_ptr info) override;
    JSAMPROW GetRow(j_compress_ptr info) override;

    // The stored row that output row r of an interlaced picture of the given height comes from.
    static JDIMENSION InterlacedSourceRow(JDIMENSION outputRow, JDIMENSION height);

private:
    void ReadColorTable(j_compress_ptr info, int entries);
    void MarkTransparent();
    void ReadExtension(j_compress_ptr info);
    int ReadDataBlock(j_compress_ptr info, uint8_t* bytes);
    void SkipDataBlocks(j_compress_ptr info);
    void ResetLzw();
    int GetCode(j_compress_ptr info);
    int ReadLzwByte(j_compress_ptr info);
    void DecodeRow(j_compress_ptr info, JSAMPROW indices);
    void ReadWholeImage(j_compress_ptr info);
    JSAMPROW MapRow(j_compress_ptr info, const JSAMPLE* indices);

    JSAMPARRAY fColorMap = nullptr;
    int fTransparentIndex = -1;

    int fInputCodeSize = 0;
    int fCodeSize = 0;
    int fClearCode = 0;
    int fEndCode = 0;
    int fNextCode = 0;
    int fLimitCode = 0;
    bool fFirstTime = true;
    bool fOutOfBlocks = false;
    int fOldCode = 0;
    int fFirstCode = 0;

    // One data sub-block after the last two bytes of the one before, so a code may straddle them.
    uint8_t fCodeBuffer[260] = {};
    int fLastByte = 2;
    int fLastBit = 0;
    int fCurrentBit = 0;

    uint16_t fPrefix[kTableSize] = {};
    uint8_t fSuffix[kTableSize] = {};
    uint8_t fStack[kTableSize] = {};
    int fStackTop = 0;

    bool fInterlaced = false;
    jvirt_sarray_ptr fWholeImage = nullptr;
    bool fLoaded = false;
    JDIMENSION fNextRow = 0;
    JSAMPROW fIndexRow = nullptr;
    JSAMPROW fRow = nullptr;
};
