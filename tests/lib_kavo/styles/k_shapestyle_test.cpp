// Shape effects: the factory table, every effect's record, the older record forms, and the base fill.
#include "lib_kavo/styles/k_shapestyle.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/streams/qv_path.h"
#include "framework/core/values/qv_boundingbox.h"
#include "framework/core/values/qv_rect.h"
#include "framework/graphics/images/qv_pixelbuffer.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/styles/ss_angledpen.h"
#include "lib_kavo/styles/ss_crayon.h"
#include "lib_kavo/styles/ss_gradient.h"
#include "lib_kavo/styles/ss_gradient2.h"
#include "lib_kavo/styles/ss_halo.h"
#include "lib_kavo/styles/ss_shaded.h"
#include "lib_kavo/styles/ss_shadow.h"
#include "lib_kavo/styles/ss_sketchy.h"
#include "lib_kavo/styles/ss_soft.h"
#include "lib_kavo/styles/ss_splotchy.h"
#include "lib_kavo/styles/ss_spots.h"
#include "lib_kavo/styles/ss_texture.h"
#include "lib_kavo/styles/ss_texture2.h"
#include "tests/lib_kavo/geometry_fixtures.h"

namespace {

// Exercises the shape effects through their common base class: the factory, the text records, the
// base fill, the virtual slot order and the editor hook. The parameterised tests send each effect
// type along one path: Make creates it, Modify moves it off its defaults, Saved turns it into
// text, and a fresh effect loads that text. The editor tests install FakeEditor, whose static
// members bring the arguments of a call back to the test and tell it how to answer.
std::unique_ptr<K_ShapeStyle> Make(int32_t type)
{
    return std::unique_ptr<K_ShapeStyle>(K_ShapeStyle::CreateStyleOfType(SS_COMMAND_FIRST + type));
}

// The tests compare effects by this text, so a difference beyond the printed digits, such as
// 0.016667 for 0.0166667, goes unnoticed.
std::string Saved(K_ShapeStyle& effect)
{
    return test::WrittenText([&effect](QV_IoStream& stream) { effect.Save(stream); });
}

// Expected channels are given as 0 to 255 and compared as fractions: 128 becomes about 0.50196.
// The tolerance is far below one step of 1/255, so a colour off by one fails.
void ExpectColor(const QV_ColorVector& color, int r, int g, int b, int a)
{
    EXPECT_NEAR(color.r, r / 255.0f, 1e-6f);
    EXPECT_NEAR(color.g, g / 255.0f, 1e-6f);
    EXPECT_NEAR(color.b, b / 255.0f, 1e-6f);
    EXPECT_NEAR(color.a, a / 255.0f, 1e-6f);
}

// Changes every saved setting of an effect of the type away from its default.
void Modify(K_ShapeStyle& effect)
{
    // The cast in each branch depends on StyleType naming the object's real class.
    switch (effect.StyleType()) {
    case SS_TYPE_SHADED: {
        auto& shaded = static_cast<SS_Shaded&>(effect);
        // Some channels are keyed at frame 0 and some later, so the records hold both still and
        // animated settings.
        shaded.fLightAngle.SetValue(10, 1.5f);
        shaded.fOffset.SetValue(0, 0.25f);
        shaded.fBlur.SetValue(4, 0.125f);
        shaded.fShadowColor.SetValue(0, rgb_color{10, 20, 30, 40});
        shaded.fShadowOnly = true;
        break;
    }
    case SS_TYPE_SPLOTCHY: {
        auto& splotchy = static_cast<SS_Splotchy&>(effect);
        splotchy.fMagnitude = 7;
        splotchy.fScale = 0.5f;
        splotchy.fMonochrome = false;
        break;
    }
    case SS_TYPE_SOFT:
        static_cast<SS_Soft&>(effect).fBlurRadius.SetValue(5, 0.25f);
        break;
    case SS_TYPE_SPOTS: {
        auto& spots = static_cast<SS_Spots&>(effect);
        spots.fSpotLength = 0.5f;
        spots.fSpotWidth = 0.25f;
        spots.fLengthSpacing = 2.0f;
        spots.fWidthSpacing = 1.5f;
        spots.fAngle = 1.25f;
        spots.fSpotColor = rgb_color{1, 2, 3, 4};
        break;
    }
    case SS_TYPE_HALO: {
        auto& halo = static_cast<SS_Halo&>(effect);
        halo.fInsetRadius.SetValue(0, 0.5f);
        halo.fBlurRadius.SetValue(8, 0.75f);
        halo.fHaloColor.SetValue(2, rgb_color{0, 0, 255, 255});
        halo.fHaloOnly = true;
        break;
    }
    case SS_TYPE_GRADIENT: {
        auto& gradient = static_cast<SS_Gradient&>(effect);
        gradient.fAngle.SetValue(0, 1.0f);
        gradient.fColor1.SetValue(3, rgb_color{9, 9, 9, 9});
        gradient.fColor2.SetValue(12, rgb_color{0, 255, 0, 255});
        gradient.fRadial = true;
        break;
    }
    case SS_TYPE_TEXTURE: {
        auto& texture = static_cast<SS_Texture&>(effect);
        texture.fPath = "/nowhere/wood grain.png";
        texture.fFillMode = 1;
        break;
    }
    case SS_TYPE_SKETCHY:
        static_cast<SS_Sketchy&>(effect).fRadius = 0.125f;
        break;
    case SS_TYPE_ANGLEDPEN: {
        auto& pen = static_cast<SS_AngledPen&>(effect);
        pen.fRadius = 0.25f;
        pen.fAngle = 2.0f;
        break;
    }
    case SS_TYPE_GRADIENT2: {
        auto& gradient = static_cast<SS_Gradient2&>(effect);
        gradient.fKind = SS_Gradient2::KIND_ANGLE;
        gradient.fAllowTransparency = true;
        // The new stop joins the two a default gradient has, so the record announces three.
        gradient.AddStop(0.5f, rgb_color{255, 0, 0, 128})->fPosition.SetValue(20, 0.75f);
        break;
    }
    case SS_TYPE_TEXTURE2: {
        auto& texture = static_cast<SS_Texture2&>(effect);
        texture.fPath = "/nowhere/clip.avi";
        texture.fFillMode = 2;
        break;
    }
    case SS_TYPE_SHADOW: {
        auto& shadow = static_cast<SS_Shadow&>(effect);
        shadow.fLightAngle.SetValue(0, 0.5f);
        shadow.fOffset.SetValue(3, 0.75f);
        shadow.fBlur.SetValue(0, 0.0625f);
        shadow.fShadowColor.SetValue(6, rgb_color{50, 60, 70, 80});
        break;
    }
    case SS_TYPE_CRAYON: {
        auto& crayon = static_cast<SS_Crayon&>(effect);
        crayon.fLineWidth.SetValue(0, 0.05f);
        crayon.fDensity.SetValue(7, 0.5f);
        crayon.fEraseToBackground = true;
        crayon.fMinimizeRandomness = true;
        crayon.fSeed = 12345;
        break;
    }
    default:
        // FAIL leaves Modify but not the calling test, which is marked as failed and carries on. A
        // new effect type needs its own case here before the record tests can pass.
        FAIL() << "no modification for type " << effect.StyleType();
    }
}

// The parameter is the effect's type number, without the command offset that Make adds.
class ShapeStyleRecordTest : public ::testing::TestWithParam<int32_t> {};

// Records the arguments its filter receives.
class FilterSpy : public K_ShapeStyle {
public:
    // This is the one override, so Render and the other operations called on the spy are the base
    // class's own.
    void FilterImage(QV_PixelBuffer* image, QV_Rect rect, QV_PixelBuffer* scratch, KavoDoc* document,
                     float scale) override
    {
        calls++;
        fImage = image;
        fRect = rect;
        // The descriptor is copied, not its address, because Render passes one that it has
        // narrowed itself and that may be gone once the call returns. hadScratch tells a null
        // pointer from an empty descriptor.
        fScratch = scratch ? *scratch : QV_PixelBuffer();
        hadScratch = scratch != nullptr;
        fDocument = document;
        fScale = scale;
    }

