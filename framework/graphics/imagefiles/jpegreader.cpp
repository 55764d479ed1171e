// Reads JPEG files through the JPEG library, reduced while decoding when they are far too large.
#include "framework/graphics/imagefiles/jpegreader.h"

#include <algorithm>
#include <cstdio>

#include "framework/graphics/imagefiles/imagecodecmodule.h"
#include "framework/graphics/imagefiles/jpegerrormanager.h"
#include "platform/system/platform_file.h"

namespace {

// The reader's whole state lives here, on the heap, so a jump back from the library finds it
// intact.
struct JpegReadState {
    std::FILE* file = nullptr;
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    // Set once the library record has been created. Until then info is uninitialised and must not
    // be passed to the library's destroy call.
    bool created = false;
};

// The one place that releases a read, whether it finished, failed or was aborted. The handle is
// dead afterwards.
void EndRead(JpegReadState* state)
{
    if (state->created)
        jpeg_destroy_decompress(&state->info);
    if (state->file)
        std::fclose(state->file);
    delete state;
}

uint8_t ClampToByte(double value)
{
    // The cast drops the fraction, and the limits matter for scaled products: 255 x 255 x 1.17 /
    // 255 is 298.35 and becomes 255.
    return static_cast<uint8_t>(std::min(255.0, std::max(0.0, value)));
}

void ConvertRow(const JSAMPLE* in, int components, JDIMENSION width, uint8_t* out)
{
    for (JDIMENSION x = 0; x < width; ++x, in += components, out += 4) {
        if (components == 1) {
            out[0] = out[1] = out[2] = in[0];
        } else if (components == 4) {
            // In doubles: single precision truncates whole products such as 100 x 255 x 1.17 / 255
            // = 117 to 116.
            const double black = in[3];
            // Each of the first three samples is multiplied by the fourth and by its own factor.
            // With 255 and 128 this line gives 149.76, stored as 149.
            out[2] = ClampToByte(in[0] * black * 1.17 / 255.0);
            out[1] = ClampToByte(in[1] * black * 0.933 / 255.0);
            out[0] = ClampToByte(in[2] * black * 0.921 / 255.0);
        } else {
            out[2] = in[0];
            out[1] = in[1];
            out[0] = in[2];
        }
        out[3] = 0;
    }
}

}  // namespace

int JpegReductionFor(uint32_t width, uint32_t height, int maxSize)
{
    // The test for maxSize at or below 0 comes first, because a negative value cast to unsigned
    // would pass as a huge limit.
    if (maxSize <= 0 || (width <= uint32_t(maxSize) && height <= uint32_t(maxSize)))
        return 1;
    // In 64 bits, 8 times the limit cannot overflow. A longer side of 5000 under 1000 misses 8000
    // but reaches 4000, so the reduction is 4 and the decoded side is 1250, leaving only a further
    // shrink to the limit.
    const uint64_t longer = width > height ? width : height;
    const uint64_t limit = static_cast<uint64_t>(maxSize);
    if (longer >= 8 * limit)
        return 8;
    if (longer >= 4 * limit)
        return 4;
    if (longer >= 2 * limit)
        return 2;
    return 1;
}

bool JpegBeginRead(const char* path, int maxSize, void** handle, int* width, int* height, bool* hasAlpha)
{
    std::FILE* file = Platform::OpenFile(path, "rb");
    if (!file)
        return false;
    JpegReadState* state = new JpegReadState;
    state->file = file;
    // The error manager has to be bound before the decompressor is created, since creation can
    // already fail through it.
    state->info.err = InitJpegErrorManager(state->errors, false);
    // Library errors from here to the end of this function return here with a nonzero value. The
    // state pointer is not changed after this call, so it is still valid after the jump.
    if (setjmp(state->errors.jump)) {
        EndRead(state);
        return false;
    }
    jpeg_create_decompress(&state->info);
    state->created = true;
    // Progressive files keep every coefficient of the picture: past this budget the library
    // refuses them instead of asking for memory a hostile header made up.
    state->info.mem->max_memory_to_use = static_cast<long>(kMaxImagePixels * 4);
    jpeg_stdio_src(&state->info, state->file);
    jpeg_read_header(&state->info, TRUE);
    state->info.scale_num = 1;
    state->info.scale_denom =
        static_cast<unsigned>(JpegReductionFor(state->info.image_width, state->info.image_height, maxSize));
    // Works out the reduced output size from the header and the scale alone, so the size can be
    // refused before decompression starts and allocates its working memory.
    jpeg_calc_output_dimensions(&state->info);
    if (!ImageSizeAcceptable(state->info.output_width, state->info.output_height))
        JpegFail(reinterpret_cast<j_common_ptr>(&state->info), JERR_WIDTH_OVERFLOW);
    jpeg_start_decompress(&state->info);
    *width = static_cast<int>(state->info.output_width);
    *height = static_cast<int>(state->info.output_height);
    *hasAlpha = false;
    *handle = state;
    return true;
}

bool JpegReadPixels(void* handle, const QV_PixelBuffer& buffer)
{
    JpegReadState* state = static_cast<JpegReadState*>(handle);
    // The jump target has to be set again, because the one from JpegBeginRead became invalid when
    // that function returned.
    if (setjmp(state->errors.jump)) {
        EndRead(state);
        return false;
    }
    jpeg_decompress_struct& info = state->info;
    const JDIMENSION rowSamples = info.output_width * static_cast<JDIMENSION>(info.output_components);
    // The row belongs to the library's image pool and is released with the decompressor, so a jump
    // out of the loop does not leak it.
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, rowSamples, 1);
    // With a buffer that cannot take 32-bit pixels the rows are still decoded, but nothing is
    // stored.
    const bool convert = buffer.pixels && buffer.bytesPerPixel == 4;
    const JDIMENSION width = std::min<JDIMENSION>(info.output_width, convert ? JDIMENSION(buffer.width) : 0);
    while (info.output_scanline < info.output_height) {
        // Taken before the read, which advances output_scanline to the next row.
        const JDIMENSION y = info.output_scanline;
        jpeg_read_scanlines(&info, row, 1);
        if (convert && y < JDIMENSION(buffer.height))
            ConvertRow(row[0], info.output_components, width, buffer.Row(static_cast<int32_t>(y)));
    }
    jpeg_finish_decompress(&info);
    // The handle is released on success as on failure, so JpegAbortRead must not follow this
    // function.
    EndRead(state);
    return true;
}

void JpegAbortRead(void* handle)
{
    EndRead(static_cast<JpegReadState*>(handle));
}
