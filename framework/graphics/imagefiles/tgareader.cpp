// Reads Targa files: colour-mapped, true colour (15/16, 24, 32 bits) and grey, raw or run-length.
#include "framework/graphics/imagefiles/tgareader.h"

#include <cstring>

#include "framework/graphics/imagefiles/jpegerrormanager.h"

// Feeds a Targa picture to a libjpeg compressor as rows of grey or red, green, blue samples.
// StartInput has to run first: it checks the header, fills in the picture's size and colour space
// and allocates the buffers. GetRow then hands out one row per call, from the top. Top-first files
// are decoded row by row, while others are loaded whole on the first call and read backwards. The
// packet counters and the current pixel live in members, so rows have to be decoded in file order.
uint8_t TgaReader::ScaleFiveBits(int value)
{
    return static_cast<uint8_t>((value * 255 + 15) / 31);
}

// One pass over the header, the id field and the colour map in file order; any refusal leaves
// through the error exit, so the checks stay beside the fields they guard.
void TgaReader::StartInput(j_compress_ptr info)
{
    uint8_t header[18];
    ReadBytes(info, header, sizeof header);
    const int idLength = header[0];
    const int mapType = header[1];
    const int imageType = header[2];
    const uint32_t firstEntry = Uint16At(header + 3);
    const int mapLength = static_cast<int>(Uint16At(header + 5));
    const int mapEntryBits = header[7];
    const JDIMENSION width = Uint16At(header + 12);
    const JDIMENSION height = Uint16At(header + 14);
    int pixelBits = header[16];
    const int descriptor = header[17];

    // 15-bit pixels take two bytes as well, and the whole-byte check below would refuse 15.
    if (pixelBits == 15)
        pixelBits = 16;
    // Leaves 8, 16, 24 and 32 bits. A descriptor above 63 has one of its top two bits set, which
    // mark interleaved rows.
    if (mapType > 1 || pixelBits < 8 || pixelBits > 39 || (pixelBits & 7) != 0 || descriptor > 63)
        Refuse(info);
    fBytesPerPixel = pixelBits >> 3;
    // Types 9, 10 and 11 are the run-length forms of 1, 2 and 3, so type 10 gives base type 2.
    // Type 8 stays 8 and is refused below.
    fRunLength = imageType >= 9;
    fBaseType = fRunLength ? imageType - 8 : imageType;
    int components = 3;
    if (fBaseType == 1) {
        if (fBytesPerPixel != 1 || mapType != 1)
            Refuse(info);
    } else if (fBaseType == 2) {
        if (fBytesPerPixel < 2 || fBytesPerPixel > 4)
            Refuse(info);
    } else if (fBaseType == 3) {
        if (fBytesPerPixel != 1)
            Refuse(info);
        components = 1;
    } else {
        Refuse(info);
    }
    CheckImageSize(info, width, height);

    SkipBytes(info, idLength);
    // A true colour or grey file may carry a map too. It is read all the same, because the pixels
    // start behind it.
    if (mapLength > 0) {
        // A pixel index is one byte, so more than 256 entries could not be reached.
        if (mapLength > 256 || firstEntry != 0 || mapEntryBits != 24)
            Refuse(info);
        ReadColorMap(info, mapLength);
    } else if (mapType == 1) {
        Refuse(info);
    }

    // Every pixel needs its bytes; a run-length packet of at most 128 pixels needs at least a
    // header and one pixel. Files that cannot hold the picture fail before it is allocated.
    const int64_t pixels = int64_t(width) * height;
    // For 300 pixels of 3 bytes, run-length data needs at least 3 packets of 4 bytes, 12 in all,
    // and raw data needs 900.
    const int64_t leastBytes = fRunLength ? (pixels + 127) / 128 * (1 + fBytesPerPixel) : pixels * fBytesPerPixel;
    if (BytesLeft(info) < leastBytes)
        JpegFail(reinterpret_cast<j_common_ptr>(info), JERR_INPUT_EOF);

    fTopFirst = (descriptor & 0x20) != 0;
    info->image_width = width;
    info->image_height = height;
    info->input_components = components;
    info->in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    info->data_precision = 8;
    fRow = AllocateRow(info, size_t(width) * components);
    if (!fRunLength)
        fRawRow = AllocateRow(info, size_t(width) * fBytesPerPixel);
    // libjpeg wants virtual arrays requested before it allocates them together, so this cannot
    // wait for the first GetRow.
    if (!fTopFirst)
        fWholeImage = RequestWholeImage(info, width * components, height);
}

