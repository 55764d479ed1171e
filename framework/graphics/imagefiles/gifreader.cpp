// Reads the first picture of a GIF file, interlaced or not, with its transparent colour.
#include "framework/graphics/imagefiles/gifreader.h"

#include "framework/graphics/imagefiles/jpegerrormanager.h"

namespace {

// Decodes a GIF picture into RGB rows. StartInput walks the blocks up to the first image
// descriptor, gathers the global and local colour tables in one map and leaves the file at the
// compressed data. From then on GetRow pulls indices on demand through ReadLzwByte, which takes
// its codes from GetCode. The decoder state runs on from one index to the next, so stored rows
// must be decoded once each and in file order; an interlaced picture is therefore decoded whole
// before its first row is returned.
constexpr int kMaxCodeSize = 12;

bool IsMarkerColor(JSAMPARRAY map, int index)
{
    return map[0][index] == 0 && map[1][index] == 0 && map[2][index] == 1;
}

}  // namespace

// The file stores four passes one after another: rows 0, 8, ..., then 4, 12, ..., then 2, 6, ...,
// then the odd rows. Each passN is the stored row where that pass begins. Height 10 gives 2, 3 and
// 5, so output row 8 is stored row 1, row 4 is 2, row 6 is 4 and row 9 is 9.
JDIMENSION GifReader::InterlacedSourceRow(JDIMENSION outputRow, JDIMENSION height)
{
    const JDIMENSION pass2 = (height + 7) / 8;
    const JDIMENSION pass3 = pass2 + (height + 3) / 8;
    const JDIMENSION pass4 = pass3 + (height + 1) / 4;
    if (outputRow % 8 == 0)
        return outputRow / 8;
    if (outputRow % 8 == 4)
        return outputRow / 8 + pass2;
    if (outputRow % 4 == 2)
        return outputRow / 4 + pass3;
    return outputRow / 2 + pass4;
}

void GifReader::StartInput(j_compress_ptr info)
{
    uint8_t header[7];
    ReadBytes(info, header, 6);
    // Versions other than 87a and 89a are read all the same.
    if (header[0] != 'G' || header[1] != 'I' || header[2] != 'F')
        Refuse(info);

    // Logical screen descriptor; a pixel aspect other than square is only noted by the format.
    ReadBytes(info, header, 7);
    fColorMap = AllocateColorMap(info);
    // The low three bits give 2 to 256 entries (7 gives 2 << 7 = 256), so a table cannot outgrow
    // the map.
    if (header[4] & 0x80)
        ReadColorTable(info, 2 << (header[4] & 7));

    uint8_t descriptor[9];
    for (;;) {
        const uint8_t code = ReadByte(info);
        // The trailer came before any picture.
        if (code == ';')
            Refuse(info);
        if (code == '!') {
            ReadExtension(info);
            continue;
        }
        // Stray bytes between blocks are passed over; the end of the file ends this loop through
        // ReadByte.
        if (code != ',')
            continue;
        ReadBytes(info, descriptor, sizeof descriptor);
        break;
    }
    const JDIMENSION width = Uint16At(descriptor + 4);
    const JDIMENSION height = Uint16At(descriptor + 6);
    fInterlaced = (descriptor[8] & 0x40) != 0;
    // A local table overwrites the map from entry 0; entries past its end keep the global colours.
    if (descriptor[8] & 0x80)
        ReadColorTable(info, 2 << (descriptor[8] & 7));

    fInputCodeSize = ReadByte(info);
    // Codes start one bit wider than this size, so 11 is the largest that stays within
    // kMaxCodeSize.
    if (fInputCodeSize < 2 || fInputCodeSize > 11)
        Refuse(info);
    CheckImageSize(info, width, height);

    info->image_width = width;
    info->image_height = height;
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    info->data_precision = 8;
    fFirstTime = true;
    fIndexRow = AllocateRow(info, width);
    fRow = AllocateRow(info, size_t(width) * 3);
    if (fInterlaced)
        fWholeImage = RequestWholeImage(info, width, height);
}