    int calls = 0;
    QV_PixelBuffer* fImage = nullptr;
    QV_Rect fRect;
    QV_PixelBuffer fScratch;
    bool hadScratch = false;
    KavoDoc* fDocument = nullptr;
    float fScale = 0.0f;
};

} // namespace

TEST(K_ShapeStyleTest, TheFactoryMakesEachTypeFromItsCommandAndNothingElse)
{
    // Type numbers run without gaps from 0 to SS_TYPE_CRAYON, and each must give an effect that
    // reports the same number back.
    for (int32_t type = 0; type <= SS_TYPE_CRAYON; ++type) {
        std::unique_ptr<K_ShapeStyle> effect = Make(type);
        ASSERT_NE(effect, nullptr) << type;
        EXPECT_EQ(effect->StyleType(), type);
        bool placedByHandles = type == SS_TYPE_GRADIENT2 || type == SS_TYPE_TEXTURE2;
        EXPECT_EQ(effect->IsPositionDependent(), placedByHandles) << type;
        bool previewed = type == SS_TYPE_SHADED || type == SS_TYPE_GRADIENT2 || type == SS_TYPE_TEXTURE2;
        EXPECT_EQ(effect->HasEditorPreview(), previewed) << type;
        EXPECT_EQ(effect->Duration(), 0) << "nothing is animated in a new effect of type " << type;
    }
    // Commands that name no effect, the plain one among them, give null, so callers have to check.
    // The cast gives the braced list one element type, which the loop needs to deduce it.
    for (int32_t command : {int32_t(SS_COMMAND_PLAIN), 10216, 0, -1, 10203 + 100}) {
        EXPECT_EQ(K_ShapeStyle::CreateStyleOfType(command), nullptr) << command;
    }
}

