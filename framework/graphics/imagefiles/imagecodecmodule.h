// One entry of the image codec table: the texts a module offers and the operations behind them.
#pragma once

#include <cstdint>

#include "framework/graphics/images/qv_pixelbuffer.h"

// A module numbers its read types and write formats from 0 (k below). The registry copies the
// texts into the fixed buffers when it registers the module; the operations are the module's.
// A read handle is the module's private state: ReadPixels and AbortRead both free it and close
// the file, so exactly one of them ends every successful BeginRead.
struct ImageCodecModule {
    static constexpr int kMaxTypes = 8;

    int readTypeCount = 0;
    char readMimeTypes[kMaxTypes][32] = {};
    int (*CountReadTypes)() = nullptr;
    const char* (*ReadMimeType)(int k) = nullptr;
    const char* (*ReadExtension)(int k) = nullptr;

    int writeFormatCount = 0;
    char writeFormatNames[kMaxTypes][16] = {};
    char writeFormatExtensions[kMaxTypes][8] = {};
    int (*CountWriteFormats)() = nullptr;
    const char* (*WriteFormatName)(int k) = nullptr;
    const char* (*WriteFormatExtension)(int k) = nullptr;

    bool (*BeginRead)(int k, const char* path, int maxSize, void** handle, int* width, int* height,
                      bool* hasAlpha) = nullptr;
    bool (*ReadPixels)(int k, void* handle, const QV_PixelBuffer& buffer) = nullptr;
    void (*AbortRead)(int k, void* handle) = nullptr;
    // reserved is always 0; quality (0 to 100) matters to JPEG only.
    bool (*WriteImage)(int k, const char* path, const QV_PixelBuffer& buffer, int reserved, int quality) = nullptr;
};

// The largest picture any reader decodes: 2^28 pixels, 1 GiB at 32 bits. Headers that claim
// more are refused before anything is allocated, so a few hostile bytes cannot ask for the
// whole memory of the machine. The fuzz build lowers it (VELMO_MAX_IMAGE_PIXELS), so that a few
// bytes claiming a picture at the limit cost milliseconds and the fuzzer's time goes to the decoders.
#ifndef VELMO_MAX_IMAGE_PIXELS
#define VELMO_MAX_IMAGE_PIXELS (int64_t(1) << 28)
#endif
constexpr int64_t kMaxImagePixels = VELMO_MAX_IMAGE_PIXELS;

inline bool ImageSizeAcceptable(int64_t width, int64_t height)
{
    return width >= 1 && height >= 1 && width <= INT32_MAX / 4 && height <= INT32_MAX &&
           width * height <= kMaxImagePixels;
}

// The readers fill and the writers write only buffers of 32-bit pixels.
inline bool IsImage32Buffer(const QV_PixelBuffer& buffer)
{
    return buffer.pixels && buffer.depth == 32 && buffer.bytesPerPixel == 4 && buffer.width >= 1 &&
           buffer.height >= 1;
}
