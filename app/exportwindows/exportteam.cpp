// ExportTeam: the workers, the ordered hand-over and how many workers an export gets.
#include "app/exportwindows/exportteam.h"

#include <algorithm>
#include <chrono>

#include "framework/core/application/qv_locker.h"
#include "framework/core/application/threadtrampoline.h"
#include "framework/graphics/filters/imagecopy.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/render/rendermanager.h"
#include "platform/system/platform_sleep.h"
#include "platform/system/platform_thread.h"

namespace {

// The workers test the stop mutex at once, each holding it for a moment: only a stopper holds it
// for longer than this.
constexpr int32_t kStopTestMs = 50;
// Waits on the condition also end after this time, because a stop request shows only in the stop
// mutex and notifies nobody.
constexpr auto kHandOverWait = std::chrono::milliseconds(20);

// The pictures the image layers of the list and their groups hold decoded: a movie keeps its
// last frame beside the one shown.
int64_t DecodedImageBytes(const std::vector<KavoLayer*>& layers)
{
    int64_t bytes = 0;
    for (KavoLayer* layer : layers) {
        if (!layer)
            continue;
        if (layer->LayerType() == LT_IMAGE) {
            auto* image = static_cast<ImageLayer*>(layer);
            // Four bytes a pixel, with negative sizes taken as 0 and the product in 64 bits. A
            // 1920 x 1080 picture counts 8294400 bytes, a movie layer twice that.
            const int64_t picture = int64_t(std::max(image->PixelWidth(), 0)) * std::max(image->PixelHeight(), 0) * 4;
            bytes += image->IsMovieLayer() ? 2 * picture : picture;
        }
        if (layer->IsGroupType())
            bytes += DecodedImageBytes(static_cast<GroupLayer*>(layer)->fLayers);
    }
    return bytes;
}

// Searches depth first and ends at the first script found. Whether scripts may run is not asked
// here; RunsLayerScripts adds that.
bool AnyLayerScript(const std::vector<KavoLayer*>& layers)
{
    for (KavoLayer* layer : layers) {
        if (!layer)
            continue;
        if (!layer->LayerScript().IsEmpty())
            return true;
        if (layer->IsGroupType() && AnyLayerScript(static_cast<GroupLayer*>(layer)->fLayers))
            return true;
    }
    return false;
}

} // namespace

int64_t EstimateCopyBytes(KavoDoc& document, int64_t streamBytes)
{
    // A negative stream size counts as 0, so the estimate then rests on the decoded pictures
    // alone.
    return std::max<int64_t>(streamBytes, 0) * kCopyBytesPerStreamByte + DecodedImageBytes(document.fLayers);
}

int32_t ExportWorkerCount(ExportOutput output, bool scriptsRun, int32_t frames, int64_t copyBytes,
                          int32_t hardwareThreads, int64_t physicalBytes)
{
    if (output == ExportOutput::kSwf || scriptsRun)
        return 1;
    // One hardware thread is left free where there is more than one, and a worker beyond the
    // number of frames would have nothing to render.
    int32_t count = std::clamp(hardwareThreads - 1, 1, kMostExportWorkers);
    count = std::max(1, std::min(count, frames));
    // A size that is not known, given as 0, skips the memory limit, which also keeps the division
    // below from a zero divisor.
    if (copyBytes > 0 && physicalBytes > 0) {
        // All copies together may take a quarter of the physical memory: with 16 GB and copies of
        // 1 GB, at most 4 workers. A copy larger than the quarter gives 0, which is raised to 1.
        const int64_t fitting = physicalBytes / 4 / copyBytes;
        count = static_cast<int32_t>(std::max<int64_t>(1, std::min<int64_t>(count, fitting)));
    }
    return count;
}

namespace {

// Values set by SetExportMachine in place of the real machine's; 0 means that ExportWorkersFor
// asks the system.
int32_t gHardwareThreads = 0;
int64_t gPhysicalBytes = 0;

} // namespace

void SetExportMachine(int32_t hardwareThreads, int64_t physicalBytes)
{
    gHardwareThreads = hardwareThreads;
    gPhysicalBytes = physicalBytes;
}

int32_t ExportWorkersFor(ExportOutput output, KavoDoc& copy, int64_t streamBytes, const RenderSettings& settings)
{
    const int32_t threads = gHardwareThreads > 0 ? gHardwareThreads : GetProcessorCount();
    const int64_t physical = gPhysicalBytes > 0 ? gPhysicalBytes : Platform::PhysicalMemoryBytes();
    return ExportWorkerCount(output, RunsLayerScripts(copy), ExportTeam::FramesInRange(settings),
                             EstimateCopyBytes(copy, streamBytes), threads, physical);
}

