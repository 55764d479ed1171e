// KavoRenderMgr: the job and frame steps and the render-item protocol; the output side is in
// rendermanager_output.cpp.
#include "lib_kavo/render/rendermanager.h"

#include <algorithm>
#include <cstring>

#include "framework/core/values/qv_crandom.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/filters/imageblendmodes.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/filters/imageeffects.h"
#include "framework/graphics/filters/imagefinish.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/qv_psdwriter.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/raster/qv_raster3d.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/draw/rendersettings.h"

namespace {

// Draw modes of KavoLayer::Draw the manager uses.
constexpr int32_t kDrawModeEditor = 4;
constexpr int32_t kDrawModeSwf = 5;
// The view quality flags while layers draw with their editor drawing for a render.
constexpr int32_t kRenderQualityFlags = 1516;

const rgb_color kTransparent = {0, 0, 0, 0};
// The widest and highest canvas made. A frame beyond it is no animation frame, and asking for
// its images could end the process instead of failing (memory promised is not memory held).
constexpr int64_t kLargestCanvasSide = 32767;

// The box of every pixel that is not transparent black, read eight bytes at a time: a layer
// image is mostly empty, and only the box needs combining and clearing afterwards. Coordinates
// are the buffer's (a window's own).
bool UsedBounds(const QV_PixelBuffer& buffer, QV_Rect& box)
{
    bool found = false;
    const int32_t rowBytes = buffer.width * 4;
    for (int32_t y = 0; y < buffer.height; ++y) {
        const uint8_t* row = buffer.Row(y);
        int32_t first = 0;
        for (uint64_t word; first + 8 <= rowBytes; first += 8) {
            std::memcpy(&word, row + first, sizeof word);
            if (word)
                break;
        }
        while (first < rowBytes && row[first] == 0)
            ++first;
        if (first >= rowBytes)
            continue;
        int32_t end = rowBytes;
        for (uint64_t word; end - 8 > first; end -= 8) {
            std::memcpy(&word, row + end - 8, sizeof word);
            if (word)
                break;
        }
        while (row[end - 1] == 0)
            --end;
        const QV_Rect rowBox(first / 4, y, (end - 1) / 4, y);
        box = found ? QV_Rect(std::min(box.left, rowBox.left), box.top, std::max(box.right, rowBox.right), y) : rowBox;
        found = true;
    }
    return found;
}

// The used box inside within (image pixels), as a window of the image and its place in it.
bool UsedWindow(const QV_PixelBuffer& image, const QV_Rect& within, QV_Rect& used, QV_PixelBuffer& window)
{
    QV_PixelBuffer searched;
    if (PixelBufferRect(within.left, within.top, within.right, within.bottom, true, image, searched) != 0
        || !UsedBounds(searched, used))
        return false;
    used = QV_Rect(used.left + std::max(within.left, 0), used.top + std::max(within.top, 0),
                   used.right + std::max(within.left, 0), used.bottom + std::max(within.top, 0));
    return PixelBufferRect(used.left, used.top, used.right, used.bottom, false, image, window) == 0;
}

void SwitchStereoOff(KavoDoc* doc)
{
    doc->fStereoMode = 0;
    doc->fStereoSeparation = -1.0f;
}

// Texture offsets, brush jitter, hatching, shading noise and film grain draw from these, so a
// frame's pixels follow from the document, the frame and the settings alone: never from the
// clock, the thread, or the frames rendered before. Each layer starts afresh, so one layer's
// draws leave the next one's alone.
constexpr int32_t kBeforeLayers = -1;
constexpr int32_t kFilmGrain = -2;

// The layer numbers below 0 (the document's steps, the grain) get seeds of their own.
void SeedRandom(XGraphics& graphics, int32_t frame, int32_t layer)
{
    const uint32_t seed = static_cast<uint32_t>(frame) * 2654435761u ^ (static_cast<uint32_t>(layer) + 3u) * 40503u;
    QV_Srand(seed);
    graphics.Random().Seed(seed);
    SeedImageDistortion(static_cast<int32_t>(seed & 0xFFFFu));
}

} // namespace

