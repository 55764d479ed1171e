// LibraryWnd: the content library window (kind 5 the program's library, kind 7 with the 3D
// figure program's library); its page comes with the content library's work.
#pragma once

#include "app/mainwindow/ownedwnd.h"

class LibraryWnd : public OwnedWnd {
public:
    LibraryWnd(KavoWnd* owner, int32_t kind);
    // 1103 stops the sound preview; there is none yet.
    void HandleMessage(QV_Message* message) override;

    int32_t LibraryKind() const { return fLibraryKind; }
    // How many times the sound preview was told to stop.
    int32_t fPreviewStops = 0;

private:
    int32_t fLibraryKind;
};
