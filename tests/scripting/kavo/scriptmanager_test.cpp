// The script manager on a temporary program folder with a "scripts" tree of small scripts,
// pictures and tool lists: the modules and module path, the folders, the tool list, the
// pictures, the relevant tools and the reload and shut-down cycle.
#include "scripting/kavo/scriptmanager.h"

#include "framework/core/application/qv_app.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/directoryiterator.h"
#include "framework/core/text/localize.h"
#include "framework/core/text/qv_stringtable.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/qv_cursor.h"
#include "lib_kavo/kavoglobals.h"
#include "scripting/kavo/kavoscript.h"
#include "tests/scripting/scripttestsupport.h"
#include "tests/support/test_files.h"

#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace scripttest;

namespace {

// A script defining the table named like it, with UILabel and whatever else it is given.
std::string ScriptSource(const std::string& table, const std::string& extra = "")
{
    // The extra text comes after the table and UILabel are set up, so it can define further
    // methods on the table, such as "function Easy:IsRelevant()".
    return "ScriptName = \"" + table + "\"\n" + table + " = {}\nfunction " + table + ":UILabel() return \"" + table +
           " label\" end\n" + extra;
}

// A script that logs its run, SavePrefs and LoadPrefs into the global Log.
std::string LoggingSource(const std::string& table)
{
    // "Log or {}" keeps a table that is already there, so all scripts of one interpreter add to
    // the same list and their order can be compared. SavePrefs inserts its entry before it stores
    // #Log, so the number saved is the position of its own entry.
    return ScriptSource(table, "Log = Log or {}\ntable.insert(Log, \"run:" + table + "\")\nfunction " + table +
                                   ":SavePrefs(prefs) table.insert(Log, \"save:" + table + "\") prefs:SetInt(\"" +
                                   table + ".saved\", #Log) end\nfunction " + table +
                                   ":LoadPrefs(prefs) table.insert(Log, \"load:" + table + "\") end\n");
}

std::string ColorText(const rgb_color& color)
{
    return std::to_string(color.r) + "," + std::to_string(color.g) + "," + std::to_string(color.b) + "," +
           std::to_string(color.a);
}

std::string FileNameOf(const char* path)
{
    // A path without a slash is its own file name and comes back whole.
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// One tool record as text: file (or "spacer"), group, colour, key and "button" when it is one.
std::string Describe(const ToolScript* tool)
{
    // A spacer has no file behind it, so the fixed word stands in the first field. The bars are
    // written even when a field is empty: a tool without group or key reads like
    // "Pen.lua||143,143,143,255||button".
    std::string text = tool->fSpacer ? "spacer" : FileNameOf(tool->fPath.Buffer());
    text += "|" + std::string(tool->fGroupLabel.Buffer()) + "|" + ColorText(tool->fColor) + "|";
    // A key of zero means no shortcut. It must not be appended, as it would put a NUL character
    // into the text and break the comparison.
    if (tool->fShortcutKey)
        text += static_cast<char>(tool->fShortcutKey);
    if (tool->fButton)
        text += "|button";
    return text;
}

// Fixture that points the program folder at a temporary tree and creates the manager only at the
// first call of Manager(). A test can therefore write its scripts and install its strings before
// Init runs. Evaluate and LogEntries go through the same call, so they too create the manager when
// there is none yet.
class ScriptManagerTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        for (const char* folder : { "scripts/utility", "scripts/menu", "scripts/tool", "scripts/modules" })
            std::filesystem::create_directories(fFolder.Join(folder));
        // The override must be in place before Manager() is first called, since Init takes the
        // module folder from the program folder.
        QV_App::OverrideProgramFolder(fFolder.Path().c_str());
        // The mode is a global that outlives a test, so it is set here and again in TearDown; one
        // test switches it off.
        KavoGlobals::BeginnerMode = true;
    }
    void TearDown() override
    {
        // The manager goes first, while the strings, the mode and the program folder its scripts
        // ran with are still in place.
        fManager.reset();
        // The global table points at fTable, a member of this fixture, and would dangle once the
        // fixture is destroyed.
        SetLocalizationTable(nullptr);
        KavoGlobals::BeginnerMode = true;
        QV_App::OverrideProgramFolder("");
        ScriptTest::TearDown();
    }

