// The application object: whole runs from start-up to the saved settings, the hooks it installs
// into the document model, its cursors and its script host.
#include "app/application/kavo.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "app/application/kavoprefs.h"
#include "app/palettes/stylewnd.h"
#include "framework/core/application/printscripterror.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/qv_cursor.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/layers/kavolayerscripthost.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/styles/k_brush.h"
#include "platform/system/platform_tempfile.h"
#include "scripting/kavo/scriptmanager.h"
#include "scripting/qv_luaconsole.h"
#include "tests/app/shell_fixture.h"

namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// The keys start-up reads and shut-down writes, in table order.
const std::vector<std::string> kTableKeys = {
    "KavoColBack", "KavoColObj", "KavoColSel", "KavoColInac", "KavoColFill", "KavoColLine", "KavoLineWidth",
    "QualityFlags", "PreferredFormat", "AutoLockKeys", "ScaleCompensation", "GapFilling", "CurveInterpretation",
    "ImageSamplingMode", "ConstructionCurves", "AutoNaming", "InlineLayerNaming", "ZoomBox", "MasterAnimChannel",
    "MarkZero", "DisableDrawingToolsNonZero", "DisableAudioFeedback", "SMPTE", "DegreesInTimeline", "DisableCursors",
    "InsertTextFont", "InsertTextFontName", "InsertTextText", "InsertTextFill", "InsertTextStroke", "InsertTextOneFill",
    "InsertText_CenterH", "DefaultInterp", "StartupFile", "AutoSave", "AutoScaleVectorImport",
    "AutoCenterNewLayers", "ProjWidth", "ProjHeight", "ProjFPS", "ProjStart", "ProjEnd", "ProjBackCol",
    "ProjDofEnabled", "ProjDofDistance", "ProjDofRange", "ProjDofBlur", "ProjEnable3D", "ProjDepthSort",
    "ProjDistanceSort", "ProjNoise", "ProjRenderStyleFill", "ProjRenderStyleLine", "ProjRenderStyleLayer",
    "CharWizLineWidth", "TopStatusBar", "BeginnerMode", "UseGorveLibrary", "AdvancedStyle", "GorveAppDir",
    "PreviousExportedMovie", "BatchExportDir", "YouTubePrivateUploads", "WelcomeScreen", "AskToCopyAppFiles", "EditableFilesDir",
    "AllowLayerScripts",
};

using test::TestKavo;

// Runs the application object inside KavoHome's temporary tree and checks what it leaves behind:
// globals, the settings file, the desktop registration, cursors and the script host. A typical
// test writes settings or scripts first, puts its checks of the running program into
// fAfterStartup, calls Run and then reads the files back. Tests that need only the constructor
// make a plain Kavo and do not run it. The model hook tests use no fixture, so they install the
// hooks and clear them again themselves.
class KavoRun : public test::KavoHome {};

