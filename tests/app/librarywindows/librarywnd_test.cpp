// The content library window opened by the main window: its frame, the hand-off of server
// threads to the interface thread (also while the window closes), the delete confirmation, the
// new folder with its name checks, the sound preview and the messages it keeps or passes on.
#include "app/librarywindows/librarywnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sndfile.h>

#include "app/exportwindows/audiorecordingwnd.h"
#include "app/mainlayer/mainlayer.h"
#include "app/mainwindow/kavownd.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_path.h"
#include "framework/gui/dialogs/alertlayer.h"
#include "framework/gui/dialogs/alertwnd.h"
#include "framework/gui/screenquery.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/media/qv_audioplayer.h"
#include "framework/media/qv_soundfile.h"
#include "platform/windows/platform_window.h"
#include "tests/app/exportwindows/eventloop.h"
#include "tests/app/librarywindows/libraryrun.h"
#include "tests/app/mainwindow/mainwindowrun.h"
#include "tests/support/fake_audio_backend.h"
#include "tests/support/sound_fixtures.h"

namespace {

namespace fs = std::filesystem;
using test::LibraryRun;
using test::TestKavo;

// Answers the next text prompt by typing the name and choosing OK (or Cancel).
class PromptAnswer : public QV_Handler {
public:
    PromptAnswer(std::string typed, bool ok) : fTyped(std::move(typed)), fOk(ok) {}
    // Posted until the prompt shows; a prompt the case did not expect would be cancelled.
    void HandleMessage(QV_Message*) override
    {
        // A box counts only if it has a text result and its layer already has a text field, so a
        // plain warning or a half-built prompt is passed over.
        for (int32_t i = 0; i < QV_Wnd::CountWindows(); ++i) {
            auto* box = dynamic_cast<AlertWnd*>(QV_Wnd::WindowAt(i));
            if (!box || !box->fTextResult || !box->fLayer || !box->fLayer->fTextField)
                continue;
            fShown = true;
            // The value is read before the next line overwrites it, so fPrompt keeps the name the
            // prompt offered and not the typed one.
            fPrompt = box->fLayer->fTextField->Value();
            box->fLayer->fTextField->SetValue(fTyped.c_str());
            // The code stands for the button: -1 is OK and -2 is Cancel. The message lives on the
            // stack because the box handles it within this call.
            QV_Message answer(fOk ? -1 : -2);
            box->HandleMessage(&answer);
            return;
        }
        // The prompt may not be open yet, so the handler posts itself again and looks once more on
        // the next turn of the event loop. The 20000th look is the last one; fShown then stays
        // false and the case fails on it instead of looping for good.
        if (fWindow && ++fTries < 20000) {
            auto* record = new QV_Message(1);
            record->SetPtr("handler", this);
            // A record that was posted belongs to the queue and must not be touched again; one
            // that was refused is still ours to delete.
            if (!QV_Wnd::PostRecord(fWindow->NativeId(), record))
                delete record;
        }
    }
    // Null until PostPromptAnswer sets it; without a window to post to, the handler looks once and
    // gives up.
    QV_Wnd* fWindow = nullptr;
    int32_t fTries = 0;
    std::string fTyped;
    bool fOk;
    bool fShown = false;
    std::string fPrompt;
};

// Call this before Deliver, which does not return until the prompt has been answered. The record
// holds a bare pointer, so the answer must outlive every post. A failed ASSERT leaves only this
// helper, and the calling case goes on.
void PostPromptAnswer(LibraryWnd& library, PromptAnswer& answer)
{
    answer.fWindow = &library;
    auto* record = new QV_Message(1);
    record->SetPtr("handler", &answer);
    ASSERT_TRUE(QV_Wnd::PostRecord(library.NativeId(), record));
}

TEST(LibraryZoom, TheIconSizesStepThroughTheTableAndOddSizesReturnToTheDefault)
{
    // The steps are 32, 48, 64, 96 and 128, and both ends hold: 32 zoomed out stays 32 and 128
    // zoomed in stays 128. A size outside the table, such as 40, becomes 64 in either direction.
    const struct {
        int32_t current, zoomedOut, zoomedIn;
    } cases[] = { { 32, 32, 48 }, { 48, 32, 64 }, { 64, 48, 96 }, { 96, 64, 128 }, { 128, 96, 128 },
                  { 40, 64, 64 }, { 0, 64, 64 },  { 512, 64, 64 } };
    for (const auto& c : cases) {
        EXPECT_EQ(LibraryWnd::ZoomedOut(c.current), c.zoomedOut) << c.current;
        EXPECT_EQ(LibraryWnd::ZoomedIn(c.current), c.zoomedIn) << c.current;
    }
}

TEST(LibraryPathBar, TheBarRunsFromTheRootsNameToTheFolderAndItsButtonsGoUp)
{
    const QV_Path root("/home/u/Library");
    const QV_Path heroes("/home/u/Library/Characters/Heroes");
    const std::vector<std::string> parts = LibraryWnd::PathBarParts(root, heroes);
    EXPECT_EQ(parts, (std::vector<std::string> { "Library", "Characters", "Heroes" }));
    // The arguments are the folder, the number of parts and the button's index. The result lies
    // count - 1 - index levels above the folder: 3 - 1 - 0 = 2 levels up from Heroes is Library.
    EXPECT_STREQ(LibraryWnd::PathButtonFolder(heroes, 3, 0).Buffer(), "/home/u/Library");
    EXPECT_STREQ(LibraryWnd::PathButtonFolder(heroes, 3, 1).Buffer(), "/home/u/Library/Characters");
    // Index 2 is the last of three parts, the open folder itself, so it leads nowhere, as do
    // indexes outside the bar.
    for (const int32_t index : { 2, 3, -1 })
        EXPECT_TRUE(LibraryWnd::PathButtonFolder(heroes, 3, index).IsEmpty()) << index;
    EXPECT_EQ(LibraryWnd::PathBarParts(root, root), (std::vector<std::string> { "Library" }));
    EXPECT_EQ(LibraryWnd::PathBarParts(root, QV_Path("/home/u/Library/A//B")),
              (std::vector<std::string> { "Library", "A" }))
        << "the bar stops at an empty part";

    // 60 folders deep: only the last 50 parts get buttons, all inside the button range.
    QV_Path deep = root;
    for (int i = 1; i <= 60; ++i)
        deep.AppendComponent(("d" + std::to_string(i)).c_str());
    const std::vector<std::string> deepParts = LibraryWnd::PathBarParts(root, deep);
    // The root and 60 folders make 61 parts; keeping the last 50 drops Library and d1 to d10, so
    // d11 comes first. The ASSERT stops the case before front and back are read from an empty
    // list.
    ASSERT_EQ(deepParts.size(), 50u);
    EXPECT_EQ(deepParts.front(), "d11");
    EXPECT_EQ(deepParts.back(), "d60");
    QV_Path d11 = root;
    for (int i = 1; i <= 11; ++i)
        d11.AppendComponent(("d" + std::to_string(i)).c_str());
    // With the bar cut, index 0 no longer means the root: it lies 50 - 1 - 0 = 49 levels above
    // d60, which is d11.
    EXPECT_STREQ(LibraryWnd::PathButtonFolder(deep, 50, 0).Buffer(), d11.Buffer());
}

TEST(LibraryFolderName, OnlyANameOfOneFolderInsideItsParentIsPlain)
{
    // Just "." and ".." are special among dotted names, so "..." passes. Control characters fail,
    // 0x7f included, while the bytes of an accented letter pass. The literal "tab\there" holds a
    // tab followed by "here".
    const struct {
        const char* name;
        bool plain;
    } cases[] = { { "New Folder", true }, { "Hélden 2", true },  { "a.b", true },    { "...", true },
                  { ".", false },         { "..", false },       { "../x", false },  { "a/b", false },
                  { "a\\b", false },      { "tab\there", false }, { "bell\x07", false }, { "del\x7f", false },
                  { "line\nbreak", false }, { "", false } };
    for (const auto& c : cases)
        EXPECT_EQ(LibraryWnd::IsPlainFolderName(c.name), c.plain) << c.name;
    EXPECT_FALSE(LibraryWnd::IsPlainFolderName(nullptr));
}

TEST_F(LibraryRun, TheWindowIsAResizablePaletteNearTheTopRightThatTellsTheMainWindowWhenItCloses)
{
    RunApp([](TestKavo&, KavoWnd& window) {
        LibraryWnd& library = Open(window);
        EXPECT_EQ(test::WindowTitle(&library), "Content Library");
        EXPECT_STREQ(library.fLocationKeyName.Buffer(), "LibraryWnd");
        EXPECT_EQ(library.Kind(), 5);
        EXPECT_TRUE(library.IsResizable());

        const QV_Rect screen = GetScreenRect();
        int32_t x = 0, y = 0, width = 0, height = 0;
        Platform::NativeClientPosition(library.NativeHandle(), &x, &y);
        Platform::NativeClientSize(library.NativeHandle(), &width, &height);
        // The window is 400 wide, so starting 640 left of the screen's right edge leaves a gap of
        // 240 beside it.
        EXPECT_EQ(x, screen.right - 640);
        EXPECT_EQ(y, screen.top + 64);
        EXPECT_EQ(width, 400);
        EXPECT_EQ(height, 480);

        QV_Point minimum, maximum;
        library.MinMaxSize(minimum, maximum);
        EXPECT_EQ(minimum.x, 256);
        EXPECT_EQ(minimum.y, 256);
        EXPECT_EQ(maximum.x, 8192);
        EXPECT_EQ(maximum.y, 8192);

        // The command that opened the window also closes it. It is sent directly, since Open does
        // nothing while a window exists. The library reference must not be used after this.
        Send(window, 3255);
        EXPECT_EQ(window.libraryWindow, nullptr) << "closing tells the main window";
    });
}

TEST_F(LibraryRun, TheDeleteConfirmationNamesWhatGoesAndDeletesOnlyTheItemAndItsThumbnailOnYes)
{
    // The folder's own name has a dot, so the Robot case shows that an extension is looked for in
    // the last part of the path and not in the whole of it.
    const std::string set = Folder("Set.2");
    // The answer is the index of the button pressed, 0 for No and 1 for Yes. The names in gone and
    // kept are relative to the set folder.
    struct Case {
        const char* name;
        std::string path;
        int answer;
        std::vector<std::string> lines;
        int32_t result;
        std::vector<std::string> gone, kept;
    };
    const std::vector<std::string> plainLines { "This entry will be permanently deleted.", "Are you sure you want to do this?",
                                                "" };
    const std::vector<std::string> shortcutLines { "The reference to this item will be deleted.",
                                                   "The original item will remain.", "Are you sure you want to do this?" };
    test::WriteFile(set + "/Robot", "r");
    test::WriteFile(set + "/Robot.png", "p");
    // Shares its stem with Robot but is a separate item, so deleting Robot must leave it alone.
    test::WriteFile(set + "/Robot.velm", "v");
    test::WriteFile(set + "/Set.png", "s");
    test::WriteFile(set + "/Hero.velm", "h");
    test::WriteFile(set + "/Hero.png", "p");
    test::WriteFile(set + "/Target.velm", "t");
    fs::create_symlink(set + "/Target.velm", set + "/Target.lnk");
    // A folder that is not empty makes the deletion fail even after Yes, so the answer 0 here
    // comes from the failure and not from the user.
    fs::create_directories(set + "/Full/inside");
    const Case cases[] = {
        { "No keeps the file", set + "/Hero.velm", 0, plainLines, 0, {}, { "Hero.velm", "Hero.png" } },
        { "a name without extension in a dotted folder", set + "/Robot", 1, plainLines, 1, { "Robot", "Robot.png" },
          { "Robot.velm", "Set.png" } },
        { "a shortcut goes, its original stays", set + "/Target.lnk", 1, shortcutLines, 1, { "Target.lnk" },
          { "Target.velm" } },
        { "a deletion that fails answers 0", set + "/Full", 1, plainLines, 0, {}, { "Full/inside" } },
    };
    RunApp([&](TestKavo&, KavoWnd& window) {
        LibraryWnd& library = Open(window);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The list of shown alerts and the queued answers last for the whole run, so both are
            // set anew for each case; otherwise the count below would include earlier questions.
            Alerts().shown.clear();
            Alerts().answers = { c.answer };
            // Deliver sends from a second thread and runs the event loop here meanwhile. Calling
            // RunOnUiThread and waiting on this thread would leave nobody to answer.
            EXPECT_EQ(Deliver(library, LibraryWnd::MSG_DELETE_ITEM, c.path.c_str()), c.result);
            ASSERT_EQ(Alerts().shown.size(), 1u);
            const auto& shown = Alerts().shown[0];
            EXPECT_EQ(shown.kind, ALERT_EXCLAMATION);
            EXPECT_EQ((std::vector<std::string> { shown.message, shown.detail, shown.third }), c.lines);
            EXPECT_EQ(shown.buttons, (std::vector<std::string> { "No", "Yes" }));
            // symlink_status looks at the link itself. A plain exists would follow Target.lnk to
            // its original, which stays, and report the deleted shortcut as present.
            for (const std::string& name : c.gone)
                EXPECT_FALSE(fs::exists(fs::symlink_status(set + "/" + name))) << name;
            for (const std::string& name : c.kept)
                EXPECT_TRUE(fs::exists(set + "/" + name)) << name;
        }
        Alerts().shown.clear();
        EXPECT_EQ(Deliver(library, LibraryWnd::MSG_DELETE_ITEM, nullptr), 0) << "no path";
        EXPECT_TRUE(Alerts().shown.empty());
    });
}

