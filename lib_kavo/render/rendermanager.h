// KavoRenderMgr: renders a document frame by frame, layer by layer, and hands each frame to its output.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/streams/qv_path.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/forward.h"
#include "lib_kavo/render/rendermanagerbase.h"
#include "lib_kavo/draw/xgraphics.h"

class QV_PsdWriter;

// Every RenderFrame call does one step: one render item of one layer, or the end of a frame,
// so a caller can show progress or stop between calls. Per frame: set-up, the layers' render
// items in the document's depth order, for stereo a second pass, finishing (straight alpha,
// grain, video-safe colours), then the output: movie writers, SWF movie, layered file or a
// numbered image file.
//
// The render-item protocol: hidden and audio layers get no call. Before a layer's first item
// BeginRender tells whether its items draw into the layer image; if not, they draw straight into
// the target. A layer that took the layer image gets EndRender after its last item, and the
// image is combined with the target by the layer's blend mode and cleared.
//
// The first failure of an output ends the job: RenderFrame returns false and Error tells why.
// The manager owns nothing the settings point at; it drops their auxiliary context when the
// range is finished or the job fails.
class KavoRenderMgr : public KavoRenderMgrBase {
public:
    // Error values, beside the negative results of SaveImageFile and QV_PsdWriter that pass
    // through unchanged.
    static constexpr int32_t kNoError = 0;
    static constexpr int32_t kOutOfMemory = -1;
    static constexpr int32_t kBadSettings = -3;
    static constexpr int32_t kMovieWriteFailed = -7;

    KavoRenderMgr();
    ~KavoRenderMgr() override;
    KavoRenderMgr(const KavoRenderMgr&) = delete;
    KavoRenderMgr& operator=(const KavoRenderMgr&) = delete;

    // Starts a job at its start frame, or a worker's share of it at the worker's first frame;
    // with half the frame rate the step becomes 2. A worker index outside its count fails the
    // job. The settings stay the caller's.
    void SetSettings(RenderSettings* settings) override;
    bool RenderFrame() override;
    int32_t CurrentFrame() override { return fFrame; }
    int32_t RendererKind() override { return 1; }
    // (frame - start) / (end - start + 1).
    float Progress() override;

    // One render item; false when the frame has no more.
    bool RenderNextItem();
    // Red, green and blue of every target pixel into 16 .. 235; alpha stays.
    void ApplyNtscSafeColors();

    // The frames this job has handed to their output so far.
    int32_t FramesOutput() const { return fFramesOutput; }
    // The frame to every movie writer there is, turned upside down around the writes with flip
    // (and back after); false when a writer failed.
    static bool WriteMovieFrame(RenderMovieWriters& writers, const QV_PixelBuffer& frame, bool flip);

    // The first failure of the job, kNoError while there is none.
    int32_t Error() const { return fError; }
    // The frame-done array: byte [frame - base] becomes 1 for each image file written, for the
    // count bytes the caller gave. Not owned.
    void SetFramesDone(uint8_t* bytes, int32_t base, int32_t count);

    // Where the numbered output of a frame goes: the number, five digits wide, before the last
    // '.' of the file name, or appended when the name has none.
    static QV_Path NumberedPath(const QV_Path& pattern, int32_t number);
    // The output number of fFrame: with half the frame rate, files are numbered without gaps.
    int32_t OutputNumber() const;

