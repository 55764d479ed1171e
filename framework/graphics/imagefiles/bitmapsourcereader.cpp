// The common part of the BMP, GIF and Targa readers, which run under a JPEG compression object.
#include "framework/graphics/imagefiles/bitmapsourcereader.h"

#include <cstring>

#include "framework/graphics/imagefiles/imagecodecmodule.h"
#include "framework/graphics/imagefiles/jpegerrormanager.h"

// Gives the picture readers their checked file input and their memory, both through one
// compression object. Reads take bytes from the current position of the shared file, and a short
// read goes to JpegFail instead of returning a count, so callers use the bytes without a test of
// their own. Row buffers, colour maps and whole-image arrays come from the object's image pool.
uint8_t BitmapSourceReader::ReadByte(j_compress_ptr info)
{
    // Kept as an int because EOF must stay distinct from the data byte 0xFF.
    const int value = std::getc(file);
    if (value == EOF)
        JpegFail(reinterpret_cast<j_common_ptr>(info), JERR_INPUT_EOF);
    return static_cast<uint8_t>(value);
}

void BitmapSourceReader::ReadBytes(j_compress_ptr info, void* bytes, size_t count)
{
    if (std::fread(bytes, 1, count, file) != count)
        JpegFail(reinterpret_cast<j_common_ptr>(info), JERR_INPUT_EOF);
}

void BitmapSourceReader::SkipBytes(j_compress_ptr info, int64_t count)
{
    // A header can yield a negative count: a bitmap with a 40-byte info header and a pixel offset
    // of 50 asks for 50 - 54 = -4.
    if (count < 0)
        Refuse(info);
    uint8_t scratch[256];
    // Reading instead of seeking makes a skip past the end fail here, as fseek may go beyond the
    // end without an error.
    while (count > 0) {
        const size_t step = count > int64_t(sizeof scratch) ? sizeof scratch : static_cast<size_t>(count);
        ReadBytes(info, scratch, step);
        count -= static_cast<int64_t>(step);
    }
}

int64_t BitmapSourceReader::BytesLeft(j_compress_ptr info)
{
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        Refuse(info);
    const long end = std::ftell(file);
    // The position goes back to where it was, so the caller's next read is unaffected.
    if (end < 0 || std::fseek(file, here, SEEK_SET) != 0)
        Refuse(info);
    return static_cast<int64_t>(end) - here;
}

void BitmapSourceReader::Refuse(j_compress_ptr info)
{
    JpegFail(reinterpret_cast<j_common_ptr>(info), JERR_BAD_IN_COLORSPACE);
}

void BitmapSourceReader::CheckImageSize(j_compress_ptr info, int64_t width, int64_t height)
{
    if (!ImageSizeAcceptable(width, height))
        JpegFail(reinterpret_cast<j_common_ptr>(info), JERR_WIDTH_OVERFLOW);
}

JSAMPROW BitmapSourceReader::AllocateRow(j_compress_ptr info, size_t bytes)
{
    j_common_ptr common = reinterpret_cast<j_common_ptr>(info);
    return static_cast<JSAMPROW>((*info->mem->alloc_large)(common, JPOOL_IMAGE, bytes));
}

// This only registers the array: the library's realize_virt_arrays must run before WholeImageRow
// may touch it.
jvirt_sarray_ptr BitmapSourceReader::RequestWholeImage(j_compress_ptr info, JDIMENSION rowBytes, JDIMENSION rows)
{
    j_common_ptr common = reinterpret_cast<j_common_ptr>(info);
    return (*info->mem->request_virt_sarray)(common, JPOOL_IMAGE, FALSE, rowBytes, rows, 1);
}

JSAMPROW BitmapSourceReader::WholeImageRow(j_compress_ptr info, jvirt_sarray_ptr image, JDIMENSION row,
                                           bool writable)
{
    j_common_ptr common = reinterpret_cast<j_common_ptr>(info);
    // The pointer holds only until the next access to the same array. Without pre-zeroing, rows
    // must first be written in order from row 0.
    JSAMPARRAY rows = (*info->mem->access_virt_sarray)(common, image, row, 1, writable ? TRUE : FALSE);
    return rows[0];
}

JSAMPARRAY BitmapSourceReader::AllocateColorMap(j_compress_ptr info)
{
    j_common_ptr common = reinterpret_cast<j_common_ptr>(info);
    JSAMPARRAY map = (*info->mem->alloc_sarray)(common, JPOOL_IMAGE, 256, 3);
    // The pool memory comes uncleared, and pixels may use indices beyond the entries a file
    // supplies.
    for (int column = 0; column < 3; ++column)
        std::memset(map[column], 0, 256);
    return map;
}
