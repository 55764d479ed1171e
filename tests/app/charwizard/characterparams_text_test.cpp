// The character record's text form: the keys it writes, and what reading them back keeps.
#include "app/charwizard/characterparams.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/records/qv_message.h"
#include "framework/core/values/qv_crandom.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "tests/app/charwizard/presettable.h"
#include "tests/support/test_files.h"

namespace {

// The pairs of the settings file, in the order the file holds them.
std::vector<std::pair<std::string, std::string>> PairsOfFile(const std::string& path)
{
    // Pairs are kept as a list rather than a map, so the order of the lines survives and a
    // repeated key would show up twice.
    std::vector<std::pair<std::string, std::string>> pairs;
    std::istringstream lines(test::ReadFile(path));
    std::string line;
    while (std::getline(lines, line)) {
        // getline splits at the line feed alone, so a file with CR LF line ends leaves a carriage
        // return that would hide the closing quote of the value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Finds the quote that closes the key, the tab and the quote that opens the value in one
        // search, so a tab inside a key or value does not split the line by itself.
        const size_t tab = line.find("\"\t\"");
        // Lines of another shape are skipped without failing, so a test that relies on the number
        // of pairs has to check it.
        if (line.size() < 2 || line.front() != '"' || tab == std::string::npos)
            continue;
        // For "Scale", a tab and "1.000000", tab is 6 and the line has 18 characters. The key is
        // the 5 characters from 1, and the value is the 18 - 6 - 4 = 8 characters from 9, which
        // leaves out the closing quote.
        pairs.emplace_back(line.substr(1, tab - 1), line.substr(tab + 3, line.size() - tab - 4));
    }
    return pairs;
}

} // namespace

TEST(CharacterPresetTextTest, AManIsWrittenKeyByKeyInTheRecordsOrder)
{
    // A new record takes its LineWidth from this global, so it is set before the constructor runs
    // and put back straight after. The value 1.25 shows up below as "1.250000", and other tests
    // see the global unchanged.
    const float savedLineWidth = KavoGlobals::CharWizLineWidth;
    KavoGlobals::CharWizLineWidth = 1.25f;
    CharacterParams record;
    KavoGlobals::CharWizLineWidth = savedLineWidth;
    KavoDoc hands, eyes;
    // The two paths use different separators on purpose. Only the part after the last slash or
    // backslash is expected in the text, whichever platform runs the test.
    hands.SetPath("/home/user/Character Wizard/Cartoon Hands.velm");
    eyes.SetPath("C:\\Program\\Character Wizard\\Round Eyes.velm");
    record.HandDoc = &hands;
    record.EyesDoc = &eyes;
    record.RandomizeLineWidth = true;

    test::TempFolder folder;
    const std::string path = folder.Join("Preset.txt");
    QV_Message message;
    // PresetName is not written by WriteCharacterPreset. Setting it first puts it ahead of the
    // record's keys, because the message keeps the order in which keys were set.
    message.Set("PresetName", "Mine");
    WriteCharacterPreset(message, record);
    ASSERT_TRUE(message.Save(path.c_str()));

    // Order matters as much as content here. Numbers have six decimals, colours are four integers
    // with alpha last, flags are TRUE or FALSE, and a part without a document is still written,
    // with an empty value.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"PresetName", "Mine"},
        {"CharacterType", "0"},
        {"Scale", "1.000000"},
        {"HeadHeight", "0.200000"},
        {"TorsoHeight", "0.300000"},
        {"LegLength", "0.423000"},
        {"ArmLength", "0.400000"},
        {"ShoulderWidth", "0.292000"},
        {"BellyWidth", "0.214000"},
        {"HipWidth", "0.102000"},
        {"FootLength", "0.145000"},
        {"HandLength", "0.127000"},
        {"PantsType", "2"},
        {"ShirtType", "1"},
        {"HandDoc", "Cartoon Hands.velm"},
        {"FeetDoc", ""},
        {"ArmWidth", "0.051000"},
        {"LegWidth", "0.055000"},
        {"ArmMuscles", "1.405000"},
        {"LegMuscles", "1.435000"},
        {"HeadDoc", ""},
        {"TopHeadScale", "0.800000"},
        {"MiddleHeadScale", "0.600000"},
        {"BottomHeadScale", "0.500000"},
        {"NeckWidth", "0.109000"},
        {"FacialHorizontalCorrection", "0.000000"},
        {"FacialVerticalCorrection", "0.000000"},
        {"MouthDoc", ""},
        {"MouthSize", "0.076900"},
        {"MouthHeight", "0.238000"},
        {"EyesDoc", "Round Eyes.velm"},
        {"EyeSize", "0.071900"},
        {"EyeHeight", "0.541000"},
        {"EyeSpacing", "0.281000"},
        {"NoseDoc", ""},
        {"NoseSize", "0.082000"},
        {"NoseHeight", "0.409000"},
        {"HeadPropDoc", ""},
        {"HeadPropSize", "0.250000"},
        {"HeadPropHeight", "1.000000"},
        {"StepsPerSecond", "2.500000"},
        {"StepDistance", "0.500000"},
        {"StepHeight", "0.300000"},
        {"ArmSwing", "0.500000"},
        {"TorsoBend", "0.250000"},
        {"SkinColor", "243 200 168 255"},
        {"HairColor", "140 134 80 255"},
        {"LineColor", "0 0 0 255"},
        {"PantsColor", "73 103 153 255"},
        {"ShirtColor", "178 46 46 255"},
        {"LineWidth", "1.250000"},
        {"RandomizeLineWidth", "TRUE"},
        {"ScaleCompensation", "TRUE"},
        {"Name", "Man"},
    };
    const std::vector<std::pair<std::string, std::string>> written = PairsOfFile(path);
    // The end token follows the record's pairs.
    ASSERT_EQ(written.size(), expected.size() + 1);
    // The size check above is fatal, so indexing written by the positions of expected stays in
    // range.
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(written[i].first, expected[i].first) << i;
        EXPECT_EQ(written[i].second, expected[i].second) << expected[i].first;
    }
}

