// Reads the frames of an AVI movie into images of any depth.
#pragma once

#include <cstdint>

#include "framework/graphics/forward.h"

namespace Platform {
class MovieReader;
}

// Only AVI files open; other movies are for the QuickTime reader. Frame numbers past the end
// start again from the beginning.
class QV_AviReader {
public:
    QV_AviReader();
    ~QV_AviReader();
    QV_AviReader(const QV_AviReader&) = delete;
    QV_AviReader& operator=(const QV_AviReader&) = delete;

    // False, with nothing left open, when the file is no AVI movie that decodes.
    bool Open(const char* path);
    // Frame n of the stream (n modulo the length) into target at (0, 0), converted to the
    // target's depth. A negative n, or a frame that does not decode, leaves target unchanged.
    // False when nothing was read.
    bool ReadFrame(int32_t n, const QV_PixelBuffer& target);
    // Closes the file.
    void Delete();

    int32_t fWidth;
    int32_t fHeight;
    // Frames come out of the decoder as 32-bit pixels.
    int32_t fBitsPerPixel;
    int32_t fRowBytes;
    // The last frame read; -1 at first.
    int32_t fCurrentFrame;
    int32_t fLength;
    float fFramesPerSecond;

private:
    Platform::MovieReader* fReader;
};
