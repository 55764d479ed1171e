// The script interface's commands for the application shell: clipboard commands to the main
// layer, file commands to the main window, the window update, and the click sound.
#include "scripting/kavo/scriptinterface.h"

#include "framework/core/application/printscripterror.h"
#include "framework/core/application/qv_app.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "platform/system/platform_sleep.h"
#include "scripting/kavo/clicksound.h"
#include "tests/scripting/kavo/kavoshell_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using Codes = std::vector<int32_t>;

// The interface is built on the document, so fDoc is declared before it and is destroyed after it.
// Its second constructor argument is null throughout these tests.
class ScriptCommandsTest : public ::testing::Test {
protected:
    // Recorded script errors outlive a test, so they are cleared here. Otherwise the exact counts
    // of 0 and 2 below would depend on which test ran before.
    void TearDown() override { ClearRecordedScriptErrors(); }

    kavotest::FakeShell fShell;
    KavoDoc fDoc;
    ScriptInterface fInterface { &fDoc, nullptr };
};

} // namespace

TEST_F(ScriptCommandsTest, ClipboardCommandsReachTheMainLayerWithTheirValues)
{
    K_Mesh mesh;
    fInterface.Copy(nullptr);
    EXPECT_EQ(fShell.fMainLayer.LastText("activateTool"), "FALSE");
    EXPECT_EQ(fShell.fMainLayer.LastText("alternate"), "<none>");
    // A null mesh is left out of the message altogether, so a receiver has to ask for the key
    // before it reads the pointer.
    EXPECT_FALSE(fShell.fMainLayer.fReceived.back()->HasKey("mesh"));
    fInterface.Copy(&mesh);
    EXPECT_EQ(fShell.fMainLayer.LastPointer("mesh"), &mesh);
    fInterface.CopyAlternate(&mesh);
    EXPECT_EQ(fShell.fMainLayer.LastText("alternate"), "TRUE");
    EXPECT_EQ(fShell.fMainLayer.LastText("activateTool"), "FALSE");
    EXPECT_EQ(fShell.fMainLayer.LastPointer("mesh"), &mesh);
    fInterface.Paste();
    EXPECT_EQ(fShell.fMainLayer.LastText("abbreviatedPaste"), "TRUE");
    EXPECT_EQ(fShell.fMainLayer.LastText("alternate"), "<none>");
    fInterface.PasteAlternate();
    EXPECT_EQ(fShell.fMainLayer.LastText("abbreviatedPaste"), "TRUE");
    EXPECT_EQ(fShell.fMainLayer.LastText("alternate"), "TRUE");
    // Three copies and two pastes have been sent. An alternate command uses the same code as its
    // plain form, 3140 or 3141, and differs in the added "alternate" value.
    EXPECT_EQ(fShell.fMainLayer.Codes(), (Codes { 3140, 3140, 3140, 3141, 3141 }));
    EXPECT_TRUE(fShell.fWindow.fReceived.empty());

    // The main layer itself is still there. Taking away the window alone stops the command, and
    // the count stays at five.
    fShell.fHasWindow = false;
    fInterface.Paste();
    EXPECT_EQ(fShell.fMainLayer.fReceived.size(), 5u) << "no main window, no main layer";
}

TEST_F(ScriptCommandsTest, FileCommandsCarryThePathToTheMainWindow)
{
    // A pointer to the member function lets open, save, render and import run through one loop and
    // be judged alike.
    struct Case {
        void (ScriptInterface::*command)(const char*);
        const char* path;
        int32_t code;
    };
    // The extension picks the code and its case does not matter: "p.PNG" gives 3127 and "old.KAVO"
    // opens like a lower-case name. Some extensions share a code, as ai and EPS do with 3130. The
    // command counts too: a velm file gives 3111 when opened but 3126 when imported.
    const Case cases[] = {
        { &ScriptInterface::FileOpen, "/d/Walk.velm", 3111 },
        { &ScriptInterface::FileOpen, "/d/old.KAVO", 3111 },
        { &ScriptInterface::FileSaveAs, "/d/copy.velm", 3114 },
        { &ScriptInterface::FileRender, "/d/out.mov", 3119 },
        { &ScriptInterface::FileImport, "/d/Other.velm", 3126 },
        { &ScriptInterface::FileImport, "/d/p.PNG", 3127 },
        { &ScriptInterface::FileImport, "/d/m.mov", 3128 },
        { &ScriptInterface::FileImport, "/d/s.wav", 3133 },
        { &ScriptInterface::FileImport, "/d/v.ai", 3130 },
        { &ScriptInterface::FileImport, "/d/v.EPS", 3130 },
        { &ScriptInterface::FileImport, "/d/x.SVG", 3129 },
        { &ScriptInterface::FileImport, "/d/x.xml", 3129 },
        { &ScriptInterface::FileImport, "/d/y.OBJ", 3134 },
        { &ScriptInterface::FileImport, "/d/f.gv3", 3135 },
        { &ScriptInterface::FileImport, "/d/f.GVZ", 3135 },
    };
    for (const Case& c : cases) {
        (fInterface.*c.command)(c.path);
        // Messages pile up over the loop and back() is the newest. This must be an ASSERT, since
        // back() on an empty vector is undefined.
        ASSERT_FALSE(fShell.fWindow.fReceived.empty()) << c.path;
        EXPECT_EQ(fShell.fWindow.fReceived.back()->fWhat, c.code) << c.path;
        EXPECT_EQ(fShell.fWindow.LastText("path"), c.path);
    }
    // Fifteen rows and fifteen messages: no command sent a second one that the checks on the
    // newest message would have missed.
    EXPECT_EQ(fShell.fWindow.fReceived.size(), std::size(cases));
    EXPECT_EQ(RecordedScriptErrorCount(), 0);
}

