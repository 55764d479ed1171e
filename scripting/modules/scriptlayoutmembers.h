// The members of QV_LayoutView and QV_SimpleDialog in the script module QV.GUI that are no
// operation of their own, named after the operation their errors carry.
#pragma once

#include <cstdint>

#include "scripting/forward.h"
#include "scripting/modules/scriptnumber.h"

class QV_LayoutView;
class QV_TextControl;
class QV_View;

namespace LayoutMembers {

// Into the innermost open level with the alignment; the extra indent adds to the one the
// layout gives. The child then belongs to the layout. Nil, a view that already has a parent
// or a layer, or one that holds the layout itself raises an error: the view would be deleted
// twice or hold itself.
void AddChild(QV_LayoutView* self, QV_View* child, ScriptInt alignment, ScriptInt indent, lua_State* interpreter);
// A negative spacing is the layout's own. A push beyond the layout's levels adds nothing and
// its Pop is ignored.
void PushH2(QV_LayoutView* self, ScriptInt alignment, ScriptInt spacing);
void PushV2(QV_LayoutView* self, ScriptInt alignment, ScriptInt spacing);

} // namespace LayoutMembers

namespace DialogMembers {

// Not owned by the script: the dialog deletes it.
QV_LayoutView* GetLayout(const QV_SimpleDialog* self);
// QV_Dialog::ValidateFloat with the field and the bounds (the script's Validate).
bool ValidateFloat(QV_SimpleDialog* self, QV_TextControl* field, float minimum, float maximum);

} // namespace DialogMembers
