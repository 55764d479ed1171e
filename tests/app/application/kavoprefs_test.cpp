// The preference rules, the credential store, the command-line split, the desktop entry's
// program line and the temporary sound file.
#include "app/application/kavoprefs.h"

#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <thread>

#include "app/application/commandline.h"
#include "app/application/credentialstore.h"
#include "app/application/documentfiletype.h"
#include "app/application/tempwavfile.h"
#include "framework/core/application/qv_framework.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_path.h"
#include "framework/media/qv_soundfile.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "platform/system/platform_tempfile.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

// Reads the record as start-up does, from the defaults.
void ReadFromDefaults(QV_Message& settings)
{
    // The settings live in globals that outlast a test. Applying an empty installation record
    // first puts the built-in defaults back, so a key absent from the record under test does not
    // show a value left by an earlier read.
    QV_Message installation;
    SetPreferenceDefaults(installation);
    ReadPreferences(settings);
}

// Whatever number is stored, reading clears the bits 256 and 1 and sets 512, 16, 8, 4 and 2. So
// "0" becomes 542, and "4095" loses 257 and becomes 3838. "1646" lacks only the 16 and becomes
// 1662, which is also the result when the key is missing or its text is no number.
TEST(KavoPrefsTest, QualityFlagsAlwaysClearTwoBitsAndSetSix)
{
    const struct {
        const char* stored;
        int32_t read;
    } cases[] = { { nullptr, 1662 }, { "0", 542 }, { "4095", 3838 }, { "abc", 1662 }, { "1646", 1662 } };
    for (const auto& c : cases) {
        QV_Message settings;
        if (c.stored)
            settings.Set("QualityFlags", c.stored);
        ReadFromDefaults(settings);
        EXPECT_EQ(KavoGlobals::QualityFlags, c.read) << (c.stored ? c.stored : "(none)");
    }
}

// Each value is judged on its own: "fast" and "wide" do not scan as numbers and leave 24 and 720
// standing, while the height of 480 beside them is taken.
TEST(KavoPrefsTest, ReadRulesKeepDefaultsForWhatDoesNotScanAndDropWhatNoLongerHolds)
{
    test::TempFolder folder("velmo_prefs");
    const std::string movie = folder.Join("movie.avi");
    test::WriteFile(movie, "frames");

    QV_Message settings;
    settings.Set("GapFilling", "TRUE");
    settings.Set("ProjFPS", "fast");
    settings.Set("ProjWidth", "wide");
    settings.Set("ProjHeight", "480");
    settings.Set("PreviousExportedMovie", movie.c_str());
    ReadFromDefaults(settings);
    EXPECT_FALSE(KavoGlobals::GapFilling) << "every start begins with gap filling off";
    EXPECT_FLOAT_EQ(KavoGlobals::ProjFPS, 24.0f);
    EXPECT_EQ(KavoGlobals::ProjWidth, 720);
    EXPECT_EQ(KavoGlobals::ProjHeight, 480);
    EXPECT_STREQ(KavoPrefs::PreviousExportedMovie.Buffer(), movie.c_str());

    // The record still holds the path. Only the file is gone, so the second read shows that the
    // path is checked against the disk each time.
    fs::remove(movie);
    ReadFromDefaults(settings);
    EXPECT_STREQ(KavoPrefs::PreviousExportedMovie.Buffer(), "") << "a deleted movie is not offered";

    // Reading ignores the stored value but writing does not. A value of true set during the run
    // must therefore reach the record as "TRUE", even though the next read turns it off again.
    KavoGlobals::GapFilling = true;
    QV_Message written;
    WritePreferences(written);
    // Names keep the order in which they were written, so this pins the key that comes first in
    // the record.
    EXPECT_STREQ(written.NameAt(0), "KavoColBack");
    const char* text = nullptr;
    ASSERT_TRUE(written.GetString("GapFilling", text));
    EXPECT_STREQ(text, "TRUE") << "written back with its current value";
    EXPECT_FALSE(written.HasKey("PakrelServer"));
    // These globals are shared with the other tests in the program, so the changed values are set
    // by hand before leaving.
    KavoGlobals::GapFilling = false;
    KavoGlobals::ProjHeight = 534;
}

