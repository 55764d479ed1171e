// QV_Menu: the item list of a popup menu and its check marks.
#include "framework/gui/qv_menu.h"

// Stores the items in the order they were added and answers questions about them by code or by
// position. Lookups by code scan from the front and stop at the first match, while lookups by
// position go through ItemAt, whose null result the callers turn into a neutral value. Check marks
// are set down through the submenus but read by code in this menu alone.
QV_Menu::QV_Menu(const char* title) : fTarget(nullptr), fParent(nullptr), fTitle(title ? title : "") {}

QV_Menu::~QV_Menu() = default;

int32_t QV_Menu::AddItem(const char* label, char shortcut, int32_t code, int32_t modifiers)
{
    Item item;
    item.label.Set(label ? label : "");
    item.shortcut = shortcut;
    item.code = code;
    item.modifiers = modifiers;
    fItems.push_back(std::move(item));
    return CountItems() - 1;
}

int32_t QV_Menu::AddSubmenu(QV_Menu* submenu, const char* label)
{
    Item item;
    item.label.Set(label ? label : "");
    if (submenu) {
        submenu->fParent = this;
        // The target is copied once: a later SetTarget on this menu does not reach submenus
        // already added.
        submenu->fTarget = fTarget;
    }
    item.submenu.reset(submenu);
    fItems.push_back(std::move(item));
    return CountItems() - 1;
}

void QV_Menu::SetChecked(int32_t code, bool flag)
{
    for (Item& item : fItems) {
        if (item.code == code)
            item.checked = flag;
        if (item.submenu)
            item.submenu->SetChecked(code, flag);
    }
}

bool QV_Menu::IsChecked(int32_t code) const
{
    for (const Item& item : fItems) {
        if (item.code == code)
            return item.checked;
    }
    return false;
}

QV_String QV_Menu::ItemLabel(int32_t code) const
{
    for (const Item& item : fItems) {
        if (item.code == code)
            return item.label;
    }
    return QV_String();
}

const QV_Menu::Item* QV_Menu::ItemAt(int32_t index) const
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    // Points into the vector, so it holds only until the next AddItem or AddSubmenu, which may
    // move the items.
    return &fItems[index];
}

QV_String QV_Menu::LabelAt(int32_t index) const
{
    const Item* item = ItemAt(index);
    return item ? item->label : QV_String();
}

int32_t QV_Menu::CodeAt(int32_t index) const
{
    const Item* item = ItemAt(index);
    return item ? item->code : 0;
}

char QV_Menu::ShortcutAt(int32_t index) const
{
    const Item* item = ItemAt(index);
    return item ? item->shortcut : 0;
}

bool QV_Menu::IsCheckedAt(int32_t index) const
{
    const Item* item = ItemAt(index);
    return item && item->checked;
}

QV_Menu* QV_Menu::SubmenuAt(int32_t index) const
{
    const Item* item = ItemAt(index);
    return item ? item->submenu.get() : nullptr;
}
