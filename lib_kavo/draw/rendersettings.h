// RenderSettings: the record of one render job, which the render manager hands to every layer.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/core/streams/qv_path.h"
#include "framework/graphics/forward.h"
#include "lib_kavo/forward.h"
#include "platform/swf/forward.h"

class QV_AviWriter;
class QV_QtWriter;
class QV_PsdWriter;

// The movie output of a job; the caller opens, owns and closes both, and either may be null.
struct RenderMovieWriters {
    QV_AviWriter* fAvi = nullptr;
    QV_QtWriter* fQuickTime = nullptr;
};

// Which document, into which image, which frames, at which quality, and where each finished
// frame goes. Callers construct it, run Reset, fill it and pass it to KavoRenderMgr::SetSettings.
//
// The record owns the auxiliary context and the 3D raster and frees them when it is reset or
// destroyed. Everything else it points at belongs to the caller, except the
// layered-file writer, which the render manager owns for the frame it writes.
class RenderSettings {
public:
    // The output format that stands for one layered Photoshop file per frame.
    static constexpr int32_t kLayeredPsdFormat = 4096;

    // The values Reset gives, with no render style.
    RenderSettings();
    ~RenderSettings();
    RenderSettings(const RenderSettings&) = delete;
    RenderSettings& operator=(const RenderSettings&) = delete;

    // Every field back to its start value and every owned object freed; the render-style
    // pointer stays as it is.
    void Reset();
    // Every setting of other, the output path by value, and the pointers to what callers own.
    // What a record or its manager owns (the auxiliary context, the 3D raster, the layered-file
    // writer) is never shared: this record's own are freed and it holds none.
    void CopyFrom(const RenderSettings& other);
    // The auxiliary context, or null when there is none or the drawing of graphics hides it.
    XGraphics* AuxGraphicsFor(const XGraphics* graphics) const;

    // Not owned.
    KavoDoc* fDocument;
    // 32 bits; its size is the render size. Not owned.
    QV_BaseImage* fTarget;
    // A second context straight onto the target, which layers reach through AuxGraphicsFor: a
    // drawing into an image of its own hides it. The manager drops it when the range is finished.
    std::unique_ptr<XGraphics> fAuxGraphics;
    // The supersampling buffer of image and 3D layers; the manager never touches it. Not owned.
    QV_BaseImage* fSpareImage;
    // Depth buffers shared by the job's 3D layers, cleared at every frame.
    std::unique_ptr<QV_Raster3D> fRaster3D;
    bool fEditorDraw;
    bool fAntialias;
    bool fShapeEffects;
    bool fLayerEffects;
    bool fVariableLineWidths;
    bool fHalfSize;
    bool fHalfFrameRate;
    bool fReducedParticles;
    bool fExtraSmoothImages;
    bool fNtscSafe;
    bool fNonPremultiplied;
    // Set by a masking group while its vector child's strokes must cut instead of draw.
    bool fNoStrokes;
    // Patch layers draw nothing while it is set.
    bool fSkipPatches;
    // Both included.
    int32_t fStartFrame;
    int32_t fEndFrame;
    // 2 with fHalfFrameRate (set by the manager), else 1.
    int32_t fFrameStep;
    // The frame that numbers as the first output file.
    int32_t fFirstFrame;
    // One of several managers sharing the range: this one renders frames start + (index + i x
    // count) x fFrameStep, each still numbered as a lone manager numbers it. 0 and 1 alone.
    int32_t fWorkerIndex;
    int32_t fWorkerCount;
    // Numbered image files, or the layered file; empty: no files.
    QV_Path fOutputPath;
    // A write format of SaveImageFile, or kLayeredPsdFormat; movie formats are the caller's.
    int32_t fFormat;
    // Canvas margin in pixels on each side, set by the manager at every frame.
    int32_t fMargin;
    // The document's global render style, set by the manager at its first call. Not owned.
    KavoRenderStyle* fRenderStyle;
    // The layered file of the frame being rendered; the manager owns it.
    QV_PsdWriter* fPsdWriter;
    // Not owned.
    RenderMovieWriters* fMovieWriters;
    // The caller creates and saves it.
    SWFMovie fSwfMovie;
    // PNG output keeps the background colour instead of turning transparent.
    bool fKeepBackground;
};
