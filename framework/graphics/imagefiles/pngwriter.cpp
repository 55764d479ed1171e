// Writes 32-bit images as 8-bit RGBA PNG files through libpng.
#include "framework/graphics/imagefiles/pngwriter.h"

#include <cstring>

#include <png.h>
#include <zlib.h>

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

// True when at least nine pixels in ten repeat the one above them, judged on every fourth row:
// frames of flat colour, as vector drawings render, rather than gradients or photos.
bool MostlyRepeatsRowAbove(const QV_PixelBuffer& buffer)
{
    int64_t repeats = 0;
    int64_t sampled = 0;
    for (int32_t y = 1; y < buffer.height; y += 4) {
        const uint8_t* row = buffer.Row(y);
        const uint8_t* above = buffer.Row(y - 1);
        for (int32_t x = 0; x < buffer.width; ++x)
            repeats += std::memcmp(row + 4 * x, above + 4 * x, 4) == 0;
        sampled += buffer.width;
    }
    return sampled > 0 && repeats * 10 >= sampled * 9;
}

// libpng's defaults (every filter tried on every row, then the level 6 search) spend most of an
// export's time for files barely smaller. The Up filter alone turns a repeated row into zeros;
// flat-colour frames then pack best as runs, and anything else through the short level 2
// search. Both stay within a few percent of the default size and take a third of the time or less.
void ChooseCompression(png_structp png, const QV_PixelBuffer& buffer)
{
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    if (MostlyRepeatsRowAbove(buffer)) {
        png_set_compression_strategy(png, Z_RLE);
    } else {
        png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
        png_set_compression_level(png, 2);
    }
}

// The header, then every row top first: blue, green, red, alpha in memory, red first in the file.
void WriteRows(png_structp png, png_infop info, const QV_PixelBuffer& buffer)
{
    png_set_IHDR(png, info, static_cast<png_uint_32>(buffer.width), static_cast<png_uint_32>(buffer.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    ChooseCompression(png, buffer);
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
