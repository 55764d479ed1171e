// Kavo: starts and ends the application; the main window joins it later.
#include "app/kavo.h"

#include "app/styleeditors.h"
#include "framework/core/application/printscripterror.h"
#include "framework/core/application/runapplication.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/resourceimages.h"
#include "legacy/document/legacydocument.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/styles/k_brush.h"
#include "scripting/layerscripthost.h"
#include "scripting/qv_luastate.h"
#include "scripting/scriptconsole.h"

#include <cstdio>

namespace {

const QV_BaseImage* ChannelIcon(const char* name)
{
    return GetResourceImage(name);
}

// A key that names no colour reads the table's spare entry, as it does for the widgets.
rgb_color NamedInterfaceColor(const char* key)
{
    return InterfaceColor(FindInterfaceColor(key));
}

} // namespace

void InstallModelHooks()
{
    KavoLayerChannel::LookupIcon = ChannelIcon;
    KavoGlobals::LookupInterfaceColor = NamedInterfaceColor;
    InstallStyleEditors();
    InstallLegacyConverter();
}

Kavo::Kavo() = default;

Kavo::~Kavo()
{
    StopScriptHost();
}

void Kavo::StartScriptHost()
{
    if (fScriptState)
        return;
    InstallScriptConsole();
    fScriptState = new QV_LuaState;
    InstallLayerScriptHost(fScriptState);
}

void Kavo::StopScriptHost()
{
    if (!fScriptState)
        return;
    InstallLayerScriptHost(nullptr);
    delete fScriptState;
    fScriptState = nullptr;
    CloseScriptConsoleWindow();
    UninstallScriptConsole();
}

void Kavo::Startup(const char*)
{
    InstallModelHooks();
    StartScriptHost();
    LoadBrushImages(ProgramFolder());
    // FIXME: the main window and the palettes do not exist yet, so there is nothing to run.
    std::printf("Velmo Studio: the editor's windows are not built yet; closing.\n");
    std::fflush(stdout);
    PostQuit();
}

void Kavo::Shutdown()
{
    StopScriptHost();
    FreeBrushImages();
}

void RunApplication()
{
    Kavo application;
    application.Run();
}
