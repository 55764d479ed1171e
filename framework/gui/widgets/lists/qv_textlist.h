// QV_TextList: a framed, scrollable list of text lines with one selected line, scrolled by a
// vertical bar along its right edge, the wheel and the arrow keys.
#pragma once

#include <cstdint>

#include "framework/core/values/qv_arraylist.h"
#include "framework/gui/widgets/qv_basewidget.h"

class QV_ScrollBar;
class QV_String;

// Every line is as high as the widget font's line. The selection is an index that stays put
// when lines come or go around it, so it names whatever line then stands there. User choices
// (a press, Up, Down) send fMessage, also for the line already selected; the setters are silent.
class QV_TextList : public QV_BaseWidget {
public:
    explicit QV_TextList(int32_t message);
    ~QV_TextList() override;

    // Appends a copy; the first line added becomes the selection.
    void AddItem(const char* text, bool redraw);
    // Inserts before the first line that sorts after the text in byte order (strcmp).
    void AddItemAlphabetically(const char* text, bool redraw);
    // Nothing for an index outside the list. Leaves the scroll bar's range as it was.
    void RemoveItem(int32_t index, bool redraw);
    // The index is clamped to the list (-1 when empty) and the line scrolled into view.
    void SetSelItem(int32_t index, bool redraw);
    // The first line equal to the text byte for byte; false (selection kept) when none is.
    bool SetSelItem(const char* text, bool redraw);
    // Nothing for an index outside the list.
    void SetItemLabel(int32_t index, const char* text);

    int32_t CountItems() const { return fItems.CountItems(); }
    // Null outside the list.
    const QV_String* ItemAt(int32_t index) const;
    // The line height of the widget font.
    int32_t LineHeight() const;
    // All lines plus 8 pixels of margin, minus the view's height; negative when all lines fit.
    int32_t ScrollRange() const;
    // Line i's top in view coordinates.
    int32_t LineTop(int32_t index) const;

    void HandleMessage(QV_Message* message) override;
    // Both resize loudly, so the bar's steps follow every size change.
    void SetSize(int32_t width, int32_t height) override;
    void SetSizeQuietly(int32_t width, int32_t height) override;
    void Resized(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight) override;
    // The list does not size itself.
    void Layout() override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void MouseWheel(float distance, int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    void KeyDown(int32_t key, int32_t modifiers) override;
    bool AcceptsFocus() override;
    // Enabling the list must not wake a bar that has nothing to scroll.
    void EnabledChanged(bool enabled) override;
    void Render() override;
    void Draw(QV_Graphics& graphics) override;

    int32_t fMessage;
    int32_t fScroll;
    int32_t fSelected;
    // QV_String pointers, owned and deleted by the list.
    QV_ArrayList fItems;
    // A child view, deleted with the list.
    QV_ScrollBar* fScrollBar;

private:
    void InsertItem(const char* text, int32_t index, bool redraw);
    void UpdateScrollBar();
    // fScroll clamped to 0..max(range, 0), handed to the bar.
    void ApplyScroll(int32_t scroll);

    // Set while Render runs: the bar then renders as a child after Draw.
    bool fRendering;
};
