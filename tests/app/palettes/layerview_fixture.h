// Shared pieces of the layer tree view's tests: the view inside a bare scrolling view that keeps
// every message sent up to it, on a window with the built-in fonts, distinct interface colours
// and the interface pictures the program ships; fixture documents built in code; and presses
// given to the view in its own coordinates.
#pragma once

#include <string>
#include <vector>

#include "app/palettes/layerview.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/widgets/lists/qv_scrollingview.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/framework/gui/widgets/buttons/clickwidgettestsupport.h"

namespace layerviewtest {

// Stands in for the layers panel: keeps the codes that reach it, scrolls as a scroller does.
class RecordingScroller : public QV_ScrollingView {
public:
    RecordingScroller(int32_t width, int32_t height)
        : QV_ScrollingView(width, height, FOLLOW_LEFT | FOLLOW_TOP)
    {
    }
    void HandleMessage(QV_Message* message) override
    {
        if (message && (message->fWhat == kVerticalScrollChanged || message->fWhat == kHorizontalScrollChanged)) {
            QV_ScrollingView::HandleMessage(message);
            return;
        }
        if (message)
            fWhats.push_back(message->fWhat);
    }
    std::vector<int32_t> fWhats;
};

inline MeshLayer* NewVector(const char* name)
{
    auto* layer = new MeshLayer;
    layer->SetName(name);
    return layer;
}

// A group (or a group kind given) named so, holding vector layers of the child names, expanded.
template <typename Group = GroupLayer>
Group* NewGroup(const char* name, const std::vector<const char*>& children)
{
    auto* group = new Group;
    group->SetName(name);
    for (const char* child : children)
        group->AddLayer(NewVector(child));
    group->Expand(true);
    return group;
}

class LayerViewTest : public clicktest::ClickWidgetTest {
protected:
    void SetUp() override
    {
        ClickWidgetTest::SetUp();
        // The pictures the program ships, read from the source tree.
        QV_App::OverrideProgramFolder(VELMO_SOURCE_DIR);
        ReleaseResourceImages();
        InterfaceColor(IC_SELECTION) = rgb_color{ 90, 30, 200, 255 };
        InterfaceColor(IC_SELECTED_TEXT) = rgb_color{ 255, 255, 0, 255 };
        InterfaceColor(IC_TEXT) = rgb_color{ 1, 2, 3, 255 };
        InterfaceColor(IC_DISABLED_TEXT) = rgb_color{ 201, 202, 203, 255 };
        fScroller = new RecordingScroller(200, 150);
        fBottom->AddView(fScroller);
        fView = new LayerView(fScroller);
        fScroller->fContent = fView;
        fScroller->fViewport->AddChild(fView);
        fScroller->UpdateScrollBars();
    }
    void TearDown() override
    {
        fView->SetDocument(nullptr);
        ClickWidgetTest::TearDown();
        ReleaseResourceImages();
        QV_App::OverrideProgramFolder("");
    }

    // The document's top-level layers, bottom first; the last one becomes current.
    void Build(const std::vector<KavoLayer*>& layers)
    {
        for (KavoLayer* layer : layers)
            fDocument.AddLayer(layer);
        fDocument.FullDepthSort();
        if (!layers.empty())
            fDocument.SetSelLayer(layers.back());
        fView->SetDocument(&fDocument);
        fScroller->fWhats.clear();
    }

    // The names of the rows, top first, each indented by two blanks per level.
    std::vector<std::string> RowNames() const
    {
        std::vector<std::string> names;
        const int32_t r = fView->RowHeight();
        for (int32_t y = r / 2;; y += r) {
            const LayerView::Hit hit = fView->HitTest(4, y);
            if (!hit.layer)
                return names;
            names.push_back(std::string(static_cast<size_t>(2 * (hit.indent / fView->Indentation())), ' ') +
                            hit.layer->Name());
        }
    }

    int32_t RowTop(const KavoLayer* layer) const { return fView->RowRect(layer).top; }
    // A point inside the name of the layer's row (and so outside its boxes).
    QV_Point NamePoint(const KavoLayer* layer, bool upperHalf = true) const
    {
        const int32_t r = fView->RowHeight();
        return QV_Point(fView->Width() - 8, RowTop(layer) + (upperHalf ? 2 : r - 3));
    }

    void Press(QV_Point at, int32_t modifiers = 0, int32_t button = MOUSE_BUTTON_LEFT)
    {
        fView->MouseDown(at.x, at.y, button, modifiers, nullptr);
    }
    void Release(QV_Point at, int32_t modifiers = 0, bool doubleClick = false)
    {
        QV_Message event(0);
        event.Set("doubleclick", doubleClick);
        fView->MouseUp(at.x, at.y, MOUSE_BUTTON_LEFT, modifiers, &event);
    }
    void ClickOn(QV_Point at, int32_t modifiers = 0)
    {
        Press(at, modifiers);
        Release(at, modifiers);
    }
    // A press on one point, a drag to the other and the release there.
    void Drag(QV_Point from, QV_Point to)
    {
        Press(from);
        fView->MouseMoved(to.x, to.y, 0, nullptr);
        Release(to);
    }

    // The pixel of the window at a point of the view.
    rgb_color ViewPixel(int32_t x, int32_t y) const
    {
        const QV_Point at = fView->LocalToWindow(QV_Point(x, y));
        return Pixel(at.x, at.y);
    }

    KavoDoc fDocument;
    RecordingScroller* fScroller = nullptr;
    LayerView* fView = nullptr;
};

} // namespace layerviewtest
