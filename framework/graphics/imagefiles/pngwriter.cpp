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
    png_set_IHDR(state->png, state->info, static_cast<png_uint_32>(buffer.width),
                 static_cast<png_uint_32>(buffer.height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(state->png, state->info);
    // Memory holds blue, green, red, alpha; the file wants red first.
    png_set_bgr(state->png);
    for (int32_t y = 0; y < buffer.height; ++y)
        png_write_row(state->png, buffer.Row(y));
    png_write_end(state->png, state->info);
    const bool written = state->output.Commit();
    EndWrite(state);
    return written;
}
