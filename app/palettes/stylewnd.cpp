// StyleWnd: the panel with its title and an empty body.
#include "app/palettes/stylewnd.h"

int32_t StyleWnd::sRightColumnWidth = 220;

StyleWnd::StyleWnd(KavoWnd* mainWindow, KavoDoc* document)
    : PalettePanel("Style", mainWindow, "StyleWnd", QV_Rect(0, 0, 219, 399))
{
    SetDocument(document);
}
