// PreviewMovie: the half-size QuickTime preview of a document's animation.
#include "app/mainlayer/previewmovie.h"

#include <algorithm>

#include "app/application/tempwavfile.h"
#include "framework/core/application/qv_framework.h"
#include "framework/core/application/shellopen.h"
#include "framework/core/application/tempfilepath.h"
#include "framework/core/records/qv_message.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_platformimage.h"
#include "framework/media/moviefiles/qv_moviewriter.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/render/rendermanager.h"
#include "platform/system/platform_file.h"

namespace {

// Renders a document at half size into a temporary movie, adds its sound and opens the result with
// the shell. Make puts preview compression settings in place, copies the document and passes the
// copy to Render, which writes the frames, then the audio track, then closes the file. The
// settings are global, so PreviewCompression holds the previous values and puts them back when
// Make returns.
constexpr const char* kPreviewComment = "temp file - render preview animation";
// The movie kind of QV_MovieWriter::Open.
constexpr int32_t kQuickTimeKind = 1;

} // namespace

// Each end is replaced on its own, and 0 is a valid frame; only a negative value keeps the
// document's limit.
PreviewRange PreviewMovieRange(KavoDoc& document, int32_t playStart, int32_t playEnd)
{
    PreviewRange range;
    range.start = document.StartFrame();
    range.end = document.EffectiveEndFrame();
    if (playStart >= 0)
        range.start = playStart;
    if (playEnd >= 0)
        range.end = playEnd;
    return range;
}

PreviewCompression::PreviewCompression()
    : fKeys{ { "qtCodec", false, 0 }, { "qtDepth", false, 0 }, { "qtQuality", false, 0 } }
    , fSaved(SavedQtSettings)
    , fSavedHeld(SavedQtSettingsHeld)
{
    if (QV_Message* record = QtSettingsRecord()) {
        // Remembers whether the key existed at all, so that the destructor can remove a key that
        // was absent and not leave a value behind.
        for (Key& key : fKeys)
            key.present = record->FindInt(key.name, key.value);
        record->Set("qtCodec", static_cast<int32_t>(QtFourCharCode("SVQ1")));
        record->Set("qtDepth", 24);
        record->Set("qtQuality", 2);
    }
    SavedQtSettingsHeld = false;
}

PreviewCompression::~PreviewCompression()
{
    if (QV_Message* record = QtSettingsRecord()) {
        for (const Key& key : fKeys) {
            if (key.present)
                record->Set(key.name, key.value);
            else
                record->RemoveName(key.name);
        }
    }
    SavedQtSettings = fSaved;
    SavedQtSettingsHeld = fSavedHeld;
}

PreviewMovie::Outcome PreviewMovie::Make(KavoDoc& document, PreviewRange range, QV_Wnd* owner,
                                         const FrameStep& step)
{
    fMoviePath = QV_String();
    if (!QuickTimeAvailable || range.end < range.start)
        return Outcome::kNotMade;
    // Has to stay alive until Render returns, as its destructor restores the settings.
    PreviewCompression compression;
    // Render resizes the document it is given, so it works on a copy.
    std::unique_ptr<KavoDoc> copy = document.CopyThroughMemory(kPreviewComment);
    if (!copy)
        return Outcome::kFailed;
    return Render(*copy, range, owner, step);
}

PreviewMovie::Outcome PreviewMovie::Render(KavoDoc& copy, PreviewRange range, QV_Wnd* owner, const FrameStep& step)
{
    // Halving a width of 1 gives 0, which is raised to 1.
    fWidth = std::max(1, copy.Width() / 2);
    fHeight = std::max(1, copy.Height() / 2);
    copy.SetShape(fWidth, fHeight);

    QV_PlatformImage image;
    QV_PixelBuffer pixels;
    if (image.Allocate(fWidth, fHeight, 32) != 0 || image.GetPixelBuffer(pixels) != 0)
        return Outcome::kFailed;
    rgb_color background = copy.BackCol();
    background.a = 255;
    FillImage(pixels, background);

    // A new file nobody else could have made or swapped, ending as the movie library expects.
    fMoviePath = MakeTempFilePath("mov");
    if (fMoviePath.IsEmpty())
        return Outcome::kFailed;
    // Both ends are included: 10 to 12 makes 3 frames.
    const int32_t frames = range.end - range.start + 1;
    QV_MovieWriter writer;
    if (writer.Open(image, fMoviePath.Buffer(), copy.Fps(), frames, kQuickTimeKind, owner, true) != 0) {
        Platform::RemoveFile(fMoviePath.Buffer());
        return Outcome::kFailed;
    }

    // The manager receives pointers to these objects, so they are declared before it and outlive
    // it.
    RenderSettings settings;
    settings.fDocument = &copy;
    settings.fTarget = &image;
    settings.fStartFrame = range.start;
    settings.fEndFrame = range.end;
    settings.fFirstFrame = range.start;
    RenderMovieWriters writers;
    writers.fQuickTime = writer.fQtWriter;
    settings.fMovieWriters = &writers;
    KavoRenderMgr manager;
    manager.SetSettings(&settings);

    bool cancelled = false;
    int32_t frame = manager.CurrentFrame();
    while (manager.RenderFrame()) {
        // RenderFrame can return with the frame number unchanged; progress is reported only when
        // it moves. With 100 frames from 1, reaching frame 51 reports 0.5.
        if (manager.CurrentFrame() == frame)
            continue;
        frame = manager.CurrentFrame();
        if (step && step(static_cast<float>(frame - range.start) / frames)) {
            cancelled = true;
            break;
        }
    }
    if (cancelled) {
        writer.Close();
        return Outcome::kCancelled;
    }
    bool written = manager.Error() == KavoRenderMgr::kNoError;
    // The result is ignored, so the movie can no longer be cancelled from here on.
    if (written && step)
        step(1.0f);

    if (written) {
        const QV_String sound = WriteTempWavFile(&copy, range.start, range.end);
        // An empty path means no sound file, and the movie still counts as written. Otherwise the
        // temporary file is removed whether or not the track could be added.
        if (!sound.IsEmpty()) {
            written = writer.AddAudioTrack(sound.Buffer());
            Platform::RemoveFile(sound.Buffer());
        }
    }
    // Close stands first so that it runs even when an earlier step failed.
    written = writer.Close() && written;
    if (!written) {
        Platform::RemoveFile(fMoviePath.Buffer());
        return Outcome::kFailed;
    }
    return OpenWithShell(fMoviePath.Buffer()) ? Outcome::kOpened : Outcome::kFailed;
}
