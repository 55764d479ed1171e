// The application base: instance id, run order, settings files, locale, posted records, quit.
#include "framework/core/text/localize.h"
#include "framework/core/application/printscripterror.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/application/qv_framework.h"
#include "framework/core/application/tempfilepath.h"
#include "framework/core/records/qv_message.h"
#include "platform/windows/platform_events.h"
#include "platform/system/platform_process.h"

#include <gtest/gtest.h>
#include "tests/support/address_reuse.h"
#include "tests/support/test_files.h"
#include "tests/support/worker_call.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using test::ScopedEnv;
using test::TempFolder;
using test::ReadFile;
using test::WriteFile;

namespace fs = std::filesystem;

// Stands outside the test so that the closer can count without capturing anything. The test that
// uses it sets it to zero first.
int gConsoleClosings = 0;

// An application whose start-up is written by each test; it logs what reaches it.
class TestApp : public QV_App {
public:
    // Logs before running the hook, so "startup " stands first whatever the hook does. Without a
    // document the path is an empty text and the entry ends in its blank. The path must not be
    // null, because it is appended to a string.
    void Startup(const char* documentPath) override
    {
        fLog.push_back(std::string("startup ") + documentPath);
        if (fOnStartup)
            fOnStartup(*this);
    }
    void Shutdown() override { fLog.push_back("shutdown"); }
    void HandleMessage(QV_Message* message) override
    {
        fLog.push_back("app " + std::to_string(message->fWhat));
        fThreads.push_back(std::this_thread::get_id());
        // The quit is asked for after logging, so the record that ends the loop still appears in
        // the log.
        if (fQuitOnMessage)
            PostQuit();
    }

    // Receives the application itself, so a hook can quit or change settings without capturing it.
    std::function<void(TestApp&)> fOnStartup;
    std::vector<std::string> fLog;
    std::vector<std::thread::id> fThreads;
    // Off by default. A test whose start-up does not quit needs this, or some other end to the
    // loop, for Run to return.
    bool fQuitOnMessage = false;
};

// Notes the code and the thread of what it receives and keeps no pointer to the record, so the
// lists can be read after the records are gone.
class RecordingHandler : public QV_Handler {
public:
    void HandleMessage(QV_Message* message) override
    {
        fWhats.push_back(message->fWhat);
        fThreads.push_back(std::this_thread::get_id());
    }
    std::vector<int32_t> fWhats;
    std::vector<std::thread::id> fThreads;
};

// Every run happens in a fresh tree of folders: user and shared configuration, the runtime
// folder of the instance lock and a program folder with string tables.
class AppRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the roots are made here. The deeper user and shared settings folders are left out
        // on purpose of the tests that check whether a run creates them.
        for (const char* folder : { "/cfg", "/sys", "/run", "/tmp", "/program/Resources/Strings" })
            fs::create_directories(fRoot + folder);
        // The English text equals the default text that most tests pass to Localize, so a test
        // that must see this table in use has to write a different text first.
        WriteFile(Strings("EN"), "/Strings/OK=OK\n");
        WriteFile(Strings("JA"), "/Strings/Locale=JA\n/Strings/OK=\xe3\x81\xaf\xe3\x81\x84\n");
        WriteFile(Strings("FR"), "/Strings/Locale=FR\n/Strings/OK=D'accord\n");

        fEnv.emplace_back(new ScopedEnv("XDG_CONFIG_HOME", (fRoot + "/cfg").c_str()));
        fEnv.emplace_back(new ScopedEnv("XDG_CONFIG_DIRS", (fRoot + "/sys:/etc/xdg").c_str()));
        fEnv.emplace_back(new ScopedEnv("XDG_RUNTIME_DIR", (fRoot + "/run").c_str()));
        fEnv.emplace_back(new ScopedEnv("TMPDIR", (fRoot + "/tmp").c_str()));
        // LC_ALL and LC_MESSAGES take precedence over LANG, so a value from the developer's own
        // environment would otherwise decide the language in place of the LANG set below.
        fEnv.emplace_back(new ScopedEnv("LC_ALL", nullptr));
        fEnv.emplace_back(new ScopedEnv("LC_MESSAGES", nullptr));
        fEnv.emplace_back(new ScopedEnv("LANG", "en_US.UTF-8"));
        QV_App::OverrideProgramFolder((fRoot + "/program").c_str());
        // An empty command line gives start-up an empty document path, whatever arguments the test
        // program itself was given.
        SetCommandLine(0, nullptr);
    }

    void TearDown() override
    {
        // The override and the command line belong to the process and not to the fixture, so they
        // would outlast this test's folders.
        QV_App::OverrideProgramFolder("");
        SetCommandLine(0, nullptr);
        fEnv.clear();
    }

    std::string Strings(const char* code) const
    {
        return fRoot + "/program/Resources/Strings/Strings." + code + ".txt";
    }
    std::string UserFolder() const { return fRoot + "/cfg/Halvarn/Velmo Studio Dovra/8.2"; }
    // Shared settings lie under the major version 8 and user settings under the full 8.2, while
    // both file names carry 8.2.
    std::string SharedFolder() const { return fRoot + "/sys/Halvarn/Velmo Studio Dovra/8"; }
    std::string UserFile() const { return UserFolder() + "/Velmo Studio Dovra8.2.user.settings"; }
    std::string AppFile() const { return SharedFolder() + "/Velmo Studio Dovra8.2.app.settings"; }

    // Must be declared before fRoot, which is initialised from its path. Members are destroyed in
    // reverse order, so the folder also goes last.
    TempFolder fTemp { "velmo_app" };
    std::string fRoot = fTemp.Path();
    std::vector<std::unique_ptr<ScopedEnv>> fEnv;
};

} // namespace

