// Batch export: the window's widgets, the queue built from dropped projects, per-job settings,
// the format, and the worker run for real into a temporary folder: output paths, Start with the
// compression test, progress rows, Pause and Continue, deleting rows, closing, failed jobs and
// a window destroyed as the queue ends. This program also runs under ThreadSanitizer (dev.sh).
#include "app/exportwindows/batchwnd.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "app/application/kavoprefs.h"
#include "app/exportwindows/outputformats.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/application/qv_framework.h"
#include "framework/core/records/qv_message.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/images/pixelblend.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_dynamictext.h"
#include "framework/gui/widgets/lists/qv_textlist.h"
#include "framework/media/moviefiles/avicompressor.h"
#include "framework/media/moviefiles/qv_aviwriter.h"
#include "framework/media/moviefiles/qv_movie.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/render/rendermanager.h"
#include "platform/system/platform_sleep.h"
#include "platform/system/platform_tempfile.h"
#include "platform/windows/platform_events.h"
#include "tests/app/exportwindows/eventloop.h"
#include "tests/app/exportwindows/quitquestion.h"
#include "tests/app/exportwindows/moviesound.h"
#include "tests/app/shell_fixture.h"
#include "tests/lib_kavo/vector_fixtures.h"
#include "tests/support/sound_fixtures.h"

namespace fs = std::filesystem;

namespace {

// The worker's pauses, with whether its render manager had been told it is paused: the hook
// runs on the worker's own thread, where the manager may be looked at.
struct PauseLog {
    // This guards the three vectors, which the workers fill while the test thread reads. The
    // window pointer is atomic and is read without the lock.
    std::mutex mutex;
    // The vectors run in parallel: entry i of each belongs to the same pause. Note adds to them
    // under one lock, so a reader holding the mutex finds them equally long.
    std::vector<int32_t> waits;
    std::vector<bool> managerPaused;
    std::vector<int32_t> frames;
    std::atomic<BatchWnd*> window { nullptr };

    // The sleep hook is a plain function without a user pointer, so the log has to be reachable
    // from a static place.
    static PauseLog& The()
    {
        static PauseLog log;
        return log;
    }
    static void Note(int32_t milliseconds)
    {
        PauseLog& self = The();
        // The pointer is copied once, so that the test for null and the use see the same window
        // even if the test changes it meanwhile.
        BatchWnd* window = self.window;
        KavoRenderMgr* manager = window ? window->Manager() : nullptr;
        {
            std::lock_guard<std::mutex> lock(self.mutex);
            self.waits.push_back(milliseconds);
            // Without a window or a manager the entry is still written, as not paused and frame
            // -1, which keeps the vectors in step.
            self.managerPaused.push_back(manager && manager->IsPaused());
            self.frames.push_back(manager ? manager->CurrentFrame() : -1);
        }
        // The lock is already released here, so the test can read the log while a worker sleeps.
        // Two milliseconds replace the requested pause: short enough for a quick test, yet the
        // worker does not spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return waits.size();
    }
    void Clear()
    {
        // The window pointer is not part of this; SetUp and TearDown set it on their own.
        std::lock_guard<std::mutex> lock(mutex);
        waits.clear();
        managerPaused.clear();
        frames.clear();
    }
};

// The sizes the AVI compression was tried at; the answer goes to the real test.
struct AviTests {
    std::vector<std::pair<int32_t, int32_t>> sizes;
    // The answer the compression chooser gives. With false, the test of the compression fails and
    // the queue does not start.
    bool choose = true;

    static AviTests& The()
    {
        static AviTests tests;
        return tests;
    }
    static bool Choose(AviCompressOptions&, QV_Wnd*) { return The().choose; }
    static bool Test(int32_t width, int32_t height, QV_Wnd* parent)
    {
        The().sizes.emplace_back(width, height);
        // Only the size is noted; the verdict comes from the real test, whose chooser is replaced
        // by Choose above.
        return TestAviCompressor(width, height, parent);
    }
};

// Tests work on the window from the test thread while its workers run. Whatever touches the window
// during a run therefore goes through helpers that take its lock, and waiting is done with
// RunUntil. Direct access is kept for moments when no worker is active or the lock is already
// held.
class BatchExport : public test::KavoHome {
protected:
    void SetUp() override
    {
        test::KavoHome::SetUp();
        fApp = std::make_unique<QV_App>();
        BuildAlphaTables();
        RegisterImageCodecs();
        fSavedQuickTime = QuickTimeAvailable;
        // With QuickTime off the format list is the same on every machine: the image formats, PSD,
        // AVI and Flash.
        QuickTimeAvailable = false;
        fSavedPreferred = KavoGlobals::PreferredFormat;
        KavoGlobals::PreferredFormat = PngFormatIndex;
        // The projects' channels go without their timeline pictures.
        fSavedIcons = KavoLayerChannel::LookupIcon;
        KavoLayerChannel::LookupIcon = nullptr;
        // The preference outlives a window, so a folder chosen in one test would otherwise be
        // taken up by the first window of the next.
        KavoPrefs::BatchExportDir = "";
        PauseLog::The().Clear();
        PauseLog::The().window = nullptr;
        // The hook is in place before a window can start a worker, so no pause is slept through at
        // full length or missing from the log.
        Platform::SetSleepHook(PauseLog::Note);
        AviTests::The() = AviTests();
        SetAviCompressorChooser(AviTests::Choose);
        BatchWnd::SetAviTester(AviTests::Test);
        // The AVI options are global too; the defaults keep one test's choice out of the next.
        SavedAviOptions = AviCompressOptions();
        SavedAviOptionsHeld = false;
        fs::create_directories(Projects());
        fs::create_directories(Out());
    }
    void TearDown() override
    {
        // The first window is destroyed again and again, because the list shrinks each time. This
        // also stops workers still running after a failed test, which has to happen before the
        // hooks they use are removed.
        while (QV_Wnd::CountWindows() > 0)
            QV_Wnd::WindowAt(0)->DestroyWindow();
        // Events still queued are handled while the application object and the hooks exist.
        DrainEvents();
        // This undoes the machine size that some tests set in order to fix the number of workers.
        SetExportMachine(0, 0);
        PauseLog::The().window = nullptr;
        BatchWnd::SetAviTester(nullptr);
        SetAviCompressorChooser(nullptr);
        // The hook goes only after the windows are closed, since a worker that is still pausing
        // would call it.
        Platform::SetSleepHook(nullptr);
        QuickTimeAvailable = fSavedQuickTime;
        KavoGlobals::PreferredFormat = fSavedPreferred;
        KavoLayerChannel::LookupIcon = fSavedIcons;
        KavoPrefs::BatchExportDir = "";
        fApp.reset();
        test::KavoHome::TearDown();
    }

