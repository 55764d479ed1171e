// The members of the QV.GUI layout view and script dialog bound through helpers.
#include "scripting/modules/scriptlayoutmembers.h"

#include "framework/gui/layout/qv_layoutview.h"
#include "scripting/gui/qv_simpledialog.h"
#include "scripting/modules/scriptargumenterror.h"

namespace {

// Whether the view is the layout or one of the views that hold it.
bool HoldsLayout(const QV_View* view, const QV_LayoutView* layout)
{
    // The walk starts at the layout itself, so adding a layout to itself is caught too. For a
    // layout inside A inside B, asking about B answers true at the third step.
    for (const QV_View* holder = layout; holder; holder = holder->Parent()) {
        if (holder == view)
            return true;
    }
    return false;
}

int32_t LevelSpacing(const QV_LayoutView* layout, int32_t spacing)
{
    // Only a negative number falls back to the layout's spacing; 0 is kept and means no gap.
    return spacing < 0 ? layout->Spacing() : spacing;
}

} // namespace

namespace LayoutMembers {

void AddChild(QV_LayoutView* self, QV_View* child, ScriptInt alignment, ScriptInt indent, lua_State* interpreter)
{
    if (!child) {
        // Index 2, because the layout itself is argument 1 of the script's call.
        RaiseArgumentError(interpreter, 2, "QV_View", "AddChild");
        return;
    }
    if (child->Parent() || child->Layer() || HoldsLayout(child, self)) {
        RaiseRefusal(interpreter, "view belongs to another view", "AddChild");
        return;
    }
    self->AddChild(child, alignment);
    // This has to follow AddChild, which gives the child the layout's indent: 16 from the layout
    // and 8 from the script make 24.
    child->SetIndent(child->Indent() + indent);
}

void PushH2(QV_LayoutView* self, ScriptInt alignment, ScriptInt spacing)
{
    self->PushH(alignment, LevelSpacing(self, spacing));
}

void PushV2(QV_LayoutView* self, ScriptInt alignment, ScriptInt spacing)
{
    self->PushV(alignment, LevelSpacing(self, spacing));
}

} // namespace LayoutMembers

namespace DialogMembers {

QV_LayoutView* GetLayout(const QV_SimpleDialog* self)
{
    return self->fLayout;
}

bool ValidateFloat(QV_SimpleDialog*, QV_TextControl* field, float minimum, float maximum)
{
    // The dialog only lets scripts call this as a member; the check uses nothing but the field and
    // the bounds.
    return QV_Dialog::ValidateFloat(field, minimum, maximum);
}

} // namespace DialogMembers
