// QV_App: the run operation, the settings files, the string table and the folders.
#include "framework/core/application/qv_app.h"

#include "framework/core/text/localize.h"
#include "framework/core/application/multitouch.h"
#include "framework/core/application/printscripterror.h"
#include "framework/core/application/qv_framework.h"
#include "framework/core/application/tempfilepath.h"
#include "framework/core/records/deletemessage.h"
#include "platform/windows/platform_events.h"
#include "platform/system/platform_file.h"
#include "platform/system/platform_process.h"
#include "platform/system/platform_tempfile.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

QV_App* gApp = nullptr;

namespace {

const char kApplicationName[] = "Velmo Studio Dovra";
const char kVersion[] = "8.2";
const char kMakerFolder[] = "Halvarn";

std::mutex gFolderMutex;
std::string gProgramFolderOverride;
QV_App::EventDispatcher gEventDispatcher = nullptr;
QV_App::TimerWait gTimerWait = nullptr;
QV_App::TimerRun gTimerRun = nullptr;
QV_App::FontLoader gFontLoader = nullptr;
QV_App::ColorHandler gColorLoader = nullptr;
QV_App::ColorHandler gColorSaver = nullptr;

// Static objects are made before main, on the thread that started the program.
const std::thread::id gStartThread = std::this_thread::get_id();
// The application's destructor closes posting under this mutex before it frees what is still
// queued, so a record that another thread posts meanwhile is either refused or freed.
std::mutex gInterfaceMutex;
// Guarded by gInterfaceMutex, like gPostingOpen. Its first value comes from gStartThread, which
// must therefore be defined above it.
std::thread::id gInterfaceThread = gStartThread;
bool gPostingOpen = false;

// Sets both values under one lock, so that PostRecord and IsInterfaceThread never see a new thread
// with an old posting state.
void TakeInterfaceThread(bool postingOpen)
{
    std::lock_guard<std::mutex> lock(gInterfaceMutex);
    gInterfaceThread = std::this_thread::get_id();
    gPostingOpen = postingOpen;
}

// Appends a component to a folder and creates it when it is missing.
void AppendCreated(QV_Path& folder, const char* name)
{
    folder.AppendComponent(name);
    if (!Platform::FolderExists(folder.Buffer()))
        Platform::CreateFolder(folder.Buffer());
}

} // namespace

// Built from the constants rather than from fName and fVersion, so renaming the application during
// start-up does not change the id that the instance lock uses.
QV_String MakeInstanceId()
{
    QV_String id(kVersion);
    id.Append(kApplicationName);
    id.RemoveChar(' ');
    return id;
}

QV_App::QV_App()
    : fName(kApplicationName)
    , fVersion(kVersion)
    , fAlreadyRunning(false)
    , fQuitRequested(false)
    , fInstanceLock(nullptr)
    , fInstanceId(MakeInstanceId())
    , fEventQueueOpen(Platform::OpenEventQueue())
{
    gApp = this;
    // Posting opens only if the queue did; otherwise PostRecord refuses each record and its caller
    // keeps it.
    TakeInterfaceThread(fEventQueueOpen);
}

QV_App::~QV_App()
{
    // If a later application object has replaced this one in gApp, the interface thread and the
    // posting state are that object's and stay untouched.
    if (gApp == this) {
        std::lock_guard<std::mutex> lock(gInterfaceMutex);
        gInterfaceThread = gStartThread;
        gPostingOpen = false;
    }
    if (fEventQueueOpen) {
        // The queue must be emptied before it closes, while its records can still be taken out and
        // freed.
        DeleteQueuedRecords();
        Platform::CloseEventQueue();
    }
    Platform::ReleaseInstanceLock(fInstanceLock);
    // The global table pointer refers to a member of this object and would dangle once the object
    // is gone.
    if (LocalizationTable() == &fStrings)
        SetLocalizationTable(nullptr);
    if (gApp == this)
        gApp = nullptr;
}

void QV_App::HandleMessage(QV_Message*)
{
}

void QV_App::Startup(const char*)
{
}

void QV_App::Shutdown()
{
}

