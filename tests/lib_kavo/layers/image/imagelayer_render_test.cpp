// The image layer in rendered frames: placement with the canvas margin, the sampling mode, the
// missing picture, movies outside their frames, cells behind the eye, and supersampling.
#include "lib_kavo/layers/image/imagelayer.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/lib_kavo/layers/image/imagelayer_view_fixture.h"

#include <gtest/gtest.h>

namespace {

using test::ColorOf;

// Opaque red as Pixel32 returns it: alpha in the top byte, then red, green and blue.
constexpr uint32_t kRed = 0xFFFF0000u;

class ImageRenderTest : public test::ImageViewTest {
protected:
    // Antialiasing starts switched off, so pictures have hard edges and exact pixel counts hold.
    // The spare image is offered from the start; the tests of supersampling turn antialiasing on
    // themselves.
    void SetUp() override
    {
        ImageViewTest::SetUp();
        fSettings.Reset();
        fSettings.fDocument = &fDoc;
        fSettings.fAntialias = false;
        fSettings.fSpareImage = &fSpare;
    }

    // Renders the layer's one item into the frame (the canvas less its margin), with scratch
    // pixels of the canvas's size.
    void RenderFrame(ImageLayer* layer)
    {
        // Frame and scratch are made anew for each call, so pixels from an earlier case cannot be
        // counted in a later one.
        fFrame = std::make_unique<test::FilledImage>(test::kDocWidth, test::kDocHeight, 32);
        fScratch = std::make_unique<test::FilledImage>(fCanvas->buffer.width, fCanvas->buffer.height, 32);
        // Copied at each render because a test may have changed the margin through SetUpView since
        // the last one.
        fSettings.fMargin = fMargin;
        layer->RenderItem(&fDoc, fGraphics.get(), fFrame->buffer, fScratch->buffer, 0, &fSettings);
        EXPECT_EQ(fGraphics->fMatrixLevel, 0) << "the context's matrix stack is as it was";
    }

    uint32_t FramePixel(int32_t x, int32_t y) const { return fFrame->Pixel32(x, y); }

    // The alphas of one row of the frame.
    std::set<uint32_t> RowAlphas(int32_t y) const
    {
        std::set<uint32_t> alphas;
        for (int32_t x = 0; x < fFrame->buffer.width; ++x)
            alphas.insert(FramePixel(x, y) >> 24);
        return alphas;
    }

    RenderSettings fSettings;
    QV_BaseImage fSpare;
    std::unique_ptr<test::FilledImage> fFrame;
    std::unique_ptr<test::FilledImage> fScratch;
};

QV_BaseImage gMissing;

// Stands in for the icon lookup: it knows the single name missing_img and answers null for others.
// The picture has to outlive the call, so it sits at namespace scope, and a test fills it before
// installing the function.
const QV_BaseImage* MissingPicture(const char* name)
{
    return std::string(name) == "missing_img" ? &gMissing : nullptr;
}

} // namespace

TEST_F(ImageRenderTest, APictureRendersAtItsPlaceInTheFrameAndInTheCanvasSizedLayerImage)
{
    ImageLayer* layer = AddImage(PictureFile("red.png", 50, 50, ColorOf(255, 0, 0)));
    // The raster's columns start right of a vertex's x and its rows at pixel centres: the unit
    // square at the frame's centre, corners at pixels (75, 25) and (125, 75), covers pixels
    // 76 .. 125 by 25 .. 74.
    for (int32_t margin : {0, 10}) {
        SetUpView(margin);
        RenderFrame(layer);
        EXPECT_EQ(FramePixel(76, 25), kRed) << margin;
        EXPECT_EQ(FramePixel(125, 74), kRed) << margin;
        EXPECT_EQ(FramePixel(75, 50), 0u) << margin;
        EXPECT_EQ(FramePixel(126, 50), 0u) << margin;
        EXPECT_EQ(FramePixel(100, 24), 0u) << margin;
        EXPECT_EQ(FramePixel(100, 75), 0u) << margin;
        EXPECT_EQ(fFrame->CountPixels(kRed), 50 * 50) << margin;
    }
    // A layer image has the canvas's size and needs no offset: the square sits margin further in.
    SetUpView(10);
    // The settings still carry margin 10 from the last turn of the loop, yet the same buffer is
    // now both target and scratch. The first covered pixel moves from (76, 25) to (86, 35), and
    // column 85 stays empty as column 75 did.
    test::FilledImage layerImage(fCanvas->buffer.width, fCanvas->buffer.height, 32);
    layer->RenderItem(&fDoc, fGraphics.get(), layerImage.buffer, layerImage.buffer, 0, &fSettings);
    EXPECT_EQ(layerImage.Pixel32(86, 35), kRed);
    EXPECT_EQ(layerImage.Pixel32(85, 35), 0u);
    EXPECT_EQ(layerImage.CountPixels(kRed), 50 * 50);
}

