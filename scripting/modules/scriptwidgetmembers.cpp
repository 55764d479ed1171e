// The members of the QV.GUI widget classes bound through helpers.
#include "scripting/modules/scriptwidgetmembers.h"

#include "framework/core/text/qv_string.h"
#include "framework/gui/widgets/lists/qv_textlist.h"

namespace TextListMembers {

const char* GetItem(const QV_TextList* self, ScriptInt index)
{
    const QV_String* label = self->ItemAt(index);
    return label ? label->Buffer() : nullptr;
}

int32_t SelItem(const QV_TextList* self)
{
    return self->fSelected;
}

const char* SelItemLabel(const QV_TextList* self)
{
    // Any negative selection counts as none, not only -1, and goes no further.
    if (self->fSelected < 0)
        return nullptr;
    // ScriptInt is built from a double, which holds every int32_t exactly, so the index arrives
    // unchanged.
    return GetItem(self, ScriptInt(self->fSelected));
}

void RemoveItem(QV_TextList* self, ScriptInt index, bool redraw)
{
    // The sign is tested after truncation toward zero: -0.5 from a script has become 0 and is
    // passed on, while -1 does nothing.
    if (index >= 0)
        self->RemoveItem(index, redraw);
}

void SetItemLabel(QV_TextList* self, ScriptInt index, ScriptText label)
{
    if (index >= 0)
        self->SetItemLabel(index, label);
}

} // namespace TextListMembers
