// The character record: a new record, the built-in presets, the random draws and the limits.
#include "app/charwizard/characterparams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/text/localize.h"
#include "framework/core/text/qv_stringtable.h"
#include "framework/core/values/hsl_conversion.h"
#include "framework/core/values/qv_crandom.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "tests/app/charwizard/presettable.h"
#include "tests/support/test_files.h"

using namespace charwizard_test;

namespace {

// Maps a column index of the preset table to the setter that fills a record from that column, so
// tests can loop over presets by number. An index with no case leaves the record as it was.
void ApplyPreset(CharacterParams& record, int preset)
{
    switch (preset) {
    case MAN: record.SetPresetMan(); break;
    case WOMAN: record.SetPresetWoman(); break;
    case BOY: record.SetPresetBoy(); break;
    case GIRL: record.SetPresetGirl(); break;
    case CREATURE: record.SetPresetCreature(); break;
    case MANNEQUIN: record.SetPresetMannequin(); break;
    case BIGHEAD: record.SetPresetBighead(); break;
    }
}

// Alpha counts too, so a colour whose alpha alone was reset does not pass as kept.
bool SameColor(const rgb_color& a, const rgb_color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

::testing::AssertionResult ColorIs(const rgb_color& color, int r, int g, int b, int a = 255)
{
    // Alpha defaults to 255 in the signature, so callers that name three channels also demand an
    // opaque colour. On a mismatch the channels are cast to int so that they print as numbers.
    if (color.r == r && color.g == g && color.b == b && color.a == a)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << int(color.r) << ", " << int(color.g) << ", " << int(color.b)
                                         << ", " << int(color.a) << ")";
}

// Sets and restores the line-width preference.
class CharacterParamsTest : public ::testing::Test {
protected:
    // The preference is a global that outlives each test. Saving it here and writing it back in
    // TearDown keeps a test that changes it from altering the line width other tests see.
    void SetUp() override { fSavedLineWidth = KavoGlobals::CharWizLineWidth; }
    void TearDown() override { KavoGlobals::CharWizLineWidth = fSavedLineWidth; }

    float fSavedLineWidth = 1.0f;
};

// Everything a preset may keep or must not touch, set to values no preset writes.
void MarkUntouchedFields(CharacterParams& record, KavoDoc* document)
{
    // The marker colours have alphas of 4, 8 and 12. A preset that writes a colour therefore has
    // to set the alpha to 255 as well before ColorIs accepts it.
    record.PantsType = 7;
    record.ShirtType = 8;
    record.HairColor = {1, 2, 3, 4};
    record.PantsColor = {5, 6, 7, 8};
    record.ShirtColor = {9, 10, 11, 12};
    for (KavoDoc** part : {&record.HandDoc, &record.FeetDoc, &record.HeadDoc, &record.MouthDoc, &record.EyesDoc,
                           &record.NoseDoc, &record.HeadPropDoc})
        *part = document;
    // Both flags are the opposite of what a new record holds, so a preset that put them back to
    // their starting state would be noticed.
    record.RandomizeLineWidth = true;
    record.ScaleCompensation = false;
}

} // namespace

TEST_F(CharacterParamsTest, ANewRecordReadsAsTheManPresetWithThePreferredLineWidth)
{
    // The preference has to be set before the record is constructed, because the constructor is
    // what picks it up. 2.5 differs from the 1.0 that the fixture's own field starts with.
    KavoGlobals::CharWizLineWidth = 2.5f;
    CharacterParams record;
    EXPECT_STREQ(record.Name.Buffer(), "Man");
    EXPECT_EQ(record.LineWidth, 2.5f);
    EXPECT_EQ(record.CharacterType, CHAR_MAN);
    EXPECT_EQ(record.PantsType, 2);
    EXPECT_EQ(record.ShirtType, 1);
    // The table holds pointers to members, so one loop checks the limits and the value of each
    // range. The comparison is exact, which means the record and the table must hold the same
    // float.
    for (const RangeFixture& range : kRanges) {
        EXPECT_EQ((record.*range.field).min, range.min) << range.name;
        EXPECT_EQ((record.*range.field).max, range.max) << range.name;
        EXPECT_EQ((record.*range.field).value, range.values[MAN]) << range.name;
    }
    for (const KavoDoc* part : {record.HandDoc, record.FeetDoc, record.HeadDoc, record.MouthDoc, record.EyesDoc,
                                record.NoseDoc, record.HeadPropDoc})
        EXPECT_EQ(part, nullptr);
    EXPECT_TRUE(ColorIs(record.SkinColor, 243, 200, 168));
    EXPECT_TRUE(ColorIs(record.HairColor, 140, 134, 80));
    EXPECT_TRUE(ColorIs(record.LineColor, 0, 0, 0));
    EXPECT_FALSE(record.RandomizeLineWidth);
    EXPECT_TRUE(record.ScaleCompensation);
    for (const MeshLayer* layer : record.fPartLayers)
        EXPECT_EQ(layer, nullptr);
}

// Each preset is applied over a record whose keepable fields hold values no preset writes, so a
// kept cell shows as the old value and a written one as the table's.
TEST_F(CharacterParamsTest, EachPresetWritesItsColumnAndKeepsWhatItKeeps)
{
    KavoDoc document;
    for (int preset = 0; preset < PRESETS; ++preset) {
        SCOPED_TRACE(kPresetNames[preset]);
        // Each preset gets its own preference, 1.0 for index 0 and 4.0 for index 3, so a line
        // width left over from the constructor or from SetPresetWoman shows for every index but 0.
        KavoGlobals::CharWizLineWidth = 1.0f + preset;
        CharacterParams record;
        // Starting from the woman means the man's preset has to write its ranges itself; straight
        // after construction they would already hold the right values.
        record.SetPresetWoman();
        MarkUntouchedFields(record, &document);
        // The copy must be taken after the marking and before the preset, since it supplies the
        // expected value for every cell that the table marks as kept.
        const CharacterParams before = record;
        ApplyPreset(record, preset);

        EXPECT_STREQ(record.Name.Buffer(), kPresetNames[preset]);
        EXPECT_EQ(record.LineWidth, 1.0f + preset);
        for (const RangeFixture& range : kRanges) {
            EXPECT_EQ((record.*range.field).value, range.values[preset]) << range.name;
            EXPECT_EQ((record.*range.field).min, range.min) << range.name;
            EXPECT_EQ((record.*range.field).max, range.max) << range.name;
        }
        for (const TypeFixture& type : kTypes) {
            // K in the table means that the preset leaves the field alone. The marked types are 7
            // and 8, so a kept cell is expected to read 7 or 8 and a written one the number in the
            // table.
            const int32_t expected = type.values[preset] == K ? before.*type.field : type.values[preset];
            EXPECT_EQ(record.*type.field, expected) << type.name;
        }
        for (const ColorFixture& color : kColors) {
            const Rgb& cell = color.values[preset];
            // K in the red channel stands for the whole cell; the other channels are not looked
            // at. A kept colour is compared with its alpha, and a written one must be opaque.
            if (cell.r == K)
                EXPECT_TRUE(SameColor(record.*color.field, before.*color.field)) << color.name;
            else
                EXPECT_TRUE(ColorIs(record.*color.field, cell.r, cell.g, cell.b)) << color.name;
        }
        for (const KavoDoc* part : {record.HandDoc, record.FeetDoc, record.HeadDoc, record.MouthDoc,
                                    record.EyesDoc, record.NoseDoc, record.HeadPropDoc})
            EXPECT_EQ(part, &document);
        EXPECT_TRUE(record.RandomizeLineWidth);
        EXPECT_FALSE(record.ScaleCompensation);
    }
}

// Presets are not independent of what came before: these two leave the clothing fields as they
// find them, so the result depends on the order of calls.
TEST_F(CharacterParamsTest, CreatureAndMannequinKeepTheClothingOfTheCharacterBefore)
{
    CharacterParams record;
    // The record is new, so the clothing expected below is the man's, trousers type 2 and shirt
    // type 1. The hair is not kept: it goes from the man's 140, 134, 80 to 67, 65, 41.
    record.SetPresetCreature();
    EXPECT_EQ(record.PantsType, 2);
    EXPECT_EQ(record.ShirtType, 1);
    EXPECT_TRUE(ColorIs(record.PantsColor, 73, 103, 153));
    EXPECT_TRUE(ColorIs(record.ShirtColor, 178, 46, 46));
    EXPECT_TRUE(ColorIs(record.HairColor, 67, 65, 41));

    // The woman's preset replaces the man's shirt type 1 with 2, and it is this 2 that must
    // survive the mannequin's preset.
    record.SetPresetWoman();
    record.SetPresetMannequin();
    EXPECT_EQ(record.ShirtType, 2);
    EXPECT_TRUE(ColorIs(record.HairColor, 214, 215, 129));
    EXPECT_TRUE(ColorIs(record.ShirtColor, 195, 180, 228));
    EXPECT_TRUE(ColorIs(record.SkinColor, 203, 223, 233));
}

TEST_F(CharacterParamsTest, PresetsAndNewRecordsTakeTheirNamesFromTheStringTable)
{
    test::TempFolder folder;
    const std::string path = folder.Join("Strings.DE.txt");
    // Only two names are translated. Boy is left out on purpose of the check at the end, where a
    // missing entry must fall back to the English name.
    test::WriteFile(path, "/CharacterWizard/Girl=Maedchen\n/CharacterWizard/Man=Mann\n");
    QV_StringTable table;
    // This assertion returns from the test on failure, so it has to come before the table is
    // installed. Otherwise the global would be left pointing at a local table that is gone.
    ASSERT_TRUE(table.Load(path.c_str()));
    SetLocalizationTable(&table);
    CharacterParams record;
    // Each name is copied because the next preset overwrites the record's own.
    const QV_String fresh = record.Name;
    record.SetPresetGirl();
    const QV_String girl = record.Name;
    record.SetPresetBoy();
    // The table is uninstalled before the checks and before it goes out of scope. The checks then
    // also show that a name keeps the text found when it was set, with no second lookup.
    SetLocalizationTable(nullptr);

    EXPECT_STREQ(fresh.Buffer(), "Mann");
    EXPECT_STREQ(girl.Buffer(), "Maedchen");
    EXPECT_STREQ(record.Name.Buffer(), "Boy");
}

TEST(RandomizeRangeTest, AnEmptyRangeGivesItsOnlyValue)
{
    for (float value : {0.0f, 0.3f, -0.25f, 10.0f}) {
        CharacterRange range(value, value);
        // 123 lies outside all the ranges tried, so a call that skipped an empty range without
        // writing would fail. With a span of zero, any draw has to land exactly on the minimum.
        range.value = 123.0f;
        QV_Srand(99);
        RandomizeRange(range);
        EXPECT_EQ(range.value, value);
    }
}

namespace {

// A seed whose first draw is the wanted one; draws are 15-bit, so some seed below 2^23 has it.
uint32_t SeedForFirstDraw(int32_t draw)
{
    // Seeds are tried in rising order, and each builds a generator just to look at its first
    // value. With 32768 possible draws, 2^23 seeds give 256 per draw on average. If none fits, the
    // failure is recorded but the caller carries on with seed 0.
    for (uint32_t seed = 0; seed < (1u << 23); ++seed) {
        QV_CRandom generator(seed);
        if (generator.Next() == draw)
            return seed;
    }
    ADD_FAILURE() << "no seed found for " << draw;
    return 0;
}

} // namespace

// A draw is mapped onto the part of the range from 32.5% to 67.5% of its span. For 0.5 to 10 the
// span is 9.5, so the lowest draw gives 3.5875 and the highest 6.9125.
TEST(RandomizeRangeTest, TheLowestAndHighestDrawsGiveTheEndsOfTheMiddleBand)
{
    struct Case {
        float min, max;
    };
    for (const Case& c : {Case{0.1f, 1.0f}, Case{-0.25f, 0.25f}, Case{0.5f, 10.0f}}) {
        CharacterRange range(c.min, c.max);
        // The seed is found with a separate generator and then given to the shared one, which
        // relies on both producing the same sequence from the same seed. It also relies on
        // RandomizeRange using the first draw after seeding.
        QV_Srand(SeedForFirstDraw(0));
        RandomizeRange(range);
        EXPECT_NEAR(range.value, c.min + 0.325f * (c.max - c.min), 1e-6f * (c.max - c.min) + 1e-7f);
        QV_Srand(SeedForFirstDraw(QV_RAND_MAX));
        RandomizeRange(range);
        EXPECT_NEAR(range.value, c.min + 0.675f * (c.max - c.min), 1e-6f * (c.max - c.min) + 1e-7f);
        // 16384 is slightly more than half of the largest 15-bit draw, 32767, so the result falls
        // just beside the midpoint. That is why the tolerance here is wider than at the ends.
        QV_Srand(SeedForFirstDraw(16384));
        RandomizeRange(range);
        EXPECT_NEAR(range.value, c.min + 0.5f * (c.max - c.min), 1e-4f * (c.max - c.min));
    }
}

TEST(RandomizeRangeTest, EveryDrawLiesInTheMiddleBand)
{
    // The span is 0.74, which puts the band between 0.2505 and 0.5095. The assertions stop at the
    // first stray value instead of reporting up to 2000 of them.
    CharacterRange range(0.01f, 0.75f);
    QV_Srand(7);
    for (int i = 0; i < 2000; ++i) {
        RandomizeRange(range);
        ASSERT_GE(range.value, 0.01f + 0.325f * 0.74f - 1e-6f);
        ASSERT_LE(range.value, 0.01f + 0.675f * 0.74f + 1e-6f);
    }
}

namespace {

// How far a randomize moved the shared generator: the number of steps that bring a fresh
// generator with the same seed to the same next three values.
int DrawsUsed(uint32_t seed, CharacterParams& record)
{
    QV_Srand(seed);
    record.Randomize();
    // Elements of a braced list are evaluated from left to right, so the three draws are stored in
    // the order the generator gave them.
    const int32_t next[3] = {QV_Rand(), QV_Rand(), QV_Rand()};
    QV_CRandom fresh(seed);
    for (int used = 0; used < 100; ++used) {
        // The probe is a copy, so looking three values ahead does not advance the fresh generator.
        // Comparing three values rather than one makes a chance match at a wrong position very
        // unlikely.
        QV_CRandom probe = fresh;
        if (probe.Next() == next[0] && probe.Next() == next[1] && probe.Next() == next[2])
            return used;
        fresh.Next();
    }
    // Reached when no position from 0 to 99 matches; -1 equals none of the expected counts, so the
    // test fails.
    return -1;
}

} // namespace

// The number of draws must depend on the character type alone, so that whatever uses the shared
// generator next also repeats for a given seed. Adding or removing a draw in Randomize changes
// these counts.
TEST(CharacterRandomizeTest, EachTypeDrawsItsFixedNumberOfTimes)
{
    struct Case {
        int preset;
        int draws;
    };
    for (const Case& c : {Case{MAN, 29}, Case{WOMAN, 29}, Case{BOY, 29}, Case{GIRL, 29}, Case{BIGHEAD, 29},
                          Case{CREATURE, 32}, Case{MANNEQUIN, 28}}) {
        // Two unrelated seeds show that the count does not vary with the values drawn.
        for (uint32_t seed : {1u, 4242u}) {
            CharacterParams record;
            ApplyPreset(record, c.preset);
            EXPECT_EQ(DrawsUsed(seed, record), c.draws) << kPresetNames[c.preset] << " seed " << seed;
        }
    }
}

TEST(CharacterRandomizeTest, TheSameSeedGivesTheSameCharacter)
{
    CharacterParams first, second;
    // The shared generator is seeded again before the second record; without that it would carry
    // on from where the first record left it. Both records start as the man, since the outcome
    // also depends on the starting type.
    QV_Srand(31337);
    first.Randomize();
    QV_Srand(31337);
    second.Randomize();
    for (const RangeFixture& range : kRanges)
        EXPECT_EQ((first.*range.field).value, (second.*range.field).value) << range.name;
    EXPECT_TRUE(SameColor(first.SkinColor, second.SkinColor));
    EXPECT_TRUE(SameColor(first.ShirtColor, second.ShirtColor));
}

TEST(CharacterRandomizeTest, OnlyACreatureMovesItsFaceAndNoneMovesTheFixedFields)
{
    // These strings are compared with the names in the range table, so renaming a range there
    // means renaming it here.
    const char* const fixed[] = {"Scale", "NeckWidth", "NoseHeight", "HeadPropSize", "HeadPropHeight",
                                 "StepsPerSecond", "FacialHorizontalCorrection"};
    const char* const creatureOnly[] = {"FacialVerticalCorrection", "MouthHeight", "EyeHeight"};
    for (int preset = 0; preset < PRESETS; ++preset) {
        SCOPED_TRACE(kPresetNames[preset]);
        CharacterParams record;
        ApplyPreset(record, preset);
        // Off-table values show any write, even one that lands on the preset's own value.
        for (const RangeFixture& range : kRanges)
            (record.*range.field).value = 5.5f;
        QV_Srand(2024 + preset);
        record.Randomize();
        for (const RangeFixture& range : kRanges) {
            const float value = (record.*range.field).value;
            bool isFixed = false, isCreatureOnly = false;
            for (const char* name : fixed)
                isFixed |= std::strcmp(name, range.name) == 0;
            for (const char* name : creatureOnly)
                isCreatureOnly |= std::strcmp(name, range.name) == 0;
            // The three face heights count as kept for every type but the creature, while the
            // fixed ones are kept for all types.
            const bool kept = isFixed || (isCreatureOnly && preset != CREATURE);
            // A kept range must still hold exactly 5.5. MiddleHeadScale is not drawn: it is the
            // mean of the bottom and top scales, so it is checked against their final values. The
            // remaining ranges are checked against the band.
            if (kept)
                EXPECT_EQ(value, 5.5f) << range.name;
            else if (std::strcmp(range.name, "MiddleHeadScale") == 0)
                EXPECT_EQ(value, (record.BottomHeadScale.value + record.TopHeadScale.value) * 0.5f);
            else if (std::strcmp(range.name, "ArmLength") != 0 && std::strcmp(range.name, "ArmWidth") != 0 &&
                     std::strcmp(range.name, "BellyWidth") != 0) {
                // The limits may move these three further; every other drawn value lies in the band.
                const float span = (record.*range.field).max - (record.*range.field).min;
                EXPECT_GE(value, (record.*range.field).min + 0.325f * span - 1e-5f) << range.name;
                EXPECT_LE(value, (record.*range.field).min + 0.675f * span + 1e-5f) << range.name;
            }
        }
    }
}

TEST(CharacterRandomizeTest, ColoursComeFromTheTablesOrKeepTheirTone)
{
    const std::vector<std::vector<int>> skins = {
        {243, 200, 168}, {229, 220, 177}, {226, 185, 143}, {76, 48, 4},    {223, 185, 151},
        {199, 122, 88},  {255, 224, 196}, {187, 109, 74},  {227, 194, 124}, {102, 76, 50},
        {137, 103, 69},  {170, 140, 102}};
    const std::vector<std::vector<int>> hairs = {
        {140, 134, 80}, {214, 215, 129}, {157, 151, 103}, {191, 183, 119}, {128, 216, 238}, {238, 237, 128},
        {201, 201, 197}, {43, 41, 35},   {89, 79, 47},    {244, 142, 221}, {100, 181, 87},  {174, 94, 16}};
    // An entry matches only if the colour is opaque, so picking from a table must also give an
    // alpha of 255.
    auto inTable = [](const rgb_color& color, const std::vector<std::vector<int>>& table) {
        for (const std::vector<int>& entry : table)
            if (color.r == entry[0] && color.g == entry[1] && color.b == entry[2] && color.a == 255)
                return true;
        return false;
    };
    // Hue is dropped from the result because a creature's skin gets a new one; saturation and
    // lightness are what must stay.
    auto saturationAndLightness = [](const rgb_color& color) {
        uint8_t h, s, l;
        RgbToHsl(color.r, color.g, color.b, h, s, l);
        return std::vector<int>{s, l};
    };
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        CharacterParams man, creature, mannequin;
        creature.SetPresetCreature();
        // An alpha other than 255 shows whether changing the hue resets it. The mannequin's skin
        // is likewise set to a colour of its own, so that any write to it would show.
        creature.SkinColor.a = 200;
        mannequin.SetPresetMannequin();
        mannequin.SkinColor = {12, 34, 56, 78};
        const rgb_color creatureSkin = creature.SkinColor;
        // One seed serves all three records, which draw from the same stream in turn. Changing the
        // order of the calls below would change the characters that a reported seed stands for.
        QV_Srand(seed);
        man.Randomize();
        creature.Randomize();
        mannequin.Randomize();

        // Only the man's skin is looked up in the table: the creature keeps its tone under a new
        // hue, and the mannequin's skin is not touched. Hair comes from the table for all three.
        EXPECT_TRUE(inTable(man.SkinColor, skins)) << seed;
        for (const CharacterParams* record : {&man, &creature, &mannequin}) {
            EXPECT_TRUE(inTable(record->HairColor, hairs)) << seed;
            EXPECT_TRUE(record->PantsType == 1 || record->PantsType == 2);
            EXPECT_TRUE(record->ShirtType == 1 || record->ShirtType == 2);
        }
        // The round trip through hue bytes may move a channel by one step; tone and alpha stay.
        std::vector<int> before = saturationAndLightness(creatureSkin);
        std::vector<int> after = saturationAndLightness(creature.SkinColor);
        EXPECT_NEAR(after[0], before[0], 3) << seed;
        EXPECT_NEAR(after[1], before[1], 3) << seed;
        EXPECT_EQ(creature.SkinColor.a, 200);
        EXPECT_TRUE(ColorIs(mannequin.SkinColor, 12, 34, 56, 78));
    }
}

