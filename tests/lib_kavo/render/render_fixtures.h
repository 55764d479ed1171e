// A layer kind for render-manager tests: it draws a known rectangle per render item, straight
// into the pixels it is given or into a layer image of its own, and logs every call.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/values/qv_rect.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/render/rendermanager.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/draw/xgraphics.h"
#include "tests/support/test_files.h"

namespace test {

struct RenderCall {
    std::string what;  // "begin", "item", "end", "draw", "frame"
    const KavoLayer* layer = nullptr;
    int32_t value = 0;           // item index, draw mode or layer frame
    int32_t docFrame = 0;
    int32_t pixelsWidth = 0;     // width of the pixels an item drew into
    int32_t qualityFlags = 0;    // the drawing's quality flags during a draw or an item
    int32_t stereoEye = 0;
    bool auxContext = false;     // the settings' auxiliary context was within the item's reach
    bool auxInSettings = false;  // the settings still held it
};

class RectLayer : public KavoLayer {
public:
    RectLayer(std::vector<RenderCall>* log, const char* layerName, int32_t type = LT_UNKNOWN)
        : fLog(log), fType(type)
    {
        SetName(layerName);
    }

    int32_t LayerType() const override { return fType; }
    int32_t CountRenderItems() override { return fItems; }

    void SetCurFrame(int32_t frame) override
    {
        KavoLayer::SetCurFrame(frame);
        Log("frame", frame, document);
    }

    bool BeginRender(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& target, const QV_PixelBuffer& scratch,
                     QV_BaseImage* layerImage, RenderSettings* settings) override
    {
        KavoLayer::BeginRender(doc, graphics, target, scratch, layerImage, settings);
        Log("begin", 0, doc);
        fContextWidth = graphics->Width();
        fContextHeight = graphics->Height();
        fContextZoom = graphics->fViewZoom;
        fScratchWidth = scratch.width;
        fMargin = settings->fMargin;
        if (fOnBegin)
            fOnBegin();
        if (!fWantsImage)
            return false;
        if (layerImage->Width() != graphics->Width() || layerImage->Height() != graphics->Height()) {
            layerImage->Allocate(graphics->Width(), graphics->Height(), 32);
            QV_PixelBuffer buffer;
            layerImage->GetPixelBuffer(buffer);
            FillImage(buffer, rgb_color{0, 0, 0, 0});
        }
        return true;
    }

    void RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels, const QV_PixelBuffer&,
                    int32_t item, RenderSettings* settings) override
    {
        RenderCall& call = Log("item", item, doc);
        call.pixelsWidth = pixels.width;
        call.qualityFlags = graphics->fDrawing.QualityFlags();
        call.auxContext = settings->AuxGraphicsFor(graphics) != nullptr;
        call.auxInSettings = settings->fAuxGraphics != nullptr;
        QV_PixelBuffer target;
        settings->fTarget->GetPixelBuffer(target);
        Paint(pixels, (pixels.width - target.width) / 2, doc);
    }

    void EndRender(KavoDoc* doc, XGraphics*, const QV_PixelBuffer&, QV_BaseImage* layerImage, const QV_PixelBuffer&,
                   RenderSettings*) override
    {
        Log("end", 0, doc);
        if (fOnEnd)
            fOnEnd(layerImage);
    }

    // Draws into the context's target, centred like the frame, as editor drawing does.
    void Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer&, int32_t* drawMode, KavoLayer*, int32_t*,
              RenderSettings* settings) override
    {
        Log("draw", *drawMode, doc).qualityFlags = graphics->fDrawing.QualityFlags();
        if (fOnDraw)
            fOnDraw(graphics);
        QV_PixelBuffer target;
        settings->fTarget->GetPixelBuffer(target);
        Paint(graphics->fTarget, (graphics->Width() - target.width) / 2, doc);
    }

    // The colour of the rectangle: the left eye's in the left-eye pass, else the right one's.
    rgb_color ColorFor(const KavoDoc* doc) const { return doc && doc->fStereoEye == 1 ? fLeftEyeColor : fColor; }

    std::vector<RenderCall>* fLog;
    int32_t fType;
    int32_t fItems = 1;
    bool fWantsImage = false;
    rgb_color fColor = {200, 40, 10, 255};
    rgb_color fLeftEyeColor = {200, 40, 10, 255};
    // In target pixels; inclusive.
    QV_Rect fRect = QV_Rect(1, 1, 2, 2);
    std::function<void()> fOnBegin;
    std::function<void(XGraphics*)> fOnDraw;
    std::function<void(QV_BaseImage*)> fOnEnd;
    int32_t fContextWidth = 0;
    int32_t fContextHeight = 0;
    float fContextZoom = 0.0f;
    int32_t fScratchWidth = 0;
    int32_t fMargin = -1;