TEST_F(ImageRenderTest, SamplingModeOneFiltersTheTextureAndOtherModesTakeTheNearestTexel)
{
    // Two texels, black on the left and white on the right, so any grey in the result can come
    // only from filtering between them.
    QV_BaseImage stripes;
    ASSERT_EQ(stripes.Allocate(2, 1, 32), 0);
    QV_PixelBuffer pixels;
    stripes.GetPixelBuffer(pixels);
    FillImage(pixels, ColorOf(0, 0, 0));
    FillImageRect(pixels, ColorOf(255, 255, 255), 1, 0, 1, 0);
    ImageLayer* layer = AddImage(SaveImage("stripes.png", stripes));
    // Two units at 50 pixels each make the picture 100 pixels wide, so each texel stretches over
    // about 50 columns, enough room for a ramp to show many steps.
    layer->SetShape(2.0f, 1.0f);
    for (int32_t mode : {0, 1, 2}) {
        layer->SetSamplingMode(mode);
        RenderFrame(layer);
        // One channel is enough, since black, white and the greys between them have equal
        // channels. Column 50, which the raster leaves empty, reads 0 just like the black texel.
        std::set<uint32_t> greens;
        for (int32_t x = 50; x < 150; ++x)
            greens.insert((FramePixel(x, 50) >> 8) & 0xFFu);
        if (mode == 1) {
            EXPECT_GT(greens.size(), 10u) << "a ramp between the two texels";
        } else {
            EXPECT_EQ(greens, (std::set<uint32_t>{0u, 255u})) << mode;
        }
    }
}

TEST_F(ImageRenderTest, APictureWithoutPixelsRendersTheMissingPicture)
{
    ASSERT_EQ(gMissing.Allocate(5, 3, 32), 0);
    QV_PixelBuffer pixels;
    gMissing.GetPixelBuffer(pixels);
    FillImage(pixels, ColorOf(0, 0, 255));
    KavoLayerChannel::LookupIcon = MissingPicture;
    // No file is ever written at this path, so the layer has no pixels of its own to show.
    ImageLayer* layer = AddImage(fFolder.Join("gone.png"));
    layer->SetShape(1.0f, 1.0f);
    RenderFrame(layer);
    EXPECT_EQ(FramePixel(100, 50), 0xFF0000FFu);

    // Without the stand-in there is nothing to draw, and nothing goes wrong.
    KavoLayerChannel::LookupIcon = nullptr;
    // Frees the pixels the layer holds after the first render, so the second one starts with none
    // and has to do without the lookup too.
    layer->Picture().Free();
    RenderFrame(layer);
    EXPECT_EQ(fFrame->CountOthers(), 0);
}

