// BatchWnd: the queue, its widgets, Start / Pause / Continue and the worker that exports job
// after job.
#include "app/exportwindows/batchwnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/application/kavoprefs.h"
#include "app/exportwindows/outputformats.h"
#include "framework/core/application/alert.h"
#include "framework/core/application/filedialog.h"
#include "framework/core/application/threadtrampoline.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_filestream.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_box.h"
#include "framework/gui/widgets/labels/qv_divider.h"
#include "framework/gui/widgets/labels/qv_dynamictext.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/gui/widgets/lists/qv_textlist.h"
#include "framework/media/moviefiles/qtcompression.h"
#include "framework/media/moviefiles/qv_aviwriter.h"
#include "framework/media/moviefiles/qv_movie.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/render/rendermanager.h"
#include "platform/system/platform_file.h"
#include "platform/system/platform_sleep.h"
#include "platform/system/platform_tempfile.h"

namespace {

// Layout sizes used by BuildViews. kSpacing serves as the gap between controls and as the margin
// of the outer column, and half of it separates the check boxes within a column.
constexpr int32_t kSpacing = 8;
constexpr int32_t kFieldWidth = 64;
constexpr int32_t kMenuWidth = 160;
constexpr int32_t kButtonWidth = 72;
constexpr int32_t kListWidth = 128;
constexpr int32_t kListHeight = 200;
constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
// The size the compression is tried at when the first project cannot be read.
constexpr int32_t kUnreadSize = 32;
// Used twice: Work sleeps this long between looks at the state while paused, and RenderJob hands
// the same interval to the export team for a pause within a job.
constexpr int32_t kPauseMs = 100;
constexpr const char* kBatchCopyHeader = "temp file - batch render";
// How long ShowProgress waits for the window before it gives up on that one label update.
constexpr int32_t kLabelWaitMs = 50;
// The worker waits for the window in slices, so that a stop reaches it between them.
constexpr int32_t kWaitSliceMs = 50;

// The ten quality flags in the order of their check boxes.
bool RenderSettings::*const kFlags[BatchWnd::kQualityFlags] = {
    &RenderSettings::fAntialias,         &RenderSettings::fShapeEffects,     &RenderSettings::fLayerEffects,
    &RenderSettings::fHalfSize,          &RenderSettings::fHalfFrameRate,    &RenderSettings::fReducedParticles,
    &RenderSettings::fExtraSmoothImages, &RenderSettings::fNtscSafe,         &RenderSettings::fNonPremultiplied,
    &RenderSettings::fVariableLineWidths,
};
// Indexed like kFlags, so a flag added or moved in one table must be added or moved at the same
// index here and in kFlashRules. BuildViews puts indexes 0 to 4 in the first column of check boxes
// and 5 to 9 in the second.
const char* const kFlagLabels[BatchWnd::kQualityFlags] = {
    "/Windows/BatchRender/AntialiasedEdges=Antialiased edges",
    "/Windows/BatchRender/ApplyShapeEffects=Apply shape effects",
    "/Windows/BatchRender/ApplyLayerEffects=Apply layer effects",
    "/Windows/BatchRender/RenderHalfSize=Render at half dimensions",
    "/Windows/BatchRender/RenderHalfFrameRate=Render at half frame rate",
    "/Windows/BatchRender/ReducedParticles=Reduced particles",
    "/Windows/BatchRender/ExtraSmoothImages=Extra-smooth images",
    "/Windows/BatchRender/NTSCSafe=Use NTSC-safe colors",
    "/Windows/BatchRender/NonPremultipliedAlpha=Do not premultiply alpha",
    "/Windows/BatchRender/VariableLineWidthsForSWF=Variable line widths (SWF)",
};
// Enabled for Flash alone: variable line widths; disabled for Flash: antialiasing, shape and
// layer effects, extra-smooth, NTSC-safe and non-premultiplied. The others stay enabled.
enum FlashRule { kAlways, kNotForFlash, kFlashOnly };
// Same order as kFlags. With Flash chosen and no run going, the boxes at indexes 3, 4, 5 and 9 are
// enabled; with another format, 0 to 8 are.
const FlashRule kFlashRules[BatchWnd::kQualityFlags] = {
    kNotForFlash, kNotForFlash, kNotForFlash, kAlways,      kAlways,
    kAlways,      kNotForFlash, kNotForFlash, kNotForFlash, kFlashOnly,
};

// Gives the AVI compressor test the signature of BatchWnd::AviTester, so that it can be swapped
// through SetAviTester.
bool TestAviCompression(int32_t width, int32_t height, QV_Wnd* parent)
{
    return TestAviCompressor(width, height, parent);
}

// Shared by every BatchWnd in the process, and never null because SetAviTester turns a null into
// the default.
BatchWnd::AviTester gAviTester = TestAviCompression;

// A project read from its file, without its layer scripts: nobody could be asked about them
// on the worker. Null when it is no readable document.
std::unique_ptr<KavoDoc> ReadProject(const char* path)
{
    // Only a regular file: a pipe or a device would hold the reader.
    if (!path || !Platform::IsReadableRegularFile(path))
        return nullptr;
    // Stream and document are both local until the read has succeeded, so an early return leaves
    // nothing behind for the caller to free.
    QV_FileStream stream;
    if (stream.Open(path, true) != 0)
        return nullptr;
    auto document = std::make_unique<KavoDoc>();
    // Set before ReadDocument so that the refusal is already in force while the file is being
    // read.
    document->SetScriptTrust(SCRIPT_TRUST_REFUSED);
    const bool read = document->ReadDocument(stream);
    stream.Close();
    if (!read)
        return nullptr;
    document->SetPath(path);
    return document;
}

// A folder's last name, whatever separators it ends in.
QV_String LastName(const QV_Path& folder)
{
    // For "/renders/final//" the loop leaves "/renders/final", whose last name is "final". The
    // size test keeps one character, so a bare "/" is not stripped down to an empty string.
    std::string text = folder.Buffer();
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    return QV_Path(text.c_str()).FileName();
}

// A folder new files can be made in: a file of our own made there exclusively and removed
// again (a file the user keeps there is never opened).
bool IsWritableFolder(const QV_String& folder)
{
    if (folder.IsEmpty())
        return false;
    // An empty name means that no file could be made, which counts as not writable. The file is
    // made rather than permissions inspected, so the answer comes from the same kind of operation
    // the export will need.
    const std::string probe = Platform::CreateTempFile(folder.Buffer(), ".velmo-folder-test-");
    if (probe.empty())
        return false;
    Platform::RemoveFile(probe.c_str());
    return true;
}

} // namespace

