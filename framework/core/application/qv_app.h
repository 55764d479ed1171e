// The base of the one application object: settings, string table, folders and the message loop.
#pragma once

#include "framework/core/application/qv_handler.h"
#include "framework/core/application/qv_locker.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/text/qv_string.h"
#include "framework/core/text/qv_stringtable.h"

namespace Platform {
struct Event;
struct NativeEvent;
struct InstanceLock;
} // namespace Platform

class QV_App : public QV_Handler {
public:
    QV_App();
    ~QV_App() override;

    // Messages that reach the application are ignored.
    void HandleMessage(QV_Message* message) override;
    // Called once by Run after settings, strings, fonts and colours are loaded.
    virtual void Startup(const char* documentPath);
    // Called once by Run after the loop has ended, before the settings are saved.
    virtual void Shutdown();

    // Loads, starts, loops until the quit message, shuts down and saves the settings. Stale
    // temporary files of earlier runs go at the start, this run's own at the end.
    void Run();
    // The loop ends at the next quit message; Run skips the loop when this came first.
    void PostQuit();

    void LoadStrings();
    // Runs the routine that the font code, a layer above, installs; nothing without one.
    void LoadFonts();
    using FontLoader = void (*)(QV_App* app);
    static void SetFontLoader(FontLoader loader);
    // Run the routines that the interface colour code, a layer above, installs; nothing
    // without them.
    void LoadColors();
    void SaveColors();
    using ColorHandler = void (*)(QV_App* app);
    static void SetColorHandlers(ColorHandler load, ColorHandler save);

    // Static, so code without an application object (scripts' program folder) can ask too.
    static QV_Path ProgramFolder();
    static QV_Path ResourcesFolder();
    QV_Path PrefsFolder() const;
    QV_Path SharedFolder() const;
    QV_Path DocumentsFolder() const;
    // The user's private temporary folder (see GetTempFolder); empty when none can be had.
    QV_Path TempFolder() const;
    QV_Path UserSettingsPath() const;
    QV_Path AppSettingsPath() const;

    // Tests run the application from a fixture folder instead of the program's own; an empty
    // folder restores the program's.
    static void OverrideProgramFolder(const char* folder);

    // The locale code for a language as the environment names it ("ja_JP.UTF-8" gives "JA").
    static QV_String LocaleForLanguage(const char* language);

    // The window layer installs the dispatcher of the events that are not posted records
    // without a window. The dispatcher owns the record of a NATIVE_RECORD event; without a
    // dispatcher such a record is deleted undelivered.
    using EventDispatcher = void (*)(Platform::Event& event);
    static void SetEventDispatcher(EventDispatcher dispatcher);

    // The window layer's timers: how many milliseconds the loop may wait before a timer is due
    // (negative: no timer runs), and the routine that sends every due tick.
    using TimerWait = int32_t (*)();
    using TimerRun = void (*)();
    static void SetTimerHandlers(TimerWait wait, TimerRun run);

    // One step of the message loop, shared with the windows' modal loops: sends the due timer
    // ticks, waits for an event (no longer than until the next tick) and delivers it. 1 when
    // the step is done, 0 on the quit message, -1 when the queue failed.
    static int ProcessEvent();
    // For a long operation on the interface thread: handles one waiting window event without
    // waiting when it is a repaint, a size change or one that accept (null allowed) takes, and
    // drops it otherwise, as a disabled window drops input; posted records, the quit message
    // and timers wait for the loop. False when no window event waited.
    static bool ProcessRepaintEvent(bool (*accept)(const Platform::NativeEvent& event) = nullptr);

    // Whether the caller runs on the user-interface thread: the one that made the application
    // object, or runs its loop since. While no application object exists, the thread that
    // started the program.
    static bool IsInterfaceThread();
    // Any thread: queues a record made on the heap for the application's loop, which hands it
    // to the handler in its value "handler" (else to the application) and frees it. False when
    // no application object or queue exists: the record then stays the caller's. Records the
    // loop never took are freed with the application object.
    static bool PostRecord(QV_Message* record);

    // Takes the application mutex for a message passed to the application from a window.
    void Lock() { fAppLock.Lock(); }
    void Unlock() { fAppLock.Unlock(); }
    bool IsLockedByCurrentThread() const { return fAppLock.IsLockedByCurrentThread(); }

    const QV_StringTable& Strings() const { return fStrings; }

    QV_String fName;
    QV_String fVersion;
    bool fAlreadyRunning;
    bool fQuitRequested;
    QV_Message fUserSettings;
    QV_Message fAppSettings;

private:
    void ChooseLocale();
    void RunLoop();
    static void Deliver(Platform::Event& event);
    void DeleteQueuedRecords();

    QV_Locker fAppLock;
    Platform::InstanceLock* fInstanceLock;
    QV_String fInstanceId;
    QV_StringTable fStrings;
    bool fEventQueueOpen;
};

// The one application object, set by its constructor; null when none exists.
extern QV_App* gApp;

// The user's content-library folder, "<documents>/Halvarn/<application name>/8/Library", each
// level created on the way; folders that exist are left alone.
QV_Path UserLibraryFolder(const QV_App& app);

// "8.2VelmoStudioDovra": the version and the application name with every blank removed.
QV_String MakeInstanceId();