    static void DrainEvents() { test::DrainEvents(); }
    static bool RunUntil(const std::function<bool()>& done) { return test::RunUntil(done); }

    std::string Projects() const { return fRoot + "/projects"; }
    std::string Out() const { return fRoot + "/out"; }
    std::string Project(const char* name) const { return Projects() + "/" + name; }

    // A project of one vector layer with a square, frames first to last (last 0: no end set,
    // the animation then runs to its key at keyFrame).
    std::string WriteProject(const char* name, int32_t first, int32_t last, int32_t width = 64, int32_t height = 48,
                             int32_t keyFrame = 0) const
    {
        KavoDoc doc;
        doc.SetShape(width, height);
        doc.SetBackCol(rgb_color { 30, 40, 200, 255 });
        doc.SetStartFrame(first);
        doc.SetEndFrame(last);
        doc.SetFps(24.0f);
        auto* layer = new MeshLayer;
        doc.AddLayer(layer);
        test::ShapeOver(layer->fMesh, test::Square(layer->fMesh, -0.3f, -0.3f, 0.6f), true);
        // Two keys move the square by 0.5 over the animation, so its frames differ, and the second
        // key gives the animation its length. Without them the picture stands still.
        if (keyFrame > 0) {
            layer->fTranslation.SetValue(1, QV_Vector3(0.0f, 0.0f, 0.0f));
            layer->fTranslation.SetValue(keyFrame, QV_Vector3(0.5f, 0.0f, 0.0f));
        }
        const std::string path = Project(name);
        // The function returns a value, so a failed write can only be expected against, not
        // asserted; the missing project would then show up in the test that uses it.
        EXPECT_EQ(doc.WriteFile(path.c_str(), nullptr), 0);
        return path;
    }

    // The window is not owned by the caller. It lives until DestroyWindow, and TearDown closes
    // those a test leaves open.
    BatchWnd* Open() { return new BatchWnd(nullptr, QV_Rect(100, 100, 499, 399)); }

    // What the window procedure does: the message under the window's mutex.
    static void Send(BatchWnd* window, int32_t what, const char* path = nullptr)
    {
        QV_Message message(what);
        if (path)
            message.Set("path", path);
        // The lock has to nest: one test already holds it when it calls Send from the same thread.
        window->Lock();
        window->HandleMessage(&message);
        window->ReleaseLock();
    }
    static void ChooseFormat(BatchWnd* window, int32_t index)
    {
        window->Lock();
        QV_Menu* menu = window->fFormatMenu->Menu();
        // The menu is put into the state a click would leave, with one item checked, before the
        // message tells the window. The item's code is the base plus its place in the format list.
        menu->UncheckAll();
        menu->SetChecked(BatchWnd::MSG_FORMAT_BASE + index, true);
        window->ReleaseLock();
        Send(window, BatchWnd::MSG_FORMAT_BASE + index);
    }
    static void Select(BatchWnd* window, int32_t row)
    {
        window->Lock();
        // The selection is set first and the message follows by hand, outside this lock, since
        // Send takes its own. Row -1 selects nothing.
        window->fJobList->SetSelItem(row, false);
        window->ReleaseLock();
        Send(window, BatchWnd::MSG_JOB_SELECTED);
    }
    static void PressKey(BatchWnd* window, int32_t key)
    {
        window->Lock();
        window->KeyDown(key, 0);
        window->ReleaseLock();
    }
    static std::string Label(BatchWnd* window, int32_t row)
    {
        window->Lock();
        const QV_String* label = window->fJobList->ItemAt(row);
        std::string text = label ? label->Buffer() : "<none>";
        window->ReleaseLock();
        return text;
    }
    // The count is taken under the lock, for tests that ask while a worker is running.
    static int32_t Jobs(BatchWnd* window)
    {
        window->Lock();
        const int32_t count = window->CountJobs();
        window->ReleaseLock();
        return count;
    }
    // Runs the queue to its end: the window then reads Start again.
    static bool RunToEnd(BatchWnd* window)
    {
        // Both conditions are needed: the worker has to be gone and the window back in its idle
        // state before a test may look at the window without its lock.
        return RunUntil([window] { return !window->HasWorker() && window->State() == BatchWnd::kIdle; });
    }
    // PSD stands directly after the image formats and AVI after that, hence one past their count.
    static int32_t AviIndex() { return CountImageWriteFormats() + 1; }
    // Flash is last in the list whether or not QuickTime is offered, so it is found from the end.
    static int32_t FlashIndex() { return CountFullFormats() - 1; }

    std::unique_ptr<QV_App> fApp;
    // The values SetUp found in the globals, for TearDown to put back.
    bool fSavedQuickTime = false;
    int32_t fSavedPreferred = 0;
    KavoLayerChannel::IconLookup fSavedIcons = nullptr;
};

} // namespace

