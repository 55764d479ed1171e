// The common part of the BMP, GIF and Targa readers, which run under a JPEG compression object.
#pragma once

#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

// The compression object compresses nothing: it is the home of the JPEG library's memory
// manager (row buffers and whole-image arrays, freed with the object) and of its error
// manager, whose exit ends the read (JpegErrorManager). Readers live in the object's image pool,
// so they hold only plain data and are never destroyed one by one.
//
// StartInput reads the headers, sets the object's image width and height, input components
// (3, or 1 for grey) and colour space, allocates the row buffer and requests any whole-image
// array. The row getter then delivers one row per call, top row first: R, G, B bytes or one
// grey byte per pixel.
class BitmapSourceReader {
public:
    virtual void StartInput(j_compress_ptr info) = 0;
    virtual JSAMPROW GetRow(j_compress_ptr info) = 0;
    virtual void FinishInput(j_compress_ptr) {}

    std::FILE* file = nullptr;

protected:
    // Each read ends the read through the error exit when the file ends early.
    uint8_t ReadByte(j_compress_ptr info);
    void ReadBytes(j_compress_ptr info, void* bytes, size_t count);
    void SkipBytes(j_compress_ptr info, int64_t count);
    // Bytes from the current position to the end of the file.
    int64_t BytesLeft(j_compress_ptr info);

    // Little-endian numbers of a header already read.
    static uint32_t Uint16At(const uint8_t* bytes) { return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8); }
    static uint32_t Uint32At(const uint8_t* bytes) { return Uint16At(bytes) | (Uint16At(bytes + 2) << 16); }

    // Refuses the file: a format the reader does not take, or a broken header.
    [[noreturn]] static void Refuse(j_compress_ptr info);
    // Refuses sizes that are zero or beyond what any reader decodes.
    static void CheckImageSize(j_compress_ptr info, int64_t width, int64_t height);

    // Allocations from the object's image pool; the error exit ends the read when they fail.
    static JSAMPROW AllocateRow(j_compress_ptr info, size_t bytes);
    static jvirt_sarray_ptr RequestWholeImage(j_compress_ptr info, JDIMENSION rowBytes, JDIMENSION rows);
    static JSAMPROW WholeImageRow(j_compress_ptr info, jvirt_sarray_ptr image, JDIMENSION row, bool writable);
    // A colour map of three 256-entry columns (red, green, blue), all black at first.
    static JSAMPARRAY AllocateColorMap(j_compress_ptr info);
};
