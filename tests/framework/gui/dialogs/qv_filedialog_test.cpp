// The open, save and folder dialog, run through the platform's request on a small folder tree:
// what it lists, how it moves between folders, what it answers and what it refuses.
#include "tests/framework/gui/dialogs/dialogtestsupport.h"
#include "tests/framework/gui/dialogs/opendialog.h"

#include "framework/core/application/alert.h"
#include "framework/core/application/filedialog.h"
#include "framework/gui/dialogs/qv_filedialog.h"
#include "framework/gui/widgets/buttons/qv_shortbutton.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/gui/widgets/lists/qv_textlist.h"
#include "platform/windows/platform_filedialog.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace dialogtest;
namespace fs = std::filesystem;

namespace {

// The literal is split after \xAF because a hex escape takes every hex digit that follows, and the
// "c" of "code" would be read as part of it. The bytes are UTF-8, and the first one, 0xC3, sorts
// after every ASCII letter, which is why this name comes last in the expected lists.
const char kUnicodeName[] = "\xC3\x9Cn\xC3\xAF" "code \xE2\x9C\x93.png";

// The dialog in any open window; null when none is open.
QV_FileDialog* OpenFileDialog()
{
    return OpenDialogOf<QV_FileDialog>();
}

// Answers scripted for the replace question, first to last; records the messages asked.
std::vector<int>& AlertAnswers()
{
    // A function-local static, handed out by reference: the tests fill the same list that
    // ScriptedAlert, a free function without access to the fixture, takes its answers from. It
    // outlives each test, so SetUp clears it.
    static std::vector<int> answers;
    return answers;
}
std::vector<std::string>& AlertsAsked()
{
    static std::vector<std::string> asked;
    return asked;
}
// Records the message before it picks an answer, so a question nobody scripted still shows up in
// AlertsAsked. Each call uses up one answer from the front of the list.
int ScriptedAlert(const AlertRecord& alert, QV_Wnd*)
{
    AlertsAsked().push_back(alert.message.Buffer());
    // With the script used up the answer is 1, which for the replace question leaves the dialog
    // open; 0 lets the save go through.
    if (AlertAnswers().empty())
        return 1;
    const int answer = AlertAnswers().front();
    AlertAnswers().erase(AlertAnswers().begin());
    return answer;
}

// Answers without looking at the request and writes through the path unchecked, so a caller must
// pass a string.
bool ScriptedPresenter(const Platform::FileDialogRequest&, std::string* path)
{
    *path = "/scripted/answer.png";
    return true;
}

void Touch(const fs::path& path)
{
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the next line runs. The parent folder must exist already; a failed open is not reported.
    std::ofstream(path) << "x";
}

} // namespace

