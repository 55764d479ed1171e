// The particle layer's render item: which particles render their children, and how a child that
// needs an image of its own is composited.
#include "lib_kavo/layers/particle/particlelayer.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "framework/graphics/filters/imageblendmodes.h"
#include "tests/lib_kavo/layers/kavolayer_render_fixture.h"

namespace {

using test::SameColor;
using test::SquareLayer;

const rgb_color kClear = {0, 0, 0, 0};

class ParticleRender : public test::LayerRenderTest {
protected:
    // The target is the bare 20 x 16 frame and the canvas is 28 x 24 with its margin, so the
    // layer's origin is pixel (10, 8) in one and (14, 12) in the other.
    void SetUp() override
    {
        BuildAlphaTables();
        // A 20 x 16 frame on a canvas with a 4-pixel margin, as the manager draws with effects.
        SetUpFrame(20, 16, 4);
        fLayer = new ParticleLayer;
        fDoc.AddLayer(fLayer);
        fLayer->SetImmuneToCamera(true);
        fChild = new SquareLayer;
        fLayer->AddLayer(fChild);
    }
    // Every particle sits still at the layer's origin.
    void StillParticles(int32_t count)
    {
        // A source without extent puts every start at the origin, and zero speed, spread and
        // acceleration keep it there. FinalizeSettings comes last so that the particles are set up
        // from these values; a test that also keys the translation does so before calling this.
        fLayer->fSourceShape = QV_Vector3(0.0f, 0.0f, 0.0f);
        fLayer->fVelocity = 0.0f;
        fLayer->fVelocitySpread = 0.0f;
        fLayer->fAccelRate = 0.0f;
        fLayer->SetNumParticles(count, count);
        fLayer->FinalizeSettings();
    }
    // The fixture's settings go along on every call, so tests steer the render by changing
    // fSettings beforehand.
    void Render(const QV_PixelBuffer& target)
    {
        fLayer->RenderItem(&fDoc, &fGraphics, target, Buffer(fScratch), 0, &fSettings);
    }
    // Lets expected call counts be taken from the particles' own state instead of being written
    // down as fixed numbers.
    int32_t CountWhere(bool (*test)(const Particle&)) const
    {
        int32_t count = 0;
        for (int32_t i = 0; i < fLayer->CountParticleSlots(); ++i)
            count += test(*fLayer->ParticleAt(i)) ? 1 : 0;
        return count;
    }

