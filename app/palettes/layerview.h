// LayerView: the layers panel's tree of layer rows: drawing them, finding the row under a point,
// and turning presses, drags and drops on the rows into layer operations.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/values/qv_rect.h"
#include "framework/gui/qv_view.h"

class GroupLayer;
class KavoDoc;
class KavoLayer;
class QV_BaseImage;
class QV_Font;
class QV_Graphics;
class QV_Menu;
class QV_ScrollingView;
class QV_TextControl;

// Rows run from the top of the stack down: the top-level layers from the highest index to 0,
// and after an expanded group its children one indentation deeper, in drawing order when the
// group is ordered by its layer-order channel. Drawing, hit testing and row rectangles all walk
// the tree afresh, so they never disagree with it.
//
// Messages for the panel (1000, 1001, 1005, 1006, 1008, 5004 and the context menu's 5030 and
// 5100 + i) go up the view chain; 5005 is the name field's own.
class LayerView : public QV_View {
public:
    static constexpr int32_t kLayerSettings = 5004;
    static constexpr int32_t kNameChanged = 5005;
    static constexpr int32_t kParticlesOnOff = 5030;
    static constexpr int32_t kFirstSwitchChild = 5100;
    static constexpr int32_t kMaxSwitchItems = 200;
    // A press becomes a drag once the pointer is further than this from it in x or y.
    static constexpr int32_t kDragDistance = 3;

    // The scroller shows this view; whoever owns the scroller installs the view in it.
    explicit LayerView(QV_ScrollingView* scroller);
    ~LayerView() override;

    // Any open rename and press end with the old document.
    void SetDocument(KavoDoc* document);
    KavoDoc* Document() const { return fDocument; }

    void Render() override;
    // Draws the rows, fits the view to them and, with a layer, scrolls its row into view.
    void Redraw(KavoLayer* show = nullptr);

    struct Hit {
        KavoLayer* layer = nullptr;
        int32_t indent = 0;
        int32_t top = 0;
    };
    // The row under a point (view coordinates); above the view the top row. Below the last row
    // no layer, with the last row's top.
    Hit HitTest(int32_t x, int32_t y) const;
    // The row in view coordinates, the view's full width; (-10, -10)-(-5, -5) when the layer
    // has no row.
    QV_Rect RowRect(const KavoLayer* layer) const;
    // The view becomes the content width by one row more than the rows.
    void FitContent();
    // Opens the name field over the layer's row; nothing when the layer has no row.
    void BeginRename(KavoLayer* layer);

    void HandleMessage(QV_Message* message) override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;

    int32_t RowHeight() const { return fRowHeight; }
    int32_t Indentation() const { return fIndentation; }
    int32_t Margin() const { return fMargin; }
    int32_t RowCount() const { return fRowCount; }
    int32_t ContentWidth() const { return fContentWidth; }
    QV_Menu* ContextMenu() const { return fContextMenu; }
    QV_TextControl* NameField() const { return fNameField; }
    KavoLayer* LayerBeingNamed() const { return fNamedLayer; }
    bool IsPressed() const { return fPressed; }
    bool IsDragging() const { return fDragging; }
    QV_Point DragPoint() const { return fDragPoint; }

private:
    struct Row {
        KavoLayer* layer;
        int32_t indent;
        int32_t top;
    };
    std::vector<Row> Rows() const;
    void AddRows(std::vector<Row>& rows, KavoLayer* layer, int32_t indent) const;
    const Row* FindRow(const std::vector<Row>& rows, const KavoLayer* layer) const;
    int32_t IconWidth() const;
    int32_t TriangleWidth() const;

    // layerview_drawing.cpp
    // graphics null measures the row only; rows outside [bandTop, bandBottom] are not painted.
    void DrawRow(QV_Graphics* graphics, const Row& row, int32_t bandTop, int32_t bandBottom);
    void DrawRowBackground(QV_Graphics& graphics, const KavoLayer* layer, int32_t top);
    void DrawVisibilityBox(QV_Graphics& graphics, const KavoLayer* layer, int32_t top);
    void DrawDropIndicator(QV_Graphics& graphics);
    void HighlightRow(QV_Graphics& graphics, const std::vector<Row>& rows, const KavoLayer* layer);
    const QV_BaseImage* TypePicture(KavoLayer* layer) const;
    QV_Font* NameFont(const KavoLayer* layer) const;
    void ScrollIntoView(const KavoLayer* layer);

    // layerview_input.cpp
    void ToggleVisibility(KavoLayer* layer, int32_t modifiers);
    // Whether the handler ends here.
    bool Select(KavoLayer* layer, int32_t modifiers);
    void SelectRange(KavoLayer* from, KavoLayer* to);
    void MakeCurrent(KavoLayer* layer, int32_t modifiers);
    void OpenContextMenu(KavoLayer* layer, int32_t x, int32_t y);
    void Drop();
    // Whether every one of the moved layers may go next to the target.
    bool CanDrop(const std::vector<KavoLayer*>& moved, const KavoLayer* target) const;
    void DropLayer(KavoLayer* layer, KavoLayer* target, bool upper, bool atEnd);
    void KeyLayerOrder(GroupLayer& group, KavoLayer* layer, KavoLayer* target, bool upper);
    void EndRename();
    void EndPress();
    void ToParent(int32_t what);
    // The view and the scroller show what changed.
    void RedrawAndShow();

    KavoDoc* fDocument = nullptr;
    // Not owned: the scroller owns this view.
    QV_ScrollingView* fScroller;
    int32_t fRowHeight;
    int32_t fIndentation;
    int32_t fMargin;
    int32_t fRowCount = 0;
    int32_t fContentWidth = 32;
    // Owned; its items come to this view.
    QV_Menu* fContextMenu;
    // Owned; a child only while a rename is open.
    QV_TextControl* fNameField;
    KavoLayer* fNamedLayer = nullptr;
    // Set while the field is being taken away.
    bool fClosingField = false;
    bool fPressed = false;
    bool fDragging = false;
    QV_Point fDragPoint;
    KavoLayer* fPressedLayer = nullptr;
    // Not owned: the resource table keeps them. Layer kinds by type 1 to 10.
    const QV_BaseImage* fVisibleIcon;
    const QV_BaseImage* fExpanded;
    const QV_BaseImage* fUnexpanded;
    const QV_BaseImage* fConverted3D;
    const QV_BaseImage* fTypePictures[10];
};