TEST_F(LibraryRun, ANewFolderIsMadeOnlyFromAPlainNewNameAndOnlyThenAnswers1)
{
    const std::string parent = Folder("Props");
    fs::create_directories(parent + "/Old");
    test::WriteFile(fRoot + "/lib/plain.txt", "not a folder");
    struct Case {
        const char* name;
        std::string parent;
        const char* typed;
        bool ok;
        int32_t result;
        const char* warning; // null: none
        const char* made;    // relative to the parent, null: nothing
    };
    const char* exists = "A folder already exists with that name.";
    const char* bad = "A folder name cannot contain / and cannot be . or ..";
    // An empty name adds nothing to the parent's path, so it meets the existing folder and gets
    // that warning. The last case has a file as its parent: the name is plain and nothing exists
    // there, yet creation fails, giving 0 without a warning.
    const Case cases[] = {
        { "a new name", parent, "Walk", true, 1, nullptr, "Walk" },
        { "an existing folder", parent, "Old", true, 0, exists, nullptr },
        { "an empty name names the parent", parent, "", true, 0, exists, nullptr },
        { "cancel", parent, "Never", false, 0, nullptr, nullptr },
        { "up and out", parent, "../Escaped", true, 0, bad, nullptr },
        { "two levels", parent, "a/b", true, 0, bad, nullptr },
        { "a back slash", parent, "a\\b", true, 0, bad, nullptr },
        { "dot", parent, ".", true, 0, bad, nullptr },
        { "dot dot", parent, "..", true, 0, bad, nullptr },
        { "a control character", parent, "bell\x07", true, 0, bad, nullptr },
        { "a creation that fails", fRoot + "/lib/plain.txt", "Inside", true, 0, nullptr, nullptr },
    };
    RunApp([&](TestKavo&, KavoWnd& window) {
        LibraryWnd& library = Open(window);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Alerts().shown.clear();
            PromptAnswer prompt(c.typed, c.ok);
            // Posted ahead of the hand-off because Deliver blocks this function until the prompt
            // is closed. The prompt object belongs to this turn of the loop and stays alive
            // through the call.
            PostPromptAnswer(library, prompt);
            // Passed by pointer to the server thread's message and extended on success. It may
            // live on this stack because Deliver joins that thread before it returns.
            QV_Path path(c.parent.c_str());
            EXPECT_EQ(Deliver(library, LibraryWnd::MSG_NEW_FOLDER, c.parent.c_str(), &path), c.result);
            EXPECT_TRUE(prompt.fShown);
            EXPECT_EQ(prompt.fPrompt, "New Folder");
            if (c.warning) {
                ASSERT_EQ(Alerts().shown.size(), 1u);
                EXPECT_EQ(Alerts().shown[0].message, c.warning);
                EXPECT_EQ(Alerts().shown[0].buttons, (std::vector<std::string> { "OK" }));
            } else {
                EXPECT_TRUE(Alerts().shown.empty());
            }
            if (c.made) {
                EXPECT_TRUE(fs::is_directory(c.parent + "/" + c.made));
                EXPECT_EQ(std::string(path.Buffer()), c.parent + "/" + c.made) << "the caller's path is extended";
            }
        }
        // These are the places where "../Escaped" and "a/b" would have left a folder had the names
        // been joined to the parent unchecked.
        EXPECT_FALSE(fs::exists(fRoot + "/lib/Escaped"));
        EXPECT_FALSE(fs::exists(parent + "/a"));
        EXPECT_EQ(Deliver(library, LibraryWnd::MSG_NEW_FOLDER, nullptr), 0) << "no path";
    });
}