KavoRenderMgr::KavoRenderMgr()
{
    BuildAlphaTables();
}

// A layered file that was never finished leaves the old file on disk as it was. The settings
// are looked at only while such a file is open: a finished job's settings may be gone.
KavoRenderMgr::~KavoRenderMgr()
{
    DropLayeredFile();
}

void KavoRenderMgr::DropLayeredFile()
{
    if (!fPsdWriter)
        return;
    if (fSettings && fSettings->fPsdWriter == fPsdWriter.get())
        fSettings->fPsdWriter = nullptr;
    fPsdWriter.reset();
    fPsdLayers.clear();
}

void KavoRenderMgr::SetSettings(RenderSettings* settings)
{
    DropLayeredFile();
    fPsdLayers.clear();
    // The output format numbers exist once the codec table does.
    EnsureImageCodecs();
    fSettings = settings;
    fError = kNoError;
    fJobDone = false;
    fFirstCall = true;
    fNewFrame = true;
    fStereoPass = -1;
    fLayerIndex = 0;
    fItemIndex = 0;
    fComposite = false;
    fFrame = 0;
    fFramesOutput = 0;
    // The patch images belong to the job that made them.
    fGraphics.fDrawing.fPatchMask.reset();
    fGraphics.fDrawing.fPatchImage.reset();
    if (!settings)
        return;
    settings->fFrameStep = settings->fHalfFrameRate ? 2 : 1;
    settings->fFirstFrame = settings->fStartFrame;
    fFrame = settings->fStartFrame;
    if (settings->fWorkerCount < 1 || settings->fWorkerIndex < 0 || settings->fWorkerIndex >= settings->fWorkerCount) {
        Fail(kBadSettings);
        return;
    }
    const int64_t first = int64_t(settings->fStartFrame) + int64_t(settings->fWorkerIndex) * settings->fFrameStep;
    // A worker whose first frame lies past the range has nothing to do; with the range's only
    // frame the first worker still renders it.
    if (settings->fWorkerIndex > 0 && first > settings->fEndFrame) {
        EndJob();
        return;
    }
    fFrame = static_cast<int32_t>(first);
}

float KavoRenderMgr::Progress()
{
    if (!fSettings)
        return 0.0f;
    const double span = static_cast<double>(fSettings->fEndFrame) - fSettings->fStartFrame + 1.0;
    if (span <= 0.0)
        return 0.0f;
    return static_cast<float>((static_cast<double>(fFrame) - fSettings->fStartFrame) / span);
}

void KavoRenderMgr::SetFramesDone(uint8_t* bytes, int32_t base, int32_t count)
{
    fFramesDone = bytes;
    fFramesDoneBase = base;
    fFramesDoneCount = bytes ? std::max(count, 0) : 0;
}

bool KavoRenderMgr::RenderFrame()
{
    if (!fSettings || fJobDone)
        return false;
    RenderSettings& settings = *fSettings;
    KavoDoc* doc = settings.fDocument;
    QV_PixelBuffer target;
    if (!doc || !settings.fTarget || settings.fTarget->GetPixelBuffer(target) != 0 || target.depth != 32)
        return Fail(kBadSettings);
    if (fFirstCall) {
        fFirstCall = false;
        settings.fRenderStyle = &doc->fRenderStyle;
        // A layered file holds one picture per frame, so it never gets a second eye.
        if (settings.fFormat == RenderSettings::kLayeredPsdFormat)
            SwitchStereoOff(doc);
        const bool stereo = !settings.fSwfMovie && doc->fAllow3D && doc->fStereoMode != 0
            && doc->fStereoSeparation > 0.0f;
        fStereoPass = stereo ? 0 : -1;
    }
    if (fNewFrame) {
        fNewFrame = false;
        if (!BeginFrame())
            return false;
    }
    if (RenderNextItem())
        return true;
    if (fEditorCanvas)
        CompositeImage(BufferOf(fCanvasImage), target, -settings.fMargin, -settings.fMargin, true);
    if (fStereoPass == 0) {
        if (!KeepFirstEye())
            return Fail(kOutOfMemory);
        fStereoPass = 1;
        fNewFrame = true;
        return true;
    }
    if (fStereoPass == 1) {
        if (!CombineEyes())
            return Fail(kOutOfMemory);
        fStereoPass = 2;
        doc->fStereoEye = 0;
    }
    SeedRandom(fGraphics, fFrame, kFilmGrain);
    FinishFrame();
    if (!OutputFrame())
        return false;
    ++fFramesOutput;
    return AdvanceFrame();
}