TEST(QV_AppIdentity, InstanceIdIsTheVersionAndTheNameWithoutBlanks)
{
    // Version first, then the name with its two blanks taken out. The tests of the instance lock
    // look for this same text followed by ".lock".
    EXPECT_STREQ(MakeInstanceId().Buffer(), "8.2VelmoStudioDovra");
}

TEST(QV_AppIdentity, TheConstructorRecordsTheOneApplicationAndTheDestructorForgetsIt)
{
    EXPECT_EQ(gApp, nullptr);
    {
        // The inner scope makes the destructor run before the last check.
        QV_App app;
        EXPECT_EQ(gApp, &app);
        EXPECT_STREQ(app.fName.Buffer(), "Velmo Studio Dovra");
        EXPECT_STREQ(app.fVersion.Buffer(), "8.2");
        EXPECT_FALSE(app.fAlreadyRunning);
        EXPECT_FALSE(app.fQuitRequested);
    }
    EXPECT_EQ(gApp, nullptr);
}

TEST(QV_AppLocale, TheLanguageOfTheEnvironmentPicksTheLocaleCode)
{
    struct Case {
        const char* language;
        const char* code;
    };
    // The whole language part is compared, without regard to case, up to the "_", "." or "@" that
    // ends it: "FR_fr" gives FR, but "jav_ID" is not "ja" and "frr_DE" is not "fr". Each zh entry
    // gives ZH-T, whatever its region. Languages without a code of their own, and an empty text,
    // fall back to EN.
    const Case cases[] = {
        { "ja_JP.UTF-8", "JA" }, { "ja", "JA" },
        { "de_DE.UTF-8", "DE" }, { "de_AT@euro", "DE" },
        { "fr_CA", "FR" }, { "FR_fr", "FR" },
        { "zh_TW.UTF-8", "ZH-T" }, { "zh_HK", "ZH-T" }, { "zh_CN.GB2312", "ZH-T" },
        { "en_GB.UTF-8", "EN" }, { "es_ES", "EN" }, { "C", "EN" }, { "POSIX", "EN" },
        { "", "EN" }, { "jav_ID", "EN" }, { "frr_DE", "EN" },
    };
    for (const Case& c : cases)
        EXPECT_STREQ(QV_App::LocaleForLanguage(c.language).Buffer(), c.code) << c.language;
    EXPECT_STREQ(QV_App::LocaleForLanguage(nullptr).Buffer(), "EN");
}

TEST(QV_Handler, SendWhatDispatchesARecordHoldingOnlyTheCode)
{
    class Probe : public QV_Handler {
    public:
        void HandleMessage(QV_Message* message) override
        {
            fWhat = message->fWhat;
            fNames = message->CountNames();
        }
        int32_t fWhat = 0;
        // Starts at -1 so that the expected 0 can only come from a record that was really
        // received.
        int32_t fNames = -1;
    } probe;
    // The handler has run by the time this returns: the results are read at once, with no event
    // loop to deliver the record.
    probe.SendWhat(1501);
    EXPECT_EQ(probe.fWhat, 1501);
    EXPECT_EQ(probe.fNames, 0);
}

