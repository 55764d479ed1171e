// The bone layer's editing view: which pose the skeleton shows, the colours of its bones, the
// limit lines, the regions and physics shapes, which bones are hidden, and the overlay pass.
// The canvas is 40 x 30 pixels with the world origin at its centre, 15 pixels to the unit.
#include "lib_kavo/layers/bone/bonelayer.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/values/qv_vector3.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/geometry/k_bone.h"
#include "tests/lib_kavo/layers/kavolayer_render_fixture.h"
#include "tests/lib_kavo/skeleton_fixtures.h"

namespace {

using test::kUp;
using test::PlaceBone;

// The first three are pure primaries that SetUp installs as the global colours, so a drawn pixel
// tells which one was used. kParentBlue is not installed anywhere: the layer has to produce it by
// itself.
const rgb_color kSelected = {255, 0, 0, 255};
const rgb_color kElement = {0, 255, 0, 255};
const rgb_color kInactive = {0, 0, 255, 255};
const rgb_color kParentBlue = {102, 152, 203, 255};

// Records the mode it is drawn with, and the mask level it is drawn under.
class DrawProbe : public KavoLayer {
public:
    explicit DrawProbe(int32_t type = LT_UNKNOWN) : fType(type) {}
    int32_t LayerType() const override { return fType; }
    void Draw(KavoDoc*, XGraphics* graphics, const QV_PixelBuffer&, int32_t* drawMode, KavoLayer*, int32_t*,
              RenderSettings*) override
    {
        // One entry is added per call, so an empty list means the probe was not drawn. The probe
        // leaves *drawMode alone, so any change of mode between children comes from the layer that
        // draws them.
        fModes.push_back(*drawMode);
        // Kept because the level is back at its old value once the parent's Draw returns, and a
        // test could no longer see it.
        fMaskLevel = graphics->fMaskLevel;
    }
    int32_t fType;
    std::vector<int32_t> fModes;
    int32_t fMaskLevel = -1;
};

// Gives each test a document with one bone layer in it. The colours and flags it needs are globals
// shared by the whole test program, so they are saved first and put back afterwards.
class BoneLayerDraw : public test::LayerRenderTest {
protected:
    void SetUp() override
    {
        LayerRenderTest::SetUp();
        // The order matters: TearDown restores these by index.
        fSaved = {KavoGlobals::SelCol, KavoGlobals::ElemCol, KavoGlobals::InacCol};
        fSavedFlags = KavoGlobals::QualityFlags;
        fSavedHide = KavoGlobals::HideControlledBones;
        KavoGlobals::SelCol = kSelected;
        KavoGlobals::ElemCol = kElement;
        KavoGlobals::InacCol = kInactive;
        // The show-bones bit of the view. The layer has a bit of the same value in its own
        // qualityFlags, and with either one off the overlay shows no bones.
        KavoGlobals::QualityFlags |= 0x2;
        KavoGlobals::HideControlledBones = false;
        fLayer = new BoneLayer;
        fDoc.AddLayer(fLayer);
    }
    void TearDown() override
    {
        KavoGlobals::SelCol = fSaved[0];
        KavoGlobals::ElemCol = fSaved[1];
        KavoGlobals::InacCol = fSaved[2];
        KavoGlobals::QualityFlags = fSavedFlags;
        KavoGlobals::HideControlledBones = fSavedHide;
    }

