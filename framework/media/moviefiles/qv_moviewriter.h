// A movie being written: an AVI writer or a QuickTime writer, whichever kind was opened.
#pragma once

#include <cstdint>

#include "framework/graphics/forward.h"
#include "framework/media/moviefiles/forward.h"

class QV_Wnd;

// At most one writer is set, from a successful Open to Close.
class QV_MovieWriter {
public:
    QV_MovieWriter();
    ~QV_MovieWriter();
    QV_MovieWriter(const QV_MovieWriter&) = delete;
    QV_MovieWriter& operator=(const QV_MovieWriter&) = delete;

    // image is the render's 32-bit frame image, for the frame size. kind 0 (AVI) runs at fps
    // rounded to whole frames; kind 1 (QuickTime) needs QuickTime. The compression choice is
    // shown unless useSaved is set. 0 done; -1 failure; -2 (AVI) no frame format the chosen
    // compressor takes; -3 the user cancelled the choice (MovieOpenResult). Nothing stays open
    // after a failure.
    int Open(const QV_PlatformImage& image, const char* path, float fps, int32_t frameCount, int32_t kind,
             QV_Wnd* parent, bool useSaved);
    // One 32-bit frame through the writer that is set; false when it was not written.
    bool AddFrame(const QV_PixelBuffer& frame);
    // Nothing for a null or empty path (true); otherwise the file becomes the movie's sound
    // track, false when it could not be added.
    bool AddAudioTrack(const char* soundPath);
    // Finishes and frees the writer that is set; false when its file could not be completed.
    bool Close();

    QV_AviWriter* fAviWriter;
    QV_QtWriter* fQtWriter;
};
