// ActionList: the actions window's list of the current layer's actions under a first row for
// the mainline, with the active one marked and each action's shortcut key at the right.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/text/qv_string.h"
#include "framework/gui/widgets/qv_basewidget.h"

class KavoDoc;
class QV_ScrollBar;

class ActionList : public QV_BaseWidget {
public:
    // Shortcut keys are kept for the first 128 actions, as the layer keeps them.
    static constexpr int32_t kKeyedActions = 128;

    ActionList();

    // -1011 (the scroll bar moved) is its own; the rest goes up to the window.
    void HandleMessage(QV_Message* message) override;
    void SetSizeQuietly(int32_t width, int32_t height) override;
    void Resized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight) override;
    // Selects the row under the pointer and sends 5206 (and 5207 for the right button).
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void MouseWheel(float distance, int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    // A double click sends 5205 (make active).
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void Draw(QV_Graphics& graphics) override;

    void SetDocument(KavoDoc* document) { fDocument = document; }
    // The rows again from the document's current layer, the active one selected.
    // (Not Refresh: views repaint through that name at every redraw of their layer.)
    void RefreshRows();
    void AddRow(const char* text, bool redraw);
    void Clear();
    // Clamped to the rows and scrolled into view.
    void Select(int32_t row);
    bool SelectByName(const char* text);
    // The selected row's text; empty without a selection.
    const char* SelectedText() const;

    int32_t CountRows() const { return static_cast<int32_t>(fRows.size()); }
    const QV_String& RowText(int32_t row) const { return fRows[row]; }
    int32_t Selection() const { return fSelection; }
    int32_t ScrollOffset() const { return fScrollOffset; }
    // The key character of an action row (rows 1 to 128), 0 for none.
    int32_t ShortcutKey(int32_t row) const;
    // The row that stands for the active action: the mainline row while none is active; -1
    // when no row does.
    int32_t ActiveRow() const;
    int32_t RowHeight() const;
    // 0 to max(0, rows x row height - the list's height + 8).
    int32_t ScrollRange() const;
    // The bounds inset by 4, without the scroll bar.
    QV_Rect InnerArea() const;
    // The top of a row in the list's coordinates.
    int32_t RowTop(int32_t row) const;
    QV_ScrollBar* ScrollBar() const { return fScrollBar; }

private:
    // The range as AddRow finds it: negative while everything fits.
    int32_t RawScrollRange() const;
    void ScrollTo(int32_t offset);

    std::vector<QV_String> fRows;
    KavoDoc* fDocument = nullptr;
    int32_t fScrollOffset = 0;
    int32_t fSelection = -1;
    int32_t fKeys[kKeyedActions] = {};
    // A child: the view deletes it.
    QV_ScrollBar* fScrollBar;
    // Not owned: the resource table keeps it.
    const QV_BaseImage* fActivePicture;
};
