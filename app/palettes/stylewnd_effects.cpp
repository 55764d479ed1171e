// StyleWnd: the effect popups and their "..." buttons: choosing, removing and editing the two
// fill effects and the line effect of the shown style.
#include "app/palettes/stylewnd.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/buttons/qv_shortbutton.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/styles/k_shapestyle.h"
#include "lib_kavo/styles/k_style.h"

namespace {

// Fill effect 1, fill effect 2 and the line effect, in the order the popups are compared.
K_ShapeStyle*& Slot(K_Style& style, int32_t index)
{
    return index == 0 ? style.fFillEffect1 : index == 1 ? style.fFillEffect2 : style.fLineEffect;
}

constexpr int32_t kEditMessages[3] = { StyleWnd::MSG_FILL_EFFECT1, StyleWnd::MSG_FILL_EFFECT2,
                                       StyleWnd::MSG_LINE_EFFECT };

int32_t CheckedIndex(const StyleWnd::EffectControls& effect)
{
    return effect.popup && effect.popup->Menu() ? effect.popup->Menu()->FirstChecked() : -1;
}

void EnableEdit(StyleWnd::EffectControls& effect, bool enabled)
{
    if (effect.editButton)
        effect.editButton->Enable(enabled);
}

} // namespace

void StyleWnd::EditEffect(int32_t slot)
{
    if (!fStyle || !fDocument)
        return;
    K_ShapeStyle* effect = Slot(*fStyle, slot);
    if (!effect)
        return;
    MarkModified();
    RecordUndo();
    const bool line = slot == 2;
    const rgb_color color = line ? fStyle->fLineCol.Value() : fStyle->fFillCol.Value();
    const float width = line ? fStyle->fLineWidth * FrameHeight() : 0.0f;
    // The editor runs modally and keeps what the user confirms.
    effect->EditDialog(color, fDocument->BackCol(), width, Window(), fDocument);
    Redraw();
    Notify();
}

void StyleWnd::ApplyEffectMenus(int32_t command)
{
    if (!fStyle)
        return;
    MarkModified();
    RecordUndo();
    // Every popup sends the same numbers: each is compared with what it last showed.
    for (int32_t i = 0; i < 3; ++i) {
        EffectControls& effect = fEffects[i];
        const int32_t checked = CheckedIndex(effect);
        K_ShapeStyle*& slot = Slot(*fStyle, i);
        if (!effect.popup)
            continue;
        if (command == MSG_NO_EFFECT) {
            // Index 0 is the no-effect item.
            if (checked != 0 || !slot)
                continue;
            delete slot;
            slot = nullptr;
            effect.lastEffectIndex = 0;
            EnableEdit(effect, false);
        } else if (checked != effect.lastEffectIndex) {
            delete slot;
            slot = K_ShapeStyle::CreateStyleOfType(command);
            effect.lastEffectIndex = checked;
            EnableEdit(effect, slot != nullptr);
            // The new effect's editor opens at once.
            SendWhat(kEditMessages[i]);
        }
    }
    Redraw();
}
