// The file dialogs build their request and answer the handler with a record holding "path".
#include "framework/core/application/filedialog.h"

#include "framework/core/application/qv_handler.h"
#include "framework/core/records/qv_message.h"
#include "platform/windows/platform_filedialog.h"

#include <gtest/gtest.h>
#include "tests/support/test_files.h"

#include <string>
#include <vector>

namespace {

// The scripted dialog: remembers the request and answers what the test says.
Platform::FileDialogRequest gRequest;
// Counts how often a dialog was presented, which tells a cancelled dialog from one that was never
// shown.
int gShown = 0;
std::string gAnswer;
bool gChosen = false;

// Fills in the path even when it returns false, so the cancelling tests show that the return value
// decides and not an empty path.
bool Scripted(const Platform::FileDialogRequest& request, std::string* path)
{
    gRequest = request;
    ++gShown;
    *path = gAnswer;
    return gChosen;
}

class AnswerRecorder : public QV_Handler {
public:
    void DispatchMessage(QV_Message* message) override
    {
        const char* path = "";
        // Without a "path" entry the text stays empty, so a malformed answer shows up as a code
        // followed by nothing.
        message->GetString("path", path);
        fAnswers.push_back(std::to_string(message->fWhat) + " " + path);
        // The number of entries is kept as well, so that a test can prove the record holds "path"
        // and nothing else.
        fNames.push_back(message->CountNames());
    }
    std::vector<std::string> fAnswers;
    std::vector<int> fNames;
};

class FileDialogs : public ::testing::Test {
protected:
    // The scripted answer is not reset here, so each test has to call Script before it shows a
    // dialog.
    void SetUp() override
    {
        gShown = 0;
        gRequest = Platform::FileDialogRequest();
        // The open dialog passes on only a file that exists, so the one it is meant to accept is
        // created first.
        test::WriteFile(fFolder.Join("take.wav"), "RIFF");
        Platform::SetFileDialogPresenter(Scripted);
    }
    void TearDown() override { Platform::SetFileDialogPresenter(nullptr); }

    void Script(const std::string& answer, bool chosen)
    {
        gAnswer = answer;
        gChosen = chosen;
    }

    // Turns the filters into plain pairs, which can be compared with == and printed by the test
    // library.
    std::vector<std::pair<std::string, std::string>> Filters() const
    {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const Platform::FileFilter& filter : gRequest.filters)
            pairs.emplace_back(filter.name, filter.pattern);
        return pairs;
    }

    test::TempFolder fFolder;
    AnswerRecorder fHandler;
    // The handler's address serves as an owner that is only compared, never used as a window.
    QV_Wnd* fOwner = reinterpret_cast<QV_Wnd*>(&fHandler);
};

using Pairs = std::vector<std::pair<std::string, std::string>>;

} // namespace

TEST_F(FileDialogs, TheOpenDialogAnswersWithItsCodeAndThePathBeforeItReturns)
{
    Script(fFolder.Join("take.wav"), true);
    ShowOpenFileDialog("Open", &fHandler, fOwner, -454, "Sounds", "*.wav;*.aif");
    // Checked straight after the call with no event loop in between, so the answer must have been
    // dispatched directly.
    EXPECT_EQ(fHandler.fAnswers, (std::vector<std::string> { "-454 " + fFolder.Join("take.wav") }));
    EXPECT_EQ(fHandler.fNames, (std::vector<int> { 1 }));
    EXPECT_EQ(gRequest.kind, Platform::FILE_DIALOG_OPEN);
    EXPECT_EQ(gRequest.title, "Open");
    EXPECT_EQ(gRequest.owner, static_cast<void*>(fOwner));
    EXPECT_EQ(Filters(), (Pairs { { "Sounds", "*.wav;*.aif" } }));
    EXPECT_TRUE(gRequest.fileMustExist);
    EXPECT_TRUE(gRequest.initialFolder.empty());
}

