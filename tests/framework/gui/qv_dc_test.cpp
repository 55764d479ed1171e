// QV_DC and the layers' copies into the window: the clip region leaves out the layers above,
// self-painting views and excluded rectangles, and the window shows only what changed.
#include "tests/framework/gui/viewtestsupport.h"

#include "framework/graphics/images/qv_platformimage.h"
#include "framework/gui/qv_dc.h"
#include "platform/windows/platform_window.h"

#include <memory>

using namespace windowtest;
using namespace viewtest;

namespace {

// Fixture for tests that compare a layer's back image with the window's client image. Filling a
// layer changes its back image only; the client image follows when the layer is invalidated or its
// image is blitted through a DC. The tests therefore recolour the bottom layer, copy it in one
// particular way, and read red as "not copied", green as "copied" and blue as "covered by the top
// layer".
class LayerCopies : public WindowTest {
protected:
    // Red bottom layer over the whole client area and a blue one above it at (50, 40, 99, 89).
    void SetUpRedAndBlue()
    {
        fWindow = MakeWindow();
        // Rectangles include their right and bottom edges, so this one is 200 pixels wide and 150
        // high.
        fBottom = PlacedLayer(QV_Rect(0, 0, 199, 149));
        Fill(fBottom, kRed);
        fWindow->AddLayer(fBottom);
        fTop = PlacedLayer(QV_Rect(50, 40, 99, 89));
        Fill(fTop, kBlue);
        // Layers added later lie above earlier ones, so the blue layer has to be added second.
        fWindow->AddLayer(fTop);
    }

    // Reads the client image in memory, not what the native window displays; that takes a Present
    // first, as in the last test.
    uint32_t Client(int32_t x, int32_t y) const { return PixelAt(fWindow->ClientImage(), x, y); }

    Log fViews;
    QV_Wnd* fWindow = nullptr;
    QV_Layer* fBottom = nullptr;
    QV_Layer* fTop = nullptr;
};

} // namespace

TEST_F(LayerCopies, RedrawingTheBottomLayerNeverPaintsOverTheOneAbove)
{
    SetUpRedAndBlue();
    EXPECT_EQ(Client(60, 50), Packed(kBlue));
    Fill(fBottom, kGreen);
    fBottom->InvalidateAll();
    EXPECT_EQ(Client(60, 50), Packed(kBlue));
    EXPECT_EQ(Client(50, 40), Packed(kBlue));
    EXPECT_EQ(Client(99, 89), Packed(kBlue));
    // The blue frame ends at both its edges inclusively: (50, 40) and (99, 89) stay blue, while x
    // = 49, x = 100 and y = 90 are the first pixels outside and take the new colour.
    EXPECT_EQ(Client(49, 40), Packed(kGreen));
    EXPECT_EQ(Client(100, 89), Packed(kGreen));
    EXPECT_EQ(Client(60, 90), Packed(kGreen));

    // A part of the rectangle only: the rest keeps its old pixels.
    Fill(fBottom, kRed);
    fBottom->InvalidateRect(0, 0, 9, 9);
    EXPECT_EQ(Client(9, 9), Packed(kRed));
    EXPECT_EQ(Client(10, 10), Packed(kGreen));
}

TEST_F(LayerCopies, ASelfPaintingViewIsLeftOutWhenItsLayerCopies)
{
    SetUpRedAndBlue();
    ProbeView* canvas = new ProbeView(&fViews, "canvas", QV_Rect(100, 100, 149, 139));
    // Set before the view joins the layer. The red expected in its place is left from the copy
    // made while the layers were set up, since nothing here paints the canvas.
    canvas->fPaintsItself = true;
    ProbeView* plain = new ProbeView(&fViews, "plain", QV_Rect(150, 100, 179, 139));
    fBottom->AddView(canvas);
    fBottom->AddView(plain);
    Fill(fBottom, kGreen);
    fBottom->InvalidateAll();
    EXPECT_EQ(Client(100, 100), Packed(kRed)) << "the canvas shows what it drew itself";
    EXPECT_EQ(Client(149, 139), Packed(kRed));
    // The plain view starts in the column right after the canvas, so this also checks that the
    // hole ends exactly at x = 149.
    EXPECT_EQ(Client(150, 100), Packed(kGreen));
    EXPECT_EQ(Client(99, 100), Packed(kGreen));
}

