// The image layer in the editing view: the picture as one quad or a bent grid, its texturing and
// fill mode, and the overlay with outline, origin and tracking points.
#include "lib_kavo/layers/image/imagelayer.h"

#include <cstdint>
#include <string>

#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/trackingpoint.h"
#include "tests/lib_kavo/layers/image/imagelayer_view_fixture.h"
#include "tests/lib_kavo/skeleton_fixtures.h"

#include <gtest/gtest.h>

namespace {

using test::ColorOf;

constexpr uint32_t kRed = 0xFFFF0000u;

class ImageDrawTest : public test::ImageViewTest {
protected:
    // A 50 x 50 picture: one unit square at the centre, pixels 75 .. 124 by 25 .. 74.
    ImageLayer* AddRedSquare(GroupLayer* parent = nullptr)
    {
        return AddImage(PictureFile("red.png", 50, 50, ColorOf(255, 0, 0)), parent);
    }

    // Whether any pixel of the rectangle (inclusive) is not transparent black.
    bool Touched(int32_t left, int32_t top, int32_t right, int32_t bottom) const
    {
        for (int32_t y = top; y <= bottom; ++y) {
            for (int32_t x = left; x <= right; ++x) {
                if (Pixel(x, y) != 0)
                    return true;
            }
        }
        return false;
    }
};

} // namespace

TEST_F(ImageDrawTest, AFlatPictureIsOneQuadTexturedAsTheQualityBitsAndTheQuickDrawFlagSay)
{
    // Left half opaque red, right half red at alpha 100: copying skips texels of alpha up to
    // 127, blending does not.
    QV_BaseImage halves;
    ASSERT_EQ(halves.Allocate(50, 50, 32), 0);
    QV_PixelBuffer pixels;
    halves.GetPixelBuffer(pixels);
    FillImage(pixels, ColorOf(255, 0, 0));
    FillImageRect(pixels, ColorOf(255, 0, 0, 100), 25, 0, 49, 49);
    ImageLayer* layer = AddImage(SaveImage("halves.png", halves));
    ASSERT_EQ(layer->PictureGridCells(&fDoc, *fGraphics, false), 0) << "one quad";

    struct Case {
        int32_t quality;
        int32_t editState;
        bool opaqueDrawn;
        bool translucentDrawn;
    };
    const Case cases[] = {
        {0x30, 0, true, true},   // blended
        {0x20, 0, true, true},   // blended
        {0x30, 1, true, false},  // quick draw: copied
        {0x10, 0, true, false},  // copied
        {0x0F, 0, false, false}, // neither picture bit: nothing
    };
    for (const Case& c : cases) {
        SetUpView(0);
        KavoGlobals::QualityFlags = c.quality | 0x2;
        DrawLayer(layer, 1, c.editState);
        const std::string label = "quality " + std::to_string(c.quality) + " edit state " + std::to_string(c.editState);
        EXPECT_EQ(Pixel(80, 50) == kRed, c.opaqueDrawn) << label;
        EXPECT_EQ(Pixel(120, 50) != 0, c.translucentDrawn) << label;
        if (c.opaqueDrawn) {
            EXPECT_EQ(Pixel(75, 25), kRed) << label << ": the quad's corner";
            EXPECT_EQ(Pixel(75, 74), kRed) << label;
            EXPECT_FALSE(Touched(0, 0, 74, 99)) << label << ": nothing left of the picture";
            EXPECT_FALSE(Touched(75, 0, 124, 24)) << label << ": nothing above it";
            EXPECT_FALSE(Touched(75, 75, 124, 99)) << label << ": nothing below it";
        }
    }

    // The layer's own transform places it.
    SetUpView(0);
    KavoGlobals::QualityFlags = 0x7FE;
    layer->fTranslation.SetValue(0, QV_Vector3(1.0f, 0.0f, 0.0f));
    layer->SetCurFrame(0);
    DrawLayer(layer, 0);
    EXPECT_EQ(Pixel(130, 50), kRed);
    EXPECT_EQ(Pixel(80, 50), 0u);
}