// The values are checked on an effect from the factory, as opposed to one built directly by its
// constructor.
TEST(K_ShapeStyleTest, TheFactoryFillsInTheSplotchySettings)
{
    std::unique_ptr<K_ShapeStyle> effect = Make(SS_TYPE_SPLOTCHY);
    auto& splotchy = static_cast<SS_Splotchy&>(*effect);
    EXPECT_EQ(splotchy.fMagnitude, 24);
    EXPECT_FLOAT_EQ(splotchy.fScale, 0.13333334f);
    EXPECT_TRUE(splotchy.fMonochrome);
}

// Constructor arguments become channel keys at frame 0, one for each channel, so a new effect is
// constant until a later frame is keyed.
TEST(K_ShapeStyleTest, ParameterisedConstructorsKeyTheirValuesAtFrameZero)
{
    SS_Shaded shaded(1.0f, 0.5f, 0.25f, rgb_color{1, 2, 3, 4});
    EXPECT_FLOAT_EQ(shaded.fLightAngle.GetValue(0), 1.0f);
    EXPECT_FLOAT_EQ(shaded.fOffset.GetValue(0), 0.5f);
    EXPECT_FLOAT_EQ(shaded.fBlur.GetValue(0), 0.25f);
    ExpectColor(shaded.fShadowColor.GetValue(0), 1, 2, 3, 4);
    EXPECT_FALSE(shaded.fShadowOnly);
    EXPECT_EQ(shaded.fLightAngle.CountKeys(), 1);

    SS_Halo halo(0.1f, 0.2f, rgb_color{5, 6, 7, 8}, true);
    EXPECT_FLOAT_EQ(halo.fInsetRadius.GetValue(0), 0.1f);
    EXPECT_FLOAT_EQ(halo.fBlurRadius.GetValue(0), 0.2f);
    ExpectColor(halo.fHaloColor.GetValue(0), 5, 6, 7, 8);
    EXPECT_TRUE(halo.fHaloOnly);

    SS_Shadow shadow(0.3f, 0.4f, 0.6f, rgb_color{9, 10, 11, 12});
    EXPECT_FLOAT_EQ(shadow.fBlur.GetValue(0), 0.6f);
    ExpectColor(shadow.fShadowColor.GetValue(0), 9, 10, 11, 12);

    EXPECT_FLOAT_EQ(SS_Soft(0.7f).fBlurRadius.GetValue(0), 0.7f);
}

TEST(K_ShapeStyleTest, DefaultEffectsHoldTheirDefaultSettings)
{
    SS_Shaded shaded;
    // The default light angle is three quarters of pi.
    EXPECT_FLOAT_EQ(shaded.fLightAngle.GetValue(0), 2.3561945f);
    ExpectColor(shaded.fShadowColor.GetValue(0), 0, 0, 0, 128);
    SS_Halo halo;
    EXPECT_FLOAT_EQ(halo.fInsetRadius.GetValue(0), 0.016666668f);
    ExpectColor(halo.fHaloColor.GetValue(0), 255, 255, 0, 255);
    SS_Shadow shadow;
    EXPECT_FLOAT_EQ(shadow.fOffset.GetValue(0), 0.0082304524f);
    ExpectColor(shadow.fShadowColor.GetValue(0), 0, 0, 0, 96);
    SS_Gradient2 gradient;
    // A new gradient already has a white stop first and a second stop at position 1. Loading a
    // record replaces these two.
    ASSERT_EQ(gradient.CountStops(), 2);
    EXPECT_FLOAT_EQ(gradient.StopAt(1)->fPosition.GetValue(0), 1.0f);
    ExpectColor(gradient.StopAt(0)->fColor.GetValue(0), 255, 255, 255, 255);
    EXPECT_EQ(gradient.fCachedFrame, -1);
    SS_Crayon crayon;
    EXPECT_FLOAT_EQ(crayon.fDensity.GetValue(0), 0.9f);
    EXPECT_TRUE(crayon.fBrushStrokes);
    EXPECT_EQ(crayon.fStrokeAlpha, 255);
}

TEST_P(ShapeStyleRecordTest, ARecordReadsBackIntoAFreshEffectAndConsumesExactlyItself)
{
    std::unique_ptr<K_ShapeStyle> original = Make(GetParam());
    Modify(*original);
    std::string text = Saved(*original);
    // Without this check a Modify that changed nothing would let the round trip pass even if Load
    // ignored its input.
    EXPECT_NE(text, Saved(*Make(GetParam()))) << "the modified settings are part of the record";

    QV_MemStream stream;
    // The number behind the record acts as a marker: a Load that stops early leaves part of the
    // record in front of it, and one that goes too far swallows it. The blank keeps it apart from
    // the record's last value.
    test::FillStream(stream, text + " 777");
    std::unique_ptr<K_ShapeStyle> copy = Make(GetParam());
    ASSERT_TRUE(copy->Load(stream));
    int32_t next = 0;
    ASSERT_TRUE(stream.ReadInt(next));
    EXPECT_EQ(next, 777);
    // Saving the copy and comparing the text covers each saved setting without a comparison per
    // effect class.
    EXPECT_EQ(Saved(*copy), text);
}

