// Layer images, their scans and the scratch buffer are worked only where layers drew: the box a
// compositing layer keeps, and whole frames rendered with the boxes against the same frames
// rendered with every layer reporting that it wrote everywhere.
#include "lib_kavo/draw/layerimagebounds.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "framework/graphics/images/pixelblend.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/draw/drawingstate.h"
#include "lib_kavo/render/rendermanager.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/draw/xgraphics.h"
#include "tests/lib_kavo/render/render_fixtures.h"
#include "tests/lib_kavo/vector_fixtures.h"

namespace {

// Checks that working only inside a layer image's written box changes no delivered pixel. One test
// drives the box bookkeeping directly through a drawing state, item by item. The frame tests build
// the same document twice, with ordinary layers and with layers that report the whole image,
// render each through its own manager and compare the frames byte by byte. The last test instead
// gives a used and a new manager equal documents, so that pixels left over from an unfinished job
// would show up as a difference.
bool SameBytes(const QV_PixelBuffer& a, const QV_PixelBuffer& b)
{
    // The sizes must match before the loops run, because they use the width and height of a to
    // index b as well.
    if (a.width != b.width || a.height != b.height)
        return false;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width * 4; ++x)
            if (a.Row(y)[x] != b.Row(y)[x])
                return false;
    return true;
}

TEST(LayerImageBounds, TheBoxGrowsOnlyByWhatTheTrackedLayerVouchedForAndAnUnvouchedItemMakesItWhole)
{
    MeshLayer layer, other;
    QV_BaseImage image, elsewhere;
    ASSERT_EQ(0, image.Allocate(20, 10, 32));
    ASSERT_EQ(0, elsewhere.Allocate(20, 10, 32));
    const QV_PixelBuffer pixels = BufferOf(image);
    DrawingState drawing;
    LayerImageBounds& bounds = drawing.fLayerBounds;
    QV_Rect box;

    // True with the whole image is the answer for an unknown extent. Edges are inclusive, so 20 x
    // 10 pixels end at (19, 9).
    EXPECT_TRUE(bounds.Box(&layer, pixels, box)) << "untracked: anywhere";
    EXPECT_EQ(box, QV_Rect(0, 0, 19, 9));

    bounds.Start(&layer, pixels);
    drawing.BeginItem(&layer);
    EXPECT_FALSE(drawing.Vouch(&other)) << "only the layer whose item runs vouches";
    EXPECT_TRUE(drawing.Vouch(&layer));
    // The left edge -5 is raised to 0, which gives (0, 2, 3, 4). The next two calls name another
    // layer and another image, so neither may widen the box.
    bounds.Add(&layer, pixels, QV_Rect(-5, 2, 3, 4));
    bounds.Add(&other, pixels, QV_Rect(10, 0, 12, 1));
    bounds.Add(&layer, BufferOf(elsewhere), QV_Rect(15, 8, 16, 9));
    drawing.EndItem();
    ASSERT_TRUE(bounds.Box(&layer, pixels, box));
    EXPECT_EQ(box, QV_Rect(0, 2, 3, 4)) << "cut to the image; other layers and images unheard";
    EXPECT_TRUE(bounds.Box(&other, pixels, box));
    EXPECT_EQ(box, QV_Rect(0, 0, 19, 9));

    // This item ends without a vouch, so the narrow box from the item before is given up for the
    // whole image.
    drawing.BeginItem(&layer);
    drawing.EndItem();
    ASSERT_TRUE(bounds.Box(&layer, pixels, box));
    EXPECT_EQ(box, QV_Rect(0, 0, 19, 9)) << "an item nobody vouched for may have written anywhere";

    // A false result from Box means that the image holds no pixels at all, the opposite of the
    // whole rectangle returned when the extent is unknown.
    bounds.SetBox(&layer, pixels, false, QV_Rect());
    EXPECT_FALSE(bounds.Box(&layer, pixels, box)) << "the effects left nothing";
    bounds.Start(&layer, pixels);
    EXPECT_FALSE(bounds.Box(&layer, pixels, box)) << "a new layer image holds nothing";
    bounds.Stop();
    EXPECT_TRUE(bounds.Box(&layer, pixels, box));
}

