// QV_Menu: the items, their check marks, labels and shortcuts.
#include "framework/gui/menus/qv_menu.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "framework/graphics/fonts/fontservices.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/qv_wnd.h"

// Builds and edits a menu's item list, answers queries about it and turns key presses into item
// codes. The menus form a tree: an item owns its submenu, and the submenu points back through
// fParent. Setting the enabled or checked state by code or label walks down that tree, while the
// queries look at this menu's own items. The accessors by index share one bounds check in ItemAt.
// Codes go to the handler that ChosenTarget finds by climbing the parents when the menu has no
// target itself.
QV_Menu::QV_Menu(const char* title)
    : QV_Layer(FOLLOW_LEFT | FOLLOW_TOP)
    , fTarget(nullptr)
    , fMenuBar(nullptr)
    , fParent(nullptr)
    , fPopupButton(nullptr)
    , fTitle(title ? title : "")
    , fFont(LargeInterfaceFont(FONT_ROLE_PLAIN))
    , fLineHeight(0)
    , fHighlight(-1)
    , fOpenSubmenu(nullptr)
    , fColumns(1)
    , fColumnWidth(0)
    , fItemsPerColumn(1)
    , fColumnHeight(0)
    , fBlinkTimer(0)
    , fBlinkCount(-1)
    , fChosen(false)
{
    fItems.reserve(8);
}

QV_Menu::~QV_Menu()
{
    // Has to happen in the destructor's body: fItems, and with it the submenu that may be open, is
    // destroyed only after the body ends.
    TakeOff();
    fOpenSubmenu = nullptr;
}

QV_Menu::Item QV_Menu::NewItem(const char* label, char shortcut, int32_t code, int32_t modifiers) const
{
    Item item;
    // A null label becomes an empty one, which makes the item a separator.
    item.label.Set(label ? label : "");
    item.shortcut = shortcut;
    item.code = code;
    item.modifiers = modifiers;
    return item;
}

int32_t QV_Menu::AddItem(const char* label, char shortcut, int32_t code, int32_t modifiers)
{
    fItems.push_back(NewItem(label, shortcut, code, modifiers));
    return CountItems() - 1;
}

int32_t QV_Menu::AddItemAlphabetically(const char* label, char shortcut, int32_t code)
{
    Item item = NewItem(label, shortcut, code, 0);
    int32_t index = 0;
    // Stops at the first greater label, so the result is sorted only if the items already were:
    // "b" added to "a", "c", "b" lands at index 1. The comparison is by byte, so "Z" comes before
    // "a".
    while (index < CountItems() && std::strcmp(fItems[index].label.Buffer(), item.label.Buffer()) <= 0)
        ++index;
    fItems.insert(fItems.begin() + index, std::move(item));
    // The highlight stays on the item it was on.
    if (fHighlight >= index)
        ++fHighlight;
    return index;
}

int32_t QV_Menu::AddSubmenu(QV_Menu* submenu, const char* label)
{
    Item item = NewItem(label, 0, 0, 0);
    if (submenu) {
        submenu->fParent = this;
        // Copied once: a later SetTarget on this menu does not reach the submenu. If the target is
        // still null here, ChosenTarget looks it up through the parents instead.
        submenu->fTarget = fTarget;
    }
    item.submenu.reset(submenu);
    fItems.push_back(std::move(item));
    return CountItems() - 1;
}

void QV_Menu::RemoveAllItems()
{
    // Comes before the clear, which deletes the submenu that fOpenSubmenu may point to.
    CloseSubmenus();
    fHighlight = -1;
    fItems.clear();
}

