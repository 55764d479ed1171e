// The welcome screen, shown at start and from the Help menu, run modally.
#pragma once

class QV_Wnd;

// Returns when the screen is closed; the screen itself comes with the help work, and until
// then it returns at once.
void ShowWelcomeScreen(QV_Wnd* owner);
// How often it was shown since the application object was made.
int WelcomeScreensShown();
void ResetWelcomeScreenCount();