TEST_F(BatchExport, TheWindowHoldsTheTenFlagsTheFolderBoxTheFramesTheWholeFormatListTheButtonAndTheList)
{
    BatchWnd* window = Open();
    EXPECT_EQ(window->Kind(), 0);
    EXPECT_STREQ(window->fLocationKeyName.Buffer(), "BatchWnd");
    // The order is that of the fQuality array, and other tests use these positions: 3 is half
    // dimensions and 9 the line widths for Flash.
    const std::vector<std::string> labels = { "Antialiased edges", "Apply shape effects", "Apply layer effects",
                                              "Render at half dimensions", "Render at half frame rate",
                                              "Reduced particles", "Extra-smooth images", "Use NTSC-safe colors",
                                              "Do not premultiply alpha", "Variable line widths (SWF)" };
    for (int32_t i = 0; i < BatchWnd::kQualityFlags; ++i) {
        EXPECT_EQ(window->fQuality[i]->fLabel.Buffer(), labels[size_t(i)]);
        EXPECT_EQ(window->fQuality[i]->fMessage, 5401);
    }
    // Neighbouring boxes are compared: each lies below the one before and in line with it, except
    // at 5, where the second column begins to the right.
    for (int32_t i = 1; i < BatchWnd::kQualityFlags; ++i) {
        const QV_Rect above = window->fQuality[i - 1]->WindowRect();
        const QV_Rect box = window->fQuality[i]->WindowRect();
        if (i == 5) {
            EXPECT_GT(box.left, above.right) << "the second column";
        } else {
            EXPECT_EQ(box.left, above.left) << i;
            EXPECT_GT(box.top, above.bottom) << i;
        }
    }
    EXPECT_EQ(window->fSingleFolder->fMessage, 5405);
    EXPECT_FALSE(window->fSingleFolder->Value());
    EXPECT_EQ(window->fFolderText->fText, "(Exported files will be placed in the same folder as the project file.)");

    QV_Menu* menu = window->fFormatMenu->Menu();
    const int32_t images = CountImageWriteFormats();
    // Three entries follow the image formats: PSD, AVI and Flash. The codes run on from 5450
    // without a gap, so a code minus 5450 is the index.
    ASSERT_EQ(menu->CountItems(), images + 3);
    for (int32_t i = 0; i < menu->CountItems(); ++i)
        EXPECT_EQ(menu->CodeAt(i), 5450 + i);
    EXPECT_EQ(menu->LabelAt(0), QV_String(ImageWriteFormatName(0)));
    EXPECT_EQ(menu->LabelAt(images), "PSD");
    EXPECT_EQ(menu->LabelAt(images + 1), "AVI Movie");
    EXPECT_EQ(menu->LabelAt(images + 2), "Flash (SWF)");
    EXPECT_TRUE(menu->IsChecked(5450 + PngFormatIndex)) << "the preferred format";

    EXPECT_EQ(window->fStartButton->fLabel, "Start");
    EXPECT_EQ(window->fStartButton->fMessage, 5402);
    // Both edges belong to the rectangle, so the width is right - left + 1.
    EXPECT_EQ(window->fStartButton->Frame().right - window->fStartButton->Frame().left + 1, 72);
    EXPECT_FALSE(window->fStartButton->IsEnabled()) << "the queue is empty";
    EXPECT_EQ(window->fJobList->fMessage, 5403);
    EXPECT_EQ(window->fJobList->Frame().right - window->fJobList->Frame().left + 1, 128);
    EXPECT_EQ(window->fJobList->Frame().bottom - window->fJobList->Frame().top + 1, 200);
    EXPECT_FALSE(window->fStartField->IsEnabled()) << "no row: the frame fields rest";

    // The flag is set before a second window opens, since the list is filled then. QuickTime takes
    // the place after AVI and pushes Flash one further.
    QuickTimeAvailable = true;
    BatchWnd* withQuickTime = Open();
    EXPECT_EQ(withQuickTime->fFormatMenu->Menu()->LabelAt(images + 2), "QuickTime Movie");
    EXPECT_EQ(withQuickTime->fFormatMenu->Menu()->LabelAt(images + 3), "Flash (SWF)");
}

TEST_F(BatchExport, DroppedProjectsBecomeJobsWithTheDefaultFlagsAndUnreadableFilesAreNamed)
{
    const std::string walk = WriteProject("Walk.velm", 1, 12);
    // No end frame is set here, so the job's end has to come from the key at frame 30.
    const std::string run = WriteProject("Run.velm", 5, 0, 64, 48, 30);
    // The start frame 40 lies after the last key at 30. Taking the animation's length as it is
    // would give a range that ends before it starts, so the end becomes 40.
    const std::string late = WriteProject("Late.velm", 40, 0, 64, 48, 30);
    test::WriteFile(Project("notes.velm"), "garbage text\n");
    BatchWnd* window = Open();
    // The defaults are changed before the first drop, because a job takes its copy of them when it
    // is added.
    window->DefaultSettings().fHalfSize = true;
    window->DefaultSettings().fAntialias = false;
    window->DropFile(walk.c_str(), 8, 8, 0);
    window->DropFile(run.c_str(), 8, 8, 0);
    ASSERT_EQ(window->CountJobs(), 2);
    EXPECT_EQ(Label(window, 0), "Walk.velm");
    EXPECT_EQ(Label(window, 1), "Run.velm");
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(window->JobAt(i).fSettings.fHalfSize);
        EXPECT_FALSE(window->JobAt(i).fSettings.fAntialias);
        EXPECT_TRUE(window->JobAt(i).fSettings.fShapeEffects);
    }
    EXPECT_EQ(window->JobAt(0).fSettings.fStartFrame, 1);
    EXPECT_EQ(window->JobAt(0).fSettings.fEndFrame, 12);
    EXPECT_EQ(window->JobAt(1).fSettings.fStartFrame, 5);
    EXPECT_EQ(window->JobAt(1).fSettings.fEndFrame, 30) << "end frame 0: the animation's length";
    EXPECT_TRUE(window->fStartButton->IsEnabled());
    EXPECT_EQ(Alerts().Messages(), std::vector<std::string> {});

    // Unreadable text, a missing file and a folder are all refused in the same way: one alert
    // naming the file, and no new job.
    for (const std::string& path : { Project("notes.velm"), Project("missing.velm"), Projects() }) {
        // The alerts are cleared in each round, so that the count of one belongs to this file
        // alone.
        Alerts() = test::ShellAlerts();
        window->DropFile(path.c_str(), 8, 8, 0);
        EXPECT_EQ(window->CountJobs(), 2) << path;
        ASSERT_EQ(Alerts().shown.size(), 1u) << path;
        EXPECT_EQ(Alerts().shown[0].message, "The file is not a Velmo Studio document.");
        EXPECT_EQ(Alerts().shown[0].detail, QV_Path(path.c_str()).FileName().Buffer());
    }

    window->DropFile(late.c_str(), 8, 8, 0);
    EXPECT_EQ(window->JobAt(2).fSettings.fEndFrame, 40) << "at least its start";
    EXPECT_EQ(window->QueueCapacity(), 8);
    // Three jobs and five more fill the eight places without growing the queue; the ninth makes it
    // 16.
    for (int i = 0; i < 5; ++i)
        window->DropFile(walk.c_str(), 8, 8, 0);
    EXPECT_EQ(window->CountJobs(), 8);
    EXPECT_EQ(window->QueueCapacity(), 8);
    window->DropFile(walk.c_str(), 8, 8, 0);
    EXPECT_EQ(window->CountJobs(), 9);
    EXPECT_EQ(window->QueueCapacity(), 16) << "doubled on the ninth";
}

