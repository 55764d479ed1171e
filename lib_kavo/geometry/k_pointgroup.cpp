// K_PointGroup: lookups over a named list of point indices, and its record in the mesh block.
#include "lib_kavo/geometry/k_pointgroup.h"

#include <algorithm>

#include "framework/core/application/rangeerror.h"
#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/kavorecordio.h"
#include "lib_kavo/kavoscriptobjects.h"

namespace {

// A broken count must not allocate before the indices are really there.
constexpr int32_t kIndicesAllocatedAhead = 4096;

} // namespace

K_PointGroup::K_PointGroup() : fMesh(nullptr) {}

K_Point* K_PointGroup::GetPoint(int32_t i) const
{
    if (i < 0 || i >= GetNumPoints())
        return RangeError("K_PointGroup:Point", nullptr);
    return fMesh ? fMesh->GetPoint(fPointIDs[i]) : nullptr;
}

bool K_PointGroup::ContainsPointID(int32_t index) const
{
    return std::find(fPointIDs.begin(), fPointIDs.end(), index) != fPointIDs.end();
}

void K_PointGroup::AddPointID(int32_t index)
{
    fPointIDs.push_back(index);
}

// Indices naming no point are kept: the mesh's clean-up drops such a group, and GetPoint
// reports them.
bool K_PointGroup::Load(QV_IoStream& stream, int32_t pointBase)
{
    fName.Set("");
    fPointIDs.clear();
    int32_t count = 0;
    if (!stream.ReadString(fName) || !KavoRecordIO::ReadCount(stream, count))
        return false;
    fPointIDs.reserve(std::min(count, kIndicesAllocatedAhead));
    for (int32_t i = 0; i < count; ++i) {
        int32_t index = 0;
        if (!stream.ReadInt(index))
            return false;
        fPointIDs.push_back(KavoRecordIO::ShiftedIndex(index, pointBase));
    }
    return true;
}

void K_PointGroup::Save(QV_IoStream& stream)
{
    stream.WriteIndent();
    stream.WriteQuoted(fName.Buffer());
    stream.WriteSpace();
    stream.WriteInt(GetNumPoints());
    stream.WriteNewline();
    stream.WriteIndent();
    stream.WriteString("\t");
    for (int32_t index : fPointIDs) {
        stream.WriteInt(index);
        stream.WriteSpace();
    }
    stream.WriteNewline();
}

K_PointGroup::~K_PointGroup()
{
    KavoObjectDestroyed(this, "K_PointGroup");
}
