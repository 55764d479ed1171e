// QV_Movie: picks the reader by the file's type and answers for whichever is open.
#include "framework/media/moviefiles/qv_movie.h"

#include "framework/core/streams/qv_path.h"
#include "framework/media/moviefiles/qv_avireader.h"
#include "framework/media/moviefiles/qv_qtreader.h"

namespace {

// The size and rate answered while no reader is open. They are above zero, so a caller that
// divides by them or allocates an image from them still works.
constexpr int32_t kClosedSize = 8;
constexpr float kClosedRate = 30.0f;

} // namespace

QV_String MovieFormatExtension(int32_t kind)
{
    switch (kind) {
    case MOVIE_AVI: return "avi";
    case MOVIE_QUICKTIME: return "mov";
    default: return "";
    }
}

QV_Movie::QV_Movie() : fAviReader(nullptr), fQtReader(nullptr)
{
}

QV_Movie::~QV_Movie()
{
    Close();
}

// Tries the readers in turn and keeps the first that opens the file. A path typed
// "video/x-msvideo" gets two attempts, because a failed AVI reader falls through to the QuickTime
// test below.
bool QV_Movie::Open(const char* path)
{
    // The previous movie is dropped before the path is checked, so a failed Open leaves nothing
    // open rather than the old movie.
    Close();
    if (!path || !*path)
        return false;
    QV_Path file(path);
    if (file.GetMimeType() == "video/x-msvideo") {
        fAviReader = new QV_AviReader;
        if (fAviReader->Open(path))
            return true;
        // The pointer must be null again before QuickTime is tried: the accessors ask the AVI
        // reader first, and a leftover one would answer in place of the QuickTime reader.
        delete fAviReader;
        fAviReader = nullptr;
    }
    if (file.MimeCategory() == "video") {
        fQtReader = new QV_QtReader;
        if (fQtReader->Open(path))
            return true;
        delete fQtReader;
        fQtReader = nullptr;
    }
    return false;
}

void QV_Movie::Close()
{
    // Nulling both pointers lets Close run repeatedly, as it does from Open and the destructor,
    // and sends the accessors back to their closed values.
    delete fAviReader;
    fAviReader = nullptr;
    delete fQtReader;
    fQtReader = nullptr;
}

int32_t QV_Movie::Width() const
{
    if (fAviReader)
        return fAviReader->fWidth;
    return fQtReader ? fQtReader->fWidth : kClosedSize;
}

int32_t QV_Movie::Height() const
{
    if (fAviReader)
        return fAviReader->fHeight;
    return fQtReader ? fQtReader->fHeight : kClosedSize;
}

float QV_Movie::FrameRate() const
{
    float rate = 0;
    if (fAviReader)
        rate = fAviReader->fFramesPerSecond;
    else if (fQtReader)
        rate = fQtReader->fFramesPerSecond;
    else
        return kClosedRate;
    // A movie that does not tell its rate plays at the usual one.
    return rate > 0 ? rate : kClosedRate;
}

int32_t QV_Movie::FrameCount() const
{
    if (fAviReader)
        return fAviReader->fLength;
    return fQtReader ? fQtReader->fFrameCount : 1;
}

// With no reader open this is false and the image stays untouched.
bool QV_Movie::ReadFrame(const QV_PixelBuffer& image, int32_t n)
{
    if (fAviReader)
        return fAviReader->ReadFrame(n, image);
    return fQtReader && fQtReader->ReadFrame(n, image);
}