TEST_F(BatchExport, EachJobKeepsItsOwnSettingsAndFramesOutOfRangeAreCorrectedInTheirFields)
{
    const std::string walk = WriteProject("Walk.velm", 1, 12);
    BatchWnd* window = Open();
    // The same project may be queued twice, and the two rows are separate jobs with their own
    // settings.
    window->DropFile(walk.c_str(), 8, 8, 0);
    window->DropFile(walk.c_str(), 8, 8, 0);
    Select(window, 1);
    EXPECT_TRUE(window->fStartField->IsEnabled());
    window->fQuality[3]->SetValue(true);
    // 5401 carries the state of the controls over to the selected job; setting the box alone
    // changes no job.
    Send(window, 5401);
    EXPECT_TRUE(window->JobAt(1).fSettings.fHalfSize);
    EXPECT_FALSE(window->JobAt(0).fSettings.fHalfSize) << "the other job is unchanged";
    EXPECT_FALSE(window->DefaultSettings().fHalfSize);

    // Both frames are limited to 0 to 1000000, and an end before the start is raised to it: 10 and
    // 5 become 10 and 10. The corrected numbers are also written back into the fields, so the
    // window shows what will be exported.
    const struct {
        const char* start;
        const char* end;
        int32_t startFrame, endFrame;
    } cases[] = { { "-1", "5", 0, 5 }, { "1000001", "1000001", 1000000, 1000000 }, { "10", "5", 10, 10 } };
    for (const auto& c : cases) {
        window->fStartField->SetValue(c.start);
        window->fEndField->SetValue(c.end);
        Send(window, 5401);
        EXPECT_EQ(window->JobAt(1).fSettings.fStartFrame, c.startFrame) << c.start;
        EXPECT_EQ(window->JobAt(1).fSettings.fEndFrame, c.endFrame) << c.end;
        EXPECT_EQ(window->fStartField->IntValue(), c.startFrame) << "written back";
        EXPECT_EQ(window->fEndField->IntValue(), c.endFrame);
    }

    Select(window, -1);
    Send(window, BatchWnd::MSG_JOB_SELECTED);
    window->Lock();
    // The list's selection is cleared directly and the controls are refreshed under the lock, so
    // that the checks below meet a window with no row selected.
    window->fJobList->fSelected = -1;
    window->UpdateControls(false);
    window->ReleaseLock();
    EXPECT_FALSE(window->fStartField->IsEnabled());
    EXPECT_FALSE(window->fEndField->IsEnabled());
    window->fQuality[9]->SetValue(true);
    Send(window, 5401);
    EXPECT_TRUE(window->DefaultSettings().fVariableLineWidths) << "no row: the defaults";
    EXPECT_FALSE(window->JobAt(0).fSettings.fVariableLineWidths);
}

TEST_F(BatchExport, TheChosenFormatIsThePreferenceAndTheBatchCodeAndFlashTakesItsOwnFlags)
{
    BatchWnd* window = Open();
    const int32_t images = CountImageWriteFormats();
    // PSD has a code of its own, 4096, and is not counted among the others. The formats after it
    // therefore have a code one below their index: AVI at images + 1 has the code images, and
    // Flash at images + 2 has images + 1.
    const struct {
        int32_t index;
        int32_t code;
    } cases[] = { { PngFormatIndex, PngFormatIndex }, { images, 4096 }, { images + 1, images },
                  { images + 2, images + 1 } };
    for (const auto& c : cases) {
        ChooseFormat(window, c.index);
        EXPECT_EQ(KavoGlobals::PreferredFormat, c.index);
        EXPECT_EQ(window->DefaultSettings().fFormat, c.code) << c.index;
        const bool flash = c.index == FlashIndex();
        // Flags 0, 1, 2, 6, 7 and 8 are off for Flash and on otherwise, 9 is the reverse, and 3, 4
        // and 5 stay on for each format.
        for (int32_t flag : { 0, 1, 2, 6, 7, 8 })
            EXPECT_EQ(window->fQuality[flag]->IsEnabled(), !flash) << c.index << " flag " << flag;
        EXPECT_EQ(window->fQuality[9]->IsEnabled(), flash) << c.index;
        for (int32_t flag : { 3, 4, 5 })
            EXPECT_TRUE(window->fQuality[flag]->IsEnabled());
    }
}