TEST_F(AppRun, FoldersFollowTheXdgFoldersAndTheVersion)
{
    QV_App app;
    EXPECT_EQ(std::string(app.ProgramFolder().Buffer()), fRoot + "/program");
    EXPECT_EQ(std::string(app.ResourcesFolder().Buffer()), fRoot + "/program/Resources");
    // Checked before PrefsFolder is called, because asking for that folder creates it. Asking for
    // the shared folder only works out its path, as the checks after it show.
    EXPECT_FALSE(fs::exists(UserFolder()));
    EXPECT_EQ(std::string(app.PrefsFolder().Buffer()), UserFolder());
    EXPECT_TRUE(fs::is_directory(UserFolder()));
    EXPECT_EQ(std::string(app.SharedFolder().Buffer()), SharedFolder());
    EXPECT_FALSE(fs::exists(SharedFolder()));
    EXPECT_EQ(std::string(app.UserSettingsPath().Buffer()), UserFile());
    EXPECT_EQ(std::string(app.AppSettingsPath().Buffer()), AppFile());

    // Set after the application was made, so the documents folder has to be looked up when it is
    // asked for. SetUp makes no such folder, so the call must create it.
    ScopedEnv documents("XDG_DOCUMENTS_DIR", (fRoot + "/docs").c_str());
    EXPECT_EQ(std::string(app.DocumentsFolder().Buffer()), fRoot + "/docs");
    EXPECT_TRUE(fs::is_directory(fRoot + "/docs"));
}

TEST_F(AppRun, TheUserLibraryFolderIsMadeLevelByLevelUnderTheDocumentsAndExistingLevelsStay)
{
    QV_App app;
    ScopedEnv documents("XDG_DOCUMENTS_DIR", (fRoot + "/Docs").c_str());
    // The first level exists already and holds a file, so the call has to accept a level it finds
    // and add only the missing ones below it.
    fs::create_directories(fRoot + "/Docs/Halvarn");
    std::ofstream(fRoot + "/Docs/Halvarn/keep.txt") << "kept";

    std::string expected = fRoot + "/Docs/Halvarn/Velmo Studio Dovra/8/Library";
    EXPECT_EQ(std::string(UserLibraryFolder(app).Buffer()), expected);
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_TRUE(fs::exists(fRoot + "/Docs/Halvarn/keep.txt"));
    // A second call finds every level and changes nothing.
    std::ofstream(expected + "/item.velm") << "x";
    EXPECT_EQ(std::string(UserLibraryFolder(app).Buffer()), expected);
    EXPECT_TRUE(fs::exists(expected + "/item.velm"));
}

TEST_F(AppRun, WithoutAnOverrideTheProgramFolderIsTheFolderOfTheProgramFile)
{
    // An empty path takes back the override made in SetUp.
    QV_App::OverrideProgramFolder("");
    QV_App app;
    EXPECT_EQ(std::string(app.ProgramFolder().Buffer()),
              fs::path(Platform::ProgramFilePath()).parent_path().string());
}

TEST_F(AppRun, AQuitDuringStartupSkipsTheLoopAndStillSavesBothFiles)
{
    fs::create_directories(SharedFolder());
    gConsoleClosings = 0;
    SetScriptConsoleCloser([] { ++gConsoleClosings; });
    {
        TestApp app;
        app.fOnStartup = [](TestApp& self) {
            self.fAppSettings.Set("Installed", true);
            // Were the loop entered, this record would reach the application first.
            QV_Message* record = new QV_Message(77);
            // The post succeeds, so the queue is already open when start-up runs. The application
            // does not delete the record afterwards; it goes with the queue.
            ASSERT_TRUE(Platform::PostRecord(record));
            self.PostQuit();
        };
        app.Run();
        EXPECT_TRUE(app.fQuitRequested);
        // No "app 77" stands between the two entries, so the loop was never entered.
        EXPECT_EQ(app.fLog, (std::vector<std::string> { "startup ", "shutdown" }));
    }
    SetScriptConsoleCloser(nullptr);
    EXPECT_EQ(gConsoleClosings, 1);
    // The test stored nothing in the user settings. The locale was added by the run itself, EN
    // from the LANG of SetUp, and an end line closes the file.
    EXPECT_EQ(ReadFile(UserFile()), "\"Locale\"\t\"EN\"\r\n\"QV_Message_end\"\t\"TRUE\"\r\n");
    EXPECT_EQ(ReadFile(AppFile()), "\"Installed\"\t\"TRUE\"\r\n\"QV_Message_end\"\t\"TRUE\"\r\n");
}

// The hooks of the layers above log what the run has done by the time each of them is called.
std::vector<std::string> gRunSteps;

// Turns what has been done so far into words, so a step taken too late shows as a missing word:
// "fonts first user app" would mean that neither the locale nor the strings were ready when the
// fonts were loaded. It looks for "Answer" and "Seats", which the test must put into the files
// beforehand.
std::string RunState(QV_App* app, const char* step)
{
    std::string state = step;
    state += app->fAlreadyRunning ? " second" : " first";
    state += app->fUserSettings.HasKey("Answer") ? " user" : "";
    state += app->fAppSettings.HasKey("Seats") ? " app" : "";
    state += app->fUserSettings.HasKey("Locale") ? " locale" : "";
    state += app->Strings().IsLoaded() ? " strings" : "";
    return state;
}

