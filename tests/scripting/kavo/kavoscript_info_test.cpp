// What Script, MenuScript and ToolScript read from a script's table at load.
#include "tests/scripting/kavo/kavoscripttest.h"

#include "framework/gui/interfacecolors.h"
#include "framework/gui/qv_cursor.h"

#include <gtest/gtest.h>

namespace {

using kavotest::CollectionSteps;

class ScriptInfo : public kavotest::KavoScriptTest {};

// The six expected texts are in the order of the fields array in the test below. Each entry of
// errors is a piece of one printed line, in the order the failing methods are reported.
struct InfoCase {
    const char* name;
    const char* source;
    const char* expected[6]; // name, version, description, creator, beginner, beginner disabled
    std::vector<std::string> errors;
};

TEST_F(ScriptInfo, LoadInfoTakesTextsAndNumbersAndKeepsTheDefaultsOtherwise)
{
    const InfoCase cases[] = {
        { "every text method",
          "function Probe:Name() return 'Pen' end\n"
          "function Probe:Version() return '1.2' end\n"
          "function Probe:Description() return 'Draws lines' end\n"
          "function Probe:Creator() return 'Studio' end\n"
          "function Probe:BeginnerDescription() return 'Easy' end\n"
          "function Probe:BeginnerDisabledDescription() return 'Not now' end\n",
          { "Pen", "1.2", "Draws lines", "Studio", "Easy", "Not now" }, {} },
        { "no methods", "", { "???", "???", "???", "???", "???", "???" }, {} },
        { "numbers give their text",
          "function Probe:Name() return 12 end\n"
          "function Probe:Version() return 1.5 end\n"
          "function Probe:Description() return 'Full' end\n"
          "function Probe:BeginnerDescription() return 7 end\n"
          "function Probe:BeginnerDisabledDescription() return -3 end\n",
          { "12", "1.5", "Full", "???", "7", "-3" }, {} },
        { "beginner texts copy the description when missing",
          "function Probe:Description() return 'Moves points' end\n",
          { "???", "???", "Moves points", "???", "Moves points", "Moves points" }, {} },
        { "other kinds and errors keep the field",
          "function Probe:Name() return {} end\n"
          "function Probe:Version() error('no version') end\n"
          "function Probe:Description() return true end\n"
          "function Probe:Creator() return nil end\n"
          "function Probe:BeginnerDescription() error('no beginner text') end\n"
          "function Probe:BeginnerDisabledDescription() return {} end\n",
          { "???", "???", "???", "???", "", "" }, { "no version", "no beginner text" } },
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Error lines are compared in full for each case, so those of the previous case must be
        // gone.
        CloseConsole();
        Run("Probe = {}");
        Run(c.source);
        CollectionSteps() = 0;
        Script script(fState.get(), "/scripts/probe.lua");
        EXPECT_EQ(script.LoadInfo("Probe"), 0);
        EXPECT_STREQ(script.fTableName.Buffer(), "Probe");
        EXPECT_STREQ(script.fPath.Buffer(), "/scripts/probe.lua");
        // Must stay in the same order as InfoCase::expected, because the two are matched by index
        // alone.
        const QV_String* fields[] = { &script.fName, &script.fVersion, &script.fDescription, &script.fCreator,
                                      &script.fBeginnerDescription, &script.fBeginnerDisabledDescription };
        for (int i = 0; i < 6; ++i)
            EXPECT_STREQ(fields[i]->Buffer(), c.expected[i]) << "field " << i;
        // Each failing method printed its message once, nothing else was printed.
        const std::vector<std::string> errors = ErrorLines();
        // Stops here on a mismatch, since the loop below indexes c.errors by the number of printed
        // lines.
        ASSERT_EQ(errors.size(), c.errors.size());
        for (size_t i = 0; i < errors.size(); ++i)
            EXPECT_NE(errors[i].find(c.errors[i]), std::string::npos) << errors[i];
        // Reading the info takes no collection step, even when methods were called or failed.
        EXPECT_EQ(CollectionSteps(), 0);
    }
}

TEST_F(ScriptInfo, ARecordBeforeLoadingHoldsItsDefaults)
{
    Script script(fState.get());
    EXPECT_STREQ(script.fPath.Buffer(), "");
    EXPECT_STREQ(script.fTableName.Buffer(), "");
    EXPECT_STREQ(script.fName.Buffer(), "???");
    EXPECT_STREQ(script.fCreator.Buffer(), "???");
    EXPECT_STREQ(script.fBeginnerDescription.Buffer(), "");
    EXPECT_FALSE(script.HasTable());

    MenuScript menu(fState.get());
    EXPECT_STREQ(menu.fLabel.Buffer(), "<No Label>");
    EXPECT_STREQ(menu.fCategoryLabel.Buffer(), "");

    // Set before the tool is constructed, because the record takes its colour at construction.
    // Three different values make swapped channels show up.
    InterfaceColor(IC_WIDGET_FILL) = rgb_color { 10, 20, 30, 255 };
    ToolScript tool(fState.get());
    EXPECT_FALSE(tool.fSpacer);
    EXPECT_FALSE(tool.fButton);
    EXPECT_STREQ(tool.fLabel.Buffer(), "<No Label>");
    EXPECT_FALSE(tool.fNonDragMouseMove);
    EXPECT_STREQ(tool.fGroupLabel.Buffer(), "");
    EXPECT_EQ(tool.fShortcutKey, 0);
    EXPECT_EQ(tool.fColor.r, 10);
    EXPECT_EQ(tool.fColor.g, 20);
    EXPECT_EQ(tool.fColor.b, 30);
    // A width of -1 marks a picture that has not been allocated.
    EXPECT_EQ(tool.fIcon.Width(), -1);
    EXPECT_EQ(tool.fCursor, nullptr);
}

// errors is the count for a ToolScript, which calls both methods. A MenuScript calls UILabel
// alone, so it can print one line at most.
struct LabelCase {
    const char* name;
    const char* source;
    const char* label;
    bool nonDrag;
    int errors;
};

TEST_F(ScriptInfo, MenuAndToolScriptsReadTheirLabelAndTheToolItsMoveFlag)
{
    // A label may be a text or a number, so 5 gives "5", but a table leaves "<No Label>". The move
    // flag accepts a boolean only: returning 1 leaves it false and prints no error.
    const LabelCase cases[] = {
        { "neither method", "", "<No Label>", false, 0 },
        { "a text label and a true flag",
          "function Probe:UILabel() return 'Freehand' end\nfunction Probe:NonDragMouseMove() return true end",
          "Freehand", true, 0 },
        { "a number label, an explicit false",
          "function Probe:UILabel() return 5 end\nfunction Probe:NonDragMouseMove() return false end", "5", false, 0 },
        { "a table label, a number flag",
          "function Probe:UILabel() return {} end\nfunction Probe:NonDragMouseMove() return 1 end", "<No Label>",
          false, 0 },
        { "both failing",
          "function Probe:UILabel() error('no label') end\nfunction Probe:NonDragMouseMove() error('no flag') end",
          "<No Label>", false, 2 },
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.name);
        Run("Probe = {}");
        Run(c.source);
        CloseConsole();
        CollectionSteps() = 0;

        // Both record types load the same Probe table. When both methods fail, the menu prints one
        // line and the tool prints two.
        MenuScript menu(fState.get());
        EXPECT_EQ(menu.LoadInfo("Probe"), 0);
        EXPECT_STREQ(menu.fLabel.Buffer(), c.label);
        // A menu script never asks for the move flag.
        EXPECT_EQ(ErrorLines().size(), c.errors ? 1u : 0u);

        // Drops the line the menu script may have printed for UILabel, which would otherwise be
        // added to the tool's count.
        CloseConsole();
        ToolScript tool(fState.get());
        EXPECT_EQ(tool.LoadInfo("Probe"), 0);
        EXPECT_STREQ(tool.fLabel.Buffer(), c.label);
        EXPECT_EQ(tool.fNonDragMouseMove, c.nonDrag);
        EXPECT_EQ(static_cast<int>(ErrorLines().size()), c.errors);
        EXPECT_EQ(CollectionSteps(), 0);
    }
}