// Each test queues a script with WhenShown and then calls a function that blocks until the dialog
// ends. The script therefore runs inside that call and may write to the test's locals by
// reference, and the expectations after the call see what it left there. The current folder, the
// alert handler and the presenter belong to the whole process, so TearDown puts them back or
// clears them.
class FileDialogs : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The seed and the test's name go into the folder name, so two tests never work in the
        // same tree under one seed.
        fRoot = fs::temp_directory_path() / ("velmo_filedialog_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same name may have left; a folder that is not
        // there is no error. The folders come next because Touch does not create them.
        fs::remove_all(fRoot);
        fs::create_directories(fRoot / "Alpha");
        fs::create_directories(fRoot / "beta");
        fs::create_directories(fRoot / ".hidden");
        // "a.png" and "A.PNG" differ only in case. The expected lists hold both, so the temporary
        // folder has to be on a file system that tells case apart.
        for (const char* name : { "a.png", "A.PNG", "b.jpg", "c.txt", kUnicodeName, ".secret.png" })
            Touch(fRoot / name);
        Touch(fRoot / "Alpha" / "inner.png");
        Touch(fRoot / "Alpha" / "notes.txt");
        fRootText = fRoot.string();
        // Read before the change below, because TearDown must leave the tree before it can delete
        // it.
        fOldFolder = fs::current_path();
        // Open and folder dialogs start in the current folder.
        fs::current_path(fRoot);
        // Makes the dialog the presenter behind the platform's request. A test that sets another
        // presenter later replaces it, and TearDown sets none.
        InstallFileDialog();
        AlertAnswers().clear();
        AlertsAsked().clear();
        SetAlertHandler(ScriptedAlert);
        fKeeper.fOnMessage = [this](QV_Message& message) {
            QV_String path;
            fPaths.push_back(message.GetStringCopy("path", path) ? path.Buffer() : "<none>");
        };
    }
    void TearDown() override
    {
        SetAlertHandler(nullptr);
        Platform::SetFileDialogPresenter(nullptr);
        // The process must not stay in a folder that is about to be removed.
        fs::current_path(fOldFolder);
        std::error_code ignored;
        // One test takes all permissions from "locked", and without them remove_all could not list
        // it. In the other tests the folder does not exist, and the error code takes that failure
        // without throwing.
        fs::permissions(fRoot / "locked", fs::perms::owner_all, ignored);
        fs::remove_all(fRoot, ignored);
        DialogTest::TearDown();
    }

    // Runs the script inside the dialog's loop, once the dialog is showing.
    void WhenShown(std::function<void(QV_FileDialog&, QV_Wnd*)> script)
    {
        // The script is copied into the posted call because the parameter is gone by the time the
        // call runs. What the script itself captured by reference must live until the dialog
        // returns.
        PostCall(fWindow, [this, script] {
            QV_FileDialog* dialog = OpenFileDialog();
            // A failed ASSERT leaves only this lambda, which is enough to keep the null dialog
            // from being used below.
            ASSERT_NE(dialog, nullptr);
            // Read before the script runs, so the last line need not touch the dialog after a
            // script that cancels it.
            QV_Wnd* window = dialog->Window();
            script(*dialog, window);
            PostLateSafetyEnd(window, 4);
        });
    }
    // Queues a double click on a line of the list.
    static void InjectDoubleClick(QV_Wnd* window, QV_TextList* list, int32_t index)
    {
        // Aims at the vertical middle of the line, 10 pixels in from the list's left edge, and
        // turns the point into window coordinates. If a line starts at 32 and is 16 high, the
        // click lands at y 40 of the list.
        const QV_Point point = list->LocalToWindow(QV_Point(10, list->LineTop(index) + list->LineHeight() / 2));
        // Queues down, up, down, up at one point. Nothing is handled yet when this returns; a
        // caller that wants the result has to post a call behind it.
        for (int round = 0; round < 2; ++round) {
            for (Platform::NativeEventKind kind : { Platform::NATIVE_MOUSE_DOWN, Platform::NATIVE_MOUSE_UP }) {
                Platform::NativeEvent event = Mouse(kind, point.x, point.y);
                // Names the dialog's window as the receiver, since the test's main window is open
                // as well.
                event.window = window->NativeId();
                Platform::InjectNativeEvent(event);
            }
        }
    }
    // Compares byte for byte, so "a.png" does not find "A.PNG"; the answer is -1 when the name is
    // absent. Callers use the index as a line of the list, which relies on the lines and Names()
    // running in the same order.
    static int32_t IndexOf(const QV_FileDialog& dialog, const std::string& name)
    {
        const std::vector<std::string>& names = dialog.Names();
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name)
                return static_cast<int32_t>(i);
        }
        return -1;
    }
    // Types a path into the folder field and presses Return.
    static void TypeFolderField(QV_FileDialog& dialog, QV_Wnd* window, const char* text)
    {
        dialog.fFolderField->SetValue(text);
        InjectKey(window, Platform::PLATFORM_KEY_RETURN);
    }
    // Plain text joining with no normalizing, because the dialog's answers are compared as
    // strings.
    std::string InRoot(const std::string& name) const { return fRootText + "/" + name; }

    fs::path fRoot;
    std::string fRootText;
    fs::path fOldFolder;
    clicktest::MessageKeeper fKeeper;
    // The path of every message received, in order, filled by the keeper's callback.
    std::vector<std::string> fPaths;
};