void QV_App::Run()
{
    // The loop will run on this thread: from here on alerts open here, and other threads'
    // alerts wait for it.
    TakeInterfaceThread(fEventQueueOpen);
    // Any lock from an earlier Run goes first, since the assignment below would lose its pointer.
    // A running instance is only noted in fAlreadyRunning; the start-up goes on either way.
    Platform::ReleaseInstanceLock(fInstanceLock);
    fInstanceLock = Platform::AcquireInstanceLock(fInstanceId.Buffer(), PrefsFolder().Buffer(),
                                                  &fAlreadyRunning);

    // The start-up may rename the application (another edition for another language); the
    // settings still go back where they came from.
    const QV_Path userSettingsPath = UserSettingsPath();
    const QV_Path appSettingsPath = AppSettingsPath();
    // Loading comes before ChooseLocale, which fills in a locale only when the user's settings
    // have none, and LoadStrings then picks the string file by that value.
    fUserSettings.Load(userSettingsPath.Buffer());
    fAppSettings.Load(appSettingsPath.Buffer());
    ChooseLocale();
    // Runs that crashed or were killed left their temporary files behind.
    RemoveStaleTempFiles();

    LoadStrings();
    LoadFonts();
    LoadColors();

    // Startup may already call PostQuit. The loop is then skipped, but Shutdown and the saving
    // below still take place.
    Startup(DocumentPath());
    if (!fQuitRequested)
        RunLoop();
    Shutdown();

    // Done before the settings are written, so anything the saver puts into them reaches the
    // files.
    SaveColors();
    fUserSettings.Save(userSettingsPath.Buffer());
    fAppSettings.Save(appSettingsPath.Buffer());
    RemoveTempFiles();
}

void QV_App::PostQuit()
{
    // Run tests the flag before it enters the loop; a loop already running ends through the quit
    // message posted below.
    fQuitRequested = true;
    CloseScriptConsoleWindow();
    Platform::PostQuit(0);
}

void QV_App::RunLoop()
{
    for (;;) {
        int result = ProcessEvent();
        if (result == 0)
            return;
        if (result < 0) {
            // Leaving through the normal shut-down keeps the user's settings and documents.
            std::fprintf(stderr, "The message queue failed; the program is closing.\n");
            return;
        }
    }
}

int QV_App::ProcessEvent()
{
    // Due ticks go out first, even when events are waiting, so a busy queue cannot starve the
    // timers.
    if (gTimerRun)
        gTimerRun();
    if (!Platform::EventWaiting()) {
        // With a wait of 40, for example, the step sleeps at most 40 milliseconds; if no event
        // comes it returns 1, and the next step sends the tick. A negative wait sleeps until an
        // event arrives.
        const int32_t wait = gTimerWait ? gTimerWait() : -1;
        if (wait < 0) {
            if (!Platform::WaitForEvent())
                return -1;
        } else if (!Platform::WaitForEventTimeout(wait)) {
            // A timer is due now.
            return 1;
        }
    }
    Platform::Event event;
    // Only a positive result carries an event to deliver. Zero, the quit message, and a negative
    // failure go straight back to the caller, and RunLoop ends on both.
    const int result = Platform::GetEvent(&event);
    if (result > 0)
        Deliver(event);
    return result;
}

bool QV_App::ProcessRepaintEvent(bool (*accept)(const Platform::NativeEvent& event))
{
    Platform::Event event;
    if (!Platform::TakeWindowEvent(&event))
        return false;
    const Platform::NativeEventKind kind = event.native.kind;
    // The accept routine is asked only about events that are neither a repaint nor a size change.
    if (kind == Platform::NATIVE_PAINT || kind == Platform::NATIVE_SIZE || (accept && accept(event.native)))
        Deliver(event);
    // True for a dropped event too, so a caller can repeat the call until it returns false to work
    // through everything waiting.
    return true;
}