TEST_F(LibraryRun, TwoServerThreadsAreAnsweredOneAfterTheOtherEachWithItsOwnAnswer)
{
    const std::string set = Folder("Pair");
    test::WriteFile(set + "/a.velm", "a");
    test::WriteFile(set + "/b.velm", "b");
    RunApp([&](TestKavo&, KavoWnd& window) {
        LibraryWnd& library = Open(window);
        // The queued answers go to the questions in the order they are asked, and either thread
        // may come first. The case therefore checks the sum and the match of answer and file, not
        // which thread got Yes.
        Alerts().answers = { 1, 0 };
        std::atomic<int32_t> answers[2] = { { -1 }, { -1 } };
        std::vector<std::thread> servers;
        for (int i = 0; i < 2; ++i) {
            servers.emplace_back([&, i] {
                auto* message = new QV_Message(LibraryWnd::MSG_DELETE_ITEM);
                message->Set("path", (set + (i == 0 ? "/a.velm" : "/b.velm")).c_str());
                answers[i] = LibraryWnd::RunOnUiThread(message, &library);
            });
        }
        // The loop must run before the joins: both threads wait for this one, so joining first
        // would hang. The value -1 marks a thread not yet answered.
        EXPECT_TRUE(test::RunUntil([&] { return answers[0] != -1 && answers[1] != -1; }));
        for (std::thread& server : servers)
            server.join();
        EXPECT_EQ(Alerts().shown.size(), 2u);
        EXPECT_EQ(answers[0] + answers[1], 1) << "one Yes, one No";
        // An answer of 1 must go with a missing file and 0 with a kept one, which would fail if
        // the two threads got each other's answers.
        EXPECT_EQ(answers[0] == 1, !fs::exists(set + "/a.velm"));
        EXPECT_EQ(answers[1] == 1, !fs::exists(set + "/b.velm"));
        EXPECT_FALSE(library.HandOffPending());
    });
}