// Fills the background first and then lets the base class draw the child views over it. When
// BeginDrawing yields no graphics the fill is skipped, but the views are still asked to draw.
void BatchLayer::RenderViews()
{
    if (QV_Graphics* graphics = BeginDrawing())
        graphics->Clear(InterfaceColor(IC_WINDOW_BACKGROUND));
    QV_Layer::RenderViews();
}

// Replaces the check that TestCompression runs for AVI output. Passing null puts the default one
// back.
void BatchWnd::SetAviTester(AviTester tester)
{
    gAviTester = tester ? tester : TestAviCompression;
}

// Rounds to the nearest whole percent: a progress of 0.256 for "intro" gives "intro - 26%". The
// text is cut at 1023 characters, so an extremely long name would push the percentage out of the
// label rather than overrun the buffer.
QV_String BatchWnd::ProgressLabel(const QV_String& name, float progress)
{
    char text[1024];
    std::snprintf(text, sizeof text, "%s - %ld%%", name.Buffer(), std::lround(progress * 100.0f));
    return QV_String(text);
}

BatchWnd::BatchWnd(KavoWnd* owner, const QV_Rect& clientRect)
    : ClosableWnd(0, owner, Localize("/Windows/BatchRender/Title=Velmo Studio Batch Export"), clientRect, false)
    , fRect(clientRect)
{
    fLocationKeyName = "BatchWnd";
    fDefaults.Reset();
    fDefaults.fFormat = KavoGlobals::PreferredFormat;
    // A remembered folder that can no longer be written to is not adopted. fExportFolder then
    // stays empty, which means that each export goes beside its project.
    if (IsWritableFolder(KavoPrefs::BatchExportDir))
        fExportFolder = KavoPrefs::BatchExportDir;
    fJobs.reserve(static_cast<size_t>(fCapacity));
    // BuildViews has to come first, because UpdateControls and the Start button line below use the
    // widgets it creates.
    BuildViews();
    UpdateControls(false);
    fStartButton->Enable(false);
    FitToLayer();
    Center();
    Show();
    // The worker posts its messages to this id instead of calling the window directly, so it has
    // to be stored before a run can start.
    fWindowId = NativeId();
}

// The thread works on this object through a plain pointer, so it has to be stopped before the
// members are destroyed.
BatchWnd::~BatchWnd()
{
    StopWorker();
}

