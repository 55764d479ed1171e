// AnimWnd: the document copy, the output's size and preparation, the worker and the closing.
#include "app/exportwindows/animwnd.h"

#include <algorithm>
#include <cstring>

#include "app/application/kavoprefs.h"
#include "app/exportwindows/animview.h"
#include "app/exportwindows/outputformats.h"
#include "framework/core/application/alert.h"
#include "framework/core/application/shellopen.h"
#include "framework/core/application/threadtrampoline.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/media/moviefiles/qv_movie.h"
#include "framework/gui/qv_layer.h"
#include "framework/gui/widgets/labels/qv_progressbar.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/draw/xgraphics.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/render/rendermanager.h"
#include "lib_kavo/layers/kavolayer.h"
#include "platform/swf/swf_movie.h"
#include "platform/swf/swf_soundstream.h"
#include "platform/system/platform_sleep.h"

namespace {

// Runs one animation export from the document copy to the closed output file. The constructor
// writes the document to a memory stream, reads a copy back, sizes the frame image and shows the
// window; Startup then lays out the views, prepares the output and starts the worker. Render, on
// the worker thread, has an ExportTeam produce the frames, copies finished ones into the frame
// image under the window's lock, closes the output and posts a record that HandleMessage answers
// by closing. The atomic flags fDone, fComplete and fMovieWritten carry the outcome back, and the
// worker must have ended before anything it uses is freed.
constexpr int32_t kWindowMutexWaitMs = 50;
constexpr int32_t kRepaintPauseMs = 100;
constexpr int32_t kFailedOpenCloseDelayMs = 1000;

int OpenAskingForCompression(QV_MovieWriter& writer, const QV_PlatformImage& image, const char* path, float fps,
                             int32_t frameCount, int32_t kind, QV_Wnd* parent)
{
    return writer.Open(image, path, fps, frameCount, kind, parent, false);
}

AnimWnd::MovieOpener gMovieOpener = OpenAskingForCompression;

} // namespace

void AnimWnd::SetMovieOpener(MovieOpener opener)
{
    gMovieOpener = opener ? opener : OpenAskingForCompression;
}

void DeleteDocument(KavoDoc* document)
{
    delete document;
}

void AnimWnd::PrepareSwfExport(KavoDoc& document, bool reducedParticles, QV_BaseImage& image)
{
    ::PrepareSwfExport(document, reducedParticles, image);
}

AnimWnd::AnimWnd(RenderSettings* settings, KavoDoc* document, KavoWnd* owner, const QV_Rect& clientRect)
    : ClosableWnd(0, owner, document ? document->Name().Buffer() : "", clientRect, false)
    , fSettings(settings)
    , fRect(clientRect)
    , fOutput(settings ? ExportOutputOf(settings->fFormat) : ExportOutput::kNothing)
    , fViewQualityFlags(KavoGlobals::QualityFlags)
{
    // If there are no settings or the document cannot be written, fCopy stays null and the frame
    // image stays empty. Startup's width test then starts no worker, so later steps may rely on
    // both existing.
    if (document && fSettings && fCopies.Write(*document, kCopyHeader))
        fCopy = fCopies.Read().release();
    if (fCopy) {
        // This comes before the allocation because it may change the copy's size, and the frame
        // image must have the size the frames are rendered at.
        PrepareCopy(*fCopy, fSettings->fFormat, fSettings->fHalfSize);
        if (!AllocateFilled(fFrameImage, fCopy->Width(), fCopy->Height(), fCopy->BackCol()))
            fFrameImage.Free();
    }
    // Showing starts the export, so it has to come last, when the copy and the frame image are
    // ready.
    Show();
}

void AnimWnd::PrepareCopy(KavoDoc& copy, int32_t format, bool halfSize)
{
    copy.UseBakedPhysics(true);
    int32_t width = copy.Width();
    int32_t height = copy.Height();
    // The call adjusts width and height in place for the format and the half-size option; the copy
    // is reshaped only when one of them changed.
    FitMovieFrame(format, halfSize, width, height);
    if (width != copy.Width() || height != copy.Height())
        copy.SetShape(width, height);
}

AnimWnd::~AnimWnd()
{
    // OnDestroy has stopped the worker; a window that never showed has none either.
    StopRenderThread();
    // The worker draws into these movies and reads the copy, so they may be released only after
    // the stop above.
    if (fSwfMovie)
        destroySWFMovie(fSwfMovie);
    if (fSoundStream)
        destroySWFSoundStream(fSoundStream);
    fMovieWriter.Close();
    DeleteDocument(fCopy);
}

