// The steps every export window takes with its output: what a format code writes, the frame
// size rules, the frame image, the SWF preparation and movie, and the end of a movie or SWF.
#pragma once

#include <cstdint>

#include "framework/core/streams/qv_path.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "platform/swf/forward.h"

class KavoDoc;
class QV_Locker;
class QV_MovieWriter;
class QV_PopupMenu;
class QV_TextControl;
class RenderSettings;
struct ThreadHandle;

// What an export writes, by its output format code.
enum class ExportOutput { kImages, kLayeredFiles, kAvi, kQuickTime, kSwf, kNothing };
ExportOutput ExportOutputOf(int32_t format);
bool IsMovieOutput(ExportOutput output);

// The output frame size of a movie or an image sequence (SWF is fitted later): halved with
// halfSize, AVI widths raised to a multiple of 4, QuickTime fitted into 4000 x 4000.
void FitMovieFrame(int32_t format, bool halfSize, int32_t& width, int32_t& height);
// The longer side at most 1024, the other scaled with it.
void FitSwfFrame(int32_t& width, int32_t& height);
// Extra-smooth images are too slow for frames larger than 2048 in either direction.
bool TooLargeForExtraSmooth(int32_t width, int32_t height);

// 32 bits at the size, filled with the colour; false when it cannot be had.
bool AllocateFilled(QV_BaseImage& image, int32_t width, int32_t height, const rgb_color& color);

// Fits an SWF frame into 1024 x 1024 (the document and the image take the size) and gives
// particle layers their full count unless reducedParticles.
void PrepareSwfExport(KavoDoc& document, bool reducedParticles, QV_BaseImage& image);

// The movie's rate and frame count over the settings' range, both halved with half the rate.
struct ExportTiming {
    float fps;
    int32_t frames;
};
ExportTiming TimingOf(const KavoDoc& document, const RenderSettings& settings);

// A new SWF movie for the frame image: rate, size, frame count and the document's background;
// its sound is the first MP3 layer starting with the movie, when the movie starts at the
// document's own start (sound stays null otherwise). Both are the caller's.
SWFMovie NewSwfMovie(KavoDoc& document, const RenderSettings& settings, const QV_BaseImage& frame,
                     SWFSoundStream& sound);
// Saves at compression level 9 and destroys the movie and its sound; false when not saved.
bool SaveSwfMovie(SWFMovie& movie, SWFSoundStream& sound, const QV_Path& path);
// The soundtrack of frames first to last as the movie's audio track, then the movie closed;
// false when it could not be written whole.
bool CloseMovieWithSoundtrack(QV_MovieWriter& writer, KavoDoc* document, int32_t first, int32_t last);

// Stops a running worker after its current step: takes the stop mutex (the worker tests it
// before every step), waits for the thread to end, clears the handle and releases the mutex.
void StopWorkerThread(QV_Locker& stopMutex, ThreadHandle*& thread);

// A frame field's whole number as typed, held within minimum ... maximum; a corrected value
// is written back and redrawn, and the answer is false.
bool ClampFrameField(QV_TextControl* field, int32_t minimum, int32_t maximum);

// Checks the format item base + "PreferredFormat", or the first item when that one is missing
// or disabled, and redraws the popup.
void CheckPreferredFormat(QV_PopupMenu* popup, int32_t base);
