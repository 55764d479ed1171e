// The dialog entry checks what the presenter answers.
#include "platform/windows/platform_filedialog.h"

#include <gtest/gtest.h>
#include "tests/support/test_files.h"

#include <string>

namespace {

// The presenter receives only the request and the path, so the scripted answer reaches it through
// these globals. Run sets both before each dialog.
std::string gAnswer;
bool gChosen = false;

// The path is written even when the answer is "not chosen", which lets the test prove that the
// entry ignores it then.
bool Scripted(const Platform::FileDialogRequest&, std::string* path)
{
    *path = gAnswer;
    return gChosen;
}

class FileDialogEntry : public ::testing::Test {
protected:
    void SetUp() override { Platform::SetFileDialogPresenter(Scripted); }
    // The presenter is process-wide; clearing it gives FileDialogWithoutPresenter the state it
    // needs.
    void TearDown() override { Platform::SetFileDialogPresenter(nullptr); }

    bool Run(Platform::FileDialogKind kind, bool mustExist, const std::string& answer, bool chosen, std::string* path)
    {
        Platform::FileDialogRequest request;
        request.kind = kind;
        request.fileMustExist = mustExist;
        gAnswer = answer;
        gChosen = chosen;
        return Platform::RunFileDialog(request, path);
    }

    test::TempFolder fFolder;
};

} // namespace

TEST_F(FileDialogEntry, AnswersThatBreakTheRequestCountAsCancelled)
{
    // Only song.wav is created, so missing.wav and new.wav name files that do not exist.
    test::WriteFile(fFolder.Join("song.wav"), "RIFF");
    struct Case {
        Platform::FileDialogKind kind;
        bool mustExist;
        std::string answer;
        bool chosen;
        bool accepted;
    };
    // Opening needs an existing file, so a missing name, a folder and an empty answer are all
    // refused. Saving accepts a new name, and a folder dialog accepts a folder but not a file.
    const Case cases[] = {
        { Platform::FILE_DIALOG_OPEN, true, fFolder.Join("song.wav"), true, true },
        { Platform::FILE_DIALOG_OPEN, true, fFolder.Join("song.wav"), false, false },
        { Platform::FILE_DIALOG_OPEN, true, fFolder.Join("missing.wav"), true, false },
        { Platform::FILE_DIALOG_OPEN, true, fFolder.Path(), true, false },
        { Platform::FILE_DIALOG_OPEN, true, "", true, false },
        { Platform::FILE_DIALOG_SAVE, false, fFolder.Join("new.wav"), true, true },
        { Platform::FILE_DIALOG_FOLDER, false, fFolder.Path(), true, true },
        { Platform::FILE_DIALOG_FOLDER, false, fFolder.Join("song.wav"), true, false },
    };
    for (const Case& c : cases) {
        std::string path = "untouched";
        EXPECT_EQ(Run(c.kind, c.mustExist, c.answer, c.chosen, &path), c.accepted) << c.kind << " " << c.answer;
        // A refused answer must leave the caller's string as it was, not clear it or store the
        // rejected path.
        EXPECT_EQ(path, c.accepted ? c.answer : "untouched");
    }
}

TEST(FileDialogWithoutPresenter, IsCancelled)
{
    Platform::FileDialogRequest request;
    std::string path;
    EXPECT_FALSE(Platform::RunFileDialog(request, &path));
    EXPECT_TRUE(path.empty());
}