// The steps are chained through the queue: each piece of input is followed by a posted call that
// reads the result, and the last double click ends the dialog by answering a file.
TEST_F(FileDialogs, AnOpenDialogListsFoldersAndMatchingFilesEntersAndLeavesFoldersAndAnswersTheChosenFile)
{
    std::vector<std::string> atStart, inAlpha;
    std::string folderInAlpha, folderAfterUp, title;
    int32_t kind = 0;
    QV_Wnd* owner = nullptr;
    WhenShown([&](QV_FileDialog& dialog, QV_Wnd* window) {
        // Taken before any input is queued, so it holds the start folder's list.
        atStart = dialog.Names();
        kind = window->Kind();
        owner = window->Owner();
        title = dialog.fTitle.Buffer();
        EXPECT_STREQ(window->fLocationKeyName.Buffer(), "QV_FileDialog");
        InjectDoubleClick(window, dialog.fList, IndexOf(dialog, "Alpha"));
        // Queued behind the double click, so it runs when Alpha has been entered and before the
        // click on the up button below.
        PostCall(window, [&] {
            inAlpha = dialog.Names();
            folderInAlpha = dialog.Folder();
        });
        InjectClick(window, dialog.fUpButton);
        // The window is captured by value because it is a parameter of the enclosing script, which
        // has returned when this call runs. The dialog is a reference to an object that is still
        // open, so capturing it by reference holds.
        PostCall(window, [&, window] {
            folderAfterUp = dialog.Folder();
            // The name is looked up only now, when the list shows the root folder again.
            InjectDoubleClick(window, dialog.fList, IndexOf(dialog, kUnicodeName));
        });
    });
    ShowOpenFileDialog("Open Picture", &fKeeper, fWindow, 4242, "Pictures", "*.png;*.jpg");
    // In byte order 'A' (0x41) comes before 'a' (0x61), so "A.PNG" stands before "a.png". It
    // passes "*.png" because the patterns ignore case, while c.txt fits neither pattern.
    EXPECT_EQ(atStart, (std::vector<std::string> { "Alpha", "beta", "A.PNG", "a.png", "b.jpg", kUnicodeName }))
        << "folders first, then matching files in byte order, nothing hidden";
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(owner, fWindow);
    EXPECT_EQ(title, "Open Picture");
    EXPECT_EQ(folderInAlpha, InRoot("Alpha"));
    EXPECT_EQ(inAlpha, (std::vector<std::string> { "inner.png" }));
    EXPECT_EQ(folderAfterUp, fRootText);
    // Exactly one code also shows that entering and leaving Alpha sent the handler nothing.
    EXPECT_EQ(fKeeper.fWhats, (std::vector<int32_t> { 4242 })) << "the answer reaches the handler before returning";
    EXPECT_EQ(fPaths, (std::vector<std::string> { InRoot(kUnicodeName) }));
    EXPECT_EQ(Beeps(), 0);
}

TEST_F(FileDialogs, CancelAnswersNothingAndTheCallerGetsNoRecord)
{
    WhenShown([&](QV_FileDialog& dialog, QV_Wnd* window) {
        // A file is selected first, to show that Cancel ignores the selection.
        dialog.fList->SetSelItem(IndexOf(dialog, "b.jpg"), false);
        InjectClick(window, dialog.fCancelButton);
    });
    ShowOpenFileDialog("Open", &fKeeper, fWindow, 4242, nullptr, nullptr);
    EXPECT_TRUE(fKeeper.fWhats.empty());
    Drain();

    // The second half calls the platform's request directly, because the return value and the path
    // argument cannot be seen through ShowOpenFileDialog.
    Platform::FileDialogRequest request;
    request.kind = Platform::FILE_DIALOG_OPEN;
    request.owner = fWindow;
    WhenShown([&](QV_FileDialog& dialog, QV_Wnd*) { dialog.SendWhat(MSG_CANCEL); });
    // Any text other than an answer would do; it shows that a cancelled request leaves the
    // caller's string as it was.
    std::string path = "untouched";
    EXPECT_FALSE(Platform::RunFileDialog(request, &path));
    EXPECT_EQ(path, "untouched");
}

TEST_F(FileDialogs, AMissingFileTypedWhereOneMustExistIsRefusedWithABeepAndTheDialogStays)
{
    // Starts at -1 so that a script that never ran cannot pass for a beep count.
    int32_t beepsAfterMissing = -1;
    std::string folderAfterMissing;
    WhenShown([&](QV_FileDialog& dialog, QV_Wnd* window) {
        TypeFolderField(dialog, window, "missing.png");
        PostCall(window, [&, window] {
            // Read before the second path is typed, so it counts the beep of the missing name
            // alone.
            beepsAfterMissing = Beeps();
            folderAfterMissing = dialog.Folder();
            // A relative path is taken from the folder shown.
            TypeFolderField(dialog, window, "Alpha/inner.png");
        });
    });
    ShowOpenFileDialog("Open", &fKeeper, fWindow, 7, nullptr, nullptr);
    EXPECT_EQ(beepsAfterMissing, 1);
    EXPECT_EQ(folderAfterMissing, fRootText);
    // A single path means the refused name sent no message at all.
    EXPECT_EQ(fPaths, (std::vector<std::string> { InRoot("Alpha/inner.png") }));
}

