// The layer base: defaults, the factory, names, timing offsets, collapsing effects and durations.
#include "lib_kavo/layers/kavolayer.h"

#include <thread>

#include "framework/core/values/qv_crandom.h"
#include "lib_kavo/geometry/k_bone.h"
#include "framework/media/qv_soundfile.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/layers/layerkinds.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/layers/note/notelayer.h"
#include "lib_kavo/layers/particle/particlelayer.h"
#include "lib_kavo/layers/patch/patchlayer.h"
#include "lib_kavo/layers/switch/switchlayer.h"

#include <gtest/gtest.h>

namespace {

::testing::AssertionResult OneKeyAtZero(AnimChannel& channel)
{
    // The count is tested first, so an empty channel fails with "0 keys" and is not asked for the
    // frame of a key it lacks. Returning an AssertionResult instead of a bool puts the odd count
    // or frame into the message of the calling EXPECT_TRUE.
    if (channel.CountKeys() != 1)
        return ::testing::AssertionFailure() << channel.CountKeys() << " keys";
    if (channel.GetKeyWhen(0) != 0)
        return ::testing::AssertionFailure() << "key at " << channel.GetKeyWhen(0);
    return ::testing::AssertionSuccess();
}

// The channel holds components from 0 to 1 while the expectations are written from 0 to 255. The
// tolerance of 0.01 is a hundredth of one such step: an expected 128 needs 128 / 255 = 0.50196,
// and a plain 0.5 would give 127.5 and fail.
void ExpectColor(AnimColor& channel, int r, int g, int b, int a, const char* what)
{
    QV_ColorVector c = channel.GetValue(0);
    EXPECT_NEAR(c.r * 255.0f, r, 0.01f) << what;
    EXPECT_NEAR(c.g * 255.0f, g, 0.01f) << what;
    EXPECT_NEAR(c.b * 255.0f, b, 0.01f) << what;
    EXPECT_NEAR(c.a * 255.0f, a, 0.01f) << what;
    EXPECT_TRUE(OneKeyAtZero(channel)) << what;
}

} // namespace

