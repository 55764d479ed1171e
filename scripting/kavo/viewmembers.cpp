// The canvas members whose script form differs from the canvas's operation.
#include "scripting/kavo/viewmembers.h"

#include "scripting/kavo/kavoview.h"

namespace {

// A double holds every 32-bit integer exactly, so ids such as -1 come through the cast unchanged.
ScriptInt ToScript(int32_t value)
{
    return ScriptInt(static_cast<double>(value));
}

} // namespace

namespace ViewMembers {

void PickEdge(KavoView* self, const QV_Point& point, ScriptInt& curveID, ScriptInt& segmentID, int32_t size)
{
    // The canvas works on plain integers, so the ids go through locals; ids it leaves alone return
    // to the script with the value they came in with.
    int32_t curve = curveID, segment = segmentID;
    self->PickEdge(point, curve, segment, size);
    curveID = ToScript(curve);
    segmentID = ToScript(segment);
}

QV_Point PickEdgeAlongLine(KavoView* self, const QV_Point& start, const QV_Point& end, ScriptInt& curveID,
                           ScriptInt& segmentID, int32_t firstSegment, int32_t lastSegment)
{
    int32_t curve = curveID, segment = segmentID;
    // The point is held until both ids are written back, since they are results of the same
    // search.
    const QV_Point met = self->PickEdgeAlongLine(start, end, curve, segment, firstSegment, lastSegment);
    curveID = ToScript(curve);
    segmentID = ToScript(segment);
    return met;
}

KavoLayer* PickGlobalEdge(KavoView* self, const QV_Point& point, ScriptInt& curveID, ScriptInt& segmentID,
                          int32_t size)
{
    // Both start at -1, so a search that sets neither gives the script -1 and -1, not its own ids.
    int32_t curve = -1, segment = -1;
    KavoLayer* layer = self->PickGlobalEdge(point, curve, segment, size);
    curveID = ToScript(curve);
    segmentID = ToScript(segment);
    return layer;
}

int32_t PickFace(KavoView* self, const QV_Point& point, int32_t)
{
    return self->PickFace(point);
}

} // namespace ViewMembers