    // Clears to alpha 0, so that an alpha of 0 at a point later means that nothing was drawn
    // there.
    void Clear() { FillImage(Buffer(fCanvas), rgb_color{0, 0, 0, 0}); }
    void AtFrame(int32_t frame, const char* tool = "")
    {
        // The document and the layer each hold a current frame, and both are set so that they
        // agree. The tool defaults to none, so a tool from an earlier case doesn't linger.
        fDoc.fCurFrame = frame;
        fDoc.fCurrentTool.Set(tool);
        fLayer->SetCurFrame(frame);
    }
    // The pass in which the bone layer (or the layer given) is the current layer.
    int32_t DrawOverlay(KavoLayer* current = nullptr, int32_t mode = 2)
    {
        int32_t editState = 0;
        // Draw takes the mode by pointer and may change it. The final value is returned so that
        // tests can check whether it moved on.
        fLayer->Draw(&fDoc, &fGraphics, Buffer(fScratch), &mode, current ? current : fLayer, &editState, nullptr);
        return mode;
    }
    // The most opaque pixel of the box around the world point, whose sides are 2 * reach + 1.
    rgb_color Strongest(float x, float y, int32_t reach = 1) const
    {
        // World y points up and rows run down, hence the subtraction. The cast cuts toward zero:
        // (0.5, -0.5) gives 20 + 7 = 27 and 15 + 7 = 22.
        const int32_t cx = 20 + static_cast<int32_t>(x * 15.0f), cy = 15 - static_cast<int32_t>(y * 15.0f);
        rgb_color best = {0, 0, 0, 0};
        // The box is clipped to the canvas, so points near an edge are searched over fewer pixels
        // rather than read out of range.
        for (int32_t py = std::max(0, cy - reach); py <= std::min(29, cy + reach); ++py) {
            for (int32_t px = std::max(0, cx - reach); px <= std::min(39, cx + reach); ++px) {
                const rgb_color pixel = PixelOf(fCanvas, px, py);
                if (pixel.a > best.a)
                    best = pixel;
            }
        }
        return best;
    }
    // A line pixel of the colour: mostly opaque, with its colour's proportions.
    static bool LineOf(const rgb_color& pixel, const rgb_color& color)
    {
        if (pixel.a < 128)
            return false;
        // Scales by the largest channel instead of comparing values directly, so a line pixel
        // dimmed by smoothing still matches. The products avoid a division: for kParentBlue and a
        // pixel of (51, 76, 101), red gives 102 * 101 = 10302 against 51 * 203 = 10353, well
        // within 12 * 203 = 2436. In effect each channel may be off by 12 levels.
        const int32_t most = std::max({color.r, color.g, color.b});
        const int32_t seen = std::max({pixel.r, pixel.g, pixel.b});
        auto near = [&](int32_t expected, int32_t actual) {
            return std::abs(expected * seen - actual * most) <= 12 * most;
        };
        // seen > 0 rejects black, for which both products would be 0 and any colour would match.
        return seen > 0 && near(color.r, pixel.r) && near(color.g, pixel.g) && near(color.b, pixel.b);
    }