// The layer belongs to no document or group, so the values come from construction alone. The key
// count is checked beside the value because a channel could read right at frame 0 and still hold a
// second key later on.
TEST(KavoLayerTest, ANewLayerHoldsEveryDefaultAsOneKeyAtFrameZero)
{
    KavoLayer layer;
    QV_Vector3 t = layer.fTranslation.GetValue(0);
    QV_Vector3 s = layer.fScale.GetValue(0);
    QV_Vector3 shear = layer.fShear.GetValue(0);
    EXPECT_EQ(t.x, 0.0f);
    EXPECT_EQ(t.y, 0.0f);
    EXPECT_EQ(t.z, 0.0f);
    EXPECT_EQ(s.x, 1.0f);
    EXPECT_EQ(s.y, 1.0f);
    EXPECT_EQ(s.z, 1.0f);
    EXPECT_EQ(shear.x + shear.y + shear.z, 0.0f);
    EXPECT_TRUE(layer.fVisibility.GetValue(0));
    EXPECT_FALSE(layer.fFlipH.GetValue(0));
    EXPECT_FALSE(layer.fLayerShadow.GetValue(0));
    // The channels have different types, and a braced list in a range-for needs one element type,
    // hence the casts to their shared base.
    for (AnimChannel* channel : {static_cast<AnimChannel*>(&layer.fTranslation), static_cast<AnimChannel*>(&layer.fScale),
                                 static_cast<AnimChannel*>(&layer.fShear), static_cast<AnimChannel*>(&layer.fVisibility),
                                 static_cast<AnimChannel*>(&layer.fPhysicsNudge), static_cast<AnimChannel*>(&layer.fFlipV),
                                 static_cast<AnimChannel*>(&layer.fMotionBlur), static_cast<AnimChannel*>(&layer.fLayerOutline)})
        EXPECT_TRUE(OneKeyAtZero(*channel));

    // The channel is held by reference so that the loop reads the layer's own channels and not
    // copies; the table must not outlive the layer.
    struct Number {
        const char* what;
        AnimVal& channel;
        float value;
    };
    const Number numbers[] = {
        {"rotation x", layer.fRotationX, 0.0f},
        {"rotation y", layer.fRotationY, 0.0f},
        {"rotation z", layer.fRotationZ, 0.0f},
        {"following", layer.fFollowing, 0.0f},
        {"blur", layer.fBlur, 0.0f},
        {"opacity", layer.fAlpha, 1.0f},
        {"ambient occlusion", layer.ambientOcclusion, 0.0f},
        {"shadow angle", layer.fShadowAngle, 5.497787f},
        {"shadow offset", layer.fShadowOffset, 1.0f / 30.0f},
        {"shadow blur", layer.fShadowBlur, 1.0f / 60.0f},
        {"shadow expansion", layer.fShadowExpansion, 0.0f},
        {"shadow noise amplitude", layer.fShadowNoiseAmp, 0.0f},
        {"shadow noise scale", layer.fShadowNoiseScale, 64.0f},
        {"shading angle", layer.fShadingAngle, 5.497787f},
        {"shading offset", layer.fShadingOffset, 1.0f / 30.0f},
        {"shading blur", layer.fShadingBlur, 1.0f / 15.0f},
        {"shading contraction", layer.fShadingContraction, 0.0f},
        {"shading noise scale", layer.fShadingNoiseScale, 64.0f},
        {"perspective blur", layer.fPerspectiveBlur, 1.0f / 60.0f},
        {"perspective scale", layer.fPerspectiveScale, 1.0f},
        {"perspective shear", layer.fPerspectiveShear, 0.0f},
        {"motion-blur frames", layer.fMotionBlurFrames, 2.0f},
        {"motion-blur skip", layer.fMotionBlurSkip, 1.0f},
        {"motion-blur alpha start", layer.fMotionBlurAlphaStart, 0.3f},
        {"motion-blur alpha end", layer.fMotionBlurAlphaEnd, 0.1f},
        {"motion-blur radius", layer.fMotionBlurRadius, 1.0f / 120.0f},
        {"outline width", layer.fOutlineWidth, 1.0f / 243.0f},
        {"motor speed", layer.physicsOptions.fMotorSpeed, 3.14159265f},
    };
    for (const Number& n : numbers) {
        // The float comparison allows a few units in the last place, enough for rounded fractions
        // such as 1 / 243.
        EXPECT_FLOAT_EQ(n.channel.GetValue(0), n.value) << n.what;
        EXPECT_TRUE(OneKeyAtZero(n.channel)) << n.what;
    }
    ExpectColor(layer.fShadowColor, 0, 0, 0, 128, "shadow colour");
    ExpectColor(layer.fShadingColor, 0, 0, 0, 128, "shading colour");
    ExpectColor(layer.fPerspectiveColor, 0, 0, 0, 128, "perspective colour");
    ExpectColor(layer.fOutlineColor, 0, 0, 0, 255, "outline colour");
    QV_Vector2 force = layer.physicsOptions.fForceVector.GetValue(0);
    EXPECT_EQ(force.x, 0.0f);
    EXPECT_EQ(force.y, 1.0f);

    // With -2 a layer follows the whole skeleton flexibly once it sits in a bone layer, while -1
    // would bind it to no bone.
    EXPECT_EQ(layer.parentBone, -2);
    // 2046 is 0x7FE: bits 1 to 10 are set and bit 0 is clear.
    EXPECT_EQ(layer.qualityFlags, 2046);
    EXPECT_EQ(layer.blendMode, BM_NORMAL);
    EXPECT_EQ(layer.masking, MM_MASKED);
    EXPECT_EQ(layer.followLayerID, -1);
    EXPECT_EQ(layer.followCurveID, -1);
    EXPECT_TRUE(layer.visible);
    EXPECT_TRUE(layer.scaleCompensation);
    EXPECT_FALSE(layer.animatedLayerEffects);
    EXPECT_EQ(layer.Document(), nullptr);
    EXPECT_EQ(layer.Parent(), nullptr);
    EXPECT_EQ(layer.actions.CountItems(), 0);
    // The list holds nothing yet but has room for at least four entries; a larger reserve passes
    // too.
    EXPECT_GE(layer.actions.Capacity(), 4);
    EXPECT_TRUE(layer.physicsOptions.fPhysicsEnabled);
    EXPECT_EQ(layer.physicsOptions.fMotorTorque, 10000.0f);
    EXPECT_FLOAT_EQ(layer.physicsOptions.fFriction, 0.3f);
    EXPECT_FLOAT_EQ(layer.physicsOptions.fRestitution, 0.5f);
}

