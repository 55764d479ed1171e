// The about window: the about box (mode 0) and the start-up splash (mode 3), run modally.
#pragma once

#include <cstdint>

class QV_Wnd;

enum {
    ABOUT_BOX = 0,
    ABOUT_SPLASH = 3,
};

// Returns when the window is closed. The window itself comes with the dialogs' work; until
// then it returns at once.
void ShowAboutWindow(QV_Wnd* owner, int32_t mode);
