// Codec module 0: JPEG, BMP, GIF and Targa.
#include "framework/graphics/imagefiles/bitmapcodecmodule.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "framework/graphics/imagefiles/bmpreader.h"
#include "framework/graphics/imagefiles/bmpwriter.h"
#include "framework/graphics/imagefiles/gifreader.h"
#include "framework/graphics/imagefiles/jpegerrormanager.h"
#include "framework/graphics/imagefiles/jpegreader.h"
#include "framework/graphics/imagefiles/jpegwriter.h"
#include "framework/graphics/imagefiles/tgareader.h"
#include "framework/graphics/imagefiles/tgawriter.h"
#include "platform/system/platform_file.h"

namespace {

// The values index the text tables below and are the k of the module's functions, so enum and
// tables must keep the same order. Read and write numbers differ: 2 is GIF for reading but Targa
// for writing.
enum BitmapReadType { READ_JPEG = 0, READ_BMP, READ_GIF, READ_TARGA, READ_TYPE_COUNT };
enum BitmapWriteFormat { WRITE_JPEG = 0, WRITE_BMP, WRITE_TARGA, WRITE_FORMAT_COUNT };

const char* const kReadMimeTypes[READ_TYPE_COUNT] = { "image/jpeg", "image/x-bmp", "image/gif", "image/x-targa" };
const char* const kReadExtensions[READ_TYPE_COUNT] = { "jpg", "bmp", "gif", "tga" };
const char* const kWriteNames[WRITE_FORMAT_COUNT] = { "JPEG", "BMP", "Targa" };
const char* const kWriteExtensions[WRITE_FORMAT_COUNT] = { "jpg", "bmp", "tga" };

// A BMP, GIF or Targa read in progress; kept on the heap so a jump back from the error exit
// finds it intact.
struct SourceReadState {
    std::FILE* file = nullptr;
    // The readers work on a libjpeg compression object: it supplies their memory pool, error exit
    // and image size fields, though no JPEG is written. Its err pointer leads into this same
    // state, so the state must stay at one address.
    jpeg_compress_struct info;
    JpegErrorManager errors;
    BitmapSourceReader* reader = nullptr;
    bool created = false;
    bool isGif = false;
};

// Also accepts a half-built state from the error exit of BeginSourceRead; created tells whether
// there is a libjpeg object to destroy. The state goes last because the object and its error
// manager are inside it.
void EndSourceRead(SourceReadState* state)
{
    // The reader lives in the object's pool and goes with it.
    if (state->created)
        jpeg_destroy_compress(&state->info);
    if (state->file)
        std::fclose(state->file);
    delete state;
}

// Placement new into the image pool: the memory is released with the pool and no destructor runs,
// so a reader must not rely on one. The default case means Targa only because BeginRead has
// already refused unknown types.
BitmapSourceReader* MakeReader(j_compress_ptr info, int k)
{
    j_common_ptr common = reinterpret_cast<j_common_ptr>(info);
    switch (k) {
    case READ_BMP: return new ((*info->mem->alloc_small)(common, JPOOL_IMAGE, sizeof(BmpReader))) BmpReader;
    case READ_GIF: return new ((*info->mem->alloc_small)(common, JPOOL_IMAGE, sizeof(GifReader))) GifReader;
    default: return new ((*info->mem->alloc_small)(common, JPOOL_IMAGE, sizeof(TgaReader))) TgaReader;
    }
}

bool BeginSourceRead(int k, const char* path, void** handle, int* width, int* height, bool* hasAlpha)
{
    std::FILE* file = Platform::OpenFile(path, "rb");
    if (!file)
        return false;
    SourceReadState* state = new SourceReadState;
    state->file = file;
    state->isGif = k == READ_GIF;
    // The error manager must be in place before jpeg_create_compress, which can itself fail and
    // reports through it.
    state->info.err = InitJpegErrorManager(state->errors, true);
    // Errors in the calls below come back here a second time. The local pointer is not changed
    // after setjmp, so it is still valid then; progress such as created is recorded in the heap
    // state instead.
    if (setjmp(state->errors.jump)) {
        EndSourceRead(state);
        return false;
    }
    jpeg_create_compress(&state->info);
    state->created = true;
    // Set after creation, because jpeg_create_compress clears the structure except for a few
    // fields such as err.
    state->info.in_color_space = JCS_RGB;
    state->reader = MakeReader(&state->info, k);
    state->reader->file = state->file;
    // The image size is read only after StartInput, and virtual arrays the reader requested there
    // are allocated by the next call, before the first GetRow.
    state->reader->StartInput(&state->info);
    (*state->info.mem->realize_virt_arrays)(reinterpret_cast<j_common_ptr>(&state->info));
    *width = static_cast<int>(state->info.image_width);
    *height = static_cast<int>(state->info.image_height);
    *hasAlpha = false;
    *handle = state;
    // The handle now owns the file and the state. It must go to exactly one of ReadPixels or
    // AbortRead, as each of them frees it; on failure the outputs are left unwritten.
    return true;
}

// Turns red, green, blue samples into blue, green, red, alpha bytes: 10, 20, 30 becomes 30, 20,
// 10, 255. One-component rows repeat the grey value, so 200 becomes 200, 200, 200, 255. In a GIF
// the marker 0, 0, 1 becomes 1, 0, 0, 0.
void StoreRow(const JSAMPLE* in, int components, bool isGif, int32_t width, uint8_t* out)
{
    for (int32_t x = 0; x < width; ++x, in += components, out += 4) {
        if (components == 1) {
            out[0] = out[1] = out[2] = in[0];
            out[3] = 255;
            continue;
        }
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = (isGif && in[0] == 0 && in[1] == 0 && in[2] == 1) ? 0 : 255;
    }
}

// Frees the state on success and on failure, so the handle is dead after this call either way.
bool ReadSourcePixels(SourceReadState* state, const QV_PixelBuffer& buffer)
{
    // The jump target has to be set again, because the one from BeginSourceRead ended when that
    // function returned.
    if (setjmp(state->errors.jump)) {
        EndSourceRead(state);
        return false;
    }
    jpeg_compress_struct& info = state->info;
    const bool store = buffer.pixels && buffer.bytesPerPixel == 4;
    // Clips to the narrower of the two: a 100 pixel wide image in a 64 pixel wide buffer stores 64
    // per row. Pixels of a wider buffer beyond the image are left as they were.
    const int32_t width = store ? std::min<int32_t>(buffer.width, static_cast<int32_t>(info.image_width)) : 0;
    // Rows that are not stored are still fetched, so the reader reaches the end of its input
    // before FinishInput.
    for (JDIMENSION y = 0; y < info.image_height; ++y) {
        const JSAMPLE* row = state->reader->GetRow(&info);
        if (store && y < JDIMENSION(buffer.height))
            StoreRow(row, info.input_components, state->isGif, width, buffer.Row(static_cast<int32_t>(y)));
    }
    state->reader->FinishInput(&info);
    EndSourceRead(state);
    return true;
}

// JPEG pixels arrive with alpha 0; like every type but GIF they end solid.
void MakeSolid(const QV_PixelBuffer& buffer)
{
    for (int32_t y = 0; y < buffer.height; ++y) {
        uint8_t* pixel = buffer.Row(y);
        for (int32_t x = 0; x < buffer.width; ++x, pixel += 4)
            pixel[3] = 255;
    }
}

// Entry k of a text table, or an empty text past its end.
const char* TextAt(const char* const* table, int count, int k)
{
    return k >= 0 && k < count ? table[k] : "";
}

int CountReadTypes()
{
    return READ_TYPE_COUNT;
}

const char* ReadMimeType(int k)
{
    return TextAt(kReadMimeTypes, READ_TYPE_COUNT, k);
}

const char* ReadExtension(int k)
{
    return TextAt(kReadExtensions, READ_TYPE_COUNT, k);
}

int CountWriteFormats()
{
    return WRITE_FORMAT_COUNT;
}

const char* WriteFormatName(int k)
{
    return TextAt(kWriteNames, WRITE_FORMAT_COUNT, k);
}

const char* WriteFormatExtension(int k)
{
    return TextAt(kWriteExtensions, WRITE_FORMAT_COUNT, k);
}

// maxSize reaches only the JPEG reader; the other types report the size found in the file. The
// range check matters because MakeReader would treat an unknown k as Targa.
bool BeginRead(int k, const char* path, int maxSize, void** handle, int* width, int* height, bool* hasAlpha)
{
    if (k == READ_JPEG)
        return JpegBeginRead(path, maxSize, handle, width, height, hasAlpha);
    if (k < 0 || k >= READ_TYPE_COUNT)
        return false;
    return BeginSourceRead(k, path, handle, width, height, hasAlpha);
}

// Needs the same k that began the read, since it decides what type the handle is cast to.
bool ReadPixels(int k, void* handle, const QV_PixelBuffer& buffer)
{
    if (k != READ_JPEG)
        return ReadSourcePixels(static_cast<SourceReadState*>(handle), buffer);
    if (!JpegReadPixels(handle, buffer))
        return false;
    if (buffer.pixels && buffer.bytesPerPixel == 4)
        MakeSolid(buffer);
    return true;
}

void AbortRead(int k, void* handle)
{
    if (k == READ_JPEG)
        JpegAbortRead(handle);
    else
        EndSourceRead(static_cast<SourceReadState*>(handle));
}

// The unnamed argument is ignored, and quality affects JPEG only.
bool WriteImage(int k, const char* path, const QV_PixelBuffer& buffer, int, int quality)
{
    switch (k) {
    case WRITE_JPEG: return WriteJpegImage(path, buffer, quality);
    case WRITE_BMP: return WriteBmpImage(path, buffer);
    case WRITE_TARGA: return WriteTgaImage(path, buffer);
    default: return false;
    }
}

}  // namespace

ImageCodecModule MakeBitmapCodecModule()
{
    ImageCodecModule module;
    module.CountReadTypes = CountReadTypes;
    module.ReadMimeType = ReadMimeType;
    module.ReadExtension = ReadExtension;
    module.CountWriteFormats = CountWriteFormats;
    module.WriteFormatName = WriteFormatName;
    module.WriteFormatExtension = WriteFormatExtension;
    module.BeginRead = BeginRead;
    module.ReadPixels = ReadPixels;
    module.AbortRead = AbortRead;
    module.WriteImage = WriteImage;
    return module;
}
