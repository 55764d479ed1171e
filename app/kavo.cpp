// Kavo: starts and ends the application; the main window joins it later.
#include "app/kavo.h"

#include "framework/core/application/runapplication.h"
#include "framework/gui/resourceimages.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/styles/k_brush.h"

#include <cstdio>

namespace {

const QV_BaseImage* ChannelIcon(const char* name)
{
    return GetResourceImage(name);
}

} // namespace

void InstallModelHooks()
{
    KavoLayerChannel::LookupIcon = ChannelIcon;
}

Kavo::Kavo() = default;

Kavo::~Kavo() = default;

void Kavo::Startup(const char*)
{
    InstallModelHooks();
    LoadBrushImages(ProgramFolder());
    // FIXME: the main window and the palettes do not exist yet, so there is nothing to run.
    std::printf("Velmo Studio: the editor's windows are not built yet; closing.\n");
    std::fflush(stdout);
    PostQuit();
}

void Kavo::Shutdown()
{
    FreeBrushImages();
}

void RunApplication()
{
    Kavo application;
    application.Run();
}