void AnimWnd::Startup()
{
    // The worker posts by this id instead of through the window object, so it must be set before
    // the thread starts.
    fWindowId = NativeId();
    QV_String title(Localize("/Windows/Animation/Exporting=Exporting"));
    if (fSettings) {
        title.Append(" ");
        title.Append(fSettings->fOutputPath.FileName());
    }
    SetTitle(title.Buffer());
    Layout(fOutput == ExportOutput::kSwf);
    // An empty frame image means that the copy or the allocation failed. The other two tests keep
    // an export that is running or has ended from being started again.
    if (fFrameImage.Width() <= 0 || fThread || fDone)
        return;
    PrepareOutput();
    StartWorker();
}

void AnimWnd::Layout(bool swf)
{
    const QV_Rect client = ClientRect();
    // The client rectangle includes its last column and row, hence the + 1: left 0 and right 319
    // make 320.
    const int32_t width = client.right - client.left + 1;
    const int32_t height = client.bottom - client.top + 1;
    fLayer = new QV_Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    fLayer->Resize(height, width);
    fProgressBar = new QV_ProgressBar(width, QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP | QV_View::FOLLOW_RIGHT);
    fProgressBar->SetSize(width, kProgressBarHeight);
    fLayer->AddView(fProgressBar);
    fView = new AnimView(&fFrameImage, QV_Rect(0, kProgressBarHeight, width - 1, height - 1));
    fLayer->AddView(fView);
    AddLayer(fLayer);
    // An SWF export shrinks the window to its progress bar, 7 + 2 = 9 pixels high.
    if (swf)
        SetClientSize(width, kProgressBarHeight + 2);
}

void AnimWnd::PrepareOutput()
{
    RenderSettings& settings = *fSettings;
    if (fOutput == ExportOutput::kAvi || fOutput == ExportOutput::kQuickTime) {
        // A movie that does not open still gets a worker: Render sees fDone at its start and
        // merely posts the delayed close.
        if (!OpenMovie())
            fDone = true;
    } else if (fOutput == ExportOutput::kSwf) {
        PrepareSwf();
    } else if (fOutput == ExportOutput::kNothing) {
        fDone = true;
    }
    // This must happen before StartWorker, since both the worker count and the rendering are taken
    // from these settings.
    if (TooLargeForExtraSmooth(fCopy->Width(), fCopy->Height()))
        settings.fExtraSmoothImages = false;
}

// Draws the copy's start frame straight into the frame image, which OpenMovie then hands to the
// movie opener. If the scratch image or the drawing target cannot be had, the image keeps the
// plain background colour. The copy's current frame is changed for the drawing and put back at the
// end.
void AnimWnd::DrawStartFrame()
{
    const QV_PixelBuffer pixels = BufferOf(fFrameImage);
    FillImage(pixels, fCopy->BackCol());
    QV_BaseImage scratch;
    if (scratch.Allocate(pixels.width, pixels.height, 32) != 0)
        return;
    XGraphics graphics;
    if (graphics.SetTarget(&pixels) != 0)
        return;
    graphics.fViewMode = VIEW_FRAME;
    graphics.fViewZoom = 1.0f;
    // The drawing's own flags: the editing view draws under the preference meanwhile.
    graphics.fDrawing.fQualityFlags = kStartFrameQualityFlags;
    graphics.BeginDraw();
    const int32_t former = fCopy->CurFrame();
    fCopy->SetCurFrame(fSettings->fStartFrame);
    KavoLayer* selected = fCopy->fSelLayer;
    // The state tells Draw where a layer stands relative to the selected one: 0 before it, 1 at it
    // (0 if it is a group) and 3 after it. Layers A, B, C with B selected and not a group get 0,
    // 1, 3; with nothing selected it stays 0. It advances even when the selected layer is not
    // visible at this frame.
    int32_t state = 0;
    for (size_t i = 0; i < fCopy->fLayersByDepth.size(); ++i) {
        KavoLayer* layer = fCopy->fLayersByDepth[i];
        if (layer == selected)
            state = layer->IsGroupType() ? 0 : 1;
        if (layer->IsVisibleAtFrame(fCopy, false, false, -1)) {
            // Both values are set afresh for each layer because Draw receives their addresses, so
            // a change made there cannot reach the next layer.
            int32_t mode = 4;
            int32_t editState = state;
            layer->Draw(fCopy, &graphics, BufferOf(scratch), &mode, selected, &editState, nullptr);
        }
        if (layer == selected)
            state = 3;
    }
    graphics.EndDraw();
    fCopy->SetCurFrame(former);
}

