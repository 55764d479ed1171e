// K_Point: a mesh vertex, its curve memberships and its record in the mesh block.
#include "lib_kavo/geometry/k_point.h"

#include <algorithm>

#include "framework/core/application/rangeerror.h"
#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/kavorecordio.h"
#include "lib_kavo/kavoscriptobjects.h"

namespace {

// Documents before this version hold a plain number for the width.
constexpr int32_t kWidthBlockVersion = 13;

// A broken count must not allocate before the entries are really there.
constexpr int32_t kEntriesAllocatedAhead = 4096;

// Wraps i into 0 to count-1: negative values have the count added, positive ones are taken
// modulo the count. count must be positive.
int32_t WrapIndex(int32_t i, int32_t count)
{
    // The remainder in C++ takes the sign of i: with a count of 3, -4 % 3 is -1 and wraps to 2,
    // while 4 wraps to 1.
    int32_t wrapped = i % count;
    return wrapped < 0 ? wrapped + count : wrapped;
}

} // namespace

K_Point::K_Point(int32_t frame)
    : fSelected(false),
      fPrevSelected(false),
      fLoose(false),
      fTempWidth(0.0f),
      fParent(-2),
      fMesh(nullptr)
{
    fAnimPos.SetCurFrame(frame);
    fAnimPos.SetValue(frame, QV_Vector2(0.0f, 0.0f));
    // The negative width makes a new point take the shape's line width until it gets one of its
    // own.
    fWidth.SetValue(frame, -1.0f);
    fWidth.SetWidthFlag(true);
    // A point created at frame 12 keeps its key there and drops the ones at frame 0.
    if (frame != 0) {
        fAnimPos.DeleteKey(0);
        fWidth.DeleteKey(0);
    }
}

// i must be a valid membership, since it is not checked here. The curve index is checked before
// the mesh is asked, which also covers the -1 that AddCurve stores for a point without a mesh.
K_Curve* K_Point::MembershipCurve(int32_t i) const
{
    int32_t curveIndex = fCurveIDs[i];
    if (!fMesh || curveIndex < 0 || curveIndex >= fMesh->GetNumCurves())
        return nullptr;
    return fMesh->GetCurve(curveIndex);
}

// When the point lies on no curve, position is left unchanged, so callers must test the result
// before using it.
K_Curve* K_Point::GetCurve(int32_t i, int32_t& position) const
{
    int32_t count = GetNumCurves();
    if (count == 0)
        return RangeError("K_Point:Curve", nullptr);
    int32_t index = WrapIndex(i, count);
    position = fCurvePositions[index];
    return fMesh ? fMesh->GetCurve(fCurveIDs[index]) : nullptr;
}

bool K_Point::IsPointOnCurve(int32_t curveIndex, int32_t position) const
{
    for (int32_t i = 0; i < GetNumCurves(); ++i) {
        if (fCurveIDs[i] == curveIndex && (position == -1 || fCurvePositions[i] == position))
            return true;
    }
    return false;
}

// The geometry reads fPos, not the channel, so an edit at the current frame has to update both.
void K_Point::SetPos(const QV_Vector2& position, int32_t frame)
{
    fAnimPos.SetValue(frame, position);
    if (frame == fAnimPos.GetCurFrame())
        fPos = position;
}

void K_Point::SetCurvature(float value, int32_t frame)
{
    for (int32_t i = 0; i < GetNumCurves(); ++i) {
        K_Curve* curve = MembershipCurve(i);
        if (curve)
            curve->SetCurvature(fCurvePositions[i], value, frame);
    }
}

bool K_Point::IsEndpoint() const
{
    int32_t curveIndex = -1;
    int32_t segment = -1;
    GetEndpointEdge(curveIndex, segment);
    return segment >= 0;
}

void K_Point::GetEndpointEdge(int32_t& curveIndex, int32_t& segment) const
{
    curveIndex = -1;
    segment = -1;
    // A point with two memberships joins curves or is passed twice by one, so it ends nothing.
    if (GetNumCurves() != 1)
        return;
    K_Curve* curve = MembershipCurve(0);
    if (!curve || curve->fClosed)
        return;
    int32_t position = fCurvePositions[0];
    int32_t last = curve->GetNumPoints() - 1;
    if (position != 0 && position != last)
        return;
    curveIndex = fCurveIDs[0];
    // In an open curve of 4 points, segments 0 to 2 join neighbouring points: position 0 ends
    // segment 0 and position 3 ends segment 2.
    segment = position == 0 ? 0 : position - 1;
}

