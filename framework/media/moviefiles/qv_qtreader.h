// Reads the frames of any movie the movie library decodes (QuickTime, MPEG-4, MPEG) into images.
#pragma once

#include <cstdint>

#include "framework/graphics/forward.h"

namespace Platform {
class MovieReader;
}

// Every operation fails at once without QuickTime. Frame numbers are clamped to the movie.
class QV_QtReader {
public:
    QV_QtReader();
    ~QV_QtReader();
    QV_QtReader(const QV_QtReader&) = delete;
    QV_QtReader& operator=(const QV_QtReader&) = delete;

    // False, with nothing left open, when the file is no movie that decodes.
    bool Open(const char* path);
    // Frame n (modulo the frame count, then clamped to the frames) into target at (0, 0):
    // 8- and 16-bit targets get it dithered, 32-bit targets copied with its alpha; other
    // depths nothing. False when nothing was read.
    bool ReadFrame(int32_t n, const QV_PixelBuffer& target);

    int32_t fWidth;
    int32_t fHeight;
    float fFramesPerSecond;
    // The frame last read; -1 at first.
    int32_t fFrame;
    // At least 1.
    int32_t fFrameCount;

private:
    Platform::MovieReader* fReader;
};