// As every layer was rendered before it kept boxes: each item writes everywhere, so images are
// scanned, combined and cleared whole, and the scratch buffer is cleared whole at each item.
class EverywhereLayer : public MeshLayer {
public:
    void RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels, const QV_PixelBuffer& scratch,
                    int32_t item, RenderSettings* settings) override
    {
        // Forgetting the scratch box before the base class draws makes its clear cover the whole
        // buffer. The second call, after drawing, drops what this item reported, so the next pass
        // cannot narrow its clear either.
        graphics->fDrawing.fScratchBounds.Forget();
        MeshLayer::RenderItem(doc, graphics, pixels, scratch, item, settings);
        // Added after the base class has made its own report, so the box ends up whole whatever
        // that was. The edges are inclusive, hence the -1.
        graphics->fDrawing.fLayerBounds.Add(this, pixels, QV_Rect(0, 0, pixels.width - 1, pixels.height - 1));
        graphics->fDrawing.fScratchBounds.Forget();
    }
};

// Each entry becomes a layer of its own, so opacity, shadow, blur and movement act on that square
// alone.
struct SquareSpec {
    float x, y, side;
    rgb_color fill;
    float alpha;    // the layer's opacity
    bool shadow;
    float blur;     // the layer's blur, in frame heights
    float moveX;    // how far the square has moved at frame 2
};

// A 64 x 48 document of translucent, shadowed and blurred squares, rendered by one manager at
// frames 1 and 2, both kept.
class TrackedFrames : public ::testing::Test {
protected:
    void SetUp() override { BuildAlphaTables(); }

    // Both kinds of document go through this one function, so the layer class is the only
    // difference between them.
    void Build(KavoDoc& doc, const std::vector<SquareSpec>& squares, bool everywhere)
    {
        doc.SetShape(64, 48);
        doc.fBackColor = rgb_color{30, 60, 90, 255};
        for (const SquareSpec& spec : squares) {
            // The layer is handed to the document at the end of the loop and is not deleted here.
            MeshLayer* layer = everywhere ? new EverywhereLayer : new MeshLayer;
            K_Shape* shape = test::ShapeOver(layer->fMesh, test::Square(layer->fMesh, spec.x, spec.y, spec.side), true);
            shape->fHasOutline = false;
            shape->fMyStyle.fDefineFillCol = true;
            shape->fMyStyle.fFillCol.SetValue(0, spec.fill);
            layer->fAlpha.SetValue(0, spec.alpha);
            // Only this switch follows the spec. The shadow's offset and blur are set on every
            // layer, with or without a shadow.
            layer->fLayerShadow.SetValue(0, spec.shadow);
            layer->fShadowOffset.SetValue(0, 0.3f);
            layer->fShadowBlur.SetValue(0, 0.1f);
            layer->fBlur.SetValue(0, spec.blur);
            // Keys at frames 1 and 2 put the square in two places in the two rendered frames, so a
            // box carried over from the first would not fit the second.
            layer->fTranslation.SetValue(1, QV_Vector3(0.0f, 0.0f, 0.0f));
            layer->fTranslation.SetValue(2, QV_Vector3(spec.moveX, 0.0f, 0.0f));
            doc.AddLayer(layer);
        }
    }

    // The frames 1 and 2 the manager delivers.
    void Render(KavoDoc& doc, KavoRenderMgr& manager, QV_BaseImage frames[2])
    {
        // One manager renders both frames in order, so its images carry state from frame 1 into
        // frame 2. Frame 1 goes to index 0.
        for (int32_t frame = 1; frame <= 2; ++frame)
            test::RenderEffectsFrame(doc, manager, frames[frame - 1], 64, 48, frame);
    }

    void ExpectSameAsEverywhere(const std::vector<SquareSpec>& squares, const char* what)
    {
        KavoDoc tracked, reference;
        Build(tracked, squares, false);
        Build(reference, squares, true);
        // Separate managers keep the working images of the two renderings apart.
        KavoRenderMgr trackedManager, referenceManager;
        QV_BaseImage trackedFrames[2], referenceFrames[2];
        Render(tracked, trackedManager, trackedFrames);
        Render(reference, referenceManager, referenceFrames);
        for (int32_t i = 0; i < 2; ++i)
            EXPECT_TRUE(SameBytes(BufferOf(trackedFrames[i]), BufferOf(referenceFrames[i])))
                << what << ", frame " << i + 1;
    }
};

