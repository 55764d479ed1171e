// Temporary file paths name new private files in the user's private temporary folder.
#include "framework/core/application/tempfilepath.h"

#include "framework/core/application/qv_app.h"
#include "platform/system/platform_tempfile.h"

#include <gtest/gtest.h>
#include "tests/support/test_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <set>
#include <string>

namespace {

using test::ScopedEnv;
using test::TempFolder;

namespace fs = std::filesystem;

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

class TempPaths : public ::testing::Test {
protected:
    TempFolder fTmp { "velmo_tmp" };
    TempFolder fConfig { "velmo_config" };
    TempFolder fProgram { "velmo_program" };
    ScopedEnv fTmpDir { "TMPDIR", fTmp.Path().c_str() };
    ScopedEnv fConfigHome { "XDG_CONFIG_HOME", fConfig.Path().c_str() };
};

} // namespace

TEST_F(TempPaths, EachPathIsANewEmptyFileOnlyThisUserCanReadInThePrivateFolder)
{
    std::string folder = GetTempFolder().Buffer();
    EXPECT_TRUE(StartsWith(folder, fTmp.Join("velmo-studio-"))) << folder;
    EXPECT_EQ(fs::symlink_status(folder).permissions(), fs::perms::owner_all);

    std::set<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        std::string path = MakeTempFilePath().Buffer();
        EXPECT_TRUE(StartsWith(path, folder + "/qv_temp_")) << path;
        fs::file_status status = fs::symlink_status(path);
        EXPECT_EQ(status.type(), fs::file_type::regular);
        EXPECT_EQ(status.permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(fs::file_size(path), 0u);
        paths.insert(path);
    }
    EXPECT_EQ(paths.size(), 3u);
}

// Writers that go by the extension get the file made with it, not beside an empty base file.
TEST_F(TempPaths, APathWithAnExtensionIsItselfTheNewFileAndGoesAtTheEnd)
{
    std::string folder = GetTempFolder().Buffer();
    std::string path = MakeTempFilePath("wav").Buffer();
    ASSERT_TRUE(StartsWith(path, folder + "/qv_temp_")) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".wav");
    EXPECT_EQ(path.size(), (folder + "/qv_temp_XXXXXX.wav").size());
    EXPECT_EQ(fs::symlink_status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_NE(MakeTempFilePath("wav"), QV_String(path.c_str()));

    // Only the very paths answered count as this run's; the end of the run forgets them.
    EXPECT_TRUE(IsTempFileOfThisRun(path.c_str()));
    const std::string stem = path.substr(0, path.size() - 4);
    for (const std::string& other : { stem, stem + ".html", stem + ".wav.html", folder + "//" + path.substr(folder.size() + 1),
                                      folder + "/qv_temp_planted.wav", std::string() })
        EXPECT_FALSE(IsTempFileOfThisRun(other.c_str())) << other;
    EXPECT_FALSE(IsTempFileOfThisRun(nullptr));
    RemoveTempFiles();
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_FALSE(IsTempFileOfThisRun(path.c_str()));
}

TEST_F(TempPaths, AnUntrustworthyFolderFallsBackToTheSettingsFolderAndNeverToTheProgramFolder)
{
    std::string planted = GetTempFolder().Buffer();
    fs::remove(planted);
    fs::create_directory_symlink(fProgram.Path(), planted);
    QV_App::OverrideProgramFolder(fProgram.Path().c_str());
    {
        // Without the application there is no settings folder to fall back on.
        EXPECT_TRUE(MakeTempFilePath().IsEmpty());
        EXPECT_TRUE(GetTempFolder().IsEmpty());

        QV_App app;
        std::string fallback = std::string(app.PrefsFolder().Buffer()) + "/Temp";
        EXPECT_STREQ(app.TempFolder().Buffer(), fallback.c_str());
        EXPECT_STREQ(GetTempFolder().Buffer(), fallback.c_str());
        std::string path = MakeTempFilePath().Buffer();
        EXPECT_TRUE(StartsWith(path, fallback + "/qv_temp_")) << path;
    }
    QV_App::OverrideProgramFolder("");
    EXPECT_TRUE(fProgram.Entries().empty());
}