    BoneLayer* fLayer = nullptr;
    std::vector<rgb_color> fSaved;
    int32_t fSavedFlags = 0;
    bool fSavedHide = false;
};

TEST_F(BoneLayerDraw, AtFrameZeroTheSkeletonShowsItsRestPoseUnlessABoneToolIsInUse)
{
    // The offset moves the bone up by 0.6 in its moved pose only.
    K_Bone* bone = PlaceBone(fLayer->fSkeleton, -1, QV_Vector2(0, 0), 0.0f);
    bone->fOffset = QV_Vector2(0.0f, 0.6f);
    struct Case {
        const char* tool;
        int32_t frame;
        int32_t timingOffset;
        bool moved;
    };
    // The last case has the document at frame 0 but a timing offset of 3, and still shows the
    // moved pose. The document's frame alone therefore doesn't decide it.
    const Case cases[] = {
        {"", 0, 0, false},
        {"QV_BindLayer", 0, 0, false},
        {"QV_BoneStrength", 0, 0, true},
        {"QV_ManipulateBones", 0, 0, true},
        {"QV_OffsetBone", 0, 0, true},
        {"", 1, 0, true},
        {"", 0, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " at frame " + std::to_string(c.frame));
        fLayer->SetTimingOffset(c.timingOffset);
        AtFrame(c.frame, c.tool);
        Clear();
        DrawOverlay();
        // Both places are checked, so a case fails if the skeleton is missing or drawn in both
        // poses. They are 9 rows apart, too far for the two search boxes to overlap.
        EXPECT_EQ(LineOf(Strongest(0.5f, 0.6f), kElement), c.moved);
        EXPECT_EQ(LineOf(Strongest(0.5f, 0.0f), kElement), !c.moved);
    }
}

TEST_F(BoneLayerDraw, AtFrameZeroTheBonesGoBackToTheirChannelsExceptForTheToolsThatPoseThem)
{
    K_Bone* bone = PlaceBone(fLayer->fSkeleton, -1, QV_Vector2(0, 0), 0.0f);
    struct Case {
        const char* tool;
        int32_t frame;
        bool reset;
    };
    // This set of tools is not the one that picks the moved pose above. QV_OffsetBone shows the
    // moved pose yet resets the bones, while QV_ManipulateBones and QV_BoneStrength show it and
    // keep them.
    const Case cases[] = {
        {"", 0, true}, {"QV_OffsetBone", 0, true}, {"QV_BindLayer", 0, true},
        {"QV_ManipulateBones", 0, false}, {"QV_BoneStrength", 0, false}, {"", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " at frame " + std::to_string(c.frame));
        AtFrame(c.frame, c.tool);
        // Writes the current values directly, past the channels, as a drag in progress would. A
        // reset replaces them with the channels' values, which are 0 for this bone; otherwise they
        // must survive the draw.
        bone->fAngle = 1.0f;
        bone->fPos = QV_Vector2(0.25f, 0.0f);
        DrawOverlay();
        EXPECT_FLOAT_EQ(bone->fAngle, c.reset ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(bone->fPos.x, c.reset ? 0.0f : 0.25f);
    }
}

// Bone 0 points right from the origin; bone 1, its child, up from its tip; bone 2 down from the
// origin. The colour of bone 0 is read halfway along it.
TEST_F(BoneLayerDraw, EachBoneIsDrawnInTheColourOfItsState)
{
    struct Case {
        const char* what;
        void (*prepare)(K_Skeleton&);
        bool active;
        rgb_color color;
    };
    // The combined cases fix the priority: an inactive skeleton overrides selection, and selection
    // overrides a lock. The parent colour needs exactly one selected bone, so selecting bones 1
    // and 2 together leaves bone 0 in the plain colour.
    const Case cases[] = {
        {"free", [](K_Skeleton&) {}, true, kElement},
        {"selected", [](K_Skeleton& s) { s.GetBone(0)->fSelected = true; }, true, kSelected},
        {"parent of the only selected bone", [](K_Skeleton& s) { s.GetBone(1)->fSelected = true; }, true,
         kParentBlue},
        {"parent of one of two selected bones",
         [](K_Skeleton& s) { s.GetBone(1)->fSelected = s.GetBone(2)->fSelected = true; }, true, kElement},
        {"locked", [](K_Skeleton& s) { s.GetBone(0)->fIKLock.SetValue(0, true); }, true, kInactive},
        {"angle controlled", [](K_Skeleton& s) { s.GetBone(0)->fAngleControlParent = 2; }, true, kInactive},
        {"position controlled", [](K_Skeleton& s) { s.GetBone(0)->fPosControlParent = 2; }, true, kInactive},
        {"scale controlled", [](K_Skeleton& s) { s.GetBone(0)->fScaleControlParent = 2; }, true, kInactive},
        {"dynamic", [](K_Skeleton& s) { s.GetBone(0)->fBoneDynamics.SetValue(0, true); }, true, kInactive},
        {"selected and locked",
         [](K_Skeleton& s) {
             s.GetBone(0)->fSelected = true;
             s.GetBone(0)->fIKLock.SetValue(0, true);
         },
         true, kSelected},
        {"free, inactive", [](K_Skeleton&) {}, false, kInactive},
        {"selected, inactive", [](K_Skeleton& s) { s.GetBone(0)->fSelected = true; }, false, kInactive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bones are rebuilt for each case, because the prepare functions set flags and keys
        // that would otherwise carry over.
        fLayer->fSkeleton.Empty();
        PlaceBone(fLayer->fSkeleton, -1, QV_Vector2(0, 0), 0.0f);
        // This bone starts at x = 1 and the next one runs down from the origin, so neither crosses
        // the point at x = 0.5 where the colour is read.
        PlaceBone(fLayer->fSkeleton, 0, QV_Vector2(1, 0), kUp);
        PlaceBone(fLayer->fSkeleton, -1, QV_Vector2(0, 0), -kUp);
        c.prepare(fLayer->fSkeleton);
        AtFrame(0);
        Clear();
        fLayer->DrawSkeleton(&fGraphics, &fDoc, c.active);
        EXPECT_TRUE(LineOf(Strongest(0.5f, 0.0f), c.color));
    }
}

TEST_F(BoneLayerDraw, TheSixLinesOfABoneSpanItsLengthAndItsWidthNearTheBase)
{
    // From x = -0.5 with a length of 1.6 the tip is at 1.1. That is why 1.05 below must be on the
    // line and 1.25 must be empty.
    K_Bone* bone = PlaceBone(fLayer->fSkeleton, -1, QV_Vector2(-0.5f, 0), 0.0f, 1.6f);
    AtFrame(0);
    fLayer->DrawSkeleton(&fGraphics, &fDoc, true);
    // w = 0.12: the cross line at x = -0.38 reaches 0.12 up and down; nothing beyond the tip.
    EXPECT_TRUE(LineOf(Strongest(-0.38f, 0.1f, 0), kElement));
    EXPECT_TRUE(LineOf(Strongest(-0.38f, -0.1f, 0), kElement));
    EXPECT_TRUE(LineOf(Strongest(1.05f, 0.0f, 0), kElement));
    EXPECT_EQ(Strongest(1.25f, 0.0f, 0).a, 0);
    EXPECT_EQ(Strongest(0.5f, 0.3f, 1).a, 0) << "the sides meet again at the tip";
    EXPECT_FALSE(fGraphics.fSmoothing) << "the smooth-line flag is restored";
    (void)bone;
}

TEST_F(BoneLayerDraw, AnActiveSelectedConstrainedBoneShowsItsLimitsTurnedBackByItsPose)
{
    K_Bone* bone = PlaceBone(fLayer->fSkeleton, -1, QV_Vector2(0, 0), 0.0f);
    bone->fConstraints = true;
    bone->fMinConstraint = -kUp;
    bone->fMaxConstraint = kUp;
    // Turns the bone upright at frame 1 while the limits stay the same. If the limits simply
    // followed the bone, the lower one would point right instead of down.
    bone->fAnimAngle.SetValue(1, kUp);
    struct Case {
        int32_t frame;
        bool selected, active;
        float x, y;
        bool shown;
    };
    // At frame 0 the limits point up and down; at frame 1 the bone stands up and its lower limit
    // points down, half the bone's length.
    const Case cases[] = {
        {0, true, true, 0.0f, 0.4f, true},   {0, true, true, 0.0f, -0.4f, true},
        {0, false, true, 0.0f, 0.4f, false}, {0, true, false, 0.0f, 0.4f, false},
        {1, true, true, 0.0f, -0.4f, true},  {1, true, true, 0.0f, -0.6f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame) + (c.selected ? " selected" : "") + (c.active ? " active" : ""));
        bone->fSelected = c.selected;
        AtFrame(c.frame);
        Clear();
        fLayer->DrawSkeleton(&fGraphics, &fDoc, c.active);
        // Reads a single pixel and asks for at least half opacity, so faint smoothing beside a
        // line doesn't count as a limit.
        EXPECT_EQ(Strongest(c.x, c.y, 0).a >= 128, c.shown);
    }
}

TEST_F(BoneLayerDraw, HiddenControlledBonesAreHiddenOnlyFromFrameOneOn)
{
    // Bone 0, which the control links below point to. It stands upright, away from the point at x
    // = 0.5 where the other bone is looked for.
    K_Bone* driver = PlaceBone(fLayer->fSkeleton, -1, QV_Vector2(0, 0), kUp);
    K_Bone* bone = PlaceBone(fLayer->fSkeleton, -1, QV_Vector2(0, 0), 0.0f);
    (void)driver;
    struct Case {
        bool hide;
        int32_t frame;
        // Chooses what controls the bone: 0 its angle, 1 its position, 2 dynamics, and -1 nothing.
        int32_t control;
        bool shown;
    };
    const Case cases[] = {
        {true, 0, 0, true},  {true, 1, 0, false}, {false, 1, 0, true}, {true, 1, -1, true},
        {true, 1, 1, false}, {true, 1, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hide) + " frame " + std::to_string(c.frame) + " control " +
                     std::to_string(c.control));
        KavoGlobals::HideControlledBones = c.hide;
        // All three kinds of control are written in each case, so that the one from the case
        // before is switched off again.
        bone->fAngleControlParent = c.control == 0 ? 0 : -1;
        bone->fPosControlParent = c.control == 1 ? 0 : -1;
        bone->fBoneDynamics.SetValue(0, c.control == 2);
        AtFrame(c.frame);
        Clear();
        fLayer->DrawSkeleton(&fGraphics, &fDoc, true);
        EXPECT_EQ(Strongest(0.5f, 0.0f).a > 0, c.shown);
        // Without this the skeleton's lines would still be on the canvas and would count as a
        // region.
        Clear();
        fLayer->DrawBoneRegions(&fGraphics, &fDoc, true);
        EXPECT_EQ(Strongest(0.5f, 0.0f).a > 0, c.shown) << "regions follow the same rule";
    }
}

TEST_F(BoneLayerDraw, ARegionIsACapsuleOfAlpha32WhoseWidthFollowsTheBindingMode)
{
    K_Bone* bone = PlaceBone(fLayer->fSkeleton, -1, QV_Vector2(0, 0), 0.0f, 0.5f);
    // Each case has one point just inside the capsule and one just outside. In region binding the
    // radius is 0.25, so 0.2 above the bone is inside and 0.4 is not. Along the axis the round end
    // reaches 0.5 + 0.25 = 0.75, which puts 0.68 inside and 0.8 outside.
    struct Case {
        int32_t binding;
        float strength;
        bool selected, locked, active;
        float inX, inY, outX, outY;
        rgb_color color;
    };
    // Flexible: r = (0.5 * 4 * 0.001)^(1/4) = 0.21 per unit of strength; region: 0.25 per unit.
    const Case cases[] = {
        {FLEXI_BINDING, 1.0f, false, false, true, 0.25f, 0.15f, 0.25f, 0.3f, kElement},
        {FLEXI_BINDING, 2.0f, false, false, true, 0.25f, 0.35f, 0.25f, 0.55f, kElement},
        {REGION_BINDING, 1.0f, false, false, true, 0.25f, 0.2f, 0.25f, 0.4f, kElement},
        {REGION_BINDING, 1.0f, false, false, true, 0.68f, 0.0f, 0.8f, 0.0f, kElement},
        {FLEXI_BINDING, 1.0f, true, true, true, 0.25f, 0.1f, 0.25f, 0.3f, kSelected},
        {FLEXI_BINDING, 1.0f, false, true, true, 0.25f, 0.1f, 0.25f, 0.3f, kInactive},
        {FLEXI_BINDING, 1.0f, true, false, false, 0.25f, 0.1f, 0.25f, 0.3f, kInactive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.binding) + " strength " + std::to_string(c.strength));
        fLayer->fSkeleton.fBindingMode = c.binding;
        // In flexible binding the strength multiplies the radius: at 2 it is about 0.42, so the
        // point at 0.35 is now covered and the one at 0.55 is not.
        bone->fStrength = c.strength;
        bone->fSelected = c.selected;
        bone->fIKLock.SetValue(0, c.locked);
        AtFrame(0);
        Clear();
        fLayer->DrawBoneRegions(&fGraphics, &fDoc, c.active);
        const rgb_color inside = Strongest(c.inX, c.inY, 0);
        EXPECT_NEAR(inside.a, 32, 2);
        // LineOf rejects pixels with an alpha below 128, so the alpha is raised before the
        // proportions are compared.
        const rgb_color opaque = {inside.r, inside.g, inside.b, 255};
        EXPECT_TRUE(LineOf(opaque, c.color));
        EXPECT_EQ(Strongest(c.outX, c.outY, 0).a, 0);
    }
    fLayer->fSkeleton.fBindingMode = 0;
    Clear();
    fLayer->DrawBoneRegions(&fGraphics, &fDoc, true);
    EXPECT_EQ(Strongest(0.25f, 0.0f, 3).a, 0) << "other binding modes have no regions";
}