TEST_F(ImageDrawTest, WithMaskingOnTheFillModeFollowsTheMaskingModeAndGoesBackToPlainFilling)
{
    GroupLayer* masked = new GroupLayer;
    fDoc.AddLayer(masked);
    masked->fGroupMask = GROUP_MASK_SHOW_ALL;
    ImageLayer* layer = AddRedSquare(masked);
    GroupLayer* unmasked = new GroupLayer;
    fDoc.AddLayer(unmasked);
    ImageLayer* inPlainGroup = AddRedSquare(unmasked);

    struct Case {
        int32_t quality;
        int32_t masking;
        bool startSet;
        bool drawn;
        bool maskInside;
        bool maskOutside;
    };
    constexpr int32_t kMasks = 0x40 | 0x30 | 0x2;
    const Case cases[] = {
        {kMasks, MM_MASKED, true, true, true, true},
        {kMasks, MM_MASKED, false, false, false, false},
        {kMasks, 42, false, false, false, false}, // unknown modes mask like MM_MASKED
        {kMasks, MM_NOTMASKED, false, true, false, false},
        {kMasks, MM_ADD_MASK, false, true, true, false},
        {kMasks, MM_SUB_MASK, true, true, false, true},
        {kMasks, MM_ADD_MASK_INVIS, false, false, true, false},
        {kMasks, MM_SUB_MASK_INVIS, true, false, false, true},
        {kMasks, MM_CLEAR_ADD_MASK, true, true, true, false},
        {kMasks, MM_CLEAR_ADD_MASK_INVIS, true, false, true, false},
        {0x30 | 0x2, MM_ADD_MASK_INVIS, false, true, false, false}, // no masking bit: plain fill
        {0x40 | 0x2, MM_ADD_MASK, false, false, false, false},     // no picture bit: no mask left behind
    };
    for (const Case& c : cases) {
        SetUpView(0);
        fGraphics->PushMask(c.startSet);
        const uint8_t bit = fGraphics->fMaskBit;
        KavoGlobals::QualityFlags = c.quality;
        layer->SetMaskingMode(c.masking);
        DrawLayer(layer, 1);
        const std::string label = "masking " + std::to_string(c.masking) + " quality " + std::to_string(c.quality);
        EXPECT_EQ(Pixel(100, 50) == kRed, c.drawn) << label;
        EXPECT_EQ((fGraphics->fMask[50 * 200 + 100] & bit) != 0, c.maskInside) << label;
        EXPECT_EQ((fGraphics->fMask[5 * 200 + 5] & bit) != 0, c.maskOutside) << label;
    }

    // Inside a group without a group mask the group's own masking mode decides.
    SetUpView(0);
    fGraphics->PushMask(false);
    KavoGlobals::QualityFlags = kMasks;
    inPlainGroup->SetMaskingMode(MM_NOTMASKED);
    unmasked->SetMaskingMode(MM_ADD_MASK_INVIS);
    DrawLayer(inPlainGroup, 1);
    EXPECT_EQ(Pixel(100, 50), 0u);
    EXPECT_NE(fGraphics->fMask[50 * 200 + 100] & fGraphics->fMaskBit, 0);
}

