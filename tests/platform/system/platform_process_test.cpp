// Program file, XDG folders, interface language, absolute paths and the instance lock.
#include "platform/system/platform_process.h"

#include <gtest/gtest.h>
#include "tests/support/test_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using test::TempFolder;
using test::ScopedEnv;

namespace fs = std::filesystem;

// Checks what the process helpers derive from the environment, the current folder and lock files.
// Each environment test sets its variables through ScopedEnv objects, often in nested blocks, so
// one test can step through an order of preference from the strongest source to the weakest.
// CurrentFolder supplies the expected side of the AbsolutePath cases. The lock tests acquire the
// same name several times, in one process and across a fork, and follow the flag that reports an
// earlier holder.
std::string CurrentFolder()
{
    return fs::current_path().string();
}

} // namespace

TEST(PlatformProcess, ProgramFilePathNamesThisTestProgram)
{
    std::string path = Platform::ProgramFilePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    // Compares the files themselves, not the spelling of the two paths.
    EXPECT_TRUE(fs::equivalent(path, "/proc/self/exe"));
}

TEST(PlatformProcess, UserDataFolderPrefersXdgConfigHomeAndFallsBackToDotConfig)
{
    {
        ScopedEnv config("XDG_CONFIG_HOME", "/tmp/cfg-home");
        EXPECT_EQ(Platform::UserDataFolder(), "/tmp/cfg-home");
    }
    ScopedEnv home("HOME", "/home/someone");
    // Unset, empty and relative values are equally unusable and lead to the same fallback. The
    // cast gives the list a single element type, which a bare nullptr beside string literals would
    // not.
    for (const char* value : { static_cast<const char*>(nullptr), "", "relative/cfg" }) {
        ScopedEnv config("XDG_CONFIG_HOME", value);
        EXPECT_EQ(Platform::UserDataFolder(), "/home/someone/.config") << (value ? value : "unset");
    }
    ScopedEnv noHome("HOME", nullptr);
    // The override inside the loop ended with its last pass, so the variable has to be cleared
    // again here. With neither source left, the answer is an empty string.
    ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(Platform::UserDataFolder(), "");
}

TEST(PlatformProcess, SharedDataFolderIsTheFirstAbsoluteEntryOfXdgConfigDirs)
{
    struct Case {
        const char* value;
        const char* expected;
    };
    // Entries that are not absolute are passed over, including the empty one before the colon in
    // ":/opt/c". An empty or unset list gives /etc/xdg.
    const Case cases[] = {
        { "/opt/a:/opt/b", "/opt/a" },
        { "relative:/opt/b", "/opt/b" },
        { ":/opt/c", "/opt/c" },
        { "", "/etc/xdg" },
        { nullptr, "/etc/xdg" },
    };
    for (const Case& c : cases) {
        ScopedEnv dirs("XDG_CONFIG_DIRS", c.value);
        EXPECT_EQ(Platform::SharedDataFolder(), c.expected) << (c.value ? c.value : "unset");
    }
}

TEST(PlatformProcess, DocumentsFolderComesFromTheEnvironmentThenUserDirsThenHome)
{
    TempFolder config;
    ScopedEnv home("HOME", "/home/someone");
    // Points at an empty temporary folder so that the user-dirs.dirs of whoever runs the test
    // can't affect the result.
    ScopedEnv configHome("XDG_CONFIG_HOME", config.Path().c_str());
    {
        ScopedEnv documents("XDG_DOCUMENTS_DIR", "/data/docs");
        EXPECT_EQ(Platform::DocumentsFolder(), "/data/docs");
    }
    ScopedEnv noDocuments("XDG_DOCUMENTS_DIR", nullptr);
    EXPECT_EQ(Platform::DocumentsFolder(), "/home/someone/Documents");

    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // when it is read below. The desktop line must be skipped and $HOME replaced by the value set
    // above.
    std::ofstream(config.Path() + "/user-dirs.dirs")
        << "# written by xdg-user-dirs-update\n"
        << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
        << "XDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n";
    // The same call gave a different answer a moment ago, so the file has to be read anew and not
    // remembered from the first call.
    EXPECT_EQ(Platform::DocumentsFolder(), "/home/someone/Papiere");
}

TEST(PlatformProcess, UserInterfaceLanguageTakesLcAllThenLcMessagesThenLang)
{
    ScopedEnv lang("LANG", "fr_FR.UTF-8");
    ScopedEnv messages("LC_MESSAGES", "de_DE.UTF-8");
    {
        ScopedEnv all("LC_ALL", "ja_JP.UTF-8");
        EXPECT_EQ(Platform::UserInterfaceLanguage(), "ja_JP.UTF-8");
    }
    {
        // An empty LC_ALL counts as unset and lets LC_MESSAGES decide.
        ScopedEnv all("LC_ALL", "");
        EXPECT_EQ(Platform::UserInterfaceLanguage(), "de_DE.UTF-8");
    }
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv noMessages("LC_MESSAGES", nullptr);
    EXPECT_EQ(Platform::UserInterfaceLanguage(), "fr_FR.UTF-8");
    ScopedEnv noLang("LANG", nullptr);
    EXPECT_EQ(Platform::UserInterfaceLanguage(), "");
}

