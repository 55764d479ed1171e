// The about window: the start-up splash, which closes by itself after a timeout, and the About
// box with its scrolling credits; both close on any press or key.
#pragma once

#include <cstdint>

class QV_Wnd;

// Timeouts the main window uses: the About box has none, the splash 3 seconds.
enum {
    ABOUT_BOX = 0,
    ABOUT_SPLASH = 3,
};

// Makes an AboutWnd for the owner, runs it modally and returns its result (-1006).
int32_t ShowAboutWindow(QV_Wnd* owner, int32_t timeoutSeconds);

// Tests stand in for the window here (a modal window waits for the clock or a person); null
// restores it. The presenter's answer is returned in its place.
using AboutWindowPresenter = int32_t (*)(QV_Wnd* owner, int32_t timeoutSeconds);
void SetAboutWindowPresenter(AboutWindowPresenter presenter);
