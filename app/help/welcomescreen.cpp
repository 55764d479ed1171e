// ShowWelcomeScreen: nothing to show until the welcome screen is built.
#include "app/help/welcomescreen.h"

void ShowWelcomeScreen(QV_Wnd*)
{
}
