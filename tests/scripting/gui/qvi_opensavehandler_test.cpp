// OpenFile and SaveFile: the dialogs they ask for, and the path they answer.
#include "scripting/gui/qvi_opensavehandler.h"

#include "framework/core/records/qv_message.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/shellstate.h"
#include "platform/windows/platform_filedialog.h"
#include "tests/framework/gui/windowtestsupport.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The requests seen and the answers to give, one per request; an empty answer cancels.
struct Script {
    // Copies of the requests in the order they came. Their count before a new one is added is also
    // the index of its answer.
    std::vector<Platform::FileDialogRequest> requests;
    std::vector<std::string> answers;
};

// One record shared by the presenter function and the tests. It is static and keeps its contents
// from test to test, so SetUp replaces it.
Script& Presented()
{
    static Script script;
    return script;
}

// Stands in for the platform's file dialog: it records the request and gives the prepared answer
// of the same number.
bool Answer(const Platform::FileDialogRequest& request, std::string* path)
{
    Script& script = Presented();
    // Taken before the request is added, so the first request gets answers[0].
    const size_t index = script.requests.size();
    script.requests.push_back(request);
    // A request beyond the prepared answers counts as cancelled, and on a cancel the path is left
    // untouched.
    if (index >= script.answers.size() || script.answers[index].empty())
        return false;
    *path = script.answers[index];
    return true;
}

class FileChoices : public windowtest::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        Presented() = Script();
        // From here on each request goes to Answer, so no real dialog opens and waits for a user.
        Platform::SetFileDialogPresenter(Answer);
        MainWindow = MakeWindow();
        test::WriteFile(fFolder.Join("scene.txt"), "scene");
    }
    void TearDown() override
    {
        Platform::SetFileDialogPresenter(nullptr);
        MainWindow = nullptr;
        WindowTest::TearDown();
    }

    test::TempFolder fFolder { "opensave" };
};

TEST_F(FileChoices, OpenFileShowsTheOpenDialogOfAllFilesAndAnswersThePath)
{
    const std::string chosen = fFolder.Join("scene.txt");
    Presented().answers = { chosen };
    EXPECT_STREQ(OpenFile("Choose a Scene").Buffer(), chosen.c_str());
    ASSERT_EQ(Presented().requests.size(), 1u);
    const Platform::FileDialogRequest& request = Presented().requests[0];
    EXPECT_EQ(request.kind, Platform::FILE_DIALOG_OPEN);
    EXPECT_EQ(request.title, "Choose a Scene");
    // The request carries its owner as an untyped pointer, so the main window is cast to match it.
    EXPECT_EQ(request.owner, static_cast<void*>(MainWindow));
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].name, "All Files");
    EXPECT_EQ(request.filters[0].pattern, "*.*");
}

TEST_F(FileChoices, SaveFileShowsTheSaveDialogProposingUntitled)
{
    // Unlike scene.txt, this file is not created: a path to save to need not exist yet.
    const std::string chosen = fFolder.Join("new.txt");
    Presented().answers = { chosen };
    EXPECT_STREQ(SaveFile("Save the Scene").Buffer(), chosen.c_str());
    ASSERT_EQ(Presented().requests.size(), 1u);
    const Platform::FileDialogRequest& request = Presented().requests[0];
    EXPECT_EQ(request.kind, Platform::FILE_DIALOG_SAVE);
    EXPECT_EQ(request.title, "Save the Scene");
    EXPECT_EQ(request.owner, static_cast<void*>(MainWindow));
    EXPECT_EQ(request.fileName, "Untitled");
}

TEST_F(FileChoices, ACancelledDialogAnswersTheEmptyTextNotAnEarlierPath)
{
    const std::string chosen = fFolder.Join("scene.txt");
    // A chosen path comes right before each cancel, so a path kept over from the call before would
    // show up in place of the empty text.
    Presented().answers = { chosen, "", chosen, "" };
    EXPECT_STREQ(OpenFile("First").Buffer(), chosen.c_str());
    EXPECT_STREQ(OpenFile("Cancelled").Buffer(), "");
    EXPECT_STREQ(SaveFile("First").Buffer(), chosen.c_str());
    EXPECT_STREQ(SaveFile("Cancelled").Buffer(), "");
}

// Both messages carry a "path" entry, so only the message code can decide whether the handler
// takes it.
TEST_F(FileChoices, TheHandlerTakesOnlyTheChosenPathMessage)
{
    QVi_OpenSaveHandler handler;
    QV_Message other(5);
    other.Set("path", "/elsewhere");
    handler.HandleMessage(&other);
    EXPECT_TRUE(handler.fPath.IsEmpty());
    QV_Message chosen(QVi_OpenSaveHandler::kPathChosen);
    chosen.Set("path", "/chosen");
    handler.HandleMessage(&chosen);
    EXPECT_STREQ(handler.fPath.Buffer(), "/chosen");
}

} // namespace
