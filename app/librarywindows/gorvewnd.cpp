// GorveWnd: an empty window that holds the document.
#include "app/librarywindows/gorvewnd.h"

GorveWnd::GorveWnd(KavoWnd* owner, KavoDoc* document)
    : OwnedWnd(owner, "Figure Parameters", 320, 400)
{
    SetDocument(document);
}
