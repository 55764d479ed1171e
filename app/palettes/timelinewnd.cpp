// TimelineWnd: the panel with its title and an empty body.
#include "app/palettes/timelinewnd.h"

TimelineWnd::TimelineWnd(KavoWnd* mainWindow, KavoDoc* document)
    : PalettePanel("Timeline", mainWindow, "TimelineWnd", QV_Rect(0, 0, 599, 149))
{
    SetDocument(document);
}

void TimelineWnd::RefreshChannelSelection()
{
    ++fChannelSelectionRefreshes;
    Invalidate();
}