TEST_P(ShapeStyleRecordTest, ATruncatedRecordFailsTheRead)
{
    std::unique_ptr<K_ShapeStyle> original = Make(GetParam());
    Modify(*original);
    std::string text = Saved(*original);
    // Without its last value, or, when it ends with a block, without that block's key count (a
    // block may end at the end of the text without its "]").
    size_t end = text.find_last_not_of(" \t\r\n");
    // The modified splotchy effect saves as "7 0.5 false ": its last visible character is at 10
    // and the blank before that word at 5, so the first 6 characters remain, "7 0.5 ". A record
    // ending in "]" is cut right after its last "keys".
    std::string cut = text[end] == ']' ? text.substr(0, text.rfind("keys") + 4)
                                       : text.substr(0, text.find_last_of(" \t\r\n", end) + 1);
    QV_MemStream stream;
    test::FillStream(stream, cut);
    EXPECT_FALSE(Make(GetParam())->Load(stream)) << cut;
}

// The editors copy an effect through a memory stream that starts at 256 bytes, at version 32.
TEST_P(ShapeStyleRecordTest, ACopyThroughTheEditorsMemoryStreamIsEqual)
{
    std::unique_ptr<K_ShapeStyle> original = Make(GetParam());
    Modify(*original);
    if (GetParam() == SS_TYPE_GRADIENT2) {
        // More than the first 256 bytes.
        auto& gradient = static_cast<SS_Gradient2&>(*original);
        // Stops at 0 to 0.5, each with a second colour key at frames 12 to 17, push the record
        // past the stream's starting size, so the stream has to grow while it is written.
        for (int32_t i = 0; i < 6; ++i)
            gradient.AddStop(0.1f * static_cast<float>(i), rgb_color{10, 20, 30, 40})->fColor.SetValue(
                12 + i, rgb_color{1, 2, 3, 4});
    }
    QV_MemStream stream;
    stream.Open(256);
    // The version decides which record form Load expects, so it is set before saving and stays in
    // force for the read after the rewind.
    stream.SetVersion(32);
    original->Save(stream);
    stream.Rewind();
    std::unique_ptr<K_ShapeStyle> copy = Make(GetParam());
    ASSERT_TRUE(copy->Load(stream));
    EXPECT_EQ(Saved(*copy), Saved(*original));
    // These answers come from the loaded object through the base interface, not from its text, so
    // they show that the loaded channels are reachable there too.
    EXPECT_EQ(copy->CountChannels(), original->CountChannels());
    EXPECT_EQ(copy->Duration(), original->Duration());
}

// Range leaves out its upper end, hence the + 1 to include the crayon. A type added behind it
// needs a wider range here.
INSTANTIATE_TEST_SUITE_P(EveryEffect, ShapeStyleRecordTest, ::testing::Range<int32_t>(0, SS_TYPE_CRAYON + 1));

// The separators are part of the expected text: the plain records end in a blank, while channel
// blocks end in a newline followed by tabs or a blank that differ between effects. Changing one
// alters the files that are written.
TEST(K_ShapeStyleTest, RecordsFollowTheBlankAndTabPatternOfTheirEffect)
{
    SS_Splotchy splotchy;
    splotchy.fMagnitude = 24;
    splotchy.fScale = 0.5f;
    splotchy.fMonochrome = true;
    EXPECT_EQ(Saved(splotchy), "24 0.5 true ");
    EXPECT_EQ(Saved(*Make(SS_TYPE_ANGLEDPEN)), "0.016667 0.785398 ");
    // The colour is written last, as whole numbers from 0 to 255, unlike the fractions used inside
    // channel blocks.
    EXPECT_EQ(Saved(*Make(SS_TYPE_SPOTS)), "0.066667 0.016667 0.133333 0.033333 0.785398 255 0 0 255 ");

    std::string soft = Saved(*Make(SS_TYPE_SOFT));
    EXPECT_EQ(soft.substr(soft.size() - 4), "]\n\t\t");
    std::string shadow = Saved(*Make(SS_TYPE_SHADOW));
    EXPECT_EQ(shadow.substr(shadow.size() - 3), "]\n ");
    std::string gradient = Saved(*Make(SS_TYPE_GRADIENT2));
    // The first line holds the kind, the transparency flag and the number of stops; the stops
    // follow in blocks.
    EXPECT_EQ(gradient.substr(0, gradient.find('\n') + 1), "0 false 2\n");
}

