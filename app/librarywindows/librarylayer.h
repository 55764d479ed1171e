// LibraryLayer: the library window's folder-browser layout: the zoom tool bar at the top right,
// the path bar at the top left and the folder view of the user library below them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/gui/qv_layer.h"
#include "library/folderview.h"

class KavoWnd;
class QV_LayoutView;
class QV_ScrollingView;

class LibraryLayer : public QV_Layer, public FolderView::Host {
public:
    static constexpr int32_t kBarSpacing = 2;

    // The layer at width x height; the folder view shows the stored folder (or the library's
    // root) and reaches the main window, which may be null, for its commands and sounds.
    LibraryLayer(KavoWnd* mainWindow, int32_t width, int32_t height);
    ~LibraryLayer() override;

    // The path bars a button press replaced go here, once no press is under way.
    void HandleMessage(QV_Message* message) override;
    // The views follow their flags, the tool bar keeps to the top right and the grid reflows.
    void Resized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight) override;
    // Fills the back image with "TabBackground", then draws the views.
    void RenderViews() override;

    // A new path bar for the folder: a button for each of its last parts from the root's name
    // on; answers the number of buttons. The view goes back to the top.
    int32_t BuildPathBar(const QV_Path& folder);
    // At the top right of a layer that wide.
    void PlaceToolBar(int32_t layerWidth);

    void SendToMainWindow(int32_t what) override;
    bool MainWindowHasDocument() override;
    QV_AudioPlayer* SoundPlayer() override;

    QV_LayoutView* PathBar() const { return fPathBar; }
    QV_LayoutView* ToolBar() const { return fToolBar; }
    FolderView* Folders() const { return fFolderView; }
    QV_ScrollingView* Scroller() const { return fScroller; }

private:
    KavoWnd* fMainWindow;
    // Null until the first path message.
    QV_LayoutView* fPathBar = nullptr;
    QV_LayoutView* fToolBar;
    FolderView* fFolderView;
    QV_ScrollingView* fScroller;
    // Replaced path bars: the press that replaced one may still be running in it.
    std::vector<std::unique_ptr<QV_LayoutView>> fOldPathBars;
};