TEST_F(ImageDrawTest, TheOverlayModesDrawTheOutlineAndModeTwoTheOriginAndTrackingPoints)
{
    ImageLayer* layer = AddRedSquare();
    fDoc.fSelLayer = layer;
    layer->SetOrigin(QV_Vector2(-1.0f, 0.0f));
    TrackingPoint* point = layer->AddTrackingPoint(QV_Vector2(25.0f, 25.0f), 0);
    ASSERT_NE(point, nullptr);
    point->fLastFrame = 5;

    // Mode 2 smooths its lines, so colours are checked by their mix rather than exactly.
    auto channels = [&](int32_t x, int32_t y, int32_t shift) { return (Pixel(x, y) >> shift) & 0xFFu; };
    DrawLayer(layer, 2);
    EXPECT_GT(channels(100, 25, 8), 128u) << "the top edge in the element colour, green";
    EXPECT_EQ(channels(100, 25, 16), 0u);
    EXPECT_NE(Pixel(75, 50), 0u) << "the left edge";
    EXPECT_EQ(Pixel(80, 30), 0u) << "no picture";
    // The origin marker, 0.1 units (5 pixels) to each side of (-1, 0) = pixel (50, 50).
    EXPECT_GT(channels(47, 50, 0), 128u) << "in the inactive colour, blue";
    EXPECT_EQ(Pixel(47, 50) & 0x00FFFF00u, 0u);
    // The point sits at the picture's centre; its radii are 8 and 16 picture pixels, the
    // same on screen. Between them lies the black disc at alpha 64.
    const uint32_t between = Pixel(100 + 9, 50 + 9);
    EXPECT_GT(between >> 24, 0u);
    EXPECT_LT(between >> 24, 128u);
    EXPECT_EQ(Pixel(100, 50 - 12) & 0x00FFFFFFu, 0u) << "the vertical line in black";
    EXPECT_GT(Pixel(100, 50 - 12) >> 24, 200u);
    bool pointColor = false;
    for (int32_t y = 45; y <= 55; ++y) {
        for (int32_t x = 113; x <= 118; ++x)
            pointColor = pointColor || (channels(x, y, 16) > 128 && channels(x, y, 8) < channels(x, y, 16) / 2);
    }
    EXPECT_TRUE(pointColor) << "the first point's circles are red";

    // A selected point crosses in the selection colour, magenta.
    point->fSelected = true;
    SetUpView(0);
    DrawLayer(layer, 2);
    EXPECT_GT(channels(100, 38, 16), 100u);
    EXPECT_EQ(channels(100, 38, 16), channels(100, 38, 0));
    EXPECT_EQ(channels(100, 38, 8), 0u);

    // Outside its frames the point is not drawn; the outline and origin still are.
    point->fLastFrame = -1;
    SetUpView(0);
    DrawLayer(layer, 2);
    EXPECT_EQ(Pixel(100 + 9, 50 + 9), 0u);
    EXPECT_NE(Pixel(100, 25), 0u);

    // Onion-skin modes draw only the outline.
    point->fLastFrame = 5;
    for (int32_t mode : {8, 9}) {
        SetUpView(0);
        DrawLayer(layer, mode);
        EXPECT_NE(Pixel(100, 25), 0u) << mode;
        EXPECT_EQ(Pixel(47, 50), 0u) << mode;
        EXPECT_EQ(Pixel(100 + 9, 50 + 9), 0u) << mode;
        EXPECT_EQ(Pixel(80, 30), 0u) << mode;
    }

    // Mode 9 draws only the current layer; a layer not selected for editing shows no overlay.
    ImageLayer other;
    SetUpView(0);
    DrawLayer(layer, 9, 0, &other);
    EXPECT_EQ(fCanvas->CountOthers(), 0);
    layer->qualityFlags &= ~0x2;
    fDoc.fSelLayer = nullptr;
    SetUpView(0);
    DrawLayer(layer, 2);
    EXPECT_EQ(fCanvas->CountOthers(), 0);
}

