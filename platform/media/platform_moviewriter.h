// Writing AVI and QuickTime movies frame by frame through the movie library, and adding a sound track.
#pragma once

#include <cstdint>
#include <string>

namespace Platform {

struct MovieWriterSetup {
    // "avi" or "mov".
    std::string container = "avi";
    // The movie library's encoder name ("mjpeg", "qtrle", "png", "libx264", "rawvideo", ...).
    std::string encoder = "mjpeg";
    // The encoder's input pixel format by the library's name; empty: chosen from the frame depth.
    std::string pixelFormat;
    // False: the encoder must take frames of this depth (Open answers -2 otherwise). True:
    // frames of any depth are converted to the encoder's input format.
    bool convertAnyDepth = false;
    int width = 0;
    int height = 0;
    // Frames handed to AddFrame: 32 bytes B,G,R,A; 24 bytes B,G,R; 8 indices into palette.
    int depth = 32;
    // For depth 8: 256 colours as 0xAARRGGBB values.
    uint32_t palette[256] = {};
    // The time base is 1 / timeScale seconds; every frame lasts frameDuration of those.
    int timeScale = 25;
    int frameDuration = 1;
    // 0 (smallest) ... 100 (best); -1 leaves the encoder's default.
    int quality = -1;
    // Bits per second; 0 sets no limit.
    int64_t bitRate = 0;
    // 1 makes every frame a key frame; 0 leaves the encoder's choice.
    int keyFrameInterval = 1;
    // The movie's name; empty writes none.
    std::string title;
    // The encoder's own threads, each coding whole frames: 1 codes every frame on the thread
    // that adds it; 0 lets the library choose by the machine's cores (for encoders that have
    // frame threads; others stay on one). Only for encoders that code each frame on its own, so
    // the bytes do not depend on the count.
    int threads = 1;
};

// Whether an encoder takes frames of a depth: an encoder that lists 8-, 24- or 32-bit RGB input
// formats takes exactly those depths, as a system compressor takes only the bitmap formats it
// knows; one that lists none of them (YUV codecs, 15-bit codecs) converts from every depth.
// pixelFormat, when not empty, is the only format the encoder is fed.
bool EncoderTakesDepth(const char* encoder, const char* pixelFormat, int depth);
// Whether the container can carry the encoder's output.
bool ContainerTakesEncoder(const char* container, const char* encoder);

class MovieWriter {
public:
    MovieWriter();
    // A writer not finished leaves an unfinished file behind; the caller removes it.
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // 0 done; -2 the encoder does not take frames of the setup's depth (nothing created);
    // -1 any other failure (nothing left open; a half-made file is removed).
    int Open(const char* path, const MovieWriterSetup& setup);
    // One frame, rows from the top one, rowBytes apart (negative for bottom-up storage).
    // False when it could not be encoded or written.
    bool AddFrame(const uint8_t* topRow, int32_t rowBytes);
    // Flushes the encoder and completes the file; later calls only answer again. False when
    // that failed or any frame was not written.
    bool Finish();
    bool Finished() const;
    int64_t FramesWritten() const;

private:
    struct State;
    State* fState;
};

} // namespace Platform
