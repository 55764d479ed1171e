// The particle layer's settings, particle array, channel table and children.
#include "lib_kavo/layers/particle/particlelayer.h"

#include <string>

#include <gtest/gtest.h>

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "tests/lib_kavo/layers/kavolayer_render_fixture.h"

namespace {

// Same particle, same state: records compared field by field.
::testing::AssertionResult SameParticles(const ParticleLayer& a, const ParticleLayer& b)
{
    // The counts are compared first because the loop below dereferences both pointers, and
    // ParticleAt returns null past the last slot.
    if (a.CountParticleSlots() != b.CountParticleSlots())
        return ::testing::AssertionFailure() << "slots " << a.CountParticleSlots() << " and " << b.CountParticleSlots();
    for (int32_t i = 0; i < a.CountParticleSlots(); ++i) {
        const Particle& p = *a.ParticleAt(i);
        const Particle& q = *b.ParticleAt(i);
        // The floats are compared exactly, with no tolerance, so two layers match when they ran
        // the same steps from the same random draws. The child, interval and inPreview are left
        // out.
        if (p.index != q.index || p.active != q.active || p.age != q.age || p.time != q.time
            || p.pos.x != q.pos.x || p.pos.y != q.pos.y || p.vel.x != q.vel.x || p.vel.y != q.vel.y)
            return ::testing::AssertionFailure() << "slot " << i << " differs";
    }
    return ::testing::AssertionSuccess();
}

TEST(ParticleLayerTest, ANewLayerHoldsTheDefaultSettingsAndParticles)
{
    ParticleLayer layer;
    EXPECT_EQ(layer.LayerType(), LT_PARTICLE);
    EXPECT_TRUE(layer.IsGroupType());
    EXPECT_EQ(layer.CountRenderItems(), 1);
    EXPECT_EQ(layer.GetNumParticles(), 100);
    EXPECT_EQ(layer.GetPreviewParticles(), 20);
    EXPECT_EQ(layer.fParticleCapacity, 100);
    ASSERT_EQ(layer.CountParticleSlots(), 100);
    for (int32_t i = 0; i < 100; ++i) {
        EXPECT_EQ(layer.ParticleAt(i)->index, i);
        EXPECT_EQ(layer.ParticleAt(i)->child, nullptr) << "no children to show";
        // With a preview count of 20, slots 0 to 19 are in the preview and slots 20 to 99 are not.
        EXPECT_EQ(layer.ParticleAt(i)->inPreview, i < 20);
        EXPECT_GE(layer.ParticleAt(i)->interval, 1) << "initialised at frame 0";
    }
    // One index below the range and one just past it give null instead of a slot.
    EXPECT_EQ(layer.ParticleAt(-1), nullptr);
    EXPECT_EQ(layer.ParticleAt(100), nullptr);

    EXPECT_EQ(layer.fLifetime, 24);
    EXPECT_FLOAT_EQ(layer.fFps, 24.0f);
    EXPECT_FALSE(layer.fReading);
    EXPECT_TRUE(layer.fOrientParticles);
    EXPECT_TRUE(layer.fFreeFloating);
    EXPECT_FALSE(layer.fEvenlySpaced);
    EXPECT_FALSE(layer.fRandomStart);
    EXPECT_FLOAT_EQ(layer.fSourceShape.x, 0.1f);
    EXPECT_FLOAT_EQ(layer.fSourceShape.y, 0.1f);
    EXPECT_FLOAT_EQ(layer.fSourceShape.z, 0.0f);
    EXPECT_FLOAT_EQ(layer.fStartDir, 1.5707964f);
    EXPECT_FLOAT_EQ(layer.fStartSpread, 0.17453294f);
    EXPECT_FLOAT_EQ(layer.fVelocity, 2.0f);
    EXPECT_FLOAT_EQ(layer.fVelocitySpread, 0.5f);
    EXPECT_FLOAT_EQ(layer.fDamping, 0.0f);
    EXPECT_FLOAT_EQ(layer.fAccelAngle, 4.712389f);
    EXPECT_FLOAT_EQ(layer.fAccelRate, 4.0f);
    EXPECT_TRUE(layer.fStartFull);
    // The single key at frame 0 holds true, so a new layer has its particles switched on without
    // anyone setting a key.
    EXPECT_EQ(layer.fParticleActivation.CountKeys(), 1);
    EXPECT_EQ(layer.fParticleActivation.GetKeyWhen(0), 0);
    EXPECT_TRUE(layer.fParticleActivation.GetValue(0));
}

TEST(ParticleLayerTest, SetNumParticlesCutsThePreviewAndGrowsButNeverShrinksTheArray)
{
    // The two arguments for SetNumParticles, then what the layer must hold afterwards.
    struct Case {
        int32_t number, preview;
        int32_t wantNumber, wantPreview, wantSlots;
    };
    // The number is held between 0 and kMostParticles, the preview is cut to that number, and the
    // slots never drop below the 100 a new layer has. So {50, 80} leaves a preview of 50 and 100
    // slots, and {-7, 5} leaves 0, 0 and 100 slots.
    const Case cases[] = {
        {50, 80, 50, 50, 100},
        {200, 10, 200, 10, 200},
        {0, 5, 0, 0, 100},
        {-7, 5, 0, 0, 100},
        {ParticleLayer::kMostParticles + 1, 30, ParticleLayer::kMostParticles, 30, ParticleLayer::kMostParticles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + ", " + std::to_string(c.preview));
        // Each case needs its own layer because the array never shrinks: after the case of 200, a
        // shared layer would keep 200 slots where the next case wants 100.
        ParticleLayer layer;
        layer.SetNumParticles(c.number, c.preview);
        EXPECT_EQ(layer.GetNumParticles(), c.wantNumber);
        EXPECT_EQ(layer.GetPreviewParticles(), c.wantPreview);
        EXPECT_EQ(layer.CountParticleSlots(), c.wantSlots);
        EXPECT_EQ(layer.fParticleCapacity, c.wantSlots);
        // The last slot is checked for its index, which shows that slots added by growing are set
        // up too, not just allocated.
        const Particle* last = layer.ParticleAt(c.wantSlots - 1);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->index, c.wantSlots - 1);
    }
}