TEST(CharacterRandomizeTest, ClothingTakesTheBaseColourOfTheTypeWithANewHue)
{
    auto lightness = [](const rgb_color& color) {
        uint8_t h, s, l;
        RgbToHsl(color.r, color.g, color.b, h, s, l);
        return int(l);
    };
    CharacterParams woman;
    woman.SetPresetWoman();
    // Black and white have lightnesses at the two ends of the scale. The base trousers colour lies
    // well between them, (230 + 174) / 2 = 202 from its largest and smallest channels, so keeping
    // the old colour would fail.
    woman.PantsColor = {0, 0, 0, 255};
    woman.ShirtColor = {255, 255, 255, 255};
    CharacterParams mannequin;
    mannequin.SetPresetMannequin();
    mannequin.PantsColor = {0, 0, 0, 90};
    QV_Srand(5);
    woman.Randomize();
    mannequin.Randomize();
    // The woman's base colours replaced black and white; the mannequin's black stays black.
    EXPECT_NEAR(lightness(woman.PantsColor), lightness({198, 230, 174, 255}), 2);
    EXPECT_NEAR(lightness(woman.ShirtColor), lightness({195, 180, 228, 255}), 2);
    // A colour of zero lightness is black whatever its hue, so a new hue leaves it unchanged. The
    // alpha of 90 must come through as well.
    EXPECT_TRUE(ColorIs(mannequin.PantsColor, 0, 0, 0, 90));
}