namespace {

// Sets a file's (or, for a link, the link's own) last change to some hours ago.
void SetAgeHours(const std::string& path, double hours)
{
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time(nullptr) - static_cast<time_t>(hours * 3600);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

bool Exists(const std::string& path)
{
    std::error_code ignored;
    return fs::symlink_status(path, ignored).type() != fs::file_type::not_found;
}

} // namespace

TEST_F(TempPaths, TheFilesOfThisRunAndTheirExtendedNamesGoAtTheEndAndNothingElse)
{
    std::string folder = GetTempFolder().Buffer();
    std::string first = MakeTempFilePath().Buffer();
    std::string second = MakeTempFilePath().Buffer();
    ASSERT_FALSE(first.empty());
    test::WriteFile(first, "written by the caller");
    test::WriteFile(second + ".png", "a name made from the path");
    test::WriteFile(second + ".movie.part", "and another");
    const std::string others[] = { folder + "/qv_temp_ofAnotherRun", folder + "/notes.txt", second + "x",
                                   fTmp.Join("qv_temp_outside") };
    for (const std::string& other : others)
        test::WriteFile(other, "kept");
    // A link under a made name is not the file that was made.
    std::string third = MakeTempFilePath().Buffer();
    fs::remove(third);
    fs::create_symlink(fTmp.Join("qv_temp_outside"), third);

    RemoveTempFiles();
    for (const std::string& gone : { first, second, second + ".png", second + ".movie.part" })
        EXPECT_FALSE(Exists(gone)) << gone;
    for (const std::string& other : others)
        EXPECT_EQ(test::ReadFile(other), "kept") << other;
    EXPECT_TRUE(Exists(third));

    // Only files made since are removed by the next call.
    std::string later = MakeTempFilePath().Buffer();
    test::WriteFile(first, "a new file under an old name");
    RemoveTempFiles();
    EXPECT_FALSE(Exists(later));
    EXPECT_TRUE(Exists(first));
}

TEST_F(TempPaths, StaleLeftoversOlderThanADayGoButNoLinkFolderOrOtherFile)
{
    std::string folder = GetTempFolder().Buffer();
    std::string outside = fTmp.Join("qv_temp_outside");
    test::WriteFile(outside, "outside");
    fs::create_directory(folder + "/qv_temp_folder");
    test::WriteFile(folder + "/qv_temp_folder/qv_temp_inner", "below");
    fs::create_symlink(outside, folder + "/qv_temp_link");
    fs::create_symlink(folder + "/qv_temp_young", folder + "/qv_temp_linkToYoung");
    const struct {
        const char* name;
        double hours;
        bool removed;
    } files[] = {
        { "qv_temp_crashed", 25, true },        { "qv_temp_crashed.png", 200, true },
        { "qv_temp_young", 23, false },         { "qv_temp_fromTheFuture", -48, false },
        { "other_program_file", 100, false },   { "qv_temp_folder/qv_temp_inner", 100, false },
        { "qv_temp_link", 100, false },         { "qv_temp_linkToYoung", 100, false },
    };
    for (const auto& file : files) {
        std::string path = folder + "/" + file.name;
        if (!Exists(path))
            test::WriteFile(path, "left");
        SetAgeHours(path, file.hours);
    }
    SetAgeHours(outside, 100);
    SetAgeHours(folder + "/qv_temp_folder", 100);

    RemoveStaleTempFiles();
    for (const auto& file : files)
        EXPECT_EQ(Exists(folder + "/" + file.name), !file.removed) << file.name;
    EXPECT_EQ(test::ReadFile(outside), "outside");
    EXPECT_TRUE(fs::is_directory(folder + "/qv_temp_folder"));
}

TEST_F(TempPaths, AFolderThatIsALinkIsNotEntered)
{
    TempFolder elsewhere { "velmo_elsewhere" };
    std::string victim = elsewhere.Join("qv_temp_victim");
    test::WriteFile(victim, "not ours");
    SetAgeHours(victim, 100);
    std::string link = fTmp.Join("linked");
    fs::create_directory_symlink(elsewhere.Path(), link);
    EXPECT_EQ(Platform::RemoveFolderFiles(link.c_str(), [](const char*, int64_t) { return true; }), 0);
    EXPECT_TRUE(Exists(victim));
}