TEST_F(BoneLayerDraw, PhysicsShapesAreDrawnOnceForEachAncestorRunningPhysics)
{
    // A separate chain is built, the bone layer inside two nested groups, because the shapes
    // depend on the physics switches of the groups above it and not on its own.
    auto* outer = new GroupLayer;
    auto* inner = new GroupLayer;
    auto* bones = new BoneLayer;
    fDoc.AddLayer(outer);
    outer->AddLayer(inner);
    inner->AddLayer(bones);
    K_Bone* bone = PlaceBone(bones->fSkeleton, -1, QV_Vector2(0, 0), 0.0f, 0.5f);
    // Twice the strength of 1, so the capsule is about 0.42 wide to each side instead of 0.21. The
    // point at y = 0.35 lies between the two and tells which value was used.
    bone->fPhysicsRadius = 2.0f;
    struct Case {
        bool outerOn, innerOn;
        int32_t layers;
    };
    const Case cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 1}, {true, true, 2}};
    // Indexed by the expected number of passes. The two cases with one running group share entry
    // 1, which keeps the later result.
    uint8_t alphas[3] = {0, 0, 0};
    for (const Case& c : cases) {
        outer->fEnablePhysics.SetValue(0, c.outerOn);
        inner->fEnablePhysics.SetValue(0, c.innerOn);
        bones->SetCurFrame(0);
        Clear();
        bones->DrawBonePhysicsShapes(&fGraphics, &fDoc, true);
        // The physics radius, not the strength, sets the width: 0.42 here.
        const uint8_t alpha = Strongest(0.25f, 0.35f, 0).a;
        alphas[c.layers] = alpha;
        EXPECT_EQ(alpha > 0, c.layers > 0) << c.outerOn << c.innerOn;
    }
    EXPECT_NEAR(alphas[1], 32, 2);
    EXPECT_GT(alphas[2], alphas[1]) << "drawn twice";

    // A negative radius makes the strength count instead. Both groups still run physics from the
    // last case, so an empty pixel at 0.35 means a narrower shape and not a missing one, as the
    // check at 0.15 confirms.
    bone->fPhysicsRadius = -1.0f;
    Clear();
    bones->DrawBonePhysicsShapes(&fGraphics, &fDoc, true);
    EXPECT_EQ(Strongest(0.25f, 0.35f, 0).a, 0) << "without a radius the strength 1 gives 0.21";
    EXPECT_GT(Strongest(0.25f, 0.15f, 0).a, 0);
}

