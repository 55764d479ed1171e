// LayerWnd: the panel with its title and an empty body.
#include "app/palettes/layerwnd.h"

LayerWnd::LayerWnd(KavoWnd* mainWindow, KavoDoc* document)
    : PalettePanel("Layers", mainWindow, "LayerWnd", QV_Rect(0, 0, 219, 399))
{
    SetDocument(document);
}
