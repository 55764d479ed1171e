// Writes a QuickTime movie frame by frame with the chosen compression, and adds a sound track.
#pragma once

#include <cstdint>
#include <string>

#include "framework/graphics/forward.h"

class QV_Wnd;
namespace Platform {
class MovieWriter;
}

// Frames last round(600 / fps) units of a 1/600-second time base; the movie is named
// "Created in Kavo". Every operation fails at once without QuickTime.
class QV_QtWriter {
public:
    QV_QtWriter();
    ~QV_QtWriter();
    QV_QtWriter(const QV_QtWriter&) = delete;
    QV_QtWriter& operator=(const QV_QtWriter&) = delete;

    // frame is the 32-bit frame image, for the size. Shows the compression settings for the
    // parent window unless useSaved is set. 0 done, -1 failure, -3 the dialog was cancelled;
    // nothing stays open after a failure.
    int Open(const QV_PixelBuffer& frame, const char* path, float fps, bool useSaved, QV_Wnd* parent = nullptr);
    // One 32-bit frame of the opened size; false when it was not written.
    bool AddFrame(const QV_PixelBuffer& frame);
    // The sound track of any file the movie library reads, cut to the movie's length when
    // longer. The movie's frames are complete from then on. False when nothing was added
    // (an empty path adds nothing).
    bool AddAudioTrack(const char* path);
    // Completes the file; false when it could not be completed.
    bool Close();

    int32_t FrameDuration() const { return fFrameDuration; }
    int32_t FramesAdded() const { return fFrames; }

private:
    Platform::MovieWriter* fWriter;
    std::string fPath;
    int32_t fWidth;
    int32_t fHeight;
    // In units of 1/600 second.
    int32_t fFrameDuration;
    int32_t fFrames;
};