TEST(KavoPrefsTest, FloatsAreWrittenWithSixDecimalsAndIntegersInFull)
{
    QV_Message settings;
    ReadFromDefaults(settings);
    // The float nearest to 29.97 is about 29.9699993, which gives "29.969999" at six decimals. The
    // text shows the stored float, not the number typed here.
    KavoGlobals::ProjFPS = 29.97f;
    // The smallest 32-bit integer is spelled as a subtraction because 2147483648 does not fit an
    // int literal. It checks that the sign and all ten digits survive.
    KavoGlobals::ProjEnd = -2147483647 - 1;
    WritePreferences(settings);
    const char* text = nullptr;
    ASSERT_TRUE(settings.GetString("ProjFPS", text));
    EXPECT_STREQ(text, "29.969999");
    ASSERT_TRUE(settings.GetString("ProjEnd", text));
    EXPECT_STREQ(text, "-2147483648");
    ASSERT_TRUE(settings.GetString("KavoLineWidth", text));
    EXPECT_STREQ(text, "0.008230");
    SetPreferenceDefaults(settings);
}

TEST(KavoPrefsTest, InstallationSettingsGiveTheDefaultsThatAreSettings)
{
    QV_Message installation;
    installation.Set("GorveAppDir", "/opt/figures");
    installation.Set("PakrelServer", "https://send.example");
    SetPreferenceDefaults(installation);
    EXPECT_STREQ(KavoPrefs::GorveAppDir.Buffer(), "/opt/figures");
    EXPECT_STREQ(KavoPrefs::PakrelServer.Buffer(), "https://send.example");
    // A second call with an empty record must clear the server again, which shows that defaults
    // are set afresh and not merged with those of the call before.
    QV_Message empty;
    SetPreferenceDefaults(empty);
    EXPECT_STREQ(KavoPrefs::PakrelServer.Buffer(), "");
}

// The old rotation, here only to make fixtures: the program never writes it.
std::string Scramble(const std::string& plain)
{
    // Printable ASCII has 95 characters, 32 to 126, and the one at index i moves on by 17 + 3 * i
    // within that range. For example 'u' (117) at index 0 gives 85 + 17 = 102, modulo 95 is 7, and
    // 32 + 7 is 39, an apostrophe.
    std::string scrambled;
    for (size_t i = 0; i < plain.size(); ++i) {
        const int c = static_cast<unsigned char>(plain[i]);
        // Bytes outside the printable range are copied as they are but still use up an index, so
        // the shift of the characters after them depends on them. The reader has to count them in
        // the same way.
        if (c < 32 || c > 126) {
            scrambled += plain[i];
            continue;
        }
        scrambled += static_cast<char>(32 + (c - 32 + 17 + 3 * int(i)) % 95);
    }
    return scrambled;
}

TEST(KavoCredentialsTest, TheOldScrambledFormReadsBackAsPlainText)
{
    // The accented text mixes copied bytes with a shifted 't' at index 2, and the long one runs
    // past index 26, where the shift itself reaches 95.
    for (const char* plain : { "", "user@example.com", "p4ss word~!", "\xc3\xa9t\xc3\xa9", "a long password that wraps the rotation around several times" }) {
        QV_String text(Scramble(plain).c_str());
        UnscrambleCredential(text);
        EXPECT_STREQ(text.Buffer(), plain);
    }
}

TEST(KavoCredentialsTest, ACredentialInTheSettingsMovesToTheOwnerOnlyStore)
{
    test::TempFolder folder("velmo_cred");
    const QV_Path prefs(folder.Path().c_str());
    QV_Message settings;
    settings.Set("YTU", Scramble("filmmaker").c_str());
    settings.Set("YTP", Scramble("s3cret pass").c_str());
    settings.Set("SIU", "");
    // Reading does two things here: it unscrambles the credentials into the globals and removes
    // their keys from the record, including the empty one. That is why the record is not const.
    ReadFromDefaults(settings);
    EXPECT_STREQ(KavoCredentials::YTU.Buffer(), "filmmaker");
    EXPECT_STREQ(KavoCredentials::YTP.Buffer(), "s3cret pass");
    EXPECT_STREQ(KavoCredentials::SIU.Buffer(), "");
    for (const char* key : { "YTU", "YTP", "SIU", "SIP" })
        EXPECT_FALSE(settings.HasKey(key)) << key;
    WritePreferences(settings);
    for (const char* key : { "YTU", "YTP", "SIU", "SIP" })
        EXPECT_FALSE(settings.HasKey(key)) << "never written to the settings: " << key;

    ASSERT_TRUE(SaveCredentialStore(prefs));
    const std::string store = CredentialStorePath(prefs).Buffer();
    EXPECT_EQ(Platform::FileMode(store.c_str()), 0600);
    const std::string bytes = test::ReadFile(store);
    EXPECT_EQ(bytes.find("s3cret"), std::string::npos);
    EXPECT_NE(bytes.find("\"YTP\"\t\"czNjcmV0IHBhc3M=\""), std::string::npos) << bytes;
    EXPECT_EQ(folder.Entries().size(), 1u) << "no temporary file is left beside it";

    // The globals are emptied before loading so that the values checked next can only have come
    // from the file.
    KavoCredentials::YTU = "";
    KavoCredentials::YTP = "";
    ASSERT_TRUE(LoadCredentialStore(prefs));
    EXPECT_STREQ(KavoCredentials::YTU.Buffer(), "filmmaker");
    EXPECT_STREQ(KavoCredentials::YTP.Buffer(), "s3cret pass");
    KavoCredentials::YTU = "";
    KavoCredentials::YTP = "";
}

