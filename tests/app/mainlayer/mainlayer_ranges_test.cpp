// The main layer's command ranges: library items, menu scripts, button tools and the active
// tool's widgets.
#include "app/mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/palettes/timelinewnd.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "scripting/kavo/scriptmanager.h"
#include "tests/app/mainlayer/mainlayer_commands_fixture.h"
#include "tests/support/sound_fixtures.h"

namespace {

using test::CommandDocument;
using test::CountOf;
using test::MainLayerCommands;

// Both files are written before a test body starts the program through WithDocument. Each script
// appends to a Lua table named Log, and the tests read that table back to see what ran and in
// which order.
class RangeCommands : public MainLayerCommands {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the lines below build on fRoot and read the tool
        // list back.
        MainLayerCommands::SetUp();
        const std::string menu = fRoot + "/program/scripts/menu/Test/";
        std::filesystem::create_directories(menu);
        test::WriteFile(menu + "Mover.lua", "ScriptName = \"Mover\"\nMover = {}\n"
                                      "function Mover:Run(si) Log = Log or {} table.insert(Log, 'menu') end\n");
        const std::string tools = fRoot + "/program/scripts/tool/";
        test::WriteFile(tools + "Widgets.lua",
                  test::LoggingTool("Widgets", "function Widgets:HandleMessage(si, view, what) Log = Log or {} "
                                               "table.insert(Log, 'widget ' .. what) end\n"));
        // The present list is read in full before the write begins, so the new entry joins the
        // existing tools instead of replacing them.
        test::WriteFile(tools + "_tool_list.txt", test::ReadFile(tools + "_tool_list.txt") + " tool Widgets w");
    }
};

TEST(LibraryImportCommand, TheStoredPathsKindChoosesTheImport)
{
    const struct {
        const char* path;
        int32_t command;
    } cases[] = {
        { "/lib/clip.mov", 3128 }, { "/lib/tone.wav", 3133 }, { "/lib/face.png", 3127 }, { "/lib/hero.kvo", 3126 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainLayer::LibraryImportCommand(QV_Path(c.path)), c.command) << c.path;
}

TEST_F(RangeCommands, ALibraryItemImportsItsFileAndAnIndexBeyondTheTableIsIgnored)
{
    // 4410 samples at 44100 Hz make a tenth of a second of sound. The file must exist before the
    // command that imports it.
    ASSERT_TRUE(test::WriteSoundFile(File("tone.wav"), 44100, 1, std::vector<float>(4410, 0.25f)));
    WithDocument([this](MainLayer& layer, CommandDocument&, KavoWnd& window) {
        // The layers palette adds to the window's document.
        KavoDoc& doc = *window.document;
        KavoLayer* before = doc.fSelLayer;
        // With exactly one entry in the table, kFirstLibraryCommand is its only valid number and
        // the next one lies just past the end.
        layer.fImportItems.clear();
        layer.fImportItems.push_back({ MainLayer::kFirstLibraryCommand, QV_Path(File("tone.wav").c_str()) });
        // The bad index goes first, while the selection is still the one saved in before.
        Command(layer, MainLayer::kFirstLibraryCommand + 1);
        EXPECT_EQ(doc.fSelLayer, before) << "no such item";
        Command(layer, MainLayer::kFirstLibraryCommand);
        EXPECT_NE(dynamic_cast<AudioLayer*>(doc.fSelLayer), nullptr) << "the sound became an audio layer";
        layer.fImportItems.clear();
    });
}

TEST_F(RangeCommands, MenuScriptsAndButtonToolsRunOnTheDocumentAndRefresh)
{
    WithDocument([this](MainLayer& layer, CommandDocument& fixture, KavoWnd& window) {
        ScriptManager* scripts = fApp->scriptManager;
        // One menu script means 3400 is the only valid number of that range and 3401 is the first
        // one beyond it.
        ASSERT_EQ(scripts->fMenuScripts.CountItems(), 1);
        fixture.doc.SetCurFrame(5);
        // Drops whatever starting the program logged, so each case below sees only its own
        // entries.
        TakeLog(*fApp);
        const struct {
            int32_t command;
            std::vector<std::string> log;
        } cases[] = {
            { 3400, { "menu" } },
            { 3401, {} },
            { 3600 + ShownIndex(*fApp, "Clear"), { "ran" } },
            { 3600 + scripts->fShownTools.CountItems(), {} },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.command);
            // 1006 reaches the main window, which updates the palettes.
            window.timelinePanel->fReceived.clear();
            Command(layer, c.command);
            EXPECT_EQ(TakeLog(*fApp), c.log);
            EXPECT_EQ(fixture.doc.CurFrame(), 5);
            // The two ranges differ on a bad index. 3401 runs nothing and still sends one 1006,
            // while 3600 plus the tool count sends none, so only the tool range ties the refresh
            // to a tool having run.
            const bool refreshes = c.command < 3600 || !c.log.empty();
            EXPECT_EQ(CountOf(window.timelinePanel->fReceived, 1006), refreshes ? 1 : 0);
        }

        // A shown tool that is no button is activated, not run.
        Command(layer, 3600 + ShownIndex(*fApp, "Other"));
        EXPECT_EQ(ActiveToolName(layer), "Other");
    });
}

TEST_F(RangeCommands, AWidgetNumberReachesTheActiveToolWithTheView)
{
    WithDocument([this](MainLayer& layer, CommandDocument&, KavoWnd&) {
        layer.ActivateTool(Tool(*fApp, "Widgets"));
        ASSERT_EQ(ActiveToolName(layer), "Widgets");
        TakeLog(*fApp);
        // Both numbers must reach the script unchanged, so what serves as the command and as the
        // argument of HandleMessage.
        for (int32_t what : { -10000, -9000 }) {
            const size_t mark = layer.fReceived.size();
            Command(layer, what);
            EXPECT_EQ(TakeLog(*fApp), std::vector<std::string> { "widget " + std::to_string(what) });
            EXPECT_EQ(ReceivedSince(layer, mark), (std::vector<int32_t> { what }))
                << "1001 goes on to the main window";
        }
        // The view is put back before the tool is taken away, so each of the two commands lacks
        // just one of the things it needs. The single TakeLog at the end covers both.
        KavoView* view = layer.fActiveView;
        layer.fActiveView = nullptr;
        Command(layer, -9500);
        layer.fActiveView = view;
        layer.ActivateTool(nullptr);
        Command(layer, -9500);
        EXPECT_EQ(TakeLog(*fApp), std::vector<std::string> {}) << "without a view or a tool nothing";
    });
}

} // namespace
