// QV_MovieWriter: opens the writer of the movie kind and passes frames and sound to it.
#include "framework/media/moviefiles/qv_moviewriter.h"

#include "framework/core/application/qv_framework.h"
#include "framework/media/moviefiles/qv_aviwriter.h"
#include "framework/media/moviefiles/qv_movie.h"
#include "framework/media/moviefiles/qv_qtwriter.h"
#include "framework/graphics/images/qv_platformimage.h"

#include <cmath>

QV_MovieWriter::QV_MovieWriter() : fAviWriter(nullptr), fQtWriter(nullptr)
{
}

QV_MovieWriter::~QV_MovieWriter()
{
    Close();
}

// Creates the one writer that suits kind and keeps it only if it opens. The image supplies just
// the frame's size and depth here; its pixels are not written as a frame.
int QV_MovieWriter::Open(const QV_PlatformImage& image, const char* path, float fps, int32_t frameCount, int32_t kind,
                         QV_Wnd* parent, bool useSaved)
{
    // A movie still being written is completed first; whether that succeeded is not reported from
    // here.
    Close();
    QV_PixelBuffer frame;
    if (image.GetPixelBuffer(frame) != 0)
        return -1;
    if (kind == MOVIE_QUICKTIME) {
        if (!QuickTimeAvailable)
            return -1;
        fQtWriter = new QV_QtWriter;
        const int result = fQtWriter->Open(frame, path, fps, useSaved, parent);
        if (result == MOVIE_OPENED)
            return MOVIE_OPENED;
        delete fQtWriter;
        fQtWriter = nullptr;
        // Cancelling keeps its own result so that callers can stay silent; every other QuickTime
        // failure becomes -1.
        return result == MOVIE_OPEN_CANCELLED ? MOVIE_OPEN_CANCELLED : MOVIE_OPEN_FAILED;
    }
    if (kind == MOVIE_AVI) {
        fAviWriter = new QV_AviWriter;
        AviFrameFormat format{ frame.width, frame.height, frame.depth };
        // The AVI writer takes whole frames per second, so 29.97 becomes 30 and 12.5 becomes 13.
        int result = fAviWriter->Open(path, static_cast<int32_t>(std::round(fps)), frameCount, format, parent, useSaved);
        if (result == 0)
            return 0;
        fAviWriter->Close();
        delete fAviWriter;
        fAviWriter = nullptr;
        return result;
    }
    return -1;
}

bool QV_MovieWriter::AddFrame(const QV_PixelBuffer& frame)
{
    if (fAviWriter)
        return fAviWriter->AddFrame(frame);
    return fQtWriter && fQtWriter->AddFrame(frame);
}

bool QV_MovieWriter::AddAudioTrack(const char* soundPath)
{
    // A movie without sound is a normal case, so a missing path counts as success even when no
    // writer is set.
    if (!soundPath || !*soundPath)
        return true;
    if (fAviWriter)
        return fAviWriter->AddAudioTrack(soundPath);
    return fQtWriter && fQtWriter->AddAudioTrack(soundPath);
}

bool QV_MovieWriter::Close()
{
    // With no writer set there is nothing to complete, and Close answers true.
    bool completed = true;
    if (fAviWriter)
        completed = fAviWriter->Close();
    else if (fQtWriter)
        completed = fQtWriter->Close();
    // The writer's own Close has to come first, since its result cannot be had once it is deleted.
    delete fAviWriter;
    fAviWriter = nullptr;
    delete fQtWriter;
    fQtWriter = nullptr;
    return completed;
}