TEST(KavoCredentialsTest, AFolderOthersCouldChangeOrALinkedOneGetsNoStore)
{
    test::TempFolder folder("velmo_cred");
    KavoCredentials::YTP = "kept for this run";
    const std::string open = folder.Join("open");
    fs::create_directories(open);
    // The mode is set explicitly because the process's umask normally strips write permission for
    // others when a folder is created.
    chmod(open.c_str(), 0777);
    EXPECT_FALSE(SaveCredentialStore(QV_Path(open.c_str())));
    EXPECT_FALSE(fs::exists(open + "/credentials"));

    const std::string real = folder.Join("real");
    fs::create_directories(real);
    // The folder behind the link would be accepted under its own name, as the save further down
    // shows. Only the route through the link is refused, and a refused save leaves the credential
    // in memory.
    fs::create_directory_symlink(real, folder.Join("link"));
    EXPECT_FALSE(SaveCredentialStore(QV_Path(folder.Join("link").c_str())));
    EXPECT_TRUE(fs::is_empty(real));
    EXPECT_STREQ(KavoCredentials::YTP.Buffer(), "kept for this run");

    // A planted link in place of the store is replaced, never written through.
    const std::string target = folder.Join("target.txt");
    test::WriteFile(target, "untouched");
    fs::create_symlink(target, real + "/credentials");
    EXPECT_FALSE(LoadCredentialStore(QV_Path(real.c_str())));
    ASSERT_TRUE(SaveCredentialStore(QV_Path(real.c_str())));
    EXPECT_EQ(test::ReadFile(target), "untouched");
    EXPECT_FALSE(fs::is_symlink(real + "/credentials"));
    KavoCredentials::YTP = "";
}

TEST(KavoCommandLineTest, TheFirstArgumentIsSplitOffTheSavedLine)
{
    // Leading blanks are skipped. An argument that starts with a quote runs to the next quote, or
    // to the end if there is none, and loses its quotes. Quotes inside an argument still hold
    // blanks together but stay in the text. The rest keeps its own spacing and quotes, and the
    // byte 0xa0 does not separate arguments.
    const struct {
        const char* line;
        const char* first;
        const char* rest;
    } cases[] = {
        { "\"/data/My Film.velm\" extra", "/data/My Film.velm", "extra" },
        { "a b  c", "a", "b  c" },
        { "\"unclosed path", "unclosed path", "" },
        { "", "", "" },
        { "   ", "", "" },
        { "  lone  ", "lone", "" },
        { "caf\xc3\xa9\xa0name next", "caf\xc3\xa9\xa0name", "next" },
        { "say\t\"a b\" c", "say", "\"a b\" c" },
        { "x\"y z\"w v", "x\"y z\"w", "v" },
    };
    for (const auto& c : cases) {
        // The output starts with text in it, so a split that forgot to clear it for an empty rest
        // would fail.
        QV_String rest("stale");
        QV_String first = SplitFirstCommandLineArgument(c.line, rest);
        EXPECT_STREQ(first.Buffer(), c.first) << c.line;
        EXPECT_STREQ(rest.Buffer(), c.rest) << c.line;
    }
    // Taking an argument uses it up: afterwards the saved line holds only what followed it.
    SetSavedCommandLine("\"/data/My Film.velm\" extra");
    EXPECT_STREQ(TakeFirstCommandLineArgument().Buffer(), "/data/My Film.velm");
    EXPECT_STREQ(CommandLine(), "extra");
    SetSavedCommandLine("");
}

// Undoes the desktop entry's escapes and its quoting, as a launcher does.
std::string ReadExecProgram(const std::string& exec)
{
    // Two layers are undone in the reverse of the order they were applied. The first pass resolves
    // the entry's backslash escapes and turns %% into %, leaving the lone % of %f alone. The
    // second strips the quotes and the backslashes that protect characters within them.
    std::string value;
    for (size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size()) {
            const char next = exec[++i];
            value += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
        } else if (exec[i] == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
            value += '%';
            ++i;
        } else {
            value += exec[i];
        }
    }
    EXPECT_EQ(value.substr(value.size() - 3), " %f");
    std::string program;
    EXPECT_EQ(value[0], '"');
    size_t i = 1;
    for (; i < value.size() && value[i] != '"'; ++i) {
        // The character after a backslash is taken literally, so an escaped quote in the path does
        // not end the program name.
        if (value[i] == '\\')
            ++i;
        program += value[i];
    }
    EXPECT_EQ(value.substr(i), "\" %f");
    return program;
}