TEST_F(LibraryRun, ClosingTheWindowDuringAPendingHandOffAnswers0AndReleasesTheServerThread)
{
    const std::string set = Folder("Closing");
    test::WriteFile(set + "/kept.velm", "k");
    RunApp([&](TestKavo&, KavoWnd& window) {
        LibraryWnd& library = Open(window);
        // Yes is queued although no question is expected: if the dropped message were still
        // handled, the deletion would be confirmed and the file check below would fail.
        Alerts().answers = { 1 };
        std::atomic<int32_t> answer { -1 };
        std::thread server([&] {
            auto* message = new QV_Message(LibraryWnd::MSG_DELETE_ITEM);
            message->Set("path", (set + "/kept.velm").c_str());
            answer = LibraryWnd::RunOnUiThread(message, &library);
        });
        // The interface thread does not run its loop, so the message stays pending.
        while (!library.HandOffPending())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Closing has to answer the waiting thread itself, since the loop is not run before the
        // join; if it did not, the join would never return.
        Send(window, 3255);
        server.join();
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(window.libraryWindow, nullptr);
        // Whatever is still queued for the closed window gets its turn here, so the checks below
        // also cover a late delivery.
        test::DrainEvents();
        EXPECT_TRUE(fs::exists(set + "/kept.velm")) << "the dropped message deletes nothing";
        EXPECT_TRUE(Alerts().shown.empty());
    });
}

