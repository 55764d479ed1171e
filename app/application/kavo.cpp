// Kavo: starts and ends the application; the main window joins it later.
#include "app/application/kavo.h"

#include <cstdio>

#include "app/application/commandline.h"
#include "app/application/credentialstore.h"
#include "app/application/documentfiletype.h"
#include "app/application/kavoprefs.h"
#include "app/dialogs/genericprogress.h"
#include "app/importexport/texttoshapes.h"
#include "app/help/welcomescreen.h"
#include "app/mainwindow/kavownd.h"
#include "app/mainwindow/mainwindowshell.h"
#include "app/styleeditors.h"
#include "framework/core/application/printscripterror.h"
#include "framework/core/application/qv_framework.h"
#include "framework/core/application/runapplication.h"
#include "framework/core/application/alert.h"
#include "framework/core/text/localize.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/qv_cursor.h"
#include "framework/gui/resourceimages.h"
#include "legacy/document/legacydocument.h"
#include "lib_kavo/document/vectorimporters.h"
#include "lib_kavo/import/fontlist.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/styles/k_brush.h"
#include "lib_kavo/document/kavodoc.h"
#include "platform/system/platform_process.h"
#include "platform/windows/platform_window.h"
#include "scripting/kavo/kavoshell.h"
#include "scripting/kavo/qv_fontpreview.h"
#include "scripting/kavo/scriptinterface.h"
#include "scripting/kavo/scriptmanager.h"
#include "scripting/layerscripthost.h"
#include "scripting/scriptconsole.h"

namespace {

const char kApplicationName[] = "Velmo Studio Dovra";
const char kCreatorName[] = "Velmo Creator Dovra";
const char kSettingsVersion[] = "4021";
// The cursors' hot spot in their pictures.
constexpr int32_t kCursorHotSpot = 7;

Kavo* gKavo = nullptr;

const QV_BaseImage* ChannelIcon(const char* name)
{
    return GetResourceImage(name);
}

// A key that names no colour reads the table's spare entry, as it does for the widgets.
rgb_color NamedInterfaceColor(const char* key)
{
    return InterfaceColor(FindInterfaceColor(key));
}

QV_Cursor* MakeCursor(const char* pictureName)
{
    return new QV_Cursor(*GetResourceImage(pictureName), kCursorHotSpot, kCursorHotSpot);
}

// Layer scripts of a document read from a file run only when the user says so.
bool AskLayerScriptTrust(KavoDoc*)
{
    const int answer = Alert(nullptr, ALERT_QUESTION,
                             Localize("/Windows/Main/LayerScripts1=This document contains layer scripts."),
                             Localize("/Windows/Main/LayerScripts2=Do you want to allow them to run?"), nullptr,
                             Localize("/Strings/Yes=Yes"), Localize("/Strings/No=No"), nullptr);
    return answer == 0;
}

// The editor globals that no preference keeps start every run the same way.
void SetRunDefaults()
{
    KavoGlobals::NTSCSafe = false;
    KavoGlobals::HideOffscreen = false;
    KavoGlobals::GridOn = false;
    KavoGlobals::GridSnapping = true;
    KavoGlobals::GridSize = 20;
    KavoGlobals::FrameSkipping = true;
    KavoGlobals::MuteSoundtrack = false;
    KavoGlobals::RescaleSoundtrack = false;
    KavoGlobals::HideControlledBones = false;
    KavoGlobals::InsertText_FontName = "";
}

} // namespace

void InstallModelHooks()
{
    KavoLayerChannel::LookupIcon = ChannelIcon;
    KavoGlobals::LookupInterfaceColor = NamedInterfaceColor;
    InstallStyleEditors();
    InstallLegacyConverter();
    KavoDoc::AskScriptTrust = AskLayerScriptTrust;
    VectorImporters::SetProgress = GenericProgress::SetProgress;
    VectorImporters::TextToShapes = ::TextToShapes;
    ScriptInterface::SetFontLister(FontListNames);
    QV_FontPreview::FindFont = ::FindFont;
}

Kavo* TheKavo()
{
    return gKavo;
}

QV_Path AppFolderPath()
{
    return QV_App::ProgramFolder();
}

QV_Path AppFolder()
{
    return AppFolderPath();
}

