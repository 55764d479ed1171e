// QV_Menu: a menu drawn by the framework as a layer on top of a window: its items, their check
// marks and shortcuts, the mouse tracking, and the blink that sends the chosen item's code.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/application/qv_stopwatch.h"
#include "framework/core/text/qv_string.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/gui/qv_layer.h"

class QV_Font;
class QV_MenuBar;
class QV_PopupMenu;

// Items are kept in the order they were added. An item with an empty label is a separator; a
// separator or a disabled item is never highlighted nor chosen. Submenus are owned by the item
// that opens them.
//
// A menu is built once and shown with ShowAt as often as needed; it is a popup layer, so the
// window never deletes it and never refuses to close because of it. Whoever built it (a bar, a
// popup button, a layer or a script) deletes it.
class QV_Menu : public QV_Layer {
public:
    // How long after opening a release is still the press that opened the menu.
    static constexpr float kOpenGuardSeconds = 0.5f;
    // One step of the chosen item's blink; five steps, then the code goes out.
    static constexpr float kBlinkSeconds = 0.06f;
    static constexpr int32_t kBlinkSteps = 5;

    explicit QV_Menu(const char* title);
    // Off its window first; deletes the submenus.
    ~QV_Menu() override;

    // The blink's timer ticks; everything else goes to the window.
    void HandleMessage(QV_Message* message) override;
    // Keeps the menu inside the client area.
    void Attach() override;
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    // Closes the menu and the menus it came from, then lets the press act on what lies below.
    void MouseDownOutside(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    // The views, then the frame, the columns and the items.
    void RenderViews() override;
    bool BlocksClose() override;
    bool IsPopup() override;

    const QV_String& Title() const { return fTitle; }
    void SetTitle(const char* title) { fTitle.Set(title ? title : ""); }
    // Shown by a menu bar in place of an empty title; empty unless the owner fills it.
    QV_BaseImage& TitlePicture() { return fTitlePicture; }
    const QV_BaseImage& TitlePicture() const { return fTitlePicture; }

    // Appends an enabled, unchecked item without submenu and returns its index. The modifiers
    // are those of the shortcut (shift 1, alt 4; control is implied); 0 for none.
    int32_t AddItem(const char* label, char shortcut, int32_t code, int32_t modifiers);
    // Before the first item whose label sorts after this one byte by byte (so after equal
    // labels); returns the index.
    int32_t AddItemAlphabetically(const char* label, char shortcut, int32_t code);
    // Appends an item without shortcut and code that opens the submenu, which this menu then
    // owns; the submenu takes this menu as its parent and this menu's target.
    int32_t AddSubmenu(QV_Menu* submenu, const char* label);
    // Deletes every submenu and empties the menu.
    void RemoveAllItems();
    int32_t CountItems() const { return static_cast<int32_t>(fItems.size()); }

    // Every item with the code (or the exact label), in this menu and in all its submenus.
    void SetEnabled(int32_t code, bool flag);
    void SetChecked(int32_t code, bool flag);
    void SetCheckedLabel(const char* label, bool flag);
    // The first item of this menu itself with the code; false when there is none.
    bool IsChecked(int32_t code) const;
    // This menu's own items only.
    void UncheckAll();
    // The first checked item of this menu: index, code and label; -1, -1 and "" when none.
    int32_t FirstChecked() const;
    int32_t FirstCheckedMsg() const;
    QV_String FirstCheckedLabel() const;
    // The label of the first item of this menu with the code, else an empty text.
    QV_String ItemLabel(int32_t code) const;
    // Every item of this menu with the code.
    void SetItemLabel(int32_t code, const char* label);
    // The key arrives in either case, the modifiers with control: every enabled item of this
    // menu whose shortcut is the key in upper case and whose shortcut modifiers are the
    // modifiers without control sends its code to the target.
    void HandleShortcut(int32_t key, int32_t modifiers);

    // By index, for the views that list the items: an index outside the items gives an empty
    // label, code 0 and false.
    QV_String LabelAt(int32_t index) const;
    int32_t CodeAt(int32_t index) const;
    char ShortcutAt(int32_t index) const;
    int32_t ModifiersAt(int32_t index) const;
    bool IsEnabledAt(int32_t index) const;
    bool IsCheckedAt(int32_t index) const;
    QV_Menu* SubmenuAt(int32_t index) const;

    // Opens the menu at the window point; nothing when the menu is already on a window.
    void ShowAt(QV_Wnd* window, int32_t x, int32_t y);
    // Takes the menu off its window, and the menus it came from; the bar and the popup button
    // that own them are told.
    void Close();

    // The item's rectangle in menu coordinates (inclusive); empty outside the items.
    QV_Rect ItemRect(int32_t index) const;
    // The first item whose rectangle holds the point, when it has a label and is enabled; -1
    // otherwise.
    int32_t ItemUnder(int32_t x, int32_t y) const;
    // The shortcut's text for the modifiers: "Ctrl+Shift+Z", "Ctrl+Alt+Z" or "Ctrl+Z".
    static QV_String ShortcutText(char shortcut, int32_t modifiers);
    // The format behind it ("Ctrl+Shift+%c", "Ctrl+Alt+%c" or "Ctrl+%c"); the width reserved
    // for shortcuts is that of the format text itself.
    static const char* ShortcutFormat(int32_t modifiers);

    QV_Handler* Target() const { return fTarget; }
    void SetTarget(QV_Handler* target) { fTarget = target; }
    QV_Menu* Parent() const { return fParent; }
    QV_Menu* OpenSubmenu() const { return fOpenSubmenu; }
    QV_MenuBar* MenuBar() const { return fMenuBar; }
    void SetMenuBar(QV_MenuBar* bar) { fMenuBar = bar; }
    QV_PopupMenu* PopupButton() const { return fPopupButton; }
    void SetPopupButton(QV_PopupMenu* button) { fPopupButton = button; }
    QV_Font* Font() const { return fFont; }
    int32_t LineHeight() const { return fLineHeight; }
    int32_t Highlight() const { return fHighlight; }
    int32_t ColumnCount() const { return fColumns; }
    int32_t ColumnWidth() const { return fColumnWidth; }
    int32_t ItemsPerColumn() const { return fItemsPerColumn; }
    int32_t ColumnHeight() const { return fColumnHeight; }
    // -1 when not blinking, else the steps done.
    int32_t BlinkCount() const { return fBlinkCount; }
    // While blinking, the odd steps draw the chosen item without its highlight.
    bool HighlightShown() const { return fHighlight >= 0 && (fBlinkCount < 0 || fBlinkCount % 2 == 0); }

private:
    struct Item {
        QV_String label;
        char shortcut = 0;
        int32_t code = 0;
        int32_t modifiers = 0;
        bool enabled = true;
        bool checked = false;
        std::unique_ptr<QV_Menu> submenu;
    };

    const Item* ItemAt(int32_t index) const;
    Item NewItem(const char* label, char shortcut, int32_t code, int32_t modifiers) const;
    // The font, the column width and the columns for the window's client height.
    void Measure(QV_Wnd* window);
    int32_t WidestLabel() const;
    // Moves the highlight; an open submenu closes and the new item's submenu opens.
    void SetHighlight(int32_t index);
    // Off the window with its open submenus; the blink stops. Nobody is told.
    void TakeOff();
    void CloseSubmenus();
    void StopBlink();
    void BlinkStep();
    // The target, else that of the topmost parent that has one.
    QV_Handler* ChosenTarget() const;
    // Draws the menu again and shows the rectangle (menu coordinates).
    void Refresh(const QV_Rect& rect);

    // Not owned.
    QV_Handler* fTarget;
    QV_MenuBar* fMenuBar;
    QV_Menu* fParent;
    QV_PopupMenu* fPopupButton;
    QV_String fTitle;
    QV_BaseImage fTitlePicture;
    // Not owned: one of the interface fonts.
    QV_Font* fFont;
    int32_t fLineHeight;
    int32_t fHighlight;
    // Not owned: it is one of this menu's submenus.
    QV_Menu* fOpenSubmenu;
    int32_t fColumns;
    int32_t fColumnWidth;
    int32_t fItemsPerColumn;
    int32_t fColumnHeight;
    // Runs from opening until the first press inside the menu.
    QV_StopWatch fOpenWatch;
    int32_t fBlinkTimer;
    int32_t fBlinkCount;
    bool fChosen;
    std::vector<Item> fItems;
};