TEST_F(BatchExport, OutputGoesIntoTheSingleFolderOrBesideTheProjectUnderItsName)
{
    const std::string walk = WriteProject("Walk.velm", 1, 3);
    fs::create_directories(Out() + "/single");
    const struct {
        const char* what;
        int32_t index;
        bool single;
        std::vector<std::string> files;
    } cases[] = {
        { "PNG into the folder", PngFormatIndex, true, { "/out/single/Walk00001.png", "/out/single/Walk00002.png", "/out/single/Walk00003.png" } },
        { "PNG beside the project", PngFormatIndex, false, { "/projects/Walk00001.png", "/projects/Walk00003.png" } },
        { "AVI", AviIndex(), true, { "/out/single/Walk.avi" } },
        { "Flash", FlashIndex(), false, { "/projects/Walk.swf" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before may have left its folder in the preference, and the new window would
        // start with it.
        KavoPrefs::BatchExportDir = "";
        BatchWnd* window = Open();
        if (c.single) {
            // The folder dialog opens while the message is handled, so its answer has to be
            // waiting.
            Dialogs().answers = { Out() + "/single" };
            window->fSingleFolder->SetValue(true);
            Send(window, 5405);
            EXPECT_TRUE(window->fSingleFolder->Value());
            EXPECT_EQ(window->fFolderText->fText, "single");
            EXPECT_STREQ(KavoPrefs::BatchExportDir.Buffer(), (Out() + "/single").c_str());
        }
        ChooseFormat(window, c.index);
        window->DropFile(walk.c_str(), 8, 8, 0);
        Send(window, 5402);
        ASSERT_TRUE(RunToEnd(window));
        for (const std::string& file : c.files)
            EXPECT_TRUE(fs::exists(fRoot + file)) << file;
        window->DestroyWindow();
    }
    // The numbered pictures are checked by name alone; the movie is opened to see that its one
    // file holds the three frames 1 to 3.
    QV_Movie movie;
    ASSERT_TRUE(movie.Open((Out() + "/single/Walk.avi").c_str()));
    EXPECT_EQ(movie.FrameCount(), 3);
    // A Flash file begins with CWS when its contents are zlib-compressed and with FWS when they
    // are not.
    EXPECT_EQ(test::ReadFile(Projects() + "/Walk.swf").substr(0, 3), "CWS") << "compressed";
    EXPECT_TRUE(OpenedPaths().empty()) << "nothing is opened";
    EXPECT_TRUE(KavoPrefs::PreviousExportedMovie.IsEmpty());
}

TEST_F(BatchExport, AnAviJobGetsTheSoundtrackOfItsOwnRange)
{
    const std::string sound = Out() + "/tone.wav";
    // One second of stereo sound, 44100 * 2 samples, is longer than the whole project, so the
    // length in the movie can come only from the range.
    ASSERT_TRUE(test::WriteSoundFile(sound, 44100, 2, std::vector<float>(44100 * 2, 0.25f)));
    KavoDoc doc;
    doc.SetShape(64, 48);
    doc.SetStartFrame(1);
    doc.SetEndFrame(6);
    doc.SetFps(24.0f);
    doc.AddLayer(new MeshLayer);
    auto* audio = new AudioLayer;
    doc.AddLayer(audio);
    ASSERT_EQ(audio->SetAudioFile(sound.c_str(), false), 0);
    ASSERT_EQ(doc.WriteFile(Project("Walk.velm").c_str(), nullptr), 0);
    BatchWnd* window = Open();
    ChooseFormat(window, AviIndex());
    window->DropFile(Project("Walk.velm").c_str(), 8, 8, 0);
    // The row has to be selected first, since the frame fields belong to the selected job.
    Select(window, 0);
    window->fStartField->SetValue(2);
    window->fEndField->SetValue(5);
    Send(window, 5401);
    Send(window, 5402);
    ASSERT_TRUE(RunToEnd(window));
    EXPECT_EQ(test::ReadVideoStreamFacts(Projects() + "/Walk.avi").streams, 2) << "pictures and sound";
    // Frames 2 to 5 are four frames, 4 / 24 = 0.167 s. The project's own range of six frames would
    // give 0.25 s, well outside the tolerance.
    EXPECT_NEAR(test::SoundSeconds(Projects() + "/Walk.avi"), 4.0 / 24.0, 0.02) << "the sound of frames 2 to 5";
    EXPECT_TRUE(Alerts().shown.empty());
}

TEST_F(BatchExport, StartTestsTheAviCompressionAtTheFirstJobsSizeAndRefusesAnUnusableOne)
{
    const std::string walk = WriteProject("Walk.velm", 1, 2, 66, 40);
    test::WriteFile(Project("gone.velm"), "");
    BatchWnd* window = Open();
    ChooseFormat(window, AviIndex());
    window->DropFile(walk.c_str(), 8, 8, 0);
    window->DropFile(walk.c_str(), 8, 8, 0);
    // The chooser's refusal stands for a compression that cannot be used, whatever the machine has
    // installed.
    AviTests::The().choose = false;
    Send(window, 5402);
    ASSERT_EQ(AviTests::The().sizes.size(), 1u);
    // The project is 66 x 40, but the compression is tried at the size the movie's frames will
    // have: 66 is raised to 68, the next multiple of 4, and 40 already is one. Two jobs are
    // queued, yet there is one test.
    EXPECT_EQ(AviTests::The().sizes[0], std::make_pair(68, 40)) << "the first job's AVI frames";
    ASSERT_EQ(Alerts().shown.size(), 1u);
    EXPECT_EQ(Alerts().shown[0].message, "The compression method you chose does not appear to be compatible");
    EXPECT_EQ(Alerts().shown[0].detail, "with Velmo Studio. Please choose another type of movie compression.");
    EXPECT_FALSE(window->HasWorker());
    EXPECT_EQ(window->State(), BatchWnd::kIdle);
    EXPECT_EQ(window->fStartButton->fLabel, "Start");

    // The first project cannot be read any more: the test movie is 32 x 32.
    fs::rename(walk, Project("moved.velm"));
    AviTests::The().choose = true;
    Send(window, 5402);
    ASSERT_EQ(AviTests::The().sizes.size(), 2u);
    EXPECT_EQ(AviTests::The().sizes[1], std::make_pair(32, 32));
    ASSERT_TRUE(RunToEnd(window));
    const std::string temp = Platform::PrivateTempFolder(fRoot.c_str());
    // The folder may not be there at all, and then there is nothing left behind to look for.
    if (!temp.empty() && fs::exists(temp)) {
        for (const auto& entry : fs::directory_iterator(temp)) {
            EXPECT_NE(entry.path().extension(), ".avi") << "the test movie is deleted: " << entry.path();
        }
    }
}

TEST_F(BatchExport, RowsShowTheProgressPauseHoldsTheFrameAndContinueGoesOnFromIt)
{
    // One render worker, whose manager the pauses look at.
    SetExportMachine(2, 0);
    const std::string walk = WriteProject("Walk.velm", 1, 40);
    BatchWnd* window = Open();
    PauseLog::The().window = window;
    fs::create_directories(Out() + "/frames");
    // The preference is read when a window opens, so the first window is closed and a second one
    // opened to take it up.
    KavoPrefs::BatchExportDir = (Out() + "/frames").c_str();
    window->DestroyWindow();
    window = Open();
    PauseLog::The().window = window;
    ASSERT_TRUE(window->fSingleFolder->Value());
    window->DropFile(walk.c_str(), 8, 8, 0);
    Send(window, 5402);
    EXPECT_EQ(window->fStartButton->fLabel, "Pause");
    // The first change of the label is the sign that rendering has begun. Pausing earlier could
    // hold the job before it has written a frame.
    ASSERT_TRUE(RunUntil([window] { return Label(window, 0) != "Walk.velm"; }));
    const std::string label = Label(window, 0);
    // rfind with position 0 looks at the start of the text alone, so this is a test for the
    // prefix.
    EXPECT_EQ(label.rfind("Walk.velm - ", 0), 0u) << label;
    EXPECT_EQ(label.back(), '%');

    // One button and one code do all three: 5402 starts an idle queue, pauses a running one and
    // continues a paused one.
    Send(window, 5402);
    EXPECT_EQ(window->State(), BatchWnd::kPaused);
    EXPECT_EQ(window->fStartButton->fLabel, "Continue");
    ASSERT_TRUE(RunUntil([] { return PauseLog::The().Count() >= 3; }));
    std::vector<int32_t> frames;
    {
        std::lock_guard<std::mutex> lock(PauseLog::The().mutex);
        frames = PauseLog::The().frames;
        // The first entry is left out, here and in the frame check below, so both rest on the
        // second pause and those after it.
        for (size_t i = 1; i < PauseLog::The().managerPaused.size(); ++i)
            EXPECT_TRUE(PauseLog::The().managerPaused[i]) << "the manager is told";
        // 100 ms is what the worker asks for, although the hook sleeps less.
        for (int32_t wait : PauseLog::The().waits)
            EXPECT_EQ(wait, 100);
    }
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames.back(), frames[1]) << "the frame is held";
    const int32_t held = frames.back();
    // The frame has to lie inside the job: at 40 or beyond there would be nothing left for
    // Continue to do.
    ASSERT_GE(held, 1);
    ASSERT_LT(held, 40);
    // What was written before the pause is not written again.
    for (int32_t frame = 1; frame < held; ++frame)
        fs::remove(KavoRenderMgr::NumberedPath(QV_Path((Out() + "/frames/Walk.png").c_str()), frame).Buffer());

    Send(window, 5402);
    EXPECT_EQ(window->fStartButton->fLabel, "Pause");
    ASSERT_TRUE(RunToEnd(window));
    // The files before the held frame were removed during the pause, so they would be back if
    // Continue had started from the beginning. Each one from the held frame to 40 must exist, so
    // none was skipped either.
    for (int32_t frame = 1; frame <= 40; ++frame)
        EXPECT_EQ(fs::exists(KavoRenderMgr::NumberedPath(QV_Path((Out() + "/frames/Walk.png").c_str()), frame).Buffer()),
                  frame >= held)
            << frame;
    EXPECT_EQ(window->CountJobs(), 0) << "the finished job left the list";
    EXPECT_EQ(window->fJobList->CountItems(), 0);
    EXPECT_EQ(window->fStartButton->fLabel, "Start");
    EXPECT_FALSE(window->fStartButton->IsEnabled());
}

TEST(BatchProgressLabel, TheProgressIsRoundedHalfAwayFromZero)
{
    // 0.125 is the telling case: 12.5 becomes 13, where rounding half to even would give 12. 0.994
    // stays at 99, and 0.995 already reads 100.
    const struct {
        float progress;
        const char* label;
    } cases[] = { { 0.5f, "Walk - 50%" }, { 0.125f, "Walk - 13%" }, { 0.0f, "Walk - 0%" }, { 0.994f, "Walk - 99%" },
                  { 0.995f, "Walk - 100%" } };
    for (const auto& c : cases)
        EXPECT_EQ(BatchWnd::ProgressLabel("Walk", c.progress), c.label) << c.progress;
}

TEST_F(BatchExport, TheJobInProgressCannotBeDeletedOthersCanAndAnEmptyQueueDisablesTheButton)
{
    const std::string walk = WriteProject("Walk.velm", 1, 200);
    const std::string run = WriteProject("Run.velm", 1, 2);
    // Several workers render here: the pause log looks at no manager (each is its worker's).
    BatchWnd* window = Open();
    window->DropFile(walk.c_str(), 8, 8, 0);
    window->DropFile(run.c_str(), 8, 8, 0);
    window->DropFile(run.c_str(), 8, 8, 0);
    Send(window, 5402);
    // The second press follows at once, so the queue is paused long before the 200 frames are done
    // and the first job stays in progress during the checks.
    Send(window, 5402);
    ASSERT_EQ(window->State(), BatchWnd::kPaused);
    Select(window, 0);
    EXPECT_FALSE(window->fStartField->IsEnabled()) << "the job in progress";
    EXPECT_FALSE(window->fQuality[0]->IsEnabled());
    EXPECT_FALSE(window->fFormatMenu->IsEnabled());
    PressKey(window, KEY_DELETE);
    EXPECT_EQ(Jobs(window), 3) << "refused while paused";
    // Only the job in progress is locked. A waiting job can still be edited and deleted while the
    // queue is paused.
    Select(window, 2);
    EXPECT_TRUE(window->fStartField->IsEnabled());
    PressKey(window, KEY_BACKSPACE);
    EXPECT_EQ(Jobs(window), 2);
    Send(window, 5402);
    // After Continue the same refusal is tried on a running queue. Jobs counts under the lock
    // here, because the worker is active again.
    Select(window, 0);
    PressKey(window, KEY_DELETE);
    EXPECT_EQ(Jobs(window), 2) << "refused while running";

    // Stopped by closing: the job in progress stays for the next start.
    Alerts().answers = { 1 };
    window->DestroyWindow();
}

TEST_F(BatchExport, DeletingWhileIdleRemovesTheJobAndTheLastOneDisablesStart)
{
    const std::string walk = WriteProject("Walk.velm", 1, 2);
    BatchWnd* window = Open();
    window->DropFile(walk.c_str(), 8, 8, 0);
    window->DropFile(walk.c_str(), 8, 8, 0);
    Select(window, 0);
    PressKey(window, KEY_DELETE);
    // No worker was started in this test, so the count may be read without the lock.
    EXPECT_EQ(window->CountJobs(), 1);
    EXPECT_TRUE(window->fStartButton->IsEnabled());
    Select(window, 0);
    PressKey(window, KEY_BACKSPACE);
    EXPECT_EQ(window->CountJobs(), 0);
    EXPECT_EQ(window->fJobList->CountItems(), 0);
    EXPECT_FALSE(window->fStartButton->IsEnabled());
    // Deleting with nothing left in the list must do no harm.
    PressKey(window, KEY_DELETE);
    EXPECT_EQ(window->CountJobs(), 0) << "nothing selected";
}

TEST_F(BatchExport, ClosingWhileRunningAsksNoKeepsItRunningAndYesStopsKeepingThePartialMovie)
{
    // 400 frames keep the export running through both questions, so that the movie is still
    // unfinished at the second one.
    const std::string walk = WriteProject("Walk.velm", 1, 400);
    BatchWnd* window = Open();
    ChooseFormat(window, AviIndex());
    window->DropFile(walk.c_str(), 8, 8, 0);
    Send(window, 5402);
    ASSERT_TRUE(RunUntil([window] { return Label(window, 0) != "Walk.velm"; }));
    // 0 is the answer No and 1 is Yes. After No the window and its worker go on as before.
    test::CloseAnswering(window, 0);
    ASSERT_TRUE(QV_Wnd::IsLiveWindow(window)) << "No";
    EXPECT_TRUE(window->HasWorker());
    // The question is checked in a helper whose failed asserts would end only the helper; this
    // wrapper ends the test as well.
    ASSERT_NO_FATAL_FAILURE(test::ExpectQuitQuestion());
    test::CloseAnswering(window, 1);
    EXPECT_FALSE(QV_Wnd::IsLiveWindow(window)) << "Yes";
    DrainEvents();
    QV_Movie movie;
    ASSERT_TRUE(movie.Open(Projects().append("/Walk.avi").c_str()));
    // The movie opens and is shorter than the job, so stopping closes the file properly instead of
    // leaving it unreadable or deleting it.
    EXPECT_GE(movie.FrameCount(), 1);
    EXPECT_LT(movie.FrameCount(), 400);
}

TEST_F(BatchExport, FailedJobsAreListedInOneAlertWhenTheQueueEnds)
{
    const std::string walk = WriteProject("Walk.velm", 1, 2);
    const std::string broken = WriteProject("Broken.velm", 1, 2);
    const std::string gone = WriteProject("Gone.velm", 1, 2);
    BatchWnd* window = Open();
    // The good project stands between the two bad ones, so a failure must not end the queue.
    window->DropFile(broken.c_str(), 8, 8, 0);
    window->DropFile(walk.c_str(), 8, 8, 0);
    window->DropFile(gone.c_str(), 8, 8, 0);
    // The files are spoiled after being dropped, because the window would refuse them at the drop
    // and no job would fail.
    test::WriteFile(broken, "garbage text\n");
    fs::remove(gone);
    Send(window, 5402);
    ASSERT_TRUE(RunToEnd(window));
    EXPECT_TRUE(fs::exists(Projects() + "/Walk00002.png")) << "the readable one is exported";
    EXPECT_EQ(window->CountJobs(), 0) << "failed jobs leave the queue";
    ASSERT_EQ(Alerts().shown.size(), 1u);
    EXPECT_EQ(Alerts().shown[0].message, "These projects could not be exported:");
    // The names stand one to a line in the order of the queue.
    EXPECT_EQ(Alerts().shown[0].detail, "Broken.velm\nGone.velm");

    // A write error of the render manager: the output folder went away.
    Alerts() = test::ShellAlerts();
    fs::create_directories(Out() + "/vanishing");
    Dialogs().answers = { Out() + "/vanishing" };
    window->fSingleFolder->SetValue(true);
    Send(window, 5405);
    ASSERT_TRUE(window->fSingleFolder->Value());
    // The folder has to exist when it is chosen, or the box would not stay checked, so it is
    // removed just before the start. fs::remove deletes an empty folder only, which holds here as
    // long as the window's own trial file is gone.
    fs::remove(Out() + "/vanishing");
    window->DropFile(walk.c_str(), 8, 8, 0);
    Send(window, 5402);
    ASSERT_TRUE(RunToEnd(window));
    ASSERT_EQ(Alerts().shown.size(), 1u);
    EXPECT_EQ(Alerts().shown[0].detail, "Walk.velm");
}

TEST_F(BatchExport, AWindowDestroyedAsTheLastJobFinishesClosesWithoutWaitingForTheWorker)
{
    const std::string walk = WriteProject("Walk.velm", 1, 1);
    BatchWnd* window = Open();
    window->DropFile(walk.c_str(), 8, 8, 0);
    // The interface holds this window's mutex while the worker finishes the last job, and goes
    // on to destroy the window, which stops the worker, still holding it.
    window->Lock();
    // Send takes the lock a second time and gives back that one alone, so this thread still holds
    // the window when it returns.
    Send(window, 5402);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The file on disk is the one sign of progress that can be watched here: the lock is held, so
    // the window's own state would not show that the worker is done. The time limit keeps a failed
    // export from hanging the test.
    while (!fs::exists(Projects() + "/Walk00001.png") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::exists(Projects() + "/Walk00001.png"));
    // The file appears before the worker has finished. The extra time lets it reach the steps
    // after the last frame, where it may want the window's lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // A watchdog ends the program should the window and the worker wait for each other.
    std::promise<void> stopped;
    // Two threads waiting for each other cannot be unwound, so the program is ended at once
    // without destructors. In the good case the promise is kept and the thread joined before the
    // 20 seconds are up.
    std::thread watchdog([done = stopped.get_future()] {
        if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            std::fprintf(stderr, "the window waits for the worker, which waits for the window\n");
            std::_Exit(1);
        }
    });
    const auto before = std::chrono::steady_clock::now();
    // OnDestroy is called directly, so that the worker is stopped while this thread holds the
    // lock, which is the order that could block.
    window->OnDestroy();
    stopped.set_value();
    watchdog.join();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_FALSE(window->HasWorker());
    // The lock is given back before DestroyWindow, which ends the window and the mutex with it.
    window->ReleaseLock();
    window->DestroyWindow();
    DrainEvents();
}

