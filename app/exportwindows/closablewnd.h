// ClosableWnd: the empty stand-in windows of the export work, which answer whether they may
// close (a test can make one refuse).
#pragma once

#include "app/mainwindow/ownedwnd.h"

class ClosableWnd : public OwnedWnd {
public:
    using OwnedWnd::OwnedWnd;

    // The window base's answer, unless the window refuses.
    bool CanClose() override;

    bool fRefuseClose = false;
    // How often it was asked.
    int32_t fCloseQuestions = 0;
};
