// The particle layer's editing-view drawing: which particles draw their children, where and at
// which time, the edited child shown alone, the source outline, and per-particle bone dynamics.
#include "lib_kavo/layers/particle/particlelayer.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/core/values/qv_matrix.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "tests/lib_kavo/layers/kavolayer_render_fixture.h"

namespace {

using test::SameColor;

// One record for each Draw call. Both matrices are held by value, so a record still shows the
// state at the call after the particle layer has changed the probe or the context for the next
// particle.
struct DrawSeen {
    int32_t mode = -1;
    int32_t frame = 0;
    QV_Matrix extra;
    QV_Matrix matrix;
};

// Records what each drawing hands it.
class DrawProbe : public KavoLayer {
public:
    // Nothing is written back through drawMode, so a mode that differs after a draw was changed by
    // the particle layer itself.
    void Draw(KavoDoc*, XGraphics* graphics, const QV_PixelBuffer&, int32_t* drawMode, KavoLayer*, int32_t*,
              RenderSettings*) override
    {
        fSeen.push_back({*drawMode, curFrame, extraMatrix, graphics->CurrentTransform()});
    }
    std::vector<DrawSeen> fSeen;
};

// The point is taken by value because TransformPoint works in place; the caller's position stays
// untouched and can be used again.
QV_Vector3 Through(const QV_Matrix& matrix, QV_Vector3 point)
{
    matrix.TransformPoint(point);
    return point;
}

void ExpectNear(const QV_Vector3& a, const QV_Vector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class ParticleDraw : public test::LayerRenderTest {
protected:
    // The three globals are saved before a test can write to them, since they outlive the fixture.
    // Immunity to the camera keeps the camera out of the layer's transform, so expected places
    // follow from the layer's own channels.
    void SetUp() override
    {
        LayerRenderTest::SetUp();
        fSavedFlags = KavoGlobals::QualityFlags;
        fSavedElement = KavoGlobals::ElemCol;
        fSavedInactive = KavoGlobals::InacCol;
        fLayer = new ParticleLayer;
        fDoc.AddLayer(fLayer);
        fLayer->SetImmuneToCamera(true);
    }
    // Puts back what the overlay test overwrites; otherwise the altered colours and flags would
    // carry over into later tests of the same process.
    void TearDown() override
    {
        KavoGlobals::QualityFlags = fSavedFlags;
        KavoGlobals::ElemCol = fSavedElement;
        KavoGlobals::InacCol = fSavedInactive;
    }

    // The returned pointer serves to read the records. The layer holds the child, so a test that
    // wants it gone must call RemoveLayer before deleting it.
    DrawProbe* Child()
    {
        auto* child = new DrawProbe;
        fLayer->AddLayer(child);
        return child;
    }
    // The mode goes in by address and its final value is returned, which lets a test check both
    // what a child was given and what the layer left behind. The edit state is a throwaway, and no
    // render settings are passed.
    int32_t Draw(int32_t mode, KavoLayer* current)
    {
        int32_t editState = 0;
        fLayer->Draw(&fDoc, &fGraphics, Buffer(fScratch), &mode, current, &editState, nullptr);
        return mode;
    }
    // Walks every slot, idle ones included. The test is a plain function pointer, so only lambdas
    // without captures can be passed.
    int32_t CountWhere(bool (*test)(const Particle&)) const
    {
        int32_t count = 0;
        for (int32_t i = 0; i < fLayer->CountParticleSlots(); ++i)
            count += test(*fLayer->ParticleAt(i)) ? 1 : 0;
        return count;
    }

    ParticleLayer* fLayer = nullptr;
    int32_t fSavedFlags = 0;
    rgb_color fSavedElement = {};
    rgb_color fSavedInactive = {};
};

// With a current layer inside the particle layer, one plain draw replaces the particles. The tree
// has two direct children and one layer nested in a group, so both a direct match and a match
// further down are covered.
TEST_F(ParticleDraw, TheEditedChildIsDrawnOnceInsteadOfTheParticles)
{
    DrawProbe* edited = Child();
    DrawProbe* other = Child();
    auto* group = new GroupLayer;
    fLayer->AddLayer(group);
    auto* inner = new DrawProbe;
    group->AddLayer(inner);
    fLayer->SetRandomSeed(3);
    fDoc.SetCurFrame(7);
    // A leftover placement that the draw has to reset: if it survived, element 12, the x
    // translation, would read 5 instead of 0.
    edited->extraMatrix.Translate(5.0f, 0.0f, 0.0f);

    struct Case {
        const char* name;
        KavoLayer* current;
        // The mode passed in, the mode the child is handed, and the mode left for the caller. Mode
        // 0 reaches the child as 1 and comes back as 3, while 8 and 4 pass through unchanged.
        int32_t mode, seen, after;
    };
    const Case cases[] = {
        {"the child itself", edited, 0, 1, 3},
        {"the child, onion skins", edited, 8, 8, 8},
        {"the child, editor render", edited, 4, 4, 4},
        {"a layer inside a child group", inner, 0, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Records of the case before would break the check for exactly one draw.
        for (DrawProbe* probe : {edited, other, inner})
            probe->fSeen.clear();
        EXPECT_EQ(Draw(c.mode, c.current), c.after);
        DrawProbe* drawn = c.current == edited ? edited : inner;
        ASSERT_EQ(drawn->fSeen.size(), 1u);
        EXPECT_EQ(drawn->fSeen[0].mode, c.seen);
        EXPECT_EQ(drawn->fSeen[0].frame, 7) << "at the particle layer's frame";
        EXPECT_TRUE(other->fSeen.empty()) << "no particles";
        if (c.current == edited) {
            EXPECT_EQ(drawn->fSeen[0].extra[12], 0.0f) << "no particle placement";
        }
    }

    // Its own flags still count.
    edited->fSeen.clear();
    // Being the edited layer does not override the edit-only flag: in mode 4 the child is left
    // out, and no particles are drawn in its place.
    edited->SetEditOnly(true);
    Draw(4, edited);
    EXPECT_TRUE(edited->fSeen.empty());
}

// Emission is switched off at frame 1 and on again at frame 5, and the layer does not start full.
// Frames 0, 3 and 9 therefore give three situations: idle at the start, idle later on, and partly
// active.
TEST_F(ParticleDraw, TheReducedSetShowsEvenIdleParticlesAtFrameZeroOnly)
{
    DrawProbe* child = Child();
    fLayer->fStartFull = false;
    fLayer->fParticleActivation.SetValue(1, false);
    fLayer->fParticleActivation.SetValue(5, true);
    fLayer->FinalizeSettings();

    Draw(0, nullptr);
    EXPECT_EQ(child->fSeen.size(), 20u) << "the reduced set, every particle idle";
    EXPECT_EQ(CountWhere([](const Particle& p) { return p.active; }), 0);

    child->fSeen.clear();
    fDoc.SetCurFrame(3);
    Draw(0, nullptr);
    EXPECT_TRUE(child->fSeen.empty()) << "idle particles show nothing past frame 0";

    child->fSeen.clear();
    fDoc.SetCurFrame(9);
    Draw(0, nullptr);
    // Both conditions count past frame 0: a particle has to be active and belong to the reduced
    // set.
    const int32_t shown = CountWhere([](const Particle& p) { return p.active && p.inPreview; });
    // The two strict bounds keep the final comparison meaningful; without them it could hold with
    // nothing drawn, or with the reduced set ignored.
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, CountWhere([](const Particle& p) { return p.active; })) << "only the reduced set";
    EXPECT_EQ(static_cast<int32_t>(child->fSeen.size()), shown);
}

TEST_F(ParticleDraw, EachParticleDrawsItsChildAtItsTimeAndItsPlace)
{
    struct Case {
        const char* name;
        bool freeFloating, orient;
    };
    const Case cases[] = {{"carried, oriented", false, true}, {"free floating, upright", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawProbe* child = Child();
        // An origin away from zero, so that a placement which forgets to move the child's origin
        // onto the particle is off by (0.05, 0.02).
        child->SetOrigin(QV_Vector2(0.05f, 0.02f));
        fLayer->fFreeFloating = c.freeFloating;
        fLayer->fOrientParticles = c.orient;
        // Making the reduced set as large as the full set means that every active particle is
        // drawn, and draws can be matched to slots one by one.
        fLayer->SetNumParticles(40, 40);
        // The emitter moves every frame and stands at x = 0.6 by frame 12. Only a moving emitter
        // tells the matrix at birth from the layer's matrix now.
        for (int32_t frame = 0; frame <= 12; ++frame)
            fLayer->fTranslation.SetValue(frame, QV_Vector3(0.05f * frame, 0.0f, 0.0f));
        // The second case begins with the document still at frame 12, so it is taken back before
        // the particles are set up anew.
        fDoc.SetCurFrame(0);
        fLayer->FinalizeSettings();
        fDoc.SetCurFrame(12);
        // Taken before drawing, as the base on which each particle's expected matrix is built.
        const QV_Matrix view = fGraphics.CurrentTransform();
        QV_Matrix layerNow;
        fLayer->GetLayerTransform(12, layerNow, &fDoc);

        Draw(0, nullptr);
        // Counts the draws used up so far. Draws come in slot order with idle slots skipped, so it
        // advances only for active particles.
        size_t next = 0;
        for (int32_t i = 0; i < fLayer->GetNumParticles(); ++i) {
            const Particle& particle = *fLayer->ParticleAt(i);
            if (!particle.active)
                continue;
            ASSERT_LT(next, child->fSeen.size());
            const DrawSeen& seen = child->fSeen[next++];
            EXPECT_EQ(seen.frame, particle.time);
            // Flight straight up gives atan2(0, 1) = 0 and leaves the child upright. Flight to the
            // right gives atan2(-1, 0), a quarter turn clockwise, so the child's up axis follows
            // the velocity.
            const float angle = c.orient ? std::atan2(-particle.vel.x, particle.vel.y) : 0.0f;
            // The child's origin lands on the particle, in the layer or where it was emitted.
            const QV_Vector3 origin(0.05f, 0.02f, 0.0f);
            ExpectNear(Through(seen.extra, origin), particle.pos);
            // View first, then the particle's carrier: the matrix stored at emission for a free
            // floating particle, the layer's present one otherwise.
            QV_Matrix expected = view;
            expected.Multiply(c.freeFloating ? particle.birthMatrix : layerNow);
            ExpectNear(Through(seen.matrix, origin), Through(expected, particle.pos));
            // Turned along the flight: a step to the child's right points along -velocity's normal.
            const QV_Vector3 right = Through(seen.extra, QV_Vector3(1.05f, 0.02f, 0.0f));
            EXPECT_NEAR(right.x - particle.pos.x, std::cos(angle), 1e-4f);
            EXPECT_NEAR(right.y - particle.pos.y, std::sin(angle), 1e-4f);
        }
        // No draws may be left over beyond those of the active particles.
        EXPECT_EQ(next, child->fSeen.size());
        EXPECT_GT(next, 5u);
        // The child must go before the next case adds its own, or particles could pick either of
        // the two. The translation keys are cleared for the same reason.
        fLayer->RemoveLayer(child);
        delete child;
        fLayer->fTranslation.Clear();
    }
}

TEST_F(ParticleDraw, TheOverlayShowsTheSourceEllipseAndTheOrigin)
{
    Child();
    fLayer->fSourceShape = QV_Vector3(2.0f, 1.0f, 0.0f);
    fLayer->FinalizeSettings();
    KavoGlobals::ElemCol = rgb_color{250, 20, 20, 255};
    KavoGlobals::InacCol = rgb_color{10, 220, 30, 255};
    // Counts exact colour matches in a 5 x 5 window, which allows the outline to be rounded by up
    // to two pixels.
    auto countNear = [this](int32_t cx, int32_t cy, const rgb_color& color) {
        int32_t found = 0;
        for (int32_t y = cy - 2; y <= cy + 2; ++y) {
            for (int32_t x = cx - 2; x <= cx + 2; ++x)
                found += SameColor(PixelOf(fCanvas, x, y), color) ? 1 : 0;
        }
        return found;
    };
    // 40 x 30 pixels: 15 pixels a unit, the origin at (20, 15); the ellipse reaches one unit
    // left and right and half a unit up and down.
    struct Spot {
        int32_t x, y;
    };
    // Half a unit is 7.5 pixels, so the top and bottom fall at 7.5 and 22.5, between two rows; the
    // window covers either rounding.
    const Spot ellipse[] = {{5, 15}, {35, 15}, {20, 7}, {20, 22}};

    KavoGlobals::QualityFlags |= 0x2;
    fDoc.fSelLayer = fLayer;
    Draw(2, fLayer);
    for (const Spot& spot : ellipse)
        EXPECT_GT(countNear(spot.x, spot.y, KavoGlobals::ElemCol), 0) << spot.x << ", " << spot.y;
    // The marker is drawn smoothed: its pixels are the colour over the background in part.
    auto greenish = [this](int32_t cx, int32_t cy) {
        int32_t found = 0;
        for (int32_t y = cy - 2; y <= cy + 2; ++y) {
            for (int32_t x = cx - 2; x <= cx + 2; ++x) {
                const rgb_color pixel = PixelOf(fCanvas, x, y);
                // Tests for a tint instead of an exact colour. The marker's green at half strength
                // over black is about (5, 110, 15) and passes, while the outline's (250, 20, 20)
                // does not.
                found += pixel.g > pixel.r + 60 ? 1 : 0;
            }
        }
        return found;
    };
    EXPECT_GT(greenish(20, 15), 0);
    // This window spans x 10 to 14, clear of both the left edge at 5 and the marker at 20, so only
    // a fill could colour it.
    EXPECT_EQ(countNear(12, 15, KavoGlobals::ElemCol), 0) << "an outline, not a fill";

    // Not selected for editing: nothing.
    FillImage(Buffer(fCanvas), rgb_color{0, 0, 0, 0});
    // The layer stays selected and the mode stays 2; clearing this one flag is enough to remove
    // both outline and marker. The canvas was wiped first so that old pixels are not counted.
    KavoGlobals::QualityFlags &= ~0x2;
    Draw(2, fLayer);
    EXPECT_EQ(countNear(5, 15, KavoGlobals::ElemCol), 0);
    EXPECT_EQ(greenish(20, 15), 0);
}

// A bone layer whose one dynamic bone moves on by one every frame change, as a dynamics step
// would, and that records the angle it is drawn with.
class DynamicBones : public BoneLayer {
public:
    DynamicBones()
    {
        K_Bone* bone = fSkeleton.AddBone(0);
        bone->fBoneDynamics.SetValue(0, true);
    }
    // The angle grows on each call, even for the same frame, so it counts how often this state was
    // advanced.
    void SetCurFrame(int32_t frame) override
    {
        KavoLayer::SetCurFrame(frame);
        fSkeleton.GetBone(0)->fDynAngle += 1.0f;
    }
    void Draw(KavoDoc*, XGraphics*, const QV_PixelBuffer&, int32_t*, KavoLayer*, int32_t*, RenderSettings*) override
    {
        fAngles.push_back(fSkeleton.GetBone(0)->fDynAngle);
    }
    std::vector<float> fAngles;
};

// Draws twice at the same frame and compares the angles particle by particle.
TEST_F(ParticleDraw, EachParticleCarriesTheBoneDynamicsOfItsOwnCopyOfTheChild)
{
    auto* bones = new DynamicBones;
    fLayer->AddLayer(bones);
    fLayer->SetNumParticles(30, 30);
    fLayer->FinalizeSettings();
    fDoc.SetStartFrame(0);
    fDoc.SetCurFrame(20);
    Draw(0, nullptr);
    const std::vector<float> first = bones->fAngles;
    // Several particles are needed. With n particles on one shared state, the second pass would
    // read first[i] + n, which for a single particle equals the expected first[i] + 1.
    ASSERT_GT(first.size(), 3u);
    bones->fAngles.clear();
    Draw(0, nullptr);
    ASSERT_EQ(bones->fAngles.size(), first.size());
    // Each particle goes on from the state it saved, one frame change further; a shared state
    // would have run on through every other particle in between.
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(bones->fAngles[i], first[i] + 1.0f) << i;
}

} // namespace