TEST(KavoDocumentFileTypeTest, TheProgramLineReadsBackAsTheProgramPath)
{
    for (const char* path : { "/usr/lib/velmo/velmo", "/home/a b/$HOME/velmo", "/opt/100%/\"q\"/`x`/back\\slash" }) {
        const std::string exec = DesktopExecLine(path);
        EXPECT_EQ(ReadExecProgram(exec), path) << exec;
    }
    // The dollar sign gets one backslash from the quoting, and the entry's own escaping then
    // doubles it.
    EXPECT_EQ(DesktopExecLine("/home/a b/$x"), "\"/home/a b/\\\\$x\" %f");
}

TEST(KavoDocumentFileTypeTest, AFolderThatCannotBeWrittenIsSkippedQuietly)
{
    test::TempFolder folder("velmo_type");
    // A plain file under the name of the needed folder makes creating that folder fail, whatever
    // rights the test runs with. The desktop entry must still be written.
    test::WriteFile(folder.Join("mime"), "a file where the folder would go");
    WriteDocumentFileType({ "Velmo Studio", "VelmoStudio.Document" }, "/usr/bin/velmo", "", folder.Path());
    EXPECT_EQ(test::ReadFile(folder.Join("mime")), "a file where the folder would go");
    EXPECT_TRUE(fs::exists(folder.Join("applications/VelmoStudio.Document.desktop")));
}

// Offers one document with a sound layer and one with no layers. TMPDIR points into a folder of
// the test's own, so the tests can count the files left behind.
class TempWavTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layer = new AudioLayer;
        layer->fSound = new QV_SoundFile;
        std::vector<float> samples(44100, 0.25f);
        test::FillSound(*layer->fSound, 44100, 1, samples);
        fSounding.AddLayer(layer);
    }
    test::TempFolder fTemp { "velmo_wav" };
    // This must stay below fTemp: members are initialised in the order they are declared, and this
    // one uses the folder's path.
    test::ScopedEnv fTmpDir { "TMPDIR", fTemp.Path().c_str() };
    KavoDoc fSounding;
    KavoDoc fSilent;
};

TEST_F(TempWavTest, TheMixIsAReadableWavInThePrivateFolder)
{
    const QV_String path = WriteTempWavFile(&fSounding, 1, 12);
    ASSERT_FALSE(path.IsEmpty());
    const std::string text = path.Buffer();
    EXPECT_EQ(text.substr(text.size() - 4), ".wav");
    EXPECT_EQ(text.find(Platform::PrivateTempFolder(nullptr)), 0u);
    EXPECT_EQ(Platform::FileMode(path.Buffer()), 0600);
    // libsndfile expects the format field to be zero when a file is opened for reading, hence the
    // empty braces.
    SF_INFO info {};
    SNDFILE* file = sf_open(path.Buffer(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    // The source has one channel, yet the mix is written as stereo.
    EXPECT_EQ(info.channels, 2);
    sf_close(file);
    // Only the sound file itself: no empty base file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(Platform::PrivateTempFolder(nullptr)), fs::directory_iterator()), 1);
}

TEST_F(TempWavTest, AFailedMixLeavesNoFile)
{
    // Each of the three failures, no sound, a reversed range and no document, gives an empty path.
    // The folder is checked once after all of them.
    EXPECT_TRUE(WriteTempWavFile(&fSilent, 1, 12).IsEmpty());
    EXPECT_TRUE(WriteTempWavFile(&fSounding, 12, 1).IsEmpty()) << "an empty range";
    EXPECT_TRUE(WriteTempWavFile(nullptr, 1, 12).IsEmpty());
    EXPECT_TRUE(fs::is_empty(Platform::PrivateTempFolder(nullptr)));
}

TEST_F(TempWavTest, CallsFromTwoThreadsGiveTwoFiles)
{
    QV_String a;
    QV_String b;
    std::thread worker([&] { a = WriteTempWavFile(&fSounding, 1, 24); });
    b = WriteTempWavFile(&fSounding, 1, 24);
    // The join comes before the first look at a, which the worker writes. It also precedes the
    // assertions, since leaving the test with a joinable thread would end the program.
    worker.join();
    ASSERT_FALSE(a.IsEmpty());
    ASSERT_FALSE(b.IsEmpty());
    EXPECT_NE(a, b);
}

} // namespace
