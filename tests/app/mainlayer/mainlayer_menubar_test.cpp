// The menu bar of the main layer: menu texts with their shortcut letters, the whole bar item by
// item, shortcuts through the layer's keys, and the recent files.
#include "app/mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/application/qv_app.h"
#include "framework/gui/eventcodes.h"
#include "tests/app/mainlayer/mainlayerrun.h"
#include "tests/lib_kavo/skeleton_fixtures.h"

namespace {

using test::MainLayerRun;
using test::TestKavo;

// All texts go into one menu under the same code, so item i of the menu belongs to case i. That
// only works because even the empty text and the lone blank each add an item.
TEST(AddMenuItemTest, TheLastCharacterIsTheShortcutUnlessTheTextIsTooShortOrItIsABlank)
{
    // A text needs at least two characters before its last one is split off: "NewN" becomes "New"
    // with 'N', while "Q" stays the label "Q" with no shortcut. A trailing blank is cut off as
    // well but stands for no shortcut, so "Save As... " yields "Save As..." and 0.
    const struct {
        const char* text;
        int32_t modifiers;
        const char* label;
        char shortcut;
    } cases[] = {
        { "Save As... ", 0, "Save As...", 0 },
        { "Timeline[", 0, "Timeline", '[' },
        { "NewN", 0, "New", 'N' },
        { "RedoZ", 1, "Redo", 'Z' },
        { "AltK", 4, "Alt", 'K' },
        { "Q", 0, "Q", 0 },
        { " ", 0, " ", 0 },
        { "", 0, "", 0 },
        // A character of several bytes is no shortcut and stays whole.
        { "Caf\xC3\xA9", 0, "Caf\xC3\xA9", 0 },
    };
    QV_Menu menu("m");
    for (const auto& c : cases)
        AddMenuItem(&menu, c.text, 77, c.modifiers);
    // Stops the test on a wrong count, since the loop below uses the menu's index to read the
    // cases array.
    ASSERT_EQ(menu.CountItems(), static_cast<int32_t>(std::size(cases)));
    for (int32_t i = 0; i < menu.CountItems(); ++i) {
        SCOPED_TRACE(cases[i].text);
        EXPECT_STREQ(menu.LabelAt(i).Buffer(), cases[i].label);
        EXPECT_EQ(menu.ShortcutAt(i), cases[i].shortcut);
        EXPECT_EQ(menu.ModifiersAt(i), cases[i].modifiers);
        EXPECT_EQ(menu.CodeAt(i), 77);
    }
    // With a null menu there is nothing to compare afterwards; the check is that the call returns.
    AddMenuItem(nullptr, "NewN", 1, 0);
}

// The bar as the program's menu table lists it; "" with code 0 is a separator, a code of 0 with
// a label the submenu of that name.
struct Row {
    const char* label;
    int32_t code;
    // 0 means that the item has no shortcut.
    char shortcut;
    // Tells apart items that share a letter: Undo is 'Z' with 0 and Redo 'Z' with 1, which the
    // shortcut test below fires with Shift held.
    int32_t modifiers;
};

struct Menu {
    const char* title;
    std::vector<Row> rows;
};

// Shares code 0 with the submenu rows, so the empty label is the only thing that marks it as a
// separator.
const Row kSep = { "", 0, 0, 0 };

// The order of menus and rows is part of the expectation. The tests below also reach into the bar
// by position: menu 0 is File, with "Open Recent" at row 2 and "Import" at row 11, and menu 2 is
// Draw. A row put in before those moves the indexes used there.
const std::vector<Menu> kBar = {
    { "File",
      { { "New", 3110, 'N', 0 }, { "Open...", 3111, 'O', 0 }, { "Open Recent", 0, 0, 0 }, { "Close", 3112, 'W', 0 }, kSep,
        { "Save", 3113, 'S', 0 }, { "Save As...", 3114, 0, 0 }, { "Gather Media...", 3115, 0, 0 }, kSep,
        { "Project Settings...", 3117, 'P', 1 }, kSep, { "Import", 0, 0, 0 }, kSep, { "Preview", 3119, 'R', 0 },
        { "Export Animation...", 3120, 'E', 0 }, { "Upload To YouTube...", 3123, 0, 0 },
        { "Upload To Facebook\xC2\xAE...", 3124, 0, 0 }, kSep, { "Quit", -1008, 'Q', 0 } } },
    { "Edit",
      { { "Undo", 3137, 'Z', 0 }, { "Redo", 3138, 'Z', 1 }, kSep, { "Cut", 3139, 'X', 0 }, { "Copy", 3140, 'C', 0 },
        { "Paste", 3141, 'V', 0 }, { "Clear", 3142, 0, 0 }, kSep, { "Select All", 3143, 'A', 0 },
        { "Select None", 3144, 0, 0 }, { "Select Inverse", 3145, 'I', 0 }, { "Select Connected", 3146, 0, 0 }, kSep,
        { "Preferences...", -1010, 0, 0 } } },
    { "Draw",
      { { "Insert Text...", 3150, 'T', 0 }, kSep, { "Peak", 3154, 'P', 0 }, { "Smooth", 3155, 'M', 0 }, kSep,
        { "Raise Shape", 3156, 0, 0 }, { "Lower Shape", 3157, 0, 0 }, { "Raise To Front", 3158, 0, 0 },
        { "Lower To Back", 3159, 0, 0 }, kSep, { "Trace Image...", 3160, 0, 0 }, kSep, { "Hide Shape", 3161, 'H', 1 },
        { "Show All Shapes", 3162, 'S', 1 }, kSep, { "Freeze Points", 3163, 'F', 0 }, { "Reset Points", 3164, 0, 0 },
        { "Reset All Points", 3165, 0, 0 } } },
    { "Bone",
      { { "Release Points", 3170, 0, 0 }, { "Flexi-Bind Points", 3172, 0, 0 }, kSep, { "Release Layer", 3173, 0, 0 },
        { "Flexi-Bind Layer", 3174, 0, 0 }, kSep, { "Hide Controlled Bones", 3175, 0, 0 }, kSep,
        { "Track Bone To Video...", 3176, 0, 0 }, kSep, { "Freeze Pose", 3177, 'F', 0 }, { "Reset Bone", 3178, 0, 0 },
        { "Reset All Bones", 3179, 0, 0 } } },
    { "Animation",
      { { "Allow Frame Skipping", 3200, 0, 0 }, kSep, { "Clear Animation From Layer", 3201, 0, 0 },
        { "Clear Animation From Document", 3202, 0, 0 }, { "Reset All Layer Channels", 3203, 0, 0 },
        { "Set Layer Start Time", 3204, 0, 0 }, { "Align Layer With Camera", 3205, 0, 0 }, kSep,
        { "Select All Keyframes", 3206, 0, 0 }, { "Rescale Keyframes...", 3207, 0, 0 },
        { "Copy Current Frame...", 3208, 0, 0 }, kSep, { "Blend Morphs...", 3209, 'B', 1 }, kSep,
        { "Track Layer To Video...", 3210, 0, 0 }, kSep, { "Mute Audio", 3214, 0, 0 },
        { "Restart Audio Track", 3216, 0, 0 }, { "Audio Level...", 3217, 0, 0 } } },
    { "View", { { "Reset", 3180, 0, 0 }, { "Show Output Only", 3192, 'J', 0 } } },
    { "Window",
      { { "Tools", 3250, 0, 0 }, { "Layers", 3251, 0, 0 }, { "Timeline", 3252, '[', 0 }, { "Style", 3253, ']', 0 },
        { "Library", 3255, 'L', 1 }, { "Audio Recording", 3256, 0, 0 } } },
    { "Help",
      { { "Quick Start Guide...", 3292, 0, 0 }, { "Help...", 3280, 0, 0 }, { "Open Content Library...", 3287, 0, 0 },
        { "Online Tutorials...", 3285, 0, 0 }, { "Welcome Screen...", 3286, 0, 0 },
        { "Technical Support...", 3294, 0, 0 }, { "Download Bonus Content Pack...", 3289, 0, 0 },
        { "Online Video Gallery...", 3290, 0, 0 }, kSep, { "About Velmo Studio Dovra...", -1009, 0, 0 },
        { "About Scripts...", 3281, 0, 0 }, kSep, { "Check For Updates...", 3283, 0, 0 } } },
};

// Compares a menu with its rows position by position. The ASSERT on the count leaves only this
// helper, not the calling test, so a menu of the wrong length is reported and the caller goes on
// to its next check.
void ExpectRows(QV_Menu& menu, const std::vector<Row>& rows)
{
    ASSERT_EQ(menu.CountItems(), static_cast<int32_t>(rows.size()));
    for (int32_t i = 0; i < menu.CountItems(); ++i) {
        SCOPED_TRACE(rows[i].label);
        EXPECT_STREQ(menu.LabelAt(i).Buffer(), rows[i].label);
        EXPECT_EQ(menu.CodeAt(i), rows[i].code);
        EXPECT_EQ(menu.ShortcutAt(i), rows[i].shortcut);
        EXPECT_EQ(menu.ModifiersAt(i), rows[i].modifiers);
        // "Import" with code 0 must have a submenu; a separator has code 0 but an empty label, and
        // "Quit" has the code -1008, so neither may have one.
        const bool submenu = rows[i].code == 0 && rows[i].label[0] != 0;
        EXPECT_EQ(menu.SubmenuAt(i) != nullptr, submenu);
    }
}

TEST_F(MainLayerRun, TheMenuBarHoldsEveryMenuAndItemOfTheTableInOrder)
{
    // One library item goes before the import commands, after a separator.
    std::filesystem::create_directories(LibraryFolder());
    // Written before RunApp, because the import menu is expected to be filled by the time the
    // callback runs.
    test::WriteFile(LibraryFolder() + "/hero.velm", "");
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        QV_MenuBar& bar = *layer.fMenuBar;
        ASSERT_EQ(bar.CountMenus(), static_cast<int32_t>(kBar.size()));
        for (int32_t m = 0; m < bar.CountMenus(); ++m) {
            SCOPED_TRACE(kBar[m].title);
            QV_Menu& menu = *bar.MenuAt(m);
            EXPECT_STREQ(menu.Title().Buffer(), kBar[m].title);
            EXPECT_EQ(menu.Target(), &bar);
            ExpectRows(menu, kBar[m].rows);
        }
        // Row 2 of the File menu, counted from 0 with separators included.
        QV_Menu* recent = bar.MenuAt(0)->SubmenuAt(2);
        ASSERT_EQ(recent, layer.fRecentMenu);
        // The text "Open Recent" belongs to the item in the File menu; the submenu itself carries
        // no title.
        EXPECT_TRUE(recent->Title().IsEmpty());
        // No recent files were stored for this run, so all five slots are present and show the
        // placeholder "-".
        ExpectRows(*recent, { { "-", 3300, 0, 0 }, { "-", 3301, 0, 0 }, { "-", 3302, 0, 0 }, { "-", 3303, 0, 0 },
                              { "-", 3304, 0, 0 } });
        QV_Menu* import = bar.MenuAt(0)->SubmenuAt(11);
        ASSERT_EQ(import, layer.fImportMenu);
        EXPECT_TRUE(import->Title().IsEmpty());
        // The library file "hero.velm" shows without its extension and takes the first library
        // code, 11000. The separator is there because of that item; an empty library leaves just
        // the four import commands.
        ExpectRows(*import, { { "hero", 11000, 0, 0 }, kSep, { "Velmo Studio Object...", 3126, 0, 0 },
                              { "Image...", 3127, 0, 0 }, { "Movie...", 3128, 0, 0 }, { "Audio File...", 3133, 0, 0 } });
        EXPECT_EQ(layer.MainView(), &bar);
        EXPECT_EQ(bar.Frame().left, 0);
        EXPECT_EQ(bar.Frame().top, 0);
        EXPECT_EQ(bar.Width(), layer.Width());
    });
}

