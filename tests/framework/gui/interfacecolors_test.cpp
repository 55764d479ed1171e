// The interface colour table: defaults, reading from and storing into the per-user settings.
#include "framework/gui/interfacecolors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/core/application/qv_app.h"
#include "framework/core/application/qv_framework.h"
#include "framework/core/records/qv_message.h"
#include "framework/graphics/fonts/systemfonts.h"
#include "tests/support/test_files.h"

namespace {

// One expected row of the colour table. Its position in the array below is the index the colour
// must have.
struct ColorCase {
    const char* key;
    int red, green, blue;
};

bool SameColor(const rgb_color& color, int red, int green, int blue, int alpha)
{
    return color.r == red && color.g == green && color.b == blue && color.a == alpha;
}

// Answers "<absent>" when the record has no string under the key, so a missing entry fails a
// comparison with readable text and no std::string is built from a null pointer.
std::string Text(const QV_Message& record, const char* key)
{
    const char* text = nullptr;
    return record.GetString(key, text) ? text : "<absent>";
}

// The colour table is shared by the whole process, so it is reset on both sides of a test: no test
// sees colours an earlier one changed, and none leaves its own behind.
class InterfaceColors : public ::testing::Test {
protected:
    void SetUp() override { ResetInterfaceColors(); }
    void TearDown() override { ResetInterfaceColors(); }
};

} // namespace

TEST_F(InterfaceColors, EveryKeyStartsAtItsDefaultAndIsSolid)
{
    const ColorCase cases[] = {
        { "WindowBackground", 207, 207, 207 }, { "Text", 0, 0, 0 },
        { "DisabledText", 137, 137, 137 },     { "SelectedText", 245, 248, 250 },
        { "WarningText", 255, 0, 0 },          { "WidgetOutline", 123, 123, 123 },
        { "WidgetFill", 204, 204, 204 },       { "WidgetHighlight", 228, 228, 228 },
        { "WidgetShadow", 163, 163, 163 },     { "WidgetMark", 179, 5, 5 },
        { "ButtonGradient1", 223, 223, 223 },  { "ButtonGradient2", 170, 170, 170 },
        { "TextBackground", 215, 214, 197 },   { "DisabledTextBackground", 176, 176, 176 },
        { "Selection", 114, 121, 184 },        { "BoxOutline", 150, 150, 150 },
        { "BoxGradient1", 207, 207, 207 },     { "BoxGradient2", 186, 186, 186 },
        { "TabBackground", 197, 197, 197 },    { "TabGradient1", 216, 216, 216 },
        { "TabGradient2", 144, 144, 144 },     { "ToolTipBackground", 238, 238, 186 },
        { "ProgressBackground1", 241, 245, 247 }, { "ProgressBackground2", 234, 204, 204 },
        { "ProgressGradient1", 239, 243, 245 }, { "ProgressGradient2", 161, 184, 201 },
        { "ThumbGradient1", 203, 205, 225 },   { "ThumbGradient2", 101, 126, 145 },
    };
    // The loop below indexes the rows by INTERFACE_COLOR_COUNT. Stopping here on a mismatch keeps
    // it from reading past the end of the array.
    ASSERT_EQ(sizeof(cases) / sizeof(cases[0]), size_t(INTERFACE_COLOR_COUNT));
    // A key used twice would be stored once, and the set would end up smaller than the table.
    std::set<std::string> keys;
    for (int32_t index = 0; index < INTERFACE_COLOR_COUNT; ++index) {
        const ColorCase& expected = cases[index];
        SCOPED_TRACE(expected.key);
        EXPECT_STREQ(InterfaceColorKey(index), expected.key);
        EXPECT_EQ(FindInterfaceColor(expected.key), index);
        EXPECT_TRUE(SameColor(InterfaceColor(index), expected.red, expected.green, expected.blue, 255));
        keys.insert(InterfaceColorKey(index));
    }
    EXPECT_EQ(keys.size(), size_t(INTERFACE_COLOR_COUNT));
}

