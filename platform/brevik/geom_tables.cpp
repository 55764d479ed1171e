// The GEOM's groups and material table: adding polygons to named groups, the default material
// and purging materials nobody uses.
#include "platform/brevik/geom.h"

#include "platform/brevik/bmem.h"
#include "platform/brevik/geom_blocks.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// 32 more group bits: every record gains a clear group word and the names a null slot each.
bool WidenGroups(GEOM& geom)
{
    std::size_t oldSize = static_cast<std::size_t>(geom.RecordSize());
    std::size_t newSize = oldSize + 4;
    unsigned char* records = nullptr;
    if (geom.numElements > 0) {
        records = static_cast<unsigned char*>(MEM_Calloc(static_cast<std::size_t>(geom.numElements), newSize));
        if (!records)
            return false;
    }
    // Both allocations come before the records or groupBits change, so a failure leaves the
    // polygons as they were.
    if (!geomblocks::Resize(geom.groupNames, static_cast<std::size_t>(geom.groupBits) + 32)) {
        MEM_Free(records);
        return false;
    }
    for (int p = 0; p < geom.numElements; ++p)
        std::memcpy(records + std::size_t(p) * newSize, geom.elements + std::size_t(p) * oldSize, oldSize);
    // Pointers obtained earlier from Element are stale from here on.
    MEM_Free(geom.elements);
    geom.elements = records;
    geom.groupBits += 32;
    return true;
}

// The index of a free group bit named name, or -1 when memory runs out.
int NewGroup(GEOM& geom, const char* name)
{
    int group = 0;
    // The first null name marks the free bit, so gaps are filled before the records are widened.
    // With all 32 names taken, group ends at 32 and widening makes that bit exist.
    while (group < geom.groupBits && geom.groupNames && geom.groupNames[group])
        ++group;
    if (group == geom.groupBits && !WidenGroups(geom))
        return -1;
    if (!geom.groupNames && !geomblocks::Resize(geom.groupNames, static_cast<std::size_t>(geom.groupBits)))
        return -1;
    geom.groupNames[group] = geomblocks::CopyText(name);
    return geom.groupNames[group] ? group : -1;
}

} // namespace

// Polygons added under the same name share one bit, and adding a polygon twice changes nothing.
// groupOut is written only on success.
int GEOM_GroupAddElem(GEOM* geom, const char* name, int p, int* groupOut)
{
    if (!geom || !name || !*name || p < 0 || p >= geom->numElements)
        return -1;
    int group = geom->FindGroup(name);
    if (group < 0)
        group = NewGroup(*geom, name);
    if (group < 0)
        return -1;
    // Fetched only after NewGroup, which may have replaced the record block.
    ELEMENT* e = geom->Element(p);
    // Group 37 is bit 5 of word 1.
    ELEM_SetGroupWord(e, group / 32, ELEM_GroupWord(e, group / 32) | (1u << (group % 32)));
    if (groupOut)
        *groupOut = group;
    return 0;
}

int GEOM_MakeDefaultMaterial(GEOM* geom)
{
    if (!geom)
        return -1;
    int material = geom->AddMaterial("Default");
    if (material < 0)
        return -1;
    for (int p = 0; p < geom->numElements; ++p)
        ELEM_SetMaterial(geom->Element(p), material);
    return 0;
}

int GEOM_PurgeUnusedMaterials(GEOM* geom)
{
    if (!geom)
        return -1;
    std::vector<int> newIndex;
    // The one allocation comes before any change, so running out of memory leaves the GEOM
    // untouched.
    try {
        newIndex.assign(static_cast<std::size_t>(geom->numMaterials), -1);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    for (int p = 0; p < geom->numElements; ++p) {
        int material = ELEM_Material(geom->Element(p));
        // 0 only marks the material as used here; the next loop replaces it with the new position.
        // With 0 and 2 used out of four, newIndex ends as 0, -1, 1, -1.
        if (material < geom->numMaterials)
            newIndex[static_cast<std::size_t>(material)] = 0;
    }
    int kept = 0;
    for (int i = 0; i < geom->numMaterials; ++i) {
        if (newIndex[static_cast<std::size_t>(i)] < 0) {
            MEM_Free(geom->materials[i].name);
            continue;
        }
        newIndex[static_cast<std::size_t>(i)] = kept;
        // kept never exceeds i, so no unread entry is overwritten. The name pointer moves along,
        // and slots past the new count may still hold copies of it that must not be freed.
        geom->materials[kept++] = geom->materials[i];
    }
    geom->numMaterials = kept;
    for (int p = 0; p < geom->numElements; ++p) {
        ELEMENT* e = geom->Element(p);
        int material = ELEM_Material(e);
        // Compared with the old table size, since numMaterials has already shrunk; a number beyond
        // the old table is left alone.
        if (material < static_cast<int>(newIndex.size()))
            ELEM_SetMaterial(e, newIndex[static_cast<std::size_t>(material)]);
    }
    return 0;
}