bool RunsLayerScripts(KavoDoc& document)
{
    // The search stands first, so permission is asked for only when the document has a script at
    // all.
    return AnyLayerScript(document.fLayers) && document.LayerScriptsAllowed();
}

bool ExportCopies::Write(KavoDoc& document, const char* comment)
{
    // Trust and path are kept beside the stream, because Read sets them on each copy itself: the
    // trust before reading, the path after it.
    fTrust = document.ScriptTrust();
    fPath = document.Path().Buffer();
    return document.WriteToMemory(fStream, comment);
}

std::unique_ptr<KavoDoc> ExportCopies::Read() const
{
    // Each call has its own reader and document over the shared stream, since several workers read
    // their copies at the same time.
    QV_MemReader reader(fStream);
    auto copy = std::make_unique<KavoDoc>();
    // As KavoDoc::TakeScriptTrust: a copy never asks, an unanswered source refuses.
    copy->SetScriptTrust(fTrust == SCRIPT_TRUST_ALLOWED ? SCRIPT_TRUST_ALLOWED : SCRIPT_TRUST_REFUSED);
    if (!copy->ReadDocument(reader))
        return nullptr;
    copy->SetPath(fPath.Buffer());
    return copy;
}

// What one render thread works on by itself, so that rendering needs no lock; only finished frames
// pass into the team's shared slots.
struct ExportTeam::Worker {
    ExportTeam* fTeam = nullptr;
    int32_t fIndex = 0;
    ThreadHandle* fThread = nullptr;
    RenderSettings fSettings;
    // The worker's own copy when there are several.
    std::unique_ptr<KavoDoc> fCopy;
    KavoRenderMgr fManager;
    QV_BaseImage fTarget;
    QV_BaseImage fSpare;
};

ExportTeam::ExportTeam(const Job& job) : fJob(job)
{
    // Without copies there is one document, which only a single worker may render.
    fCount = job.fCopies ? std::max<int32_t>(1, job.fWorkerCount) : 1;
}

// Defined here because deleting the workers needs the complete Worker type.
ExportTeam::~ExportTeam() = default;

ExportTeam::Job ExportTeam::JobFor(const RenderSettings& settings, ExportOutput output, const ExportCopies& copies,
                                   int32_t workers, KavoDoc* lone, const QV_BaseImage& frame,
                                   RenderMovieWriters& writers, QV_Locker& stopMutex)
{
    Job job;
    // The job keeps addresses of the settings, copies, writers and mutex, so these must outlive
    // the run. A single worker gets no copies and renders the lone document directly, which must
    // then be given.
    job.fSettings = &settings;
    job.fWorkerCount = std::max<int32_t>(1, workers);
    job.fCopies = job.fWorkerCount > 1 ? &copies : nullptr;
    job.fDocument = lone;
    job.fWidth = frame.Width();
    job.fHeight = frame.Height();
    job.fMovieWriters = IsMovieOutput(output) ? &writers : nullptr;
    job.fFlipForMovie = IsMovieOutput(output);
    job.fStopMutex = &stopMutex;
    return job;
}

KavoRenderMgr* ExportTeam::Manager(int32_t index) const
{
    // The flag is set once the worker list is complete and cleared after the threads have ended,
    // so a manager is handed out only in between.
    if (!fStarted || index < 0 || index >= static_cast<int32_t>(fWorkers.size()))
        return nullptr;
    return &fWorkers[static_cast<size_t>(index)]->fManager;
}

int32_t ExportTeam::FramesInRange(const RenderSettings& settings)
{
    const int64_t step = settings.fHalfFrameRate ? 2 : 1;
    // Frames 1 to 10 at half rate give 9 / 2 + 1 = 5: frames 1, 3, 5, 7 and 9. A range that ends
    // before it starts counts as one frame.
    const int64_t span = int64_t(settings.fEndFrame) - settings.fStartFrame;
    return span < 0 ? 1 : static_cast<int32_t>(span / step + 1);
}

bool ExportTeam::StopRequested() const
{
    if (!fJob.fStopMutex)
        return false;
    // Not getting the mutex in time is the stop request. Once got, it is released at once, or the
    // other workers' tests would fail as well.
    if (!fJob.fStopMutex->TryLockFor(kStopTestMs))
        return true;
    fJob.fStopMutex->Unlock();
    return false;
}