// The order matters: the output decides the background, the document reaches the frame before
// the layered file looks at its layers, and the context is set up before anything draws.
bool KavoRenderMgr::BeginFrame()
{
    RenderSettings& settings = *fSettings;
    KavoDoc* doc = settings.fDocument;
    if (settings.fFormat == PngFormatIndex && PngFormatIndex >= 0 && !settings.fKeepBackground)
        settings.fNonPremultiplied = true;
    if (settings.fFormat == RenderSettings::kLayeredPsdFormat) {
        settings.fNonPremultiplied = true;
        SwitchStereoOff(doc);
    }

    const QV_PixelBuffer target = BufferOf(*settings.fTarget);
    FillImage(target, settings.fNonPremultiplied ? kTransparent : doc->fBackColor);
    if (settings.fRaster3D)
        settings.fRaster3D->ClearDepth();
    StepDocument();
    if (!SetUpContext(target))
        return false;

    fLayerIndex = 0;
    fItemIndex = 0;
    fComposite = false;
    if (fStereoPass >= 0) {
        if (fStereoPass > 1)
            fStereoPass = 0;
        doc->fStereoEye = fStereoPass == 0 ? 1 : 2;
    }
    if (settings.fFormat == RenderSettings::kLayeredPsdFormat && !OpenLayeredFile(target))
        return false;
    fGraphics.BeginDraw();
    return true;
}

void KavoRenderMgr::StepDocument()
{
    KavoDoc* doc = fSettings->fDocument;
    // Physics and particles must see every frame on the way forward; a frame behind the
    // document's is set directly.
    if (fFrame < doc->fCurFrame) {
        SeedRandom(fGraphics, fFrame, kBeforeLayers);
        doc->SetCurFrame(fFrame);
        return;
    }
    for (int64_t frame = int64_t(doc->fCurFrame) + 1; frame <= fFrame; ++frame) {
        SeedRandom(fGraphics, static_cast<int32_t>(frame), kBeforeLayers);
        doc->SetCurFrame(static_cast<int32_t>(frame));
    }
    SeedRandom(fGraphics, fFrame, kBeforeLayers);
}

bool KavoRenderMgr::SetUpContext(const QV_PixelBuffer& target)
{
    RenderSettings& settings = *fSettings;
    settings.fMargin = (settings.fShapeEffects || settings.fLayerEffects) ? (settings.fExtraSmoothImages ? 256 : 64) : 2;
    const bool throughCanvas =
        !settings.fSwfMovie && !(settings.fEditorDraw && !settings.fShapeEffects && !settings.fLayerEffects);
    fEditorCanvas = throughCanvas && settings.fEditorDraw;
    if (throughCanvas) {
        if (!SetUpCanvas(target))
            return false;
    } else {
        fGraphics.SetTarget(&target);
        fGraphics.fViewMode = VIEW_FRAME;
        fGraphics.fViewZoom = 1.0f;
    }
    fGraphics.SetAntialiasedShapes(settings.fAntialias);
    fGraphics.SetBezierTolerance(settings.fEditorDraw ? 5.0f : 2.0f);
    // Read once when the frame starts, so that the whole frame draws under one set of flags
    // whatever the preference does meanwhile.
    fGraphics.fDrawing.fQualityFlags =
        fViewQualityFlags == DrawingState::kFollowPreference ? KavoGlobals::QualityFlags : fViewQualityFlags;
    fGraphics.fSwfMovie = settings.fSwfMovie;
    fGraphics.fSwfDepth = 0;
    return true;
}

