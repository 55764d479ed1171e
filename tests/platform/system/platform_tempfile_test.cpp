// The private temporary folder and exclusive temporary files.
#include "platform/system/platform_tempfile.h"

#include <gtest/gtest.h>
#include "tests/support/test_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

using test::ScopedEnv;
using test::TempFolder;

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path)
{
    struct stat info;
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class TempFiles : public ::testing::Test {
protected:
    std::string Expected() const { return fBase.Join("velmo-studio-" + std::to_string(geteuid())); }

    TempFolder fBase { "velmo_tmpdir" };
    TempFolder fSettings { "velmo_settings" };
    ScopedEnv fTmpDir { "TMPDIR", fBase.Path().c_str() };
};

} // namespace

TEST_F(TempFiles, ThePrivateFolderIsMadeForThisUserOnlyUnderTmpdir)
{
    EXPECT_EQ(Platform::PrivateTempFolder(fSettings.Path().c_str()), Expected());
    EXPECT_EQ(ModeOf(Expected()), 0700u);
    // The second call finds it and keeps it.
    EXPECT_EQ(Platform::PrivateTempFolder(nullptr), Expected());
}

TEST_F(TempFiles, AFolderSomeoneElseCouldHavePreparedIsNeverUsed)
{
    struct Case {
        const char* what;
        void (*plant)(const std::string& path, const std::string& elsewhere);
    };
    const Case cases[] = {
        { "a link to another folder",
          [](const std::string& path, const std::string& elsewhere) { fs::create_directory_symlink(elsewhere, path); } },
        { "a folder open to others",
          [](const std::string& path, const std::string&) {
              fs::create_directory(path);
              chmod(path.c_str(), 0777);
          } },
        { "a plain file", [](const std::string& path, const std::string&) { test::WriteFile(path, "x"); } },
    };
    for (const Case& c : cases) {
        TempFolder elsewhere("velmo_elsewhere");
        std::error_code ignored;
        fs::remove_all(Expected(), ignored);
        c.plant(Expected(), elsewhere.Path());
        EXPECT_EQ(Platform::PrivateTempFolder(fSettings.Path().c_str()), fSettings.Join("Temp")) << c.what;
        EXPECT_EQ(Platform::PrivateTempFolder(nullptr), "") << c.what;
        EXPECT_TRUE(elsewhere.Entries().empty()) << c.what;
        fs::remove(Expected(), ignored);
    }
    EXPECT_EQ(ModeOf(fSettings.Join("Temp")), 0700u);
}

TEST_F(TempFiles, EveryTemporaryFileIsNewPrivateAndUnpredictablyNamed)
{
    std::string folder = Platform::PrivateTempFolder(nullptr);
    std::set<std::string> paths;
    for (int i = 0; i < 20; ++i) {
        std::string path = Platform::CreateTempFile(folder.c_str(), "qv_temp_");
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.rfind(folder + "/qv_temp_", 0), 0u) << path;
        EXPECT_EQ(path.size(), folder.size() + 1 + 8 + 6);
        EXPECT_EQ(ModeOf(path), 0600u);
        EXPECT_EQ(fs::file_size(path), 0u);
        paths.insert(path);
    }
    EXPECT_EQ(paths.size(), 20u);
    // Two runs of the program would not guess each other's names either: none is a counter.
    EXPECT_EQ(paths.count(folder + "/qv_temp_0"), 0u);
}

TEST_F(TempFiles, NoFileIsMadeWithoutAFolder)
{
    EXPECT_EQ(Platform::CreateTempFile("", "qv_temp_"), "");
    EXPECT_EQ(Platform::CreateTempFile(fBase.Join("missing").c_str(), "qv_temp_"), "");
}