// The item sits in the Draw menu, but its text comes from the Bone key of the string table.
// "PunkteF" then passes through the usual split into the label "Punkte" and the shortcut 'F';
// reading the Draw key would give "Wrong" instead.
TEST_F(MainLayerRun, TheFreezePointsItemKeepsTheKeyOfTheBoneMenu)
{
    // A string table that names the two Bone keys differently shows where each item reads.
    test::WriteFile(fRoot + "/program/Resources/Strings/Strings.EN.txt",
                    "/Strings/OK=OK\n/Menus/Bone/FreezePoints=PunkteF\n/Menus/Draw/FreezePoints=WrongF\n");
    RunApp([](TestKavo&, KavoWnd& window) {
        int32_t index = -1;
        QV_Menu* menu = test::MenuHolding(window.mainLayer->fMenuBar, 3163, index);
        // Has to be an ASSERT: index is only meaningful for the menu found here, and the next
        // lines use it.
        ASSERT_EQ(menu, window.mainLayer->fMenuBar->MenuAt(2)) << "in the Draw menu";
        EXPECT_STREQ(menu->LabelAt(index).Buffer(), "Punkte");
        EXPECT_EQ(menu->ShortcutAt(index), 'F');
    });
}

// The codes the layer kept from the keys, leaving out the notifications it also receives.
std::vector<int32_t> MenuCommands(const MainLayer& layer)
{
    std::vector<int32_t> commands;
    for (int32_t what : layer.fReceived) {
        // The codes of the bar start at 3110. The threshold also drops the negative ones, such as
        // -1008 for Quit, so this helper cannot show that those items fired.
        if (what >= 3100)
            commands.push_back(what);
    }
    return commands;
}