TEST_F(KavoRun, AFirstStartTakesEveryDefaultAndWritesTheTableInOrder)
{
    {
        TestKavo app;
        // These three are moved off their defaults after the first constructor has run, so only
        // the second constructor can bring them back to the values checked below.
        KavoGlobals::GridOn = true;
        KavoGlobals::GridSize = 3;
        KavoGlobals::HideControlledBones = true;
        // Runs inside Run, once start-up is over, when the defaults have reached the globals and
        // the palettes are open.
        app.fAfterStartup = [](TestKavo&) {
            EXPECT_EQ(KavoGlobals::QualityFlags, 1662);
            EXPECT_TRUE(KavoGlobals::BeginnerMode);
            EXPECT_EQ(KavoGlobals::ProjWidth, 720);
            // The style palette, opened at start-up, points new shapes at its defaults.
            EXPECT_EQ(KavoGlobals::NewShapeProperties, &StyleWnd::DefaultShape());
        };
        // Checked before Run, so the value is there without start-up having read any settings.
        EXPECT_FALSE(KavoGlobals::NTSCSafe);
        app.Run();
    }
    // The constructor of the next run sets the globals that no key keeps.
    TestKavo second;
    EXPECT_FALSE(KavoGlobals::GridOn);
    EXPECT_TRUE(KavoGlobals::GridSnapping);
    EXPECT_EQ(KavoGlobals::GridSize, 20);
    EXPECT_TRUE(KavoGlobals::FrameSkipping);
    EXPECT_FALSE(KavoGlobals::HideControlledBones);
    EXPECT_FALSE(KavoGlobals::HideOffscreen);
    EXPECT_FALSE(KavoGlobals::MuteSoundtrack);

    // The window's and palettes' places come first on a first run, the interface colours after
    // the application's keys; the table keys keep their order, the directory follows them.
    std::vector<std::string> expected = kTableKeys;
    expected.push_back("CurrentDirectory");
    const std::vector<std::string> keys = Keys(UserFile());
    // Stops here on a shorter list, since the next two checks index it directly.
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys[0], "Locale");
    EXPECT_EQ(keys[1], "KavoVersion");
    // Keeps just the expected keys in file order and skips others, such as window places.
    // Comparing the result with the whole table catches a missing key, a swapped pair and a key
    // written twice.
    std::vector<std::string> inOrder;
    for (const std::string& key : keys) {
        if (std::find(expected.begin(), expected.end(), key) != expected.end())
            inOrder.push_back(key);
    }
    EXPECT_EQ(inOrder, expected);
    // Samples of the stored text forms: colours are four numbers with spaces between, fractions
    // carry six decimals, and flags are TRUE or FALSE.
    const struct {
        const char* key;
        const char* text;
    } values[] = {
        { "Locale", "EN" },
        { "KavoVersion", "4021" },
        { "KavoColBack", "241 242 228 255" },
        { "KavoLineWidth", "0.008230" },
        { "QualityFlags", "1662" },
        { "ProjFPS", "24.000000" },
        { "ProjDofBlur", "0.050000" },
        { "BeginnerMode", "TRUE" },
        { "MarkZero", "FALSE" },
        { "InsertTextText", "Text" },
        { "StartupFile", "Startup" },
        { "PreviousExportedMovie", "" },
        { "AllowLayerScripts", "FALSE" },
        { "CurrentDirectory", fStartFolder.c_str() },
    };
    for (const auto& value : values)
        EXPECT_EQ(Value(UserFile(), value.key), value.text) << value.key;
    // This key must not appear in a file written from defaults alone.
    EXPECT_EQ(Value(UserFile(), "PakrelServer"), "<missing>");
}

TEST_F(KavoRun, ASecondStartAndShutdownWriteAByteIdenticalFile)
{
    { TestKavo().Run(); }
    // The braces above destroy the application before the file is read.
    const std::string first = ReadFile(UserFile());
    // Two empty files would also compare equal and prove nothing.
    ASSERT_FALSE(first.empty());
    { TestKavo().Run(); }
    EXPECT_EQ(ReadFile(UserFile()), first);
}

TEST_F(KavoRun, SettingsWithoutAVersionAreDroppedButTheirLanguageStays)
{
    // There is no KavoVersion here, so the stored width of 640 must give way to the default 720,
    // while Locale is carried over.
    WriteSettings({ { "Locale", "DE" }, { "ProjWidth", "640" }, { "MyScript.Key", "kept?" } });
    TestKavo app;
    app.fAfterStartup = [](TestKavo& self) {
        EXPECT_EQ(KavoGlobals::ProjWidth, 720);
        EXPECT_STREQ(self.LocaleCode().Buffer(), "DE");
    };
    app.Run();
    EXPECT_EQ(Value(UserFile(), "Locale"), "DE");
    EXPECT_EQ(Value(UserFile(), "KavoVersion"), "4021");
    EXPECT_EQ(Value(UserFile(), "ProjWidth"), "720");
    // A key outside the application's table is dropped along with the rest.
    EXPECT_EQ(Value(UserFile(), "MyScript.Key"), "<missing>");
}