void ExportTeam::Failed(int32_t error)
{
    // Takes the mutex itself, so a caller must not hold it. The first error is kept, and the
    // notification wakes workers waiting in HandOver so that they can end.
    std::lock_guard<std::mutex> lock(fMutex);
    if (fError == 0)
        fError = error;
    fEnded = true;
    fChanged.notify_all();
}

bool ExportTeam::HandOver(int32_t ordinal, const QV_PixelBuffer& frame)
{
    const size_t slot = static_cast<size_t>(ordinal % fCount);
    {
        std::unique_lock<std::mutex> lock(fMutex);
        // The slots form a ring that holds the next fCount frames to be written. With 3 slots and
        // frame 4 next, frames 4, 5 and 6 may be stored; frame 7 waits, because it shares slot 1
        // with frame 4.
        while (!fEnded && ordinal >= fNext + fCount) {
            if (fChanged.wait_for(lock, kHandOverWait) == std::cv_status::timeout && StopRequested())
                return false;
        }
        if (fEnded)
            return false;
    }
    // The slot's former frame has been taken, and nobody looks at it until it is marked held.
    CopyImageRect(frame, BufferOf(*fSlots[slot]), 0, 0);
    ++fFinished;
    // The slot is marked only after the copy is complete, so Run never sees a half-copied frame.
    std::lock_guard<std::mutex> lock(fMutex);
    fHeld[slot] = ordinal;
    fChanged.notify_all();
    return true;
}

void ExportTeam::WorkerThread(void* worker)
{
    auto* self = static_cast<Worker*>(worker);
    self->fTeam->Work(*self);
}

void ExportTeam::Work(Worker& worker)
{
    KavoDoc* document = fJob.fDocument;
    if (fJob.fCopies) {
        // Read on the worker's own thread, so copies can load side by side. fPrepareCopy may
        // therefore run on several threads at once, each time with a different copy.
        worker.fCopy = fJob.fCopies->Read();
        if (worker.fCopy && fJob.fPrepareCopy)
            fJob.fPrepareCopy(*worker.fCopy);
        document = worker.fCopy.get();
    }
    if (document)
        Render(worker, *document);
    else
        Failed(KavoRenderMgr::kOutOfMemory);
    // Freed on the worker's thread too, beside the others.
    worker.fCopy.reset();
    // Counted down last, after the final hand-over: when Run sees 0, no further frame can arrive.
    std::lock_guard<std::mutex> lock(fMutex);
    --fRunning;
    fChanged.notify_all();
}

void ExportTeam::Render(Worker& worker, KavoDoc& document)
{
    RenderSettings& settings = worker.fSettings;
    settings.fDocument = &document;
    settings.fTarget = &worker.fTarget;
    settings.fSpareImage = &worker.fSpare;
    // Movie frames go through the hand-over; the calling thread writes them.
    settings.fMovieWriters = nullptr;
    if (fJob.fMovieWriters)
        settings.fOutputPath = "";
    settings.fWorkerIndex = worker.fIndex;
    settings.fWorkerCount = fCount;
    KavoRenderMgr& manager = worker.fManager;
    manager.fViewQualityFlags = fJob.fViewQualityFlags;
    manager.SetFramesDone(fJob.fFramesDone, fJob.fFramesDoneBase, fJob.fFramesDoneCount);
    // The manager gets the address of these settings, so they are filled in first and live in the
    // same Worker.
    manager.SetSettings(&settings);
    const int32_t start = fJob.fSettings->fStartFrame;
    const int32_t step = fJob.fSettings->fHalfFrameRate ? 2 : 1;
    int32_t output = 0;
    // Tested before every step and on every round of a pause, so a paused worker can be stopped
    // too. Stopping sets no error.
    while (!StopRequested()) {
        {
            std::lock_guard<std::mutex> lock(fMutex);
            if (fEnded)
                break;
        }
        if (fJob.fPaused && fJob.fPaused()) {
            manager.SetPaused(true);
            Platform::SleepMilliseconds(fJob.fPauseMs);
            continue;
        }
        manager.SetPaused(false);
        // Read before the step, because the step may move the manager on to its next frame.
        const int32_t frame = manager.CurrentFrame();
        const bool more = manager.RenderFrame();
        ++fSteps;
        if (fJob.fSteps)
            ++*fJob.fSteps;
        // A frame can take several steps; it is handed over only when the output count changes.
        // Its place in the output counts from the start: with start 10 and step 2, frame 14 is
        // number 2.
        if (manager.FramesOutput() != output) {
            output = manager.FramesOutput();
            if (!HandOver((frame - start) / step, BufferOf(worker.fTarget)))
                break;
        }
        if (!more) {
            if (manager.Error() != KavoRenderMgr::kNoError)
                Failed(manager.Error());
            break;
        }
    }
}