TEST(PlatformProcess, AbsolutePathJoinsTheCurrentFolderAndResolvesDotsWithoutTheFileExisting)
{
    const std::string here = CurrentFolder();
    std::string parent = fs::path(here).parent_path().string();
    struct Case {
        const char* path;
        std::string expected;
    };
    // Dots are resolved in the text alone: folder "a" in "./a/../my doc.velm" need not exist.
    // Repeated and trailing slashes go, and climbing above the root stays at "/". When the tests
    // run one level below the root, the parent is "/", which is left out so that "//x.velm" is not
    // expected.
    const Case cases[] = {
        { "", "" },
        { "doc.velm", here + "/doc.velm" },
        { "./a/../my doc.velm", here + "/my doc.velm" },
        { "../x.velm", (parent == "/" ? "" : parent) + "/x.velm" },
        { "/a//b/./c/", "/a/b/c" },
        { "/a/b/../../..", "/" },
        { "/", "/" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::AbsolutePath(c.path), c.expected) << c.path;
    EXPECT_EQ(Platform::AbsolutePath(nullptr), "");
}

// Gives each lock test two folders of its own, so its lock files can't clash with those of other
// runs. fRuntime stands for XDG_RUNTIME_DIR, and fFallback is the folder passed as an argument.
class InstanceLockTest : public ::testing::Test {
protected:
    TempFolder fRuntime;
    TempFolder fFallback;
};

TEST_F(InstanceLockTest, ASecondHolderFindsTheLockHeldUntilEveryEarlierHolderLetGo)
{
    ScopedEnv runtime("XDG_RUNTIME_DIR", fRuntime.Path().c_str());
    // Starts true so that the first call has to clear it.
    bool held = true;
    Platform::InstanceLock* first = Platform::AcquireInstanceLock("8.2Test", nullptr, &held);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(held);
    EXPECT_TRUE(fs::exists(fRuntime.Path() + "/8.2Test.lock"));

    // A lock that is already held still gives a handle; held carries the news. This handle counts
    // as a holder too and must be released like the first.
    Platform::InstanceLock* second = Platform::AcquireInstanceLock("8.2Test", nullptr, &held);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(held);

    // The first instance ends; the second still runs, so a third one is told so.
    Platform::ReleaseInstanceLock(first);
    Platform::InstanceLock* third = Platform::AcquireInstanceLock("8.2Test", nullptr, &held);
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(held);

    Platform::ReleaseInstanceLock(second);
    Platform::ReleaseInstanceLock(third);
    // The first three handles are gone, so the name is free again even though the same process
    // used it throughout.
    Platform::InstanceLock* fourth = Platform::AcquireInstanceLock("8.2Test", nullptr, &held);
    ASSERT_NE(fourth, nullptr);
    EXPECT_FALSE(held);
    Platform::ReleaseInstanceLock(fourth);
}

TEST_F(InstanceLockTest, AnotherProcessHoldingTheLockIsSeen)
{
    ScopedEnv runtime("XDG_RUNTIME_DIR", fRuntime.Path().c_str());
    int toChild[2];
    int toParent[2];
    // Both pipes must exist before the fork so that the two processes share them: the child
    // reports on toParent that it has the lock, and waits on toChild for leave to end.
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool held = false;
        Platform::InstanceLock* lock = Platform::AcquireInstanceLock("8.2Test", nullptr, &held);
        char ready = lock ? 'y' : 'n';
        (void)!write(toParent[1], &ready, 1);
        char done;
        (void)!read(toChild[0], &done, 1);
        // Skips destructors and exit handlers, which would otherwise run on the child's copies,
        // including those of the temporary folders the parent still uses.
        _exit(0);
    }
    char ready = 0;
    // Returns once the child has tried for the lock, so the parent's attempt below can't come
    // first.
    ASSERT_EQ(read(toParent[0], &ready, 1), 1);
    ASSERT_EQ(ready, 'y');
    bool held = false;
    Platform::InstanceLock* lock = Platform::AcquireInstanceLock("8.2Test", nullptr, &held);
    // Not an ASSERT: an early return here would leave the child waiting and never collected.
    EXPECT_NE(lock, nullptr);
    EXPECT_TRUE(held);
    Platform::ReleaseInstanceLock(lock);
    char done = 'x';
    (void)!write(toChild[1], &done, 1);
    int status = 0;
    waitpid(child, &status, 0);
    for (int fd : { toChild[0], toChild[1], toParent[0], toParent[1] })
        close(fd);
}

TEST_F(InstanceLockTest, WithoutARuntimeFolderTheLockFileGoesToTheFallbackFolder)
{
    // A runtime folder that is named but does not exist is treated like an unset one. The release
    // at the end of a pass matters, as the second pass expects the same lock file to be free.
    for (const char* value : { static_cast<const char*>(nullptr), "/no/such/runtime/folder" }) {
        ScopedEnv runtime("XDG_RUNTIME_DIR", value);
        bool held = true;
        Platform::InstanceLock* lock = Platform::AcquireInstanceLock("8.2Test", fFallback.Path().c_str(), &held);
        ASSERT_NE(lock, nullptr);
        EXPECT_FALSE(held);
        EXPECT_TRUE(fs::exists(fFallback.Path() + "/8.2Test.lock"));
        Platform::ReleaseInstanceLock(lock);
    }
}

TEST_F(InstanceLockTest, AnUnusableFolderGivesNoLockAndNoAlreadyRunning)
{
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    bool held = true;
    // Null together with a false flag lets a caller tell "no lock could be made" from "another
    // instance is running".
    EXPECT_EQ(Platform::AcquireInstanceLock("8.2Test", "/no/such/folder", &held), nullptr);
    EXPECT_FALSE(held);
    // Set again so that the second failure, with no folder at all, is seen to clear the flag by
    // itself.
    held = true;
    EXPECT_EQ(Platform::AcquireInstanceLock("8.2Test", nullptr, &held), nullptr);
    EXPECT_FALSE(held);
    // Releasing null must do nothing, so a caller may pass on whatever it was given.
    Platform::ReleaseInstanceLock(nullptr);
}
