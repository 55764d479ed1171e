// KavoView: the canvas, one to four of which the main layer lays out over its view area. Scripts
// see it as the class KavoView of the module KAVO. It knows its document, the active tool and
// whether it is one of a split layout; drawing and input come with the canvas's own work.
#pragma once

#include <cstdint>

#include "framework/gui/qv_view.h"

class KavoDoc;
class ToolScript;

class KavoView : public QV_View {
public:
    // The frame is (left, top, right, bottom), inclusive. The views of a split layout show a
    // focus frame, the single view does not.
    KavoView(KavoDoc* document, int32_t followFlags, bool showFocusFrame, int32_t left, int32_t top, int32_t right,
             int32_t bottom);
    // The document and the tool are not the view's.
    ~KavoView() override;

    // The canvas takes the keyboard focus within its layer.
    bool AcceptsFocus() override;

    // The tool, and as the view's cursor the tool's own, or the default arrow when it has none
    // (or for no tool).
    void SetTool(ToolScript* tool);
    // A full redraw of the canvas; until the canvas draws it only counts the requests.
    virtual void DrawMe();

    // Not owned.
    KavoDoc* fDocument;
    // Not owned; null for none.
    ToolScript* fTool = nullptr;
    bool fShowFocusFrame;
    // How many full redraws were asked for.
    int32_t fRedraws = 0;
};