TEST_F(ScriptCommandsTest, FilesNoCommandTakesSendNothingAndAnImportSaysWhy)
{
    fInterface.FileOpen("/d/picture.png");
    EXPECT_TRUE(fShell.fWindow.fReceived.empty()) << "only documents open";
    fInterface.FileImport("/d/notes.txt");
    fInterface.FileImport("/d/noextension");
    EXPECT_TRUE(fShell.fWindow.fReceived.empty()) << "command 0 reaches nobody";
    // Two errors for three refused files: both imports report one, while the refused open stays
    // silent.
    ASSERT_EQ(RecordedScriptErrorCount(), 2);
    EXPECT_NE(std::string(RecordedScriptError(0).Buffer()).find("/d/notes.txt"), std::string::npos);

    // Saving and updating without a window return quietly, even with a path that would otherwise
    // be sent.
    fShell.fHasWindow = false;
    fInterface.FileSaveAs("/d/x.velm");
    UpdateMainWindow();
    EXPECT_TRUE(fShell.fWindow.fReceived.empty());
}

TEST_F(ScriptCommandsTest, CopyAndPasteStatesAreTheMainLayersAndFalseWithoutIt)
{
    fShell.fCopyable = true;
    fShell.fPasteable = true;
    EXPECT_TRUE(fInterface.IsCopyable());
    EXPECT_TRUE(fInterface.IsPasteable());
    fShell.fCopyable = false;
    EXPECT_FALSE(fInterface.IsCopyable());
    EXPECT_TRUE(fInterface.IsPasteable());

    // Copyable goes back to true first, so that a false answer below can come from nothing but the
    // missing layer, window or shell.
    fShell.fCopyable = true;
    fShell.fHasMainLayer = false;
    EXPECT_FALSE(fInterface.IsCopyable()) << "no main layer";
    EXPECT_FALSE(fInterface.IsPasteable());
    fShell.fHasMainLayer = true;
    fShell.fHasWindow = false;
    EXPECT_FALSE(fInterface.IsCopyable()) << "no main window";
    EXPECT_FALSE(fInterface.IsPasteable());
    fShell.fHasWindow = true;
    // This comes last because the test does not install the shell again.
    KavoShell::Install(nullptr);
    EXPECT_FALSE(fInterface.IsCopyable()) << "no shell";
    EXPECT_FALSE(fInterface.IsPasteable());
}

TEST_F(ScriptCommandsTest, UpdatingTheMainWindowSendsTheUpdateNotification)
{
    UpdateMainWindow();
    EXPECT_EQ(fShell.fWindow.Codes(), (Codes { 1006 }));
    KavoShell::Install(nullptr);
    UpdateMainWindow();
    // The count is still the one from the first call, so without a shell the update is dropped.
    EXPECT_EQ(fShell.fWindow.fReceived.size(), 1u);
}

TEST_F(ScriptCommandsTest, TheProgramFolderIsTheOneTheApplicationReports)
{
    test::TempFolder folder("velmo_appdir");
    // The override is static and outlasts this test, so it is replaced before the folder object
    // goes. The check in between is an EXPECT because a failing ASSERT would return before that
    // step.
    QV_App::OverrideProgramFolder(folder.Path().c_str());
    EXPECT_EQ(std::string(ScriptInterface::AppDir()), folder.Path());
    QV_App::OverrideProgramFolder("");
}

