// Resolving paths and handing targets to the desktop's opener, replaced here by a script.
#include "platform/system/platform_desktop.h"

#include <gtest/gtest.h>
#include "tests/support/test_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

namespace {

using test::ReadFile;
using test::ScopedEnv;
using test::TempFolder;
using test::WriteFile;

namespace fs = std::filesystem;

// Checks how targets reach xdg-open and how paths and links are classified. The fixture puts a
// scripted xdg-open in a temporary folder at the front of PATH; the script appends its arguments
// to a record, which Opened reads back, and then runs a body that picks the exit status or a
// delay. InstallOpener has to run before OpenWithDesktop, or an opener from /usr/bin could start
// instead. The ResolvePath and FileKind tests need no script: they build real files and links and
// compare the answers.
class DesktopOpener : public ::testing::Test {
protected:
    void InstallOpener(const std::string& body)
    {
        std::string opener = fBin.Join("xdg-open");
        // The shell's printf repeats its format for each argument, so the bars show where
        // arguments end: a path split at its spaces would be recorded as "/some|folder/a|b.txt|".
        // Appending with >> keeps the record of earlier calls in the same test.
        WriteFile(opener, "#!/bin/sh\nprintf '%s|' \"$@\" >> \"" + fBin.Join("opened") + "\"\n" + body);
        // A PATH search passes over files without the execute bit.
        chmod(opener.c_str(), 0755);
    }
    std::string Opened() const { return ReadFile(fBin.Join("opened")); }

    TempFolder fBin { "velmo_bin" };
    TempFolder fFiles { "velmo_files" };
    // Has to stay below fBin, since members are initialised in declaration order and this one
    // reads the folder's path. The system folders stay on PATH because script bodies use programs
    // such as sleep.
    ScopedEnv fPath { "PATH", (fBin.Path() + ":/usr/bin:/bin").c_str() };
};

} // namespace

TEST_F(DesktopOpener, TheTargetIsTheOpenersOnlyArgument)
{
    InstallOpener("exit 0\n");
    EXPECT_TRUE(Platform::OpenWithDesktop("/some folder/a b.txt"));
    EXPECT_TRUE(Platform::OpenWithDesktop("https://example.org/?a=1&b=\"2\""));
    EXPECT_EQ(Opened(), "/some folder/a b.txt|https://example.org/?a=1&b=\"2\"|");
}

TEST_F(DesktopOpener, AFailureReportedByTheOpenerOrAMissingOpenerIsAFailure)
{
    InstallOpener("exit 3\n");
    EXPECT_FALSE(Platform::OpenWithDesktop("/x.txt"));
    fs::remove(fBin.Join("xdg-open"));
    // The fixture's PATH still includes /usr/bin, where a real xdg-open may be installed; with the
    // script's folder alone, the lookup is sure to find none.
    ScopedEnv onlyOurs("PATH", fBin.Path().c_str());
    EXPECT_FALSE(Platform::OpenWithDesktop("/x.txt"));
}

TEST_F(DesktopOpener, TargetsThatCouldReadAsAnOptionAreRefused)
{
    InstallOpener("exit 0\n");
    EXPECT_FALSE(Platform::OpenWithDesktop("--help"));
    EXPECT_FALSE(Platform::OpenWithDesktop(""));
    EXPECT_FALSE(Platform::OpenWithDesktop(nullptr));
    // The script records its arguments before anything else, so an empty record shows that none of
    // the three targets got as far as starting it.
    EXPECT_EQ(Opened(), "");
}

TEST_F(DesktopOpener, AnOpenerThatStaysWithTheProgramItStartedHasManaged)
{
    InstallOpener("sleep 3\n");
    // The script is still asleep for three seconds after it starts, and that must not count as a
    // failure. Just the result is checked, not how long the call takes.
    EXPECT_TRUE(Platform::OpenWithDesktop("/x.txt"));
}

// The opener is no library the build links, so only the install line of dev.sh brings it to
// a fresh machine; without it no file or address opens.
TEST(DesktopOpenerInstalled, TheOpenerIsOnThePathOfAMachineSetUpByDevSh)
{
    const char* path = std::getenv("PATH");
    ASSERT_NE(path, nullptr);
    std::stringstream folders(path);
    std::string folder;
    bool found = false;
    // An empty PATH entry is skipped because adding "/xdg-open" to it would look in the root
    // folder.
    while (!found && std::getline(folders, folder, ':'))
        found = !folder.empty() && access((folder + "/xdg-open").c_str(), X_OK) == 0;
    EXPECT_TRUE(found) << "xdg-open (package xdg-utils) is not installed";
}