private:
    RenderCall& Log(const char* what, int32_t value, const KavoDoc* doc)
    {
        RenderCall call;
        call.what = what;
        call.layer = this;
        call.value = value;
        call.docFrame = doc ? doc->fCurFrame : -1;
        call.stereoEye = doc ? doc->fStereoEye : 0;
        fLog->push_back(call);
        return fLog->back();
    }

    void Paint(const QV_PixelBuffer& pixels, int32_t offset, const KavoDoc* doc)
    {
        FillImageRect(pixels, ColorFor(doc), fRect.left + offset, fRect.top + offset, fRect.right + offset,
                      fRect.bottom + offset);
    }
};

// A document of 8 x 6 pixels rendered into an 8 x 6 target, with a manager and a log.
class RenderJobTest : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 8;
    static constexpr int32_t kHeight = 6;

    void SetUp() override
    {
        BuildAlphaTables();
        RegisterImageCodecs();
        fSavedQualityFlags = KavoGlobals::QualityFlags;
        fDoc.SetShape(kWidth, kHeight);
        fDoc.fBackColor = rgb_color{10, 20, 30, 255};
        ASSERT_EQ(0, fTarget.Allocate(kWidth, kHeight, 32));
        fSettings.Reset();
        fSettings.fDocument = &fDoc;
        fSettings.fTarget = &fTarget;
        fSettings.fFormat = JpegFormatIndex;
    }
    void TearDown() override { KavoGlobals::QualityFlags = fSavedQualityFlags; }

    // The document owns the layer.
    RectLayer* AddLayer(const char* name, int32_t type = LT_UNKNOWN)
    {
        auto* layer = new RectLayer(&fLog, name, type);
        fDoc.AddLayer(layer);
        return layer;
    }

    // Starts the job and runs it to its end; the number of calls that returned true.
    int Run()
    {
        fManager.SetSettings(&fSettings);
        int steps = 0;
        while (fManager.RenderFrame()) {
            if (++steps > 100000) {
                ADD_FAILURE() << "the job never ends";
                break;
            }
        }
        return steps;
    }

    // The document frames at which the layer's BeginRender ran.
    std::vector<int32_t> BeginFrames(const KavoLayer* layer = nullptr) const
    {
        std::vector<int32_t> frames;
        for (const RenderCall& call : fLog) {
            if (call.what == "begin" && (!layer || call.layer == layer))
                frames.push_back(call.docFrame);
        }
        return frames;
    }
    std::vector<std::string> CallsOf(const KavoLayer* layer) const
    {
        std::vector<std::string> calls;
        for (const RenderCall& call : fLog) {
            if (call.layer == layer && call.what != "frame")
                calls.push_back(call.what);
        }
        return calls;
    }

    QV_PixelBuffer TargetBuffer() const
    {
        QV_PixelBuffer buffer;
        fTarget.GetPixelBuffer(buffer);
        return buffer;
    }
    rgb_color Pixel(int32_t x, int32_t y) const
    {
        const uint8_t* pixel = TargetBuffer().PixelAt(x, y);
        return rgb_color{pixel[2], pixel[1], pixel[0], pixel[3]};
    }

    KavoDoc fDoc;
    QV_BaseImage fTarget;
    RenderSettings fSettings;
    KavoRenderMgr fManager;
    std::vector<RenderCall> fLog;
    TempFolder fFolder;
    int32_t fSavedQualityFlags = 0;
};

// Renders frame of doc through manager into target (allocated width x height), anti-aliased
// with layer and shape effects on, as a job does.
inline void RenderEffectsFrame(KavoDoc& doc, KavoRenderMgr& manager, QV_BaseImage& target, int32_t width,
                               int32_t height, int32_t frame)
{
    ASSERT_EQ(0, target.Allocate(width, height, 32));
    RenderSettings settings;
    settings.Reset();
    settings.fDocument = &doc;
    settings.fTarget = &target;
    settings.fAntialias = true;
    settings.fLayerEffects = true;
    settings.fShapeEffects = true;
    settings.fStartFrame = settings.fEndFrame = frame;
    manager.SetSettings(&settings);
    while (manager.RenderFrame()) {
    }
}

} // namespace test
