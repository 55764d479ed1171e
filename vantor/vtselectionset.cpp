// Selection sets: one bit per vertex, polygon and edge chosen; a negative index is never in a
// set.
#include "vantor/vtselectionset.h"

namespace {

// Setting a bit that is already set changes nothing, so including an index twice is harmless.
void Include(BBitArray& bits, int i)
{
    // The sign is tested before the cast, since -1 as unsigned would become the bit index
    // 4294967295.
    if (i >= 0)
        bits.SetBit(static_cast<unsigned>(i));
}

void Remove(BBitArray& bits, int i)
{
    if (i >= 0)
        bits.ClearBit(static_cast<unsigned>(i));
}

int Contains(const BBitArray& bits, int i)
{
    // A negative index answers 0 without reading the bits.
    return i >= 0 && bits.GetBit(static_cast<unsigned>(i)) ? 1 : 0;
}

} // namespace

// Each kind has its own bit array, so vertex 5 and polygon 5 are chosen independently.
void VTSelectionSet::IncludeVert(int v)
{
    Include(fVerts, v);
}

void VTSelectionSet::IncludePoly(int p)
{
    Include(fPolys, p);
}

void VTSelectionSet::IncludeEdge(int e)
{
    Include(fEdges, e);
}

void VTSelectionSet::RemoveVert(int v)
{
    Remove(fVerts, v);
}

void VTSelectionSet::RemovePoly(int p)
{
    Remove(fPolys, p);
}

void VTSelectionSet::RemoveEdge(int e)
{
    Remove(fEdges, e);
}

int VTSelectionSet::ContainsVert(int v) const
{
    return Contains(fVerts, v);
}

int VTSelectionSet::ContainsPoly(int p) const
{
    return Contains(fPolys, p);
}

int VTSelectionSet::ContainsEdge(int e) const
{
    return Contains(fEdges, e);
}