TEST_F(BoneLayerDraw, AsTheCurrentLayerItDrawsRegionsOrPhysicsShapesThenTheSkeletonAndItsOrigin)
{
    PlaceBone(fLayer->fSkeleton, -1, QV_Vector2(0, 0), 0.0f, 0.5f);
    struct Case {
        const char* tool;
        bool regions;
    };
    // With no tool the layer takes the physics shapes path, and since no group here runs physics
    // the point above the bone stays empty. The two bone tools draw the region, which covers it.
    for (const Case& c : {Case {"", false}, Case {"QV_BoneStrength", true}, Case {"QV_OffsetBone", true}}) {
        SCOPED_TRACE(c.tool);
        AtFrame(0, c.tool);
        Clear();
        EXPECT_EQ(DrawOverlay(), 2);
        EXPECT_TRUE(LineOf(Strongest(0.3f, 0.0f), kElement));
        EXPECT_EQ(Strongest(0.25f, 0.15f, 0).a > 0, c.regions);
        EXPECT_TRUE(LineOf(Strongest(0.0f, 0.09f, 0), kInactive)) << "the origin marker";
    }
    // Clears the layer's own show-bones bit; the view's bit stays on.
    fLayer->qualityFlags &= ~0x2;
    Clear();
    DrawOverlay();
    EXPECT_EQ(Strongest(0.3f, 0.0f).a, 0) << "not selected for editing: nothing";
}