bool KavoRenderMgr::SetUpCanvas(const QV_PixelBuffer& target)
{
    RenderSettings& settings = *fSettings;
    const int64_t width = int64_t(target.width) + 2 * int64_t(settings.fMargin);
    const int64_t height = int64_t(target.height) + 2 * int64_t(settings.fMargin);
    if (width > kLargestCanvasSide || height > kLargestCanvasSide)
        return Fail(kOutOfMemory);
    // Allocating the size the images already have keeps their pixels.
    if (fCanvasImage.Allocate(int(width), int(height), 32) != 0 || fScratchImage.Allocate(int(width), int(height), 32) != 0)
        return Fail(kOutOfMemory);
    // Layers size the work image by the canvas; one of another size (the stereo squeeze's) goes.
    if (fLayerImage.Width() > 0 && (fLayerImage.Width() != width || fLayerImage.Height() != height))
        fLayerImage.Free();
    // The scratch buffer keeps what the last frame's passes reported leaving in it: only this
    // manager draws there, and a buffer of another size is other memory, which the bounds do
    // not know and clear whole.
    const QV_PixelBuffer canvas = BufferOf(fCanvasImage);
    // Editor drawing leaves its picture in the canvas, which is combined with the target later.
    if (fEditorCanvas)
        FillImage(canvas, kTransparent);
    fGraphics.SetTarget(&canvas);
    fGraphics.fViewMode = VIEW_FRAME;
    fGraphics.fViewZoom = static_cast<float>(target.height) / static_cast<float>(height);
    if (settings.fAuxGraphics) {
        settings.fAuxGraphics->fViewMode = VIEW_FRAME;
        settings.fAuxGraphics->BeginDraw();
    }
    return true;
}

int32_t KavoRenderMgr::DepthCount() const
{
    return static_cast<int32_t>(fSettings->fDocument->fLayersByDepth.size());
}

bool KavoRenderMgr::IsRenderable(KavoLayer* layer, bool needItems)
{
    if (!layer || layer->LayerType() == LT_AUDIO)
        return false;
    if (!layer->IsVisibleAtFrame(fSettings->fDocument, true, false, -1))
        return false;
    return !needItems || layer->CountRenderItems() > 0;
}

void KavoRenderMgr::SyncVisibility(KavoLayer* layer)
{
    if (layer)
        layer->fVisibility.SetCurFrame(
            KavoLayer::OffsetFrame(fSettings->fDocument->fCurFrame, layer->TotalTimingOffset()));
}

bool KavoRenderMgr::AddsSwfSound(KavoLayer* layer)
{
    return fSettings->fSwfMovie && layer && layer->LayerType() == LT_AUDIO
           && layer->IsVisibleAtFrame(fSettings->fDocument, true, false, -1);
}

KavoLayer* KavoRenderMgr::CurrentLayer()
{
    KavoDoc* doc = fSettings->fDocument;
    if (fLayerIndex >= DepthCount())
        return nullptr;
    KavoLayer* layer = doc->LayerByDepth(fLayerIndex);
    while (!IsRenderable(layer, false) && !AddsSwfSound(layer)) {
        fLayerIndex++;
        fItemIndex = 0;
        if (fLayerIndex >= DepthCount())
            return nullptr;
        layer = doc->LayerByDepth(fLayerIndex);
        SyncVisibility(layer);
    }
    return layer;
}

