// QV_MenuBar: the titles, opening and switching menus while the mouse is held, and shortcuts.
#include "framework/gui/menus/qv_menubar.h"

#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/qv_layer.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/widgets/stylepainter.h"

namespace {

const int32_t kMinimumWidth = 64;
const int32_t kTitlePadding = 16;
const int32_t kPicturePadding = 8;

} // namespace

QV_MenuBar::QV_MenuBar()
    : QV_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT, true)
    , fTracking(false)
    , fOpenIndex(-1)
    , fMenuCount(0)
    , fMenus {}
{
    fFont = LargeInterfaceFont(FONT_ROLE_PLAIN);
    const int32_t lineHeight = fFont ? fFont->LineHeight() : 0;
    // The added quarter is a whole-number division: a line height of 18 gives 18 + 4 = 22. Without
    // a font the bar is 0 high.
    SetSizeQuietly(kMinimumWidth, lineHeight + lineHeight / 4);
}

QV_MenuBar::~QV_MenuBar()
{
    for (int32_t i = 0; i < fMenuCount; ++i) {
        delete fMenus[i];
        fMenus[i] = nullptr;
    }
}

bool QV_MenuBar::AddMenu(QV_Menu* menu)
{
    if (!menu || fMenuCount >= kMaxMenus)
        return false;
    // The two links serve different ends: through the bar link the menu reports its closing to
    // MenuClosed, through the target link its chosen code arrives here.
    menu->SetMenuBar(this);
    menu->SetTarget(this);
    fMenus[fMenuCount++] = menu;
    return true;
}

QV_Menu* QV_MenuBar::MenuAt(int32_t index) const
{
    return index >= 0 && index < fMenuCount ? fMenus[index] : nullptr;
}

void QV_MenuBar::SetEnabled(int32_t code, bool flag)
{
    for (int32_t i = 0; i < fMenuCount; ++i)
        fMenus[i]->SetEnabled(code, flag);
}

// The menu calls this once it is off the window and before its code goes out, so a receiver
// already finds the bar reset.
void QV_MenuBar::MenuClosed()
{
    fTracking = false;
    fOpenIndex = -1;
    Redraw(true);
}

// The index is not checked here; callers must pass one from 0 to fMenuCount - 1.
int32_t QV_MenuBar::TitleWidth(int32_t index) const
{
    QV_Menu* menu = fMenus[index];
    if (menu->Title().IsEmpty())
        return menu->TitlePicture().Width() + kPicturePadding;
    return (fFont ? fFont->TextWidth(menu->Title().Buffer()) : 0) + kTitlePadding;
}

QV_Rect QV_MenuBar::TitleRect(int32_t index) const
{
    if (index < 0 || index >= fMenuCount)
        return QV_Rect();
    int32_t left = 0;
    for (int32_t i = 0; i < index; ++i)
        left += TitleWidth(i);
    // Right and bottom edges are inclusive, hence the - 1: titles 50 and 40 wide cover 0 to 49 and
    // 50 to 89, sharing no pixel.
    return QV_Rect(left, 0, left + TitleWidth(index) - 1, Height() - 1);
}

int32_t QV_MenuBar::TitleUnder(int32_t x, int32_t y) const
{
    for (int32_t i = 0; i < fMenuCount; ++i) {
        if (TitleRect(i).Contains(QV_Point(x, y)))
            return i;
    }
    return -1;
}

bool QV_MenuBar::PrepareMenus()
{
    if (QV_Layer* layer = Layer())
        layer->PrepareMenus();
    return IsLive(this);
}

void QV_MenuBar::OpenMenu(int32_t index)
{
    // A menu of the bar still open from a click closes first; it tells the bar.
    if (QV_Menu* open = MenuAt(fOpenIndex))
        open->Close();
    // Set only after the close above, because that ends in MenuClosed, which puts the index back
    // to -1.
    fOpenIndex = index;
    QV_Menu* menu = MenuAt(index);
    QV_Wnd* window = Window();
    if (!menu || !window)
        return;
    fTracking = true;
    const QV_Rect title = TitleRect(index);
    const QV_Point corner = LocalToWindow(QV_Point(title.left, title.bottom));
    menu->ShowAt(window, corner.x, corner.y);
    // A window whose layer stack is full refuses the menu.
    if (!menu->Window()) {
        fTracking = false;
        fOpenIndex = -1;
    }
}

void QV_MenuBar::MouseDown(int32_t x, int32_t y, int32_t, int32_t, QV_Message*)
{
    if (!PrepareMenus())
        return;
    const int32_t title = TitleUnder(x, y);
    // A press beside the titles gives -1: with no menu open the two are equal and nothing happens,
    // otherwise OpenMenu(-1) closes the open menu and opens none.
    if (title != fOpenIndex)
        OpenMenu(title);
    Redraw(true);
}

void QV_MenuBar::MouseMoved(int32_t x, int32_t y, int32_t, QV_Message*)
{
    if (!fTracking)
        return;
    const int32_t title = TitleUnder(x, y);
    // Off the titles the open menu stays, so the pointer can travel down into it.
    if (title < 0 || title == fOpenIndex)
        return;
    OpenMenu(title);
    Redraw(true);
}

void QV_MenuBar::MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    QV_Menu* menu = MenuAt(fOpenIndex);
    if (!menu || !menu->Window()) {
        fOpenIndex = -1;
        return;
    }
    const QV_Point point = LocalToWindow(QV_Point(x, y));
    const QV_Rect frame = menu->Frame();
    // The menu expects coordinates from its own corner: window point (70, 40) with the frame at
    // (50, 25) becomes (20, 15). The call can send the chosen code, and its receiver may delete
    // the bar together with this menu, so the bar's liveness is asked before the menu is touched
    // again.
    menu->MouseUp(point.x - frame.left, point.y - frame.top, button, modifiers, event);
    // A menu that stays open (a quick click) keeps its title open, so that the next title the
    // mouse reaches replaces it instead of opening a second menu beside it.
    if (IsLive(this) && !menu->Window())
        fOpenIndex = -1;
}

void QV_MenuBar::KeyDown(int32_t key, int32_t modifiers)
{
    if (!PrepareMenus())
        return;
    for (int32_t i = 0; i < fMenuCount; ++i) {
        fMenus[i]->HandleShortcut(key, modifiers);
        // A shortcut's receiver may delete the bar, and fMenus with it, so the loop asks after
        // each menu.
        if (!IsLive(this))
            return;
    }
}

void QV_MenuBar::Draw(QV_Graphics& graphics)
{
    StylePainter::PaintMenuBar(graphics, *this);
}
