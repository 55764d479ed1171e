// A movie opened for reading frames: AVI files through the AVI reader, everything else through QuickTime.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/graphics/forward.h"
#include "framework/media/moviefiles/forward.h"

// Movie kinds, stored and compared by export and render code.
enum MovieKind {
    MOVIE_AVI = 0,
    MOVIE_QUICKTIME = 1,
};

// What the movie writers' Open answers. A cancelled compression choice has a result of its own,
// so that callers stay silent only then.
enum MovieOpenResult {
    MOVIE_OPENED = 0,
    MOVIE_OPEN_FAILED = -1,
    MOVIE_NO_FRAME_FORMAT = -2,
    MOVIE_OPEN_CANCELLED = -3,
};

// "avi" for kind 0, "mov" for kind 1, an empty text for any other.
QV_String MovieFormatExtension(int32_t kind);

// At most one reader is open.
class QV_Movie {
public:
    QV_Movie();
    ~QV_Movie();
    QV_Movie(const QV_Movie&) = delete;
    QV_Movie& operator=(const QV_Movie&) = delete;

    // An "video/x-msvideo" path opens through the AVI reader, then through QuickTime when
    // that fails; any other "video" path through QuickTime. False when nothing opens.
    bool Open(const char* path);
    void Close();

    // 8 x 8, 30 frames per second and 1 frame while nothing is open.
    int32_t Width() const;
    int32_t Height() const;
    float FrameRate() const;
    int32_t FrameCount() const;
    // Decodes frame n into the image's pixels, which have the movie's size and any depth.
    bool ReadFrame(const QV_PixelBuffer& image, int32_t n);

    QV_AviReader* fAviReader;
    QV_QtReader* fQtReader;
};
