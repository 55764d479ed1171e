// AnimWnd: an empty window that keeps its settings.
#include "app/exportwindows/animwnd.h"

#include "lib_kavo/document/kavodoc.h"

AnimWnd::AnimWnd(RenderSettings* settings, KavoDoc* document, KavoWnd* owner, const QV_Rect& clientRect)
    : ClosableWnd(0, owner, document ? document->Name().Buffer() : "", clientRect)
    , fSettings(settings)
    , fRect(clientRect)
{
    SetDocument(document);
}
