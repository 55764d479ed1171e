// ActionWnd: an empty window with its title.
#include "app/palettes/actionwnd.h"

ActionWnd::ActionWnd(KavoDoc* document, KavoWnd* mainWindow)
    : OwnedWnd(mainWindow, "Actions", 220, 300)
{
    OwnedWnd::SetDocument(document);
}

void ActionWnd::SetDocument(KavoDoc* document, KavoWnd*)
{
    OwnedWnd::SetDocument(document);
}