TEST_F(BatchExport, TheExportFolderIsTestedWithAFileOfItsOwnAndAnUnusableOneIsLeftUnchecked)
{
    fs::create_directories(Out() + "/kept");
    const std::string users = Out() + "/kept/____test_valid_folder.txt";
    // A file of the user's already has this name, so the window has to try the folder with a file
    // named otherwise. The contents and the count of one entry show that it neither touched this
    // file nor left its own behind.
    test::WriteFile(users, "the user's own notes");
    KavoPrefs::BatchExportDir = (Out() + "/kept").c_str();
    BatchWnd* window = Open();
    EXPECT_TRUE(window->fSingleFolder->Value());
    EXPECT_EQ(window->fFolderText->fText, "kept");
    EXPECT_EQ(test::ReadFile(users), "the user's own notes") << "never opened";
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(Out() + "/kept")) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u) << "the test file is gone again";
    window->DestroyWindow();

    test::WriteFile(Out() + "/plain", "");
    // A folder that is missing and a path that is a plain file are treated alike: the box is
    // unchecked and no folder is set.
    for (const std::string& folder : { Out() + "/missing", Out() + "/plain" }) {
        KavoPrefs::BatchExportDir = folder.c_str();
        window = Open();
        EXPECT_FALSE(window->fSingleFolder->Value()) << folder;
        EXPECT_TRUE(window->ExportFolder().IsEmpty()) << folder;
        window->DestroyWindow();
    }

    window = Open();
    // No answer is queued, so the dialog returns as cancelled and the box must not stay checked
    // without a folder.
    window->fSingleFolder->SetValue(true);
    Send(window, 5405);
    EXPECT_FALSE(window->fSingleFolder->Value()) << "the folder dialog was cancelled";
    ASSERT_EQ(Dialogs().requests.size(), 1u);
    EXPECT_EQ(Dialogs().requests[0].kind, Platform::FILE_DIALOG_FOLDER);
    EXPECT_EQ(Dialogs().requests[0].title, "Select Export Folder");
}

