// ExportTeam: the frames of one export divided between workers, each on its own document copy.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "app/exportwindows/exportoutput.h"
#include "framework/core/streams/qv_memstream.h"
#include "framework/graphics/images/qv_baseimage.h"

class KavoDoc;
class KavoRenderMgr;
class QV_Locker;
class RenderSettings;
struct RenderMovieWriters;

// The most workers an export uses, whatever the machine.
constexpr int32_t kMostExportWorkers = 8;

// A document read back takes about this many bytes of memory for each byte of its stream: its
// shapes, channels and keys are larger as objects than as text. Measured on the export
// benchmark's vector document (a 6.6 MB stream grew the process by 44.8 MB a copy).
constexpr int64_t kCopyBytesPerStreamByte = 7;

// What a copy of the document costs: its stream's bytes times kCopyBytesPerStreamByte, plus the
// decoded pictures and movie frames its image layers hold.
int64_t EstimateCopyBytes(KavoDoc& document, int64_t streamBytes);

// How many workers an export uses: the hardware threads less one, at least 1, at most
// kMostExportWorkers and at most the frames; 1 for SWF (the movie gathers its shapes frame
// after frame) and while layer scripts run (the copies would share the one interpreter). The
// copies together stay within a quarter of the physical memory.
int32_t ExportWorkerCount(ExportOutput output, bool scriptsRun, int32_t frames, int64_t copyBytes,
                          int32_t hardwareThreads, int64_t physicalBytes);
// The count for an export of the copy on this machine (or the one SetExportMachine gives).
int32_t ExportWorkersFor(ExportOutput output, KavoDoc& copy, int64_t streamBytes, const RenderSettings& settings);
// Tests stand in another machine's hardware threads and physical memory; 0 is this machine's.
void SetExportMachine(int32_t hardwareThreads, int64_t physicalBytes);
// Whether any layer of the document has a layer script and the document lets them run.
bool RunsLayerScripts(KavoDoc& document);

// The document written once into memory, from which every copy is read back, so that the
// copies agree with each other to the byte. Each read has a cursor of its own over the written
// bytes, so workers read their copies at once without writing anything they share.
class ExportCopies {
public:
    // False when the document cannot be written. The copies take its script trust and path.
    bool Write(KavoDoc& document, const char* comment);
    int64_t StreamBytes() const { return fStream.Length(); }
    // A new copy; null when it cannot be read. Safe on several threads at once once written.
    std::unique_ptr<KavoDoc> Read() const;

private:
    QV_MemStream fStream;
    int32_t fTrust = 0;
    QV_String fPath;
};

// The workers' shared part of one export. The caller fills the job's settings (range, quality,
// format, output path, SWF movie, movie writers) and either the one document a lone worker
// renders or the written copies and the number of workers; Run renders the range on that many
// threads at below-normal priority and returns when they have ended.
//
// Worker k of n reads its own copy on its own thread, prepares it, and renders frames
// start + (k + i n) s on it with its own manager, frame
// image and scratch image, and tests the stop mutex before every render step. Image and layered
// files are written by each worker; every finished frame then waits in an ordered hand-over
// (at most n frames held), from which the calling thread takes the frames in order: it writes
// them to the movie writers and shows them. A stop or a failure ends every worker after its step;
// the frames finished in order up to then are the movie's.
class ExportTeam {
public:
    struct Job {
        // Not owned. Each worker renders with a copy of it.
        const RenderSettings* fSettings = nullptr;
        // With more than one worker each reads its copy from these; else the lone worker renders
        // fDocument, the worker's alone while Run lasts. Not owned.
        const ExportCopies* fCopies = nullptr;
        int32_t fWorkerCount = 1;
        KavoDoc* fDocument = nullptr;
        // Readies a worker's copy on the worker's thread before it renders; may be empty.
        std::function<void(KavoDoc&)> fPrepareCopy;
        int32_t fWidth = 0;
        int32_t fHeight = 0;
        // The movie's writers, written by the calling thread alone; null for files. Not owned.
        RenderMovieWriters* fMovieWriters = nullptr;
        bool fFlipForMovie = false;
        int32_t fViewQualityFlags = 0;
        // Taken by whoever stops the export. Not owned.
        QV_Locker* fStopMutex = nullptr;
        // While it answers true the workers hold between steps, waiting that long at a time, and
        // tell their managers so; may be empty.
        std::function<bool()> fPaused;
        int32_t fPauseMs = 20;
        // The frame-done bytes, one per frame from base, written once each. Not owned.
        // Counts every worker's render steps; may be null. Not owned.
        std::atomic<int32_t>* fSteps = nullptr;
        uint8_t* fFramesDone = nullptr;
        int32_t fFramesDoneBase = 0;
        int32_t fFramesDoneCount = 0;
    };

    // The calling thread's view of the export as it goes: each frame taken in order, its place
    // in the range's frames (0 the first), and the frames finished / the frames in the range.
    using Progress = std::function<void(const QV_PixelBuffer* frame, int32_t ordinal, float done)>;

    struct Result {
        // Every frame of the range was rendered and handed on.
        bool fRanToEnd = false;
        // The first failure of any worker or of the movie, else kNoError (0).
        int32_t fError = 0;
        int32_t fFramesWritten = 0;
        int32_t fSteps = 0;
    };

    // A job of the output at the frame image's size: workers copies read by each, or the lone
    // document for one worker; the movie writers for movie output.
    static Job JobFor(const RenderSettings& settings, ExportOutput output, const ExportCopies& copies,
                      int32_t workers, KavoDoc* lone, const QV_BaseImage& frame, RenderMovieWriters& writers,
                      QV_Locker& stopMutex);

    explicit ExportTeam(const Job& job);
    ~ExportTeam();
    ExportTeam(const ExportTeam&) = delete;
    ExportTeam& operator=(const ExportTeam&) = delete;

    Result Run(const Progress& progress);
    // Worker index's render manager while Run lasts, else null; only that worker's thread may
    // look at it.
    KavoRenderMgr* Manager(int32_t index) const;
    // The frames in the range, at the job's frame step.
    static int32_t FramesInRange(const RenderSettings& settings);

private:
    struct Worker;
    static void WorkerThread(void* worker);
    void Work(Worker& worker);
    void Render(Worker& worker, KavoDoc& document);
    bool StopRequested() const;
    // Waits for the frame's place in the hand-over, then copies it in; false when the export
    // ended meanwhile.
    bool HandOver(int32_t ordinal, const QV_PixelBuffer& frame);
    void Failed(int32_t error);

    Job fJob;
    int32_t fCount = 1;
    int32_t fFrames = 0;
    std::atomic<int32_t> fSteps { 0 };
    std::atomic<int32_t> fFinished { 0 };

    std::vector<std::unique_ptr<Worker>> fWorkers;
    std::atomic<bool> fStarted { false };

    std::mutex fMutex;
    std::condition_variable fChanged;
    // Slot ordinal % n holds frame ordinal once fHeld says so.
    std::vector<std::unique_ptr<QV_BaseImage>> fSlots;
    std::vector<int32_t> fHeld;
    int32_t fNext = 0;
    int32_t fRunning = 0;
    bool fEnded = false;
    int32_t fError = 0;
};
