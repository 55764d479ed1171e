// The canvas members of the script module KAVO whose script form differs from the canvas's own
// operation: the edge pickers' ids, which scripts pass in and get back as extra results, and the
// face picker's size, which scripts pass but the canvas does not use.
#pragma once

#include <cstdint>

#include "framework/core/values/qv_point.h"
#include "lib_kavo/forward.h"
#include "scripting/kavo/forward.h"
#include "scripting/modules/scriptnumber.h"

namespace ViewMembers {

// The ids name a segment to pass over on the way in and the hit on the way out.
void PickEdge(KavoView* self, const QV_Point& point, ScriptInt& curveID, ScriptInt& segmentID, int32_t size);
QV_Point PickEdgeAlongLine(KavoView* self, const QV_Point& start, const QV_Point& end, ScriptInt& curveID,
                           ScriptInt& segmentID, int32_t firstSegment, int32_t lastSegment);
// The ids passed in are not read: the search passes over nothing.
KavoLayer* PickGlobalEdge(KavoView* self, const QV_Point& point, ScriptInt& curveID, ScriptInt& segmentID,
                          int32_t size);
int32_t PickFace(KavoView* self, const QV_Point& point, int32_t size);

} // namespace ViewMembers