TEST_F(KavoRun, StoredValuesOfThisVersionAreReadAndWrittenBack)
{
    // The version is the one a first run writes, so these values must be taken as they are.
    WriteSettings({ { "KavoVersion", "4021" }, { "ProjWidth", "640" }, { "AllowLayerScripts", "TRUE" },
                    { "KavoColBack", "1 2 3 4" }, { "InsertTextText", "Hello" } });
    TestKavo app;
    app.fAfterStartup = [](TestKavo&) {
        EXPECT_EQ(KavoGlobals::ProjWidth, 640);
        EXPECT_TRUE(KavoGlobals::AllowLayerScripts);
        // The colour text is in red, green, blue, alpha order, so "1 2 3 4" puts 3 into b.
        EXPECT_EQ(KavoGlobals::BackCol.b, 3);
        EXPECT_STREQ(KavoGlobals::InsertText_Text.Buffer(), "Hello");
    };
    app.Run();
    EXPECT_EQ(Value(UserFile(), "ProjWidth"), "640");
    EXPECT_EQ(Value(UserFile(), "AllowLayerScripts"), "TRUE");
    EXPECT_EQ(Value(UserFile(), "KavoColBack"), "1 2 3 4");
    // The global outlives the application and would stay TRUE for later tests in this process.
    KavoGlobals::AllowLayerScripts = false;
}

TEST_F(KavoRun, TheJapaneseEditionRegistersAndNamesItselfCreatorAndKeepsItsSettingsFolder)
{
    // Added after the fixture's own LANG entry, so this value holds, and before the application is
    // made.
    fEnv.emplace_back(new test::ScopedEnv("LANG", "ja_JP.UTF-8"));
    TestKavo app;
    app.fAfterStartup = [](TestKavo& self) {
        EXPECT_STREQ(self.fName.Buffer(), "Velmo Creator Dovra");
        EXPECT_STREQ(self.Title().Buffer(), "Velmo Creator Dovra");
    };
    app.Run();
    EXPECT_TRUE(fs::exists(fRoot + "/data/applications/VelmoCreator.Document.desktop"));
    // Only one edition's entry may exist, or the document type would be listed under both names.
    EXPECT_FALSE(fs::exists(fRoot + "/data/applications/VelmoStudio.Document.desktop"));
    EXPECT_NE(ReadFile(fRoot + "/data/applications/VelmoCreator.Document.desktop").find("\nName=Velmo Creator\n"),
              std::string::npos);
    // The settings go back to the file they came from, so the next start reads them.
    EXPECT_EQ(Value(UserFile(), "Locale"), "JA");
}

TEST_F(KavoRun, TheFileTypeIsWrittenOnceAndTheUpdateProgramsRunOnlyWhenAFileChanged)
{
    { TestKavo().Run(); }
    const std::string mime = ReadFile(fRoot + "/data/mime/packages/velmo-studio.xml");
    EXPECT_NE(mime.find("<mime-type type=\"application/x-vnd.qv_kavodoc\">"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.velm\"/>"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.kavo\"/>"), std::string::npos);
    EXPECT_NE(mime.find("<match type=\"string\" offset=\"0\" value=\"application/x-vnd.qv_kavodoc\"/>"),
              std::string::npos);
    const std::string entry = ReadFile(fRoot + "/data/applications/VelmoStudio.Document.desktop");
    EXPECT_NE(entry.find("\nName=Velmo Studio\n"), std::string::npos);
    EXPECT_NE(entry.find("\nMimeType=application/x-vnd.qv_kavodoc;\n"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=\"" + Platform::ProgramFilePath() + "\" %f\n"), std::string::npos);
    // The installed icon has to match the shipped picture byte for byte.
    EXPECT_EQ(ReadFile(fRoot + "/data/icons/hicolor/48x48/mimetypes/application-x-vnd.qv_kavodoc.png"),
              ReadFile(std::string(VELMO_RESOURCES_DIR) + "/document_icon.png"));
    // Comparing the whole log shows that each program ran exactly once, the MIME one first, and
    // that both were given folders inside the temporary tree.
    EXPECT_EQ(ReadFile(UpdateLog()), "update-mime-database " + fRoot + "/data/mime\nupdate-desktop-database " +
                                         fRoot + "/data/applications\n");

    const auto written = fs::last_write_time(fRoot + "/data/mime/packages/velmo-studio.xml");
    // With the old log gone, its mere existence after the second run would show that an update
    // program was called.
    fs::remove(UpdateLog());
    { TestKavo().Run(); }
    EXPECT_FALSE(fs::exists(UpdateLog())) << "nothing changed, nothing to update";
    // An unchanged time shows that the second run did not rewrite the file even with the same
    // content.
    EXPECT_EQ(fs::last_write_time(fRoot + "/data/mime/packages/velmo-studio.xml"), written);
}