void TgaReader::ReadColorMap(j_compress_ptr info, int length)
{
    fColorMap = AllocateColorMap(info);
    for (int i = 0; i < length; ++i) {
        uint8_t bgr[3];
        ReadBytes(info, bgr, 3);
        // The file stores blue, green, red, while the map's rows are red, green, blue.
        fColorMap[2][i] = bgr[0];
        fColorMap[1][i] = bgr[1];
        fColorMap[0][i] = bgr[2];
    }
}

// At most one of the two counters is above zero. During a repeat nothing is read and fPixel keeps
// its value.
void TgaReader::ReadPixel(j_compress_ptr info)
{
    if (fRepeatLeft > 0) {
        fRepeatLeft--;
        return;
    }
    if (fLiteralLeft > 0) {
        fLiteralLeft--;
        ReadBytes(info, fPixel, static_cast<size_t>(fBytesPerPixel));
        return;
    }
    const uint8_t packet = ReadByte(info);
    // The low seven bits hold the pixel count less one, and the pixel read below is that one. 0x83
    // gives one pixel and 3 repeats, 0x02 gives one and 2 more literals.
    if (packet & 0x80)
        fRepeatLeft = packet & 0x7F;
    else
        fLiteralLeft = packet & 0x7F;
    ReadBytes(info, fPixel, static_cast<size_t>(fBytesPerPixel));
}

void TgaReader::ReadRow(j_compress_ptr info, JSAMPROW out)
{
    // Raw rows come in one read; run-length rows pixel by pixel.
    const size_t pixelBytes = static_cast<size_t>(fBytesPerPixel);
    if (!fRunLength)
        ReadBytes(info, fRawRow, info->image_width * pixelBytes);
    for (JDIMENSION x = 0; x < info->image_width; ++x) {
        if (fRunLength)
            ReadPixel(info);
        else
            std::memcpy(fPixel, fRawRow + x * pixelBytes, pixelBytes);
        if (fBaseType == 3) {
            *out++ = fPixel[0];
        } else if (fBaseType == 1) {
            *out++ = fColorMap[0][fPixel[0]];
            *out++ = fColorMap[1][fPixel[0]];
            *out++ = fColorMap[2][fPixel[0]];
        } else if (fBytesPerPixel == 2) {
            // Five bits each of red, green and blue from bit 14 down; the top bit is ignored. A
            // channel of 16 becomes (4080 + 15) / 31 = 132.
            const int value = fPixel[0] | (fPixel[1] << 8);
            *out++ = ScaleFiveBits((value >> 10) & 31);
            *out++ = ScaleFiveBits((value >> 5) & 31);
            *out++ = ScaleFiveBits(value & 31);
        } else {
            *out++ = fPixel[2];
            *out++ = fPixel[1];
            *out++ = fPixel[0];
        }
    }
}

void TgaReader::ReadWholeImage(j_compress_ptr info)
{
    // Rows are stored in file order, bottom row first; GetRow does the turning over.
    for (JDIMENSION row = 0; row < info->image_height; ++row)
        ReadRow(info, WholeImageRow(info, fWholeImage, row, true));
    fLoaded = true;
}

JSAMPROW TgaReader::GetRow(j_compress_ptr info)
{
    if (fNextRow >= info->image_height)
        JpegFail(reinterpret_cast<j_common_ptr>(info), JERR_BAD_VIRTUAL_ACCESS);
    const JDIMENSION row = fNextRow++;
    if (fTopFirst) {
        ReadRow(info, fRow);
        return fRow;
    }
    if (!fLoaded)
        ReadWholeImage(info);
    // With 100 rows, the first call returns stored row 99. The check above keeps row below the
    // height, so the unsigned difference cannot go below zero.
    return WholeImageRow(info, fWholeImage, info->image_height - 1 - row, false);
}