// Each construction draws one number from the generator that QV_Srand seeds for the calling
// thread. A separate QV_CRandom with the same seed replays the sequence, so the expected numbers
// are known without touching that generator.
TEST(KavoLayerTest, TheRandomNumberComesFromTheCallingThreadsGenerator)
{
    QV_Srand(1234);
    QV_CRandom expected(1234);
    int32_t first = expected.Next();
    // Another thread seeding and drawing its own numbers leaves this thread's sequence alone.
    std::thread other([] {
        QV_Srand(99);
        KavoLayer elsewhere;
        QV_CRandom own(99);
        EXPECT_EQ(elsewhere.randomNum, own.Next());
    });
    // Joining before the next layer is made ensures that the other thread has finished seeding
    // with 99 and drawing. If the threads shared one generator, the layer below would then surely
    // get a number from the wrong sequence.
    other.join();
    KavoLayer layer;
    EXPECT_EQ(layer.randomNum, first);
    // The second layer must get the second number of the sequence, which shows that one
    // construction draws exactly one number. An extra draw anywhere in the constructor would shift
    // this value.
    KavoLayer next;
    EXPECT_EQ(next.randomNum, expected.Next());
}

TEST(KavoLayerTest, TheFactoryMakesEveryKindAndAVectorLayerForAnyOtherNumber)
{
    // The type is the number asked for and made is the kind that must come back; they differ only
    // for -5, 0 and 11, which fall back to the vector layer. The two flags serve both the type
    // queries and the class casts below.
    struct Case {
        int32_t type;
        int32_t made;
        bool group;
        bool bone;
    };
    const Case cases[] = {
        {-5, LT_VECTOR, false, false}, {0, LT_VECTOR, false, false},   {1, LT_VECTOR, false, false},
        {2, LT_IMAGE, false, false},   {3, LT_GROUP, true, false},     {4, LT_BONE, true, true},
        {5, LT_SWITCH, true, true},    {6, LT_PARTICLE, true, false},  {7, LT_NOTE, false, false},
        {8, LT_3D, false, false},      {9, LT_AUDIO, false, false},    {10, LT_PATCH, false, false},
        {11, LT_VECTOR, false, false},
    };
    for (const Case& c : cases) {
        KavoLayer* layer = KavoLayer::CreateLayerOfType(c.type);
        // This is an ASSERT because the lines after it dereference the pointer.
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->LayerType(), c.made) << c.type;
        EXPECT_EQ(layer->IsGroupType(), c.group) << c.type;
        EXPECT_EQ(layer->IsBoneType(), c.bone) << c.type;
        // The image row expects false here although its class derives from AudioLayer: the query
        // looks at the sound the layer holds, and a fresh image has none.
        EXPECT_EQ(layer->IsAudioType(), c.made == LT_AUDIO) << c.type;
        // The class tree: every group kind is a group, the switch a bone layer, the image an audio layer.
        EXPECT_EQ(dynamic_cast<GroupLayer*>(layer) != nullptr, c.group) << c.type;
        EXPECT_EQ(dynamic_cast<BoneLayer*>(layer) != nullptr, c.bone) << c.type;
        EXPECT_EQ(dynamic_cast<AudioLayer*>(layer) != nullptr, c.made == LT_AUDIO || c.made == LT_IMAGE);
        // Only the vector kind is a MeshLayer, so code that casts to MeshLayer does not reach
        // patch, note or 3D layers.
        EXPECT_EQ(dynamic_cast<MeshLayer*>(layer) != nullptr, c.made == LT_VECTOR);
        // The factory leaves the layer to its caller, who deletes it through the base pointer.
        delete layer;
    }
    EXPECT_EQ(KavoLayer().LayerType(), LT_UNKNOWN);

    // One table line per kind, each type once.
    int32_t seen = 0;
    for (int32_t i = 0; i < CountLayerKinds(); ++i) {
        const LayerKind& kind = LayerKindAt(i);
        // The bit is tested before it is set, so a second row with the same type finds it taken.
        // Type 3, for example, owns the bit of value 8.
        EXPECT_EQ(seen & (1 << kind.type), 0) << kind.name;
        seen |= 1 << kind.type;
        KavoLayer* made = kind.factory();
        // The type written in the table must agree with what the made layer reports about itself,
        // as the two are stated in different places.
        EXPECT_EQ(made->LayerType(), kind.type) << kind.name;
        delete made;
    }
    // 0x7FE has bits 1 to 10 set. A kind without a row leaves its bit clear, and a row with type 0
    // or 11 would add a bit, so either change shows here.
    EXPECT_EQ(seen, 0x7FE);
}

