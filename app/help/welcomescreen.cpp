// ShowWelcomeScreen: nothing to show until the welcome screen is built.
#include "app/help/welcomescreen.h"

namespace {

int gShown = 0;

} // namespace

void ShowWelcomeScreen(QV_Wnd*)
{
    ++gShown;
}

int WelcomeScreensShown()
{
    return gShown;
}

void ResetWelcomeScreenCount()
{
    gShown = 0;
}