Kavo::Kavo()
{
    gKavo = this;
    ResetWelcomeScreenCount();
    fName = kApplicationName;
    fTitle = fName;
    SetPreferenceDefaults(fAppSettings);
    SetRunDefaults();
    crosshairCursor = MakeCursor("curs_crosshair");
    resizeCursor = MakeCursor("curs_resize");
    hResizeCursor = MakeCursor("curs_hresize");
    vResizeCursor = MakeCursor("curs_vresize");

    InstallScriptConsole();
    scriptManager = ScriptManager::Init();
    InstallLayerScriptHost(scriptManager);
}

Kavo::~Kavo()
{
    StopScriptHost();
    delete crosshairCursor;
    delete resizeCursor;
    delete hResizeCursor;
    delete vResizeCursor;
    if (gKavo == this)
        gKavo = nullptr;
}

void Kavo::StopScriptHost()
{
    if (!scriptManager)
        return;
    InstallLayerScriptHost(nullptr);
    scriptManager->Shutdown();
    delete scriptManager;
    scriptManager = nullptr;
    CloseScriptConsoleWindow();
    UninstallScriptConsole();
}

void Kavo::Startup(const char* documentPath)
{
    InstallModelHooks();
    // The settings folder as the run loaded it, before the name may change below.
    fSettingsFolder = PrefsFolder();

    fLocaleCode = CurrentLocale();
    const bool creator = fLocaleCode == "JA";
    if (creator)
        RegisterCreatorDocumentFileType();
    else
        RegisterDocumentFileType();
    if (creator)
        fName = kCreatorName;
    fTitle = fName;

    fUserSettings.GetStringCopy("Locale", fLocaleCode);
    // Settings of another version (or none) are not read at all; only the language stays.
    if (!fUserSettings.HasKey("KavoVersion"))
        fUserSettings.ClearNames();
    if (!fLocaleCode.IsEmpty())
        fUserSettings.Set("Locale", fLocaleCode);
    fUserSettings.Set("KavoVersion", kSettingsVersion);

    LoadCredentialStore(fSettingsFolder);
    ReadPreferences(fUserSettings);
    KavoGlobals::NewShapeProperties = nullptr;

    TakeFirstCommandLineArgument();
    LoadBrushImages(ProgramFolder());
    ReadCurrentFolder();

    OpenMainWindow(documentPath);
}

void Kavo::OpenMainWindow(const char* documentPath)
{
    // Without a display nothing can be shown; say how to get one instead of failing later.
    if (!Platform::DisplayAvailable()) {
        std::printf("Velmo Studio needs a display; without one, start it with: xvfb-run -a ./dev.sh run\n");
        std::fflush(stdout);
        SetExitStatus(1);
        PostQuit();
        return;
    }
    KavoShell::Install(&TheMainWindowShell());
    mainWindow = new KavoWnd(documentPath);
    for (int32_t what : { 3250, 3251, 3252, 3253, 1004 })
        mainWindow->SendWhat(what);
    bool libraryOpen = true;
    fUserSettings.GetBool("LibraryWnd_Open", libraryOpen);
    if (libraryOpen && mainWindow)
        mainWindow->ReopenLibraryWindow();
    if (KavoPrefs::WelcomeScreen && mainWindow)
        ShowWelcomeScreen(mainWindow);
}

void Kavo::Shutdown()
{
    // Destroying the window saves the palettes' places, closes the owned windows and forgets
    // the autosave file; it clears mainWindow on its way.
    if (mainWindow && mainWindow->NativeHandle())
        mainWindow->DestroyWindow();
    mainWindow = nullptr;
    KavoShell::Install(nullptr);
    StopScriptHost();
    WritePreferences(fUserSettings);
    SaveCredentialStore(fSettingsFolder.IsEmpty() ? PrefsFolder() : fSettingsFolder);
    ClearBrushList();
    WriteCurrentFolder();
    // Styles pointed at the cleared brushes until the documents were gone.
    FreeBrushImages();
}

void Kavo::ReadCurrentFolder()
{
    QV_String folder;
    if (fUserSettings.GetStringCopy("CurrentDirectory", folder) && !folder.IsEmpty())
        Platform::SetCurrentFolder(folder.Buffer());
}

void Kavo::WriteCurrentFolder()
{
    const std::string folder = Platform::CurrentFolder();
    if (!folder.empty())
        fUserSettings.Set("CurrentDirectory", folder.c_str());
}

void RunApplication()
{
    Kavo application;
    application.Run();
}
