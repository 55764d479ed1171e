// Writes an AVI movie frame by frame through a chosen compressor, with an optional WAV sound track.
#pragma once

#include <cstdint>
#include <string>

#include "framework/graphics/forward.h"
#include "framework/graphics/images/qv_platformimage.h"

class QV_Wnd;
namespace Platform {
class MovieWriter;
}

// The frames' size and depth as the movie stores them: 32, 24, or 8 (default palette indices).
struct AviFrameFormat {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 32;
};

// The stream runs at fps frames per second (rate fps, scale 1) and every frame is a key frame.
// When the compressor refuses 32-bit frames the writer retries with a 24-bit conversion image,
// then with an 8-bit one, and converts every frame into it.
class QV_AviWriter {
public:
    QV_AviWriter();
    ~QV_AviWriter();
    QV_AviWriter(const QV_AviWriter&) = delete;
    QV_AviWriter& operator=(const QV_AviWriter&) = delete;

    // 0 done; -1 failure; -2 no frame format the compressor takes; -3 the chooser was
    // cancelled (MovieOpenResult). The chooser is shown unless useSaved is set; the choice is remembered for the run.
    // A failure leaves no file behind.
    int Open(const char* path, int32_t fps, int32_t frameCount, const AviFrameFormat& format, QV_Wnd* parent,
             bool useSaved);
    // One 32-bit frame of the opened size. False when it was not written.
    bool AddFrame(const QV_PixelBuffer& frame);
    // Adds a WAV file as the sound track; only "audio/x-wav" paths are taken. The movie's frames
    // are complete from then on. False when nothing was added.
    bool AddAudioTrack(const char* path);
    // Completes the file and frees the writer; false when the file could not be completed.
    bool Close();

    // Empty unless the compressor refused 32-bit frames.
    const QV_PlatformImage& ConversionImage() const { return fConversion; }
    int32_t NextFrame() const { return fNextFrame; }

private:
    Platform::MovieWriter* fWriter;
    std::string fPath;
    AviFrameFormat fFormat;
    int32_t fNextFrame;
    QV_PlatformImage fConversion;
};

// Lets the user choose the AVI compressor in advance and tries it on a small movie of the
// given size, written to a new file of the private temporary folder and removed again: true
// when it can write such a movie. The choice stays for later writers.
bool TestAviCompressor(int32_t width, int32_t height, QV_Wnd* parent);