TEST_F(MainLayerRun, ShortcutsFireOnlyTheEnabledItemWithExactlyTheirModifiers)
{
    test::WriteDocument(File("a.velm"));
    RunApp([this](TestKavo&, KavoWnd& window) {
        // Opens the file through the code of the "Open..." item, which gives the window the
        // document that the shortcuts below act on.
        Send(window, 3111, File("a.velm").c_str());
        ASSERT_NE(window.document, nullptr);
        MainLayer& layer = *window.mainLayer;
        KavoDoc& doc = *window.document;
        KavoLayer* drawn = doc.Layer(0);
        doc.SetSelLayer(drawn);
        auto press = [&](int32_t key, int32_t modifiers) {
            // Emptied before every key, so that the result holds the commands of this one press.
            // It is read right after KeyDown, without waiting for a message loop.
            layer.fReceived.clear();
            layer.KeyDown(key, MODIFIER_CONTROL | modifiers);
            return MenuCommands(layer);
        };

        EXPECT_TRUE(press('z', 0).empty()) << "no undo level: Undo is disabled";
        // Two levels and one Undo leave one level to undo and one to redo, so both items are
        // enabled at once. With a single level, Undo would have nothing left.
        doc.PrepUndo(drawn);
        doc.PrepUndo(drawn);
        doc.Undo();
        ASSERT_TRUE(doc.IsUndoable());
        ASSERT_TRUE(doc.CanRedo());
        // The lower-case key matches the item's 'Z'; it is the Shift modifier, not the case of the
        // letter, that separates Undo from Redo.
        EXPECT_EQ(press('z', 0), std::vector<int32_t> { 3137 });
        EXPECT_EQ(press('Z', MODIFIER_SHIFT), std::vector<int32_t> { 3138 });

        // Ctrl+S reaches the main window, which saves; Ctrl+Shift+S shows the shapes.
        static_cast<MeshLayer*>(drawn)->Mesh().AddShape(new K_Shape(0));
        // With the file gone, its existence shows whether a save took place: it must still be
        // missing after Ctrl+Shift+S and be back after Ctrl+S.
        std::filesystem::remove(File("a.velm"));
        EXPECT_EQ(press('s', MODIFIER_SHIFT), std::vector<int32_t> { 3162 });
        EXPECT_FALSE(std::filesystem::exists(File("a.velm")));
        // Empty although Save fires, because its code does not end up among those the layer kept;
        // the file is the proof.
        EXPECT_TRUE(press('s', 0).empty());
        EXPECT_TRUE(std::filesystem::exists(File("a.velm"))) << "saved";
        EXPECT_TRUE(press('s', MODIFIER_ALT).empty()) << "no item has Ctrl+Alt+S";
    });
}

