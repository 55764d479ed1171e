// The entry routine's state and the start and stop order of the process-wide services.
#include "framework/core/application/qv_framework.h"

#include "framework/core/application/multitouch.h"
#include "framework/core/values/qv_crandom.h"
#include "framework/core/text/qv_string.h"
#include "platform/system/platform_log.h"
#include "platform/system/platform_process.h"
#include "platform/windows/platform_tablet.h"

#include <ctime>
#include <string>

bool QuickTimeAvailable = false;
bool AudioAvailable = false;

namespace {

struct ServiceRoutines {
    FrameworkStartRoutine start;
    FrameworkStopRoutine stop;
    bool started;
};

// The interface thread's random sequence differs from run to run.
bool SeedRandom()
{
    QV_Srand(static_cast<uint32_t>(std::time(nullptr)));
    return true;
}

// The framework core's own steps; the other subsystems install theirs.
static_assert(FRAMEWORK_RANDOM_SEED == 0 && FRAMEWORK_MULTI_TOUCH == 8, "the order of the steps below");
ServiceRoutines gServices[FRAMEWORK_SERVICE_COUNT] = {
    { SeedRandom, nullptr, false },
    {}, {}, {}, {}, {}, {}, {},
    { StartMultiTouch, StopMultiTouch, false },
};
bool gTabletPresent = false;

const FrameworkService kStartOrder[] = {
    FRAMEWORK_RANDOM_SEED, FRAMEWORK_ALPHA_TABLES, FRAMEWORK_TEXT_CURSOR, FRAMEWORK_IMAGE_CODECS,
    FRAMEWORK_FREETYPE, FRAMEWORK_FONTS, FRAMEWORK_QUICKTIME, FRAMEWORK_AUDIO, FRAMEWORK_MULTI_TOUCH,
};

// Services without a stop step of their own come last, should one ever install a stop routine.
const FrameworkService kStopOrder[] = {
    FRAMEWORK_MULTI_TOUCH, FRAMEWORK_AUDIO, FRAMEWORK_FONTS, FRAMEWORK_FREETYPE,
    FRAMEWORK_IMAGE_CODECS, FRAMEWORK_IMAGE_CACHE, FRAMEWORK_TEXT_CURSOR,
    FRAMEWORK_QUICKTIME, FRAMEWORK_ALPHA_TABLES, FRAMEWORK_RANDOM_SEED,
};

QV_String& StoredCommandLine()
{
    static QV_String text;
    return text;
}

QV_String& StoredDocumentPath()
{
    static QV_String text;
    return text;
}

bool NeedsQuotes(const char* argument)
{
    if (!*argument)
        return true;
    for (const char* p = argument; *p; ++p) {
        if (*p == ' ' || *p == '\t')
            return true;
    }
    return false;
}

} // namespace

void SetCommandLine(int argc, char** argv)
{
    QV_String line;
    for (int i = 1; i < argc && argv; ++i) {
        const char* argument = argv[i] ? argv[i] : "";
        if (i > 1)
            line.AppendChar(' ');
        bool quote = NeedsQuotes(argument);
        if (quote)
            line.AppendChar('"');
        line.Append(argument);
        if (quote)
            line.AppendChar('"');
    }

    QV_String path(line);
    path.RemoveChar('"');
    QV_String blankTest(path);
    blankTest.TrimLeft();
    if (blankTest.IsEmpty())
        StoredDocumentPath() = "";
    else
        StoredDocumentPath() = Platform::AbsolutePath(path.Buffer()).c_str();

    line.TrimLeft();
    line.TrimRight();
    StoredCommandLine() = line;
}

const char* CommandLine()
{
    return StoredCommandLine().Buffer();
}

namespace {

int gExitStatus = 0;

} // namespace

void SetExitStatus(int status)
{
    gExitStatus = status;
}

int ExitStatus()
{
    return gExitStatus;
}

void SetSavedCommandLine(const char* text)
{
    StoredCommandLine() = text ? text : "";
}

const char* DocumentPath()
{
    return StoredDocumentPath().Buffer();
}

bool TabletPresent()
{
    return gTabletPresent;
}

void SetTabletPresent(bool present)
{
    gTabletPresent = present;
}

void SetFrameworkService(FrameworkService service, FrameworkStartRoutine start, FrameworkStopRoutine stop)
{
    if (service < 0 || service >= FRAMEWORK_SERVICE_COUNT)
        return;
    gServices[service].start = start;
    gServices[service].stop = stop;
}

void StartFramework()
{
    // Every step runs even when an earlier one failed: without FreeType the built-in bitmap
    // fonts, the movie and audio libraries and multi-touch input still work.
    for (FrameworkService service : kStartOrder) {
        ServiceRoutines& routines = gServices[service];
        routines.started = routines.start && routines.start();
    }
    QuickTimeAvailable = gServices[FRAMEWORK_QUICKTIME].started;
    AudioAvailable = gServices[FRAMEWORK_AUDIO].started;
}

void StopFramework()
{
    for (FrameworkService service : kStopOrder) {
        ServiceRoutines& routines = gServices[service];
        // A service whose start failed has nothing to stop.
        bool running = routines.start ? routines.started : true;
        if (running && routines.stop)
            routines.stop();
        routines.started = false;
    }
    QuickTimeAvailable = false;
    AudioAvailable = false;
}

int RunEntryRoutine(int argc, char** argv, void (*runApplication)())
{
    // Before any library starts: their own log lines go into the program's log.
    Platform::RouteLibraryLogs();
    SetCommandLine(argc, argv);
    SetTabletPresent(Platform::TabletInterfacePresent());
    SetExitStatus(0);
    StartFramework();
    if (runApplication)
        runApplication();
    StopFramework();
    return ExitStatus();
}
