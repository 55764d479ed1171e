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

// lstat looks at a link itself and not at its target. The mask drops the file type and keeps the
// permissions with the set-user, set-group and sticky bits.
mode_t ModeOf(const std::string& path)
{
    struct stat info;
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class TempFiles : public ::testing::Test {
protected:
    // The user number in the name keeps users who share one TMPDIR apart.
    std::string Expected() const { return fBase.Join("velmo-studio-" + std::to_string(geteuid())); }

    TempFolder fBase { "velmo_tmpdir" };
    TempFolder fSettings { "velmo_settings" };
    // Must stay below fBase, whose path it reads: members are initialized in the order of their
    // declaration.
    ScopedEnv fTmpDir { "TMPDIR", fBase.Path().c_str() };
};

} // namespace

TEST_F(TempFiles, ThePrivateFolderIsMadeForThisUserOnlyUnderTmpdir)
{
    // The settings folder is only the fallback, and it is not used while the folder under TMPDIR
    // can be made.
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
              // The mode is set separately because the umask cuts the one a new folder gets: 0777
              // under 022 would become 0755.
              chmod(path.c_str(), 0777);
          } },
        { "a plain file", [](const std::string& path, const std::string&) { test::WriteFile(path, "x"); } },
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that the check for entries below sees only what this case
        // left there.
        TempFolder elsewhere("velmo_elsewhere");
        std::error_code ignored;
        // In the first round there is nothing to remove; the error code overload reports failures
        // there instead of throwing.
        fs::remove_all(Expected(), ignored);
        c.plant(Expected(), elsewhere.Path());
        EXPECT_EQ(Platform::PrivateTempFolder(fSettings.Path().c_str()), fSettings.Join("Temp")) << c.what;
        // Without a settings folder there is no fallback, so the answer is an empty path.
        EXPECT_EQ(Platform::PrivateTempFolder(nullptr), "") << c.what;
        // Anything in here would mean that the planted link had been followed.
        EXPECT_TRUE(elsewhere.Entries().empty()) << c.what;
        fs::remove(Expected(), ignored);
    }
    // The fallback folder has to be as private as the one it replaces.
    EXPECT_EQ(ModeOf(fSettings.Join("Temp")), 0700u);
}

TEST_F(TempFiles, EveryTemporaryFileIsNewPrivateAndUnpredictablyNamed)
{
    std::string folder = Platform::PrivateTempFolder(nullptr);
    std::set<std::string> paths;
    for (int i = 0; i < 20; ++i) {
        std::string path = Platform::CreateTempFile(folder.c_str(), "qv_temp_");
        ASSERT_FALSE(path.empty());
        // A search that may start only at position 0 finds the text at the very beginning or not
        // at all, so 0 means "starts with".
        EXPECT_EQ(path.rfind(folder + "/qv_temp_", 0), 0u) << path;
        // One slash, the eight characters of the prefix and six more that differ from file to
        // file.
        EXPECT_EQ(path.size(), folder.size() + 1 + 8 + 6);
        EXPECT_EQ(ModeOf(path), 0600u);
        EXPECT_EQ(fs::file_size(path), 0u);
        paths.insert(path);
    }
    // A set drops repeats, so 20 entries mean that no name came twice.
    EXPECT_EQ(paths.size(), 20u);
    // Two runs of the program would not guess each other's names either: none is a counter.
    EXPECT_EQ(paths.count(folder + "/qv_temp_0"), 0u);
}

TEST_F(TempFiles, NoFileIsMadeWithoutAFolder)
{
    EXPECT_EQ(Platform::CreateTempFile("", "qv_temp_"), "");
    // Only the last part of the path is missing, and the call must not create it.
    EXPECT_EQ(Platform::CreateTempFile(fBase.Join("missing").c_str(), "qv_temp_"), "");
}

TEST_F(TempFiles, AFreshFolderIsNewPrivateAndGoesWithWhatItHolds)
{
    const std::string parent = Platform::PrivateTempFolder(nullptr);
    const std::string first = Platform::CreateTempFolder(parent.c_str(), "trace_");
    const std::string second = Platform::CreateTempFolder(parent.c_str(), "trace_");
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind(parent + "/trace_", 0), 0u) << first;
    // One slash, six characters of prefix and six that are chosen by the call.
    EXPECT_EQ(first.size(), parent.size() + 1 + 6 + 6);
    EXPECT_EQ(ModeOf(first), 0700u);
    EXPECT_TRUE(fs::is_empty(first));

    // A link inside goes, what it leads to stays.
    TempFolder elsewhere("velmo_elsewhere");
    test::WriteFile(elsewhere.Join("keep"), "x");
    test::WriteFile(first + "/image.bmp", "bmp");
    fs::create_symlink(elsewhere.Join("keep"), first + "/image.eps");
    EXPECT_TRUE(Platform::RemoveTempFolder(first.c_str()));
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(elsewhere.Join("keep")));

    EXPECT_EQ(Platform::CreateTempFolder("", "trace_"), "");
    EXPECT_EQ(Platform::CreateTempFolder(fBase.Join("missing").c_str(), "trace_"), "");
}

TEST_F(TempFiles, OnlyAPrivateFolderOfOursIsRemoved)
{
    TempFolder elsewhere("velmo_elsewhere");
    test::WriteFile(elsewhere.Join("keep"), "x");
    const std::string link = fBase.Join("link");
    fs::create_directory_symlink(elsewhere.Path(), link);
    // With 0755 others can read and enter the folder, so it does not count as private although
    // this user owns it.
    chmod(elsewhere.Path().c_str(), 0755);
    // This folder would qualify for removal by itself; only the folder made inside it stands in
    // the way.
    const std::string nested = Platform::CreateTempFolder(fBase.Path().c_str(), "nested_");
    fs::create_directory(nested + "/inner");
    // In turn: a link to a folder, a folder open to others, a private folder that holds another,
    // and a path where nothing exists.
    for (const std::string& folder : { link, elsewhere.Path(), nested, fBase.Join("missing") }) {
        SCOPED_TRACE(folder);
        EXPECT_FALSE(Platform::RemoveTempFolder(folder.c_str()));
    }
    EXPECT_TRUE(fs::exists(elsewhere.Join("keep")));
    EXPECT_TRUE(fs::exists(nested + "/inner")) << "a folder inside is never entered";
    EXPECT_FALSE(Platform::RemoveTempFolder(nullptr));
}