// Freeze Points and Freeze Pose both have 'F' without modifiers, so the key can only be told apart
// by which item is enabled. The kind of layer and the current frame decide that, and at frame 0
// both are disabled.
TEST_F(MainLayerRun, CtrlFFreezesPointsOnAVectorLayerAndThePoseOnABoneLayerButNeitherAtFrameZero)
{
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        // Kept so that the layer can get its own document back after the loop.
        KavoDoc* shown = layer.Document();
        const struct {
            const char* name;
            bool bones;
            int32_t frame;
            std::vector<int32_t> fired;
        } cases[] = {
            { "vector layer at frame 5", false, 5, { 3163 } },
            { "bone layer at frame 5", true, 5, { 3177 } },
            { "vector layer at frame 0", false, 0, {} },
            { "bone layer at frame 0", true, 0, {} },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            KavoDoc doc;
            if (c.bones)
                test::BoneLayerWithBones(doc, new BoneLayer, 2, 0);
            else
                test::VectorLayerWithPoints(doc, 3, 0);
            // The frame is the only difference between the cases at frame 5 and their counterparts
            // at frame 0.
            doc.fCurFrame = c.frame;
            layer.SetDocument(&doc);
            // Cleared after SetDocument, so that nothing received during the switch counts as a
            // result of the key.
            layer.fReceived.clear();
            layer.KeyDown('f', MODIFIER_CONTROL);
            EXPECT_EQ(MenuCommands(layer), c.fired);
        }
        // The documents of the loop are local to it, so the layer must not be left pointing at the
        // last one. The loop uses EXPECT, which lets a failed case still reach this line; an
        // ASSERT there would skip it.
        layer.SetDocument(shown);
    });
}