TEST(K_ShapeStyleTest, OlderDocumentsStoreHaloShadingAndSoftEdgeAsPlainValues)
{
    QV_MemStream stream;
    // The values are inset, blur, four colour parts and the flag. Version 15 makes Load take them
    // as plain numbers and turn each into a channel.
    test::FillStream(stream, "0.1 0.2 10 20 300 40 true", 15);
    SS_Halo halo;
    ASSERT_TRUE(halo.Load(stream));
    EXPECT_FLOAT_EQ(halo.fInsetRadius.GetValue(0), 0.1f);
    EXPECT_FLOAT_EQ(halo.fBlurRadius.GetValue(0), 0.2f);
    // The green part comes through as 20, while the blue part 300 is held at 255; wrapping round
    // in a byte would have given 44.
    ExpectColor(halo.fHaloColor.GetValue(0), 10, 20, 255, 40);
    EXPECT_EQ(halo.fHaloColor.CountKeys(), 1);
    EXPECT_TRUE(halo.fHaloOnly);
    // Writing always gives the current form, with channel blocks.
    EXPECT_NE(Saved(halo).find("keys 1"), std::string::npos);

    // Here the order is light angle, offset, blur, the four colour parts and the shadow-only flag.
    // FillStream replaces the earlier contents, so the stream can be used again.
    test::FillStream(stream, "1 0.5 0.25 0 0 0 128 true", 15);
    SS_Shaded shaded;
    ASSERT_TRUE(shaded.Load(stream));
    EXPECT_FLOAT_EQ(shaded.fLightAngle.GetValue(0), 1.0f);
    EXPECT_FLOAT_EQ(shaded.fBlur.GetValue(0), 0.25f);
    EXPECT_TRUE(shaded.fShadowOnly);

    test::FillStream(stream, "0.3", 15);
    SS_Soft soft;
    ASSERT_TRUE(soft.Load(stream));
    EXPECT_FLOAT_EQ(soft.fBlurRadius.GetValue(0), 0.3f);

    // From version 16 a plain number is no channel block.
    test::FillStream(stream, "0.3", 16);
    EXPECT_FALSE(SS_Soft().Load(stream));
}

TEST(K_ShapeStyleTest, TheGradientTransparencyFlagIsReadFromVersion28)
{
    // One stop is two channel blocks, position and then colour. Each holds one key whose value
    // comes last: 0.25 for the position, and 1 0 0 1 for the colour, which is opaque red as
    // fractions.
    const std::string stop = " [ keys 1 0 1 0.1 0.5 0.25 ] [ keys 1 0 1 0.1 0.5 1 0 0 1 ]";
    QV_MemStream stream;
    // Before version 28 the header is just kind and stop count, so "2 1" means kind 2 with one
    // stop.
    test::FillStream(stream, "2 1" + stop, 27);
    SS_Gradient2 gradient;
    // Set beforehand so that the check below proves Load resets the flag when the record has none,
    // instead of leaving the old value.
    gradient.fAllowTransparency = true;
    ASSERT_TRUE(gradient.Load(stream));
    EXPECT_EQ(gradient.fKind, SS_Gradient2::KIND_REFLECTED);
    EXPECT_FALSE(gradient.fAllowTransparency);
    ASSERT_EQ(gradient.CountStops(), 1);
    EXPECT_FLOAT_EQ(gradient.StopAt(0)->fPosition.GetValue(0), 0.25f);
    ExpectColor(gradient.StopAt(0)->fColor.GetValue(0), 255, 0, 0, 255);

    test::FillStream(stream, "2 true 1" + stop, 28);
    // Loading into the same gradient again still leaves one stop, so Load replaces the stops it
    // finds and does not append to them.
    ASSERT_TRUE(gradient.Load(stream));
    EXPECT_TRUE(gradient.fAllowTransparency);
    EXPECT_EQ(gradient.CountStops(), 1);
}

// The header promises three stops but the text ends inside the third. Load reports the failure and
// leaves the two complete stops in place, so a caller that gets false holds a partly loaded
// effect, not the one it had before.
TEST(K_ShapeStyleTest, AGradientWithABrokenStopKeepsTheStopsReadBefore)
{
    QV_MemStream stream;
    test::FillStream(stream, "0 false 3 [ keys 1 0 1 0.1 0.5 0.5 ] [ keys 1 0 1 0.1 0.5 1 1 1 1 ] [ keys");
    SS_Gradient2 gradient;
    EXPECT_FALSE(gradient.Load(stream));
    EXPECT_EQ(gradient.CountStops(), 2);
}

TEST(K_ShapeStyleTest, CrayonRecordsGainTheRandomnessFlagAt29AndTheSeedAt31)
{
    const std::string channels = "[ keys 1 0 1 0.1 0.5 0.04 ] [ keys 1 0 1 0.1 0.5 0.6 ] true";
    struct Case {
        int32_t version;
        const char* rest;
        bool minimize;
        bool seedRead;
    };
    // The three records share their channels and first flag and differ in the rest: nothing more
    // at 28, the randomness flag at 30, and flag and seed at 31. The 5 at the end is a marker for
    // the next read.
    for (const Case& c : {Case{28, " 5", false, false}, Case{30, " true 5", true, false},
                          Case{31, " true 4321 5", true, true}}) {
        QV_MemStream stream;
        test::FillStream(stream, channels + c.rest, c.version);
        SS_Crayon crayon;
        // Starting from the opposite value means the expected one can come from Load alone. For
        // version 28 that shows a missing flag is set to false, not left as it was.
        crayon.fMinimizeRandomness = !c.minimize;
        // The seed the constructor chose is noted, because a record older than 31 must leave it
        // untouched.
        int32_t drawnSeed = crayon.fSeed;
        ASSERT_TRUE(crayon.Load(stream)) << c.version;
        EXPECT_FLOAT_EQ(crayon.fLineWidth.GetValue(0), 0.04f);
        EXPECT_FLOAT_EQ(crayon.fDensity.GetValue(0), 0.6f);
        EXPECT_TRUE(crayon.fEraseToBackground);
        EXPECT_EQ(crayon.fMinimizeRandomness, c.minimize) << c.version;
        EXPECT_EQ(crayon.fSeed, c.seedRead ? 4321 : drawnSeed) << c.version;
        int32_t next = 0;
        ASSERT_TRUE(stream.ReadInt(next));
        // Treating the marker as a seed or flag at the wrong version would use it up, and this
        // read would fail or give another number.
        EXPECT_EQ(next, 5) << c.version;
    }
}