ExportTeam::Result ExportTeam::Run(const Progress& progress)
{
    Result result;
    if (!fJob.fSettings || (!fJob.fCopies && !fJob.fDocument) || fJob.fWidth <= 0 || fJob.fHeight <= 0) {
        result.fError = KavoRenderMgr::kBadSettings;
        return result;
    }
    fFrames = FramesInRange(*fJob.fSettings);
    fSlots.resize(static_cast<size_t>(fCount));
    // No frame has the number -1, so an unfilled slot never matches the frame Run waits for.
    fHeld.assign(static_cast<size_t>(fCount), -1);
    std::vector<std::unique_ptr<Worker>>& workers = fWorkers;
    for (int32_t index = 0; index < fCount; ++index) {
        auto worker = std::make_unique<Worker>();
        worker->fTeam = this;
        worker->fIndex = index;
        worker->fSettings.CopyFrom(*fJob.fSettings);
        fSlots[size_t(index)] = std::make_unique<QV_BaseImage>();
        // A failure here returns before any thread has started, so there is nothing to wait for.
        if (fSlots[size_t(index)]->Allocate(fJob.fWidth, fJob.fHeight, 32) != 0
            || worker->fTarget.Allocate(fJob.fWidth, fJob.fHeight, 32) != 0) {
            result.fError = KavoRenderMgr::kOutOfMemory;
            return result;
        }
        workers.push_back(std::move(worker));
    }
    // The full count is set before the first start, because a quick worker may count itself down
    // while others are still being started.
    fRunning = fCount;
    fStarted = true;
    for (auto& worker : workers) {
        worker->fThread = StartThread(WorkerThread, worker.get(), THREAD_PRIORITY_BELOW_NORMAL);
        // A thread that did not start never reaches Work, so its share of the running count is
        // taken off here.
        if (!worker->fThread) {
            Failed(KavoRenderMgr::kOutOfMemory);
            std::lock_guard<std::mutex> lock(fMutex);
            --fRunning;
        }
    }

    std::unique_lock<std::mutex> lock(fMutex);
    while (true) {
        const size_t slot = static_cast<size_t>(fNext % fCount);
        // Only the next frame in order is taken, however early later ones arrive. After an error,
        // frames still held are not written.
        if (fError == 0 && fNext < fFrames && fHeld[slot] == fNext) {
            // Writing happens without the lock, so workers can fill other slots meanwhile. This
            // slot cannot be overwritten, because HandOver holds its next frame back until fNext
            // moves on.
            lock.unlock();
            const QV_PixelBuffer frame = BufferOf(*fSlots[slot]);
            const bool written =
                !fJob.fMovieWriters || KavoRenderMgr::WriteMovieFrame(*fJob.fMovieWriters, frame, fJob.fFlipForMovie);
            if (!written) {
                Failed(KavoRenderMgr::kMovieWriteFailed);
                lock.lock();
                continue;
            }
            ++result.fFramesWritten;
            // Progress counts the frames finished by all workers, so it can run ahead of the frame
            // shown: with 5 of 10 finished it is 0.5 even while frame 3 is being written.
            if (progress)
                progress(&frame, fNext, static_cast<float>(fFinished) / static_cast<float>(fFrames));
            lock.lock();
            // This frees the slot, and the notification wakes a worker waiting to refill it.
            ++fNext;
            fChanged.notify_all();
            continue;
        }
        // Reached only when the next frame is not there, so frames still held in order are written
        // even after all workers have ended.
        if (fRunning == 0)
            break;
        fChanged.wait_for(lock, kHandOverWait);
    }
    lock.unlock();
    // A worker counts itself down shortly before its thread ends, so the threads are still waited
    // for before their data may go.
    for (auto& worker : workers) {
        if (worker->fThread)
            WaitForThread(worker->fThread);
    }
    fStarted = false;
    result.fError = fError;
    result.fSteps = fSteps;
    // A stopped run has no error, but fNext then falls short of the frame count unless every frame
    // was already written.
    result.fRanToEnd = fError == 0 && fNext == fFrames;
    return result;
}
