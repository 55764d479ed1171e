// Temporary file paths name new private files in the user's private temporary folder.
#include "framework/core/application/tempfilepath.h"

#include "framework/core/application/qv_app.h"

#include <gtest/gtest.h>
#include "tests/support/test_files.h"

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
