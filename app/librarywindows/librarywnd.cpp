// LibraryWnd: an empty window with its title.
#include "app/librarywindows/librarywnd.h"

#include "framework/core/records/qv_message.h"

LibraryWnd::LibraryWnd(KavoWnd* owner, int32_t kind)
    : OwnedWnd(owner, "Library", 640, 480)
    , fLibraryKind(kind)
{
}

void LibraryWnd::HandleMessage(QV_Message* message)
{
    if (message && message->fWhat == 1103) {
        ++fPreviewStops;
        return;
    }
    OwnedWnd::HandleMessage(message);
}