TEST_F(MainLayerRun, TheRecentFilesMenuShowsTheStoredFileNamesAndDisablesEmptySlots)
{
    // Slot 2 is left out on purpose of the check: RecentFile1 belongs to code 3300 and RecentFile3
    // to 3302, so a gap stays a disabled "-" and later files do not move up.
    WriteSettings({ { "KavoVersion", "4021" }, { "BeginnerMode", "TRUE" }, { "RecentFile1", "/files/one.velm" },
                    { "RecentFile3", "/other/three.velm" } });
    RunApp([](TestKavo&, KavoWnd& window) {
        QV_Menu& recent = *window.mainLayer->fRecentMenu;
        const struct {
            int32_t code;
            const char* label;
            bool enabled;
        } expected[] = {
            { 3300, "one.velm", true }, { 3301, "-", false }, { 3302, "three.velm", true },
            { 3303, "-", false },       { 3304, "-", false },
        };
        for (int32_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(expected[i].code);
            EXPECT_EQ(recent.CodeAt(i), expected[i].code);
            // Only the last part of the path is shown: "/files/one.velm" gives "one.velm".
            EXPECT_STREQ(recent.LabelAt(i).Buffer(), expected[i].label);
            EXPECT_EQ(recent.IsEnabledAt(i), expected[i].enabled);
        }
        // The menu states leave the recent files alone.
        window.mainLayer->UpdateMenus();
        // One empty and one filled slot are enough to show that UpdateMenus neither enables nor
        // disables them all.
        EXPECT_FALSE(recent.IsEnabledAt(1));
        EXPECT_TRUE(recent.IsEnabledAt(2));
    });
}

} // namespace