TEST_F(KavoRun, TheCursorsAreMadeInTheirOrderAndAMissingPictureIsReportedOnce)
{
    // The pictures go before the constructor runs, because that is where the cursors are made.
    for (const char* picture : { "curs_crosshair", "curs_resize", "curs_hresize", "curs_vresize" })
        fs::remove(fRoot + "/program/Resources/" + picture + ".png");
    Kavo app;
    // Four alerts for four pictures means one report each; the assertion also keeps the indexing
    // below within the list.
    ASSERT_EQ(Alerts().shown.size(), 4u);
    const char* order[] = { "curs_crosshair", "curs_resize", "curs_hresize", "curs_vresize" };
    // The alert's third text carries the picture's name, so the order of the alerts shows the
    // order in which the cursors are made.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Alerts().shown[i].third, order[i]) << i;
}

TEST_F(KavoRun, AFreshStartFindsEveryPictureItShips)
{
    Kavo app;
    // The counterpart of the test above: with the pictures in place the constructor raises no
    // alert, and each cursor pointer is set.
    EXPECT_TRUE(Alerts().shown.empty());
    for (QV_Cursor* cursor : { app.crosshairCursor, app.resizeCursor, app.hResizeCursor, app.vResizeCursor })
        ASSERT_NE(cursor, nullptr);
}

// The constructor makes the host; the shut-down saves the scripts' preferences before the
// application writes its own, so a script cannot overwrite a preference of the program.
TEST_F(KavoRun, TheScriptHostLivesFromTheConstructorToBeforeThePreferencesAreWritten)
{
    fs::create_directories(fRoot + "/program/scripts/utility");
    fs::create_directories(fRoot + "/program/scripts/tool");
    // Sets a Lua global that the tool reads in SavePrefs, so the saved flag also shows that the
    // utility script ran in the tool's interpreter.
    WriteFile(fRoot + "/program/scripts/utility/util.lua", "UtilityRan = true\n");
    WriteFile(fRoot + "/program/scripts/tool/_tool_list.txt", "tool T1 t\n");
    // SavePrefs writes two keys: ProjWidth, which belongs to the application, and one of its own.
    // The first must lose and the second must survive.
    WriteFile(fRoot + "/program/scripts/tool/T1.lua",
              "ScriptName = \"T1\"\nT1 = {}\nfunction T1:SavePrefs(prefs)\n"
              "  prefs:SetInt(\"ProjWidth\", 999)\n  prefs:SetBool(\"T1.utility\", UtilityRan == true)\nend\n");
    TestKavo app;
    ASSERT_NE(app.scriptManager, nullptr);
    // The layer script hook is in place as soon as the constructor returns, before Run.
    EXPECT_NE(KavoLayerScriptHost::Installed, nullptr);
    // Loads the scripts while the program is up, so that T1 is there when shut-down asks for
    // preferences.
    app.fAfterStartup = [](TestKavo& self) { self.scriptManager->ReloadScripts(); };
    app.Run();
    // The application object still exists here, so Run itself must have dropped the host and
    // cleared both pointers.
    EXPECT_EQ(app.scriptManager, nullptr);
    EXPECT_EQ(KavoLayerScriptHost::Installed, nullptr);
    EXPECT_EQ(Value(UserFile(), "T1.utility"), "TRUE") << "the tool saved its preferences";
    // The script stored 999. Reading 720 means the application's value went in last.
    EXPECT_EQ(Value(UserFile(), "ProjWidth"), "720") << "the application wrote after the scripts";
}