// The limit works on shares of the total height. If torso and legs each make up 0.4 of it, the
// arms may be at most 0.75 * 0.8 = 0.6 long.
TEST(CharacterRandomizeTest, ArmsNeverReachPastThreeQuartersOfTorsoAndLegs)
{
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        CharacterParams record;
        record.SetPresetCreature();
        QV_Srand(seed);
        record.Randomize();
        // The total is compared exactly, and float addition depends on its order. Adding the three
        // heights in another order, here or in the record, could break the match in the last bit.
        const float total = record.TorsoHeight.value + record.HeadHeight.value + record.LegLength.value;
        EXPECT_EQ(record.fTotalHeight, total);
        EXPECT_EQ(record.fLegShare, record.LegLength.value / total);
        const float bound = 0.75f * (record.TorsoHeight.value / total + record.LegLength.value / total);
        // The range's own minimum wins over the bound: when the bound falls below it, the arm
        // stays at the minimum.
        EXPECT_LE(record.ArmLength.value, std::max(bound, record.ArmLength.min)) << seed;
        EXPECT_GE(record.ArmLength.value, record.ArmLength.min);
        EXPECT_LE(record.ArmLength.value, record.ArmLength.max);
    }
}

TEST(CharacterLimitsTest, NarrowShouldersTakeThinArms)
{
    struct Case {
        float shoulder, arm, expectedArm;
    };
    const Case cases[] = {
        {0.01f, 0.05f, 0.01875f}, // narrowest shoulders: an eighth of the widest arm
        {0.01f, 0.01f, 0.01f},    // already thin enough
        {0.75f, 0.15f, 0.15f},    // widest shoulders allow the widest arm
        {0.38f, 0.15f, 0.01875f + 0.5f * (0.15f - 0.01875f)},
    };
    for (const Case& c : cases) {
        CharacterParams record;
        record.ShoulderWidth.value = c.shoulder;
        record.ArmWidth.value = c.arm;
        record.ApplyLimits();
        EXPECT_FLOAT_EQ(record.ArmWidth.value, c.expectedArm) << c.shoulder << " " << c.arm;
    }
}

