// AnimWnd: the export progress window with its worker, and DeleteDocument.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/exportwindows/closablewnd.h"
#include "app/exportwindows/exportoutput.h"
#include "app/exportwindows/exportteam.h"
#include "framework/core/application/qv_locker.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/images/qv_platformimage.h"
#include "framework/media/moviefiles/qv_moviewriter.h"
#include "lib_kavo/draw/rendersettings.h"
#include "platform/swf/forward.h"

class AnimView;
class QV_Layer;
class QV_ProgressBar;
struct ThreadHandle;

// Destroys and frees a document the main window discards.
void DeleteDocument(KavoDoc* document);

// Exports a copy of the document, so the user may go on editing the open one: the window
// shows the progress and the latest finished frame while a worker at below-normal priority
// renders frame after frame into the output. The window closes itself when the export is
// complete and then opens the written movie.
//
// The worker divides the frames between render workers (ExportTeam), each on a copy of its own
// read from the one memory stream, as many as the machine, the output and the copies' memory
// allow. It hands each frame finished in order to the window's frame image only while it holds
// the window's mutex, which it waits for at most 50 ms; it posts to the window and never sends.
// The stop mutex is every worker's stop signal.
class AnimWnd : public ClosableWnd {
public:
    // The note at the top of the document copy the worker renders.
    static constexpr const char* kCopyHeader = "temp file - render animation";
    static constexpr int32_t kDestroyCommand = 6501;
    // The records the worker posts: the close message, a repaint for a new frame, and the end
    // of an export that failed to write.
    static constexpr int32_t kCloseMessage = 6502;
    static constexpr int32_t kRepaintMessage = 6503;
    static constexpr int32_t kWriteFailedMessage = 6504;
    static constexpr int32_t kProgressBarHeight = 7;
    // The flags the start frame is drawn under while the compression is chosen.
    static constexpr int32_t kStartFrameQualityFlags = 2028;

    // Takes the settings, which the dialog filled; copies the document, which stays the
    // caller's, sizes the output and shows the window, which starts the export.
    AnimWnd(RenderSettings* settings, KavoDoc* document, KavoWnd* owner, const QV_Rect& clientRect);
    ~AnimWnd() override;

    void Startup() override;
    // Without a question once the export has ended; else only when the user agrees.
    bool CanClose() override;
    void OnDestroy() override;
    void HandleMessage(QV_Message* message) override;

    // The worker's body; the argument is the window.
    static void RenderThread(void* window);
    // Stops a running worker after its current step and waits until its thread has ended.
    void StopRenderThread();
    // The shared SWF preparation (exportoutput.h) on the copy and the frame image.
    static void PrepareSwfExport(KavoDoc& document, bool reducedParticles, QV_BaseImage& image);

    // Opens the movie for the window: QV_MovieWriter::Open asking for the compression. Tests
    // put their own in its place; null restores it.
    using MovieOpener = int (*)(QV_MovieWriter& writer, const QV_PlatformImage& image, const char* path, float fps,
                                int32_t frameCount, int32_t kind, QV_Wnd* parent);
    static void SetMovieOpener(MovieOpener opener);

    const QV_Rect& PlacedRect() const { return fRect; }
    RenderSettings* Settings() const { return fSettings.get(); }
    KavoDoc* Copy() const { return fCopy; }
    // The render workers of the export, known once it has started.
    int32_t Workers() const { return fWorkers; }
    // The frame the window shows; the worker writes it only under the window's mutex.
    const QV_PlatformImage& FrameImage() const { return fFrameImage; }
    AnimView* View() const { return fView; }
    QV_ProgressBar* ProgressBar() const { return fProgressBar; }
    bool IsDone() const { return fDone; }
    bool IsRunning() const { return fThread != nullptr; }
    // Whether the export ran to its end and its output was written whole.
    bool IsComplete() const { return fComplete; }
    // The render steps the worker has done, and the repaints the window made for new frames.
    int32_t StepsRendered() const { return fSteps; }
    int32_t Repaints() const { return fRepaints; }

private:
    // The output by format: the start frame and the movie, or the SWF movie.
    void PrepareOutput();
    bool OpenMovie();
    void DrawStartFrame();
    void PrepareSwf();
    void StartWorker();
    void Render();
    // The worker's end of a movie or SWF file: false when it could not be written whole.
    bool FinishOutput();
    void ShowNotWritten();
    // The window repaints the frame and the bars the worker set.
    void Repaint();
    void Layout(bool swf);
    // The finished movie or SWF, after a complete export, through the desktop's opener.
    void OpenWrittenFile();

    std::unique_ptr<RenderSettings> fSettings;
    QV_Rect fRect;
    // Baked physics, and the size of the copies and the view for the output format.
    static void PrepareCopy(KavoDoc& copy, int32_t format, bool halfSize);

    // The open document in memory: every copy is read from it.
    ExportCopies fCopies;
    // Owned; deleted with the window. A lone worker renders it; several read copies of their own.
    KavoDoc* fCopy = nullptr;
    int32_t fWorkers = 1;
    ExportOutput fOutput;
    QV_PlatformImage fFrameImage;
    QV_MovieWriter fMovieWriter;
    RenderMovieWriters fWriters;
    SWFMovie fSwfMovie = nullptr;
    SWFSoundStream fSoundStream = nullptr;
    // The editing view's quality flags, taken when the export starts.
    int32_t fViewQualityFlags;
    QV_Locker fStopMutex;
    ThreadHandle* fThread = nullptr;
    uint32_t fWindowId = 0;
    std::atomic<bool> fDone { false };
    std::atomic<bool> fComplete { false };
    // The movie was closed whole, stopped or not: it is the one the video upload offers.
    std::atomic<bool> fMovieWritten { false };
    std::atomic<int32_t> fSteps { 0 };
    int32_t fRepaints = 0;
    QV_Layer* fLayer = nullptr;
    QV_ProgressBar* fProgressBar = nullptr;
    AnimView* fView = nullptr;
};