void GifReader::ReadColorTable(j_compress_ptr info, int entries)
{
    for (int i = 0; i < entries; ++i) {
        uint8_t rgb[3];
        ReadBytes(info, rgb, 3);
        fColorMap[0][i] = rgb[0];
        fColorMap[1][i] = rgb[1];
        fColorMap[2][i] = rgb[2];
    }
    // The marker colour belongs to transparency alone.
    for (int i = 0; i < 256; ++i) {
        if (IsMarkerColor(fColorMap, i))
            fColorMap[2][i] = 0;
    }
    // A local table read after the graphic control block keeps its transparent colour.
    MarkTransparent();
}

void GifReader::MarkTransparent()
{
    if (fTransparentIndex < 0)
        return;
    fColorMap[0][fTransparentIndex] = 0;
    fColorMap[1][fTransparentIndex] = 0;
    fColorMap[2][fTransparentIndex] = 1;
}

void GifReader::ReadExtension(j_compress_ptr info)
{
    const uint8_t label = ReadByte(info);
    if (label != 0xF9) {
        SkipDataBlocks(info);
        return;
    }
    // Graphic control: size, flags, two delay bytes, transparent index, terminator.
    uint8_t control[6];
    ReadBytes(info, control, sizeof control);
    if (control[1] & 1) {
        fTransparentIndex = control[4];
        MarkTransparent();
    }
}

// Returns the length byte, 0 for the block that ends a chain. The target must have room for 255
// bytes.
int GifReader::ReadDataBlock(j_compress_ptr info, uint8_t* bytes)
{
    const int count = ReadByte(info);
    if (count > 0)
        ReadBytes(info, bytes, static_cast<size_t>(count));
    return count;
}

void GifReader::SkipDataBlocks(j_compress_ptr info)
{
    uint8_t block[256];
    while (ReadDataBlock(info, block) > 0) {
    }
}

// For an input size of 8 this gives 9-bit codes, clear code 256, end code 257, first free code 258
// and limit 512.
void GifReader::ResetLzw()
{
    fCodeSize = fInputCodeSize + 1;
    fClearCode = 1 << fInputCodeSize;
    fEndCode = fClearCode + 1;
    fNextCode = fClearCode + 2;
    fLimitCode = fClearCode * 2;
    fStackTop = 0;
}

int GifReader::GetCode(j_compress_ptr info)
{
    // A loop, since a block can be as short as one byte and a code may need more than one refill.
    while (fCurrentBit + fCodeSize > fLastBit) {
        // After the data ends every code reads as the end code.
        if (fOutOfBlocks)
            return fEndCode;
        // At most 11 bits can be left unread, so two carried bytes are enough.
        fCodeBuffer[0] = fCodeBuffer[fLastByte - 2];
        fCodeBuffer[1] = fCodeBuffer[fLastByte - 1];
        const int count = ReadDataBlock(info, fCodeBuffer + 2);
        if (count == 0) {
            fOutOfBlocks = true;
            return fEndCode;
        }
        // The difference is minus the number of unread bits. With 5 left, reading resumes at bit
        // 11 of the 16 carried ones; at the very start it gives 16, the first bit of the first
        // block.
        fCurrentBit = (fCurrentBit - fLastBit) + 16;
        fLastByte = 2 + count;
        fLastBit = fLastByte * 8;
    }
    const int byte = fCurrentBit >> 3;
    // Three bytes cover the worst case of 7 skipped bits and a 12-bit code. At bit 20 with 9-bit
    // codes, byte is 2 and the shift is 4.
    uint32_t accumulator = fCodeBuffer[byte] | (uint32_t(fCodeBuffer[byte + 1]) << 8) |
                           (uint32_t(fCodeBuffer[byte + 2]) << 16);
    accumulator >>= (fCurrentBit & 7);
    fCurrentBit += fCodeSize;
    return static_cast<int>(accumulator & ((1u << fCodeSize) - 1));
}