    // The caller's; null until SetSettings.
    RenderSettings* fSettings = nullptr;
    // The view quality flags every frame starts with; while it is kFollowPreference each frame
    // reads the preference when it starts. A job on another thread takes the preference once,
    // on the interface thread, and sets it here, so it never reads what the interface writes.
    int32_t fViewQualityFlags = DrawingState::kFollowPreference;
    // Frames go to the movie writers upside down (and are turned back after).
    bool fFlipForMovie = false;
    // The target's size plus the margin on every side; the context draws into it. Reused while
    // the size stays, like the scratch and work images.
    QV_BaseImage fCanvasImage;
    // The work image a compositing layer draws into, transparent between layers; not known to be
    // so while a layer composites, or after one was left unfinished (a job dropped mid-layer).
    QV_BaseImage fLayerImage;
    bool fLayerImageClear = true;
    XGraphics fGraphics;
    // The canvas's size, handed to every layer operation.
    QV_BaseImage fScratchImage;
    bool fNewFrame = true;
    // The current layer draws into the work image.
    bool fComposite = false;
    bool fFirstCall = true;
    // In the document's depth list.
    int32_t fLayerIndex = 0;
    // The current layer's next render item.
    int32_t fItemIndex = 0;
    int32_t fFrame = 0;
    // -1 no stereo; 0 left eye pending; 1 right eye pending; 2 done.
    int32_t fStereoPass = -1;
    QV_BaseImage fFirstEyeImage;
    uint8_t* fFramesDone = nullptr;
    int32_t fFramesDoneBase = 0;
    int32_t fFramesDoneCount = 0;

private:
    // Frame set-up; false when the job cannot go on.
    bool BeginFrame();
    // Moves the document to the frame to render.
    void StepDocument();
    // The margin, the drawing context's target and scale, anti-aliasing, curve quality, SWF movie.
    bool SetUpContext(const QV_PixelBuffer& target);
    bool SetUpCanvas(const QV_PixelBuffer& target);
    // Opens the frame's layered file and writes its layer records; false when it cannot.
    bool OpenLayeredFile(const QV_PixelBuffer& target);
    void WriteLayerRecords();
    // A visible audio layer while writing SWF: it takes part in the SWF pass alone, where it
    // gives the movie its sound stream.
    bool AddsSwfSound(KavoLayer* layer);
    // The layer at the layer index, after moving past hidden and audio layers (but for the
    // audio layers of SWF output); null past the last.
    KavoLayer* CurrentLayer();
    // SWF output and editor drawing draw a layer whole; false when neither is asked for.
    bool DrawWholeLayer(KavoLayer* layer);
    // Visible for rendering and not audio; with needItems also at least one render item.
    bool IsRenderable(KavoLayer* layer, bool needItems);
    // Brings the layer's visibility channel to its local frame.
    void SyncVisibility(KavoLayer* layer);
    // Item 0 of a layer: BeginRender decides where its items draw.
    void BeginLayer(KavoLayer* layer);
    // After a compositing layer's last item: EndRender, the layered file's pixels, the blend.
    void CompositeLayer(KavoLayer* layer);
    // The layer the layered file expects pixels for next.
    bool IsNextPsdLayer(KavoLayer* layer) const;
    // The work image at the canvas size, transparent; false when it cannot be had.
    bool PrepareLayerImage();
    // The work image's offset in the target: minus the margin when it is larger.
    int32_t LayerImageOffset() const;
    int32_t DepthCount() const;

    // Stereo: keeps the left eye; then builds the delivered frame from both. False when an
    // image cannot be had.
    bool KeepFirstEye();
    bool CombineEyes();
    // Straight alpha, grain and video-safe colours.
    void FinishFrame();
    // Hands the frame to its output; false after a failed write.
    bool OutputFrame();
    bool HasNextFrame() const;
    // From one of this manager's frames to its next: the frame step times the worker count.
    int64_t Stride() const;
    // Moves to the next frame: true while frames remain, else the job ends.
    bool AdvanceFrame();
    // Ends the job with its first error; always false.
    bool Fail(int32_t error);
    void EndJob();
    // Closes a layered file without finishing it, so the old file stays.
    void DropLayeredFile();

    int32_t fError = kNoError;
    int32_t fFramesOutput = 0;
    // The layered file of the frame and the layers it recorded, in depth order; the next one
    // whose pixels are due.
    std::unique_ptr<QV_PsdWriter> fPsdWriter;
    std::vector<KavoLayer*> fPsdLayers;
    size_t fPsdNext = 0;
    // Whether the manager gave the layer its image for the layered file although BeginRender
    // declined it (such a layer gets no EndRender).
    bool fForcedComposite = false;
    // Editor drawing through the canvas: the canvas is combined with the target at the end.
    bool fEditorCanvas = false;
    // The range is finished or failed: RenderFrame does nothing more until SetSettings.
    bool fJobDone = false;
};
