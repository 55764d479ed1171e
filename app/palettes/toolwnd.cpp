// ToolWnd: the panel with its title and an empty body.
#include "app/palettes/toolwnd.h"

ToolWnd::ToolWnd(KavoWnd* mainWindow, KavoDoc* document)
    : PalettePanel("Tools", mainWindow, "ToolWnd", QV_Rect(0, 0, 99, 399))
{
    SetDocument(document);
}