// The leak checker fails the test when the cursor, its platform cursor or a picture outlives
// the record.
TEST_F(ScriptInfo, AToolScriptDestroysItsCursorAndFreesItsPictures)
{
    // Created with new so that the destructor runs inside the test, at the delete below.
    ToolScript* tool = new ToolScript(fState.get(), "/scripts/pen.lua");
    ASSERT_EQ(tool->fIcon.Allocate(24, 24, 32), 0);
    ASSERT_EQ(tool->fLargeIcon.Allocate(48, 48, 32), 0);
    ASSERT_EQ(tool->fCursorPicture.Allocate(32, 32, 32), 0);
    QV_PixelBuffer pixels;
    tool->fCursorPicture.GetPixelBuffer(pixels);
    // Writes all 32 by 32 pixels, so the cursor is built from defined contents.
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 32; ++x)
            *reinterpret_cast<uint32_t*>(pixels.PixelAt(x, y)) = 0xFF000000u;
    }
    // Handed over to the record: the test does not delete the cursor itself, so the destructor of
    // ToolScript has to.
    tool->fCursor = new QV_Cursor(tool->fCursorPicture, 4, 4);
    // Without a platform cursor the deletion below would show nothing about its release.
    ASSERT_NE(tool->fCursor->fHandle, nullptr);
    delete tool;
}

} // namespace
