// BatchWnd: the batch export window: a queue of saved projects that one worker exports one
// after another, each with its own frame range and quality flags, all in one format.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/exportwindows/closablewnd.h"
#include "app/exportwindows/exportoutput.h"
#include "app/exportwindows/exportteam.h"
#include "framework/core/application/qv_locker.h"
#include "framework/core/streams/qv_path.h"
#include "framework/gui/qv_layer.h"
#include "framework/graphics/images/qv_platformimage.h"
#include "framework/media/moviefiles/qv_moviewriter.h"
#include "lib_kavo/draw/rendersettings.h"
#include "platform/swf/forward.h"

class KavoDoc;
class KavoRenderMgr;
class QV_Button;
class QV_CheckBox;
class QV_DynamicText;
class QV_PopupMenu;
class QV_TextControl;
class QV_TextList;
struct ThreadHandle;

// One queued project: its file, the name its row shows, and its own settings (the frame range
// and the ten quality flags).
struct BatchJob {
    QV_Path fPath;
    QV_String fName;
    RenderSettings fSettings;
};

// The window's one layer: the interface background under the widgets.
class BatchLayer : public QV_Layer {
public:
    using QV_Layer::QV_Layer;
    void RenderViews() override;
};

// Projects arrive as dropped files (the main window hands over its saved document the same
// way). Start runs the worker at below-normal priority; it reads each job's project from its
// file, renders it with the render manager and takes the job off the queue when it is done or
// has failed; the failed ones are listed when the queue ends. The frames of each job are divided
// between render workers on copies of the project read from one memory stream (ExportTeam), the
// jobs stay in order. Pause holds every worker between render steps, Continue goes on from the
// same frames.
//
// The queue and the list change only under the window's mutex, which the worker tries for
// 50 ms for a progress label (skipped when busy) and, to take a job off, again and again in
// slices of 50 ms, giving up when it is told to stop. It renders with a copy of the job's
// settings, and the end of the queue reaches the window as a posted record, never as a wait
// on the window.
class BatchWnd : public ClosableWnd {
public:
    enum {
        MSG_SETTING_CHANGED = 5401,
        MSG_START = 5402,
        MSG_JOB_SELECTED = 5403,
        MSG_QUEUE_DONE = 5404,
        MSG_SINGLE_FOLDER = 5405,
        // A format item's code is this base plus its index in the full format list.
        MSG_FORMAT_BASE = 5450,
        MSG_FORMAT_LAST = 5499,
        // The worker relabelled the first row.
        MSG_ROW_CHANGED = 5406,
    };
    enum RunState { kIdle = 0, kRunning = 1, kPaused = 2 };
    static constexpr int32_t kMaxFrame = 1000000;
    static constexpr int32_t kFirstCapacity = 8;
    static constexpr int32_t kQualityFlags = 10;

    BatchWnd(KavoWnd* owner, const QV_Rect& clientRect);
    ~BatchWnd() override;

    // Adds a project; a file that is not a readable document is named in an alert instead.
    void DropFile(const char* path, int32_t x, int32_t y, int32_t modifiers) override;
    void HandleMessage(QV_Message* message) override;
    // Backspace or Delete removes the selected job, but never the one being exported.
    void KeyDown(int32_t key, int32_t modifiers) override;
    // At once while idle; while exporting only when the user agrees.
    bool CanClose() override;
    // Stops the worker after its current step; an unfinished job keeps what it wrote.
    void OnDestroy() override;

    // Exchanges the widgets with the selected job's settings, or the defaults when no row is
    // selected, and enables them for the run state.
    void UpdateControls(bool toValues);
    // Takes the first job and its row off the queue.
    void PopFinishedJob();
    static void WorkerThread(void* window);
    // The shared SWF preparation on the job's document and the worker's frame image.
    void PrepareSwfExport(KavoDoc& document, const RenderSettings& settings);

    // The AVI compression test at Start: TestAviCompressor. Tests put their own in its place;
    // null restores it.
    using AviTester = bool (*)(int32_t width, int32_t height, QV_Wnd* parent);
    static void SetAviTester(AviTester tester);

