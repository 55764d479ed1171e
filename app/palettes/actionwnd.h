// ActionWnd: the actions window; its list of actions comes with its own work.
#pragma once

#include "app/mainwindow/ownedwnd.h"

class ActionWnd : public OwnedWnd {
public:
    ActionWnd(KavoDoc* document, KavoWnd* mainWindow);
    void SetDocument(KavoDoc* document, KavoWnd* mainWindow);
    using OwnedWnd::SetDocument;
};