// Three states are walked through: no sound record, a record without samples, and a record with
// samples. Only the last one counts as audio.
TEST(KavoLayerTest, AnImageLayerCountsAsAudioOnlyWhileItsMovieBroughtSound)
{
    ImageLayer image;
    EXPECT_FALSE(image.IsAudioType());
    image.fSound = new QV_SoundFile;
    EXPECT_FALSE(image.IsAudioType()) << "a sound record without samples";
    // The samples are zeroed, so silence counts as sound too: what matters is that samples are
    // there, not what they hold.
    image.fSound->fSamples = new float[4]();
    image.fSound->fTotalSamples = 4;
    EXPECT_TRUE(image.IsAudioType());

    // No file is loaded; the path's ending alone decides. The sound set above stays in place, so
    // the false for "still.png" also shows that sound does not make a layer a movie.
    image.imagePath.Set("clip.avi");
    EXPECT_TRUE(image.IsMovieLayer());
    image.imagePath.Set("still.png");
    EXPECT_FALSE(image.IsMovieLayer());
}

// Quotes are dropped wherever they stand, not only as a surrounding pair. A name made of quotes
// alone becomes empty, and a null pointer is accepted and also reads back as an empty string, not
// as null.
TEST(KavoLayerTest, NamesLoseTheirDoubleQuotes)
{
    KavoLayer layer;
    layer.SetName("a\"b\"c");
    EXPECT_STREQ(layer.Name(), "abc");
    layer.SetName("\"\"");
    EXPECT_STREQ(layer.Name(), "");
    layer.SetName(nullptr);
    EXPECT_STREQ(layer.Name(), "");
}

TEST(KavoLayerTest, ConstructionCurvesAndHsvImageSetters)
{
    KavoLayer layer;
    // The setter touches the bit of value 2 and leaves the others: 2046 - 2 = 2044, and switching
    // it on again restores 2046.
    layer.ShowConstructionCurves(false);
    EXPECT_EQ(layer.qualityFlags, 2044);
    layer.ShowConstructionCurves(true);
    EXPECT_EQ(layer.qualityFlags, 2046);
    // Allocate returns 0 on success. The width of 2 is asserted as well, so that the -1 further
    // down shows a picture being released and not one that was never there.
    ASSERT_EQ(layer.hsvImageCache.Allocate(2, 2, 32), 0);
    ASSERT_EQ(layer.hsvImageCache.Width(), 2);
    // Changing the path has to drop the cached picture, or the layer would go on showing the one
    // that belongs to the former path.
    layer.SetHsvImage("tint.png");
    EXPECT_STREQ(layer.HsvImage().Buffer(), "tint.png");
    EXPECT_EQ(layer.hsvImageCache.Width(), -1) << "the cached picture is let go";
}

