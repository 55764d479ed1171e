// QV_TabBar: a row of tabs; clicking one selects it and sends the bar's message, and the owner
// switches its own content.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/gui/qv_view.h"
#include "framework/gui/widgets/tabs/tabrow.h"

class QV_TabBar : public QV_View {
public:
    static constexpr int32_t kDefaultMessage = 7001;

    QV_TabBar();

    // Adds a tab at the end; false, and nothing changes, once 12 tabs are held.
    bool AddTab(const char* label);
    // Selects the tab (clamped to the tabs; nothing without tabs) and drops the keyboard
    // focus. Sends nothing: owners call it to switch programmatically.
    void SelectTab(int32_t index);

    // (row width + 2, tab height).
    QV_Point PreferredSize() override;
    // Takes the preferred size and selects the selected tab again; nothing without tabs.
    void Layout() override;
    // The press goes on to the parent; then a press on a tab selects it and sends fMessage,
    // also when it was selected already.
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void Render() override;

    int32_t CountTabs() const { return fCount; }
    int32_t Selected() const { return fSelected; }
    // 0 outside the tabs.
    int32_t TabWidth(int32_t index) const { return index >= 0 && index < fCount ? fTabWidths[index] : 0; }
    int32_t TabRowHeight() const { return fTabHeight; }

    // Sent when the user selects a tab; owners may change it.
    int32_t fMessage;

protected:
    // Tabs come only through AddTab, which keeps the arrays in bounds.
    int32_t fSelected;
    int32_t fCount;
    QV_String fLabels[kMaxTabs];
    int32_t fTabWidths[kMaxTabs];
    int32_t fTabHeight;
};