namespace {

std::map<std::string, std::string> FramesIn(const std::string& folder)
{
    // Name and complete contents of each file, so that comparing two maps compares two exports
    // byte for byte.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = test::ReadFile(entry.path().string());
    return files;
}

} // namespace

// Two jobs in order, the frames of each on three workers, against the same queue on one.
TEST_F(BatchExport, TwoJobsRunInOrderWithTheirFramesDividedAndWriteWhatOneWorkerWrites)
{
    // The last argument moves the square from frame to frame, so a picture written under the wrong
    // number makes the outputs differ.
    const std::string walk = WriteProject("Walk.velm", 1, 12, 64, 48, 12);
    const std::string run = WriteProject("Run.velm", 1, 9, 64, 48, 9);
    std::vector<std::map<std::string, std::string>> outputs;
    // The interface takes one of the threads: 2 leaves one render worker and 4 leaves three.
    for (int32_t threads : { 2, 4 }) {
        SetExportMachine(threads, 0);
        const std::string folder = Out() + "/t" + std::to_string(threads);
        fs::create_directories(folder);
        // Each round writes into its own folder, set before the window opens because that is when
        // the preference is read.
        KavoPrefs::BatchExportDir = folder.c_str();
        BatchWnd* window = Open();
        ASSERT_TRUE(window->fSingleFolder->Value());
        window->DropFile(walk.c_str(), 8, 8, 0);
        window->DropFile(run.c_str(), 8, 8, 0);
        Send(window, 5402);
        // The second job's first file comes after the first job's last.
        fs::file_time_type walkLast = fs::file_time_type::min();
        ASSERT_TRUE(RunToEnd(window));
        outputs.push_back(FramesIn(folder));
        for (int32_t frame = 1; frame <= 12; ++frame) {
            const auto time = fs::last_write_time(KavoRenderMgr::NumberedPath(QV_Path((folder + "/Walk.png").c_str()), frame).Buffer());
            // The latest time of the first job's files is taken, since several workers may finish
            // their frames in any order.
            walkLast = std::max(walkLast, time);
        }
        // Equal times are accepted, because a file system may store them too coarsely to tell two
        // quick writes apart.
        for (int32_t frame = 1; frame <= 9; ++frame)
            EXPECT_GE(fs::last_write_time(KavoRenderMgr::NumberedPath(QV_Path((folder + "/Run.png").c_str()), frame).Buffer()),
                      walkLast)
                << "Run frame " << frame;
        EXPECT_EQ(window->CountJobs(), 0);
        window->DestroyWindow();
        DrainEvents();
    }
    // 12 frames of the first project and 9 of the second. Without this count, two equally
    // incomplete exports would pass the comparison.
    EXPECT_EQ(outputs[0].size(), 21u);
    // The maps are compared inside EXPECT_TRUE, so a failure does not print the contents of the
    // picture files.
    EXPECT_TRUE(outputs[0] == outputs[1]) << "three workers write the files of one";
    EXPECT_TRUE(Alerts().shown.empty());
}