TEST_F(KavoRun, TheStoredCurrentFolderIsEnteredAfterTheBrushesLoadFromTheProgramFolder)
{
    // The work folder gets a brushes folder and an empty Resources folder, so a lookup relative to
    // the current folder would show itself: it would find the decoy brush or miss a picture.
    fs::create_directories(fRoot + "/work/brushes");
    fs::create_directories(fRoot + "/work/Resources");
    fs::copy_file(std::string(VELMO_RESOURCES_DIR) + "/document_icon.png", fRoot + "/program/brushes/Real.png");
    // Both brushes are the same picture under different names, so only the folder they were loaded
    // from decides which one is found.
    fs::copy_file(std::string(VELMO_RESOURCES_DIR) + "/document_icon.png", fRoot + "/work/brushes/Decoy.png");
    WriteSettings({ { "KavoVersion", "4021" }, { "CurrentDirectory", fRoot + "/work" } });
    TestKavo app;
    app.fAfterStartup = [this](TestKavo&) {
        EXPECT_EQ(Platform::CurrentFolder(), fRoot + "/work");
        EXPECT_NE(FindBrush("Real.png"), nullptr);
        EXPECT_EQ(FindBrush("Decoy.png"), nullptr);
        // A missing picture raises an alert, so an unchanged count means the picture was found
        // although the current folder has none.
        const size_t before = Alerts().shown.size();
        GetResourceImage("curs_crosshair");
        EXPECT_EQ(Alerts().shown.size(), before) << "pictures still come from the program folder";
    };
    app.Run();
    // Shut-down empties the brush list while the application object is still alive.
    EXPECT_EQ(BrushList().CountItems(), 0);
    EXPECT_EQ(Value(UserFile(), "CurrentDirectory"), fRoot + "/work");
}

// The old scrambled form is what older settings files hold; the store takes it over.
TEST_F(KavoRun, CredentialsLeaveTheSettingsFileForTheStoreAndShowNowhereElse)
{
    // "director" and "s3cret pass" in the old rotation.
    WriteSettings({ { "KavoVersion", "4021" }, { "YTU", "u}* !539" }, { "YTP", "%Gz-#5C7+@C" }, { "SIP", "" } });
    // Both streams are captured before the run starts, so messages from start-up and shut-down are
    // covered too.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    { TestKavo().Run(); }
    const std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.find("s3cret"), std::string::npos);

    const std::string store = UserFolder() + "/credentials";
    // Octal 0600: the owner may read and write, the group and others have no access.
    EXPECT_EQ(Platform::FileMode(store.c_str()), 0600);
    // SIP was stored empty and SIU not at all; neither may be left in the settings file.
    for (const char* key : { "YTU", "YTP", "SIU", "SIP" })
        EXPECT_EQ(Value(UserFile(), key), "<missing>") << key;
    // The walk covers the whole tree, the credentials file included, so the store may not hold the
    // password as plain text either.
    for (const auto& entry : fs::recursive_directory_iterator(fRoot)) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(ReadFile(entry.path().string()).find("s3cret"), std::string::npos) << entry.path();
        }
    }
    // The next run reads them from the store and keeps them there.
    TestKavo next;
    // The settings file no longer has the keys, so these values can only come from the store.
    next.fAfterStartup = [](TestKavo&) {
        EXPECT_STREQ(KavoCredentials::YTU.Buffer(), "director");
        EXPECT_STREQ(KavoCredentials::YTP.Buffer(), "s3cret pass");
    };
    next.Run();
    // Checked again because the second run must not loosen the mode when it handles the store.
    EXPECT_EQ(Platform::FileMode(store.c_str()), 0600);
    // The credentials are globals and would carry over into later tests.
    KavoCredentials::YTU = "";
    KavoCredentials::YTP = "";
}