void QV_Menu::SetEnabled(int32_t code, bool flag)
{
    for (Item& item : fItems) {
        // Items made by AddSubmenu carry code 0, so a call with code 0 changes those too.
        if (item.code == code)
            item.enabled = flag;
        if (item.submenu)
            item.submenu->SetEnabled(code, flag);
    }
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

void QV_Menu::SetCheckedLabel(const char* label, bool flag)
{
    const char* wanted = label ? label : "";
    for (Item& item : fItems) {
        if (std::strcmp(item.label.Buffer(), wanted) == 0)
            item.checked = flag;
        if (item.submenu)
            item.submenu->SetCheckedLabel(label, flag);
    }
}

bool QV_Menu::IsChecked(int32_t code) const
{
    for (const Item& item : fItems) {
        // The first match decides, even when a later item with the same code is checked.
        if (item.code == code)
            return item.checked;
    }
    return false;
}

void QV_Menu::UncheckAll()
{
    for (Item& item : fItems)
        item.checked = false;
}

int32_t QV_Menu::FirstChecked() const
{
    for (int32_t i = 0; i < CountItems(); ++i) {
        if (fItems[i].checked)
            return i;
    }
    return -1;
}

int32_t QV_Menu::FirstCheckedMsg() const
{
    const int32_t index = FirstChecked();
    return index < 0 ? -1 : fItems[index].code;
}

QV_String QV_Menu::FirstCheckedLabel() const
{
    const int32_t index = FirstChecked();
    return index < 0 ? QV_String() : fItems[index].label;
}

QV_String QV_Menu::ItemLabel(int32_t code) const
{
    for (const Item& item : fItems) {
        if (item.code == code)
            return item.label;
    }
    return QV_String();
}

void QV_Menu::SetItemLabel(int32_t code, const char* label)
{
    for (Item& item : fItems) {
        if (item.code == code)
            item.label.Set(label ? label : "");
    }
}

void QV_Menu::HandleShortcut(int32_t key, int32_t modifiers)
{
    // Leaves out the negative codes of non-character keys and keeps the value in the range that
    // toupper accepts.
    if (key <= 0 || key > 255)
        return;
    const int32_t upper = std::toupper(key);
    // Control is implied by having a shortcut at all: 's' with control and shift (3) looks for 'S'
    // with modifiers 1.
    const int32_t wanted = modifiers & ~MODIFIER_CONTROL;
    // Codes collected first: a receiver may change or delete this menu.
    std::vector<int32_t> codes;
    for (const Item& item : fItems) {
        // The stored shortcut is not converted, so one kept as 's' does not match. The cast keeps
        // characters above 127 from comparing as negative numbers.
        if (item.enabled && item.shortcut != 0 && static_cast<unsigned char>(item.shortcut) == upper &&
            item.modifiers == wanted)
            codes.push_back(item.code);
    }
    // Fetched before anything is sent; from here on the loop uses only locals, since this menu may
    // be gone after a send.
    QV_Handler* target = ChosenTarget();
    for (int32_t code : codes) {
        // Asked again before each code, because the receiver of the previous one may have deleted
        // the target.
        if (!target || !IsLive(target))
            return;
        target->SendWhat(code);
    }
}

const QV_Menu::Item* QV_Menu::ItemAt(int32_t index) const
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    // Points into the vector, so it must not be kept across adding or removing items.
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

int32_t QV_Menu::ModifiersAt(int32_t index) const
{
    const Item* item = ItemAt(index);
    return item ? item->modifiers : 0;
}

bool QV_Menu::IsEnabledAt(int32_t index) const
{
    const Item* item = ItemAt(index);
    return item && item->enabled;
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

const char* QV_Menu::ShortcutFormat(int32_t modifiers)
{
    // Shift wins when both bits are set: modifiers 5 give "Ctrl+Shift+%c".
    if (modifiers & MODIFIER_SHIFT)
        return "Ctrl+Shift+%c";
    return (modifiers & MODIFIER_ALT) ? "Ctrl+Alt+%c" : "Ctrl+%c";
}

QV_String QV_Menu::ShortcutText(char shortcut, int32_t modifiers)
{
    char text[32];
    // Each format must hold exactly one %c, matching the single argument; the longest text, twelve
    // characters, fits the buffer.
    std::snprintf(text, sizeof(text), ShortcutFormat(modifiers), shortcut);
    return QV_String(text);
}

QV_Handler* QV_Menu::ChosenTarget() const
{
    if (fTarget)
        return fTarget;
    QV_Handler* found = nullptr;
    // Does not stop at the first target found: if the parent has one and the grandparent another,
    // the grandparent's is returned.
    for (const QV_Menu* parent = fParent; parent; parent = parent->fParent) {
        if (parent->fTarget)
            found = parent->fTarget;
    }
    return found;
}