TEST_F(ImageDrawTest, BonesAndPerspectiveTurnThePictureIntoAGrid)
{
    BoneLayer* bones = new BoneLayer;
    fDoc.AddLayer(bones);
    ImageLayer* bent = AddRedSquare(bones);
    ImageLayer* flat = AddRedSquare();

    // With the layer's transform on the context, as drawing puts it there.
    auto cells = [&](ImageLayer* layer, bool rendering) {
        QV_Graphics::StateSaver saved(*fGraphics);
        QV_Matrix matrix;
        layer->GetLayerTransform(layer->LocalFrame(), matrix, &fDoc);
        fGraphics->ApplyMatrix(matrix);
        return layer->PictureGridCells(&fDoc, *fGraphics, rendering);
    };

    // A parent bone layer without bones leaves the picture unbent: one quad.
    EXPECT_FALSE(bent->IsWarped());
    EXPECT_EQ(cells(bent, false), 0);
    EXPECT_EQ(cells(bent, true), 20);

    test::MakeChain(bones->fSkeleton, 1);
    EXPECT_TRUE(bent->IsWarped());
    EXPECT_EQ(cells(bent, false), 20);
    EXPECT_EQ(cells(bent, true), 40);
    bent->SetLayerParentBone(-1);
    EXPECT_EQ(cells(bent, false), 0) << "bound to no bone: not warped";

    struct Case {
        bool allow3D;
        float rotationX;
        float rotationY;
        float rotationZ;
        int32_t editor;
        int32_t render;
    };
    const Case cases[] = {
        {false, 0.0f, 0.0f, 0.0f, 0, 20},
        {false, 0.0f, 0.5f, 0.0f, 0, 20}, // turned, but the document has no 3D
        {true, 0.0f, 0.0f, 0.0f, 0, 20},
        {true, 0.0f, 0.0f, 0.7f, 0, 20},  // turned in its plane: still flat
        {true, 0.0f, 0.5f, 0.0f, 20, 40},
        {true, 0.5f, 0.0f, 0.0f, 20, 40},
    };
    for (const Case& c : cases) {
        fDoc.SetAllow3D(c.allow3D);
        flat->fRotationX.SetValue(0, c.rotationX);
        flat->fRotationY.SetValue(0, c.rotationY);
        flat->fRotationZ.SetValue(0, c.rotationZ);
        flat->SetCurFrame(0);
        const std::string label = std::to_string(c.allow3D) + " " + std::to_string(c.rotationX) + " "
            + std::to_string(c.rotationY) + " " + std::to_string(c.rotationZ);
        EXPECT_EQ(cells(flat, false), c.editor) << label;
        EXPECT_EQ(cells(flat, true), c.render) << label;
    }
    // The grid still draws the whole picture.
    SetUpView(0);
    DrawLayer(flat, 1);
    EXPECT_GT(fCanvas->CountPixels(kRed), 1000);
}

TEST_F(ImageDrawTest, TheSkeletonBendsThePictureExceptAtFrameZeroWithoutABoneTool)
{
    BoneLayer* bones = new BoneLayer;
    fDoc.AddLayer(bones);
    ImageLayer* layer = AddRedSquare(bones);
    // One bone moved 0.4 units (20 pixels) right of its rest place carries every point along.
    test::MakeChain(bones->fSkeleton, 1);
    bones->fSkeleton.GetBone(0)->fPos = QV_Vector2(0.4f, 0.0f);
    bones->fSkeleton.UpdateBoneMatrix(-1);

    struct Case {
        int32_t frame;
        const char* tool;
        bool moved;
    };
    const Case cases[] = {
        {1, "", true},
        {0, "QV_SelectPoints", false},
        {0, "QV_ManipulateBones", true},
        {0, "QV_OffsetBone", true},
        {0, "QV_BoneStrength", true},
    };
    for (const Case& c : cases) {
        fDoc.fCurFrame = c.frame;
        fDoc.fCurrentTool = c.tool;
        EXPECT_EQ(layer->BoneSource(&fDoc) != nullptr, c.moved) << c.frame << " " << c.tool;
        SetUpView(0);
        DrawLayer(layer, 1);
        const std::string label = std::to_string(c.frame) + " " + c.tool;
        EXPECT_EQ(Pixel(80, 50) == kRed, !c.moved) << label;
        EXPECT_EQ(Pixel(140, 50), c.moved ? kRed : 0u) << label;
        EXPECT_EQ(Pixel(100, 50), kRed) << label;
    }
}
