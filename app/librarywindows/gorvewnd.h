// GorveWnd: the parameters window of the 3D figure program, behind command 3257. It follows the
// main window's document and shows a column of two text lines that nothing fills here.
#pragma once

#include "app/mainwindow/ownedwnd.h"
#include "framework/gui/qv_layer.h"

class QV_DynamicText;
class QV_LayoutView;

class GorveLayer : public QV_Layer {
public:
    static constexpr int32_t kLineWidth = 512;

    GorveLayer();
    // Fills the back image with the window colour, then draws the column.
    void RenderViews() override;

    KavoDoc* fDocument = nullptr;
    QV_LayoutView* fColumn;
    QV_DynamicText* fLines[2];
};

class GorveWnd : public OwnedWnd {
public:
    static constexpr int32_t kClientSize = 512;

    // Shown at once, then given the document.
    GorveWnd(KavoWnd* owner, KavoDoc* document);

    void Startup() override;
    // 1006 (the document's update) changes nothing and goes nowhere; the rest to the owner.
    void HandleMessage(QV_Message* message) override;
    void MinMaxSize(QV_Point& minimum, QV_Point& maximum) override;
    // Into the window and its layer.
    void SetDocument(KavoDoc* document) override;

    GorveLayer* Layer() const { return fLayer; }

private:
    GorveLayer* fLayer = nullptr;
};
