// A document of 200 x 100 pixels (one layer unit is 50 pixels) with image layers on pictures
// the tests write, and a drawing context set up as the canvas and the render manager set it up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/graphics/images/pixelblend.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/draw/xgraphics.h"
#include "tests/lib_kavo/layers/image/imagelayer_fixtures.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

#include <gtest/gtest.h>

namespace test {

constexpr int32_t kDocWidth = 200;
constexpr int32_t kDocHeight = 100;

class ImageViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildAlphaTables();
        RegisterImageCodecs();
        fSavedFlags = KavoGlobals::QualityFlags;
        fSavedElement = KavoGlobals::ElemCol;
        fSavedInactive = KavoGlobals::InacCol;
        fSavedSelected = KavoGlobals::SelCol;
        KavoGlobals::QualityFlags = 0x7FE;
        KavoGlobals::ElemCol = ColorOf(0, 255, 0);
        KavoGlobals::InacCol = ColorOf(0, 0, 255);
        KavoGlobals::SelCol = ColorOf(255, 0, 255);
        fDoc.SetShape(kDocWidth, kDocHeight);
        fDoc.SetFps(24.0f);
        SetUpView(0);
    }
    void TearDown() override
    {
        KavoGlobals::QualityFlags = fSavedFlags;
        KavoGlobals::ElemCol = fSavedElement;
        KavoGlobals::InacCol = fSavedInactive;
        KavoGlobals::SelCol = fSavedSelected;
        KavoLayerChannel::LookupIcon = nullptr;
    }

    // A canvas margin pixels larger than the frame on every side, cleared to transparent, the
    // frame's centre at the canvas's centre.
    void SetUpView(int32_t margin)
    {
        fMargin = margin;
        fCanvas = std::make_unique<FilledImage>(kDocWidth + 2 * margin, kDocHeight + 2 * margin, 32);
        fGraphics = std::make_unique<XGraphics>();
        ASSERT_EQ(fGraphics->SetTarget(&fCanvas->buffer), 0);
        fGraphics->fViewMode = VIEW_FRAME;
        fGraphics->fViewZoom = static_cast<float>(kDocHeight) / static_cast<float>(kDocHeight + 2 * margin);
        fGraphics->BeginDraw();
    }

    // A PNG of one colour in the test's folder.
    std::string PictureFile(const char* name, int32_t width, int32_t height, rgb_color color)
    {
        const std::string path = fFolder.Join(name);
        EXPECT_TRUE(WritePng(path, width, height, color));
        return path;
    }
    std::string SaveImage(const char* name, const QV_BaseImage& image)
    {
        const std::string path = fFolder.Join(name);
        EXPECT_TRUE(SavePng(image, path));
        return path;
    }

    // A layer on the file, owned by the document or by the parent group when one is given.
    template <typename Parent = GroupLayer>
    ImageLayer* AddImage(const std::string& path, Parent* parent = nullptr)
    {
        auto* layer = new ImageLayer;
        if (parent)
            parent->AddLayer(layer);
        else
            fDoc.AddLayer(layer);
        layer->SetSourceImage(path.c_str());
        return layer;
    }

    void DrawLayer(ImageLayer* layer, int32_t mode, int32_t editState = 0, KavoLayer* current = nullptr)
    {
        int32_t drawMode = mode;
        layer->Draw(&fDoc, fGraphics.get(), fCanvas->buffer, &drawMode, current ? current : layer, &editState, nullptr);
        EXPECT_EQ(fGraphics->fMatrixLevel, 0) << "the context's matrix stack is as it was";
        EXPECT_EQ(fGraphics->fFillMode, FM_FILL) << "the fill mode goes back to plain filling";
        EXPECT_EQ(fGraphics->Texture().pixels, nullptr) << "no texture left pointing at the picture";
    }

    uint32_t Pixel(int32_t x, int32_t y) const { return fCanvas->Pixel32(x, y); }

    TempFolder fFolder{"velmo_imageview"};
    KavoDoc fDoc;
    int32_t fMargin = 0;
    std::unique_ptr<FilledImage> fCanvas;
    std::unique_ptr<XGraphics> fGraphics;
    int32_t fSavedFlags = 0;
    rgb_color fSavedElement, fSavedInactive, fSavedSelected;
};

} // namespace test
