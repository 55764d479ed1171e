// LibraryLayer: the tool bar, the path bar and the scrolling folder view.
#include "app/librarywindows/librarylayer.h"

#include <string>

#include "app/librarywindows/librarywnd.h"
#include "app/mainlayer/mainlayer.h"
#include "app/mainwindow/kavownd.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/buttons/qv_shortbutton.h"
#include "framework/gui/widgets/lists/qv_scrollbar.h"
#include "framework/gui/widgets/lists/qv_scrollingview.h"
#include "framework/gui/widgets/widgetmetrics.h"

namespace {

// Lays out the folder browser and links its folder view to the rest of the program. The folder
// view gets this layer as its host and reaches the main window's commands, document and sound
// player through it. LibraryWnd calls BuildPathBar whenever a path message arrives and keeps the
// returned count to interpret later button presses. A replaced path bar is parked in fOldPathBars
// and deleted only when a message the layer posts to itself comes back.
constexpr int32_t kAllEdges = FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;
// Posted to the layer itself: the replaced path bars may go.
constexpr int32_t kDropOldPathBars = 9302;

QV_LayoutView* NewBar()
{
    return new QV_LayoutView(FOLLOW_LEFT | FOLLOW_TOP, QV_LayoutView::DIRECTION_ROW, LibraryLayer::kBarSpacing, 0, 0);
}

} // namespace

LibraryLayer::LibraryLayer(KavoWnd* mainWindow, int32_t width, int32_t height)
    : QV_Layer(kAllEdges)
    , fMainWindow(mainWindow)
    , fToolBar(NewBar())
{
    // The buttons only carry message numbers; LibraryWnd::HandleBrowserMessage does the zooming.
    fToolBar->AddChild(new QV_Button(GetResourceImage("zoom_out"), Localize("/Windows/Library/ZoomOut=Zoom Out"), false,
                                     LibraryWnd::MSG_ZOOM_OUT, FOLLOW_LEFT | FOLLOW_TOP),
                       QV_View::ALIGN_TOP);
    fToolBar->AddChild(new QV_Button(GetResourceImage("zoom_in"), Localize("/Windows/Library/ZoomIn=Zoom In"), false,
                                     LibraryWnd::MSG_ZOOM_IN, FOLLOW_LEFT | FOLLOW_TOP),
                       QV_View::ALIGN_TOP);
    fToolBar->Layout();
    AddView(fToolBar);

    // One standard widget height is kept free at the top for the two bars, and the scroller gets
    // the rest.
    const int32_t top = StandardWidgetHeight();
    Resize(height, width);
    fScroller = new QV_ScrollingView(width, height - top, kAllEdges);
    fScroller->MoveTo(0, top);
    AddView(fScroller);
    // The folder view is made with the scroller, so the scroller comes first; it then takes the
    // view both as its content and as a child of its viewport.
    fFolderView = new FolderView(fScroller, this);
    fScroller->fContent = fFolderView;
    fScroller->fViewport->AddChild(fFolderView);
    fScroller->UpdateScrollBars();
    PlaceToolBar(width);
    fFolderView->Reflow();
}

LibraryLayer::~LibraryLayer() = default;

void LibraryLayer::HandleMessage(QV_Message* message)
{
    if (message && message->fWhat == kDropOldPathBars) {
        fOldPathBars.clear();
        return;
    }
    QV_Layer::HandleMessage(message);
}

void LibraryLayer::Resized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight)
{
    QV_Layer::Resized(oldWidth, oldHeight, newWidth, newHeight);
    // The window gives the layer its new frame only after this.
    PlaceToolBar(newWidth);
    // Reflowed last, once the base class has fitted the views to the new size.
    fFolderView->Reflow();
}

void LibraryLayer::RenderViews()
{
    if (QV_Graphics* graphics = BeginDrawing())
        graphics->Clear(InterfaceColor(IC_TAB_BACKGROUND));
    QV_Layer::RenderViews();
}

void LibraryLayer::PlaceToolBar(int32_t layerWidth)
{
    // A layer 400 wide and a tool bar 60 wide put the bar's left edge at 339.
    fToolBar->MoveTo(layerWidth - 1 - fToolBar->Width(), 0);
}

int32_t LibraryLayer::BuildPathBar(const QV_Path& folder)
{
    if (fScroller->fVScrollBar)
        fScroller->fVScrollBar->Reset();
    if (fPathBar) {
        // A button of this bar may be the one whose press got here.
        RemoveView(fPathBar);
        // The vector owns the bar from here on. Deleting it at once could destroy the button whose
        // press is still running further up the call stack.
        fOldPathBars.emplace_back(fPathBar);
        fPathBar = nullptr;
        auto* drop = new QV_Message(kDropOldPathBars);
        drop->SetPtr("handler", this);
        // If nothing could be posted, the bar stays in the vector until a later drop message or
        // the layer's end.
        if (!Window() || !QV_Wnd::PostRecord(Window()->NativeId(), drop))
            delete drop;
    }
    fPathBar = NewBar();
    // Button i sends kFirstPathButton + i, so the third one sends 9352. PathBarParts returns at
    // most 50 parts, which keeps the numbers at 9399 or below.
    const std::vector<std::string> parts = LibraryWnd::PathBarParts(fFolderView->RootFolder(), folder);
    for (size_t i = 0; i < parts.size(); ++i) {
        fPathBar->AddChild(
            new QV_ShortButton(parts[i].c_str(), LibraryWnd::kFirstPathButton + static_cast<int32_t>(i)),
            QV_View::ALIGN_TOP);
    }
    fPathBar->Layout();
    fPathBar->MoveTo(0, 0);
    AddView(fPathBar);
    RenderViews();
    InvalidateAll();
    return static_cast<int32_t>(parts.size());
}

void LibraryLayer::SendToMainWindow(int32_t what)
{
    // The pointer may outlive the main window, so it is checked before use. The message lives on
    // the stack and must be finished with when DispatchMessage returns.
    if (!fMainWindow || !QV_Wnd::IsLiveWindow(fMainWindow))
        return;
    QV_Message message(what);
    fMainWindow->DispatchMessage(&message);
}

bool LibraryLayer::MainWindowHasDocument()
{
    return fMainWindow && fMainWindow->document;
}

QV_AudioPlayer* LibraryLayer::SoundPlayer()
{
    // Null without a main window or its main layer, so callers must accept null.
    return fMainWindow && fMainWindow->mainLayer ? fMainWindow->mainLayer->SoundPlayer() : nullptr;
}
