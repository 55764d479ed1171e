// Reads PNG files of every colour type and depth through libpng into 32-bit pixels.
#include "framework/graphics/imagefiles/pngreader.h"

#include <cstdio>

#include <png.h>

#include "framework/graphics/imagefiles/imagecodecmodule.h"
#include "platform/system/platform_file.h"

namespace {

// Kept on the heap so libpng's jump back to png_jmpbuf finds it intact.
struct PngReadState {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    int channels = 0;
    png_bytep* rows = nullptr;
};

// Copes with a half-built state: each part is tested or may be null, so the failure paths of
// PngBeginRead and the normal end of PngReadPixels share it. The handle is dead afterwards.
void EndRead(PngReadState* state)
{
    if (state->png)
        png_destroy_read_struct(&state->png, state->info ? &state->info : nullptr,
                                state->endInfo ? &state->endInfo : nullptr);
    if (state->file)
        std::fclose(state->file);
    delete[] state->rows;
    delete state;
}

// Needs the header chunks already read by png_read_info, as each choice depends on them. A 4-bit
// palette file with a tRNS chunk, for example, is unpacked to bytes, given alpha from the chunk
// and turned into colour, which makes four channels without the filler.
void SetTransformations(png_structp png, png_infop info)
{
    const int bitDepth = png_get_bit_depth(png, info);
    const int colorType = png_get_color_type(png, info);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (bitDepth < 8)
        png_set_packing(png);
    const bool transparencyChunk = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (transparencyChunk)
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0) {
        // Unpacking alone would leave 2-bit grey as 0 to 3; this scales it so that 3 becomes 255.
        if (bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    png_set_bgr(png);
    if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !transparencyChunk)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Brings info up to date with the transformations, so that png_get_channels in PngBeginRead
    // counts the channels delivered, not those stored.
    png_read_update_info(png, info);
}

}  // namespace

bool PngBeginRead(const char* path, void** handle, int* width, int* height, bool* hasAlpha)
{
    std::FILE* file = Platform::OpenFile(path, "rb");
    if (!file)
        return false;
    PngReadState* state = new PngReadState;
    state->file = file;
    state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (state->png)
        state->info = png_create_info_struct(state->png);
    if (state->info)
        state->endInfo = png_create_info_struct(state->png);
    // Each creation step depends on the one before, so a null endInfo stands for a failure of any
    // of the three.
    if (!state->endInfo) {
        EndRead(state);
        return false;
    }
    // libpng errors land here, including those raised by the png_error calls below, which do not
    // return. *handle is set only at the end, so a failed call leaves the caller nothing to
    // release.
    if (setjmp(png_jmpbuf(state->png))) {
        EndRead(state);
        return false;
    }
    png_init_io(state->png, state->file);
    png_read_info(state->png, state->info);
    const png_uint_32 fileWidth = png_get_image_width(state->png, state->info);
    const png_uint_32 fileHeight = png_get_image_height(state->png, state->info);
    if (!ImageSizeAcceptable(fileWidth, fileHeight))
        png_error(state->png, "image too large");
    *hasAlpha = (png_get_color_type(state->png, state->info) & PNG_COLOR_MASK_ALPHA) != 0;
    SetTransformations(state->png, state->info);
    state->channels = png_get_channels(state->png, state->info);
    if (state->channels != 4)
        png_error(state->png, "unexpected channel count");
    *width = static_cast<int>(fileWidth);
    *height = static_cast<int>(fileHeight);
    *handle = state;
    return true;
}

// Releases the state on every path, so a caller calls either this or PngAbortRead, once.
bool PngReadPixels(void* handle, const QV_PixelBuffer& buffer)
{
    PngReadState* state = static_cast<PngReadState*>(handle);
    const png_uint_32 width = png_get_image_width(state->png, state->info);
    const png_uint_32 height = png_get_image_height(state->png, state->info);
    if (!buffer.pixels || buffer.bytesPerPixel != 4 || png_uint_32(buffer.width) < width ||
        png_uint_32(buffer.height) < height) {
        EndRead(state);
        return false;
    }
    // Held by the state rather than a local, so EndRead frees it after a jump too.
    state->rows = new png_bytep[height];
    for (png_uint_32 y = 0; y < height; ++y)
        state->rows[y] = buffer.Row(static_cast<int32_t>(y));
    // The jump target has to be set again: the one from PngBeginRead belongs to a call that has
    // returned.
    if (setjmp(png_jmpbuf(state->png))) {
        EndRead(state);
        return false;
    }
    png_read_image(state->png, state->rows);
    // Reads on to the end of the file's chunks, so damage after the last row also makes the result
    // false.
    png_read_end(state->png, state->endInfo);
    EndRead(state);
    return true;
}

void PngAbortRead(void* handle)
{
    EndRead(static_cast<PngReadState*>(handle));
}
