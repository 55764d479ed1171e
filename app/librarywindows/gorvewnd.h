// GorveWnd: the parameters window of the 3D figure program, behind command 3257; its view
// comes with the content library's work.
#pragma once

#include "app/mainwindow/ownedwnd.h"

class GorveWnd : public OwnedWnd {
public:
    GorveWnd(KavoWnd* owner, KavoDoc* document);
};