TEST(CharacterPresetTextTest, ARandomCharacterSurvivesASettingsFileToSixDecimals)
{
    KavoDoc head;
    head.SetPath("Head.velm");
    CharacterParams original;
    original.SetPresetCreature();
    // A fixed seed makes Randomize pick the same character on every run, so a failure can be
    // repeated.
    QV_Srand(77);
    original.Randomize();
    original.LineWidth = 3.141593f;
    original.RandomizeLineWidth = true;
    original.ScaleCompensation = false;
    // Four different channel values make a swapped or dropped channel visible.
    original.LineColor = {1, 2, 3, 4};
    original.Name = "Grim \"Gary\" the Green";
    original.HeadDoc = &head;

    test::TempFolder folder;
    const std::string path = folder.Join("Gary.txt");
    QV_Message message;
    message.Set("PresetName", "Gary");
    WriteCharacterPreset(message, original);
    ASSERT_TRUE(message.Save(path.c_str()));
    QV_Message loaded;
    ASSERT_TRUE(loaded.Load(path.c_str()));

    CharacterParams copy;
    // The copy starts as another preset, so a field that the reader passed over would keep the
    // girl's value instead of agreeing by chance with a fresh record.
    copy.SetPresetGirl();
    ReadCharacterPreset(loaded, copy);

    EXPECT_EQ(copy.CharacterType, CHAR_CREATURE);
    EXPECT_EQ(copy.PantsType, original.PantsType);
    EXPECT_EQ(copy.ShirtType, original.ShirtType);
    // Rounding to six decimals moves a value by at most 5e-7. The tolerance of 6e-7 leaves a
    // little room for the float conversion on top.
    for (const charwizard_test::RangeFixture& range : charwizard_test::kRanges)
        EXPECT_NEAR((copy.*range.field).value, (original.*range.field).value, 6e-7) << range.name;
    for (const auto& field : {&CharacterParams::SkinColor, &CharacterParams::HairColor, &CharacterParams::LineColor,
                              &CharacterParams::PantsColor, &CharacterParams::ShirtColor}) {
        EXPECT_EQ(PackColor(copy.*field), PackColor(original.*field));
    }
    EXPECT_NEAR(copy.LineWidth, 3.141593f, 6e-7);
    EXPECT_TRUE(copy.RandomizeLineWidth);
    // A new record has this flag set, as the first test shows, so false can only have come from
    // the file.
    EXPECT_FALSE(copy.ScaleCompensation);
    // The text form has no escape for a double quote, so those are lost on the way.
    EXPECT_STREQ(copy.Name.Buffer(), "Grim Gary the Green");
    EXPECT_EQ(copy.HeadDoc, nullptr) << "the dialog resolves part documents by name";
    // Shows that the null HeadDoc above is not due to a missing key: the file names the head, and
    // the reader leaves the pointer alone.
    EXPECT_EQ(loaded.HasKey("HeadDoc"), true);
}