void LogFonts(QV_App* app) { gRunSteps.push_back(RunState(app, "fonts")); }
void LogColorLoad(QV_App* app) { gRunSteps.push_back(RunState(app, "colours")); }
void LogColorSave(QV_App* app)
{
    gRunSteps.push_back("store colours");
    // Stored colours go into the user record, so they must come before it is saved.
    app->fUserSettings.Set("StoredColours", true);
}

TEST_F(AppRun, RunTakesItsStepsInOrderAndStoresTheColoursBeforeSaving)
{
    // Both folders are made up front to hold the prepared files. A run does not create the shared
    // one, and without it the application settings would not be saved.
    fs::create_directories(UserFolder());
    fs::create_directories(SharedFolder());
    WriteFile(UserFile(), "\"Answer\"\t\"42\"\r\n\"QV_Message_end\"\t\"TRUE\"\r\n");
    WriteFile(AppFile(), "\"Seats\"\t\"3\"\r\n\"QV_Message_end\"\t\"TRUE\"\r\n");
    gRunSteps.clear();
    QV_App::SetFontLoader(LogFonts);
    QV_App::SetColorHandlers(LogColorLoad, LogColorSave);
    {
        TestApp app;
        app.fOnStartup = [this](TestApp& self) {
            // The lock file already exists during start-up, so the lock is taken before start-up
            // is called.
            EXPECT_TRUE(fs::exists(fRoot + "/run/8.2VelmoStudioDovra.lock"));
            gRunSteps.push_back(RunState(&self, "startup"));
            self.PostQuit();
        };
        app.Run();
        EXPECT_EQ(app.fLog, (std::vector<std::string> { "startup ", "shutdown" }));
    }
    // The hooks are set on the class and outlive the application, so they would run in the
    // following tests too.
    QV_App::SetFontLoader(nullptr);
    QV_App::SetColorHandlers(nullptr, nullptr);
    // The first three entries carry the same words, because loading is complete before the first
    // hook runs. Their places in the list give the order of the calls, with the colours stored
    // last.
    EXPECT_EQ(gRunSteps, (std::vector<std::string> { "fonts first user app locale strings",
                                                      "colours first user app locale strings",
                                                      "startup first user app locale strings",
                                                      "store colours" }));
    // The keys keep the order in which they were added: "Answer" from the file, "Locale" by the
    // run, "StoredColours" by the hook. Saving before the hook would lose the last one.
    EXPECT_EQ(ReadFile(UserFile()), "\"Answer\"\t\"42\"\r\n\"Locale\"\t\"EN\"\r\n"
                                    "\"StoredColours\"\t\"TRUE\"\r\n\"QV_Message_end\"\t\"TRUE\"\r\n");
    EXPECT_EQ(ReadFile(AppFile()), "\"Seats\"\t\"3\"\r\n\"QV_Message_end\"\t\"TRUE\"\r\n");
}

TEST_F(AppRun, ALocaleFromTheSettingsThatIsNoCodeLoadsTheEnglishTable)
{
    fs::create_directories(UserFolder());
    // Differs from the default "OK" passed to Localize, so the English table can be told from no
    // table at all.
    WriteFile(Strings("EN"), "/Strings/OK=English OK\n");
    // Taken into the file name as it stands, this code would reach Resources/x/evil.txt.
    fs::create_directories(fRoot + "/program/Resources/Strings/Strings.");
    fs::create_directories(fRoot + "/program/Resources/x");
    WriteFile(fRoot + "/program/Resources/x/evil.txt", "/Strings/OK=Outside\n");
    // Set between "Strings." and ".txt", the code gives Strings./../../x/evil.txt. The first ".."
    // leads back to Strings and the second to Resources, and from there the path reaches
    // x/evil.txt. The "Strings." folder has to exist for such a path to resolve.
    WriteFile(UserFile(), "\"Locale\"\t\"/../../x/evil\"\r\n\"QV_Message_end\"\t\"TRUE\"\r\n");
    std::string okText;
    {
        TestApp app;
        app.fOnStartup = [&okText](TestApp& self) {
            okText = Localize("/Strings/OK=OK");
            self.PostQuit();
        };
        app.Run();
        EXPECT_TRUE(app.Strings().IsLoaded());
    }
    EXPECT_EQ(okText, "English OK");
}

