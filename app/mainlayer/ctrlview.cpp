// CtrlView: the strips' look and the Reset Tool menu.
#include "app/mainlayer/ctrlview.h"

#include "framework/core/text/localize.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/qv_wnd.h"

namespace {

// The tool's picture, or its option row when it has none, follows the three buttons.
constexpr int32_t kToolChild = 3;

} // namespace

CtrlView::CtrlView(int32_t followFlags, bool ruleAtBottom, bool offersResetMenu)
    : QV_View(followFlags)
    , fRuleAtBottom(ruleAtBottom)
    , fOffersResetMenu(offersResetMenu)
{
}

CtrlView::~CtrlView() = default;

void CtrlView::Render()
{
    if (QV_Graphics* graphics = PrepareGraphics()) {
        const int32_t right = Width() - 1;
        const int32_t bottom = Height() - 1;
        // The bevel box covers the whole strip, so it has to be drawn before the two rules or it
        // would paint over them.
        graphics->DrawBevelBox(0.0f, true, InterfaceColor(IC_BOX_GRADIENT1), InterfaceColor(IC_BOX_GRADIENT2), 0, 0,
                               right, bottom);
        // Rows are inclusive and counted from the strip's top. With a height of 30, a rule at the
        // bottom puts the dark line on row 29 and the grey one on row 28; a rule at the top uses
        // rows 0 and 1.
        const int32_t dark = fRuleAtBottom ? bottom : 0;
        const int32_t grey = fRuleAtBottom ? bottom - 1 : 1;
        graphics->SetColor(InterfaceColor(IC_WIDGET_OUTLINE));
        graphics->FillRect(0, dark, right, dark);
        graphics->SetColor(InterfaceColor(IC_WIDGET_SHADOW));
        graphics->FillRect(0, grey, right, grey);
    }
    QV_View::Render();
}

void CtrlView::MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event)
{
    QV_Wnd* window = Window();
    // The count is tested before ChildAt, as the fourth child is there only while a tool has put
    // something in the strip.
    if (fOffersResetMenu && window && CountChildren() > kToolChild &&
        ChildAt(kToolChild)->Frame().Contains(QV_Point(x, y))) {
        if (!fResetMenu) {
            fResetMenu.reset(new QV_Menu("Reset Tool"));
            fResetMenu->AddItem(Localize("/Menus/ResetTool/ResetTool=Reset Tool"), 0, 3008, 0);
            fResetMenu->AddItem(Localize("/Menus/ResetTool/ResetAllTools=Reset All Tools"), 0, 3009, 0);
        }
        // The menu is kept between presses, but its target is looked up afresh each time it opens.
        fResetMenu->SetTarget(FindLayer());
        const QV_Point where = LocalToWindow(QV_Point(x, y));
        fResetMenu->ShowAt(window, where.x, where.y);
    }
    // The base handling gets the press whether or not the menu was shown.
    QV_View::MouseDown(x, y, button, modifiers, event);
}