TEST_F(LayerCopies, SetClipRectStillLeavesOutTheLayersAbove)
{
    SetUpRedAndBlue();
    std::unique_ptr<QV_DC> dc(fWindow->CreateDC(fBottom));
    ASSERT_NE(dc, nullptr);
    // The clip rectangle narrows the region the DC already has instead of replacing it; otherwise
    // the blue layer, which lies wholly inside this rectangle, would be painted over.
    dc->SetClipRect(30, 30, 119, 109);
    Fill(fBottom, kGreen);
    // The whole back image is blitted at the origin, so the DC's region alone decides which pixels
    // arrive.
    fBottom->BackImage().Blit(dc.get(), 0, 0);
    EXPECT_EQ(Client(30, 30), Packed(kGreen));
    EXPECT_EQ(Client(119, 109), Packed(kGreen));
    EXPECT_EQ(Client(29, 30), Packed(kRed)) << "outside the clip rectangle";
    EXPECT_EQ(Client(120, 109), Packed(kRed));
    EXPECT_EQ(Client(60, 50), Packed(kBlue)) << "the higher layer stays";
    // What is left is the rectangle with the blue frame cut out.
    int64_t area = 0;
    // How the region is split into rectangles is left open. Summing areas gives the right total
    // only when the pieces do not overlap, so an overlap would show up as a sum that is too large.
    for (int32_t i = 0; i < dc->CountClipRects(); ++i) {
        const QV_Rect rect = dc->ClipRectAt(i);
        area += int64_t(rect.right - rect.left + 1) * (rect.bottom - rect.top + 1);
    }
    // The clip rectangle is 119 - 30 + 1 = 90 wide and 109 - 30 + 1 = 80 high, the blue frame 50
    // by 50, which leaves 7200 - 2500 = 4700 pixels.
    EXPECT_EQ(area, 90 * 80 - 50 * 50);

    // The top layer's own DC has no layer above it.
    std::unique_ptr<QV_DC> topDC(fWindow->CreateDC(fTop));
    ASSERT_EQ(topDC->CountClipRects(), 1);
    EXPECT_EQ(topDC->ClipRectAt(0), QV_Rect(50, 40, 99, 89));
    // Without a layer, every layer lies above.
    std::unique_ptr<QV_DC> clientDC(fWindow->CreateDC(nullptr));
    EXPECT_EQ(clientDC->CountClipRects(), 0) << "the bottom layer covers the whole client area";
}

TEST_F(LayerCopies, ExcludeRectKeepsItsPixels)
{
    SetUpRedAndBlue();
    std::unique_ptr<QV_DC> dc(fWindow->CreateDC(fBottom));
    dc->ExcludeRect(10, 10, 19, 19);
    // Overlaps the first hole in columns 15 to 19 and rows 10 to 14, so the second cut meets a
    // region that is already in pieces.
    dc->ExcludeRect(15, 5, 24, 14);
    Fill(fBottom, kGreen);
    fBottom->BackImage().Blit(dc.get(), 0, 0);
    EXPECT_EQ(Client(10, 10), Packed(kRed));
    EXPECT_EQ(Client(19, 19), Packed(kRed));
    EXPECT_EQ(Client(24, 5), Packed(kRed));
    EXPECT_EQ(Client(9, 10), Packed(kGreen));
    // (20, 19) lies right of the first hole and below the second. It would stay red if the two
    // were merged into one bounding rectangle.
    EXPECT_EQ(Client(20, 19), Packed(kGreen));
    EXPECT_EQ(Client(25, 5), Packed(kGreen));
    EXPECT_EQ(Client(60, 50), Packed(kBlue));
}

