// The members of the mesh elements in the script module KAVO whose script form differs from the
// element's own operation: ids that scripts pass in and get back as extra results, arguments in
// another order or with a form fixed, and names given as texts.
#pragma once

#include <cstdint>

#include "framework/core/values/qv_vector2.h"
#include "lib_kavo/forward.h"
#include "scripting/modules/scriptnumber.h"

namespace ElementMembers {

// The point's i-th curve (wrapping); where comes back as the point's position on it, or as
// passed when the point lies on no curve.
K_Curve* GetCurve(K_Point* self, int32_t i, ScriptInt& where);
// The values passed in are not read.
void GetEndpointEdge(K_Point* self, ScriptInt& curveID, ScriptInt& segmentID);

// Scripts name the point before the segment.
bool IsPointOnSegment(K_Curve* self, int32_t pointID, int32_t segment);
// Scripts take places along the curve in the editing form.
QV_Vector2 GetPercentLocation(K_Curve* self, float fraction);
QV_Vector2 GetPercentTangent(K_Curve* self, float fraction);

// Null, which scripts get as nil, for a shape or group without a name.
const char* Name(K_Shape* self);
const char* GroupName(K_PointGroup* self);
// Outside the edges the ids come back as passed.
void GetEdge(K_Shape* self, int32_t edgeID, ScriptInt& curveID, ScriptInt& segmentID);

// The curve's index in the mesh, -1 for nil or a curve of another mesh.
int32_t IsCurveValid(K_Mesh* self, K_Curve* curve);

const char* BoneName(K_Bone* self);

} // namespace ElementMembers