TEST(KavoLayerTest, TimingOffsetsAddUpTheTreeExceptWhileAnActionIsEdited)
{
    GroupLayer outer;
    GroupLayer* inner = new GroupLayer;
    MeshLayer* layer = new MeshLayer;
    outer.AddLayer(inner);
    inner->AddLayer(layer);
    // The fields are written directly because SetTimingOffset would also move the layer's current
    // frame, which plays no part in this sum: 2 + 3 + 4 = 9.
    outer.timingOffset = 2;
    inner->timingOffset = 3;
    layer->timingOffset = 4;
    EXPECT_EQ(layer->TotalTimingOffset(), 9);
    EXPECT_EQ(layer->TimingOffset(), 4);

    // While an action is edited, both queries answer 0 but the stored offset of 4 stays in the
    // field. That is why the total is 9 again as soon as the null name ends the editing.
    layer->ActivatePose("walk", true);
    EXPECT_EQ(layer->TotalTimingOffset(), 0);
    EXPECT_EQ(layer->TimingOffset(), 0);
    layer->SetTimingOffset(50);
    EXPECT_EQ(layer->timingOffset, 4) << "ignored while an action is edited";
    layer->ActivatePose(nullptr, true);
    EXPECT_EQ(layer->TotalTimingOffset(), 9);

    // Offsets read from files cannot overflow the sum.
    outer.timingOffset = INT32_MAX;
    // INT32_MAX + 3 + 4 is held at INT32_MAX; a plain signed sum would overflow, which is
    // undefined behaviour.
    EXPECT_EQ(layer->TotalTimingOffset(), INT32_MAX);
}

// The layer's frame is the document's frame plus the offset: 10 + 5 = 15, then 10 - 3 = 7. The
// channels have to follow, or they would go on showing the value of the former frame.
TEST(KavoLayerTest, ANewOffsetKeepsTheLayerAtTheSameDocumentFrame)
{
    KavoDoc doc;
    MeshLayer* layer = new MeshLayer;
    doc.AddLayer(layer);
    doc.SetCurFrame(10);
    ASSERT_EQ(layer->curFrame, 10);
    layer->SetTimingOffset(5);
    EXPECT_EQ(layer->curFrame, 15);
    EXPECT_EQ(layer->fTranslation.GetCurFrame(), 15);
    layer->SetTimingOffset(-3);
    EXPECT_EQ(layer->curFrame, 7);

    // UpdateCurFrame sets the same document frame again, stepping from the one before first.
    layer->fTranslation.SetValue(7, QV_Vector3(1.0f, 0.0f, 0.0f));
    // Only this one channel is sent back to frame 0, while the layer's own curFrame remains 7. The
    // update must therefore move the channels even though the layer seems to be there already;
    // otherwise Value() would read 0 and not the 1 keyed at frame 7.
    layer->fTranslation.SetCurFrame(0);
    layer->UpdateCurFrame(true);
    EXPECT_EQ(layer->curFrame, 7);
    EXPECT_EQ(layer->fTranslation.Value().x, 1.0f);
}

TEST(KavoLayerTest, SyncCurFrameMovesOnlyLayersThatAreNotThereYet)
{
    KavoDoc doc;
    MeshLayer* loose = new MeshLayer;
    ParticleLayer* particles = new ParticleLayer;
    MeshLayer* emitted = new MeshLayer;
    doc.AddLayer(loose);
    doc.AddLayer(particles);
    particles->AddLayer(emitted);
    // The field is set directly because SetCurFrame would pass the frame on to the layers, and
    // they have to stay behind at 0 for this test.
    doc.fCurFrame = 12;
    emitted->SyncCurFrame(&doc);
    EXPECT_EQ(emitted->curFrame, 0) << "the particle layer sets its children's frames";
    loose->SyncCurFrame(&doc);
    EXPECT_EQ(loose->curFrame, 12);
    loose->curFrame = 12;
    // The channel alone is moved away. Since the layer's curFrame already equals 12, the sync does
    // nothing, unlike UpdateCurFrame(true), which would bring the channel back.
    loose->fTranslation.SetCurFrame(3);
    loose->SyncCurFrame(&doc);
    EXPECT_EQ(loose->fTranslation.GetCurFrame(), 3) << "already there: nothing moves";
}