// Every worker holds while paused: no file is written then, and Continue writes each missing
// frame once, rewriting none of those written before the pause.
TEST_F(BatchExport, PauseHoldsEveryWorkerAndContinueLosesAndRepeatsNoFrame)
{
    // Long enough that the job cannot end before the pause arrives, even on a slow checked build.
    constexpr int32_t kFrames = 400;
    SetExportMachine(4, 0);
    const std::string walk = WriteProject("Walk.velm", 1, kFrames, 64, 48, kFrames);
    const std::string folder = Out() + "/frames";
    fs::create_directories(folder);
    KavoPrefs::BatchExportDir = folder.c_str();
    BatchWnd* window = Open();
    window->DropFile(walk.c_str(), 8, 8, 0);
    Send(window, 5402);
    ASSERT_TRUE(RunUntil([window] { return Label(window, 0) != "Walk.velm"; }));
    Send(window, 5402);
    ASSERT_EQ(window->State(), BatchWnd::kPaused);
    // Each of the three workers has reached its pause twice: none is between steps any more.
    ASSERT_TRUE(RunUntil([] { return PauseLog::The().Count() >= 6; }));
    // A further six pauses are waited for from here, so that the first snapshot is taken well
    // after the press and no frame begun before it is still being written.
    const size_t pauses = PauseLog::The().Count();
    ASSERT_TRUE(RunUntil([pauses] { return PauseLog::The().Count() >= pauses + 6; }));
    std::map<std::string, fs::file_time_type> held;
    for (const auto& entry : fs::directory_iterator(folder))
        held[entry.path().filename().string()] = fs::last_write_time(entry.path());
    // Another six pauses pass between the two snapshots, which gives a worker that did not hold
    // the time to write something.
    const size_t later = PauseLog::The().Count();
    ASSERT_TRUE(RunUntil([later] { return PauseLog::The().Count() >= later + 6; }));
    std::map<std::string, fs::file_time_type> stillHeld;
    for (const auto& entry : fs::directory_iterator(folder))
        stillHeld[entry.path().filename().string()] = fs::last_write_time(entry.path());
    // The maps hold names and write times, so this catches a new file as well as an old one
    // written again.
    EXPECT_EQ(held, stillHeld) << "nothing is written while paused";
    // Had all 400 frames been written already, the checks on Continue would prove nothing.
    ASSERT_LT(held.size(), static_cast<size_t>(kFrames));

    Send(window, 5402);
    ASSERT_TRUE(RunToEnd(window));
    const auto files = FramesIn(folder);
    EXPECT_EQ(files.size(), static_cast<size_t>(kFrames)) << "no frame lost";
    // The write times from the pause must still be the same at the end; a frame rendered again
    // would have a newer one even if its picture were equal.
    for (const auto& [name, time] : held)
        EXPECT_EQ(fs::last_write_time(folder + "/" + name), time) << name << " is not written again";
    EXPECT_EQ(window->CountJobs(), 0);
}