TEST_F(AppRun, AMissingSharedFolderIsNotCreatedAndOnlyTheUserFileIsSaved)
{
    {
        TestApp app;
        app.fOnStartup = [](TestApp& self) {
            // Gives the application settings something to save, so the missing file is due to the
            // missing folder and not to an empty record.
            self.fAppSettings.Set("Installed", true);
            self.PostQuit();
        };
        app.Run();
    }
    EXPECT_TRUE(fs::exists(UserFile()));
    EXPECT_FALSE(fs::exists(fRoot + "/sys/Halvarn"));
}

TEST_F(AppRun, SettingsAreLoadedBeforeStartupAndAStoredLocaleWinsOverTheEnvironment)
{
    fs::create_directories(UserFolder());
    fs::create_directories(SharedFolder());
    WriteFile(UserFile(), "\"Locale\"\t\"FR\"\r\n\"Answer\"\t\"42\"\r\n\"QV_Message_end\"\t\"TRUE\"\r\n");
    WriteFile(AppFile(), "\"Seats\"\t\"3\"\r\n\"QV_Message_end\"\t\"TRUE\"\r\n");
    // The environment asks for Japanese while the file says FR, so the French text below can only
    // come from the stored setting.
    ScopedEnv lang("LANG", "ja_JP.UTF-8");
    std::string okText;
    {
        TestApp app;
        app.fOnStartup = [&okText](TestApp& self) {
            EXPECT_EQ(self.fUserSettings.GetInt("Answer"), 42);
            EXPECT_EQ(self.fAppSettings.GetInt("Seats"), 3);
            okText = Localize("/Strings/OK=OK");
            self.fUserSettings.Set("Answer", int32_t(43));
            self.PostQuit();
        };
        app.Run();
    }
    EXPECT_EQ(okText, "D'accord");
    // The new value takes the old one's place, so "Answer" stays second, and the stored locale is
    // written back unchanged.
    EXPECT_EQ(ReadFile(UserFile()),
              "\"Locale\"\t\"FR\"\r\n\"Answer\"\t\"43\"\r\n\"QV_Message_end\"\t\"TRUE\"\r\n");
}

TEST_F(AppRun, AJapaneseInterfaceWithoutALocaleSettingStoresJaAndLoadsTheJapaneseTable)
{
    ScopedEnv lang("LANG", "ja_JP.UTF-8");
    std::string okText;
    std::string locale;
    {
        TestApp app;
        app.fOnStartup = [&](TestApp& self) {
            // The part after "=" is the default, returned when no table supplies the text. The
            // results are copied during start-up because the table lasts only as long as the
            // application.
            okText = Localize("/Strings/OK=OK");
            locale = CurrentLocale();
            self.PostQuit();
        };
        app.Run();
        EXPECT_TRUE(app.Strings().IsLoaded());
    }
    EXPECT_EQ(okText, "\xe3\x81\xaf\xe3\x81\x84");
    EXPECT_EQ(locale, "JA");
    EXPECT_NE(ReadFile(UserFile()).find("\"Locale\"\t\"JA\""), std::string::npos);
    // The table goes with the application.
    EXPECT_EQ(LocalizationTable(), nullptr);
    EXPECT_STREQ(Localize("/Strings/OK=OK"), "OK");
}

TEST_F(AppRun, AMissingStringTableLeavesTheDefaultTexts)
{
    // SetUp writes tables for EN, JA and FR but none for DE.
    ScopedEnv lang("LANG", "de_DE.UTF-8");
    std::string okText;
    TestApp app;
    app.fOnStartup = [&](TestApp& self) {
        okText = Localize("/Strings/OK=Standard");
        self.PostQuit();
    };
    app.Run();
    EXPECT_FALSE(app.Strings().IsLoaded());
    EXPECT_EQ(okText, "Standard");
    QV_String locale;
    // The locale is stored although its table could not be loaded, so DE is kept and not replaced
    // by EN.
    EXPECT_TRUE(app.fUserSettings.GetStringCopy("Locale", locale));
    EXPECT_STREQ(locale.Buffer(), "DE");
}

TEST_F(AppRun, StartupReceivesTheDocumentPathOfTheCommandLine)
{
    char program[] = "velmo";
    // The blank in the path shows that the argument arrives whole. The arrays are writable because
    // argv holds pointers to plain char.
    char document[] = "/tmp/my drawings/cat.velm";
    char* argv[] = { program, document };
    SetCommandLine(2, argv);
    TestApp app;
    app.fOnStartup = [](TestApp& self) { self.PostQuit(); };
    app.Run();
    // Stops the test if the log is empty, since the next line reads its first entry.
    ASSERT_FALSE(app.fLog.empty());
    EXPECT_EQ(app.fLog[0], "startup /tmp/my drawings/cat.velm");
}