// Bounds include their last row and column: 10 to 14 is 5 columns and 20 to 27 is 8 rows. Moved to
// the origin they become 0, 0, 4, 7, which matches the 5 by 8 image exactly.
TEST(K_ShapeStyleTest, TheBaseFillFiltersTheImageOverTheBoundsMovedToTheOrigin)
{
    uint8_t imagePixels[5 * 8 * 4] = {};
    uint8_t scratchPixels[40 * 30 * 4] = {};
    // The fields are pixels, width, height, depth, bytes per pixel and bytes per row; a row of 5
    // pixels takes 5 * 4 = 20 bytes.
    QV_PixelBuffer image{imagePixels, 5, 8, 32, 4, 20};
    QV_PixelBuffer scratch{scratchPixels, 40, 30, 32, 4, 160};
    FilterSpy spy;
    KavoDoc* document = reinterpret_cast<KavoDoc*>(&spy);
    spy.Render(nullptr, &image, QV_Rect(10, 20, 14, 27), QV_BoundingBox(), &scratch, document, nullptr, 2.5f,
               nullptr, true);
    ASSERT_EQ(spy.calls, 1);
    EXPECT_EQ(spy.fImage, &image);
    EXPECT_EQ(spy.fRect, QV_Rect(0, 0, 4, 7));
    ASSERT_TRUE(spy.hadScratch);
    EXPECT_EQ(spy.fScratch.pixels, scratchPixels);
    // The scratch buffer is narrowed to the size of the bounds, but its row length must stay at 40
    // * 4 = 160 bytes, since the same memory is still laid out in rows of 40 pixels.
    EXPECT_EQ(spy.fScratch.width, 5);
    EXPECT_EQ(spy.fScratch.height, 8);
    EXPECT_EQ(spy.fScratch.depth, 32);
    EXPECT_EQ(spy.fScratch.bytesPerPixel, 4);
    EXPECT_EQ(spy.fScratch.rowBytes, 160);
    EXPECT_EQ(scratch.width, 40) << "the caller's descriptor is not changed";
    EXPECT_EQ(spy.fDocument, document);
    EXPECT_FLOAT_EQ(spy.fScale, 2.5f);
}

TEST(K_ShapeStyleTest, TheBaseReadsAndWritesNothingAndIsNotPlacedByHandles)
{
    FilterSpy spy;
    EXPECT_EQ(spy.StyleType(), 0);
    EXPECT_FALSE(spy.IsPositionDependent());
    EXPECT_FALSE(spy.HasEditorPreview());
    EXPECT_EQ(spy.Duration(), 0);
    EXPECT_EQ(spy.Extent(), 0.0f);
    EXPECT_EQ(spy.CountChannels(), 0);
    EXPECT_EQ(spy.Channel(0), nullptr);
    KavoDoc document;
    spy.GatherMedia(&document, QV_Path("/nowhere/gathered"));
    EXPECT_FALSE(document.fDirty);
    EXPECT_EQ(Saved(spy), "");
    QV_MemStream stream;
    test::FillStream(stream, "42");
    // Reading nothing counts as success, and the 42 is still there for the next read. An effect
    // without settings can thus rely on the base version.
    EXPECT_TRUE(spy.Load(stream));
    int32_t next = 0;
    EXPECT_TRUE(stream.ReadInt(next));
    EXPECT_EQ(next, 42);
    // With no image and the last argument false, Render returns without reaching the filter, so a
    // null image is not passed on to it.
    spy.Render(nullptr, nullptr, QV_Rect(), QV_BoundingBox(), nullptr, nullptr, nullptr, 1.0f, nullptr, false);
    EXPECT_EQ(spy.calls, 0);
}

namespace {

// The vtable slot of a virtual member under the Itanium C++ ABI, where a pointer to a virtual
// member holds 1 + the slot's byte offset; -1 for any other representation.
template <typename Member>
ptrdiff_t VirtualSlot(Member member)
{
    // Under this ABI the first word identifies the function and the second adjusts the object
    // pointer. The copy below reads both, so a pointer of another size has to stop the build.
    static_assert(sizeof(Member) == 2 * sizeof(ptrdiff_t), "a pointer to member of two words");
    ptrdiff_t words[2];
    // A pointer to member cannot be cast to an integer, so its bytes are copied out.
    std::memcpy(words, &member, sizeof words);
    // The lowest bit marks a virtual member. An even first word is either an ordinary function
    // address or the form of a platform that keeps the mark in the second word.
    if ((words[0] & 1) == 0)
        return -1;
    // With 8-byte pointers, a first word of 17 means byte offset 16, which is slot 2.
    return (words[0] - 1) / static_cast<ptrdiff_t>(sizeof(void*));
}

} // namespace