TEST(KavoLayerTest, SwitchingAnimatedEffectsOffCollapsesTheEffectChannelsOnly)
{
    KavoLayer layer;
    // The effects have to count as animated first, so that the later call really switches them
    // off.
    layer.SetAnimatedLayerEffects(true);
    layer.fBlur.SetValue(10, 0.5f);
    layer.fAlpha.SetValue(10, 0.25f);
    layer.fShadowAngle.SetValue(20, 1.0f);
    layer.fLayerOutline.SetValue(5, true);
    layer.fOutlineColor.SetValue(10, rgb_color{255, 0, 0, 255});
    layer.fMotionBlurRadius.SetValue(30, 0.2f);
    layer.fShadowNoiseAmp.SetValue(10, 0.7f);
    layer.fShadingNoiseScale.SetValue(10, 9.0f);
    layer.fVisibility.SetValue(10, false);
    // The collapse keeps the value at the current frame, so the frame is set after the keys and
    // before the switch. At frame 10 the blur is 0.5; had the layer stayed at frame 0, its default
    // of 0 would have been kept.
    layer.SetCurFrame(10);

    layer.SetAnimatedLayerEffects(false);
    EXPECT_FALSE(layer.HasAnimatedLayerEffects());
    struct Collapsed {
        const char* what;
        AnimVal& channel;
        float value;
    };
    // The first two rows name the values keyed at frame 10. The other two take their value from
    // the collapsed channel, so for them the loop checks the single key and that frame 40 reads
    // the same as frame 0.
    const Collapsed collapsed[] = {
        {"blur", layer.fBlur, 0.5f},
        {"opacity", layer.fAlpha, 0.25f},
        {"shadow angle, halfway from frame 0 to 20", layer.fShadowAngle, layer.fShadowAngle.GetValue(0)},
        {"motion-blur radius", layer.fMotionBlurRadius, layer.fMotionBlurRadius.GetValue(0)},
    };
    for (const Collapsed& c : collapsed) {
        EXPECT_TRUE(OneKeyAtZero(c.channel)) << c.what;
        EXPECT_FLOAT_EQ(c.channel.GetValue(0), c.value) << c.what;
        // Frame 40 lies behind the last key set above, the one at 30, so a key left over would
        // show here.
        EXPECT_FLOAT_EQ(c.channel.GetValue(40), c.value) << c.what;
    }
    EXPECT_FLOAT_EQ(layer.fBlur.GetValue(0), 0.5f);
    EXPECT_TRUE(OneKeyAtZero(layer.fLayerOutline));
    EXPECT_TRUE(layer.fLayerOutline.GetValue(0));
    EXPECT_TRUE(OneKeyAtZero(layer.fOutlineColor));
    EXPECT_NEAR(layer.fOutlineColor.GetValue(0).r, 1.0f, 1e-6f);
    EXPECT_EQ(layer.fShadowNoiseAmp.CountKeys(), 2) << "noise channels keep their keys";
    EXPECT_EQ(layer.fShadingNoiseScale.CountKeys(), 2);
    EXPECT_EQ(layer.fVisibility.CountKeys(), 2) << "visibility keeps its keys";
}

// Durations are counted in document frames: the last key at layer frame 61 with an offset of 11
// ends at 61 - 11 = 50. Camera keys belong to the document, whose own duration is the greatest of
// everything, here 300.
TEST(KavoLayerTest, TheDurationIsTheLastKeyOfAnyChannelButTheCamera)
{
    KavoDoc doc;
    doc.fCameraZoom.SetValue(300, 2.0f);
    MeshLayer* layer = new MeshLayer;
    doc.AddLayer(layer);
    EXPECT_EQ(layer->AnimDuration(), 0);
    layer->fShadingNoiseScale.SetValue(44, 3.0f);
    layer->physicsOptions.fForceVector.SetValue(61, QV_Vector2(1.0f, 0.0f));
    EXPECT_EQ(layer->AnimDuration(), 61);
    layer->timingOffset = 11;
    EXPECT_EQ(layer->AnimDuration(), 50);
    EXPECT_EQ(doc.AnimDuration(), 300) << "the document counts its camera";

    GroupLayer* group = new GroupLayer;
    doc.AddLayer(group);
    group->fEnablePhysics.SetValue(80, true);
    EXPECT_EQ(group->AnimDuration(), 80);
    MeshLayer* child = new MeshLayer;
    // A group takes the later of its own last key and its children's: 80 before the child has
    // keys, 120 afterwards.
    group->AddLayer(child);
    child->fRotationZ.SetValue(120, 1.0f);
    EXPECT_EQ(group->AnimDuration(), 120);
}