TEST_F(AppRun, RecordsPostedFromAnotherThreadReachTheirHandlerOnTheLoopThreadAndTheQuitEndsTheLoop)
{
    RecordingHandler recorder;
    TestApp app;
    app.fQuitOnMessage = true;
    app.fOnStartup = [&recorder](TestApp&) {
        // The worker is joined inside start-up, so all three records are queued in a fixed order
        // before the loop takes the first one.
        std::thread worker([&recorder] {
            QV_Message* first = new QV_Message(101);
            // The "handler" entry addresses the record. A record without it goes to the
            // application.
            first->SetPtr("handler", &recorder);
            QV_Message* second = new QV_Message(102);
            second->SetPtr("handler", &recorder);
            // No handler: the application itself receives it, and quits.
            QV_Message* third = new QV_Message(103);
            for (QV_Message* record : { first, second, third })
                ASSERT_TRUE(Platform::PostRecord(record));
        });
        worker.join();
    };
    app.Run();

    // Run was called on the test's own thread, so this is the thread the handlers must have run
    // on, and not the worker.
    const std::thread::id loopThread = std::this_thread::get_id();
    EXPECT_EQ(recorder.fWhats, (std::vector<int32_t> { 101, 102 }));
    for (std::thread::id id : recorder.fThreads)
        EXPECT_EQ(id, loopThread);
    // 101 and 102 went to the recorder alone, so the application saw just 103.
    EXPECT_EQ(app.fLog, (std::vector<std::string> { "startup ", "app 103", "shutdown" }));
    ASSERT_EQ(app.fThreads.size(), 1u);
    EXPECT_EQ(app.fThreads[0], loopThread);
    EXPECT_TRUE(fs::exists(UserFile()));
}

TEST_F(AppRun, TheThreadThatRunsTheLoopBecomesTheInterfaceThread)
{
    TestApp app;
    EXPECT_TRUE(QV_App::IsInterfaceThread()) << "the thread that made the application";
    bool duringStartup = false;
    app.fOnStartup = [&duringStartup](TestApp& self) {
        duringStartup = QV_App::IsInterfaceThread();
        self.PostQuit();
    };
    {
        // The application was made on the test's thread but runs on another one, so the two roles
        // can be told apart.
        test::WorkerCall run([&app] {
            app.Run();
            return 0;
        });
        ASSERT_TRUE(run.Returned());
    }
    EXPECT_TRUE(duringStartup);
    // The role moved with Run and does not come back to the thread that made the application once
    // the loop has ended.
    EXPECT_FALSE(QV_App::IsInterfaceThread());
}

// Records posted while no application exists would wait in a queue that nobody drains.
TEST(QV_AppPosting, ARecordIsQueuedOnlyWhileAnApplicationExists)
{
    // Lives on the stack, which works because a refused record stays with the caller. One that is
    // accepted has to come from new, as the queue side frees it.
    QV_Message kept(5);
    ASSERT_TRUE(Platform::OpenEventQueue());
    EXPECT_FALSE(QV_App::PostRecord(&kept)) << "an open queue alone is not enough";
    {
        QV_App app;
        RecordingHandler recorder;
        QV_Message* posted = new QV_Message(6);
        posted->SetPtr("handler", &recorder);
        ASSERT_TRUE(QV_App::PostRecord(posted));
        // Run is never called here, so the test empties the queue by hand and asks for an event
        // only while one is waiting.
        while (Platform::EventWaiting())
            QV_App::ProcessEvent();
        EXPECT_EQ(recorder.fWhats, std::vector<int32_t> { 6 });
    }
    EXPECT_FALSE(QV_App::PostRecord(&kept)) << "nor once the application has gone";
    Platform::CloseEventQueue();
    EXPECT_FALSE(QV_App::PostRecord(nullptr));
}

TEST_F(AppRun, RecordsStillQueuedWhenTheApplicationEndsAreFreed)
{
    RecordingHandler recorder;
    {
        TestApp app;
        app.fOnStartup = [&recorder](TestApp& self) {
            // The quit comes first, so the loop is skipped and the record posted after it is still
            // queued when the run ends.
            self.PostQuit();
            QV_Message* late = new QV_Message(5);
            late->SetPtr("handler", &recorder);
            ASSERT_TRUE(Platform::PostRecord(late));
        };
        app.Run();
    }
    // The sanitizer build fails on the record if it leaked.
    EXPECT_TRUE(recorder.fWhats.empty());
}