void QV_App::Deliver(Platform::Event& event)
{
    // Window events and other kinds without a posted record go to the dispatcher, and the record
    // handling below is skipped.
    if (event.kind != Platform::EVENT_RECORD) {
        if (gEventDispatcher)
            gEventDispatcher(event);
        else if (event.kind == Platform::EVENT_WINDOW && event.native.kind == Platform::NATIVE_RECORD)
            DeleteMessage(static_cast<QV_Message*>(event.native.record));
        return;
    }
    QV_Message* message = static_cast<QV_Message*>(event.record);
    if (!message)
        return;
    void* handler = nullptr;
    message->FindPtr("handler", handler);
    // Asked before the dispatch, because the receiver gets the message itself and could change it.
    // The answer is needed again afterwards to release the worker.
    bool touchEvent = IsMultiTouchEvent(*message);
    if (touchEvent && !IsMultiTouchTarget(handler)) {
        // A touch event for a window that is gone, or no longer the target, goes nowhere.
    } else if (handler) {
        // A receiver that has gone since the record was posted gets nothing, nor does a new
        // one at its address.
        if (QV_Handler* receiver = QV_Handler::Receiver(*message))
            receiver->DispatchMessage(message);
    } else if (gApp) {
        gApp->Lock();
        gApp->DispatchMessage(message);
        gApp->Unlock();
    }
    // The multi-touch worker posts the next event only once this one is handled.
    if (touchEvent)
        MultiTouchPending = false;
    // The loop owns the record and frees it whether or not anyone received it, so a handler must
    // not keep the pointer.
    DeleteMessage(message);
}

bool QV_App::IsInterfaceThread()
{
    std::lock_guard<std::mutex> lock(gInterfaceMutex);
    return std::this_thread::get_id() == gInterfaceThread;
}

bool QV_App::PostRecord(QV_Message* record)
{
    // The lock is held across the post as well as the test; otherwise the destructor could empty
    // the queue between the two and the record would be left behind.
    std::lock_guard<std::mutex> lock(gInterfaceMutex);
    return gPostingOpen && Platform::PostRecord(record);
}

void QV_App::DeleteQueuedRecords()
{
    while (void* record = Platform::TakeQueuedRecord())
        DeleteMessage(static_cast<QV_Message*>(record));
}

void QV_App::SetEventDispatcher(EventDispatcher dispatcher)
{
    gEventDispatcher = dispatcher;
}

void QV_App::SetTimerHandlers(TimerWait wait, TimerRun run)
{
    gTimerWait = wait;
    gTimerRun = run;
}

// Cuts the name at the first separator and ignores case: "de-AT" gives "de" and so "DE", and
// "zh_CN" gives "ZH-T". Null, empty and unlisted languages give "EN".
QV_String QV_App::LocaleForLanguage(const char* language)
{
    QV_String primary;
    for (const char* p = language ? language : ""; *p && *p != '_' && *p != '-' && *p != '.' && *p != '@'; ++p)
        primary.AppendChar(*p);
    primary.ToLower();
    // Every Chinese interface gets the traditional table, the only Chinese one there is.
    if (primary == "zh")
        return QV_String("ZH-T");
    if (primary == "de")
        return QV_String("DE");
    if (primary == "fr")
        return QV_String("FR");
    if (primary == "ja")
        return QV_String("JA");
    return QV_String("EN");
}

void QV_App::ChooseLocale()
{
    // A locale already in the settings wins over the system's language. Since Run saves the
    // settings, the choice made here also holds for later runs.
    if (fUserSettings.HasKey("Locale"))
        return;
    std::string language = Platform::UserInterfaceLanguage();
    fUserSettings.Set("Locale", LocaleForLanguage(language.c_str()));
}

void QV_App::LoadStrings()
{
    QV_String locale("EN");
    fUserSettings.GetStringCopy("Locale", locale);
    QV_Path path = ResourcesFolder();
    path.AppendComponent("Strings");
    path.AppendComponent(QV_StringTable::FileNameForLocale(locale.Buffer()).Buffer());
    fStrings.Load(path.Buffer());
    // The table is handed over by address, so it serves callers only while this object lives; the
    // destructor withdraws it.
    SetLocalizationTable(&fStrings);
}

void QV_App::SetFontLoader(FontLoader loader)
{
    gFontLoader = loader;
}

void QV_App::LoadFonts()
{
    if (gFontLoader)
        gFontLoader(this);
}