bool KavoRenderMgr::DrawWholeLayer(KavoLayer* layer)
{
    RenderSettings& settings = *fSettings;
    if (!settings.fSwfMovie && !settings.fEditorDraw)
        return false;
    // Drawing a layer whole may use the scratch buffer anywhere.
    fGraphics.fDrawing.fScratchBounds.Forget();
    KavoDoc* doc = settings.fDocument;
    const QV_PixelBuffer scratch = BufferOf(fScratchImage);
    int32_t editState = 0;
    if (settings.fSwfMovie) {
        SeedRandom(fGraphics, fFrame, fLayerIndex);
        int32_t mode = kDrawModeSwf;
        layer->Draw(doc, &fGraphics, scratch, &mode, doc->fSelLayer, &editState, &settings);
        if (!settings.fEditorDraw || layer->LayerType() == LT_AUDIO) {
            fLayerIndex++;
            return true;
        }
    }
    if (!settings.fEditorDraw)
        return false;
    SeedRandom(fGraphics, fFrame, fLayerIndex);
    const int32_t savedFlags = fGraphics.fDrawing.fQualityFlags;
    fGraphics.fDrawing.fQualityFlags = kRenderQualityFlags;
    int32_t mode = kDrawModeEditor;
    layer->Draw(doc, &fGraphics, scratch, &mode, doc->fSelLayer, &editState, &settings);
    fGraphics.fDrawing.fQualityFlags = savedFlags;
    fLayerIndex++;
    return true;
}

bool KavoRenderMgr::RenderNextItem()
{
    RenderSettings& settings = *fSettings;
    KavoDoc* doc = settings.fDocument;
    KavoLayer* layer = CurrentLayer();
    if (!layer)
        return false;
    if (DrawWholeLayer(layer))
        return true;

    if (fItemIndex >= layer->CountRenderItems()) {
        do {
            fLayerIndex++;
            if (fLayerIndex >= DepthCount())
                return false;
            layer = doc->LayerByDepth(fLayerIndex);
        } while (!IsRenderable(layer, true));
        fItemIndex = 0;
    }
    if (fItemIndex == 0)
        BeginLayer(layer);

    const QV_PixelBuffer pixels = fComposite ? BufferOf(fLayerImage) : BufferOf(*settings.fTarget);
    const QV_PixelBuffer scratch = BufferOf(fScratchImage);
    {
        // The auxiliary context draws straight onto the target, which a compositing layer must
        // not reach.
        AuxHidden hidden(fGraphics.fDrawing, fComposite);
        fGraphics.fDrawing.BeginItem(layer);
        layer->RenderItem(doc, &fGraphics, pixels, scratch, fItemIndex, &settings);
        fGraphics.fDrawing.EndItem();
    }

    fItemIndex++;
    if (fItemIndex < layer->CountRenderItems() || !fComposite)
        return true;
    CompositeLayer(layer);
    return true;
}

bool KavoRenderMgr::IsNextPsdLayer(KavoLayer* layer) const
{
    return fPsdWriter && fPsdNext < fPsdLayers.size() && fPsdLayers[fPsdNext] == layer;
}

bool KavoRenderMgr::PrepareLayerImage()
{
    const int32_t width = fCanvasImage.Width();
    const int32_t height = fCanvasImage.Height();
    // The work image is kept transparent between layers.
    if (fLayerImage.Width() == width && fLayerImage.Height() == height)
        return true;
    if (fLayerImage.Allocate(width, height, 32) != 0)
        return false;
    FillImage(BufferOf(fLayerImage), kTransparent);
    return true;
}

