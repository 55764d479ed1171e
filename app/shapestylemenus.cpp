// The fill and line effect menus, built from one table of labels and commands.
#include "app/shapestylemenus.h"

#include "framework/core/text/localize.h"
#include "framework/gui/menus/qv_menu.h"
#include "lib_kavo/styles/k_shapestyle.h"

namespace {

// Both menus give a row the same command, so the command alone doesn't tell a fill choice from a
// line choice.
struct EffectMenuItem {
    const char* fillLabel;
    const char* lineLabel;
    int32_t command;
};

// Command 0 with no label is the separator line.
const EffectMenuItem kEffectMenuItems[] = {
    {"/Menus/FillStyle/Plain=<plain>", "/Menus/LineStyle/Plain=<plain>", SS_COMMAND_PLAIN},
    {nullptr, nullptr, 0},
    {"/Menus/FillStyle/Shaded=Shaded", "/Menus/LineStyle/Shaded=Shaded", SS_COMMAND_FIRST + SS_TYPE_SHADED},
    {"/Menus/FillStyle/SoftEdge=Soft Edge", "/Menus/LineStyle/SoftEdge=Soft Edge", SS_COMMAND_FIRST + SS_TYPE_SOFT},
    {"/Menus/FillStyle/Halo=Halo", "/Menus/LineStyle/Halo=Halo", SS_COMMAND_FIRST + SS_TYPE_HALO},
    {"/Menus/FillStyle/Gradient=Gradient", "/Menus/LineStyle/Gradient=Gradient",
     SS_COMMAND_FIRST + SS_TYPE_GRADIENT2},
    {"/Menus/FillStyle/ImageTexture=Image Texture", "/Menus/LineStyle/ImageTexture=Image Texture",
     SS_COMMAND_FIRST + SS_TYPE_TEXTURE2},
    {"/Menus/FillStyle/DropShadow=Drop Shadow", "/Menus/LineStyle/DropShadow=Drop Shadow",
     SS_COMMAND_FIRST + SS_TYPE_SHADOW},
};

// The titles are not localised.
QV_Menu* CreateEffectMenu(const char* title, bool line)
{
    QV_Menu* menu = new QV_Menu(title);
    for (const EffectMenuItem& item : kEffectMenuItems) {
        // A row has either both labels or neither. With only one set, the other menu would get an
        // empty item that carries a real command.
        const char* literal = line ? item.lineLabel : item.fillLabel;
        // The separator's null label is swapped for an empty string here, so Localize is called
        // with real label literals only.
        menu->AddItem(literal ? Localize(literal) : "", 0, item.command, 0);
    }
    // The plain item is found by its command, not by its place in the table, so rows can be
    // reordered. It has to be added before it can be checked, hence after the loop.
    menu->SetChecked(SS_COMMAND_PLAIN, true);
    return menu;
}

} // namespace

QV_Menu* CreateFillStyleMenu() { return CreateEffectMenu("Fill Style", false); }

QV_Menu* CreateLineStyleMenu() { return CreateEffectMenu("Line Style", true); }