TEST_F(AppRun, ARecordWhoseHandlerWasDeletedBeforeItArrivedIsFreedUndelivered)
{
    // The worker posts to a handler that is gone by the time the loop runs, as an export window
    // that closed before its worker's last record arrived; the address sanitizer would report
    // a dispatch to it.
    RecordingHandler survivor;
    TestApp app;
    app.fQuitOnMessage = true;
    app.fOnStartup = [&survivor](TestApp&) {
        RecordingHandler* closed = new RecordingHandler;
        QV_Message* toClosed = new QV_Message(7);
        toClosed->SetPtr("handler", closed);
        QV_Message* toSurvivor = new QV_Message(8);
        toSurvivor->SetPtr("handler", &survivor);
        ASSERT_TRUE(Platform::PostRecord(toClosed));
        ASSERT_TRUE(Platform::PostRecord(toSurvivor));
        ASSERT_TRUE(Platform::PostRecord(new QV_Message(9)));
        // The handler goes after its record was queued and before the loop starts. Records 8 and 9
        // follow so that the test also shows the loop carrying on past the undelivered one; 9 has
        // no handler and makes the application quit.
        delete closed;
    };
    app.Run();
    EXPECT_EQ(survivor.fWhats, (std::vector<int32_t> { 8 }));
    EXPECT_EQ(app.fLog, (std::vector<std::string> { "startup ", "app 9", "shutdown" }));
}

TEST_F(AppRun, ARecordWhoseHandlerWasDeletedIsNotDeliveredToANewHandlerAtItsAddress)
{
    RecordingHandler* stranger = nullptr;
    TestApp app;
    app.fQuitOnMessage = true;
    app.fOnStartup = [&stranger](TestApp&) {
        RecordingHandler* closed = new RecordingHandler;
        QV_Message* toClosed = new QV_Message(7);
        // Marks the record with the handler's identity while that handler is still alive, so this
        // has to come before the replacement.
        QV_Handler::AddressRecord(toClosed, closed);
        ASSERT_TRUE(Platform::PostRecord(toClosed));
        ASSERT_TRUE(Platform::PostRecord(new QV_Message(9)));
        // A new handler now sits at the old address, so a check that asks only whether a live
        // handler is there would say yes. The record must still be recognised as meant for the one
        // that is gone.
        stranger = test::ReplaceInPlace(closed);
    };
    app.Run();
    // The pointer is set inside the start-up hook, so this also stops the test before it reads
    // through null if the hook left early.
    ASSERT_TRUE(stranger);
    EXPECT_TRUE(stranger->fWhats.empty());
    EXPECT_EQ(app.fLog, (std::vector<std::string> { "startup ", "app 9", "shutdown" }));
    delete stranger;
}

TEST_F(AppRun, TheLoopSendsDueTimerTicksAndWaitsNoLongerThanTheNextOne)
{
    // Static so that the two handlers can use them without captures. A wait of 0 means the next
    // tick is due at once.
    static int sTicks = 0;
    static int32_t sWait = 0;
    sTicks = 0;
    TestApp app;
    QV_App::SetTimerHandlers([]() -> int32_t { return sWait; },
                             [] {
                                 // The third tick ends the loop; nothing else is ever queued,
                                 // so only the timer wait can have woken the loop.
                                 if (++sTicks == 3 && gApp)
                                     gApp->PostQuit();
                             });
    // There is no start-up hook and no record, so the request to quit can come only from the tick
    // handler.
    app.Run();
    QV_App::SetTimerHandlers(nullptr, nullptr);
    // At least three and not exactly three, so the test does not depend on whether another tick is
    // sent once the quit has been requested.
    EXPECT_GE(sTicks, 3);
}

TEST_F(AppRun, ARecordAddressedToAWindowIsFreedWhenNoWindowLayerListens)
{
    TestApp app;
    app.fOnStartup = [](TestApp& self) {
        // The second argument addresses the record to a window. The quit is requested before the
        // loop starts, so the record is still queued when the run ends.
        ASSERT_TRUE(Platform::PostRecord(new QV_Message(4), 77));
        self.PostQuit();
    };
    app.Run();
    // The sanitizer build fails on the record if it leaked.
    EXPECT_EQ(app.fLog, (std::vector<std::string> { "startup ", "shutdown" }));
}

TEST(QV_Handler, AHandlerIsLiveFromItsConstructionToItsDestruction)
{
    QV_Handler* handler = new QV_Handler;
    // Kept apart from the handler pointer to be asked about after the delete. IsLive has to answer
    // from the address alone, without reading what lies there, since it is also asked about null
    // and about a plain int.
    const void* address = handler;
    EXPECT_TRUE(QV_Handler::IsLive(address));
    delete handler;
    EXPECT_FALSE(QV_Handler::IsLive(address));
    EXPECT_FALSE(QV_Handler::IsLive(nullptr));
    int notAHandler = 0;
    EXPECT_FALSE(QV_Handler::IsLive(&notAHandler));
}