TEST(CharacterLimitsTest, TheBellyHoldsBothLegsAndAMannequinIsLeftAlone)
{
    CharacterParams record;
    record.LegWidth.value = 0.1f;
    record.HipWidth.value = 0.2f;
    record.BellyWidth.value = 0.25f;
    record.ApplyLimits();
    // The belly is raised to leg width plus hip width, here from 0.25 to about 0.3. The expected
    // value is written as the same float sum so that an exact comparison holds; 0.35 is already
    // wide enough and stays.
    EXPECT_EQ(record.BellyWidth.value, 0.1f + 0.2f);
    record.BellyWidth.value = 0.35f;
    record.ApplyLimits();
    EXPECT_EQ(record.BellyWidth.value, 0.35f);

    CharacterParams mannequin;
    mannequin.SetPresetMannequin();
    // These widths break both rules at once: such shoulders would cap the arm at 0.01875, and the
    // belly is far narrower than legs and hips need. Both values must still come back unchanged.
    mannequin.ShoulderWidth.value = 0.01f;
    mannequin.ArmWidth.value = 0.15f;
    mannequin.BellyWidth.value = 0.01f;
    mannequin.ApplyLimits();
    EXPECT_EQ(mannequin.ArmWidth.value, 0.15f);
    EXPECT_EQ(mannequin.BellyWidth.value, 0.01f);
}

