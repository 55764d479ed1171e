// The entry routine, the framework's process-wide services and the state kept beside the application.
#pragma once

// Runs the program: keeps the command line and the document path, starts the framework,
// runs the application (RunApplication) and stops the framework. Returns the exit status.
int QV_Main(int argc, char** argv);
// QV_Main with the application's run routine given, so that tests can run the entry routine.
int RunEntryRoutine(int argc, char** argv, void (*runApplication)());

// What the program returns: 0 unless the application set another status before it ended.
void SetExitStatus(int status);
int ExitStatus();

// The command line: the program's arguments joined by blanks (an argument that holds a blank
// in double quotes), trimmed. The document path: that text without its double quotes, made
// absolute; empty when there is no argument.
void SetCommandLine(int argc, char** argv);
const char* CommandLine();
// Replaces the kept command line (the application takes arguments off its front).
void SetSavedCommandLine(const char* text);
const char* DocumentPath();

// A pen tablet is present. The first native window opens the tablet context and clears the
// flag when that fails.
bool TabletPresent();
void SetTabletPresent(bool present);

// Set at framework start-up when the movie library and the audio library are ready; every
// movie operation and every audio stream tests them first.
extern bool QuickTimeAvailable;
extern bool AudioAvailable;

// The process-wide services, in the order StartFramework starts them. Each subsystem that
// owns a service installs its start and stop routines; a start routine answers whether the
// service is ready. StopFramework stops, in its own order, only what started (a service
// without a start routine, like the image cache, is always stopped).
enum FrameworkService {
    FRAMEWORK_RANDOM_SEED = 0,
    FRAMEWORK_ALPHA_TABLES,
    FRAMEWORK_TEXT_CURSOR,
    FRAMEWORK_IMAGE_CODECS,
    FRAMEWORK_FREETYPE,
    FRAMEWORK_FONTS,
    FRAMEWORK_QUICKTIME,
    FRAMEWORK_AUDIO,
    FRAMEWORK_MULTI_TOUCH,
    FRAMEWORK_IMAGE_CACHE,
    FRAMEWORK_SERVICE_COUNT
};

using FrameworkStartRoutine = bool (*)();
using FrameworkStopRoutine = void (*)();
// Null routines leave the service's step empty.
void SetFrameworkService(FrameworkService service, FrameworkStartRoutine start, FrameworkStopRoutine stop);

void StartFramework();
void StopFramework();