TEST(CharacterPresetTextTest, ReadingKeepsWhatIsMissingOrUnreadable)
{
    struct Case {
        const char* key;
        const char* text;
        // What the field reads afterwards, through the text form of a one-field record.
        const char* expected;
    };
    // Unreadable text keeps the new record's value, such as 1.000000 for Scale or 2 for PantsType.
    // Readable text is taken up to where the number ends, so "1.9" gives 1 for an integer field.
    // Too large an integer stops at 2147483647, and colour channels are limited to 0 to 255, so
    // 300 becomes 255 and -5 becomes 0. An empty Name is a real value and replaces the old one.
    const Case cases[] = {
        {"Scale", "", "1.000000"},
        {"Scale", "wide", "1.000000"},
        {"Scale", "nan", "1.000000"},
        {"Scale", "0.5 extra", "0.500000"},
        {"NeckWidth", "1", "1.000000"},      // above its maximum: not clamped
        {"HeadHeight", "-3", "-3.000000"},   // below its minimum: not clamped
        {"PantsType", "x", "2"},
        {"PantsType", "1.9", "1"},
        {"CharacterType", "99999999999", "2147483647"},
        {"SkinColor", "300 -5 128 255", "255 0 128 255"},
        {"SkinColor", "none", "243 200 168 255"},
        {"LineWidth", "thick", "1.000000"},
        {"ScaleCompensation", "false", "FALSE"},
        {"ScaleCompensation", "0", "FALSE"},
        {"RandomizeLineWidth", "1", "TRUE"},
        {"Name", "", ""},
        {"Name", "Zed", "Zed"},
    };
    for (const Case& c : cases) {
        const float savedLineWidth = KavoGlobals::CharWizLineWidth;
        // Pins the starting line width, so that the "thick" case has a known value to keep.
        KavoGlobals::CharWizLineWidth = 1.0f;
        CharacterParams record;
        KavoGlobals::CharWizLineWidth = savedLineWidth;
        QV_Message message;
        // Apart from this key the message holds only one unknown key and one document name, so
        // each case also reads a message in which nearly every key is missing.
        message.Set(c.key, c.text);
        message.Set("Unknown", "5");
        message.Set("HandDoc", "Hands.velm");
        ReadCharacterPreset(message, record);

        // The record is written into a fresh message. Reusing the one that was read would find the
        // input text and the unknown key again, whatever the record had stored.
        QV_Message written;
        WriteCharacterPreset(written, record);
        const char* text = nullptr;
        ASSERT_TRUE(written.GetString(c.key, text));
        EXPECT_STREQ(text, c.expected) << c.key << " = \"" << c.text << "\"";
        EXPECT_EQ(record.HandDoc, nullptr);
        EXPECT_FALSE(written.HasKey("Unknown"));
    }
}

TEST(CharacterPresetTextTest, AnEmptyMessageChangesNothing)
{
    CharacterParams record;
    // A preset other than the default is used, so that a reader which reset missing fields to
    // their defaults would be caught.
    record.SetPresetBighead();
    QV_Message before;
    WriteCharacterPreset(before, record);
    ReadCharacterPreset(QV_Message(), record);
    QV_Message after;
    WriteCharacterPreset(after, record);
    // These are the 54 pairs of the first test without PresetName, which the caller adds. A new
    // field in the record's text form changes this count and that list together.
    ASSERT_EQ(after.CountNames(), 53);
    for (int32_t i = 0; i < after.CountNames(); ++i) {
        const char *a = nullptr, *b = nullptr;
        ASSERT_TRUE(before.GetString(after.NameAt(i), b));
        ASSERT_TRUE(after.GetString(after.NameAt(i), a));
        EXPECT_STREQ(a, b) << after.NameAt(i);
    }
}