void KavoRenderMgr::BeginLayer(KavoLayer* layer)
{
    RenderSettings& settings = *fSettings;
    SeedRandom(fGraphics, fFrame, fLayerIndex);
    fForcedComposite = false;
    // A layer takes the work image as it finds it, so whatever an unfinished one left goes first.
    QV_PixelBuffer image;
    if (!fLayerImageClear && fLayerImage.GetPixelBuffer(image) == 0)
        FillImage(image, kTransparent);
    fLayerImageClear = true;
    fComposite = layer->BeginRender(settings.fDocument, &fGraphics, BufferOf(*settings.fTarget),
                                    BufferOf(fScratchImage), &fLayerImage, &settings);
    // A layer that asked for the image but left it without pixels draws straight.
    if (fComposite && (fLayerImage.GetPixelBuffer(image) != 0 || image.depth != 32))
        fComposite = false;
    // Every layer the layered file recorded gets pixels of its own, one to one.
    if (!fComposite && IsNextPsdLayer(layer) && PrepareLayerImage()) {
        fComposite = true;
        fForcedComposite = true;
    }
    fGraphics.fDrawing.fLayerBounds.Stop();
    if (fComposite && fLayerImage.GetPixelBuffer(image) == 0) {
        fGraphics.fDrawing.fLayerBounds.Start(layer, image);
        fLayerImageClear = false;
    }
}

int32_t KavoRenderMgr::LayerImageOffset() const
{
    const QV_PixelBuffer target = BufferOf(*fSettings->fTarget);
    if (fLayerImage.Width() > target.width || fLayerImage.Height() > target.height)
        return -fSettings->fMargin;
    return 0;
}

void KavoRenderMgr::CompositeLayer(KavoLayer* layer)
{
    RenderSettings& settings = *fSettings;
    const QV_PixelBuffer target = BufferOf(*settings.fTarget);
    if (!fForcedComposite)
        layer->EndRender(settings.fDocument, &fGraphics, target, &fLayerImage, BufferOf(fScratchImage), &settings);
    const bool psdLayer = IsNextPsdLayer(layer);
    if (psdLayer)
        fPsdNext++;
    QV_PixelBuffer image;
    LayerImageBounds& bounds = fGraphics.fDrawing.fLayerBounds;
    uint8_t opacity = 255;
    const bool owed = bounds.TakeOwedFinish(opacity);
    if (fLayerImage.GetPixelBuffer(image) == 0) {
        const int32_t offset = LayerImageOffset();
        // Outside the box the layer's drawing and effects left the image is transparent black.
        QV_Rect box;
        QV_PixelBuffer window;
        const bool drawn = image.depth == 32 && bounds.Box(layer, image, box)
            && PixelBufferRect(box.left, box.top, box.right, box.bottom, false, image, window) == 0;
        // The plain blend divides and fades as it goes; the layered file and the other modes
        // need the finished pixels first.
        const bool plainBlend = IsPlainBlendMode(layer->blendMode);
        PixelFinish finish = MakePixelFinish(false, 255);
        if (drawn && owed) {
            if (psdLayer || !plainBlend)
                UnpremultiplyAndFadeImage(window, opacity);
            else
                finish = MakePixelFinish(true, opacity);
        }
        if (psdLayer) {
            // A window of the wrong size makes the writer fail, which Finish reports.
            QV_PixelBuffer inner;
            if (PixelBufferRect(-offset, -offset, target.width - 1 - offset, target.height - 1 - offset, false, image,
                                inner) == 0)
                fPsdWriter->WriteLayerPixels(inner);
        }
        QV_Rect used;
        QV_PixelBuffer usedWindow;
        // Transparent pixels leave the frame as it is under every mode; the plain blend skips
        // them as fast as a search would, the others look for the used part first.
        const WrittenBlocks* marks = bounds.Marks(layer, image);
        if (drawn && plainBlend && marks && !psdLayer && owed) {
            // Only the blocks the layer's passes wrote hold anything.
            CompositeMarkedFinished(window, target, offset + box.left, offset + box.top, finish, *marks, box.left,
                                    box.top);
        } else if (drawn && plainBlend) {
            CompositeFinished(window, target, offset + box.left, offset + box.top, finish);
        } else if (drawn && UsedWindow(image, box, used, usedWindow)) {
            BlendImageByMode(layer->blendMode, usedWindow, target, offset + used.left, offset + used.top, true);
            FillImage(usedWindow, kTransparent);
        }
        fLayerImageClear = image.depth == 32;
    }
    fGraphics.fDrawing.fLayerBounds.Stop();
    fComposite = false;
    fForcedComposite = false;
}
