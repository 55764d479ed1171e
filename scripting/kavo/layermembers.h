// The members of layers and their records in the script module KAVO whose script form differs
// from the layer's own operation: result types narrowed to the layer kinds, paths given as
// texts, a document required by reference, the action names and the blend of actions.
#pragma once

#include <cstdint>

#include "lib_kavo/forward.h"
#include "scripting/forward.h"

// The three codes of a render style are whole numbers that scripts see only as objects of
// these types, so a code can be copied from record to record but not set from a number.
using KavoFillRenderStyle = int32_t;
using KavoLineRenderStyle = int32_t;
using KavoLayerRenderStyle = int32_t;

// BlendActions is written here by hand, in place of the generated wrapper: that one allocates
// its two arrays from the count before checking the tables' entries and leaves them behind when
// a check fails, and a negative count would size them below zero.
#define TOLUA_DISABLE_tolua_kavo_KAVO_KavoLayer_BlendActions00
#define tolua_kavo_KAVO_KavoLayer_BlendActions00 LayerMembers::BlendActions

namespace LayerMembers {

// A layer's parent is always a group kind.
GroupLayer* Parent(KavoLayer* self);
const char* HsvImage(KavoLayer* self);
const char* LayerScript(KavoLayer* self);
void AlignWithCamera(KavoLayer* self, int32_t frame, KavoDoc& doc);
// Nil for an index outside the list, after the layer's range report.
const char* PoseName(KavoLayer* self, int32_t index);
// An action the layer lacks is made; nil returns to the main timeline.
void ActivatePose(KavoLayer* self, const char* name);

// KavoLayer:BlendActions(frame, additive, count, names, weights): the names are QV_String
// objects, which come back as new ones holding the same texts; a negative count counts as 0.
int BlendActions(lua_State* interpreter);

// new, new_local, the call and delete of the four records that scripts create.
void BindLayerRecords(lua_State* interpreter);

} // namespace LayerMembers