TEST_F(InterfaceColors, UnknownKeysAndIndicesFindNothingAndTouchNoColour)
{
    // "Text" is a key, so this lookup fails on the case of its first letter alone.
    EXPECT_EQ(FindInterfaceColor("text"), -1);
    EXPECT_EQ(FindInterfaceColor(""), -1);
    EXPECT_EQ(FindInterfaceColor(nullptr), -1);
    EXPECT_STREQ(InterfaceColorKey(INTERFACE_COLOR_COUNT), "");
    EXPECT_STREQ(InterfaceColorKey(-1), "");

    // An index outside the table still gives a reference that can be written to. What is written
    // there must not reach the table, nor show in the next such call: index 1000 reads 0 0 0 255
    // after both writes.
    InterfaceColor(-1).r = 99;
    InterfaceColor(INTERFACE_COLOR_COUNT).g = 99;
    EXPECT_TRUE(SameColor(InterfaceColor(1000), 0, 0, 0, 255));
    // Going through the whole table catches a stray write next to either end as well as one
    // further in.
    for (int32_t index = 0; index < INTERFACE_COLOR_COUNT; ++index)
        EXPECT_TRUE(SameColor(InterfaceColor(index), DefaultInterfaceColor(index).r,
                              DefaultInterfaceColor(index).g, DefaultInterfaceColor(index).b, 255));
}

TEST_F(InterfaceColors, LoadingReadsTheStoredKeysAndMakesThemSolid)
{
    QV_Message settings;
    // The stored alpha is 0, but loading makes the colour solid, so 255 is expected.
    settings.Set("Text", "10 20 30 0");
    // Channels are limited to 0..255: 300 becomes 255 and -5 becomes 0, while 7 stays. The stored
    // alpha of 9 is replaced by 255.
    settings.Set("Selection", "300 -5 7 9");
    // Only red and green are given. Blue keeps the 5 of the default 179 5 5, which is why the
    // result is 1 2 5.
    settings.Set("WidgetMark", "1 2");
    settings.Set("Locale", "EN");
    LoadInterfaceColors(settings);

    EXPECT_TRUE(SameColor(InterfaceColor(IC_TEXT), 10, 20, 30, 255));
    EXPECT_TRUE(SameColor(InterfaceColor(IC_SELECTION), 255, 0, 7, 255));
    // Numbers missing at the end leave those channels as they were.
    EXPECT_TRUE(SameColor(InterfaceColor(IC_WIDGET_MARK), 1, 2, 5, 255));
    // Keys the record lacks keep their colour.
    EXPECT_TRUE(SameColor(InterfaceColor(IC_WINDOW_BACKGROUND), 207, 207, 207, 255));
    EXPECT_TRUE(SameColor(InterfaceColor(IC_THUMB_GRADIENT2), 101, 126, 145, 255));
}

TEST_F(InterfaceColors, SavingStoresAllColoursAsFourNumbersInTableOrder)
{
    QV_Message settings;
    settings.Set("Locale", "EN");
    // A colour unlike its default shows that saving writes the present table and not the defaults.
    InterfaceColor(IC_TOOL_TIP_BACKGROUND) = rgb_color{ 1, 2, 3, 255 };
    SaveInterfaceColors(settings);

    // The one name that was there before plus one for each colour: saving adds its keys and leaves
    // "Locale" in place.
    ASSERT_EQ(settings.CountNames(), 1 + INTERFACE_COLOR_COUNT);
    EXPECT_EQ(Text(settings, "WindowBackground"), "207 207 207 255");
    EXPECT_EQ(Text(settings, "ToolTipBackground"), "1 2 3 255");
    EXPECT_EQ(Text(settings, "ThumbGradient2"), "101 126 145 255");

    // What was stored reads back to the same colours.
    ResetInterfaceColors();
    // The reset just before put the tool tip colour back to 238 238 186, so 1 2 3 can only come
    // from the record.
    LoadInterfaceColors(settings);
    EXPECT_TRUE(SameColor(InterfaceColor(IC_TOOL_TIP_BACKGROUND), 1, 2, 3, 255));
}

TEST_F(InterfaceColors, AnEmptySettingsRecordStaysEmpty)
{
    QV_Message settings;
    // Saving adds the colours only to a record that already holds something. The test above gets
    // them because it set "Locale" first.
    SaveInterfaceColors(settings);
    EXPECT_EQ(settings.CountNames(), 0);
}