TEST(ResolvePath, FollowsLinksToWhatThePathFinallyNames)
{
    TempFolder folder;
    WriteFile(folder.Join("real.png"), "x");
    fs::create_symlink(folder.Join("real.png"), folder.Join("link.png"));
    fs::create_symlink("/bin/sh", folder.Join("shell.png"));
    fs::create_symlink(folder.Join("gone"), folder.Join("dangling.png"));

    std::string real = fs::canonical(folder.Join("real.png")).string();
    std::string resolved;
    EXPECT_EQ(Platform::ResolvePath(folder.Join("link.png").c_str(), &resolved), Platform::PATH_FILE);
    EXPECT_EQ(resolved, real);
    // Folder x does not exist, so the path can't be walked even though cancelling "x/.." in the
    // text would lead to real.png. The next case has just a "." to drop and succeeds.
    EXPECT_EQ(Platform::ResolvePath((folder.Path() + "/./x/../real.png").c_str(), &resolved), Platform::PATH_MISSING);
    EXPECT_EQ(Platform::ResolvePath((folder.Path() + "/./real.png").c_str(), &resolved), Platform::PATH_FILE);
    EXPECT_EQ(resolved, real);
    EXPECT_EQ(Platform::ResolvePath(folder.Join("shell.png").c_str(), &resolved), Platform::PATH_FILE);
    // The link is called shell.png but the result names the program behind it, so a caller that
    // judges by name sees the real one. /bin/sh may itself be a link, hence the canonical path on
    // the expected side.
    EXPECT_EQ(resolved, fs::canonical("/bin/sh").string());
    EXPECT_EQ(Platform::ResolvePath(folder.Path().c_str(), &resolved), Platform::PATH_FOLDER);

    // A marker value shows that a missing path leaves the caller's string as it was.
    resolved = "untouched";
    EXPECT_EQ(Platform::ResolvePath(folder.Join("dangling.png").c_str(), &resolved), Platform::PATH_MISSING);
    EXPECT_EQ(Platform::ResolvePath("", &resolved), Platform::PATH_MISSING);
    EXPECT_EQ(resolved, "untouched");
    EXPECT_EQ(Platform::ResolvePath("/dev/null", &resolved), Platform::PATH_OTHER);
}

namespace {

TEST(FileKind, TellsWhatAnEntryIsWithLinksFollowedAndWhetherItIsALink)
{
    TempFolder folder;
    WriteFile(folder.Join("README"), "x");
    fs::create_directory(folder.Join("Set.2"));
    fs::create_symlink(folder.Join("Set.2"), folder.Join("folder link"));
    fs::create_symlink(folder.Join("README"), folder.Join("file link"));
    fs::create_symlink(folder.Join("gone"), folder.Join("dangling"));
    struct Case {
        std::string path;
        Platform::PathKind kind;
        bool link;
    };
    // Kind and link flag are independent: a dangling link is PATH_MISSING with the flag true,
    // while a name that does not exist at all is PATH_MISSING with the flag false.
    const Case cases[] = {
        { folder.Join("README"), Platform::PATH_FILE, false },
        { folder.Join("Set.2"), Platform::PATH_FOLDER, false },
        { folder.Join("folder link"), Platform::PATH_FOLDER, true },
        { folder.Join("file link"), Platform::PATH_FILE, true },
        { folder.Join("dangling"), Platform::PATH_MISSING, true },
        { folder.Join("nothing"), Platform::PATH_MISSING, false },
        { "/dev/null", Platform::PATH_OTHER, false },
        { "", Platform::PATH_MISSING, false },
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so the check fails if FileKind leaves the
        // flag unwritten, for missing and empty paths too.
        bool link = !c.link;
        EXPECT_EQ(Platform::FileKind(c.path.c_str(), &link), c.kind) << c.path;
        EXPECT_EQ(link, c.link) << c.path;
    }
    // The link flag is optional; callers that need just the kind pass null.
    EXPECT_EQ(Platform::FileKind(folder.Join("README").c_str(), nullptr), Platform::PATH_FILE);
    EXPECT_EQ(Platform::FileKind(nullptr, nullptr), Platform::PATH_MISSING);
}

} // namespace
