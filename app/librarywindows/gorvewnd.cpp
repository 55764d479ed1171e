// GorveWnd: a palette that holds the document over two empty lines.
#include "app/librarywindows/gorvewnd.h"

#include "app/librarywindows/librarywnd.h"

#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/screenquery.h"
#include "framework/gui/widgets/labels/qv_dynamictext.h"

namespace {

// Shows a palette of fixed starting size whose single layer holds a column of two empty text
// lines. The constructor shows the window and then passes the document on; Startup builds the
// layer, and SetDocument keeps the layer's document pointer equal to the window's.
constexpr int32_t kAllEdges = FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;

QV_Rect GorveClientRect()
{
    const QV_Rect screen = GetScreenRect();
    const int32_t left = screen.left + 100;
    const int32_t top = screen.bottom - 544;
    // Edges are inclusive, hence the - 1. On a screen with left 0 and bottom 1079 this gives 100,
    // 535, 611, 1046, which is 512 pixels each way.
    return QV_Rect(left, top, left + GorveWnd::kClientSize - 1, top + GorveWnd::kClientSize - 1);
}

} // namespace

GorveLayer::GorveLayer()
    : QV_Layer(kAllEdges)
    , fColumn(new QV_LayoutView(kAllEdges, QV_LayoutView::DIRECTION_COLUMN, 8, 0, 0))
{
    // A reference to the pointer, so that the assignment fills fLines itself.
    for (QV_DynamicText*& line : fLines) {
        line = new QV_DynamicText("", kLineWidth, 0);
        fColumn->AddChild(line, 0);
    }
    fColumn->Layout();
    AddView(fColumn);
}

void GorveLayer::RenderViews()
{
    if (QV_Graphics* graphics = BeginDrawing())
        graphics->Clear(InterfaceColor(IC_WINDOW_BACKGROUND));
    QV_Layer::RenderViews();
}

GorveWnd::GorveWnd(KavoWnd* owner, KavoDoc* document)
    : OwnedWnd(5, owner, Localize("/Windows/Gorve/Title=Gorve Parameters"), GorveClientRect(), false)
{
    fLocationKeyName = "GorveWnd";
    Show();
    SetDocument(document);
}

void GorveWnd::Startup()
{
    fLayer = new GorveLayer;
    fLayer->FitToViews();
    const QV_Rect client = ClientRect();
    // Resize takes the height first, then the width; the + 1 turns inclusive edges into sizes.
    fLayer->Resize(client.bottom - client.top + 1, client.right - client.left + 1);
    AddLayer(fLayer);
}

void GorveWnd::HandleMessage(QV_Message* message)
{
    // Returning here keeps the message from the base class as well.
    if (message && message->fWhat == 1006)
        return;
    QV_Wnd::HandleMessage(message);
}

void GorveWnd::MinMaxSize(QV_Point& minimum, QV_Point& maximum)
{
    LibraryWnd::SizeLimits(minimum, maximum);
}

void GorveWnd::SetDocument(KavoDoc* document)
{
    OwnedWnd::SetDocument(document);
    // The layer is null until Startup has made it.
    if (fLayer)
        fLayer->fDocument = document;
}