TEST_F(ImageRenderTest, AMovieRendersNothingBeforeItsStartOrPastItsEnd)
{
    const std::string path = fFolder.Join("three.avi");
    ASSERT_TRUE(test::WriteNumberedAvi(path, 3, 24));
    ImageLayer* layer = AddImage(path);
    ASSERT_TRUE(layer->IsMovieLayer());
    layer->SetShape(1.0f, 1.0f);

    // One moment in the document: its frame, the layer's timing offset, and the number of the
    // movie frame expected on screen.
    struct Case {
        int32_t docFrame;
        int32_t offset;
        int32_t shown; // -1: nothing
    };
    // Document frame 1 shows movie frame 0, so the movie frame is docFrame - 1 + offset, with
    // document frame 0 showing the same as 1. Frame 3 gives 2, the last of three; frame 4 gives 3
    // and shows nothing; frame 6 with offset -5 gives 0.
    const Case cases[] = {
        {0, 0, 0}, {1, 0, 0}, {3, 0, 2}, {4, 0, -1}, {9, 0, -1},
        {1, -5, -1}, // hidden before its start
        {0, -5, -1},
        {6, -5, 0},
    };
    for (const Case& c : cases) {
        fDoc.fCurFrame = c.docFrame;
        layer->SetTimingOffset(c.offset);
        RenderFrame(layer);
        const std::string label = std::to_string(c.docFrame) + " offset " + std::to_string(c.offset);
        if (c.shown < 0) {
            EXPECT_EQ(fFrame->CountOthers(), 0) << label;
        } else {
            // The sample is taken at the frame's centre, which the one-unit shape covers. The
            // picture must be opaque there before its number is read from the colour.
            const uint8_t* pixel = fFrame->buffer.PixelAt(100, 50);
            EXPECT_EQ(pixel[3], 255) << label;
            EXPECT_EQ(test::MovieFrameNumber(pixel), c.shown) << label;
        }
    }
}

TEST_F(ImageRenderTest, ACornerBehindTheEyeDropsOnlyItsCell)
{
    ImageLayer* layer = AddImage(PictureFile("red.png", 50, 50, ColorOf(255, 0, 0)));
    // Four units wide, the picture runs from x = -2 to x = 2, so it reaches past x = -1, where w
    // becomes zero: at its left edge w is 1 - 2 = -1.
    layer->SetShape(4.0f, 1.0f);
    // w = 1 + x: every point left of x = -1 lies behind the eye.
    QV_Matrix projective;
    projective[3] = 1.0f;
    fGraphics->ApplyMatrix(projective);
    RenderFrame(layer);
    // x = 2/3 lands at 100 + 50 * x / (1 + x) = 120.
    EXPECT_EQ(FramePixel(120, 50), kRed);
    // A good many red pixels must remain: dropping the whole picture because of its hidden corners
    // would leave none.
    EXPECT_GT(fFrame->CountPixels(kRed), 100);
    fGraphics->BeginDraw();
}