TEST_F(FileDialogs, OpenFiltersDefaultToAllFilesAndTheNameMayCarryFurtherPairs)
{
    struct Case {
        const char* name;
        const char* pattern;
        Pairs filters;
    };
    // In the last case the name is split at each "!" into alternating names and patterns: "Images"
    // takes "*.png;*.jpg", and the final name "Sounds" takes the separate pattern argument
    // "*.wav".
    const Case cases[] = {
        { nullptr, nullptr, { { "All Files", "*.*" } } },
        { "Images", nullptr, { { "Images", "*.*" } } },
        { nullptr, "*.png", { { "All Files", "*.png" } } },
        { "Images!*.png;*.jpg!Sounds", "*.wav", { { "Images", "*.png;*.jpg" }, { "Sounds", "*.wav" } } },
    };
    // Nothing is chosen, because only the request matters here.
    Script("", false);
    for (const Case& c : cases) {
        ShowOpenFileDialog("Open", &fHandler, nullptr, 1, c.name, c.pattern);
        EXPECT_EQ(Filters(), c.filters);
    }
}

TEST_F(FileDialogs, CancellingOrAnsweringAMissingFileSendsNothing)
{
    Script(fFolder.Join("take.wav"), false);
    ShowOpenFileDialog("Open", &fHandler, nullptr, 7, nullptr, nullptr);
    // Chosen but never created, so it is the missing file and not a cancel that keeps the handler
    // silent.
    Script(fFolder.Join("gone.wav"), true);
    ShowOpenFileDialog("Open", &fHandler, nullptr, 7, nullptr, nullptr);
    Script(fFolder.Join("new.wav"), false);
    ShowSaveFileDialog("Save", &fHandler, nullptr, 8, nullptr, nullptr);
    Script(fFolder.Path(), false);
    ShowFolderDialog(nullptr, "Folder", &fHandler);
    // All four dialogs did appear, so the empty answer list is not due to a dialog being skipped.
    EXPECT_EQ(gShown, 4);
    EXPECT_TRUE(fHandler.fAnswers.empty());
}

TEST_F(FileDialogs, TheSaveDialogProposesTheNameWithItsExtensionAndAsksBeforeReplacing)
{
    struct Case {
        const char* suggested;
        const char* folder;
        const char* proposed;
        const char* extension;
        const char* initialFolder;
    };
    // The extension is what follows the last dot: "take.2.velm" gives "velm", and "Scene" gives
    // none. A null name becomes "Untitled" and a null folder an empty one.
    const Case cases[] = {
        { "Untitled.wav", "/home/me/sounds", "Untitled.wav", "wav", "/home/me/sounds" },
        { nullptr, nullptr, "Untitled", "", "" },
        { "Scene", nullptr, "Scene", "", "" },
        { "take.2.velm", nullptr, "take.2.velm", "velm", "" },
    };
    // This file does not exist, yet each case is answered: unlike opening, saving accepts a new
    // name.
    Script(fFolder.Join("new.wav"), true);
    for (const Case& c : cases) {
        ShowSaveFileDialog("Save As", &fHandler, fOwner, -1006, c.suggested, c.folder);
        EXPECT_EQ(gRequest.kind, Platform::FILE_DIALOG_SAVE);
        EXPECT_EQ(gRequest.fileName, c.proposed);
        EXPECT_EQ(gRequest.defaultExtension, c.extension);
        EXPECT_EQ(gRequest.initialFolder, c.initialFolder);
        EXPECT_EQ(Filters(), (Pairs { { "All Files", "*.*" } }));
        EXPECT_TRUE(gRequest.confirmOverwrite);
        EXPECT_FALSE(gRequest.fileMustExist);
    }
    EXPECT_EQ(fHandler.fAnswers.size(), 4u);
    EXPECT_EQ(fHandler.fAnswers[0], "-1006 " + fFolder.Join("new.wav"));
}

TEST_F(FileDialogs, TheFolderDialogAnswersWith5405AndTheFolder)
{
    Script(fFolder.Path(), true);
    // The folder dialog takes no code from the caller; its answer carries 5405.
    ShowFolderDialog(fOwner, "Select Export Folder", &fHandler);
    EXPECT_EQ(gRequest.kind, Platform::FILE_DIALOG_FOLDER);
    EXPECT_EQ(gRequest.title, "Select Export Folder");
    EXPECT_EQ(gRequest.owner, static_cast<void*>(fOwner));
    EXPECT_EQ(fHandler.fAnswers, (std::vector<std::string> { "5405 " + fFolder.Path() }));
}

TEST_F(FileDialogs, WithoutAHandlerTheChoiceGoesNowhere)
{
    Script(fFolder.Join("take.wav"), true);
    ShowOpenFileDialog("Open", nullptr, nullptr, 1, nullptr, nullptr);
    // The dialog is still presented once; only the answer is left out when there is no handler to
    // receive it.
    EXPECT_EQ(gShown, 1);
}
