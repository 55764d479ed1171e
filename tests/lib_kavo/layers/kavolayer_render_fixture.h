// A layer kind that draws a known square around the world origin, and a frame set up as the
// render manager sets it up, for tests of the base layer's BeginRender and EndRender.
#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/values/qv_point.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/raster/qv_raster3d.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/draw/xgraphics.h"

namespace test {

struct SquareCall {
    int32_t docFrame = 0;
    int32_t pixelsWidth = 0;
    bool perspectivePass = false;
    bool skipPatches = false;
    bool auxContext = false;
};

class SquareLayer : public KavoLayer {
public:
    explicit SquareLayer(int32_t type = LT_UNKNOWN) : fType(type) {}

    int32_t LayerType() const override { return fType; }
    int32_t CountRenderItems() override { return 1; }

    // The square is centred where the context puts the world origin, moved right by fStep
    // pixels per document frame; the flattened pass draws fFlatRect instead. A square drawn
    // straight into the frame is moved by the canvas margin, as the frame lies inside the canvas.
    void RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels, const QV_PixelBuffer&, int32_t,
                    RenderSettings* settings) override
    {
        SquareCall call;
        call.docFrame = doc->fCurFrame;
        call.pixelsWidth = pixels.width;
        call.perspectivePass = inPerspectiveShadowPass;
        call.skipPatches = settings->fSkipPatches;
        call.auxContext = settings->AuxGraphicsFor(graphics) != nullptr;
        fCalls.push_back(call);
        QV_Point centre;
        graphics->WorldToScreen(QV_Vector2(0.0f, 0.0f), centre);
        const int32_t inset = (pixels.width - graphics->Width()) / 2;
        centre = QV_Point(centre.x + inset, centre.y + inset);
        const int32_t x = centre.x + fStep * doc->fCurFrame;
        const QV_Rect& rect = inPerspectiveShadowPass ? fFlatRect : fRect;
        FillImageRect(pixels, fColor, x + rect.left, centre.y + rect.top, x + rect.right, centre.y + rect.bottom);
        if (fMakesRaster)
            settings->fRaster3D = std::make_unique<QV_Raster3D>();
    }

    int32_t fType;
    QV_Rect fRect = QV_Rect(-3, -3, 3, 3);
    QV_Rect fFlatRect = QV_Rect(-8, 2, 8, 5);
    rgb_color fColor = {200, 40, 10, 255};
    int32_t fStep = 0;
    bool fMakesRaster = false;
    std::vector<SquareCall> fCalls;
};

// A document of width x height pixels drawn through a frame context whose target (the canvas)
// has margin pixels more on every side, as the render manager draws it.
class LayerRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildAlphaTables();
        SetUpFrame(40, 30, 0);
    }

    void SetUpFrame(int32_t width, int32_t height, int32_t margin)
    {
        fDoc.SetShape(width, height);
        fDoc.fBackColor = rgb_color{30, 60, 90, 255};
        ASSERT_EQ(0, fTarget.Allocate(width, height, 32));
        ASSERT_EQ(0, fCanvas.Allocate(width + 2 * margin, height + 2 * margin, 32));
        ASSERT_EQ(0, fScratch.Allocate(width + 2 * margin, height + 2 * margin, 32));
        FillImage(Buffer(fTarget), rgb_color{0, 0, 0, 0});
        FillImage(Buffer(fCanvas), rgb_color{0, 0, 0, 0});
        FillImage(Buffer(fScratch), rgb_color{0, 0, 0, 0});
        fLayerImage.Free();
        fSettings.Reset();
        fSettings.fDocument = &fDoc;
        fSettings.fTarget = &fTarget;
        fSettings.fLayerEffects = true;
        fSettings.fMargin = margin;
        fSettings.fRenderStyle = nullptr;
        QV_PixelBuffer canvas = Buffer(fCanvas);
        fGraphics.SetTarget(&canvas);
        fGraphics.fViewMode = VIEW_FRAME;
        fGraphics.fViewZoom = static_cast<float>(height) / static_cast<float>(height + 2 * margin);
        fGraphics.BeginDraw();
    }

    // The document owns the layer.
    template <typename Layer = SquareLayer>
    Layer* AddLayer(int32_t type = LT_UNKNOWN)
    {
        auto* layer = new Layer(type);
        fDoc.AddLayer(layer);
        layer->SetCurFrame(fDoc.fCurFrame);
        return layer;
    }

    static QV_PixelBuffer Buffer(const QV_BaseImage& image)
    {
        QV_PixelBuffer buffer;
        image.GetPixelBuffer(buffer);
        return buffer;
    }

    bool Begin(KavoLayer* layer)
    {
        return layer->BeginRender(&fDoc, &fGraphics, Buffer(fTarget), Buffer(fScratch), &fLayerImage, &fSettings);
    }
    // The render manager's sequence for one layer; whether the layer took its own image.
    bool Render(KavoLayer* layer)
    {
        if (!Begin(layer))
            return false;
        layer->RenderItem(&fDoc, &fGraphics, Buffer(fLayerImage), Buffer(fScratch), 0, &fSettings);
        layer->EndRender(&fDoc, &fGraphics, Buffer(fTarget), &fLayerImage, Buffer(fScratch), &fSettings);
        return true;
    }

    static rgb_color PixelOf(const QV_BaseImage& image, int32_t x, int32_t y)
    {
        const uint8_t* pixel = Buffer(image).PixelAt(x, y);
        return rgb_color{pixel[2], pixel[1], pixel[0], pixel[3]};
    }
    rgb_color LayerPixel(int32_t x, int32_t y) const { return PixelOf(fLayerImage, x, y); }

    KavoDoc fDoc;
    QV_BaseImage fTarget;
    QV_BaseImage fCanvas;
    QV_BaseImage fScratch;
    QV_BaseImage fLayerImage;
    RenderSettings fSettings;
    XGraphics fGraphics;
};

inline bool SameColor(const rgb_color& a, const rgb_color& b, int32_t tolerance = 0)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance
        && std::abs(a.a - b.a) <= tolerance;
}

} // namespace test

inline std::ostream& operator<<(std::ostream& out, const rgb_color& color)
{
    return out << "(" << int(color.r) << ", " << int(color.g) << ", " << int(color.b) << ", " << int(color.a) << ")";
}