void K_Point::AddCurve(const K_Curve* curve, int32_t position)
{
    fCurveIDs.push_back(fMesh ? fMesh->GetCurveID(curve) : -1);
    fCurvePositions.push_back(position);
}

// Both arrays lose the same entry, which keeps them parallel. Later memberships move down by one,
// so a loop that deletes must not step past the entry that takes slot i.
void K_Point::DeleteCurve(int32_t i)
{
    if (i < 0 || i >= GetNumCurves())
        return RangeError("K_Point:DeleteCurve");
    fCurveIDs.erase(fCurveIDs.begin() + i);
    fCurvePositions.erase(fCurvePositions.begin() + i);
}

void K_Point::GrowCurveArrays(int32_t n)
{
    if (n < 1)
        return;
    fCurveIDs.reserve(fCurveIDs.size() + n);
    fCurvePositions.reserve(fCurvePositions.size() + n);
}

// Memberships that name no curve or a negative position fail the read: the mesh indexes
// its curves with them. Whether the named curve really holds the point is checked by the
// mesh once its whole block is read (K_Mesh::BlockReferencesValid).
bool K_Point::Load(QV_IoStream& stream, int32_t curveBase)
{
    // The reads follow the order in which Save writes. A false return leaves the point partly
    // filled.
    if (!fAnimPos.Load(stream, false))
        return false;
    fPos = fAnimPos.GetValue(0);
    if (stream.Version() >= kWidthBlockVersion) {
        if (!fWidth.Load(stream, false))
            return false;
    } else {
        // The older single number becomes a key at frame 0.
        float width = 0.0f;
        if (!stream.ReadFloat(width))
            return false;
        fWidth.SetValue(0, width);
    }
    int32_t count = 0;
    if (!stream.ReadInt(fParent) || !stream.ReadBool(fSelected) || !KavoRecordIO::ReadCount(stream, count))
        return false;
    fCurveIDs.clear();
    fCurvePositions.clear();
    // A count of 1000000 reserves room for 4096 entries; beyond that the arrays grow as entries
    // are really read.
    GrowCurveArrays(std::min(count, kEntriesAllocatedAhead));
    for (int32_t i = 0; i < count; ++i) {
        int32_t curveIndex = 0;
        int32_t position = 0;
        if (!stream.ReadInt(curveIndex) || !stream.ReadInt(position))
            return false;
        // The checks come after the shift because the shifted index is the one stored and later
        // used on the mesh.
        int32_t curveID = KavoRecordIO::ShiftedIndex(curveIndex, curveBase);
        if (curveID < 0 || position < 0)
            return false;
        fCurveIDs.push_back(curveID);
        fCurvePositions.push_back(position);
    }
    fWidth.SetWidthFlag(true);
    return true;
}

// Writes the width as a channel block, the form Load expects from version 13 on. Changing the
// order of the items here means changing Load too.
void K_Point::Save(QV_IoStream& stream)
{
    fAnimPos.Save(stream, true);
    fWidth.Save(stream, true);
    stream.WriteIndent();
    stream.WriteInt(fParent);
    stream.WriteNewline();
    stream.WriteIndent();
    KavoRecordIO::WriteFlag(stream, fSelected);
    stream.WriteNewline();
    stream.WriteIndent();
    stream.WriteInt(GetNumCurves());
    stream.WriteNewline();
    stream.WriteIndent();
    stream.WriteString("\t");
    // Each membership is a pair, curve first: "2 0 5 3" puts the point at position 0 of curve 2
    // and position 3 of curve 5.
    for (int32_t i = 0; i < GetNumCurves(); ++i) {
        stream.WriteInt(fCurveIDs[i]);
        stream.WriteSpace();
        stream.WriteInt(fCurvePositions[i]);
        stream.WriteSpace();
    }
    stream.WriteNewline();
}

K_Point::~K_Point()
{
    KavoObjectDestroyed(this, "K_Point");
}
