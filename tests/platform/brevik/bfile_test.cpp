/*
 * Checks opening, reading and writing files, plain and gzip compressed, and where paths of type
 * zero lead. The helpers open a file, read it to its end in small pieces and delete it, so a test
 * can compare whole contents. Tests that create something work in a fresh folder under /tmp, which
 * the fixture deletes with all its contents.
 */
#include "platform/brevik/bfile.h"
#include "platform/brevik/bpath.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

std::string ReadAll(BFile* file)
{
    std::string bytes;
    char buffer[7]; // small, so the reads take several rounds
    std::size_t got;
    while ((got = file->Read(buffer, sizeof buffer)) > 0)
        bytes.append(buffer, got);
    return bytes;
}

std::string ReadWhole(const std::string& path, int flags)
{
    BFile* file = BFile::OpenFile(path.c_str(), BFile::msRead, flags);
    // A text that no test file holds, so a failed open can't pass for an empty file.
    if (!file)
        return "(no file)";
    std::string bytes = ReadAll(file);
    delete file;
    return bytes;
}

class ScratchFolder : public testing::Test {
protected:
    void SetUp() override
    {
        // An array rather than a pointer to a literal, because mkdtemp writes the chosen name over
        // the X characters.
        char pattern[] = "/tmp/brevik_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + fFolder + "'").c_str()); }
    std::string fFolder;
};

const std::string kModels = std::string(VELMO_TEST_DATA) + "/models/";

} // namespace

TEST(BFile, ReadsAPlainAndAGzipCompressedFileAlike)
{
    std::string plain = ReadWhole(kModels + "cube.obj", BFile::msUseCompression);
    EXPECT_EQ(plain.compare(0, 13, "# A unit cube"), 0);
    EXPECT_EQ(ReadWhole(kModels + "cube.obj.gz", BFile::msUseCompression), plain);
    EXPECT_EQ(ReadWhole(kModels + "cube.obj", BFile::msPlain), plain);
    // Without the compression flag the packed bytes come back unexpanded.
    EXPECT_NE(ReadWhole(kModels + "cube.obj.gz", BFile::msPlain), plain); // read as it lies
}

TEST(BFile, ReadsLinesAndCloses)
{
    BFile* file = BFile::OpenFile((kModels + "cube.obj.gz").c_str(), 1, BFile::msUseCompression);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->IsOpen());
    char line[64];
    ASSERT_TRUE(file->ReadLine(line, sizeof line));
    EXPECT_STREQ(line, "# A unit cube.\n");
    ASSERT_TRUE(file->ReadLine(line, sizeof line));
    EXPECT_STREQ(line, "v 0 0 0\n");
    file->Close();
    EXPECT_FALSE(file->IsOpen());
    // Reading after Close must fail quietly; the object itself lives until the delete.
    EXPECT_FALSE(file->ReadLine(line, sizeof line));
    delete file;
}

TEST_F(ScratchFolder, AFolderAPipeOrAMissingFileGivesNoFile)
{
    std::string pipe = fFolder + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Opening a pipe for reading would normally wait for a writer, and /dev/zero has no end, so
    // either could hang a caller that expects an ordinary file.
    const std::string paths[] = {fFolder, fFolder + "/missing.obj", pipe, "/dev/zero", ""};
    for (const std::string& path : paths) {
        EXPECT_EQ(BFile::OpenFile(path.c_str(), BFile::msRead, BFile::msUseCompression), nullptr) << path;
        EXPECT_EQ(BFile::OpenFile(path.c_str(), BFile::msRead, BFile::msPlain), nullptr) << path;
    }
    // Opening a pipe for writing can block as well, until a reader appears.
    EXPECT_EQ(BFile::OpenFile(pipe.c_str(), BFile::msWrite, BFile::msPlain), nullptr);
    EXPECT_EQ(BFile::OpenFile(nullptr, BFile::msRead, 0), nullptr);
    // The file exists, so it is the unknown mode 9 that is refused.
    EXPECT_EQ(BFile::OpenFile((kModels + "cube.obj").c_str(), 9, 0), nullptr);
}

TEST_F(ScratchFolder, WritesAppendsAndMakesTheMissingFolders)
{
    // Neither a nor b exists yet; opening for writing has to create both.
    std::string path = fFolder + "/a/b/log.txt";
    BFile* file = BFile::OpenFile(path.c_str(), BFile::msWrite, BFile::msPlain);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Write("first\n", 6), 6u);
    // Each file object is deleted before the path is opened again, so that the next open finds all
    // the bytes written.
    delete file;
    file = BFile::OpenFile(path.c_str(), BFile::msAppend, BFile::msPlain);
    ASSERT_NE(file, nullptr);
    file->Write("second\n", 7);
    delete file;
    EXPECT_EQ(ReadWhole(path, BFile::msPlain), "first\nsecond\n");
    // Opening for writing replaces the old content: the two lines are gone, and only the packed
    // text is read back.
    file = BFile::OpenFile(path.c_str(), BFile::msWrite, BFile::msUseCompression);
    ASSERT_NE(file, nullptr);
    file->Write("packed", 6);
    delete file;
    EXPECT_EQ(ReadWhole(path, BFile::msUseCompression), "packed");
    EXPECT_NE(ReadWhole(path, BFile::msPlain), "packed");
}

TEST_F(ScratchFolder, PathTypeZeroIsTheUsersCacheFolder)
{
    const char* oldCache = std::getenv("XDG_CACHE_HOME");
    // Copied into a string, since a later setenv may invalidate the pointer getenv returned.
    std::string savedCache = oldCache ? oldCache : "";
    const char* oldHome = std::getenv("HOME");
    std::string savedHome = oldHome ? oldHome : "";

    setenv("XDG_CACHE_HOME", (fFolder + "/cache").c_str(), 1);
    BGorvePath log("debugShaderPreview.log", 0);
    EXPECT_STREQ(log.GetFullPath().c_str(), (fFolder + "/cache/vantor/debugShaderPreview.log").c_str());
    BFile* file = BFile::OpenFile(log.GetFullPath().c_str(), BFile::msWrite, 0);
    ASSERT_NE(file, nullptr);
    delete file;
    struct stat status;
    ASSERT_EQ(stat((fFolder + "/cache/vantor").c_str(), &status), 0);
    // The new folder is open to its owner only.
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    setenv("XDG_CACHE_HOME", "relative/cache", 1); // not absolute: ignored
    setenv("HOME", fFolder.c_str(), 1);
    EXPECT_STREQ(BGorvePath("x.log", 0).GetFullPath().c_str(), (fFolder + "/.cache/vantor/x.log").c_str());
    unsetenv("XDG_CACHE_HOME");
    EXPECT_STREQ(BGorvePath("x.log", 0).GetFullPath().c_str(), (fFolder + "/.cache/vantor/x.log").c_str());

    // The environment belongs to the whole process, so later tests would see the scratch folder if
    // it weren't put back. XDG_CACHE_HOME needs restoring only if it was set before, as it is
    // unset at this point.
    setenv("HOME", savedHome.c_str(), 1);
    if (oldCache)
        setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
}
