// QV_TabView: tabs with one page view each; the selected tab's page shows below the row in a
// framed box.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/gui/qv_view.h"
#include "framework/gui/widgets/tabs/tabrow.h"

class QV_TabView : public QV_View {
public:
    QV_TabView();
    // Deletes every page, shown or not.
    ~QV_TabView() override;

    // Adds a tab with its page, which must be a child of no view; the tab view owns it from
    // then on. False, and the page stays the caller's, once 12 tabs are held or without a page.
    bool AddTab(const char* label, QV_View* page);
    // Shows the page of the tab (clamped to the tabs; nothing without tabs): the old page is
    // detached, not deleted, and the keyboard focus dropped. Sends nothing.
    void SelectTab(int32_t index);

    // (max(row + 16, widest page + 16), tallest page + tab height + 16).
    QV_Point PreferredSize() override;
    // Lays out every page, takes the preferred size and shows the selected page; nothing
    // without tabs.
    void Layout() override;
    // The press goes on to the parent; a press on a tab selects it and sends nothing.
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void Render() override;

    int32_t CountTabs() const { return fCount; }
    int32_t Selected() const { return fSelected; }
    QV_View* PageAt(int32_t index) const { return index >= 0 && index < fCount ? fPages[index] : nullptr; }
    // 0 outside the tabs.
    int32_t TabWidth(int32_t index) const { return index >= 0 && index < fCount ? fTabWidths[index] : 0; }
    int32_t TabRowHeight() const { return fTabHeight; }

protected:
    // Tabs come only through AddTab, which keeps the arrays in bounds.
    int32_t fSelected;
    int32_t fCount;
    QV_String fLabels[kMaxTabs];
    // One page per tab, owned; only the selected one is a child at any time.
    QV_View* fPages[kMaxTabs];
    int32_t fTabWidths[kMaxTabs];
    int32_t fTabHeight;
};