TEST(KavoLayerTest, TheChannelTableReachesEveryChannelByEntryAndSubChannel)
{
    KavoLayer layer;
    // The layer is not added to this document. Camera channels come from the document passed to
    // Channel, not from the one a layer belongs to.
    KavoDoc doc;
    KavoLayerChannel info;
    layer.GetChannelInfo(16, info);
    EXPECT_EQ(info.channelID, 10016);
    EXPECT_EQ(info.subChannelCount, 8);
    EXPECT_FALSE(info.displayFlagD);
    EXPECT_STREQ(info.name.Buffer(), "Layer Shadow");
    EXPECT_EQ(layer.Channel(16, 7, nullptr), &layer.fShadowNoiseScale);
    // Eight sub-channels are numbered 0 to 7, so 8 is the first number out of range and gives null
    // instead of reading past the entry.
    EXPECT_EQ(layer.Channel(16, 8, nullptr), nullptr);
    layer.GetChannelInfo(25, info);
    // The identifier cannot be worked out from the position: entry 16 has 10016, but entry 25 has
    // 10021.
    EXPECT_EQ(info.channelID, 10021);
    EXPECT_EQ(info.subChannelCount, 50);
    EXPECT_EQ(layer.Channel(25, 16, nullptr), &layer.fLayerShadow);
    // The last entry gathers the channels of the others, with camera channels at its tail; 49 is
    // the last of its 50.
    EXPECT_EQ(layer.Channel(25, 49, &doc), &doc.fCameraPanTilt);
    // A camera entry without a document has nothing to point at and gives null, so callers must be
    // ready for that.
    EXPECT_EQ(layer.Channel(21, 0, nullptr), nullptr);
    EXPECT_EQ(layer.Channel(21, 0, &doc), &doc.fCameraTrack);
    EXPECT_EQ(layer.Channel(26, 0, &doc), nullptr);
    layer.GetChannelInfo(2, info);
    EXPECT_TRUE(info.displayFlagE);

    // Kinds put their own entries first and shift the base's.
    GroupLayer group;
    // The base has entries 0 to 25, and the group adds two in front: 26 + 2 = 28. The gathering
    // entry therefore moves from 25 to 27 and grows from 50 to 52 sub-channels. Code must not keep
    // an entry number across kinds.
    EXPECT_EQ(group.NumChannels(), 28);
    EXPECT_EQ(group.Channel(0, 0, nullptr), &group.fLayerOrdering);
    EXPECT_EQ(group.Channel(1, 0, nullptr), &group.fEnablePhysics);
    EXPECT_EQ(group.Channel(2, 0, nullptr), &group.fTranslation);
    group.GetChannelInfo(27, info);
    EXPECT_EQ(info.subChannelCount, 52);
    EXPECT_EQ(group.Channel(27, 0, nullptr), &group.fLayerOrdering);
    SwitchLayer switchLayer;
    EXPECT_EQ(switchLayer.Channel(0, 0, nullptr), &switchLayer.fSwitchKeys);
    switchLayer.GetChannelInfo(0, info);
    EXPECT_EQ(info.channelID, 10065);
    // The switch entry, the twelve bone entries and the group's two lead.
    EXPECT_EQ(switchLayer.Channel(15, 0, nullptr), &switchLayer.fTranslation);
}

