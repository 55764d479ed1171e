// The members of the document in the script module KAVO whose script form differs from the
// document's own operation: paths given as texts, values refused that the document would divide
// by, a nil matrix or style left alone, and styles copied in or kept aside when removed, so that
// no style ever has two owners or none.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"
#include "framework/core/values/qv_vector3.h"
#include "lib_kavo/forward.h"

namespace DocMembers {

const char* Path(KavoDoc* self);
const char* Name(KavoDoc* self);

// A width or height below 1 is refused with "KavoDoc:SetShape - out of range".
void SetShape(KavoDoc* self, int32_t width, int32_t height);
// A frame rate that is not a number above 0 is refused with "KavoDoc:SetFps - out of range".
void SetFps(KavoDoc* self, float fps);
// The stored end frame, or the animation's length when it is below 1.
int32_t EndFrame(KavoDoc* self);

// The layers of the state read back keep the names they have now: a layer renamed since the
// state was taken stays renamed.
void Undo(KavoDoc* self);
void Redo(KavoDoc* self);

// Nothing for a nil matrix.
void GetOutsideViewMatrix(KavoDoc* self, QV_Matrix* matrix);
void GetCameraMatrix(KavoDoc* self, int32_t frame, QV_Matrix* matrix);
QV_Vector3 GetCameraDirection(KavoDoc* self);

// Scripts reach styles only through an owner (a document, a shape), so the document takes a
// copy; nil adds nothing.
void AddStyle(KavoDoc* self, K_Style* style);
// A style that leaves the list stays alive, since the script still holds it, until the
// document goes. Nil removes nothing: every shape without a resolved style would lose its name.
void RemoveStyle(KavoDoc* self, K_Style* style, KavoLayer* layer);

} // namespace DocMembers