TEST(ParticleLayerTest, FinalizeSettingsGrowsTheArrayAndSimulatesAfresh)
{
    KavoDoc doc;
    auto* layer = new ParticleLayer;
    doc.AddLayer(layer);
    // Writing the fields directly goes round SetNumParticles, so the array still has 100 slots and
    // the preview exceeds the number. FinalizeSettings has to mend both: 150 slots, and a preview
    // cut from 400 to 150.
    layer->fNumParticles = 150;
    layer->fPreviewParticles = 400;
    doc.SetCurFrame(12);
    layer->FinalizeSettings();
    EXPECT_EQ(layer->CountParticleSlots(), 150);
    EXPECT_EQ(layer->GetPreviewParticles(), 150);
    EXPECT_EQ(layer->CurFrame(), 12) << "back at the frame it was at";

    // The same as a layer that was set up so from the start and played to frame 12.
    auto* fresh = new ParticleLayer;
    doc.AddLayer(fresh);
    fresh->SetNumParticles(150, 150);
    // Particles can be compared only under the same seed. Writing the field simulates nothing by
    // itself, so it must come before FinalizeSettings.
    fresh->fSeed = layer->fSeed;
    fresh->FinalizeSettings();
    EXPECT_TRUE(SameParticles(*layer, *fresh));
}

TEST(ParticleLayerTest, ANewSeedSimulatesAfreshAndAnOffsetLayerStartsOverToo)
{
    // No offset, one ahead and one behind: at document frame 20 the layer stands at its own frame
    // 20, 25 or 17.
    for (int32_t offset : {0, 5, -3}) {
        SCOPED_TRACE("timing offset " + std::to_string(offset));
        KavoDoc doc;
        auto* layer = new ParticleLayer;
        doc.AddLayer(layer);
        layer->SetTimingOffset(offset);
        layer->SetRandomSeed(11);
        doc.SetCurFrame(20);
        // Particle number 0 draws the same whatever the seed (its seeds are products with 0).
        const float before = layer->ParticleAt(5)->startVel.x;

        // The new seed has to replay the simulation from its start and still end at the frame the
        // layer was on.
        layer->SetRandomSeed(12);
        EXPECT_EQ(layer->fSeed, 12);
        EXPECT_EQ(layer->CurFrame(), 20 + offset);
        EXPECT_NE(layer->ParticleAt(5)->startVel.x, before);

        auto* fresh = new ParticleLayer;
        doc.AddLayer(fresh);
        fresh->SetTimingOffset(offset);
        fresh->SetRandomSeed(12);
        // This takes the document's frame, not 20 + offset; the layer applies its offset itself,
        // or the two would not match.
        fresh->SetCurFrame(20);
        EXPECT_TRUE(SameParticles(*layer, *fresh));
    }
}

