// QV_MenuBar: the bar of menu titles at the top of a window; a press opens a title's menu and
// the mouse can slide along the titles while it is held.
#pragma once

#include <cstdint>

#include "framework/core/values/qv_rect.h"
#include "framework/gui/widgets/qv_basewidget.h"

class QV_Menu;

// The codes chosen in the bar's menus reach the bar, which passes them on like every widget:
// to its target when one is set, else up the view chain. Control keys reach the bar as the
// layer's main view and fire the matching shortcuts of every menu.
class QV_MenuBar : public QV_BaseWidget {
public:
    static constexpr int32_t kMaxMenus = 12;

    // No menus; 64 wide and a line and a quarter of the large interface font high.
    QV_MenuBar();
    // Deletes the menus.
    ~QV_MenuBar() override;

    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void KeyDown(int32_t key, int32_t modifiers) override;
    void Draw(QV_Graphics& graphics) override;

    // Appends the menu, which the bar then owns, with the bar as its bar and its target. False
    // when the bar holds 12 menus already: the menu stays the caller's.
    bool AddMenu(QV_Menu* menu);
    int32_t CountMenus() const { return fMenuCount; }
    // Null outside.
    QV_Menu* MenuAt(int32_t index) const;
    // On every menu of the bar and their submenus.
    void SetEnabled(int32_t code, bool flag);
    // Called by a menu of the bar as it closes.
    void MenuClosed();

    // From the bar's left edge: the title's text width + 16, or its picture's width + 8 when
    // the title is empty; over the bar's full height. Empty outside.
    QV_Rect TitleRect(int32_t index) const;
    // The first title whose rectangle holds the point; -1 when none.
    int32_t TitleUnder(int32_t x, int32_t y) const;
    int32_t OpenIndex() const { return fOpenIndex; }
    bool IsTracking() const { return fTracking; }

private:
    int32_t TitleWidth(int32_t index) const;
    // The title's menu opens at the title's bottom-left corner and the bar follows the mouse.
    void OpenMenu(int32_t index);
    // The layer brings its menus up to date; false when that took the bar away.
    bool PrepareMenus();

    // A menu was opened by a press and follows the mouse.
    bool fTracking;
    int32_t fOpenIndex;
    int32_t fMenuCount;
    // Owned.
    QV_Menu* fMenus[kMaxMenus];
};
