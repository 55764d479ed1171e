// The members of the QV.GUI widget classes that are no operation of the widget's own: the
// reads of a text list's lines and the list operations that skip negative indices.
#pragma once

#include <cstdint>

#include "scripting/modules/scriptnumber.h"
#include "scripting/modules/scripttext.h"

class QV_TextList;

namespace TextListMembers {

// The label of the line at the index, null (nil) outside the list.
const char* GetItem(const QV_TextList* self, ScriptInt index);
// The selected index, -1 for none.
int32_t SelItem(const QV_TextList* self);
// The selected line's label, null (nil) when nothing is selected.
const char* SelItemLabel(const QV_TextList* self);
// A negative index is ignored here; one beyond the list by the list itself.
void RemoveItem(QV_TextList* self, ScriptInt index, bool redraw);
void SetItemLabel(QV_TextList* self, ScriptInt index, ScriptText label);

} // namespace TextListMembers