TEST(ParticleLayerTest, TheActivationChannelLeadsTheGroupsTable)
{
    ParticleLayer layer;
    GroupLayer group;
    EXPECT_EQ(layer.NumChannels(), 29);
    EXPECT_EQ(group.NumChannels(), 28);

    KavoLayerChannel info;
    layer.GetChannelInfo(0, info);
    EXPECT_EQ(info.channelID, 10075);
    EXPECT_EQ(std::string(info.name.Buffer()), "Particles On/Off");
    EXPECT_TRUE(info.separatorAfter);
    EXPECT_TRUE(info.drawAsBar);
    EXPECT_TRUE(info.clickToggles);
    EXPECT_TRUE(info.displayFlagD) << "the rest as reset";
    EXPECT_FALSE(info.displayFlagE);
    EXPECT_EQ(info.subChannelCount, 1);

    // One extra channel in front shifts the group's table by one: row 1 here is row 0 there, and
    // row 28 is row 27.
    for (int32_t id = 1; id < 29; ++id) {
        SCOPED_TRACE(id);
        KavoLayerChannel mine, groups;
        layer.GetChannelInfo(id, mine);
        group.GetChannelInfo(id - 1, groups);
        EXPECT_EQ(mine.channelID, groups.channelID);
        // Wrapping one side in std::string makes this compare the text, not two buffer addresses.
        EXPECT_EQ(std::string(mine.name.Buffer()), groups.name.Buffer());
    }
    EXPECT_EQ(layer.Channel(0, 0, nullptr), &layer.fParticleActivation);
    EXPECT_EQ(layer.Channel(0, 1, nullptr), nullptr);
    EXPECT_EQ(layer.Channel(1, 0, nullptr), &layer.fLayerOrdering);
    EXPECT_EQ(layer.Channel(2, 0, nullptr), &layer.fEnablePhysics);
    // The qualified name skips virtual dispatch. A plain Channel(0, 0, nullptr) would give the
    // activation channel again instead of the base layer's first one.
    EXPECT_EQ(layer.Channel(3, 0, nullptr), layer.KavoLayer::Channel(0, 0, nullptr));
}

TEST(ParticleLayerTest, TheDurationCountsTheActivationKeysButNotTheChildren)
{
    ParticleLayer layer;
    auto* child = new ParticleLayer;
    // If children counted, this key would make the duration 80 instead of the 0 expected below.
    child->fTranslation.SetValue(80, QV_Vector3(1.0f, 0.0f, 0.0f));
    layer.AddLayer(child);
    EXPECT_EQ(layer.AnimDuration(), 0);
    layer.fParticleActivation.SetValue(30, false);
    EXPECT_EQ(layer.AnimDuration(), 30);
    // The latest key decides: 45 on the translation now outlasts 30 on the activation.
    layer.fTranslation.SetValue(45, QV_Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(layer.AnimDuration(), 45);
}

// A child that counts its drawings, to see which particles still show it.
class CountingLayer : public KavoLayer {
public:
    void Draw(KavoDoc*, XGraphics*, const QV_PixelBuffer&, int32_t*, KavoLayer*, int32_t*, RenderSettings*) override
    {
        ++fDrawn;
    }
    int32_t fDrawn = 0;
};

class ParticleChildren : public test::LayerRenderTest {};

TEST_F(ParticleChildren, AChildTakenOutIsShownByNoParticle)
{
    auto* layer = new ParticleLayer;
    fDoc.AddLayer(layer);
    auto* kept = new CountingLayer;
    auto* removed = new CountingLayer;
    layer->AddLayer(kept);
    layer->AddLayer(removed);
    // Seeding after both children are in makes the particles choose between the two, and a fixed
    // value makes that choice repeatable.
    layer->SetRandomSeed(5);
    int32_t showingRemoved = 0;
    for (int32_t i = 0; i < layer->CountParticleSlots(); ++i)
        showingRemoved += layer->ParticleAt(i)->child == removed ? 1 : 0;
    // If no particle showed the child to be removed, the checks after its removal would prove
    // nothing, so the test stops here.
    ASSERT_GT(showingRemoved, 0);

    layer->RemoveLayer(removed);
    // RemoveLayer gives the child back without deleting it, so the test has to. From here on the
    // pointer must not be followed.
    delete removed;
    for (int32_t i = 0; i < layer->CountParticleSlots(); ++i) {
        const KavoLayer* child = layer->ParticleAt(i)->child;
        // This compares addresses without reading through them, so a stale pointer would fail the
        // test here before the drawing below could use it.
        EXPECT_TRUE(child == nullptr || child == kept);
    }
    // Drawing and rendering walk every particle: no freed child may be reached.
    int32_t mode = 0, editState = 0;
    layer->Draw(&fDoc, &fGraphics, Buffer(fScratch), &mode, nullptr, &editState, nullptr);
    // A count above zero shows that the drawing did reach the particles' children.
    EXPECT_GT(kept->fDrawn, 0);
    layer->RenderItem(&fDoc, &fGraphics, Buffer(fTarget), Buffer(fScratch), 0, &fSettings);
}

} // namespace