    void Write(const std::string& relative, const std::string& content)
    {
        // The path is relative to "scripts", and folders in between are made on the way, so
        // "menu/Camera/Deeper/Hidden.lua" needs no preparation.
        const std::string path = fFolder.Join("scripts/" + relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        test::WriteFile(path, content);
    }
    void WriteTool(const std::string& table) { Write("tool/" + table + ".lua", ScriptSource(table)); }
    ScriptManager& Manager()
    {
        // Later calls give the same manager, so globals set by one script or by a test stay
        // visible until fManager is reset.
        if (!fManager)
            fManager.reset(ScriptManager::Init());
        return *fManager;
    }
    lua_State* ML() { return Manager().Interpreter(); }

    // Evaluates the expression in the manager's interpreter and gives its value as text.
    std::string Evaluate(const std::string& source)
    {
        // The source must be an expression, as it is placed inside "return tostring(...)". A
        // missing global therefore gives the text "nil", and a boolean gives "true" or "false".
        EXPECT_EQ(luaL_loadstring(ML(), ("return tostring(" + source + ")").c_str()), 0);
        if (lua_pcall(ML(), 0, 1, 0) != 0) {
            // The message is copied before the pop, because Lua may free the string once it is off
            // the stack. Both ways out leave the stack as it was, which the tests that expect
            // lua_gettop to be 0 rely on.
            const std::string message = lua_tostring(ML(), -1);
            lua_pop(ML(), 1);
            return "error: " + message;
        }
        const std::string text = lua_tostring(ML(), -1);
        lua_pop(ML(), 1);
        return text;
    }
    std::vector<std::string> LogEntries()
    {
        std::vector<std::string> entries;
        lua_getglobal(ML(), "Log");
        // Reads Log[1], Log[2] and so on up to the first nil. If no script has created Log, the
        // loop body does not run and the result is empty; the pop after the loop removes the
        // global's value in either case.
        for (int i = 1; lua_istable(ML(), -1); ++i) {
            lua_rawgeti(ML(), -1, i);
            if (lua_isnil(ML(), -1)) {
                // The nil has to be popped before leaving the loop, so that only the Log table is
                // left for the last pop.
                lua_pop(ML(), 1);
                break;
            }
            entries.push_back(lua_tostring(ML(), -1));
            lua_pop(ML(), 1);
        }
        lua_pop(ML(), 1);
        return entries;
    }
    std::vector<std::string> Tools(const QV_ArrayList& list)
    {
        std::vector<std::string> tools;
        for (int32_t i = 0; i < list.CountItems(); ++i)
            tools.push_back(Describe(static_cast<const ToolScript*>(list.ItemAt(i))));
        return tools;
    }
    std::vector<std::string> TablesOf(const QV_ArrayList& list)
    {
        // Serves the menu list as well as the tool lists. A spacer shows up as an empty name,
        // which keeps its position in the list visible.
        std::vector<std::string> tables;
        for (int32_t i = 0; i < list.CountItems(); ++i)
            tables.push_back(static_cast<const Script*>(list.ItemAt(i))->fTableName.Buffer());
        return tables;
    }
    void InstallStrings(const std::string& lines)
    {
        const std::string path = fStrings.Join("Strings.DE.txt");
        test::WriteFile(path, lines);
        // A failed ASSERT returns from this helper only, and the table is then not installed.
        ASSERT_TRUE(fTable.Load(path.c_str()));
        SetLocalizationTable(&fTable);
    }
    std::vector<std::string> RedLines()
    {
        // Collects the lines in kRed alone. A script's run-time error is printed in kDarkRed and
        // does not appear here.
        std::vector<std::string> lines;
        for (const ConsoleLine& line : ConsoleLines()) {
            if (scripttest::operator==(line.color, kRed))
                lines.push_back(line.text);
        }
        return lines;
    }

    test::TempFolder fFolder { "velmo_scripts" };
    test::TempFolder fStrings { "velmo_strings" };
    QV_StringTable fTable;
    std::unique_ptr<ScriptManager> fManager;
};

TEST_F(ScriptManagerTest, InitOpensTheModulesAndSearchesOnlyTheSystemAndTheInstallationForNativeModules)
{
    EXPECT_EQ(Evaluate("type(QV)"), "table");
    EXPECT_EQ(Evaluate("type(QV.GUI)"), "table");
    EXPECT_EQ(Evaluate("type(QV.GUI.SimpleDialogRegister)"), "function");
    EXPECT_EQ(Evaluate("type(KAVO)"), "table");
    EXPECT_EQ(Evaluate("type(KAVO.ScriptPrefs)"), "table");

    const std::string cpath = Evaluate("package.cpath");
    const std::string pattern = fFolder.Path() + "/scripts/modules/?.so";
    // Stops the test when cpath is shorter than the pattern; the subtraction in the next check
    // would otherwise wrap around and substr would throw.
    ASSERT_GE(cpath.size(), pattern.size());
    EXPECT_EQ(cpath.substr(cpath.size() - pattern.size()), pattern);
    size_t start = 0;
    // Splits cpath at the semicolons. For "/a/?.so;/b/?.so" the entries start at 0 and 8; the
    // second search finds no semicolon, so min turns npos into the length 15, and start becomes 16
    // and ends the loop.
    while (start <= cpath.size()) {
        const size_t end = std::min(cpath.find(';', start), cpath.size());
        // An absolute entry starts with a slash, while one like "./?.so" would load native modules
        // from whatever folder is current. An empty last entry fails too, since cpath[size] is the
        // terminating NUL.
        EXPECT_EQ(cpath[start], '/') << "entry searched from the current folder: " << cpath.substr(start, end - start);
        start = end + 1;
    }
    // pcall gives false and the message, and select(2, ...) keeps the message. require lists each
    // file it tried, which proves that the pattern is really used and not just present in cpath.
    const std::string message = Evaluate("select(2, pcall(require, 'velmo_no_such_module'))");
    EXPECT_NE(message.find("no file '" + fFolder.Path() + "/scripts/modules/velmo_no_such_module.so'"), std::string::npos)
        << message;
}

TEST_F(ScriptManagerTest, TheModuleFolderReachesTheSearchPathAsItIsOrNotAtAll)
{
    struct Case {
        const char* folderName;
        bool added;
    };
    // The quotes, backslash and "]]" would end or change a Lua string literal if the path were
    // pasted into Lua source, so they show that it arrives unaltered. A semicolon separates
    // entries and a question mark is replaced by the module name, so a folder containing either
    // cannot be written as an entry and is left out.
    const Case cases[] = {
        { "it's \\ \"quoted\" ]]", true },
        { "a;b", false },
        { "what?", false },
    };
    for (const Case& c : cases) {
        const std::string folder = fFolder.Join(c.folderName);
        std::filesystem::create_directories(folder);
        QV_App::OverrideProgramFolder(folder.c_str());
        // Each case needs a new Init after its override, so the test makes its own managers here
        // and does not use the fixture's, which is created once.
        std::unique_ptr<ScriptManager> manager(ScriptManager::Init());
        lua_getglobal(manager->Interpreter(), "package");
        lua_getfield(manager->Interpreter(), -1, "cpath");
        const std::string cpath = lua_tostring(manager->Interpreter(), -1);
        lua_pop(manager->Interpreter(), 2);
        const std::string pattern = folder + "/scripts/modules/?.so";
        // The size test comes first so that the subtraction cannot wrap around for a short cpath.
        const bool endsWithPattern =
            cpath.size() >= pattern.size() && cpath.substr(cpath.size() - pattern.size()) == pattern;
        EXPECT_EQ(endsWithPattern, c.added) << c.folderName << ": " << cpath;
        // A refused folder must leave no trace: not even a part such as the text before the
        // semicolon may be found in cpath.
        EXPECT_EQ(cpath.find(fFolder.Path()) == std::string::npos, !c.added) << c.folderName << ": " << cpath;
    }
    // A relative program folder is refused as well, because its entry would depend on the current
    // folder.
    QV_App::OverrideProgramFolder("relative/folder");
    std::unique_ptr<ScriptManager> manager(ScriptManager::Init());
    lua_getglobal(manager->Interpreter(), "package");
    lua_getfield(manager->Interpreter(), -1, "cpath");
    EXPECT_EQ(std::string(lua_tostring(manager->Interpreter(), -1)).find("relative"), std::string::npos);
    lua_pop(manager->Interpreter(), 2);
}

TEST(ScriptFileNameTest, OnlyTheTextAfterTheLastDotDecides)
{
    struct Case {
        const char* name;
        bool script;
    };
    // In "a.lua.bak" the text after the last dot is "bak", and "lua" has no dot, so neither is a
    // script. ".lua" counts, as nothing is required before the dot.
    const Case cases[] = {
        { "a.lua", true },   { "A.LUA", true },     { "b.Lua", true },      { "x.y.lua", true },
        { "a.lua.bak", false }, { "lua", false }, { "a.luac", false }, { "a.", false },
        { ".lua", true },    { "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsScriptFileName(c.name), c.script) << c.name;
    // A null name is answered with false and not read.
    EXPECT_FALSE(IsScriptFileName(nullptr));
}

TEST_F(ScriptManagerTest, CategoryFoldersAreLabelledByExactName)
{
    InstallStrings("/Scripts/Menu/Categories/Camera=Kamera\n/Scripts/Menu/Categories/LayerEffects=Ebeneneffekte\n");
    struct Case {
        const char* folder;
        const char* label;
    };
    // "Camera" and "camera" differ because the lookup minds the case. "Layer Effects" finds the
    // entry LayerEffects, so the space is not part of the key, but "My Tools" has no entry and
    // comes back with its space.
    const Case cases[] = {
        { "Camera", "Kamera" },  { "camera", "camera" }, { "Layer Effects", "Ebeneneffekte" },
        { "Warp", "Warp" },      { "My Tools", "My Tools" }, { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_STREQ(MenuCategoryLabel(c.folder).Buffer(), c.label) << c.folder;
}

TEST_F(ScriptManagerTest, MenuScriptsTakeTheirCategoryFromTheirFolderOneLevelDeep)
{
    InstallStrings("/Scripts/Menu/Categories/Camera=Kamera\n");
    Write("menu/Top.lua", ScriptSource("Top"));
    Write("menu/Camera/Dolly.lua", ScriptSource("Dolly"));
    // Camera and camera are meant to be two folders, which needs a file system that distinguishes
    // case; only the first has a translation.
    Write("menu/camera/Pan.lua", ScriptSource("Pan"));
    // This file lies two levels below "menu". It sets a global because absence from the list alone
    // would not show whether it had been run.
    Write("menu/Camera/Deeper/Hidden.lua", "HiddenRan = true\n" + ScriptSource("Hidden"));
    Write("menu/readme.txt", "not a script");
    Write("menu/Camera/notes.lua.bak", "BackupRan = true");
    Manager().LoadMenuScripts();

    std::vector<std::string> loaded;
    for (int32_t i = 0; i < Manager().fMenuScripts.CountItems(); ++i) {
        const MenuScript* script = static_cast<const MenuScript*>(Manager().fMenuScripts.ItemAt(i));
        loaded.push_back(std::string(script->fTableName.Buffer()) + "|" + script->fCategoryLabel.Buffer() + "|" +
                         script->fLabel.Buffer());
    }
    // The folder's order is up to the file system, so the entries are sorted before the
    // comparison.
    std::sort(loaded.begin(), loaded.end());
    // Top lies directly in "menu" and so has no category, which leaves an empty field between its
    // bars.
    EXPECT_EQ(loaded, (std::vector<std::string> { "Dolly|Kamera|Dolly label", "Pan|camera|Pan label", "Top||Top label" }));
    EXPECT_EQ(Evaluate("HiddenRan"), "nil");
    EXPECT_EQ(Evaluate("BackupRan"), "nil");
}

TEST_F(ScriptManagerTest, AFileWithoutScriptNameRunsButIsNotKept)
{
    Write("menu/Good.lua", ScriptSource("Good"));
    Write("menu/Nameless.lua", "NamelessRan = true\n");
    Write("menu/Broken.lua", "this is not lua");
    const std::string menu = fFolder.Join("scripts/menu/");

    // The name the previous script left behind must not be taken for this file's.
    std::unique_ptr<MenuScript> good(Manager().LoadMenuScript((menu + "Good.lua").c_str()));
    ASSERT_NE(good, nullptr);
    // The file's code does run, as the next check shows, but without a ScriptName of its own the
    // result is null and one red line is printed.
    EXPECT_EQ(Manager().LoadMenuScript((menu + "Nameless.lua").c_str()), nullptr);
    EXPECT_EQ(Evaluate("NamelessRan"), "true");
    EXPECT_EQ(RedLines(), (std::vector<std::string> { "Nameless.lua: ScriptName not found" }));

    // Broken.lua does not compile and Absent.lua does not exist. Both give null, and neither adds
    // a line in kRed, so the count below is still the one from Nameless.lua.
    EXPECT_EQ(Manager().LoadToolScript((menu + "Broken.lua").c_str()), nullptr);
    EXPECT_EQ(Manager().LoadToolScript((menu + "Absent.lua").c_str()), nullptr);
    EXPECT_EQ(RedLines().size(), 1u);
    // Failed loads have to clean up like successful ones: no marks remain and the Lua stack is
    // empty.
    EXPECT_EQ(Manager().CountMarks(), 0);
    EXPECT_EQ(lua_gettop(ML()), 0);
}

TEST_F(ScriptManagerTest, UtilityScriptsAllRunInListingOrderAndAFailureStopsNone)
{
    Write("utility/a.lua", "Ran = (Ran or '') .. 'a'");
    Write("utility/B.LUA", "Ran = (Ran or '') .. 'B'");
    Write("utility/c.lua", "error('c fails')");
    // The three return values must be dropped by the manager; left on the stack, they would show
    // in the lua_gettop check at the end.
    Write("utility/d.lua", "Ran = (Ran or '') .. 'd' return 1, 2, 3");
    Write("utility/e.lua.bak", "Ran = (Ran or '') .. 'e'");
    Manager().LoadUtilityScripts();

    // The expected text is built from a listing of the same folder, since the order is not fixed.
    // With the order d, a, B, c it would be "daB": c raises its error before adding anything, and
    // e.lua.bak is not a script.
    std::string expected;
    const std::string folder = fFolder.Join("scripts/utility");
    DirectoryIterator listing(folder.c_str());
    while (const char* name = listing.Next()) {
        if (IsScriptFileName(name) && name[0] != 'c')
            expected += name[0];
    }
    EXPECT_EQ(Evaluate("Ran"), expected);
    bool reported = false;
    for (const ConsoleLine& line : ConsoleLines())
        reported = reported || (line.text.find("c fails") != std::string::npos && scripttest::operator==(line.color, kDarkRed));
    EXPECT_TRUE(reported);
    EXPECT_EQ(lua_gettop(ML()), 0);
}

TEST_F(ScriptManagerTest, ReloadSavesLastToFirstThenLoadsEverythingAndLetsEachScriptLoadItsPrefs)
{
    Write("utility/Util.lua", "Log = Log or {} table.insert(Log, 'utility') Shared = 'from utility'");
    Write("menu/M1.lua", LoggingSource("M1"));
    Write("menu/M2.lua", LoggingSource("M2"));
    Write("tool/T1.lua", LoggingSource("T1"));
    // T2 copies the global set by the utility script, so T2Saw shows that utility scripts have run
    // before the tools.
    Write("tool/T2.lua", LoggingSource("T2") + "T2Saw = Shared\n");
    Write("tool/_tool_list.txt", "tool T1 a tool T2 b\n");

    Manager().ReloadScripts();
    // The tool list fixes the order of T1 and T2, but the menu scripts come in folder order. Their
    // order is read from the manager and used to build the expected logs.
    const std::vector<std::string> menus = TablesOf(Manager().fMenuScripts);
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(TablesOf(Manager().fToolScripts), (std::vector<std::string> { "T1", "T2" }));
    // Nine entries: one utility, four runs and four loads. No save is logged, as nothing was
    // loaded before the first reload. The loads start only after the last run, so LoadPrefs can
    // count on the other scripts being there.
    EXPECT_EQ(LogEntries(), (std::vector<std::string> { "utility", "run:" + menus[0], "run:" + menus[1], "run:T1",
                                                         "run:T2", "load:" + menus[0], "load:" + menus[1],
                                                         "load:T1", "load:T2" }));
    EXPECT_EQ(Evaluate("T2Saw"), "from utility");

    Manager().ReloadScripts();
    const std::vector<std::string> log = LogEntries();
    // The first 9 entries are still there, so a reload keeps the interpreter and its globals. The
    // second pass adds 13: four saves, one utility, four runs and four loads.
    ASSERT_EQ(log.size(), 9u + 13u);
    EXPECT_EQ(std::vector<std::string>(log.begin() + 9, log.end()),
              (std::vector<std::string> { "save:" + menus[1], "save:" + menus[0], "save:T2", "save:T1", "utility",
                                          "run:" + menus[0], "run:" + menus[1], "run:T1", "run:T2",
                                          "load:" + menus[0], "load:" + menus[1], "load:T1", "load:T2" }));
    // The preferences object is the user's settings record.
    ASSERT_NE(gApp, nullptr);
    QV_String saved;
    ASSERT_TRUE(gApp->fUserSettings.GetStringCopy("T1.saved", saved));
    // After the 9 old entries the saves of the two menu scripts are numbers 10 and 11, T2's is 12
    // and T1's is 13, the value of #Log that T1 stored.
    EXPECT_STREQ(saved.Buffer(), "13");
}

TEST_F(ScriptManagerTest, TheToolListSetsOrderGroupsColoursKeysButtonsAndSpacers)
{
    InstallStrings("/Tools/Groups/Draw=Zeichnen\n");
    // The colour expected for tools when the list has given none, and for those in "Other".
    const std::string fill = ColorText(InterfaceColor(IC_WIDGET_FILL));
    struct Case {
        // Words are split at spaces, even inside quotes, so "Fill Shape" loses its second half.
        // Commands ignore case, unknown words are skipped, and a command lacking its arguments at
        // the end has no effect. Keys become lower case and "ab" gives none. A leading backslash
        // is dropped, but a path with ".." is refused and its tool lands in "Other". Group and
        // colour hold for the tools that follow.
        const char* list;
        // The expected numbers show a listed colour made a tenth lighter and a button then
        // darkened to seven tenths: 200 becomes 220, 255 stays at 255, and as a button it becomes
        // 179. Input is limited to 0 to 255, so 300 counts as 255 and -5 as 0. Words in place of
        // numbers leave the fill's 204, which becomes 224; the button without a listed colour goes
        // from 204 to 143.
        std::vector<std::string> tools;
    };
    // Sel and Pen exist; tools the list leaves out follow in "Other" (sorted here, as the
    // folder's order is the file system's).
    const Case cases[] = {
        { "group \"/Tools/Groups/Draw=Draw\" tool Sel S tool Pen p",
          { "Sel.lua|Zeichnen|" + fill + "|s", "Pen.lua|Zeichnen|" + fill + "|p" } },
        { "group Drawing tool Sel Q", { "Sel.lua|Drawing|" + fill + "|q", "Pen.lua|Other|" + fill + "|" } },
        { "group \"/Tools/Groups/Fill=Fill Shape\" tool Sel ab",
          { "Sel.lua|\"/Tools/Groups/Fill=Fill|" + fill + "|", "Pen.lua|Other|" + fill + "|" } },
        { "group a\"b\"c\"d tool Sel x", { "Sel.lua|a\"b\"c\"d|" + fill + "|x", "Pen.lua|Other|" + fill + "|" } },
        { "color 255 0 0 255 button Sel x tool Pen y",
          { "Sel.lua||179,0,0,255|x|button", "Pen.lua||255,0,0,255|y" } },
        { "color 0 300 -5 128 tool Sel x", { "Sel.lua||0,255,0,128|x", "Pen.lua|Other|" + fill + "|" } },
        { "color red green blue alpha tool Sel x", { "Sel.lua||224,224,224,255|x", "Pen.lua|Other|" + fill + "|" } },
        { "group G color 0 0 200 255 spacer tool Sel x",
          { "spacer|G|0,0,220,255|", "Sel.lua|G|0,0,220,255|x", "Pen.lua|Other|" + fill + "|" } },
        { "frobnicate TOOL Sel x Button Pen ab", { "Sel.lua||" + fill + "|x", "Pen.lua||143,143,143,255||button" } },
        { "tool Missing m tool Sel s", { "Sel.lua||" + fill + "|s", "Pen.lua|Other|" + fill + "|" } },
        { "tool ../tool/Sel s tool \\Pen p", { "Pen.lua||" + fill + "|p", "Sel.lua|Other|" + fill + "|" } },
        { "tool Sel s tool Pen", { "Sel.lua||" + fill + "|s", "Pen.lua|Other|" + fill + "|" } },
        { "group", { "Pen.lua|Other|" + fill + "|", "Sel.lua|Other|" + fill + "|" } },
    };
    WriteTool("Sel");
    WriteTool("Pen");
    for (const Case& c : cases) {
        Write("tool/_tool_list.txt", c.list);
        // The same manager is reloaded for each case, so tools, groups and colours of the previous
        // list must not carry over.
        Manager().ReloadScripts();
        std::vector<std::string> tools = Tools(Manager().fToolScripts);
        // Counts the tools in front of the first one in "Other". Only the rest is sorted, so the
        // order given by the list is still checked.
        size_t listed = 0;
        while (listed < tools.size() && tools[listed].find("|Other|") == std::string::npos)
            ++listed;
        std::sort(tools.begin() + static_cast<std::ptrdiff_t>(listed), tools.end());
        EXPECT_EQ(tools, c.tools) << c.list;
    }
    // Without a list file the tools are still loaded, all of them in "Other".
    std::filesystem::remove(fFolder.Join("scripts/tool/_tool_list.txt"));
    Manager().ReloadScripts();
    std::vector<std::string> tools = Tools(Manager().fToolScripts);
    std::sort(tools.begin(), tools.end());
    EXPECT_EQ(tools, (std::vector<std::string> { "Pen.lua|Other|" + fill + "|", "Sel.lua|Other|" + fill + "|" }));
}

TEST_F(ScriptManagerTest, ListedNamesFindTheirFileWhateverTheCaseAndEachFileLoadsOnce)
{
    struct Case {
        std::vector<std::string> files;
        const char* list;
        std::vector<std::string> tools;
    };
    // An exact name wins over one that differs in case. With no exact match for "sElEcT",
    // SELECT.lua is expected over Select.lua; it comes first by character code, as "E" is below
    // "e". The file not chosen follows in "Other", so neither is lost or loaded twice.
    const Case cases[] = {
        { { "Select" }, "tool select s", { "Select.lua||204,204,204,255|s" } },
        { { "Select", "select" }, "tool select s", { "select.lua||204,204,204,255|s", "Select.lua|Other|204,204,204,255|" } },
        { { "Select", "SELECT" }, "tool sElEcT s", { "SELECT.lua||204,204,204,255|s", "Select.lua|Other|204,204,204,255|" } },
    };
    for (const Case& c : cases) {
        // Clears the files of the previous case, which would otherwise turn up as further tools in
        // "Other".
        std::filesystem::remove_all(fFolder.Join("scripts/tool"));
        for (const std::string& file : c.files)
            Write("tool/" + file + ".lua", ScriptSource("T_" + file));
        Write("tool/_tool_list.txt", c.list);
        Manager().ReloadScripts();
        EXPECT_EQ(Tools(Manager().fToolScripts), c.tools) << c.list;
    }
    // These checks use the files of the last case, Select.lua and SELECT.lua. "/Select" loses its
    // slash and matches exactly, while "../tool/Select" gives an empty name although the path
    // leads to a real file.
    EXPECT_STREQ(ResolveToolFileName(fFolder.Join("scripts/tool").c_str(), "select").Buffer(), "SELECT.lua");
    EXPECT_STREQ(ResolveToolFileName(fFolder.Join("scripts/tool").c_str(), "/Select").Buffer(), "Select.lua");
    EXPECT_TRUE(ResolveToolFileName(fFolder.Join("scripts/tool").c_str(), "../tool/Select").IsEmpty());
    EXPECT_TRUE(ResolveToolFileName(fFolder.Join("scripts/missing").c_str(), "Select").IsEmpty());
}

TEST_F(ScriptManagerTest, ToolPicturesAreLoadedAndTheLargeIconIsMadeWhenMissing)
{
    const auto writePicture = [this](const std::string& name, int32_t size, uint32_t value) {
        QV_BaseImage image;
        // The heights differ from the widths so that swapped sides would be noticed: 6 gives 6 by
        // 4 and 10 gives 10 by 6. The cursor picture is 16 by 16.
        ASSERT_EQ(image.Allocate(size, size == 16 ? 16 : size / 2 + 1, 32), 0);
        QV_PixelBuffer buffer;
        image.GetPixelBuffer(buffer);
        // Filled row by row through Row(y), because a row may take more memory than its visible
        // pixels.
        for (int32_t y = 0; y < buffer.height; ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(buffer.Row(y)), buffer.width, value);
        ASSERT_EQ(SaveImageFile(image, fFolder.Join("scripts/tool/" + name).c_str(), PngFormatIndex, 0), 0);
    };
    // The codecs have to be registered before the first picture is written, as the files are saved
    // as PNG.
    ASSERT_TRUE(RegisterImageCodecs());
    WriteTool("Sel");
    writePicture("Sel.png", 6, 0xff3060a0u);
    writePicture("Sel_cursor.png", 16, 0xff000000u);
    WriteTool("Pen");
    writePicture("Pen.png", 6, 0xff102030u);
    writePicture("Pen_large.png", 10, 0xff405060u);
    WriteTool("Bare");
    const std::string folder = fFolder.Join("scripts/tool/");

    std::unique_ptr<ToolScript> sel(Manager().LoadToolScript((folder + "Sel.lua").c_str()));
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->fIcon.Width(), 6);
    EXPECT_EQ(sel->fIcon.Height(), 4);
    EXPECT_EQ(sel->fCursorPicture.Width(), 16);
    EXPECT_NE(sel->fCursor, nullptr);
    // There is no Sel_large.png, so the large icon is made from the small one at twice its size: 6
    // by 4 becomes 12 by 8.
    ASSERT_EQ(sel->fLargeIcon.Width(), 12);
    ASSERT_EQ(sel->fLargeIcon.Height(), 8);
    QV_PixelBuffer large;
    ASSERT_EQ(sel->fLargeIcon.GetPixelBuffer(large), 0);
    EXPECT_EQ(large.depth, 32);
    // The stretch interpolates in fixed point: a flat picture stays flat within 2 per channel.
    const uint8_t expected[4] = { 0xa0, 0x60, 0x30, 0xff };
    for (const auto& point : { std::make_pair(0, 0), std::make_pair(11, 7), std::make_pair(5, 3) }) {
        // The bytes lie in memory as blue, green, red and alpha, so 0xff3060a0 reads as a0, 60,
        // 30, ff. The points are the first pixel, the last one of the 12 by 8 picture and one near
        // the middle.
        const uint8_t* pixel = large.PixelAt(point.first, point.second);
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_NEAR(pixel[channel], expected[channel], 2) << point.first << "," << point.second;
    }

    std::unique_ptr<ToolScript> pen(Manager().LoadToolScript((folder + "Pen.lua").c_str()));
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(pen->fCursor, nullptr);
    // Pen_large.png is taken as it is; an icon made from Pen.png would be 12 by 8.
    EXPECT_EQ(pen->fLargeIcon.Width(), 10);
    EXPECT_EQ(pen->fLargeIcon.Height(), 6);

    std::unique_ptr<ToolScript> bare(Manager().LoadToolScript((folder + "Bare.lua").c_str()));
    ASSERT_NE(bare, nullptr);
    // A width of -1 marks an image that holds no picture. Missing pictures do not stop the script
    // from loading, and no red line is printed for them.
    EXPECT_EQ(bare->fIcon.Width(), -1);
    EXPECT_EQ(bare->fLargeIcon.Width(), -1);
    EXPECT_EQ(bare->fCursor, nullptr);
    EXPECT_TRUE(RedLines().empty());
    UnregisterImageCodecs();
}

TEST_F(ScriptManagerTest, BeginnerAndShownListsAndTheRelevantTools)
{
    // IsRelevant fails on purpose: Easy stays in the shown list in the steps below, so an error
    // counts as relevant.
    Write("tool/Easy.lua", ScriptSource("Easy", "function Easy:IsBeginnerScript() return true end\n"
                                                "function Easy:IsRelevant() error('broken') end\n"));
    Write("tool/Hard.lua", ScriptSource("Hard", "HardRelevant = true\nfunction Hard:IsBeginnerScript() return false end\n"
                                                "function Hard:IsRelevant() return HardRelevant end\n"));
    Write("tool/Plain.lua", ScriptSource("Plain"));
    Write("tool/_tool_list.txt", "tool Hard h spacer tool Easy e tool Plain p");
    ScriptManager& manager = Manager();
    manager.ReloadScripts();
    EXPECT_EQ(TablesOf(manager.fToolScripts), (std::vector<std::string> { "Hard", "", "Easy", "Plain" }));
    // Plain has no IsBeginnerScript and is left out like Hard, which answers false. The spacer is
    // not taken over either.
    EXPECT_EQ(TablesOf(manager.fBeginnerTools), (std::vector<std::string> { "Easy" }));
    EXPECT_EQ(TablesOf(manager.fShownTools), TablesOf(manager.fToolScripts));

    // Relevance has an effect only outside beginner mode, which SetUp had switched on.
    KavoGlobals::BeginnerMode = false;
    struct Step {
        const char* hardRelevant;
        bool changed;
        std::vector<std::string> shown;
    };
    // The steps build on each other, since "changed" compares with the list left by the step
    // before. The first "false" removes Hard and reports a change, the second finds it already
    // gone and reports none, and nil brings it back.
    const Step steps[] = {
        { "true", false, { "Hard", "", "Easy", "Plain" } },
        { "false", true, { "", "Easy", "Plain" } },
        { "false", false, { "", "Easy", "Plain" } },
        // Anything but a boolean counts as relevant.
        { "nil", true, { "Hard", "", "Easy", "Plain" } },
        { "'no'", false, { "Hard", "", "Easy", "Plain" } },
    };
    for (const Step& step : steps) {
        ASSERT_EQ(luaL_dostring(ML(), (std::string("HardRelevant = ") + step.hardRelevant).c_str()), 0);
        EXPECT_EQ(manager.UpdateRelevantTools(nullptr), step.changed) << step.hardRelevant;
        EXPECT_EQ(TablesOf(manager.fShownTools), step.shown) << step.hardRelevant;
    }
    ASSERT_EQ(luaL_dostring(ML(), "HardRelevant = false"), 0);
    ASSERT_TRUE(manager.UpdateRelevantTools(nullptr));
    // Hard was hidden just before. Back in beginner mode the call restores the full list, yet
    // returns false, so the return value does not announce this switch.
    KavoGlobals::BeginnerMode = true;
    EXPECT_FALSE(manager.UpdateRelevantTools(nullptr));
    EXPECT_EQ(TablesOf(manager.fShownTools), TablesOf(manager.fToolScripts));
}

TEST_F(ScriptManagerTest, ShutdownSavesEveryScriptAndLeavesNothingBehind)
{
    Write("menu/M1.lua", LoggingSource("M1"));
    Write("tool/T1.lua", LoggingSource("T1"));
    // The spacer has no script behind it, so shutting down must pass over it; only T1 logs a save
    // from this list.
    Write("tool/_tool_list.txt", "spacer tool T1 t");
    // Taken before Manager() is first called, so the difference is the manager's one interpreter,
    // whatever other states exist.
    const int32_t statesBefore = QV_LuaState::CountStates();
    Manager().ReloadScripts();
    ASSERT_EQ(QV_LuaState::CountStates(), statesBefore + 1);
    Manager().Shutdown();
    // The interpreter is still usable after Shutdown; only the lists have been emptied. It is
    // closed when the manager itself is destroyed, as the last check shows.
    const std::vector<std::string> log = LogEntries();
    ASSERT_GE(log.size(), 2u);
    // Only the last two entries are compared, because the runs and loads of the earlier reload
    // stand before them.
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()), (std::vector<std::string> { "save:M1", "save:T1" }));
    EXPECT_EQ(Manager().fMenuScripts.CountItems(), 0);
    EXPECT_EQ(Manager().fToolScripts.CountItems(), 0);
    EXPECT_EQ(Manager().fBeginnerTools.CountItems(), 0);
    EXPECT_EQ(Manager().fShownTools.CountItems(), 0);
    fManager.reset();
    EXPECT_EQ(QV_LuaState::CountStates(), statesBefore);
}

} // namespace
