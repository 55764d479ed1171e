// ActionLayer: the actions window's buttons and list.
#include "app/palettes/actionwndlayer.h"

#include <algorithm>

#include "app/palettes/actionwndlist.h"
#include "framework/core/text/localize.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/widgets/buttons/qv_button.h"

namespace {

// Builds the four buttons from a table, left to right, and puts the list below them over the
// remaining height. Button presses carry the codes that ActionWnd::HandleMessage acts on, so the
// layer has no command logic itself.
constexpr int32_t kFollowAll = FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;
constexpr int32_t kButtonGap = 2;

// The rows must keep the order of the enum, because ActionWnd fetches the buttons by those
// indexes.
const struct {
    const char* picture;
    const char* tip;
    int32_t message;
} kButtons[ActionLayer::BUTTON_COUNT] = {
    { "action_new", "/Windows/Actions/NewAction=New Action", 5201 },
    { "action_insert_ref", "/Windows/Actions/InsertReference=Insert Reference", 5202 },
    { "action_insert_copy", "/Windows/Actions/InsertCopy=Insert Copy", 5203 },
    { "action_del", "/Windows/Actions/DeleteAction=Delete Action", 5204 },
};

} // namespace

ActionLayer::ActionLayer(int32_t width, int32_t height)
    : QV_Layer(kFollowAll)
{
    Resize(height, width);
    int32_t x = 0;
    for (int32_t i = 0; i < BUTTON_COUNT; ++i) {
        fButtons[i] = new QV_Button(GetResourceImage(kButtons[i].picture), Localize(kButtons[i].tip), false,
                                    kButtons[i].message, FOLLOW_LEFT | FOLLOW_TOP);
        fButtons[i]->MoveTo(x, 0);
        AddView(fButtons[i]);
        // Frames include their right edge: a button from 0 to 23 puts the next one at 23 + 1 + 2 =
        // 26.
        x = fButtons[i]->Frame().right + 1 + kButtonGap;
    }
    fList = new ActionList;
    const int32_t top = fButtons[NEW_ACTION]->Frame().bottom + 1;
    fList->MoveTo(0, top);
    // A layer lower than the button row still gives the list a height of 1, not zero or less.
    fList->SetSize(width, std::max(height - top, 1));
    AddView(fList);
}

void ActionLayer::RenderViews()
{
    // The clear must come before the views, or it would wipe them. Without a graphics object only
    // the clear is skipped.
    if (QV_Graphics* graphics = BeginDrawing())
        graphics->Clear(InterfaceColor(IC_TAB_BACKGROUND));
    QV_Layer::RenderViews();
}
