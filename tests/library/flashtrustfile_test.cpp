/*
 * Runs WriteFlashTrustFileIn on temporary folders and compares the resulting file byte by byte.
 * The fixture creates just the upper two folder levels, so the service has to add the rest, and
 * Prepare puts an earlier file in place for the update cases. The expected line is the service's
 * own GUI folder.
 */
#include "tests/library/recording_service.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// A file has to begin with these three bytes for its lines to be kept; the "no mark" case below
// loses its old lines.
const std::string kMark = "\xEF\xBB\xBF";

class TrustFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folders below this one are left out on purpose, since creating them is part of what
        // is tested.
        std::filesystem::create_directories(fBase.Join("Macromedia/Flash Player"));
        fPath = fBase.Join("Macromedia/Flash Player/#Security/FlashPlayerTrust/VelmoTrust.cfg");
        fLine = fService.GetGuiFolder().c_str();
    }
    void Write() { fService.WriteFlashTrustFileIn(fBase.Path().c_str()); }
    void Prepare(const std::string& content)
    {
        std::filesystem::create_directories(std::filesystem::path(fPath).parent_path());
        test::WriteFile(fPath, content);
    }

    test::TempFolder fBase;
    test::LaterOpsRecorder fService;
    std::string fPath;
    std::string fLine;
};

TEST_F(TrustFile, FirstStartWritesTheMarkAndThePageFolderWithTextModeLineEnds)
{
    Write();
    // A "\r\n" written in a text mode that turns "\n" into "\r\n" comes out as "\r\r\n".
    EXPECT_EQ(test::ReadFile(fPath), kMark + fLine + "\r\r\n");
    Write(); // each start adds the folder once
    EXPECT_EQ(test::ReadFile(fPath), kMark + fLine + "\r\r\n");
}

TEST_F(TrustFile, UpdatesAnExistingFileByItsMarkAndItsLines)
{
    std::string upper = fLine;
    // The cast matters because toupper is undefined for negative values, which a plain char above
    // 127 may have.
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    // The first three files list the folder already and stay as they are, the fourth gains a line
    // after the other folder, and the last three end up as a new file.
    const Case cases[] = {
        { "listed in other letter case", kMark + upper + "\r\r\n", kMark + upper + "\r\r\n" },
        { "listed after another folder", kMark + "/other\r\r\n" + fLine + "\r\r\n",
          kMark + "/other\r\r\n" + fLine + "\r\r\n" },
        { "listed with a plain line end", kMark + fLine + "\n", kMark + fLine + "\n" },
        { "another folder listed", kMark + "/other\r\r\n", kMark + "/other\r\r\n" + fLine + "\r\r\n" },
        { "the mark alone", kMark, kMark + fLine + "\r\r\n" },
        { "no mark", "/other\r\n" + fLine + "\r\n", kMark + fLine + "\r\r\n" },
        { "empty", "", kMark + fLine + "\r\r\n" },
    };
    for (const Case& c : cases) {
        Prepare(c.before);
        Write();
        EXPECT_EQ(test::ReadFile(fPath), c.after) << c.what;
    }
}

TEST_F(TrustFile, CreatesOnlyTheLastTwoFolderLevelsAndLeavesAFolderInTheFilesPlaceAlone)
{
    test::TempFolder bare;
    fService.WriteFlashTrustFileIn(bare.Path().c_str());
    EXPECT_FALSE(std::filesystem::exists(bare.Join("Macromedia")));

    // With a folder in the file's place there is nothing to open for writing, and the folder has
    // to survive the attempt.
    std::filesystem::create_directories(fPath);
    Write();
    EXPECT_TRUE(std::filesystem::is_directory(fPath));
    // No result to compare for an empty or null base; the calls just have to return.
    fService.WriteFlashTrustFileIn("");
    fService.WriteFlashTrustFileIn(nullptr);
}

} // namespace
