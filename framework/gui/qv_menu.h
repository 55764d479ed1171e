// A popup menu: a titled list of items, each sending its code to a target when chosen.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/forward.h"
#include "framework/core/text/qv_string.h"

// Items are kept in the order they were added. An item with an empty label is a separator: it
// can never be chosen. Submenus are owned by the item that opens them.
class QV_Menu {
public:
    explicit QV_Menu(const char* title);
    ~QV_Menu();
    QV_Menu(const QV_Menu&) = delete;
    QV_Menu& operator=(const QV_Menu&) = delete;

    const QV_String& Title() const { return fTitle; }

    // Appends an unchecked item without submenu and returns its index. The modifiers
    // are those of the shortcut (shift 1, alt 4; control is implied); 0 for none.
    int32_t AddItem(const char* label, char shortcut, int32_t code, int32_t modifiers);
    // Appends an item without shortcut and code that opens the submenu, which this menu then
    // owns; the submenu takes this menu as its parent and this menu's target.
    int32_t AddSubmenu(QV_Menu* submenu, const char* label);
    int32_t CountItems() const { return static_cast<int32_t>(fItems.size()); }

    // Every item with the code, in this menu and in all its submenus.
    void SetChecked(int32_t code, bool flag);
    // The first item of this menu itself with the code; false when there is none.
    bool IsChecked(int32_t code) const;
    // The label of the first item of this menu with the code, else an empty text.
    QV_String ItemLabel(int32_t code) const;

    // By index, for the views that list the items: an index outside the items gives an empty
    // label, code 0 and false.
    QV_String LabelAt(int32_t index) const;
    int32_t CodeAt(int32_t index) const;
    char ShortcutAt(int32_t index) const;
    bool IsCheckedAt(int32_t index) const;
    QV_Menu* SubmenuAt(int32_t index) const;

    QV_Handler* Target() const { return fTarget; }
    void SetTarget(QV_Handler* target) { fTarget = target; }
    QV_Menu* Parent() const { return fParent; }

private:
    struct Item {
        QV_String label;
        char shortcut = 0;
        int32_t code = 0;
        int32_t modifiers = 0;
        bool checked = false;
        std::unique_ptr<QV_Menu> submenu;
    };

    const Item* ItemAt(int32_t index) const;

    // Not owned.
    QV_Handler* fTarget;
    QV_Menu* fParent;
    QV_String fTitle;
    std::vector<Item> fItems;
};