TEST_F(AppRun, AFailingMessageQueueEndsTheLoopThroughTheNormalShutdown)
{
    TestApp app;
    app.fOnStartup = [](TestApp& self) {
        // A key found nowhere else, so its presence in the file shows that the settings were saved
        // although the loop ended on a failure. The hook never asks to quit; the missing queue has
        // to end the loop.
        self.fUserSettings.Set("Unsaved", true);
        // Takes the queue away under the running application.
        Platform::CloseEventQueue();
    };
    app.Run();
    EXPECT_EQ(app.fLog, (std::vector<std::string> { "startup ", "shutdown" }));
    EXPECT_NE(ReadFile(UserFile()).find("\"Unsaved\"\t\"TRUE\""), std::string::npos);
}

TEST_F(AppRun, ASecondInstanceFindsTheInstanceLockHeldAndRecordsIt)
{
    {
        // The first application runs to its end and is destroyed, so the lock taken next shows
        // that it let go of its own.
        TestApp first;
        first.fOnStartup = [](TestApp& self) { self.PostQuit(); };
        first.Run();
        EXPECT_FALSE(first.fAlreadyRunning);
    }
    // Starts as true so that the expected false must have been written by the call.
    bool held = true;
    Platform::InstanceLock* running =
        Platform::AcquireInstanceLock(MakeInstanceId().Buffer(), nullptr, &held);
    ASSERT_NE(running, nullptr);
    EXPECT_FALSE(held);
    EXPECT_TRUE(fs::exists(fRoot + "/run/8.2VelmoStudioDovra.lock"));
    {
        TestApp second;
        second.fOnStartup = [](TestApp& self) { self.PostQuit(); };
        // Finding the lock held is only recorded. The second application still goes through
        // start-up and shutdown like the first.
        second.Run();
        EXPECT_TRUE(second.fAlreadyRunning);
        EXPECT_EQ(second.fLog, (std::vector<std::string> { "startup ", "shutdown" }));
    }
    Platform::ReleaseInstanceLock(running);
}

TEST_F(AppRun, WithoutARuntimeFolderTheInstanceLockLivesInThePerUserFolder)
{
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    TestApp app;
    app.fOnStartup = [this](TestApp& self) {
        // SetUp does not make this folder, so the run has to create it before it can put the lock
        // there.
        EXPECT_TRUE(fs::exists(UserFolder() + "/8.2VelmoStudioDovra.lock"));
        self.PostQuit();
    };
    app.Run();
    EXPECT_FALSE(app.fAlreadyRunning);
}

TEST_F(AppRun, StaleTemporaryFilesGoBeforeStartupAndTheRunsOwnAfterTheSettingsAreSaved)
{
    std::string folder = GetTempFolder().Buffer();
    ASSERT_FALSE(folder.empty());
    const std::string crashed = folder + "/qv_temp_crashedRun";
    // Both names begin alike, so it is the age of the file that decides which one is cleared away.
    const std::string recent = folder + "/qv_temp_otherInstance";
    WriteFile(crashed, "left by a run that crashed two days ago");
    WriteFile(recent, "in use by another instance");
    struct timespec twoDaysAgo[2] = { { time(nullptr) - 48 * 3600, 0 }, { time(nullptr) - 48 * 3600, 0 } };
    // The times are set after the file was written, because writing would renew them. The array
    // holds two times, last access and last modification, both 48 hours back.
    ASSERT_EQ(utimensat(AT_FDCWD, crashed.c_str(), twoDaysAgo, 0), 0);

    std::string made;
    {
        TestApp app;
        app.fOnStartup = [&](TestApp& self) {
            EXPECT_FALSE(fs::exists(crashed));
            made = MakeTempFilePath().Buffer();
            // Appends an ending to the path that was handed out. The clean-up must remove such a
            // file too, and not just the exact path.
            WriteFile(made + ".wav", "a sound written for this run");
            self.PostQuit();
        };
        app.Run();
        EXPECT_TRUE(fs::exists(UserFile()));
    }
    ASSERT_FALSE(made.empty());
    EXPECT_FALSE(fs::exists(made));
    EXPECT_FALSE(fs::exists(made + ".wav"));
    // The other instance's file survives both the clearing before start-up, being recent, and the
    // one at the end, which takes only what this run made.
    EXPECT_TRUE(fs::exists(recent));
}
