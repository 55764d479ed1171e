// Reads Windows and OS/2 bitmaps of 8 bits (through a colour map) and 24 bits.
#include "framework/graphics/imagefiles/bmpreader.h"

#include "framework/graphics/imagefiles/jpegerrormanager.h"

// One pass over the headers in file order: each field is checked where it is read, and any
// refusal leaves through the error exit, so the checks stay beside the fields they guard.
void BmpReader::StartInput(j_compress_ptr info)
{
    uint8_t fileHeader[14];
    ReadBytes(info, fileHeader, sizeof fileHeader);
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M')
        Refuse(info);
    const int64_t dataOffset = Uint32At(fileHeader + 10);

    uint8_t infoHeader[64];
    ReadBytes(info, infoHeader, 4);
    const uint32_t infoSize = Uint32At(infoHeader);
    if (infoSize < 12 || infoSize > 64)
        Refuse(info);
    ReadBytes(info, infoHeader + 4, infoSize - 4);

    int64_t width = 0, height = 0;
    int entrySize = 0;
    uint32_t colorsUsed = 0;
    if (infoSize == 12) {
        width = Uint16At(infoHeader + 4);
        height = Uint16At(infoHeader + 6);
        if (Uint16At(infoHeader + 8) != 1)
            Refuse(info);
        fBitsPerPixel = static_cast<int>(Uint16At(infoHeader + 10));
        entrySize = 3;
    } else if (infoSize == 40 || infoSize == 64) {
        width = static_cast<int32_t>(Uint32At(infoHeader + 4));
        height = static_cast<int32_t>(Uint32At(infoHeader + 8));
        if (Uint16At(infoHeader + 12) != 1 || Uint32At(infoHeader + 16) != 0)
            Refuse(info);
        fBitsPerPixel = static_cast<int>(Uint16At(infoHeader + 14));
        entrySize = 4;
        colorsUsed = Uint32At(infoHeader + 32);
    } else {
        Refuse(info);
    }
    if (fBitsPerPixel != 8 && fBitsPerPixel != 24)
        Refuse(info);
    CheckImageSize(info, width, height);

    // Only 8-bit files have a map; a 24-bit file's colour count is a hint the pixel offset skips.
    int entries = 0;
    if (fBitsPerPixel == 8) {
        if (colorsUsed > 256)
            Refuse(info);
        entries = colorsUsed == 0 ? 256 : static_cast<int>(colorsUsed);
        ReadColorMap(info, entries, entrySize);
    }
    SkipBytes(info, dataOffset - (infoSize + 14) - int64_t(entries) * entrySize);

    const int64_t pixelBytes = fBitsPerPixel == 24 ? width * 3 : width;
    fFileRowBytes = static_cast<JDIMENSION>((pixelBytes + 3) & ~int64_t(3));
    // The rows must all be there before a whole-image array is made for them.
    if (BytesLeft(info) < int64_t(fFileRowBytes) * height)
        JpegFail(reinterpret_cast<j_common_ptr>(info), JERR_INPUT_EOF);

    info->image_width = static_cast<JDIMENSION>(width);
    info->image_height = static_cast<JDIMENSION>(height);
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    info->data_precision = 8;
    fWholeImage = RequestWholeImage(info, fFileRowBytes, info->image_height);
    fRow = AllocateRow(info, size_t(info->image_width) * 3);
}

void BmpReader::ReadColorMap(j_compress_ptr info, int entries, int entrySize)
{
    fColorMap = AllocateColorMap(info);
    for (int i = 0; i < entries; ++i) {
        uint8_t entry[4];
        ReadBytes(info, entry, static_cast<size_t>(entrySize));
        fColorMap[2][i] = entry[0];
        fColorMap[1][i] = entry[1];
        fColorMap[0][i] = entry[2];
    }
}

void BmpReader::ReadWholeImage(j_compress_ptr info)
{
    // File order: the bottom row is whole-image row 0.
    for (JDIMENSION row = 0; row < info->image_height; ++row)
        ReadBytes(info, WholeImageRow(info, fWholeImage, row, true), fFileRowBytes);
    fLoaded = true;
}

JSAMPROW BmpReader::GetRow(j_compress_ptr info)
{
    if (!fLoaded)
        ReadWholeImage(info);
    if (fNextRow >= info->image_height)
        JpegFail(reinterpret_cast<j_common_ptr>(info), JERR_BAD_VIRTUAL_ACCESS);
    const JDIMENSION stored = info->image_height - 1 - fNextRow++;
    const JSAMPLE* in = WholeImageRow(info, fWholeImage, stored, false);
    JSAMPROW out = fRow;
    if (fBitsPerPixel == 8) {
        for (JDIMENSION x = 0; x < info->image_width; ++x) {
            const int index = in[x];
            *out++ = fColorMap[0][index];
            *out++ = fColorMap[1][index];
            *out++ = fColorMap[2][index];
        }
    } else {
        for (JDIMENSION x = 0; x < info->image_width; ++x, in += 3) {
            *out++ = in[2];
            *out++ = in[1];
            *out++ = in[0];
        }
    }
    return fRow;
}