TEST_F(LibraryRun, APreviewPlaysThroughTheMainLayersPlayerUntilItEnds)
{
    const std::string sound = fRoot + "/lib/beep.wav";
    fs::create_directories(fRoot + "/lib");
    // 4410 frames at 44100 a second last a tenth of a second.
    ASSERT_TRUE(test::WriteConstantSoundFile(sound, 44100, 1, 4410, 0.25f, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    test::WriteFile(fRoot + "/lib/silent.wav", "not a sound");
    // Declared before the run so that the fake device is in place when the application starts and
    // remains until it has ended.
    test::ScopedFakeAudio audio;
    audio->fDefaultOutput = audio->AddDevice(0, 2, { 44100 });
    RunApp([&](TestKavo&, KavoWnd& window) {
        LibraryWnd& library = Open(window);
        QV_AudioPlayer* player = window.mainLayer->SoundPlayer();
        ASSERT_NE(player, nullptr);

        Send(window, 0); // nothing
        QV_Message unreadable(LibraryWnd::MSG_PREVIEW);
        unreadable.Set("path", (fRoot + "/lib/silent.wav").c_str());
        library.DispatchMessage(&unreadable);
        EXPECT_EQ(library.PreviewSound(), nullptr) << "nothing to play is freed at once";
        EXPECT_EQ(library.PreviewTimer(), 0);

        QV_Message preview(LibraryWnd::MSG_PREVIEW);
        preview.Set("path", sound.c_str());
        library.DispatchMessage(&preview);
        ASSERT_NE(library.PreviewSound(), nullptr);
        EXPECT_NE(library.PreviewTimer(), 0);
        EXPECT_TRUE(player->IsPlaying());
        EXPECT_EQ(player->CountVoices(), 1);

        // The tick is sent by hand instead of waiting for the timer, so the result does not depend
        // on real time.
        QV_Message tick(LibraryWnd::MSG_PREVIEW_TICK);
        library.DispatchMessage(&tick);
        EXPECT_NE(library.PreviewSound(), nullptr) << "still playing";

        // The buffer holds 256 frames of two channels. Forty calls ask for 40 * 256 = 10240
        // frames, well past the 4410 of the sound, so the voice has ended before the next tick.
        std::vector<float> out(512);
        for (int i = 0; i < 40; ++i)
            QV_AudioPlayer::StreamCallback(nullptr, out.data(), 256, player);
        // The voice running out does not free the preview; the next tick notices the end, then
        // releases the sound and stops the timer.
        library.DispatchMessage(&tick);
        EXPECT_EQ(library.PreviewSound(), nullptr) << "freed when it ended";
        EXPECT_EQ(library.PreviewTimer(), 0);
        EXPECT_EQ(player->CountVoices(), 0);
        EXPECT_FALSE(player->IsPlaying());
    });
}

TEST_F(LibraryRun, UpdatesAreKeptAndOtherMessagesReachTheMainWindow)
{
    RunApp([&](TestKavo&, KavoWnd& window) {
        LibraryWnd& library = Open(window);
        // The recording window serves as a witness: its update count would rise if the main window
        // received the 1006.
        Send(window, 3256);
        ASSERT_NE(window.recordingWindow, nullptr);
        const int32_t updates = window.recordingWindow->fUpdates;
        QV_Message update(1006);
        library.DispatchMessage(&update);
        EXPECT_EQ(window.recordingWindow->fUpdates, updates) << "1006 is not passed on";

        // Checked first so that the window found afterwards can only have come from the command.
        ASSERT_EQ(window.gorveWindow, nullptr);
        QV_Message command(3257);
        library.DispatchMessage(&command);
        EXPECT_NE(window.gorveWindow, nullptr) << "a command reaches the main window";
    });
}

} // namespace