TEST(CharacterBuildSizesTest, SharesWidthsAndLineWidthFollowTheRecord)
{
    KavoDoc document;
    document.SetShape(640, 400);
    CharacterParams record;
    record.LineWidth = 2.0f;
    record.Scale.value = 0.5f;
    record.ArmMuscles.value = 0.8f;
    record.LegMuscles.value = 1.5f;
    record.SetBuildSizes(&document);
    EXPECT_EQ(record.fDoc, &document);
    // The width is divided by 400, the second number of the shape, and then by the scale: 2 / 400
    // / 0.5 = 0.01. Without compensation, as checked further down, it stays at 0.005.
    EXPECT_FLOAT_EQ(record.fLineWidth, 2.0f / 400.0f / 0.5f);
    EXPECT_FLOAT_EQ(record.fTotalHeight, 0.923f);
    EXPECT_FLOAT_EQ(record.fHeadShare, 0.2f / 0.923f);
    EXPECT_FLOAT_EQ(record.fLegShare, 0.423f / 0.923f);
    // Muscles below 1 thin the middle of a limb: 0.75 * 0.051 * 0.8 = 0.0306. The leg's factor of
    // 1.5 counts as 1, leaving 0.75 * 0.055 = 0.04125.
    EXPECT_FLOAT_EQ(record.fArmWidthMid, 0.75f * 0.051f * 0.8f);
    EXPECT_FLOAT_EQ(record.fArmWidthEnd, 0.5f * 0.051f);
    EXPECT_FLOAT_EQ(record.fLegWidthMid, 0.75f * 0.055f) << "strong legs are not widened";

    record.ScaleCompensation = false;
    record.SetBuildSizes(&document);
    EXPECT_FLOAT_EQ(record.fLineWidth, 2.0f / 400.0f);

    // A creature shows less of a taller head.
    CharacterParams creature;
    creature.SetPresetCreature();
    creature.HeadHeight.value = 0.55f;
    creature.SetBuildSizes(&document);
    // The reduction is 1 - 0.375 = 0.625, so the head gets five eighths of its plain share. The
    // total height is read back after the call that computes it.
    EXPECT_FLOAT_EQ(creature.fHeadShare, 0.55f / creature.fTotalHeight * (1.0f - 0.75f * 0.5f));

    // Heights that add up to nothing give no shares rather than infinities.
    record.HeadHeight.value = record.TorsoHeight.value = record.LegLength.value = 0.0f;
    // A scale of zero with compensation switched on would divide by zero, so the line width must
    // fall back to the uncompensated 2 / 400.
    record.Scale.value = 0.0f;
    record.ScaleCompensation = true;
    record.SetBuildSizes(&document);
    EXPECT_EQ(record.fHeadShare, 0.0f);
    EXPECT_EQ(record.fLegShare, 0.0f);
    EXPECT_FLOAT_EQ(record.fLineWidth, 2.0f / 400.0f);
}