namespace {

namespace fs = std::filesystem;

// Looks at the table from inside a run: Startup copies the text colour as loading left it, changes
// the selection colour so that the store at exit has something new to write, and asks to quit so
// that Run returns.
class ColorApp : public QV_App {
public:
    void Startup(const char*) override
    {
        fTextAtStartup = InterfaceColor(IC_TEXT);
        InterfaceColor(IC_SELECTION) = rgb_color{ 40, 50, 60, 255 };
        PostQuit();
    }
    rgb_color fTextAtStartup;
};

// A run of the application in a private tree of configuration folders.
class InterfaceColorsRun : public InterfaceColors {
protected:
    void SetUp() override
    {
        InterfaceColors::SetUp();
        // The three folders and the language are redirected before the application is created, so
        // the run reads and writes below fRoot and not in the settings of whoever runs the tests.
        fEnv.emplace_back(new test::ScopedEnv("XDG_CONFIG_HOME", fRoot.Join("cfg").c_str()));
        fEnv.emplace_back(new test::ScopedEnv("XDG_CONFIG_DIRS", fRoot.Join("sys").c_str()));
        fEnv.emplace_back(new test::ScopedEnv("XDG_RUNTIME_DIR", fRoot.Join("run").c_str()));
        fEnv.emplace_back(new test::ScopedEnv("LANG", "en_US.UTF-8"));
        fs::create_directories(fRoot.Join("run"));
        // The test writes the settings file before the run starts, so its folder has to exist by
        // then.
        fs::create_directories(UserFolder());
        fs::create_directories(fRoot.Join("program/Resources"));
        QV_App::OverrideProgramFolder(fRoot.Join("program").c_str());
        SetCommandLine(0, nullptr);
        // The fonts are not what this run is about, and searching them needs the framework started.
        QV_App::SetFontLoader(nullptr);
    }
    // The font loader and the program folder are static settings of QV_App that outlive this
    // fixture, so they are put back for the tests that follow.
    void TearDown() override
    {
        QV_App::SetFontLoader(LoadInterfaceFonts);
        QV_App::OverrideProgramFolder("");
        fEnv.clear();
        InterfaceColors::TearDown();
    }
    // Must agree with the path the application forms below XDG_CONFIG_HOME, which SetUp points at
    // "cfg". Otherwise the run would not find the file the test wrote.
    std::string UserFolder() const { return fRoot.Join("cfg/Halvarn/Velmo Studio Dovra/8.2"); }
    std::string UserFile() const { return UserFolder() + "/Velmo Studio Dovra8.2.user.settings"; }

    // Declared before fEnv and therefore destroyed after it, so the folder outlasts the variables
    // that point into it.
    test::TempFolder fRoot{ "velmo_colors" };
    std::vector<std::unique_ptr<test::ScopedEnv>> fEnv;
};

} // namespace

TEST_F(InterfaceColorsRun, TheRunLoadsTheUserColoursBeforeStartupAndStoresThemAtExit)
{
    // Each line is a quoted key, a tab and a quoted value. The closing "QV_Message_end" line is
    // not counted as a name, as the count at the end of the test shows.
    test::WriteFile(UserFile(), "\"Locale\"\t\"EN\"\r\n\"Text\"\t\"10 20 30 0\"\r\n\"QV_Message_end\"\t\"TRUE\"\r\n");
    {
        // The inner block destroys the application before the file is read back, so everything it
        // writes up to its destruction is included.
        ColorApp app;
        app.Run();
        EXPECT_TRUE(SameColor(app.fTextAtStartup, 10, 20, 30, 255));
    }
    QV_Message saved;
    ASSERT_TRUE(saved.Load(UserFile().c_str()));
    // Loading made the colour solid, so the alpha stored as 0 comes back as 255.
    EXPECT_EQ(Text(saved, "Text"), "10 20 30 255");
    EXPECT_EQ(Text(saved, "Selection"), "40 50 60 255");
    EXPECT_EQ(Text(saved, "WidgetFill"), "204 204 204 255");
    EXPECT_EQ(saved.CountNames(), 1 + INTERFACE_COLOR_COUNT);
}