TEST_F(TrackedFrames, FramesComeOutByteForByteAsWhenEveryLayerWasScannedWhole)
{
    // Green has a fill alpha of 160, so it is translucent even in a layer of opacity 1.
    const rgb_color orange = {240, 140, 20, 255}, blue = {20, 60, 220, 255}, green = {40, 200, 80, 160};
    struct Case {
        const char* what;
        std::vector<SquareSpec> squares;
    };
    // The cases cover a box cut by the frame's edge, boxes widened by shadow or blur, a square at
    // (40, 40) that misses the canvas, and several layers that follow one another through the same
    // buffers.
    const std::vector<Case> cases = {
        {"a translucent square over the frame's corner and the margin",
         {{1.1f, 0.7f, 0.6f, orange, 0.5f, false, 0.0f, 0.2f}}},
        {"a shadow that grows the box beyond what was drawn",
         {{-0.4f, -0.3f, 0.5f, blue, 1.0f, true, 0.0f, -0.3f}}},
        {"a blur that grows the box, over the frame's edge",
         {{-1.5f, -0.2f, 0.4f, green, 0.6f, false, 0.2f, 0.5f}}},
        {"a layer that draws nothing on the canvas, with a shadow",
         {{40.0f, 40.0f, 0.5f, orange, 0.5f, true, 0.0f, 0.0f}}},
        {"a shadowed layer leaving the scratch buffer full, then smaller translucent ones that move",
         {{-1.2f, -0.9f, 1.6f, blue, 0.7f, true, 0.02f, 0.1f},
          {0.2f, 0.1f, 0.3f, orange, 0.5f, false, 0.0f, -0.8f},
          {-0.1f, -0.6f, 0.2f, green, 1.0f, false, 0.0f, 0.9f},
          {0.6f, -0.4f, 0.3f, green, 0.4f, false, 0.0f, -1.2f}}},
    };
    for (const Case& c : cases)
        ExpectSameAsEverywhere(c.squares, c.what);
}

// A job dropped in the middle of a compositing layer leaves that layer's pixels in the work
// image; the next job's layers must not carry them into their frames.
TEST_F(TrackedFrames, PixelsAJobDroppedMidLayerLeftInTheWorkImageNeverReachALaterFrame)
{
    const rgb_color orange = {240, 140, 20, 255};
    KavoDoc dropped;
    Build(dropped, {{-0.6f, -0.6f, 1.2f, orange, 0.5f, false, 0.0f, 0.0f}}, false);
    K_Mesh& mesh = static_cast<MeshLayer*>(dropped.LayerByDepth(0))->fMesh;
    // A second shape leaves the layer with work to do after the first square, so that one
    // RenderFrame call stops in the middle of it.
    K_Shape* second = test::ShapeOver(mesh, test::Square(mesh, 0.0f, 0.0f, 0.2f), true);
    second->fMyStyle.fDefineFillCol = true;
    second->fMyStyle.fFillCol.SetValue(0, orange);

    // Two corners of one layer, whose box spans the middle where the dropped square lies.
    const rgb_color blue = {20, 60, 220, 255};
    const std::vector<SquareSpec> later = {{-0.9f, -0.9f, 0.3f, blue, 0.5f, false, 0.0f, 0.0f}};
    KavoDoc tracked, fresh;
    // The two documents are built alike, so any difference between their frames must come from the
    // manager.
    for (KavoDoc* doc : {&tracked, &fresh}) {
        Build(*doc, later, false);
        K_Mesh& corners = static_cast<MeshLayer*>(doc->LayerByDepth(0))->fMesh;
        K_Shape* corner = test::ShapeOver(corners, test::Square(corners, 0.6f, 0.6f, 0.3f), true);
        corner->fMyStyle.fDefineFillCol = true;
        corner->fMyStyle.fFillCol.SetValue(0, blue);
    }

    KavoRenderMgr manager, freshManager;
    QV_BaseImage target;
    ASSERT_EQ(0, target.Allocate(64, 48, 32));
    RenderSettings settings;
    settings.Reset();
    settings.fDocument = &dropped;
    settings.fTarget = &target;
    settings.fLayerEffects = true;
    // Equal start and end make this a job of one frame.
    settings.fStartFrame = settings.fEndFrame = 1;
    manager.SetSettings(&settings);
    // RenderFrame is called just once and the job is never carried on, which leaves it dropped
    // when the next render begins.
    ASSERT_TRUE(manager.RenderFrame()) << "the first square is drawn into the work image";

    QV_BaseImage frames[2], freshFrames[2];
    // The same manager goes straight on to the new document, with nothing in between to clean its
    // work image.
    Render(tracked, manager, frames);
    Render(fresh, freshManager, freshFrames);
    EXPECT_TRUE(SameBytes(BufferOf(frames[0]), BufferOf(freshFrames[0])));
    EXPECT_TRUE(SameBytes(BufferOf(frames[1]), BufferOf(freshFrames[1])));
}

} // namespace