TEST_F(FileDialogs, TypingAFolderIntoTheFolderFieldEntersIt)
{
    std::vector<std::string> names;
    WhenShown([&](QV_FileDialog& dialog, QV_Wnd* window) {
        // The ".." has to be resolved: root/Alpha/../beta becomes root/beta, both in Folder() and
        // in the text the field shows afterwards.
        TypeFolderField(dialog, window, (fRootText + "/Alpha/../beta").c_str());
        PostCall(window, [&] {
            names = dialog.Names();
            EXPECT_EQ(dialog.Folder(), InRoot("beta"));
            EXPECT_STREQ(dialog.fFolderField->Value(), InRoot("beta").c_str());
            // Entering a folder does not end the dialog, so the script has to cancel it.
            dialog.SendWhat(MSG_CANCEL);
        });
    });
    ShowOpenFileDialog("Open", &fKeeper, fWindow, 7, nullptr, nullptr);
    // SetUp puts nothing into beta.
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(fKeeper.fWhats.empty());
    EXPECT_EQ(Beeps(), 0);
}

TEST_F(FileDialogs, TheHomeAndDocumentsButtonsShowTheUsersFolders)
{
    struct SavedVariable {
        const char* name;
        std::string value;
        // Tells a variable that was unset from one that was set to empty text; value is "" in both
        // cases.
        bool was;
    };
    std::vector<SavedVariable> saved;
    for (const char* name : { "HOME", "XDG_DOCUMENTS_DIR" }) {
        const char* value = std::getenv(name);
        // The text is copied because the pointer from getenv may no longer hold once setenv
        // changes the variable.
        saved.push_back(SavedVariable { name, value ? value : "", value != nullptr });
    }
    setenv("HOME", InRoot("Alpha").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", InRoot("beta").c_str(), 1);
    std::string home, documents;
    WhenShown([&](QV_FileDialog& dialog, QV_Wnd*) {
        // SendWhat is handled before it returns, so the folder can be read on the next line
        // without a posted call.
        dialog.SendWhat(QV_FileDialog::MSG_FOLDER_HOME);
        home = dialog.Folder();
        dialog.SendWhat(QV_FileDialog::MSG_FOLDER_DOCUMENTS);
        documents = dialog.Folder();
        dialog.SendWhat(MSG_CANCEL);
    });
    ShowOpenFileDialog("Open", &fKeeper, fWindow, 7, nullptr, nullptr);
    // The environment belongs to the whole process, so it is put back as soon as the dialog has
    // returned.
    for (const SavedVariable& variable : saved) {
        if (variable.was) {
            setenv(variable.name, variable.value.c_str(), 1);
        } else {
            unsetenv(variable.name);
        }
    }
    EXPECT_EQ(home, InRoot("Alpha"));
    EXPECT_EQ(documents, InRoot("beta"));
}

TEST_F(FileDialogs, ASaveDialogProposesANameAddsTheDefaultExtensionAndTakesSlashesFromTheFolderShown)
{
    struct Case {
        // Null proposes "Untitled". Otherwise the name also supplies the extension for a typed
        // name that has none.
        const char* suggested;
        const char* typed;   // null: OK with the proposed name
        std::string answer;
    };
    // With "Scene.velm" proposed, "drawing" becomes "drawing.velm", while "keep.png" keeps its own
    // extension. "Alpha/inner" is taken from the folder shown and becomes root/Alpha/inner.velm.
    // "Untitled" stays bare because no proposed name supplies an extension.
    const Case cases[] = {
        { "Scene.velm", "drawing", InRoot("drawing.velm") },
        { "Scene.velm", "Alpha/inner", InRoot("Alpha/inner.velm") },
        { "Scene.velm", "keep.png", InRoot("keep.png") },
        { "Scene.velm", nullptr, InRoot("Scene.velm") },
        { nullptr, nullptr, InRoot("Untitled") },
    };
    for (const Case& c : cases) {
        // The keeper collects across rounds, so both lists start empty for each case.
        fKeeper.fWhats.clear();
        fPaths.clear();
        std::string proposed, folder;
        WhenShown([&](QV_FileDialog& dialog, QV_Wnd* window) {
            proposed = dialog.fNameField->Value();
            folder = dialog.Folder();
            if (c.typed)
                dialog.fNameField->SetValue(c.typed);
            // The dialog answers with a path and the test writes no file there, so no case leaves
            // a file that a later one would have to replace.
            InjectClick(window, dialog.fDefaultButton);
        });
        ShowSaveFileDialog("Save As", &fKeeper, fWindow, 77, c.suggested, fRootText.c_str());
        EXPECT_EQ(proposed, c.suggested ? c.suggested : "Untitled");
        EXPECT_EQ(folder, fRootText);
        EXPECT_EQ(fKeeper.fWhats, (std::vector<int32_t> { 77 })) << (c.typed ? c.typed : "proposed");
        EXPECT_EQ(fPaths, (std::vector<std::string> { c.answer })) << (c.typed ? c.typed : "proposed");
        Drain();
    }
    EXPECT_TRUE(AlertsAsked().empty()) << "no file there yet, nothing to replace";
}

TEST_F(FileDialogs, SavingOverAnExistingFileAsksAndNoKeepsTheDialogOpen)
{
    // The first click gets 1 and the dialog stays; the second gets 0 and the file is answered.
    AlertAnswers() = { 1, 0 };
    bool openAfterNo = false;
    WhenShown([&](QV_FileDialog& dialog, QV_Wnd* window) {
        dialog.fNameField->SetValue("c.txt");
        InjectClick(window, dialog.fDefaultButton);
        PostCall(window, [&, window] {
            // Comparing addresses shows it is the same dialog, not a new one opened after the
            // question.
            openAfterNo = OpenFileDialog() == &dialog;
            InjectClick(window, dialog.fDefaultButton);
        });
    });
    ShowSaveFileDialog("Save As", &fKeeper, fWindow, 77, "Scene.velm", fRootText.c_str());
    EXPECT_TRUE(openAfterNo);
    // The second click asks again, so the earlier refusal is not remembered. The message carries
    // the bare file name without its folder.
    EXPECT_EQ(AlertsAsked(), (std::vector<std::string> { "c.txt already exists.", "c.txt already exists." }));
    EXPECT_EQ(fPaths, (std::vector<std::string> { InRoot("c.txt") }));
    EXPECT_EQ(Beeps(), 0);
}

TEST_F(FileDialogs, AFolderDialogListsFoldersOnlyAndAnswersTheFolderShown)
{
    std::vector<std::string> names;
    WhenShown([&](QV_FileDialog& dialog, QV_Wnd* window) {
        names = dialog.Names();
        EXPECT_EQ(dialog.fNameField, nullptr);
        EXPECT_EQ(dialog.fFilterMenu, nullptr);
        InjectDoubleClick(window, dialog.fList, IndexOf(dialog, "Alpha"));
        // Handled after the double click, when Alpha is shown. Nothing is selected there, so the
        // answer is the folder itself.
        InjectClick(window, dialog.fDefaultButton);
    });
    ShowFolderDialog(fWindow, "Pick", &fKeeper);
    EXPECT_EQ(names, (std::vector<std::string> { "Alpha", "beta" }));
    // ShowFolderDialog takes no code from its caller; it answers with this fixed one.
    EXPECT_EQ(fKeeper.fWhats, (std::vector<int32_t> { kFolderChosen }));
    EXPECT_EQ(fPaths, (std::vector<std::string> { InRoot("Alpha") }));
}

TEST_F(FileDialogs, AFolderThatCannotBeListedShowsAnEmptyListAndALineAndTheDialogStaysUsable)
{
    std::vector<std::string> folders { InRoot("gone") };
    fs::create_directories(fRoot / "locked");
    fs::permissions(fRoot / "locked", fs::perms::none);
    std::error_code error;
    // With an error code the constructor does not throw, and a set code means the permissions
    // really keep this process out.
    fs::directory_iterator probe(fRoot / "locked", error);
    // Where permissions are not enforced (the super-user) only the missing folder shows it.
    if (error)
        folders.push_back(InRoot("locked"));
    for (const std::string& start : folders) {
        std::string status, statusAfterUp;
        std::vector<std::string> names, namesAfterUp;
        Platform::FileDialogRequest request;
        request.kind = Platform::FILE_DIALOG_SAVE;
        request.owner = fWindow;
        request.initialFolder = start;
        request.fileName = "x";
        WhenShown([&](QV_FileDialog& dialog, QV_Wnd* window) {
            names = dialog.Names();
            status = dialog.fStatusLine->fText.Buffer();
            // Up leads from root/gone or root/locked to the root folder. That works for the
            // missing folder too, and the root has visible entries, so the list fills and the
            // status line empties.
            InjectClick(window, dialog.fUpButton);
            PostCall(window, [&] {
                namesAfterUp = dialog.Names();
                statusAfterUp = dialog.fStatusLine->fText.Buffer();
                dialog.SendWhat(MSG_CANCEL);
            });
        });
        // The path may be null here: the request ends with a cancel and has nothing to write.
        EXPECT_FALSE(Platform::RunFileDialog(request, nullptr));
        EXPECT_TRUE(names.empty()) << start;
        EXPECT_EQ(status, "This folder cannot be read.") << start;
        EXPECT_EQ(statusAfterUp, "") << start;
        EXPECT_FALSE(namesAfterUp.empty()) << start;
        Drain();
    }
}

TEST_F(FileDialogs, TheFilterMenuChangesWhichFilesAreListed)
{
    std::vector<std::string> first, second;
    WhenShown([&](QV_FileDialog& dialog, QV_Wnd*) {
        first = dialog.Names();
        // The message number carries the choice: MSG_FILTER_FIRST is the first filter, one more
        // the second. The list is rebuilt before SendWhat returns.
        dialog.SendWhat(QV_FileDialog::MSG_FILTER_FIRST + 1);
        second = dialog.Names();
        dialog.SendWhat(MSG_CANCEL);
    });
    // '!' separates further filters inside the pattern text: "Pictures" goes with "*.png", then
    // "Text" with "*.TXT". The second one still finds c.txt because case is ignored.
    ShowOpenFileDialog("Open", &fKeeper, fWindow, 7, "Pictures", "*.png!Text!*.TXT");
    EXPECT_EQ(first, (std::vector<std::string> { "Alpha", "beta", "A.PNG", "a.png", kUnicodeName }));
    EXPECT_EQ(second, (std::vector<std::string> { "Alpha", "beta", "c.txt" }));
}

TEST_F(FileDialogs, AScriptedPresenterInstalledLaterReplacesTheDialog)
{
    // Takes the place of the presenter that SetUp installed; TearDown clears it again.
    Platform::SetFileDialogPresenter(ScriptedPresenter);
    Platform::FileDialogRequest request;
    request.owner = fWindow;
    std::string path;
    EXPECT_TRUE(Platform::RunFileDialog(request, &path));
    EXPECT_EQ(path, "/scripted/answer.png");
    EXPECT_EQ(QV_Wnd::CountWindows(), 1) << "no dialog window was opened";
}

TEST(FileDialogPatterns, WildcardsMatchWithoutCaseAndStarDotStarMatchesEveryName)
{
    struct Case {
        const char* name;
        const char* patterns;
        bool matches;
    };
    // '?' stands for one character, not one byte: the two bytes of the first letter in the second
    // "?.wav" case count once. A space after ';' is skipped. "*.*" takes README although it has no
    // dot, but "*.png" needs the dot and must reach the end of the name, so "png" and "x.png.bak"
    // fail. Empty pattern lists match nothing.
    const Case cases[] = {
        { "a.png", "*.png;*.jpg", true },    { "A.PNG", "*.png;*.jpg", true },
        { "b.JPG", "*.png; *.jpg", true },   { "c.txt", "*.png;*.jpg", false },
        { "README", "*.*", true },           { "png", "*.png", false },
        { "x.png.bak", "*.png", false },     { "ab.wav", "??.wav", true },
        { "\xC3\x9C.wav", "?.wav", true },   { "abc.wav", "a*c.wav", true },
        { "a.png", "", false },              { "a.png", ";;", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QV_FileDialog::MatchesPattern(c.name, c.patterns), c.matches) << c.name << " " << c.patterns;
}