namespace {

// Waits are noted, with the voices the player held at the time.
struct SleepLog {
    // The hook is a plain function without an object, so what it notes has to be static. Entry i
    // of waits and entry i of voices describe the same call.
    static std::vector<int32_t> waits;
    static std::vector<int32_t> voices;
    // Not owned. A test that plays through another player must point this at it, or the voice
    // counts describe the wrong one.
    static QV_AudioPlayer* player;
    static void Note(int32_t milliseconds)
    {
        waits.push_back(milliseconds);
        voices.push_back(player ? player->CountVoices() : -1);
    }
};
std::vector<int32_t> SleepLog::waits;
std::vector<int32_t> SleepLog::voices;
QV_AudioPlayer* SleepLog::player = nullptr;

// The program folder is a temporary one with an empty Resources folder. Each test decides whether
// and when the click file exists.
class ClickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SleepLog::waits.clear();
        SleepLog::voices.clear();
        SleepLog::player = &fPlayer;
        Platform::SetSleepHook(SleepLog::Note);
        std::filesystem::create_directory(fFolder.Join("Resources"));
        QV_App::OverrideProgramFolder(fFolder.Path().c_str());
    }
    // The hook, the folder, the flag and the log's player are all static state. The player pointer
    // is dropped because fPlayer dies with the fixture.
    void TearDown() override
    {
        Platform::SetSleepHook(nullptr);
        QV_App::OverrideProgramFolder("");
        KavoGlobals::DisableAudioFeedback = false;
        SleepLog::player = nullptr;
    }
    std::string ClickFile() const { return fFolder.Join("Resources/click.wav"); }

    test::TempFolder fFolder { "velmo_click" };
    QV_AudioPlayer fPlayer;
};

} // namespace

TEST_F(ClickTest, TheClickPlaysAloneAndTheCallWaitsItsLength)
{
    // 2000 samples at 8000 a second last 0.25 seconds, which gives the wait of 250 milliseconds
    // below.
    ASSERT_TRUE(kavotest::WriteWav(ClickFile(), 8000, 2000));
    ClickSound click;
    click.Play(&fPlayer);
    EXPECT_EQ(SleepLog::waits, (std::vector<int32_t> { 250 }));
    // One voice is held while the call waits and none once it has returned, so Play gives its
    // voice back itself.
    EXPECT_EQ(SleepLog::voices, (std::vector<int32_t> { 1 }));
    EXPECT_EQ(fPlayer.CountVoices(), 0);

    // Loaded once: the file is no longer needed.
    std::filesystem::remove(ClickFile());
    click.Play(&fPlayer);
    EXPECT_EQ(SleepLog::waits, (std::vector<int32_t> { 250, 250 }));
    click.Play(nullptr);
    EXPECT_EQ(SleepLog::waits.size(), 2u) << "no player, no wait";
}

TEST_F(ClickTest, AClickThatFailedToLoadIsNotTriedAgain)
{
    ClickSound click;
    // No file has been written yet, so this load fails, and the attempt is remembered in the
    // object.
    click.Play(&fPlayer);
    EXPECT_TRUE(click.Tried());
    ASSERT_TRUE(kavotest::WriteWav(ClickFile(), 8000, 2000));
    click.Play(&fPlayer);
    EXPECT_TRUE(SleepLog::waits.empty());
    EXPECT_EQ(click.Sound().fSamples, nullptr);
}

TEST_F(ClickTest, ScriptsClickThroughTheMainLayersPlayerUnlessAudioFeedbackIsOff)
{
    // 800 samples at 8000 a second give the 100 milliseconds below. The file has to be there
    // before the first real click, because a failed load is not repeated.
    ASSERT_TRUE(kavotest::WriteWav(ClickFile(), 8000, 800));
    kavotest::FakeShell shell;
    // Script clicks use the fake shell's player, not the fixture's, so the log has to count voices
    // there.
    SleepLog::player = &shell.fPlayer;
    KavoGlobals::DisableAudioFeedback = true;
    ScriptInterface::Click();
    // This holds as long as nothing earlier in the process has clicked through this sound. The
    // flag is tested before loading, so a muted click leaves the sound untried.
    EXPECT_FALSE(ProcessClickSound().Tried()) << "nothing is even loaded";
    EXPECT_TRUE(SleepLog::waits.empty());

    KavoGlobals::DisableAudioFeedback = false;
    ScriptInterface::Click();
    EXPECT_EQ(SleepLog::waits, (std::vector<int32_t> { 100 }));
    EXPECT_EQ(SleepLog::voices, (std::vector<int32_t> { 1 }));
    EXPECT_EQ(shell.fPlayer.CountVoices(), 0);
}