// Export workers walk channel tables (durations) while the interface thread lists them.
TEST(KavoModelHooksTest, ChannelIconsAreInterfacePicturesOnAnyThread)
{
    // Starts without loaded pictures, so the lookups on the two threads can meet while pictures
    // are still being loaded.
    ReleaseResourceImages();
    InstallModelHooks();
    // Each call builds its own group and mesh, so the threads share no layers, only what the icon
    // hook reaches.
    auto walk = [] {
        GroupLayer group;
        group.AddLayer(new MeshLayer);
        // Repeated to give the two walks time to overlap.
        for (int round = 0; round < 20; ++round)
            group.AnimDuration();
    };
    std::thread worker(walk);
    walk();
    // The worker has to finish before the hooks and pictures it uses are taken away below.
    worker.join();

    MeshLayer layer;
    KavoLayerChannel info;
    // The vector layer's own 18 entries come before the base's.
    layer.GetChannelInfo(18, info);
    EXPECT_EQ(info.icon, GetResourceImage("channel_layer_t"));
    layer.GetChannelInfo(27, info);
    EXPECT_EQ(info.icon, GetResourceImage("channel_physics"));
    layer.GetChannelInfo(28, info);
    EXPECT_EQ(info.icon, GetResourceImage("channel_physics")) << "entries share their picture";

    // The hooks are static pointers. They are cleared before the pictures go, and so that a later
    // test can start without them.
    KavoLayerChannel::LookupIcon = nullptr;
    KavoGlobals::LookupInterfaceColor = nullptr;
    ReleaseResourceImages();
    ClearRecordedAlerts();
}

// Notes draw in the interface colours, which the document model reads by their settings keys.
TEST(KavoModelHooksTest, InterfaceColoursAreReadByKeyAtTheTimeOfDrawing)
{
    // Needs the hook unset, which is why the hook tests set it back to null at their end.
    EXPECT_EQ(PackColor(KavoGlobals::InterfaceColorNamed("Text")), PackColor(rgb_color{0, 0, 0, 255}))
        << "without the hook every key reads opaque black";
    InstallModelHooks();
    const rgb_color saved = InterfaceColor(IC_TOOL_TIP_BACKGROUND);
    // Changed after the hook was installed, so a hook that had copied the colours at installation
    // would return the old one.
    InterfaceColor(IC_TOOL_TIP_BACKGROUND) = rgb_color{12, 34, 56, 255};
    EXPECT_EQ(PackColor(KavoGlobals::InterfaceColorNamed("ToolTipBackground")), PackColor(rgb_color{12, 34, 56, 255}));
    EXPECT_EQ(PackColor(KavoGlobals::InterfaceColorNamed("Text")), PackColor(InterfaceColor(IC_TEXT)));
    // The colour table is shared by the whole process, so the saved colour goes back.
    InterfaceColor(IC_TOOL_TIP_BACKGROUND) = saved;

    KavoLayerChannel::LookupIcon = nullptr;
    KavoGlobals::LookupInterfaceColor = nullptr;
    ReleaseResourceImages();
}

// The console takes PrintScriptError's lines while the application's host runs, and gives them
// back when it stops.
TEST_F(KavoRun, TheConsoleTakesScriptErrorsWhileTheHostRuns)
{
    {
        Kavo app;
        // Lines recorded by earlier tests would spoil the count below.
        ClearRecordedScriptErrors();
        PrintScriptError("K_Mesh:GetPoint - out of range");
        EXPECT_EQ(RecordedScriptErrorCount(), 0) << "the console took the line";
        // Stops the test before the next line uses the pointer.
        ASSERT_NE(QV_LuaConsole::Current(), nullptr);
        EXPECT_STREQ(QV_LuaConsole::Current()->ConsoleView()->LineText(0), "K_Mesh:GetPoint - out of range");
    }
    EXPECT_EQ(QV_LuaConsole::Current(), nullptr) << "the console closes with the host";
    // With the host gone the line reaches PrintScriptError's own printer again, which records it,
    // so the count goes from 0 to 1.
    PrintScriptError("after");
    EXPECT_EQ(RecordedScriptErrorCount(), 1);
    ClearRecordedScriptErrors();
}

} // namespace