TEST(KavoLayerTest, ClearingTheAnimationKeepsKeysUpToTheOffset)
{
    GroupLayer group;
    MeshLayer* child = new MeshLayer;
    group.AddLayer(child);
    group.timingOffset = 10;
    group.fRotationZ.SetValue(10, 1.0f);
    group.fRotationZ.SetValue(30, 2.0f);
    child->fAlpha.SetValue(40, 0.5f);
    // With the default key at 0 the rotation had keys at 0, 10 and 30. One remains, at layer frame
    // 10, which the offset of 10 makes document frame 0. The call also reaches the child, whose
    // key at 40 goes.
    group.ClearAnimation(true);
    EXPECT_EQ(group.fRotationZ.CountKeys(), 1);
    EXPECT_EQ(group.fRotationZ.GetKeyWhen(0), 10);
    EXPECT_EQ(child->fAlpha.CountKeys(), 1);
}

// Bones are referred to by number. A layer on the deleted bone passes to that bone's parent, a
// layer on a higher number moves down by one, and negative bindings stay. The skeleton must still
// hold the bone when this is called, since its parent is read there.
TEST(KavoLayerTest, ParentBonesFollowABoneDeletedFromTheParentSkeleton)
{
    BoneLayer bones;
    K_Bone* root = bones.fSkeleton.AddBone(0);
    K_Bone* middle = bones.fSkeleton.AddBone(0);
    bones.fSkeleton.AddBone(0);
    middle->fParent = 0;
    (void)root;
    MeshLayer* carried = new MeshLayer;
    bones.AddLayer(carried);
    carried->parentBone = 1;
    carried->DeleteParentBone(1);
    EXPECT_EQ(carried->parentBone, 0) << "the deleted bone's parent carries it";
    carried->parentBone = 2;
    // Deleting bone 0 makes bone 2 the new bone 1; the layer keeps its bone, only the number
    // changes.
    carried->DeleteParentBone(0);
    EXPECT_EQ(carried->parentBone, 1);
    carried->parentBone = -2;
    carried->DeleteParentBone(0);
    EXPECT_EQ(carried->parentBone, -2);

    GroupLayer plain;
    MeshLayer* loose = new MeshLayer;
    plain.AddLayer(loose);
    loose->parentBone = 3;
    loose->DeleteParentBone(0);
    EXPECT_EQ(loose->parentBone, 3) << "only bone kinds carry layers";
}

TEST(KavoLayerTest, OffsetsAndFramesNearTheIntegerLimitsStayInRange)
{
    // Offsets come from files; no sum of them may overflow (the sanitizers check it).
    KavoDoc doc;
    SwitchLayer* switchLayer = new SwitchLayer;
    doc.AddLayer(switchLayer);
    GroupLayer* group = new GroupLayer;
    switchLayer->AddLayer(group);
    MeshLayer* layer = new MeshLayer;
    group->AddLayer(layer);
    // Two greatest offsets above a least one make the sum pass the upper limit before it comes
    // back, so clamping the final result alone would not be enough.
    switchLayer->timingOffset = INT32_MAX;
    group->timingOffset = INT32_MAX;
    layer->timingOffset = INT32_MIN;
    // The frames include both ends of the range, where adding or subtracting even 1 can overflow.
    for (int32_t frame : {INT32_MIN, -1, 0, 100, INT32_MAX}) {
        doc.SetCurFrame(frame);
        layer->SetCurFrame(frame);
        layer->UpdateCurFrame(true);
        layer->SyncCurFrame(&doc);
        layer->IsVisibleAtFrame(&doc, true, false, frame);
        switchLayer->SetValue(frame, "x");
        switchLayer->GetValue(frame);
        group->IsPhysicsEnabled(frame);
        layer->SetTimingOffset(INT32_MAX);
        // The setter has just changed the offset, so the least value is put back directly for the
        // next frame.
        layer->timingOffset = INT32_MIN;
    }
    // The bound holds for any 32-bit number; what counts is that the call subtracts an offset of
    // INT32_MIN without overflowing.
    EXPECT_GE(layer->AnimDuration(), INT32_MIN);
    EXPECT_EQ(switchLayer->TotalTimingOffset(), INT32_MAX);
}