void BatchWnd::BuildViews()
{
    auto* column = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, kSpacing, kSpacing);

    auto* box = new QV_Box(Localize("/Windows/BatchRender/RenderQuality=Render Quality"));
    auto* columns = new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_ROW, kSpacing, 0, 0);
    for (int32_t i = 0; i < kQualityFlags; ++i) {
        // A column is opened at indexes 0 and 5 and closed at 4 and 9. If kQualityFlags stops
        // being a multiple of five, the last column would be opened without its Pop.
        if (i % 5 == 0)
            columns->PushV(QV_View::ALIGN_TOP, kSpacing / 2);
        fQuality[i] = new QV_CheckBox(Localize(kFlagLabels[i]), MSG_SETTING_CHANGED, kFollow);
        columns->AddChild(fQuality[i], QV_View::ALIGN_LEFT);
        if (i % 5 == 4)
            columns->Pop();
    }
    box->AddChild(columns);
    column->AddChild(box, QV_View::ALIGN_FILL);

    column->AddChild(new QV_StaticText(Localize("/Windows/BatchRender/DragFilesToAdd=Drag Velmo Studio files into this "
                                                "window to add to batch export list.")),
                     QV_View::ALIGN_LEFT);
    column->AddChild(new QV_Divider(false), QV_View::ALIGN_FILL);
    fSingleFolder = new QV_CheckBox(Localize("/Windows/BatchRender/ExportToASingleFolder=Export all files to a single "
                                             "folder:"),
                                    MSG_SINGLE_FOLDER, kFollow);
    column->AddChild(fSingleFolder, QV_View::ALIGN_LEFT);
    fFolderText = new QV_DynamicText(Localize("/Windows/BatchRender/OutputFilesInSameFolder=(Exported files will be "
                                              "placed in the same folder as the project file.)"),
                                     0, 0);
    column->AddChild(fFolderText, QV_View::ALIGN_LEFT);
    column->AddChild(new QV_Divider(false), QV_View::ALIGN_FILL);

    column->PushH(QV_View::ALIGN_LEFT, kSpacing);
    column->AddChild(new QV_StaticText(Localize("/Windows/BatchRender/StartFrame=Start frame")), QV_View::ALIGN_CENTER);
    fStartField = new QV_TextControl(kFieldWidth, "", MSG_SETTING_CHANGED, FIELD_UINT);
    column->AddChild(fStartField, QV_View::ALIGN_CENTER);
    column->AddChild(new QV_StaticText(Localize("/Windows/BatchRender/EndFrame=End frame")), QV_View::ALIGN_CENTER);
    fEndField = new QV_TextControl(kFieldWidth, "", MSG_SETTING_CHANGED, FIELD_UINT);
    column->AddChild(fEndField, QV_View::ALIGN_CENTER);
    column->Pop();

    column->PushH(QV_View::ALIGN_LEFT, kSpacing);
    column->AddChild(new QV_StaticText(Localize("/Windows/BatchRender/OutputFormat=Output format:")),
                     QV_View::ALIGN_CENTER);
    fFormatMenu = new QV_PopupMenu(kMenuWidth, true, kFollow);
    auto* formats = new QV_Menu("Format");
    // Limits the menu to the message ids reserved for formats, since each item sends
    // MSG_FORMAT_BASE plus its index and HandleMessage recognises them by that range.
    const int32_t count = std::min(CountFullFormats(), MSG_FORMAT_LAST - MSG_FORMAT_BASE + 1);
    for (int32_t index = 0; index < count; ++index) {
        // The last item is the Flash one. UpdateControls relies on this position when it decides
        // which quality boxes apply.
        const QV_String name = index == count - 1 ? QV_String(Localize("/Windows/BatchRender/Flash=Flash (SWF)"))
                                                  : FullFormatName(index);
        formats->AddItem(name.Buffer(), 0, MSG_FORMAT_BASE + index, 0);
    }
    fFormatMenu->SetMenu(formats);
    column->AddChild(fFormatMenu, QV_View::ALIGN_CENTER);
    column->Pop();

    column->PushH(QV_View::ALIGN_LEFT, kSpacing);
    fStartButton = new QV_Button(Localize("/Windows/BatchRender/Start=Start"), MSG_START, kButtonWidth, false, kFollow);
    // Fixes the width while keeping the height the button already has. The label later changes
    // between Start, Pause and Continue, and SetButtonLabel does not resize.
    fStartButton->SetSize(kButtonWidth, fStartButton->Frame().bottom - fStartButton->Frame().top + 1);
    column->AddChild(fStartButton, QV_View::ALIGN_TOP);
    fJobList = new QV_TextList(MSG_JOB_SELECTED);
    fJobList->SetSize(kListWidth, kListHeight);
    column->AddChild(fJobList, QV_View::ALIGN_TOP);
    column->Pop();

    fLayer = new BatchLayer(kFollow);
    fLayer->AddView(column);
    AddLayer(fLayer);
    ShowFolder();
}

// Derives both the check box and the text from fExportFolder, so call it after each change of that
// field. Only the folder's last name is displayed, not the whole path.
void BatchWnd::ShowFolder()
{
    fSingleFolder->SetValue(!fExportFolder.IsEmpty());
    if (fExportFolder.IsEmpty())
        fFolderText->SetValue(Localize("/Windows/BatchRender/OutputFilesInSameFolder=(Exported files will be placed in "
                                       "the same folder as the project file.)"));
    else
        fFolderText->SetValue(LastName(fExportFolder).Buffer());
}

void BatchWnd::SetButtonLabel(const char* key)
{
    fStartButton->fLabel = Localize(key);
    fStartButton->Redraw(true);
}

// Returns copies in queue order. During a run the first entry is the job being exported, because a
// job leaves the queue only after it has finished or failed.
std::vector<std::string> BatchWnd::Queue() const
{
    std::vector<std::string> paths;
    for (const auto& job : fJobs)
        paths.emplace_back(job->fPath.Buffer());
    return paths;
}