TEST_F(BoneLayerDraw, WithTheBindToolTheBoneTheCurrentChildIsBoundToIsSelected)
{
    PlaceBone(fLayer->fSkeleton, -1, QV_Vector2(0, 0), 0.0f);
    PlaceBone(fLayer->fSkeleton, -1, QV_Vector2(0, 0), kUp);
    auto* child = new DrawProbe;
    fLayer->AddLayer(child);
    auto* other = new DrawProbe;
    fLayer->AddLayer(other);
    struct Case {
        const char* tool;
        int32_t bound;
        int32_t type;
        bool selected0, selected1;
        rgb_color color0;
    };
    // In the third and fourth cases only the child's type differs: for an unbound child the
    // skeleton is drawn as inactive, unless the child is a vector layer. In the last case, without
    // a tool, the selection is kept but drawn as inactive.
    const Case cases[] = {
        {"QV_BindLayer", 1, LT_UNKNOWN, false, true, kElement},
        {"QV_BindLayer", 0, LT_UNKNOWN, true, false, kSelected},
        {"QV_BindLayer", -1, LT_UNKNOWN, false, false, kInactive},
        {"QV_BindLayer", -1, LT_VECTOR, false, false, kElement},
        {"QV_OffsetBone", -1, LT_UNKNOWN, true, false, kSelected},
        {"", -1, LT_UNKNOWN, true, false, kInactive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " bound to " + std::to_string(c.bound));
        // Bone 0 is selected before each draw, so the unbound cases show that the bind tool clears
        // an old selection, while the other tools leave it alone.
        fLayer->fSkeleton.GetBone(0)->fSelected = true;
        fLayer->fSkeleton.GetBone(1)->fSelected = false;
        child->parentBone = c.bound;
        child->fType = c.type;
        child->fModes.clear();
        AtFrame(1, c.tool);
        Clear();
        EXPECT_EQ(DrawOverlay(child), 2);
        // The current child is drawn exactly once, with the overlay mode passed on unchanged.
        EXPECT_EQ(child->fModes, std::vector<int32_t>({2}));
        EXPECT_TRUE(other->fModes.empty()) << "neither current nor a group";
        EXPECT_EQ(fLayer->fSkeleton.GetBone(0)->fSelected, c.selected0);
        EXPECT_EQ(fLayer->fSkeleton.GetBone(1)->fSelected, c.selected1);
        EXPECT_TRUE(LineOf(Strongest(0.5f, 0.0f), c.color0));
    }

    fLayer->qualityFlags &= ~0x2;
    Clear();
    DrawOverlay(child);
    EXPECT_EQ(Strongest(0.5f, 0.0f).a, 0) << "the layer's show-bones bit is off";
    // Puts the layer's bit back first, so that the view's bit is the only one off in the next
    // check.
    fLayer->qualityFlags |= 0x2;
    KavoGlobals::QualityFlags &= ~0x2;
    Clear();
    DrawOverlay(child);
    EXPECT_EQ(Strongest(0.5f, 0.0f).a, 0) << "the view's show-bones bit is off";
}

