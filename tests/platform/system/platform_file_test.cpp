// The one regular-file test under every reader of paths that documents name.
#include "platform/system/platform_file.h"

#include "tests/support/test_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

// Exercises the file helpers on real files, links, pipes and devices. One table of paths goes
// through both IsReadableRegularFile and OpenFile, which have to agree on every row.
// IsInsideFolder is then judged by where a path's folder really lies, not by its text, and
// CreateFreshFile by what stands at the path afterwards. The set-up steps are ASSERTs because a
// link or pipe that was not made would turn the later answers meaningless.
TEST(PlatformFileTest, OnlyRegularFilesPassAndNothingElseIsOpened)
{
    test::TempFolder folder;
    std::string file = folder.Join("picture.png");
    test::WriteFile(file, "bytes");
    std::string empty = folder.Join("empty.png");
    test::WriteFile(empty, "");
    std::string fileLink = folder.Join("file-link");
    ASSERT_EQ(symlink(file.c_str(), fileLink.c_str()), 0);
    std::string pipe = folder.Join("pipe");
    // Opening a pipe for reading normally blocks until a writer comes, so a helper that opened it
    // just to look would hang the test here.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::string pipeLink = folder.Join("pipe-link");
    ASSERT_EQ(symlink(pipe.c_str(), pipeLink.c_str()), 0);
    std::string dangling = folder.Join("dangling");
    ASSERT_EQ(symlink(folder.Join("gone").c_str(), dangling.c_str()), 0);
    std::string unreadable = folder.Join("locked.png");
    test::WriteFile(unreadable, "secret");
    ASSERT_EQ(chmod(unreadable.c_str(), 0), 0);
    // Mode 0 shuts out an ordinary user, but root passes permission checks, so the expected answer
    // for the locked file depends on who runs the test.
    bool runsAsRoot = geteuid() == 0;

    struct Case {
        std::string path;
        bool regular;
    } cases[] = {
        {file, true},
        {empty, true},
        {fileLink, true},
        {unreadable, runsAsRoot},
        {pipe, false},
        {pipeLink, false},
        {dangling, false},
        {folder.Path(), false},
        {folder.Join("missing"), false},
        {"/dev/zero", false},
        {"/dev/null", false},
        {"/dev/tty", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Platform::IsReadableRegularFile(c.path.c_str()), c.regular) << c.path;
        std::FILE* opened = Platform::OpenFile(c.path.c_str(), "rb");
        EXPECT_EQ(opened != nullptr, c.regular) << c.path;
        if (opened)
            std::fclose(opened);
    }
    EXPECT_FALSE(Platform::IsReadableRegularFile(nullptr));

    // Nothing waited on the pipe: a writer still finds no reader there.
    int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    // With O_NONBLOCK, opening a pipe for writing fails at once when no reader has it open. A read
    // descriptor left behind by the loop above would make this open succeed.
    EXPECT_LT(writer, 0);
    if (writer >= 0)
        close(writer);

    // Files the calling code writes still open as asked.
    std::FILE* written = Platform::OpenFile(folder.Join("new.txt").c_str(), "wb");
    ASSERT_NE(written, nullptr);
    std::fclose(written);
}

TEST(PlatformFileTest, APathIsInsideAFolderOnlyWhereItsResolvedFolderLiesBelowIt)
{
    test::TempFolder folder;
    test::TempFolder outside;
    ASSERT_EQ(mkdir(folder.Join("Images").c_str(), 0700), 0);
    // Away sits inside the folder but leads out of it, while Here leads back to Images. Comparing
    // the path text would accept both; following the links accepts just the second.
    ASSERT_EQ(symlink(outside.Path().c_str(), folder.Join("Away").c_str()), 0);
    ASSERT_EQ(symlink(folder.Join("Images").c_str(), folder.Join("Here").c_str()), 0);
    // A folder whose name begins like the gathering folder's is not inside it.
    const std::string sibling = folder.Path() + "-other";
    ASSERT_EQ(mkdir(sibling.c_str(), 0700), 0);

    struct Case {
        std::string path;
        bool inside;
    } cases[] = {
        {folder.Join("Images/picture.png"), true},
        {folder.Join("picture.png"), true},
        {folder.Join("Here/picture.png"), true},
        {folder.Join("Images/../Images/picture.png"), true},
        {folder.Join("Away/picture.png"), false},
        {folder.Join("Images/../../picture.png"), false},
        {folder.Join("Missing/picture.png"), false},
        {sibling + "/picture.png", false},
        {"", false},
    };
    // No picture.png is ever created: the file may be absent, but its folder must exist.
    // "Images/../../picture.png" climbs to the parent of the gathering folder and is outside, and
    // "Missing/picture.png" has no folder to resolve, so it is refused.
    for (const Case& c : cases)
        EXPECT_EQ(Platform::IsInsideFolder(c.path.c_str(), folder.Path().c_str()), c.inside) << c.path;
    EXPECT_FALSE(Platform::IsInsideFolder(folder.Join("picture.png").c_str(), nullptr));
    // The sibling stands next to the temporary folder, not in it, so it is removed by hand. It is
    // still empty, as rmdir requires.
    rmdir(sibling.c_str());
}

// A save's temporary file: what stands at its path is replaced, never written through.
TEST(PlatformFileTest, AFreshFileReplacesWhatStandsAtItsPathWithoutFollowingLinks)
{
    test::TempFolder folder;
    const std::string victim = folder.Join("victim.txt");
    test::WriteFile(victim, "keep me");
    const std::string planted = folder.Join("doc.tmp");
    ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
    const std::string stale = folder.Join("stale.tmp");
    test::WriteFile(stale, "left over from a crash");

    // The three paths cover a link to another file, an ordinary leftover, and nothing at all; the
    // outcome must be the same new regular file.
    for (const std::string& path : {planted, stale, folder.Join("new.tmp")}) {
        std::FILE* file = Platform::CreateFreshFile(path.c_str(), "w+b");
        ASSERT_NE(file, nullptr) << path;
        EXPECT_EQ(std::fputs("new", file), 1);
        // C requires a repositioning call between writing and reading on the same stream; this one
        // also goes back to the start.
        std::rewind(file);
        char back[4] = {};
        EXPECT_EQ(std::fread(back, 1, 3, file), 3u) << "opened for reading too";
        std::fclose(file);
        struct stat info;
        // lstat looks at the entry itself. stat would follow a link left at the path and report
        // the victim as a regular file, hiding the mistake.
        ASSERT_EQ(lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode)) << path;
        EXPECT_EQ(test::ReadFile(path), "new");
    }
    // Had the planted link been followed, the victim would now hold "new".
    EXPECT_EQ(test::ReadFile(victim), "keep me");
    EXPECT_EQ(Platform::CreateFreshFile(folder.Path().c_str(), "wb"), nullptr) << "a folder stays";
    EXPECT_EQ(Platform::CreateFreshFile(folder.Join("x").c_str(), "rb"), nullptr) << "writing only";
}