bool AnimWnd::OpenMovie()
{
    // The start frame has to be in the image before the opener runs, because the opener receives
    // that image and may ask for the compression.
    DrawStartFrame();
    Repaint();
    const RenderSettings& settings = *fSettings;
    const ExportTiming timing = TimingOf(*fCopy, settings);
    const int32_t kind = MovieKindOfFormat(settings.fFormat);
    const int result = gMovieOpener(fMovieWriter, fFrameImage, settings.fOutputPath.Buffer(), timing.fps,
                                    timing.frames, kind, this);
    if (result == MOVIE_OPENED) {
        fWriters.fAvi = fMovieWriter.fAviWriter;
        fWriters.fQuickTime = fMovieWriter.fQtWriter;
        return true;
    }
    // An unusable compression gets its own explanation, a cancelled choice gets no alert, and
    // other failures are reported as not written. Each of them returns false, which makes
    // PrepareOutput end the export.
    if (result == MOVIE_NO_FRAME_FORMAT)
        Alert(this, ALERT_EXCLAMATION,
              Localize("/Windows/Animation/IncompaticleCompression=The compression method you chose does not appear to be compatible"),
              Localize("/Windows/Animation/IncompatibleCompression2=with Velmo Studio. Please choose another type of movie compression."),
              nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
    else if (result != MOVIE_OPEN_CANCELLED)
        ShowNotWritten();
    return false;
}

void AnimWnd::ShowNotWritten()
{
    const QV_String name = fSettings->fOutputPath.FileName();
    Alert(this, ALERT_EXCLAMATION, Localize("/Windows/Animation/MovieNotWritten=The movie could not be written."),
          name.Buffer(), nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
}

void AnimWnd::PrepareSwf()
{
    PrepareSwfExport(*fCopy, fSettings->fReducedParticles, fFrameImage);
    fSwfMovie = NewSwfMovie(*fCopy, *fSettings, fFrameImage, fSoundStream);
}

void AnimWnd::StartWorker()
{
    // Set before the thread exists, because Render reads the worker count without a lock.
    fWorkers = ExportWorkersFor(fOutput, *fCopy, fCopies.StreamBytes(), *fSettings);
    fThread = StartThread(RenderThread, this, THREAD_PRIORITY_BELOW_NORMAL);
    // Without a thread the export counts as ended, so CanClose asks nothing.
    if (!fThread)
        fDone = true;
}

void AnimWnd::RenderThread(void* window)
{
    static_cast<AnimWnd*>(window)->Render();
}

void AnimWnd::Render()
{
    RenderSettings& settings = *fSettings;
    if (fDone) {
        // A movie that did not open: the window goes a moment after the alert.
        Platform::SleepMilliseconds(kFailedOpenCloseDelayMs);
        QV_Message* close = new QV_Message(kCloseMessage);
        // A successful post hands the record over; after a refused one it still belongs to this
        // thread and must be deleted. The posts further down follow the same rule.
        if (!PostRecord(fWindowId, close))
            delete close;
        return;
    }
    // Both fields must be filled before JobFor, which builds the team's job from these settings.
    settings.fSwfMovie = fSwfMovie;
    settings.fDocument = fCopy;
    // Several workers each read a fresh copy, so the window's own (which drew the start frame)
    // stays the window's; a lone worker renders the window's copy.
    ExportTeam::Job job =
        ExportTeam::JobFor(settings, fOutput, fCopies, fWorkers, fCopy, fFrameImage, fWriters, fStopMutex);
    // Every copy gets the same baked physics and size as the window's own, so its frames match the
    // frame image they are copied into. The two options are captured by value.
    job.fPrepareCopy = [format = settings.fFormat, halfSize = settings.fHalfSize](KavoDoc& copy) {
        PrepareCopy(copy, format, halfSize);
    };
    job.fViewQualityFlags = fViewQualityFlags;
    job.fSteps = &fSteps;
    const int32_t frames = ExportTeam::FramesInRange(settings);
    const QV_PixelBuffer shownImage = BufferOf(fFrameImage);
    ExportTeam team(job);
    const ExportTeam::Result result = team.Run([&](const QV_PixelBuffer* frame, int32_t ordinal, float done) {
        // The wait has to be limited: a window that is being destroyed waits for this thread, and
        // an unlimited wait here could block both. On a timeout only the progress and picture of
        // this call are skipped.
        if (!TryLockFor(kWindowMutexWaitMs))
            return;
        fProgressBar->fProgress = done;
        bool repaint = false;
        // The last frame ends the export instead.
        if (frame && ordinal + 1 < frames) {
            CopyImageRect(*frame, shownImage, 0, 0);
            QV_Message* record = new QV_Message(kRepaintMessage);
            repaint = PostRecord(fWindowId, record);
            if (!repaint)
                delete record;
        }
        ReleaseLock();
        // The pause gives the window time to paint the new frame. It comes after the lock is
        // released, or the window would be held up for its whole length.
        if (repaint)
            Platform::SleepMilliseconds(kRepaintPauseMs);
    });
    const bool ranToEnd = result.fRanToEnd;
    // This runs after a stopped export too, so that a movie cut short is still closed properly.
    const bool written = FinishOutput();
    // fComplete and fDone are both set before the record is posted: the close message goes through
    // CanClose, which asks no question once fDone is true, and OpenWrittenFile then depends on
    // fComplete.
    fComplete = ranToEnd && written;
    fDone = true;
    settings.fSwfMovie = nullptr;
    // A complete export posts the close, while an unwritten output or a render error posts the
    // failure. An export that was stopped without an error and whose file was written posts
    // nothing.
    int32_t what = 0;
    if (fComplete)
        what = kCloseMessage;
    else if (!written || (!ranToEnd && result.fError != KavoRenderMgr::kNoError))
        what = kWriteFailedMessage;
    if (what) {
        QV_Message* record = new QV_Message(what);
        if (!PostRecord(fWindowId, record))
            delete record;
    }
}

bool AnimWnd::FinishOutput()
{
    const RenderSettings& settings = *fSettings;
    if (IsMovieOutput(fOutput)) {
        const bool written = CloseMovieWithSoundtrack(fMovieWriter, fCopy, settings.fStartFrame, settings.fEndFrame);
        fWriters = RenderMovieWriters();
        // Kept apart from fComplete: a stopped export can leave a whole movie, which OnDestroy
        // remembers but OpenWrittenFile does not open.
        fMovieWritten = written;
        return written;
    }
    if (fOutput == ExportOutput::kSwf && fSwfMovie)
        return SaveSwfMovie(fSwfMovie, fSoundStream, settings.fOutputPath);
    return true;
}

bool AnimWnd::CanClose()
{
    if (!ClosableWnd::CanClose())
        return false;
    if (fDone || !fThread)
        return true;
    // The worker goes on rendering while the question is open, and agreeing does not stop it here;
    // that happens in OnDestroy.
    return Alert(this, ALERT_EXCLAMATION,
                 Localize("/Windows/Animation/RenderingInProgress=Rendering in progress."),
                 Localize("/Windows/Animation/AreYouSure=Are you sure you want to quit?"), nullptr,
                 Localize("/Strings/No=No"), Localize("/Strings/Yes=Yes"), nullptr) == 1;
}

void AnimWnd::StopRenderThread()
{
    StopWorkerThread(fStopMutex, fThread);
}

void AnimWnd::OnDestroy()
{
    // The worker may be waiting for this window's mutex, which it gives up after 50 ms.
    StopRenderThread();
    // The worker sets this flag and fComplete at its very end, so they are read only after it has
    // stopped.
    if (fMovieWritten && fSettings)
        KavoPrefs::PreviousExportedMovie = fSettings->fOutputPath;
    OpenWrittenFile();
    ClosableWnd::OnDestroy();
}

void AnimWnd::OpenWrittenFile()
{
    // Only what this export wrote whole, and only under its own kind's extension ("avi",
    // "mov", "swf"): a path that names another kind of file (a desktop entry, a program) is
    // never handed on.
    if (!fComplete || !fSettings || fSettings->fOutputPath.IsEmpty() || !(IsMovieOutput(fOutput) || fOutput == ExportOutput::kSwf))
        return;
    QV_String actual = fSettings->fOutputPath.Extension();
    // The case is levelled first, so "clip.AVI" matches the format's "avi".
    actual.ToLower();
    if (!(actual == FormatExtension(fSettings->fFormat).Buffer()))
        return;
    OpenWithShell(fSettings->fOutputPath.Buffer());
}

void AnimWnd::Repaint()
{
    // The views exist only after Layout, hence the null tests.
    if (fView)
        fView->Invalidate();
    if (fProgressBar)
        fProgressBar->Redraw(true);
}

void AnimWnd::HandleMessage(QV_Message* message)
{
    if (!message)
        return;
    switch (message->fWhat) {
    // Destroys at once without asking CanClose, unlike the close message below.
    case kDestroyCommand:
        DestroyWindow();
        return;
    case kCloseMessage:
        if (CanClose())
            DestroyWindow();
        return;
    case kRepaintMessage:
        ++fRepaints;
        Repaint();
        return;
    case kWriteFailedMessage:
        // The alert is shown here because the worker only posts records; the window then goes
        // without a question, as the export is already over.
        ShowNotWritten();
        DestroyWindow();
        return;
    default:
        ClosableWnd::HandleMessage(message);
    }
}
