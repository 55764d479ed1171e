// Kavo: starts and ends the application; the main window joins it later.
#include "app/kavo.h"

#include "framework/core/runapplication.h"

#include <cstdio>

Kavo::Kavo() = default;

Kavo::~Kavo() = default;

void Kavo::Startup(const char*)
{
    // FIXME: the main window and the palettes do not exist yet, so there is nothing to run.
    std::printf("Velmo Studio: the editor's windows are not built yet; closing.\n");
    std::fflush(stdout);
    PostQuit();
}

void Kavo::Shutdown()
{
}

void RunApplication()
{
    Kavo application;
    application.Run();
}