TEST_F(ImageRenderTest, ReducingAveragesEachBlockPerChannel)
{
    struct Case {
        int32_t factor;
        std::vector<uint8_t> alphas; // of the block, row by row
        uint8_t mean;
    };
    // The mean is the sum divided by the block's pixel count and cut down, not rounded: 255 / 4 =
    // 63.75 gives 63, and nine covered samples of sixteen give 9 * 255 / 16 = 143. The last case
    // adds up to 3200, more than a byte holds, and must still come back as 200.
    const Case cases[] = {
        {2, {255, 0, 0, 0}, 63},
        {2, {255, 255, 255, 0}, 191},
        {4, {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 15},
        {4, {255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 0, 0, 0, 0}, 143},
        {4, std::vector<uint8_t>(16, 200), 200},
    };
    for (const Case& c : cases) {
        // Two output pixels side by side: the block under test, then a solid one.
        test::FilledImage large(2 * c.factor, c.factor, 32, ColorOf(10, 20, 30, 255));
        // Fills just the left block, row by row; the right one keeps the solid colour.
        for (int32_t i = 0; i < c.factor * c.factor; ++i) {
            uint8_t* pixel = large.buffer.PixelAt(i % c.factor, i / c.factor);
            // All four channels get the same value, so a single mean serves for checking each of
            // them.
            pixel[0] = pixel[1] = pixel[2] = pixel[3] = c.alphas[static_cast<size_t>(i)];
        }
        // The reduction works in place: the 2 x 1 result is read back from the top left of the
        // same buffer. Output pixel 1 lands on what was part of the first block, so that block
        // must have been read before it is overwritten.
        ImageLayer::ReduceSupersampled(large.buffer, c.factor, 2, 1);
        const uint8_t* first = large.buffer.PixelAt(0, 0);
        const uint8_t* second = large.buffer.PixelAt(1, 0);
        for (int32_t channel = 0; channel < 4; ++channel)
            EXPECT_EQ(first[channel], c.mean) << c.factor << " channel " << channel;
        // Pixels are stored blue first, so the colour (10, 20, 30) reads back as 30, 20, 10, and
        // the solid block must come through unchanged.
        EXPECT_EQ(second[0], 30) << c.factor;
        EXPECT_EQ(second[1], 20) << c.factor;
        EXPECT_EQ(second[2], 10) << c.factor;
        EXPECT_EQ(second[3], 255) << c.factor;
    }
}

TEST_F(ImageRenderTest, SupersamplingSoftensTheEdgesByTheFactorAndKeepsTheColour)
{
    ImageLayer* layer = AddImage(PictureFile("red.png", 50, 50, ColorOf(255, 0, 0)));
    // Edges a quarter of a pixel off the pixel grid.
    layer->SetShape(0.79f, 0.79f);
    // The alphas that 4 or 16 samples can give, cut down to whole numbers: quarters are 0, 63,
    // 127, 191 and 255, while sixteenths begin 0, 15, 31. The shape is 0.79 * 50 = 39.5 pixels
    // wide, so its sides lie at 80.25 and 119.75.
    std::set<uint32_t> quarters, sixteenths;
    for (uint32_t k = 0; k <= 4; ++k)
        quarters.insert(k * 255 >> 2);
    for (uint32_t k = 0; k <= 16; ++k)
        sixteenths.insert(k * 255 >> 4);

    struct Case {
        bool antialias;
        bool extraSmooth;
        bool spare;
        int32_t factor;
    };
    // Supersampling needs both antialiasing and a spare image; extra smoothness alone changes
    // nothing. With both present the factor is 2, or 4 when extra smoothness is on.
    const Case cases[] = {
        {false, true, true, 1},
        {true, true, false, 1}, // no spare image
        {true, false, true, 2},
        {true, true, true, 4},
    };
    for (const Case& c : cases) {
        // Emptied before each case, so the size found afterwards tells whether this very render
        // allocated it, and with what factor.
        fSpare.Free();
        fSettings.fAntialias = c.antialias;
        fSettings.fExtraSmoothImages = c.extraSmooth;
        fSettings.fSpareImage = c.spare ? &fSpare : nullptr;
        RenderFrame(layer);
        const std::string label = "factor " + std::to_string(c.factor);
        if (c.factor > 1) {
            EXPECT_EQ(fSpare.Width(), test::kDocWidth * c.factor) << label;
            EXPECT_EQ(fSpare.Height(), test::kDocHeight * c.factor) << label;
        } else {
            EXPECT_LE(fSpare.Width(), 0) << label;
        }
        EXPECT_EQ(FramePixel(100, 50), kRed) << label << ": the inside keeps its colour";
        std::set<uint32_t> alphas;
        bool premultipliedRed = true;
        // The window of 60 x 60 pixels round the centre takes in the whole square with its four
        // edges and some empty pixels outside.
        for (int32_t y = 20; y < 80; ++y) {
            for (int32_t x = 70; x < 130; ++x) {
                const uint32_t pixel = FramePixel(x, y);
                alphas.insert(pixel >> 24);
                // Green and blue must be zero and red equal to alpha, for empty, partly covered
                // and full pixels alike.
                premultipliedRed = premultipliedRed && (pixel & 0xFFFFu) == 0 && ((pixel >> 16) & 0xFFu) == pixel >> 24;
            }
        }
        // The layer's pixels are premultiplied: red as strong as the coverage. Reduced without
        // un-premultiplying first, an edge would come out darker than its alpha.
        EXPECT_TRUE(premultipliedRed) << label;
        if (c.factor == 1) {
            EXPECT_EQ(alphas, (std::set<uint32_t>{0u, 255u})) << label;
        } else {
            const std::set<uint32_t>& steps = c.factor == 2 ? quarters : sixteenths;
            for (uint32_t alpha : alphas)
                EXPECT_TRUE(steps.count(alpha)) << label << ": alpha " << alpha;
            EXPECT_GT(alphas.size(), 2u) << label << ": some edge pixels are partly covered";
        }
        if (c.factor == 4) {
            bool finerThanQuarters = false;
            // One alpha that is no quarter proves the finer sampling. A corner pixel covered three
            // quarters each way, for example, has 9 of 16 samples and gives 143.
            for (uint32_t alpha : alphas)
                finerThanQuarters = finerThanQuarters || !quarters.count(alpha);
            EXPECT_TRUE(finerThanQuarters) << "sixteen samples per pixel";
        }
    }
}

TEST_F(ImageRenderTest, ASpareImageTooLargeToDrawRendersAtNormalSize)
{
    // 8200 pixels times 4 is past what the raster's coordinates reach.
    constexpr int32_t kWide = 8200;
    test::FilledImage frame(kWide, 4, 32);
    // A context of its own, because the fixture's draws into the ordinary canvas and not into this
    // wide frame.
    XGraphics graphics;
    ASSERT_EQ(graphics.SetTarget(&frame.buffer), 0);
    graphics.fViewMode = VIEW_FRAME;
    graphics.BeginDraw();
    ImageLayer* layer = AddImage(PictureFile("red.png", 50, 50, ColorOf(255, 0, 0)));
    layer->SetShape(1.3f, 0.7f);
    fSettings.fAntialias = true;
    fSettings.fExtraSmoothImages = true;
    layer->RenderItem(&fDoc, &graphics, frame.buffer, frame.buffer, 0, &fSettings);
    // The size is turned down before anything is allocated, although the settings ask for factor
    // 4.
    EXPECT_LE(fSpare.Width(), 0);
    EXPECT_GT(frame.CountPixels(kRed), 0);
    // Red and empty pixels together must make up the whole frame, so a single softened pixel would
    // fail the count.
    EXPECT_EQ(frame.CountPixels(kRed) + frame.CountPixels(0), kWide * 4) << "no softened edges";
}

// Supersampled pictures turned, partly off the frame and on canvases with and without a margin:
// the frames these steps give, whatever the spare image held before.
TEST_F(ImageRenderTest, SupersampledFramesAreTheSameWhateverTheSpareImageHeld)
{
    QV_BaseImage picture;
    ASSERT_EQ(picture.Allocate(60, 40, 32), 0);
    QV_PixelBuffer pixels;
    picture.GetPixelBuffer(pixels);
    // A different colour at nearly every pixel makes small shifts in sampling visible. The top ten
    // rows are opaque and the rest have alphas from 120 to 179, so blending is exercised too. Blue
    // and green stay below 256 at 59 * 4 = 236 and 39 * 6 = 234; the product is masked because it
    // does not.
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 60; ++x) {
            uint8_t* at = pixels.PixelAt(x, y);
            at[0] = static_cast<uint8_t>(x * 4);
            at[1] = static_cast<uint8_t>(y * 6);
            at[2] = static_cast<uint8_t>((x * y) & 0xFF);
            at[3] = static_cast<uint8_t>(y < 10 ? 255 : 120 + x);
        }
    }
    const std::string path = SaveImage("gradient.png", picture);
    struct Case {
        const char* name;
        int32_t margin;
        bool extraSmooth;
        float x, y, turn;
    };
    const Case cases[] = {
        { "centred, factor 2", 0, false, 0.0f, 0.0f, 0.3f },
        { "off the left edge, factor 4", 0, true, -1.8f, 0.3f, 1.1f },
        { "in a canvas with a margin, factor 2", 8, false, 0.9f, -0.6f, 2.0f },
        { "off the bottom in a margin, factor 4", 8, true, 0.2f, -0.95f, -0.7f },
    };
    // Digest i belongs to cases[i], so both lists must keep the same order. They pin the exact
    // pixels: a change in rounding, filtering or blending shows up here even when the picture
    // looks the same.
    const uint64_t expected[] = { 0xf2a468aba11217f8ull, 0x627cfd6330285186ull, 0x6883358215a46ff6ull,
                                  0x9acfdbb2be3d0c58ull };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        SetUpView(c.margin);
        ImageLayer* layer = AddImage(path);
        layer->SetShape(1.2f, 0.8f);
        layer->fTranslation.SetValue(0, QV_Vector3(c.x, c.y, 0.0f));
        layer->fRotationZ.SetValue(0, c.turn);
        layer->SetCurFrame(0);
        fSettings.fAntialias = true;
        fSettings.fExtraSmoothImages = c.extraSmooth;
        uint64_t digests[2] = {};
        for (int32_t pass = 0; pass < 2; ++pass) {
            // The second time over a spare image full of something else.
            fSpare.Free();
            // The first pass starts without spare pixels. The second finds an image of just the
            // size needed, which can be reused as it is, so old pixels not cleared would show
            // through.
            if (pass == 1) {
                const int32_t factor = c.extraSmooth ? 4 : 2;
                ASSERT_EQ(fSpare.Allocate(test::kDocWidth * factor, test::kDocHeight * factor, 32), 0);
                QV_PixelBuffer spare;
                fSpare.GetPixelBuffer(spare);
                FillImage(spare, rgb_color{ 90, 180, 30, 200 });
            }
            fFrame = std::make_unique<test::FilledImage>(test::kDocWidth, test::kDocHeight, 32);
            // An opaque background lets the half-transparent parts of the picture blend with
            // something, so the digest covers the compositing as well.
            FillImage(fFrame->buffer, rgb_color{ 20, 40, 60, 255 });
            fScratch = std::make_unique<test::FilledImage>(fCanvas->buffer.width, fCanvas->buffer.height, 32);
            fSettings.fMargin = fMargin;
            layer->RenderItem(&fDoc, fGraphics.get(), fFrame->buffer, fScratch->buffer, 0, &fSettings);
            digests[pass] = test::PixelDigest(fFrame->buffer);
        }
        EXPECT_EQ(digests[0], expected[i]) << std::hex << digests[0];
        EXPECT_EQ(digests[1], digests[0]);
    }
}

