// Writes 32-bit images as 8-bit RGBA PNG files through libpng.
#include "framework/graphics/imagefiles/pngwriter.h"

#include <png.h>

#include "framework/graphics/imagefiles/imagecodecmodule.h"
#include "framework/graphics/imagefiles/imagefileoutput.h"

namespace {

// Kept on the heap so libpng's jump back to png_jmpbuf finds it intact.
struct PngWriteState {
    ImageFileOutput output;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

void EndWrite(PngWriteState* state)
{
    if (state->png)
        png_destroy_write_struct(&state->png, state->info ? &state->info : nullptr);
    delete state;
}

// The header, then every row top first: blue, green, red, alpha in memory, red first in the file.
void WriteRows(png_structp png, png_infop info, const QV_PixelBuffer& buffer)
{
    png_set_IHDR(png, info, static_cast<png_uint_32>(buffer.width), static_cast<png_uint_32>(buffer.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    for (int32_t y = 0; y < buffer.height; ++y)
        png_write_row(png, buffer.Row(y));
    png_write_end(png, info);
}

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

void FlushNothing(png_structp)
{
}

// Kept on the heap, like the file writer's state, so that the jump back finds it intact.
struct PngMemoryState {
    std::vector<uint8_t> bytes;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

// libpng jumps back here on failure.
bool WriteIntoMemory(PngMemoryState* state, const QV_PixelBuffer& buffer)
{
    if (setjmp(png_jmpbuf(state->png)))
        return false;
    png_set_write_fn(state->png, &state->bytes, AppendBytes, FlushNothing);
    WriteRows(state->png, state->info, buffer);
    return true;
}

}  // namespace

bool WritePngImage(const char* path, const QV_PixelBuffer& buffer)
{
    if (!IsImage32Buffer(buffer))
        return false;
    PngWriteState* state = new PngWriteState;
    if (!state->output.Open(path)) {
        delete state;
        return false;
    }
    state->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (state->png)
        state->info = png_create_info_struct(state->png);
    if (!state->info) {
        EndWrite(state);
        return false;
    }
    if (setjmp(png_jmpbuf(state->png))) {
        // The output, dropped with the state, removes its temporary file.
        EndWrite(state);
        return false;
    }
    png_init_io(state->png, state->output.File());
    WriteRows(state->png, state->info, buffer);
    const bool written = state->output.Commit();
    EndWrite(state);
    return written;
}

bool WritePngImage(const QV_PixelBuffer& buffer, std::vector<uint8_t>* bytes)
{
    if (!bytes)
        return false;
    bytes->clear();
    if (!IsImage32Buffer(buffer))
        return false;
    PngMemoryState* state = new PngMemoryState;
    state->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (state->png)
        state->info = png_create_info_struct(state->png);
    const bool written = state->info && WriteIntoMemory(state, buffer);
    if (state->png)
        png_destroy_write_struct(&state->png, state->info ? &state->info : nullptr);
    if (written)
        bytes->swap(state->bytes);
    delete state;
    return written;
}