// Pins the order in which the virtual members are declared. Inserting, removing or moving one
// shifts the slots behind it, which breaks code compiled against the old order without any compile
// error.
TEST(K_ShapeStyleTest, TheVirtualOperationsKeepTheirSlotOrder)
{
    // One member is tried first: if it gives no slot, the platform uses another representation and
    // the comparison would mean nothing.
    if (VirtualSlot(&K_ShapeStyle::StyleType) < 0)
        GTEST_SKIP() << "pointers to members do not give slots on this ABI";
    // The destructor takes the first two slots (complete and deleting).
    const std::vector<ptrdiff_t> slots = {
        VirtualSlot(&K_ShapeStyle::StyleType),     VirtualSlot(&K_ShapeStyle::Load),
        VirtualSlot(&K_ShapeStyle::Save),          VirtualSlot(&K_ShapeStyle::FilterImage),
        VirtualSlot(&K_ShapeStyle::Render),        VirtualSlot(&K_ShapeStyle::EditDialog),
        VirtualSlot(&K_ShapeStyle::Duration),      VirtualSlot(&K_ShapeStyle::Extent),
        VirtualSlot(&K_ShapeStyle::IsPositionDependent), VirtualSlot(&K_ShapeStyle::HasEditorPreview),
        VirtualSlot(&K_ShapeStyle::CountChannels), VirtualSlot(&K_ShapeStyle::Channel),
        VirtualSlot(&K_ShapeStyle::GatherMedia)};
    // The list follows the declaration order, so StyleType at index 0 must be in slot 2 and
    // GatherMedia at index 12 in slot 14.
    for (size_t i = 0; i < slots.size(); ++i)
        EXPECT_EQ(slots[i], static_cast<ptrdiff_t>(i + 2)) << "operation " << i;
}

namespace {

// An editor that records its call and answers as told. The editor it hands out is a token the
// model only passes back, never looks into.
struct FakeEditor {
    // The functions are static because the editor table holds plain function pointers, so the
    // results have to go into static members too.
    static QV_Dialog* Make(int32_t command, K_ShapeStyle* effect, rgb_color shapeColor, rgb_color backColor,
                           float lineWidth, QV_Wnd* parentWnd, KavoDoc* document)
    {
        calls++;
        lastCommand = command;
        lastEffect = effect;
        lastShape = shapeColor;
        lastBack = backColor;
        lastWidth = lineWidth;
        lastParent = parentWnd;
        lastDocument = document;
        // Null tells EditDialog that this effect has no editor, and Show must then not be called.
        return hasEditor ? Token() : nullptr;
    }
    // Must follow Make, since the token carries no data and the effect is found through
    // lastEffect. The cast limits the fake to halo effects. The effect changes on OK alone, so a
    // test can tell whether an edit came through.
    static bool Show(QV_Dialog* editor)
    {
        shown++;
        EXPECT_EQ(editor, Token());
        if (ok)
            static_cast<SS_Halo*>(lastEffect)->fHaloOnly = true;
        return ok;
    }
    // The address of a static member gives a non-null value that no other object shares, which is
    // enough for comparing. It must not be dereferenced as a dialog.
    static QV_Dialog* Token() { return reinterpret_cast<QV_Dialog*>(&calls); }

    // These values outlive a single test, so each test sets the ones it depends on before calling
    // EditDialog.
    static int calls;
    static int shown;
    static bool ok;
    static bool hasEditor;
    static int32_t lastCommand;
    static K_ShapeStyle* lastEffect;
    static rgb_color lastShape, lastBack;
    static float lastWidth;
    static QV_Wnd* lastParent;
    static KavoDoc* lastDocument;
};

int FakeEditor::calls = 0;
int FakeEditor::shown = 0;
bool FakeEditor::ok = false;
bool FakeEditor::hasEditor = true;
int32_t FakeEditor::lastCommand = 0;
K_ShapeStyle* FakeEditor::lastEffect = nullptr;
rgb_color FakeEditor::lastShape, FakeEditor::lastBack;
float FakeEditor::lastWidth = 0.0f;
QV_Wnd* FakeEditor::lastParent = nullptr;
KavoDoc* FakeEditor::lastDocument = nullptr;

// Installs the editors for one test and takes them away again.
class InstalledEditors {
public:
    // Keeps the pointer, not a copy, so the table must be declared before this object and outlive
    // it. The destructor also runs when an ASSERT leaves the test, and it resets to null, not to
    // an earlier table, so installations do not nest.
    explicit InstalledEditors(const ShapeStyleEditors* editors) { ShapeStyleEditors::Installed = editors; }
    ~InstalledEditors() { ShapeStyleEditors::Installed = nullptr; }
};

} // namespace

