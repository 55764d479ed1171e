// QV_PopupMenu: a button that opens its menu below itself and can show the checked item.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/gui/widgets/qv_basewidget.h"

class QV_Menu;

// The chosen code goes on to the button's target when one is set, else to the parent view (or
// the layer). With the shows-choice flag the chosen item becomes the checked one and its label
// the button's text; without it the button shows the menu's title.
class QV_PopupMenu : public QV_BaseWidget {
public:
    // StandardWidgetHeight high, in the interface font; no menu.
    QV_PopupMenu(int32_t width, bool showsChoice, int32_t followFlags);
    // Deletes the menu.
    ~QV_PopupMenu() override;

    // Every message reaches HandleMessage first, so the choice is kept whoever receives it.
    void DispatchMessage(QV_Message* message) override;
    void SendWhat(int32_t what) override;
    void HandleMessage(QV_Message* message) override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void Draw(QV_Graphics& graphics) override;

    // The button owns the menu from now on (a menu it held before is deleted) and is its
    // target and its popup button.
    void SetMenu(QV_Menu* menu);
    QV_Menu* Menu() const { return fMenu; }
    // Gives the menu back without deleting it (a menu shared by several buttons); the menu
    // forgets the button. Null when there was none.
    QV_Menu* ReleaseMenu();
    // Called by the menu as it closes.
    void MenuClosed();
    // The first checked label with the shows-choice flag, else the menu's title.
    QV_String Text() const;

    bool fOpen;
    bool fShowsChoice;

private:
    // Owned.
    QV_Menu* fMenu;
};