    ParticleLayer* fLayer = nullptr;
    SquareLayer* fChild = nullptr;
};

// Emission runs from frame 4, so by frame 10 the particles differ in time: one emitted at frame 4
// is at time 7, one emitted at frame 8 is at time 3.
TEST_F(ParticleRender, ActiveParticlesWithAShownChildRenderIt)
{
    fLayer->fParticleActivation.SetValue(1, false);
    fLayer->fParticleActivation.SetValue(4, true);
    fLayer->fStartFull = false;
    fLayer->FinalizeSettings();
    fDoc.SetCurFrame(10);
    const int32_t active = CountWhere([](const Particle& p) { return p.active; });
    const int32_t activeReduced = CountWhere([](const Particle& p) { return p.active && p.inPreview; });
    const int32_t activeYoung = CountWhere([](const Particle& p) { return p.active && p.time < 5; });
    // These guards make sure the expected counts differ, or a case could pass with its filter not
    // working.
    ASSERT_GT(active, activeReduced);
    ASSERT_GT(active, activeYoung);
    ASSERT_GT(activeYoung, 0);

    struct Case {
        const char* name;
        bool reduced, visible, editOnly, laterHidden;
        int32_t expected;
    };
    const Case cases[] = {
        {"every active particle", false, true, false, false, active},
        {"the reduced set", true, true, false, false, activeReduced},
        {"a hidden child", false, false, false, false, 0},
        {"an edit-only child", false, true, true, false, 0},
        {"a child hidden from time 5", false, true, false, true, activeYoung},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fChild->fCalls.clear();
        fSettings.fReducedParticles = c.reduced;
        fChild->SetVisible(c.visible);
        fChild->SetEditOnly(c.editOnly);
        fChild->fVisibility.Clear();
        fChild->fVisibility.SetValue(0, true);
        // Visibility is read at each particle's own time. Read at the document's frame 10, this
        // key would hide the child for all of them.
        if (c.laterHidden)
            fChild->fVisibility.SetValue(5, false);
        Render(Buffer(fTarget));
        EXPECT_EQ(static_cast<int32_t>(fChild->fCalls.size()), c.expected);
    }
}

TEST_F(ParticleRender, AChildWithoutAnImageDrawsStraightIntoTheTargetWithTheAuxiliaryContextPlaced)
{
    // Half a unit right: 4 pixels of the 8 a unit takes in a 16-pixel frame.
    fLayer->fTranslation.SetValue(0, QV_Vector3(0.5f, 0.0f, 0.0f));
    StillParticles(1);
    fSettings.fAuxGraphics = std::make_unique<XGraphics>();
    // Kept to check afterwards that the settings hold the very same context, not a new one.
    XGraphics* aux = fSettings.fAuxGraphics.get();
    Render(Buffer(fCanvas));
    ASSERT_EQ(fChild->fCalls.size(), 1u);
    EXPECT_EQ(fChild->fCalls[0].pixelsWidth, 28) << "the target itself";
    EXPECT_TRUE(fChild->fCalls[0].auxContext);
    EXPECT_EQ(fSettings.fAuxGraphics.get(), aux);
    // The unshifted centre is x = 14, and the translation of 4 pixels takes it to 18. The clear
    // pixel at 13 shows that nothing was drawn at the unshifted place.
    EXPECT_TRUE(SameColor(PixelOf(fCanvas, 18, 12), fChild->fColor));
    EXPECT_EQ(PixelOf(fCanvas, 13, 12).a, 0);
    QV_Vector3 origin(0.0f, 0.0f, 0.0f);
    aux->CurrentTransform().TransformPoint(origin);
    EXPECT_FLOAT_EQ(origin.x, 0.0f) << "the auxiliary context's matrices are popped again";
}

// The child is drawn into an image as wide as the canvas even when the target is the smaller
// frame, so compositing has to take the 4-pixel margin off in one case and not in the other.
TEST_F(ParticleRender, AChildWithAnImageOfItsOwnIsCompositedByItsBlendModeAtTheOffsetItsSizeNeeds)
{
    StillParticles(1);
    fSettings.fAuxGraphics = std::make_unique<XGraphics>();
    const rgb_color grey = {100, 100, 100, 255};
    struct Case {
        const char* name;
        QV_BaseImage* target;
        int32_t x, y;
        float opacity;
        int32_t blendMode;
        rgb_color background, expected;
    };
    // Colours are premultiplied: (200, 40, 10) at half opacity gives (100, 20, 5) with alpha 128.
    // Multiplied by grey 100, 200 x 100 / 255 gives 78, 40 gives 16 and 10 gives 4.
    const Case cases[] = {
        {"half opacity into the frame", &fTarget, 10, 8, 0.5f, BM_NORMAL, kClear, {100, 20, 5, 128}},
        {"half opacity into the canvas", &fCanvas, 14, 12, 0.5f, BM_NORMAL, kClear, {100, 20, 5, 128}},
        {"multiply over grey", &fTarget, 10, 8, 1.0f, BM_MULTIPLY, grey, {78, 16, 4, 255}},
        {"an unknown mode composites", &fTarget, 10, 8, 1.0f, 42, grey, {200, 40, 10, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fChild->fCalls.clear();
        fChild->fAlpha.Clear();
        fChild->fAlpha.SetValue(0, c.opacity);
        fChild->SetBlendingMode(c.blendMode);
        // The background is laid afresh because the cases share their targets, and earlier results
        // would mix into the blend.
        FillImage(Buffer(*c.target), c.background);
        Render(Buffer(*c.target));
        ASSERT_EQ(fChild->fCalls.size(), 1u);
        EXPECT_EQ(fChild->fCalls[0].pixelsWidth, 28) << "an image the size of the canvas";
        EXPECT_FALSE(fChild->fCalls[0].auxContext) << "set aside while the child has an image";
        EXPECT_NE(fSettings.fAuxGraphics, nullptr) << "and given back";
        const rgb_color inside = PixelOf(*c.target, c.x, c.y);
        EXPECT_TRUE(SameColor(inside, c.expected, 2)) << inside;
        // Five pixels up and to the left lies outside the square; an image laid down with the
        // wrong margin would colour it.
        EXPECT_TRUE(SameColor(PixelOf(*c.target, c.x - 5, c.y - 5), c.background)) << "not shifted";
    }
}

TEST_F(ParticleRender, EachParticlesImageStartsClear)
{
    // Two half-transparent particles on one spot: 1 - 0.5 x 0.5 of the spot covered. Had the
    // first particle's pixels stayed in the image, they would have been laid down again.
    StillParticles(2);
    fChild->fAlpha.SetValue(0, 0.5f);
    Render(Buffer(fTarget));
    ASSERT_EQ(fChild->fCalls.size(), 2u);
    // Coverage 0.75 x 255 is about 191; a single half-transparent layer would give only 128.
    EXPECT_NEAR(PixelOf(fTarget, 10, 8).a, 191, 2);
}

} // namespace
