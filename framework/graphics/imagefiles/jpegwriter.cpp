// Writes 32-bit images as JPEG files through the JPEG library.
#include "framework/graphics/imagefiles/jpegwriter.h"

#include <cstdio>

#include "framework/graphics/imagefiles/imagecodecmodule.h"
#include "framework/graphics/imagefiles/imagefileoutput.h"
#include "framework/graphics/imagefiles/jpegerrormanager.h"

namespace {

// Turns B, G, R, alpha rows into R, G, B rows for the library and gathers its compressed output in
// a fixed buffer that empties into an ImageFileOutput. WriteJpegImage drives the work; the library
// calls InitDestination at the start, EmptyOutputBuffer at each full buffer and TermDestination at
// the finish. Errors in the library or these callbacks jump back to WriteJpegImage, which drops
// the one heap record holding all the state.
constexpr size_t kOutputBufferBytes = 4096;

// The destination writes whole buffers; a short write is a library error. The library record
// comes first so the library's pointer to it leads back here.
struct BufferedDestination {
    jpeg_destination_mgr library;
    ImageFileOutput* output;
    JOCTET bytes[kOutputBufferBytes];
};

struct JpegWriteState {
    jpeg_compress_struct info;
    JpegErrorManager errors;
    BufferedDestination destination;
    ImageFileOutput output;
    bool created = false;
};

BufferedDestination* DestinationOf(j_compress_ptr info)
{
    return reinterpret_cast<BufferedDestination*>(info->dest);
}

void InitDestination(j_compress_ptr info)
{
    BufferedDestination* destination = DestinationOf(info);
    destination->library.next_output_byte = destination->bytes;
    destination->library.free_in_buffer = kOutputBufferBytes;
}

boolean EmptyOutputBuffer(j_compress_ptr info)
{
    BufferedDestination* destination = DestinationOf(info);
    // The library calls this when the buffer is full and expects all of it to be written, whatever
    // free_in_buffer says.
    if (!destination->output->Write(destination->bytes, kOutputBufferBytes))
        JpegFail(reinterpret_cast<j_common_ptr>(info), JERR_FILE_WRITE);
    InitDestination(info);
    return TRUE;
}

void TermDestination(j_compress_ptr info)
{
    BufferedDestination* destination = DestinationOf(info);
    // Only the filled part is written: with 96 bytes free, 4000 go out. The flush brings out a
    // write error while it can still be raised as a library error.
    const size_t used = kOutputBufferBytes - destination->library.free_in_buffer;
    if (!destination->output->Write(destination->bytes, used) || std::fflush(destination->output->File()) != 0)
        JpegFail(reinterpret_cast<j_common_ptr>(info), JERR_FILE_WRITE);
}

void EndWrite(JpegWriteState* state)
{
    if (state->created)
        jpeg_destroy_compress(&state->info);
    delete state;
}

}  // namespace

bool WriteJpegImage(const char* path, const QV_PixelBuffer& buffer, int quality)
{
    // Tested before the output is opened, so a refused buffer creates no temporary file.
    if (!IsImage32Buffer(buffer))
        return false;
    JpegWriteState* state = new JpegWriteState;
    if (!state->output.Open(path)) {
        delete state;
        return false;
    }
    state->info.err = InitJpegErrorManager(state->errors, false);
    if (setjmp(state->errors.jump)) {
        // The output, dropped with the state, removes its temporary file.
        EndWrite(state);
        return false;
    }
    jpeg_create_compress(&state->info);
    // Set only after creation succeeded, so a jump out of the creation does not make EndWrite
    // destroy a half-made record.
    state->created = true;
    state->destination.library.init_destination = InitDestination;
    state->destination.library.empty_output_buffer = EmptyOutputBuffer;
    state->destination.library.term_destination = TermDestination;
    state->destination.output = &state->output;
    // Has to follow jpeg_create_compress, which clears the record, and precede
    // jpeg_start_compress, which calls init_destination.
    state->info.dest = &state->destination.library;

    jpeg_compress_struct& info = state->info;
    info.image_width = static_cast<JDIMENSION>(buffer.width);
    info.image_height = static_cast<JDIMENSION>(buffer.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first, and the quality comes after
    // because the defaults would overwrite it.
    jpeg_set_defaults(&info);
    // TRUE keeps the quantisation values within 255, as baseline JPEG requires.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.image_width * 3, 1);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (info.next_scanline < info.image_height) {
        const uint8_t* in = buffer.Row(static_cast<int32_t>(info.next_scanline));
        JSAMPLE* out = row[0];
        for (int32_t x = 0; x < buffer.width; ++x, in += 4) {
            *out++ = in[2];
            *out++ = in[1];
            *out++ = in[0];
        }
        jpeg_write_scanlines(&info, row, 1);
    }
    jpeg_finish_compress(&info);
    // Commit must wait for jpeg_finish_compress, which sends the last bytes through
    // TermDestination, and must come before EndWrite, which destroys the output.
    const bool written = state->output.Commit();
    EndWrite(state);
    return written;
}
