// The preview movie: the animation rendered at half size into a QuickTime movie of its own in
// the private temporary folder, given its soundtrack and opened with the desktop's player.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "framework/core/text/qv_string.h"
#include "framework/media/moviefiles/qtcompression.h"

class KavoDoc;
class QV_Wnd;

// Both frames included.
struct PreviewRange {
    int32_t start = 0;
    int32_t end = 0;
};

// The document's start frame to its end frame (its animation's duration when the end is below 1);
// a play range start or end of 0 or more replaces that side.
PreviewRange PreviewMovieRange(KavoDoc& document, int32_t playStart, int32_t playEnd);

// While it lives, the preview's compression (Sorenson Video, 24 bits, quality step 2) stands in
// the settings keys and no remembered choice is in force; afterwards the keys and the remembered
// choice are exactly as they were, a key that was absent absent again.
class PreviewCompression {
public:
    PreviewCompression();
    ~PreviewCompression();
    PreviewCompression(const PreviewCompression&) = delete;
    PreviewCompression& operator=(const PreviewCompression&) = delete;

private:
    struct Key {
        const char* name;
        bool present;
        int32_t value;
    };
    Key fKeys[3];
    QtCompressionSettings fSaved;
    bool fSavedHeld;
};

class PreviewMovie {
public:
    enum class Outcome {
        // No QuickTime, or no document range to show.
        kNotMade,
        // The movie could not be opened, written or finished: nothing is opened.
        kFailed,
        // Stopped by the user: the frames so far are kept, nothing is opened.
        kCancelled,
        // Written whole and handed to the desktop's player.
        kOpened,
    };

    // After every frame, the fraction done ((frame - start) / (end - start + 1)); true stops.
    using FrameStep = std::function<bool(float fraction)>;

    // Renders the range of a copy of the document; the open document is not touched. The
    // compression in force for the preview is set aside and restored around the whole run.
    Outcome Make(KavoDoc& document, PreviewRange range, QV_Wnd* owner, const FrameStep& step);

    // The movie's file, once one was made.
    const QV_String& MoviePath() const { return fMoviePath; }
    // The frame size of the last movie.
    int32_t Width() const { return fWidth; }
    int32_t Height() const { return fHeight; }

private:
    Outcome Render(KavoDoc& copy, PreviewRange range, QV_Wnd* owner, const FrameStep& step);

    QV_String fMoviePath;
    int32_t fWidth = 0;
    int32_t fHeight = 0;
};