    // "Walk - 50%": the progress x 100 rounded half away from zero.
    static QV_String ProgressLabel(const QV_String& name, float progress);

    const QV_Rect& PlacedRect() const { return fRect; }
    // The queued projects' paths in order.
    std::vector<std::string> Queue() const;
    int32_t CountJobs() const { return static_cast<int32_t>(fJobs.size()); }
    BatchJob& JobAt(int32_t index) { return *fJobs[static_cast<size_t>(index)]; }
    int32_t QueueCapacity() const { return fCapacity; }
    RenderSettings& DefaultSettings() { return fDefaults; }
    const QV_Path& ExportFolder() const { return fExportFolder; }
    RunState State() const { return fState; }
    bool HasWorker() const { return fThread != nullptr; }
    // The first render worker's manager while a job is in progress; only that worker's thread
    // may touch it.
    KavoRenderMgr* Manager() const { return fTeam ? fTeam->Manager(0) : nullptr; }

    // Widgets, owned by the layer. The quality check boxes in the order of their flags:
    // antialiased edges, shape effects, layer effects, half dimensions, half frame rate,
    // reduced particles, extra-smooth images, NTSC-safe colours, non-premultiplied alpha,
    // variable line widths.
    QV_CheckBox* fQuality[kQualityFlags] = {};
    QV_CheckBox* fSingleFolder = nullptr;
    QV_DynamicText* fFolderText = nullptr;
    QV_TextControl* fStartField = nullptr;
    QV_TextControl* fEndField = nullptr;
    QV_PopupMenu* fFormatMenu = nullptr;
    QV_Button* fStartButton = nullptr;
    QV_TextList* fJobList = nullptr;

private:
    void BuildViews();
    void ShowFolder();
    void SetButtonLabel(const char* key);
    void PressStart();
    bool TestCompression();
    void StopWorker();
    void QueueDone(QV_Message* message);
    void FormatChosen();
    // The settings the widgets edit: the selected job's, else the defaults.
    RenderSettings& FocusedSettings(bool& jobSelected);

    // The worker's steps.
    void Work();
    // The first job's file, name and settings; false when the queue has ended (queueEnded) or
    // the worker was told to stop meanwhile.
    bool TakeFirstJob(QV_Path& path, QV_String& name, bool& queueEnded);
    bool StartJob(const QV_Path& path);
    // The job's frames on its render workers, with the progress in the first row.
    ExportTeam::Result RenderJob(const QV_String& name);
    bool FinishJob();
    // Takes the first job off under the window's mutex; false when told to stop meanwhile.
    bool DropFirstJob();
    void ShowProgress(const QV_String& name, float progress);
    bool StopRequested();

    QV_Rect fRect;
    RenderSettings fDefaults;
    QV_Path fExportFolder;
    std::vector<std::unique_ptr<BatchJob>> fJobs;
    int32_t fCapacity = kFirstCapacity;
    std::atomic<RunState> fState { kIdle };
    std::atomic<bool> fIdle { true };
    QV_Locker fStopMutex;
    ThreadHandle* fThread = nullptr;
    uint32_t fWindowId = 0;
    BatchLayer* fLayer = nullptr;

    // Fixed at Start for the whole run.
    int32_t fBatchFormat = 0;
    QV_Path fRunFolder;
    int32_t fViewQualityFlags = 0;
    QV_Path fFirstPath;
    QV_String fFirstName;
    bool fFirstTaken = false;

    // The worker's own.
    std::unique_ptr<KavoDoc> fDocument;
    // The project in memory, from which the render workers read their copies while a job runs.
    ExportCopies fCopies;
    int32_t fWorkerCount = 1;
    ExportTeam* fTeam = nullptr;
    RenderSettings fWork;
    ExportOutput fOutput = ExportOutput::kNothing;
    QV_PlatformImage fFrameImage;
    QV_MovieWriter fMovieWriter;
    RenderMovieWriters fWriters;
    SWFMovie fSwfMovie = nullptr;
    SWFSoundStream fSoundStream = nullptr;
};
