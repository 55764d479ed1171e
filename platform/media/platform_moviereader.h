// Reading the frames of a movie file through the movie library, by frame number.
#pragma once

#include <cstdint>

namespace Platform {

// Frames are numbered from 0, the stream's first, in presentation order. Each decoded frame
// is handed over as 32-bit B,G,R,A pixels, top row first; frames without alpha of their own get
// 255, paletted frames take the colours of their own palette.
class MovieReader {
public:
    MovieReader();
    ~MovieReader();
    MovieReader(const MovieReader&) = delete;
    MovieReader& operator=(const MovieReader&) = delete;

    // False, with nothing left open, when the file has no video stream the library decodes.
    bool Open(const char* path);
    void Close();
    bool IsOpen() const { return fState != nullptr; }

    int32_t Width() const;
    int32_t Height() const;
    // 0 when the file does not tell.
    double FrameRate() const;
    // At least 1 while open.
    int64_t FrameCount() const;
    // Whether the frames carry alpha of their own.
    bool HasAlpha() const;

    // Decodes frame index into the frame pixels; false (the pixels unchanged) when that frame
    // cannot be decoded.
    bool ReadFrame(int64_t index);
    // "avi", "mov" (also for MP4 and its kin) or the library's own name of the file's format;
    // empty while closed.
    const char* Container() const;

    // Width x Height pixels, rows FrameRowBytes apart; all zero before the first frame read,
    // null while closed. The caller may change them (say, their alpha) until the next read.
    uint8_t* FramePixels();
    int32_t FrameRowBytes() const;

private:
    struct State;
    State* fState;
};

} // namespace Platform