void BatchWnd::DropFile(const char* path, int32_t, int32_t, int32_t)
{
    if (!path || !*path)
        return;
    // The main window hands its document over from its own handler.
    Lock();
    // Doubles the reserved room when the queue is full. This is no limit on the number of jobs.
    if (static_cast<int32_t>(fJobs.size()) >= fCapacity) {
        fCapacity *= 2;
        fJobs.reserve(static_cast<size_t>(fCapacity));
    }
    // The project is read here just to check it and to take its name and frame range, and is then
    // discarded. The worker reads the file again in StartJob, so the export uses what is on disk
    // at that time.
    std::unique_ptr<KavoDoc> document = ReadProject(path);
    if (!document) {
        const QV_String name = QV_Path(path).FileName();
        Alert(this, ALERT_EXCLAMATION,
              Localize("/Windows/BatchRender/NotADocument=The file is not a Velmo Studio document."), name.Buffer(),
              nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
        ReleaseLock();
        return;
    }
    auto job = std::make_unique<BatchJob>();
    job->fPath = path;
    job->fName = document->Name();
    RenderSettings& settings = job->fSettings;
    settings.Reset();
    settings.fStartFrame = document->StartFrame();
    settings.fEndFrame = document->EffectiveEndFrame();
    // Keeps the range from running backwards: a start of 40 with an end of 25 becomes 40 to 40, a
    // single frame.
    settings.fEndFrame = std::max(settings.fEndFrame, settings.fStartFrame);
    // The job gets its own copy of the window's default flags, so changing the defaults later does
    // not affect jobs already queued. The format is not taken per job; StartJob sets it from the
    // run's format.
    for (bool RenderSettings::*flag : kFlags)
        settings.*flag = fDefaults.*flag;
    // The job and its row are both appended, because a row number in fJobList is used directly as
    // an index into fJobs.
    fJobs.push_back(std::move(job));
    fJobList->AddItem(fJobs.back()->fName.Buffer(), true);
    fStartButton->Enable(true);
    UpdateControls(false);
    ReleaseLock();
}

// Picks what the controls edit: the selected job's settings, or the defaults for new jobs when no
// valid row is selected. With three jobs, rows 0 to 2 give a job, while -1 or 3 gives fDefaults.
// The reference to a job's settings dies with the job, so don't keep it across a removal.
RenderSettings& BatchWnd::FocusedSettings(bool& jobSelected)
{
    const int32_t selected = fJobList->fSelected;
    jobSelected = selected >= 0 && selected < CountJobs();
    return jobSelected ? fJobs[static_cast<size_t>(selected)]->fSettings : fDefaults;
}

// Moves values in one direction per call. With true it stores the controls into the focused
// settings and stops there; with false it fills the controls from those settings and then works
// out which of them are enabled. It has to be called with false after a change of selection,
// format or run state.
void BatchWnd::UpdateControls(bool toValues)
{
    bool jobSelected = false;
    RenderSettings& settings = FocusedSettings(jobSelected);
    if (toValues) {
        if (jobSelected) {
            // The start is clamped and stored first because it is the lower limit for the end
            // frame. With a start of 50, the end field is held to the range from 50 to kMaxFrame.
            // The defaults have no frame range, so this is skipped when no job is selected.
            ClampFrameField(fStartField, 0, kMaxFrame);
            settings.fStartFrame = fStartField->IntValue();
            ClampFrameField(fEndField, settings.fStartFrame, kMaxFrame);
            settings.fEndFrame = fEndField->IntValue();
        }
        for (int32_t i = 0; i < kQualityFlags; ++i)
            settings.*kFlags[i] = fQuality[i]->Value();
        return;
    }
    fStartField->SetValue(settings.fStartFrame);
    fEndField->SetValue(settings.fEndFrame);
    QV_Menu* formats = fFormatMenu->Menu();
    // Has to precede the test for Flash below, which reads the check mark in the menu.
    CheckPreferredFormat(fFormatMenu, MSG_FORMAT_BASE);
    for (int32_t i = 0; i < kQualityFlags; ++i)
        fQuality[i]->SetValue(settings.*kFlags[i]);

    const bool idle = fState == kIdle;
    // While running or paused, row 0 is the job the worker holds. Its settings were already copied
    // to fWork, so edits to it would have no effect on the export, and its controls are disabled.
    const bool inProgress = !idle && jobSelected && fJobList->fSelected == 0;
    fSingleFolder->Enable(idle);
    fFormatMenu->Enable(idle);
    fStartField->Enable(jobSelected && !inProgress);
    fEndField->Enable(jobSelected && !inProgress);
    const bool flash = formats->IsCheckedAt(formats->CountItems() - 1);
    // The Flash rules are applied only while idle. During a run, the boxes of the jobs still
    // waiting are all enabled, and just those of the job in progress are disabled.
    for (int32_t i = 0; i < kQualityFlags; ++i) {
        bool enabled = true;
        if (inProgress)
            enabled = false;
        else if (idle && kFlashRules[i] == kNotForFlash)
            enabled = !flash;
        else if (idle && kFlashRules[i] == kFlashOnly)
            enabled = flash;
        fQuality[i]->Enable(enabled);
    }
}

// Stores the menu index as the preference and the format it translates to in fDefaults, then
// refreshes the controls because the Flash rules depend on the choice. With nothing checked, both
// stay as they were.
void BatchWnd::FormatChosen()
{
    const int32_t index = fFormatMenu->Menu()->FirstChecked();
    if (index < 0)
        return;
    KavoGlobals::PreferredFormat = index;
    fDefaults.fFormat = FormatOfFullIndex(index);
    UpdateControls(false);
}

void BatchWnd::HandleMessage(QV_Message* message)
{
    if (!message)
        return;
    const int32_t what = message->fWhat;
    // The format items occupy a range of ids, so they are tested before the switch.
    if (what >= MSG_FORMAT_BASE && what <= MSG_FORMAT_LAST) {
        FormatChosen();
        return;
    }
    switch (what) {
    case MSG_SETTING_CHANGED:
        UpdateControls(true);
        return;
    case MSG_START:
        PressStart();
        return;
    case MSG_JOB_SELECTED:
        UpdateControls(false);
        return;
    case MSG_QUEUE_DONE:
        QueueDone(message);
        return;
    case MSG_ROW_CHANGED:
        fJobList->Redraw(true);
        return;
    case MSG_SINGLE_FOLDER: {
        // This message has two sources. The folder dialog's answer carries a "path"; the check box
        // click does not. A click that checks the box opens the dialog and returns, so folder and
        // preference stay untouched until an answer arrives. A click that clears it empties the
        // folder.
        QV_String path;
        if (message->GetStringCopy("path", path)) {
            fExportFolder = path;
        } else if (fSingleFolder->Value()) {
            // Checked only once a folder is chosen.
            fSingleFolder->SetValue(false);
            ShowFolderDialog(this, Localize("/Windows/BatchRender/SelectExportFolder=Select Export Folder"), this);
            return;
        } else {
            fExportFolder = "";
        }
        KavoPrefs::BatchExportDir = fExportFolder;
        ShowFolder();
        return;
    }
    case -1004:
        return;
    default:
        ClosableWnd::HandleMessage(message);
    }
}

// One button drives three transitions: running to paused, paused to running, and idle to a new
// run. The first two just change fState, which the worker and the export team look at themselves;
// no thread is stopped or started for a pause.
void BatchWnd::PressStart()
{
    if (fState == kRunning) {
        fState = kPaused;
        SetButtonLabel("/Windows/BatchRender/Continue=Continue");
        return;
    }
    if (fState == kPaused) {
        fState = kRunning;
        SetButtonLabel("/Windows/BatchRender/Pause=Pause");
        return;
    }
    // A new run needs an empty thread slot and at least one job.
    if (fThread || fJobs.empty())
        return;
    const int32_t index = fFormatMenu->Menu()->FirstChecked();
    // Sends the current format through the same path as a menu choice, so that the preference and
    // fDefaults agree with the menu before the run copies them. The max keeps the id in the format
    // range when nothing is checked.
    QV_Message chosen(MSG_FORMAT_BASE + std::max(index, 0));
    HandleMessage(&chosen);
    UpdateControls(true);
    if (!TestCompression()) {
        fStartButton->Redraw(true);
        return;
    }
    // Format and folder are copied for the whole run, so the worker does not read the fields that
    // the controls change.
    fBatchFormat = fDefaults.fFormat;
    fRunFolder = fExportFolder;
    // The first job goes to the worker from here: it need not wait for this window to start.
    fFirstPath = fJobs.front()->fPath;
    fFirstName = fJobs.front()->fName;
    // From here on the worker has its own copy of the first job's settings, taken before the
    // thread exists and therefore without any locking.
    fWork.CopyFrom(fJobs.front()->fSettings);
    fFirstTaken = true;
    fViewQualityFlags = KavoGlobals::QualityFlags;
    fState = kRunning;
    SetButtonLabel("/Windows/BatchRender/Pause=Pause");
    // Has to be set before the thread starts, because Work sets fIdle to true when it ends.
    // Setting it afterwards could overwrite the result of a very short run.
    fIdle = false;
    fThread = StartThread(WorkerThread, this, THREAD_PRIORITY_BELOW_NORMAL);
    // Without a thread nobody would post MSG_QUEUE_DONE, so the state and the label are put back
    // here.
    if (!fThread) {
        fIdle = true;
        fState = kIdle;
        SetButtonLabel("/Windows/BatchRender/Start=Start");
    }
    UpdateControls(false);
}

// Asks about the compression once, on the window's side and before the worker exists. Outputs that
// are not movies pass at once. Only the first job's frame size is tried, fitted to the format and
// to its half-size flag, as StartJob will do with it.
bool BatchWnd::TestCompression()
{
    const ExportOutput output = ExportOutputOf(fDefaults.fFormat);
    if (!IsMovieOutput(output))
        return true;
    int32_t width = kUnreadSize;
    int32_t height = kUnreadSize;
    if (std::unique_ptr<KavoDoc> first = ReadProject(fJobs.front()->fPath.Buffer())) {
        width = first->Width();
        height = first->Height();
        FitMovieFrame(fDefaults.fFormat, fJobs.front()->fSettings.fHalfSize, width, height);
    }
    // AVI goes through the replaceable tester with the frame size; other movie output asks for a
    // QuickTime compressor.
    const bool usable = output == ExportOutput::kAvi ? gAviTester(width, height, this) : ChooseQuickTimeCompressor(this);
    if (!usable)
        Alert(this, ALERT_EXCLAMATION,
              Localize("/Windows/BatchRender/IncompatibleCompression1=The compression method you chose does not appear "
                       "to be compatible"),
              Localize("/Windows/BatchRender/IncompatibleCompression2=with Velmo Studio. Please choose another type of "
                       "movie compression."),
              nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
    return usable;
}

void BatchWnd::QueueDone(QV_Message* message)
{
    // The worker posts this message as its last step, so the wait for it to end is short. It comes
    // before the state turns idle, so a new Start cannot meet the old thread.
    StopWorker();
    fState = kIdle;
    UpdateControls(false);
    SetButtonLabel("/Windows/BatchRender/Start=Start");
    // The queue may not be empty: a project dropped after the worker found nothing left stays
    // queued and waits for the next Start.
    fStartButton->Enable(!fJobs.empty());
    QV_String failed;
    if (message->GetStringCopy("failed", failed) && !failed.IsEmpty())
        Alert(this, ALERT_EXCLAMATION,
              Localize("/Windows/BatchRender/FailedJobs=These projects could not be exported:"), failed.Buffer(),
              nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
}

// Backspace and Delete remove the selected job only when the list, or nothing, has the focus.
// Otherwise the key goes to the base class, so that it still edits text in the frame fields.
void BatchWnd::KeyDown(int32_t key, int32_t modifiers)
{
    QV_Layer* top = TopLayer();
    QV_View* focus = top ? top->FocusView() : nullptr;
    if ((key != KEY_BACKSPACE && key != KEY_DELETE) || (focus && focus != fJobList)) {
        ClosableWnd::KeyDown(key, modifiers);
        return;
    }
    const int32_t selected = fJobList->fSelected;
    // The front job can't be removed while a run is going or paused. The worker later removes
    // whatever is at the front, so taking it away here would make that step drop the wrong job.
    if (selected < 0 || selected >= CountJobs() || (selected == 0 && fState != kIdle))
        return;
    fJobs.erase(fJobs.begin() + selected);
    fJobList->RemoveItem(selected, true);
    if (fJobs.empty())
        fStartButton->Enable(false);
    UpdateControls(false);
}

// Asks only when a run is going or paused, and after the base class has agreed. The answer 1 is
// the second button, Yes; any other answer keeps the window open. Nothing is stopped here: that
// happens in OnDestroy.
bool BatchWnd::CanClose()
{
    if (!ClosableWnd::CanClose())
        return false;
    if (fState == kIdle)
        return true;
    Lock();
    const int answer = Alert(this, ALERT_EXCLAMATION,
                             Localize("/Windows/BatchRender/RenderInProgress=Rendering in progress."),
                             Localize("/Windows/BatchRender/AreYouSure=Are you sure you want to quit?"), nullptr,
                             Localize("/Strings/No=No"), Localize("/Strings/Yes=Yes"), nullptr);
    ReleaseLock();
    return answer == 1;
}

// The stop signal is fStopMutex itself, which the worker probes in StopRequested. Called from
// QueueDone, OnDestroy and the destructor, so it also runs when no thread is left.
void BatchWnd::StopWorker()
{
    StopWorkerThread(fStopMutex, fThread);
}

// The worker still changes the job list and posts to this window, so it has to end before the base
// class takes the window down.
void BatchWnd::OnDestroy()
{
    // The worker gives up waiting for this window's mutex between its slices of 50 ms.
    StopWorker();
    ClosableWnd::OnDestroy();
}

// The caller must hold the window's lock, as DropFirstJob does. Job and row are removed together
// to keep the indexes of fJobs and fJobList equal.
void BatchWnd::PopFinishedJob()
{
    if (fJobs.empty())
        return;
    fJobs.erase(fJobs.begin());
    fJobList->RemoveItem(0, true);
}

void BatchWnd::PrepareSwfExport(KavoDoc& document, const RenderSettings& settings)
{
    ::PrepareSwfExport(document, settings.fReducedParticles, fFrameImage);
}

void BatchWnd::WorkerThread(void* window)
{
    static_cast<BatchWnd*>(window)->Work();
}

// A mutex used as a flag: if it can't be taken at once, someone else holds it and that means stop.
// It is released immediately, so that the stopping side can take it.
bool BatchWnd::StopRequested()
{
    if (!fStopMutex.TryLockFor(0))
        return true;
    fStopMutex.Unlock();
    return false;
}

// Runs on the worker thread: take a job, open its output, render, close the output, drop the job
// from the queue. A job that fails is noted by name and the queue goes on; a stop leaves the loop
// with the current job still queued.
void BatchWnd::Work()
{
    QV_String failed;
    // Becomes true only when TakeFirstJob finds the queue empty. A stopped run leaves it false and
    // posts no message, because the side that stopped it is already waiting for the thread.
    bool queueEnded = false;
    QV_Path path;
    QV_String name;
    while (!StopRequested()) {
        // Between jobs the pause holds here; within one, every render worker holds.
        if (fState == kPaused) {
            Platform::SleepMilliseconds(kPauseMs);
            continue;
        }
        // The first job was copied by PressStart, so it skips the wait for the window's lock.
        // Later ones are fetched by TakeFirstJob.
        if (fFirstTaken) {
            fFirstTaken = false;
            path = fFirstPath;
            name = fFirstName;
        } else if (!TakeFirstJob(path, name, queueEnded)) {
            break;
        }
        // StartJob can fail halfway, with a document loaded or a writer open, so FinishJob cleans
        // up here too. The job is dropped as well; otherwise the loop would take the same one
        // again without end.
        if (!StartJob(path)) {
            FinishJob();
            failed.Append(failed.IsEmpty() ? "" : "\n");
            failed.Append(name);
            if (!DropFirstJob())
                break;
            continue;
        }
        const ExportTeam::Result result = RenderJob(name);
        // A stopped job keeps what it wrote, and stays queued.
        if (!result.fRanToEnd && result.fError == KavoRenderMgr::kNoError)
            break;
        // FinishJob stands first in the condition on purpose: with the operands swapped, a failed
        // render would skip it and leave the output open.
        if (!FinishJob() || !result.fRanToEnd) {
            failed.Append(failed.IsEmpty() ? "" : "\n");
            failed.Append(name);
        }
        if (!DropFirstJob())
            break;
    }
    // Closes what a stop during rendering left open. The frame image is kept from job to job and
    // freed only after this.
    FinishJob();
    fFrameImage.Free();
    fIdle = true;
    if (queueEnded) {
        // Once PostRecord has accepted the message it is no longer ours; if it refuses, it has to
        // be deleted here.
        auto* done = new QV_Message(MSG_QUEUE_DONE);
        done->Set("failed", failed);
        if (!PostRecord(fWindowId, done))
            delete done;
    }
}

// Bundles the state that StartJob prepared and runs the export team on it until the job ends,
// fails or is stopped. The team works with this object's members, so they must stay unchanged
// until Run returns.
ExportTeam::Result BatchWnd::RenderJob(const QV_String& name)
{
    ExportTeam::Job job =
        ExportTeam::JobFor(fWork, fOutput, fCopies, fWorkerCount, fDocument.get(), fFrameImage, fWriters, fStopMutex);
    // Gives each copy of the project the same treatment as fDocument: baked physics and the fitted
    // frame size. Width and height are captured by value, so the copies don't need to look at the
    // image.
    job.fPrepareCopy = [width = fFrameImage.Width(), height = fFrameImage.Height()](KavoDoc& copy) {
        copy.UseBakedPhysics(true);
        if (copy.Width() != width || copy.Height() != height)
            copy.SetShape(width, height);
    };
    job.fViewQualityFlags = fViewQualityFlags;
    job.fPaused = [this] { return fState == kPaused; };
    job.fPauseMs = kPauseMs;
    ExportTeam team(job);
    // Points to a local object, so it is valid only during Run and is cleared right after.
    fTeam = &team;
    const ExportTeam::Result result =
        team.Run([&](const QV_PixelBuffer*, int32_t, float done) { ShowProgress(name, done); });
    fTeam = nullptr;
    return result;
}

// A false result has two meanings, told apart by queueEnded: it is set to true for an empty queue
// and left alone when a stop came during the wait. Path, name and settings are copied under the
// lock because the window may edit the job later. The job itself stays queued until DropFirstJob.
bool BatchWnd::TakeFirstJob(QV_Path& path, QV_String& name, bool& queueEnded)
{
    while (!TryLockFor(kWaitSliceMs)) {
        if (StopRequested())
            return false;
    }
    const bool any = !fJobs.empty();
    queueEnded = !any;
    if (any) {
        const BatchJob& job = *fJobs.front();
        path = job.fPath;
        name = job.fName;
        fWork.CopyFrom(job.fSettings);
    }
    ReleaseLock();
    return any;
}

// Loads the project and prepares the output, the frame image and the settings for RenderJob. On
// false, some of this may already exist; the caller has to run FinishJob in either case.
bool BatchWnd::StartJob(const QV_Path& path)
{
    fDocument = ReadProject(path.Buffer());
    if (!fDocument)
        return false;
    KavoDoc& document = *fDocument;
    document.UseBakedPhysics(true);
    RenderSettings& settings = fWork;
    settings.fFormat = fBatchFormat;
    fOutput = ExportOutputOf(fBatchFormat);
    const QV_String& shown = document.Name();
    // Swaps the project's extension for that of the format: "intro.v2.kavo" with the extension
    // "avi" becomes "intro.v2.avi". A name without a dot is used whole.
    QV_String file = shown.FindLast('.') < 0 ? QV_String(shown.Buffer()) : shown.BeforeLast('.');
    const QV_String extension = FormatExtension(fBatchFormat);
    if (!extension.IsEmpty()) {
        file.Append(".");
        file.Append(extension);
    }
    // An empty run folder means beside the project file.
    const QV_String folder = fRunFolder.IsEmpty() ? path.Folder() : QV_String(fRunFolder);
    settings.fOutputPath = QV_Path::Joined(folder.Buffer(), file.Buffer());

    int32_t width = document.Width();
    int32_t height = document.Height();
    // The fitting may change the size, for instance for half dimensions. The document is reshaped
    // to match before the image is allocated, so that both have the same dimensions.
    FitMovieFrame(fBatchFormat, settings.fHalfSize, width, height);
    if (width != document.Width() || height != document.Height())
        document.SetShape(width, height);
    if (!AllocateFilled(fFrameImage, width, height, document.BackCol()))
        return false;
    if (IsMovieOutput(fOutput)) {
        const ExportTiming timing = TimingOf(document, settings);
        // The compression chosen at Start, without asking again.
        if (fMovieWriter.Open(fFrameImage, settings.fOutputPath.Buffer(), timing.fps, timing.frames,
                              MovieKindOfFormat(fBatchFormat), nullptr, true) != MOVIE_OPENED)
            return false;
        // These are plain copies of the pointers inside fMovieWriter, and the settings point to
        // fWriters in turn. FinishJob clears both once the movie is closed.
        fWriters.fAvi = fMovieWriter.fAviWriter;
        fWriters.fQuickTime = fMovieWriter.fQtWriter;
        settings.fMovieWriters = &fWriters;
    } else if (fOutput == ExportOutput::kSwf) {
        PrepareSwfExport(document, settings);
        fSwfMovie = NewSwfMovie(document, settings, fFrameImage, fSoundStream);
        settings.fSwfMovie = fSwfMovie;
    } else if (fOutput == ExportOutput::kNothing) {
        // A format without any output counts as a failed job and ends up in the list shown at the
        // end of the run.
        return false;
    }
    // Changes the worker's copy only. The job in the queue and the check box keep their value.
    if (TooLargeForExtraSmooth(fFrameImage.Width(), fFrameImage.Height()))
        settings.fExtraSmoothImages = false;
    settings.fDocument = fDocument.get();
    settings.fTarget = &fFrameImage;
    // The workers read their copies of the project from the stream, each on its own thread.
    fWorkerCount = ExportWorkersFor(fOutput, document, 0, settings);
    // Copies are written only if the first estimate, made with a stream size of 0, calls for
    // several workers. The count is then worked out again with the real size, which may lower it.
    // If writing fails, the job still runs with a single worker.
    if (fWorkerCount > 1)
        fWorkerCount = fCopies.Write(document, kBatchCopyHeader)
                           ? ExportWorkersFor(fOutput, document, fCopies.StreamBytes(), settings)
                           : 1;
    return true;
}

// Closes the output and lets go of the job, also after a StartJob that got only partway. Returns
// false when a movie or SWF file could not be completed; without such a writer the result is true.
bool BatchWnd::FinishJob()
{
    bool written = true;
    if (fMovieWriter.fAviWriter || fMovieWriter.fQtWriter)
        written = CloseMovieWithSoundtrack(fMovieWriter, fDocument.get(), fWork.fStartFrame, fWork.fEndFrame);
    fWriters = RenderMovieWriters();
    // The save is the left operand, so it runs even if an earlier step has already failed.
    if (fSwfMovie)
        written = SaveSwfMovie(fSwfMovie, fSoundStream, fWork.fOutputPath) && written;
    fWorkerCount = 1;
    fWork.fMovieWriters = nullptr;
    fWork.fSwfMovie = nullptr;
    fWork.fDocument = nullptr;
    fWork.fTarget = nullptr;
    fWork.fSpareImage = nullptr;
    // Comes last: the soundtrack above is taken from the document, and the settings must no longer
    // point to it when it is freed.
    fDocument.reset();
    return written;
}

// False means that a stop arrived before the lock was free; nothing was removed and the lock is
// not held.
bool BatchWnd::DropFirstJob()
{
    // Tried again until it is taken (the job stays first meanwhile), in slices so that a stop
    // gets through.
    while (!TryLockFor(kWaitSliceMs)) {
        if (StopRequested())
            return false;
    }
    PopFinishedJob();
    ReleaseLock();
    return true;
}

// Gives up quietly when the window is busy, so that rendering is not held back for long by a
// label; a later call shows the newer percentage. Row 0 is the right one because new jobs are
// appended and KeyDown refuses to remove the front job during a run.
void BatchWnd::ShowProgress(const QV_String& name, float progress)
{
    if (!TryLockFor(kLabelWaitMs))
        return;
    if (!fJobs.empty()) {
        fJobList->SetItemLabel(0, ProgressLabel(name, progress).Buffer());
        // The label is changed here under the lock, but the redraw is left to the window, which
        // does it when it handles this message.
        auto* changed = new QV_Message(MSG_ROW_CHANGED);
        if (!PostRecord(fWindowId, changed))
            delete changed;
    }
    ReleaseLock();
}
