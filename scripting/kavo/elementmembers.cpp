// The mesh element members whose script form differs from the element's operation.
#include "scripting/kavo/elementmembers.h"

#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_pointgroup.h"
#include "lib_kavo/geometry/k_shape.h"

namespace {

ScriptInt ToScript(int32_t value)
{
    // A double holds every int32_t exactly, so ids, including -1, pass through unchanged.
    return ScriptInt(static_cast<double>(value));
}

const char* NameText(const QV_String& name)
{
    // The pointer leads into the element's own name and is not a copy, so it must be used before
    // the name changes or the element goes.
    return name.IsEmpty() ? nullptr : name.Buffer();
}

} // namespace

namespace ElementMembers {

K_Curve* GetCurve(K_Point* self, int32_t i, ScriptInt& where)
{
    // Starts from the script's value, so that a call which finds no curve hands the same number
    // back.
    int32_t position = where;
    K_Curve* curve = self->GetCurve(i, position);
    where = ToScript(position);
    return curve;
}

void GetEndpointEdge(K_Point* self, ScriptInt& curveID, ScriptInt& segmentID)
{
    // Both start at -1, which is what the script gets for an id the call leaves unset.
    int32_t curve = -1, segment = -1;
    self->GetEndpointEdge(curve, segment);
    curveID = ToScript(curve);
    segmentID = ToScript(segment);
}

bool IsPointOnSegment(K_Curve* self, int32_t pointID, int32_t segment)
{
    // Both ids are plain int32_t, so the compiler would not notice a missed swap: a script's (7,
    // 2) means point 7 on segment 2 and is passed on as (2, 7).
    return self->IsPointOnSegment(segment, pointID);
}

QV_Vector2 GetPercentLocation(K_Curve* self, float fraction)
{
    return self->GetPercentLocation(fraction, false);
}

QV_Vector2 GetPercentTangent(K_Curve* self, float fraction)
{
    return self->GetPercentTangent(fraction, false);
}

const char* Name(K_Shape* self)
{
    return NameText(self->fName);
}

const char* GroupName(K_PointGroup* self)
{
    return NameText(self->fName);
}

void GetEdge(K_Shape* self, int32_t edgeID, ScriptInt& curveID, ScriptInt& segmentID)
{
    // Seeded with the script's ids: with 3 and 1 passed in and an edge id outside the edges, 3 and
    // 1 come back.
    int32_t curve = curveID, segment = segmentID;
    self->GetEdge(edgeID, curve, segment);
    curveID = ToScript(curve);
    segmentID = ToScript(segment);
}

int32_t IsCurveValid(K_Mesh* self, K_Curve* curve)
{
    // Despite the name this is an index, and 0 is a valid curve. Lua treats every number as true,
    // even -1, so scripts have to compare the result.
    return self->GetCurveID(curve);
}

const char* BoneName(K_Bone* self)
{
    return NameText(self->fName);
}

} // namespace ElementMembers