// One index per call. Kept whole because the clear, end, undefined-code and table-growth cases
// share the decoder state and read best in the order the format defines them.
int GifReader::ReadLzwByte(j_compress_ptr info)
{
    int code;
    if (fFirstTime) {
        fFirstTime = false;
        // Acting as if a clear code had come sets up the code sizes before the first GetCode.
        code = fClearCode;
    } else {
        if (fStackTop > 0)
            return fStack[--fStackTop];
        code = GetCode(info);
    }

    if (code == fClearCode) {
        ResetLzw();
        do {
            code = GetCode(info);
        } while (code == fClearCode);
        // Right after a clear no string is defined, so only a plain index is valid; anything else
        // becomes 0. No table entry is made for this code.
        if (code > fClearCode)
            code = 0;
        fOldCode = fFirstCode = code;
        return code;
    }
    if (code == fEndCode) {
        // The picture ends early: the rest decodes as index 0.
        if (!fOutOfBlocks) {
            SkipDataBlocks(info);
            fOutOfBlocks = true;
        }
        return 0;
    }

    int incoming = code;
    if (code > fNextCode) {
        code = incoming = 0;
    } else if (code == fNextCode) {
        // The code being defined right now stands for the previous string plus that string's first
        // index. With input size 2, codes 1 then 6 give index 1, then 1, 1. The stack is empty
        // here, so this push needs no bound check.
        fStack[fStackTop++] = static_cast<uint8_t>(fFirstCode);
        code = fOldCode;
    }
    // Suffixes are pushed last index first, until a plain index remains. That one is returned at
    // once and the others are popped by later calls.
    while (code >= fClearCode) {
        if (fStackTop >= kTableSize)
            Refuse(info);
        fStack[fStackTop++] = fSuffix[code];
        code = fPrefix[code];
    }
    fFirstCode = code;

    // The new entry is the previous code's string plus the first index of this one. Once the table
    // is full, it stays as it is until a clear code.
    if (fNextCode < kTableSize) {
        fPrefix[fNextCode] = static_cast<uint16_t>(fOldCode);
        fSuffix[fNextCode] = static_cast<uint8_t>(fFirstCode);
        fNextCode++;
        // Codes widen as soon as the next free code no longer fits: after code 511 is defined,
        // reading goes on with 10 bits.
        if (fNextCode >= fLimitCode && fCodeSize < kMaxCodeSize) {
            fCodeSize++;
            fLimitCode <<= 1;
        }
    }
    // The code as read, not the end of its prefix chain, is what the next entry extends.
    fOldCode = incoming;
    return fFirstCode;
}

void GifReader::DecodeRow(j_compress_ptr info, JSAMPROW indices)
{
    // A string may run over the end of a row; its remaining indices wait on the stack for the next
    // row.
    for (JDIMENSION x = 0; x < info->image_width; ++x)
        indices[x] = static_cast<JSAMPLE>(ReadLzwByte(info));
}

void GifReader::ReadWholeImage(j_compress_ptr info)
{
    for (JDIMENSION row = 0; row < info->image_height; ++row)
        DecodeRow(info, WholeImageRow(info, fWholeImage, row, true));
    fLoaded = true;
}

JSAMPROW GifReader::MapRow(j_compress_ptr info, const JSAMPLE* indices)
{
    JSAMPROW out = fRow;
    for (JDIMENSION x = 0; x < info->image_width; ++x) {
        const int index = indices[x];
        *out++ = fColorMap[0][index];
        *out++ = fColorMap[1][index];
        *out++ = fColorMap[2][index];
    }
    return fRow;
}

JSAMPROW GifReader::GetRow(j_compress_ptr info)
{
    if (fNextRow >= info->image_height)
        JpegFail(reinterpret_cast<j_common_ptr>(info), JERR_BAD_VIRTUAL_ACCESS);
    const JDIMENSION row = fNextRow++;
    if (!fInterlaced) {
        DecodeRow(info, fIndexRow);
        return MapRow(info, fIndexRow);
    }
    if (!fLoaded)
        ReadWholeImage(info);
    const JDIMENSION stored = InterlacedSourceRow(row, info->image_height);
    return MapRow(info, WholeImageRow(info, fWholeImage, stored, false));
}