TEST(K_ShapeStyleTest, WithoutInstalledEditorsEditDialogChangesNothing)
{
    for (int32_t type = 0; type <= SS_TYPE_CRAYON; ++type) {
        std::unique_ptr<K_ShapeStyle> effect = Make(type);
        std::string before = Saved(*effect);
        KavoDoc document;
        // Nothing is installed in this loop, so EditDialog must cope with a null table for each
        // type and leave the document clean.
        effect->EditDialog(rgb_color{1, 2, 3, 255}, rgb_color{4, 5, 6, 255}, 2.0f, nullptr, &document);
        EXPECT_EQ(Saved(*effect), before) << type;
        EXPECT_FALSE(document.fDirty) << type;
    }
    // The second way to have no editors: a table is installed but both of its functions are null,
    // so checking the table pointer alone would not be enough.
    const ShapeStyleEditors empty{nullptr, nullptr};
    InstalledEditors installed(&empty);
    SS_Halo halo;
    KavoDoc document;
    halo.EditDialog(rgb_color{}, rgb_color{}, 0.0f, nullptr, &document);
    EXPECT_FALSE(document.fDirty);
}

// A document with one layer and a state to undo.
struct UndoableDocument {
    // The undo state is prepared after the layer has been added, so IsUndoable is true at the
    // start and a test can see whether the history was dropped.
    UndoableDocument()
    {
        layer = new MeshLayer;
        document.AddLayer(layer);
        document.PrepUndo(layer);
    }
    KavoDoc document;
    KavoLayer* layer;
};

TEST(K_ShapeStyleTest, AnInstalledEditorGetsTheEffectAndOnlyItsOKMarksTheDocumentAndDropsTheHistory)
{
    const ShapeStyleEditors editors{FakeEditor::Make, FakeEditor::Show};
    InstalledEditors installed(&editors);
    FakeEditor::hasEditor = true;
    // Another token address, used to check that the parent window is handed through unchanged.
    QV_Wnd* parent = reinterpret_cast<QV_Wnd*>(&FakeEditor::calls);
    // Cancel comes first, then OK. Each round has its own halo and document and resets the
    // counters, so nothing from one answer leaks into the other.
    for (bool ok : {false, true}) {
        FakeEditor::calls = 0;
        FakeEditor::shown = 0;
        FakeEditor::ok = ok;
        SS_Halo halo;
        UndoableDocument undoable;
        KavoDoc& document = undoable.document;
        halo.EditDialog(rgb_color{200, 0, 0, 255}, rgb_color{0, 0, 90, 255}, 3.5f, parent, &document);
        ASSERT_EQ(FakeEditor::calls, 1) << ok;
        EXPECT_EQ(FakeEditor::shown, 1) << ok;
        EXPECT_EQ(FakeEditor::lastCommand, SS_COMMAND_FIRST + SS_TYPE_HALO);
        EXPECT_EQ(FakeEditor::lastEffect, &halo);
        EXPECT_EQ(FakeEditor::lastShape.r, 200);
        EXPECT_EQ(FakeEditor::lastBack.b, 90);
        EXPECT_FLOAT_EQ(FakeEditor::lastWidth, 3.5f);
        EXPECT_EQ(FakeEditor::lastParent, parent);
        EXPECT_EQ(FakeEditor::lastDocument, &document);
        // The three results move together: OK marks the document, empties the history and leaves
        // the edit in the effect, while Cancel does none of these.
        EXPECT_EQ(document.fDirty, ok);
        EXPECT_EQ(document.IsUndoable(), !ok) << "OK empties the history, Cancel keeps it";
        EXPECT_EQ(halo.fHaloOnly, ok);
    }
    // Without a document there is nothing to mark.
    FakeEditor::ok = true;
    SS_Halo halo;
    // The answer is OK, so this goes down the path that would mark a document and must get by with
    // a null one.
    halo.EditDialog(rgb_color{}, rgb_color{}, 0.0f, nullptr, nullptr);
    EXPECT_EQ(FakeEditor::lastDocument, nullptr);
}

TEST(K_ShapeStyleTest, AnEffectWithoutAnEditorIsNeverShownAndChangesNothing)
{
    const ShapeStyleEditors editors{FakeEditor::Make, FakeEditor::Show};
    InstalledEditors installed(&editors);
    FakeEditor::hasEditor = false;
    FakeEditor::shown = 0;
    // Set to OK so that a wrong call to Show would be noticed by the effect and document as well
    // as by the counter.
    FakeEditor::ok = true;
    SS_Halo halo;
    UndoableDocument undoable;
    halo.EditDialog(rgb_color{}, rgb_color{}, 0.0f, nullptr, &undoable.document);
    // Put back before the checks, because the flag is static and would otherwise carry over into
    // later tests.
    FakeEditor::hasEditor = true;
    EXPECT_EQ(FakeEditor::shown, 0);
    EXPECT_FALSE(undoable.document.fDirty);
    // The history survives as well: with no editor, EditDialog ends as if the user had cancelled.
    EXPECT_TRUE(undoable.document.IsUndoable());
}