TEST_F(BoneLayerDraw, WithManipulatingToolsAtFrameZeroTheRegionsAreDrawnForTheCurrentChild)
{
    PlaceBone(fLayer->fSkeleton, -1, QV_Vector2(0, 0), 0.0f, 0.5f);
    auto* child = new DrawProbe(LT_VECTOR);
    fLayer->AddLayer(child);
    struct Case {
        const char* tool;
        int32_t frame;
        bool regions;
    };
    // QV_BoneStrength draws no regions here, although it does when the bone layer itself is the
    // current layer. From frame 1 on the manipulating tools draw none either.
    const Case cases[] = {
        {"QV_ManipulateBones", 0, true}, {"QV_OffsetBone", 0, true}, {"QV_BoneStrength", 0, false},
        {"QV_ManipulateBones", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        AtFrame(c.frame, c.tool);
        Clear();
        DrawOverlay(child);
        EXPECT_EQ(Strongest(0.25f, 0.15f, 0).a > 0, c.regions);
    }
}

TEST_F(BoneLayerDraw, OtherModesDrawTheChildrenAsTheGroupDoesWithoutTheSkeleton)
{
    PlaceBone(fLayer->fSkeleton, -1, QV_Vector2(0, 0), 0.0f);
    auto* below = new DrawProbe;
    auto* current = new DrawProbe;
    auto* above = new DrawProbe;
    for (DrawProbe* child : {below, current, above})
        fLayer->AddLayer(child);
    AtFrame(0);
    // The mode moves on as the children are passed: 0 below the current layer, 1 for the current
    // one and 3 above it. The last value is also what the caller gets back.
    EXPECT_EQ(DrawOverlay(current, 0), 3);
    EXPECT_EQ(below->fModes, std::vector<int32_t>({0}));
    EXPECT_EQ(current->fModes, std::vector<int32_t>({1}));
    EXPECT_EQ(above->fModes, std::vector<int32_t>({3}));
    EXPECT_EQ(Strongest(0.5f, 0.0f).a, 0);
    EXPECT_EQ(DrawOverlay(fLayer, 9), 9) << "an onion frame of the layer itself draws all of it";
    // In the onion pass the children are drawn with 8, while the caller's mode stays at 9.
    EXPECT_EQ(below->fModes.back(), 8);

    // A masking bone layer draws its children under a mask level of its own.
    fLayer->fGroupMask = GROUP_MASK_HIDE_ALL;
    fLayer->qualityFlags |= 0x40;
    KavoGlobals::QualityFlags |= 0x40;
    // The level is taken before the draw to check both halves of the pairing: one higher while the
    // children draw, and back to the same value afterwards.
    const int32_t level = fGraphics.fMaskLevel;
    DrawOverlay(current, 0);
    EXPECT_EQ(below->fMaskLevel, level + 1);
    EXPECT_EQ(fGraphics.fMaskLevel, level);
}

TEST_F(BoneLayerDraw, TheSkeletonIsDrawnInTheLayersTransform)
{
    PlaceBone(fLayer->fSkeleton, -1, QV_Vector2(0, 0), 0.0f);
    // Moves the layer down by half a unit, which is 7 rows. The untranslated place is checked as
    // well, and its search box is too small to touch the moved line.
    fLayer->fTranslation.SetValue(0, QV_Vector3(0.0f, -0.5f, 0.0f));
    AtFrame(1);
    DrawOverlay();
    EXPECT_TRUE(LineOf(Strongest(0.5f, -0.5f), kElement));
    EXPECT_EQ(Strongest(0.5f, 0.0f).a, 0);
}

} // namespace