// Drawn as the render manager draws a layer into an image it tracks, the picture says where it
// landed: a small picture leaves a small box, supersampled or not.
TEST_F(ImageRenderTest, APictureSaysWhereItLandedInTheImageItDrawsInto)
{
    ImageLayer* layer = AddImage(PictureFile("red.png", 50, 50, ColorOf(255, 0, 0)));
    layer->SetShape(0.4f, 0.4f);
    layer->fTranslation.SetValue(0, QV_Vector3(0.5f, 0.2f, 0.0f));
    layer->SetCurFrame(0);
    for (const bool antialias : { false, true }) {
        SCOPED_TRACE(antialias);
        fSettings.fAntialias = antialias;
        fFrame = std::make_unique<test::FilledImage>(test::kDocWidth, test::kDocHeight, 32);
        fScratch = std::make_unique<test::FilledImage>(fCanvas->buffer.width, fCanvas->buffer.height, 32);
        // Bounds are recorded only in a fixed order: Start names the layer and the image,
        // BeginItem and EndItem enclose the drawing, and the box is asked for before Stop ends the
        // tracking.
        DrawingState& state = fGraphics->fDrawing;
        state.fLayerBounds.Start(layer, fFrame->buffer);
        state.BeginItem(layer);
        layer->RenderItem(&fDoc, fGraphics.get(), fFrame->buffer, fScratch->buffer, 0, &fSettings);
        state.EndItem();
        QV_Rect box;
        ASSERT_TRUE(state.fLayerBounds.Box(layer, fFrame->buffer, box));
        state.fLayerBounds.Stop();
        // The picture covers 20 x 20 pixels round (125, 40); the box holds it and little more.
        EXPECT_GE(box.left, 105);
        // The picture spans roughly 115 to 135 by 30 to 50, so the limits leave ten pixels of
        // slack on each side.
        EXPECT_LE(box.right, 145);
        EXPECT_GE(box.top, 20);
        EXPECT_LE(box.bottom, 60);
        // The box's edges are inclusive. Every pixel outside must be untouched, for a box too
        // small would let drawn pixels go unnoticed by whoever relies on it.
        for (int32_t y = 0; y < test::kDocHeight; ++y) {
            for (int32_t x = 0; x < test::kDocWidth; ++x) {
                if (x < box.left || x > box.right || y < box.top || y > box.bottom) {
                    ASSERT_EQ(FramePixel(x, y), 0u) << x << ", " << y;
                }
            }
        }
        // Makes sure something was drawn at all; an empty frame would pass the search above.
        EXPECT_EQ(FramePixel(125, 40), kRed);
    }
}