TEST_F(LayerCopies, ARegionCutIntoManyPiecesStaysExact)
{
    // A grid of holes cuts the region into far more rectangles than it keeps inline.
    SetUpRedAndBlue();
    std::unique_ptr<QV_DC> dc(fWindow->CreateDC(fBottom));
    // 15 rows of 20 holes, each 5 by 5 pixels at the upper left of a 10 by 10 cell, make 300 cuts.
    for (int32_t y = 0; y < 150; y += 10) {
        for (int32_t x = 0; x < 200; x += 10)
            dc->ExcludeRect(x, y, x + 4, y + 4);
    }
    EXPECT_GT(dc->CountClipRects(), 64);
    Fill(fBottom, kGreen);
    fBottom->BackImage().Blit(dc.get(), 0, 0);
    for (int32_t y = 0; y < 150; ++y) {
        for (int32_t x = 0; x < 200; ++x) {
            const bool hole = x % 10 < 5 && y % 10 < 5;
            const bool blue = x >= 50 && x <= 99 && y >= 40 && y <= 89;
            // Blue is tested first because the top layer also covers holes: (50, 40) is in a hole
            // and under the blue frame, and must be blue. (3, 12) is only in a hole, since 3 and
            // 12 % 10 = 2 are both below 5, so it stays red.
            const uint32_t expected = blue ? Packed(kBlue) : hole ? Packed(kRed) : Packed(kGreen);
            ASSERT_EQ(Client(x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(LayerCopies, AnImageWithoutPixelsDrawsNothingAndOneHalfOutsideIsCut)
{
    SetUpRedAndBlue();
    std::unique_ptr<QV_DC> dc(fWindow->CreateDC(fBottom));
    // Never allocated, so Blit has no pixels to copy and must leave the client image alone.
    QV_PlatformImage empty;
    empty.Blit(dc.get(), 0, 0);
    EXPECT_EQ(Client(0, 0), Packed(kRed));
    QV_PlatformImage green;
    ASSERT_EQ(green.Allocate(10, 10, 32), 0);
    QV_PixelBuffer pixels;
    green.GetPixelBuffer(pixels);
    FillImage(pixels, kGreen);
    // A null DC is accepted as well, and the call does nothing.
    green.Blit(nullptr, 0, 0);
    // Placed partly outside the client area: only what lands inside is copied.
    green.Blit(dc.get(), -5, 145);
    // With the image at (-5, 145), its columns 5 to 9 land on x = 0 to 4 and its rows 0 to 4 on y
    // = 145 to 149. The other columns and rows fall outside the client area.
    EXPECT_EQ(Client(0, 145), Packed(kGreen));
    EXPECT_EQ(Client(4, 149), Packed(kGreen));
    EXPECT_EQ(Client(5, 145), Packed(kRed));
}

TEST_F(LayerCopies, AViewCopiesOnlyItsOwnRectangleToTheWindow)
{
    SetUpRedAndBlue();
    ProbeView* panel = new ProbeView(&fViews, "panel", QV_Rect(100, 100, 149, 139));
    ProbeView* view = new ProbeView(&fViews, "view", QV_Rect(10, 10, 19, 19));
    fBottom->AddView(panel);
    panel->AddChild(view);
    Fill(fBottom, kGreen);
    // The view's rectangle is relative to the panel, so it covers (110, 110) to (119, 119) in the
    // window: the panel's corner at 100 plus the view's own 10 to 19.
    view->Invalidate();
    EXPECT_EQ(Client(110, 110), Packed(kGreen));
    EXPECT_EQ(Client(119, 119), Packed(kGreen));
    EXPECT_EQ(Client(109, 110), Packed(kRed));
    EXPECT_EQ(Client(120, 119), Packed(kRed));
    // Relative to the view's corner at (110, 110) this means (100, 100) to (109, 109). The
    // rectangle is not cut to the view, so part of the panel is copied.
    view->InvalidateRect(QV_Rect(-10, -10, -1, -1));
    EXPECT_EQ(Client(100, 100), Packed(kGreen)) << "view coordinates, outside the view itself";
    EXPECT_EQ(Client(99, 100), Packed(kRed));
    // A view in no layer copies nothing.
    ProbeView loose(&fViews, "loose", QV_Rect(0, 0, 9, 9));
    loose.Invalidate();
    // The bottom layer's back image is green by now, so a copy made by mistake would turn this
    // pixel green.
    EXPECT_EQ(Client(0, 0), Packed(kRed));
}

TEST_F(LayerCopies, TheWindowShowsWhatTheCopiesChanged)
{
    SetUpRedAndBlue();
    // Brings the starting colours to the native window, so the second Present has an older picture
    // to update.
    fWindow->Present();
    uint32_t shown = 0;
    ASSERT_TRUE(Platform::ShownPixel(fWindow->NativeHandle(), 60, 50, &shown));
    EXPECT_EQ(shown, Packed(kBlue));
    Fill(fBottom, kGreen);
    // Two rectangles far apart are changed before a single Present, which must show both of them;
    // the loop checks opposite corners of each.
    fBottom->InvalidateRect(0, 0, 9, 9);
    fBottom->InvalidateRect(150, 100, 159, 109);
    fWindow->Present();
    for (const QV_Point& point : { QV_Point(0, 0), QV_Point(9, 9), QV_Point(150, 100), QV_Point(159, 109) }) {
        ASSERT_TRUE(Platform::ShownPixel(fWindow->NativeHandle(), point.x, point.y, &shown));
        EXPECT_EQ(shown, Packed(kGreen)) << point.x << "," << point.y;
    }
    ASSERT_TRUE(Platform::ShownPixel(fWindow->NativeHandle(), 10, 10, &shown));
    EXPECT_EQ(shown, Packed(kRed));
}