void QV_App::SetColorHandlers(ColorHandler load, ColorHandler save)
{
    gColorLoader = load;
    gColorSaver = save;
}

void QV_App::LoadColors()
{
    if (gColorLoader)
        gColorLoader(this);
}

void QV_App::SaveColors()
{
    if (gColorSaver)
        gColorSaver(this);
}

void QV_App::OverrideProgramFolder(const char* folder)
{
    std::lock_guard<std::mutex> lock(gFolderMutex);
    // Null and an empty text both remove the override.
    gProgramFolderOverride = folder ? folder : "";
}

QV_Path QV_App::ProgramFolder()
{
    {
        // The path is copied while the lock is held, because another thread may replace the text.
        // The block ends the lock before the platform is asked.
        std::lock_guard<std::mutex> lock(gFolderMutex);
        if (!gProgramFolderOverride.empty())
            return QV_Path(gProgramFolderOverride.c_str());
    }
    std::string program = Platform::ProgramFilePath();
    return QV_Path(QV_Path(program.c_str()).Folder());
}

QV_Path QV_App::ResourcesFolder()
{
    QV_Path folder = ProgramFolder();
    folder.AppendComponent("Resources");
    return folder;
}

QV_Path QV_App::PrefsFolder() const
{
    std::string userFolder = Platform::UserDataFolder();
    if (userFolder.empty())
        return ProgramFolder();
    QV_Path folder;
    // The path starts empty, so the first call makes the user's data folder itself, and each
    // parent exists before its child. The last two levels come from fName and fVersion, so
    // renaming the application leads to a different folder.
    AppendCreated(folder, userFolder.c_str());
    AppendCreated(folder, kMakerFolder);
    AppendCreated(folder, fName.Buffer());
    AppendCreated(folder, fVersion.Buffer());
    return folder;
}

QV_Path QV_App::SharedFolder() const
{
    std::string sharedFolder = Platform::SharedDataFolder();
    if (sharedFolder.empty())
        return ProgramFolder();
    QV_Path folder(sharedFolder.c_str());
    folder.AppendComponent(kMakerFolder);
    folder.AppendComponent(fName.Buffer());
    // Keeps the part before the first point: "8.2" gives "8", and a version without a point is
    // used whole. Unlike PrefsFolder, this method creates none of the levels.
    QV_String major = fVersion.FindFirst('.') < 0 ? fVersion : fVersion.BeforeFirst('.');
    folder.AppendComponent(major.Buffer());
    return folder;
}

QV_Path QV_App::DocumentsFolder() const
{
    std::string documents = Platform::DocumentsFolder();
    if (documents.empty())
        return ProgramFolder();
    if (!Platform::FolderExists(documents.c_str()))
        Platform::CreateFolder(documents.c_str());
    return QV_Path(documents.c_str());
}

QV_Path UserLibraryFolder(const QV_App& app)
{
    QV_Path folder = app.DocumentsFolder();
    AppendCreated(folder, kMakerFolder);
    AppendCreated(folder, app.fName.Buffer());
    // The same rule as in SharedFolder, so "8.2" and "8.3" would share one library under "8".
    QV_String major = app.fVersion.FindFirst('.') < 0 ? app.fVersion : app.fVersion.BeforeFirst('.');
    AppendCreated(folder, major.Buffer());
    AppendCreated(folder, "Library");
    return folder;
}

QV_Path QV_App::TempFolder() const
{
    // Asking for this path also creates the preferences folders, through PrefsFolder.
    return QV_Path(Platform::PrivateTempFolder(PrefsFolder().Buffer()).c_str());
}

QV_Path QV_App::UserSettingsPath() const
{
    QV_Path path = PrefsFolder();
    path.AppendComponent((fName + fVersion + ".user.settings").Buffer());
    return path;
}

QV_Path QV_App::AppSettingsPath() const
{
    QV_Path path = SharedFolder();
    // The file name carries the full version, because the shared folder is named by the major
    // number only: 8.2 and 8.3 would share the folder "8" but keep separate files.
    path.AppendComponent((fName + fVersion + ".app.settings").Buffer());
    return path;
}
