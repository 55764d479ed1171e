// The GEOM record: its packed polygon records, tables, copying and resizing.
#include "platform/brevik/geom.h"

#include "platform/brevik/bmem.h"
#include "platform/brevik/geom_blocks.h"

#include <cstring>

namespace {

// Byte offsets inside a packed record. Bytes 8 to 11 are the unused field, and the smoothing group
// ends at 15 + 4 = 19, which must stay equal to kElementHeaderSize because the group words start
// there.
constexpr int kFirstOffset = 0;
constexpr int kCountOffset = 4;
constexpr int kKindOffset = 12;
constexpr int kMaterialOffset = 13;
constexpr int kSmoothingOffset = 15;

template <typename T>
T ReadField(const ELEMENT* e, int offset)
{
    T value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(e) + offset, sizeof value);
    return value;
}

// T sets how many bytes are written, so callers cast to the stored width: a plain int written as
// the kind would cover bytes 12 to 15 and spoil the material and part of the smoothing group.
template <typename T>
void WriteField(ELEMENT* e, int offset, T value)
{
    std::memcpy(reinterpret_cast<unsigned char*>(e) + offset, &value, sizeof value);
}

void FreeMaterials(GEOM& geom)
{
    for (int i = 0; i < geom.numMaterials; ++i)
        MEM_Free(geom.materials[i].name);
    MEM_Free(geom.materials);
    geom.materials = nullptr;
    geom.numMaterials = 0;
}

// Walks groupBits entries, so groupBits must still have the value the array was made with.
void FreeGroupNames(GEOM& geom)
{
    if (geom.groupNames) {
        for (int i = 0; i < geom.groupBits; ++i)
            MEM_Free(geom.groupNames[i]);
    }
    MEM_Free(geom.groupNames);
    geom.groupNames = nullptr;
}

bool CopyTexCoords(const GEOM_TEXCOORDS& from, GEOM& to)
{
    GEOM_TEXCOORDS* tex = static_cast<GEOM_TEXCOORDS*>(MEM_Calloc(1, sizeof(GEOM_TEXCOORDS)));
    if (!tex)
        return false;
    // Attached before the arrays are copied, so that freeing the GEOM also frees a half-made
    // record.
    to.texCoords = tex;
    *tex = from;
    // After the assignment above, tex still points at the source's arrays. All three pointers are
    // replaced, by a copy or null, before the result is tested; leaving earlier would make both
    // records free the same blocks.
    tex->coords = geomblocks::Copy(from.coords);
    tex->uvIndices = geomblocks::Copy(from.uvIndices);
    tex->pairs = geomblocks::Copy(from.pairs);
    return geomblocks::Copied(from.coords, tex->coords) && geomblocks::Copied(from.uvIndices, tex->uvIndices)
        && geomblocks::Copied(from.pairs, tex->pairs);
}

// Needs to.groupBits set already, since freeing the names relies on it. The cleared array leaves
// null in entries not reached, so a copy that stops halfway can still be freed.
bool CopyGroupNames(const GEOM& from, GEOM& to)
{
    if (!from.groupNames)
        return true;
    to.groupNames = static_cast<char**>(MEM_Calloc(static_cast<std::size_t>(from.groupBits), sizeof(char*)));
    if (!to.groupNames)
        return false;
    for (int i = 0; i < from.groupBits; ++i) {
        to.groupNames[i] = geomblocks::Copy(from.groupNames[i]);
        if (!geomblocks::Copied(from.groupNames[i], to.groupNames[i]))
            return false;
    }
    return true;
}

} // namespace

int32_t ELEM_FirstIndex(const ELEMENT* e) { return ReadField<int32_t>(e, kFirstOffset); }
int32_t ELEM_Count(const ELEMENT* e) { return ReadField<int32_t>(e, kCountOffset); }
int ELEM_Kind(const ELEMENT* e) { return ReadField<uint8_t>(e, kKindOffset); }
int ELEM_Material(const ELEMENT* e) { return ReadField<uint16_t>(e, kMaterialOffset); }
uint32_t ELEM_SmoothingGroup(const ELEMENT* e) { return ReadField<uint32_t>(e, kSmoothingOffset); }
// Word 1 starts at byte 19 + 4 = 23. The word is not checked against the record's size;
// ELEM_InGroup does that through groupBits.
uint32_t ELEM_GroupWord(const ELEMENT* e, int word)
{
    return ReadField<uint32_t>(e, kElementHeaderSize + 4 * word);
}
void ELEM_SetFirstIndex(ELEMENT* e, int32_t first) { WriteField(e, kFirstOffset, first); }
void ELEM_SetCount(ELEMENT* e, int32_t count) { WriteField(e, kCountOffset, count); }
void ELEM_SetKind(ELEMENT* e, int kind) { WriteField(e, kKindOffset, static_cast<uint8_t>(kind)); }
// Keeps the low 16 bits, so 65536 would be stored as 0; kMaxMaterials holds table indices to 65535
// at most.
void ELEM_SetMaterial(ELEMENT* e, int material) { WriteField(e, kMaterialOffset, static_cast<uint16_t>(material)); }
void ELEM_SetSmoothingGroup(ELEMENT* e, uint32_t group) { WriteField(e, kSmoothingOffset, group); }
void ELEM_SetGroupWord(ELEMENT* e, int word, uint32_t bits) { WriteField(e, kElementHeaderSize + 4 * word, bits); }

// Group 37, for example, is bit 5 of word 1. Anything out of range answers false before the record
// is touched.
bool ELEM_InGroup(const GEOM* geom, int p, int group)
{
    if (!geom || p < 0 || p >= geom->numElements || group < 0 || group >= geom->groupBits)
        return false;
    return (ELEM_GroupWord(geom->Element(p), group / 32) >> (group % 32)) & 1u;
}

// A virtual call from a destructor runs this class's Empty, not an override in a subclass, whose
// part is already gone.
GEOM::~GEOM() { Empty(); }

// Pointers and counts are reset along with the frees, so the record can be filled again or emptied
// twice. groupBits is cleared last because FreeGroupNames still counts by it.
void GEOM::Empty()
{
    MEM_Free(verts);
    MEM_Free(indices);
    MEM_Free(elements);
    MEM_Free(normalIndices);
    MEM_Free(normals);
    verts = nullptr;
    indices = normalIndices = nullptr;
    elements = nullptr;
    normals = nullptr;
    numVerts = numIndices = numElements = numNormals = 0;
    GEOM_TexFree(this);
    FreeMaterials(*this);
    FreeGroupNames(*this);
    groupBits = 0;
}

const char* GEOM::GroupName(int group) const
{
    if (!groupNames || group < 0 || group >= groupBits)
        return nullptr;
    return groupNames[group];
}

// AddMaterial resizes the table and may move it, so a pointer from here should not be kept across
// such a call.
GEOM_MATERIAL* GEOM::MaterialTable() { return materials; }

int GEOM::MaterialCount() const { return numMaterials; }

void GEOM::SetMaterialUserPointer(int i, void* pointer)
{
    if (i >= 0 && i < numMaterials)
        materials[i].userPointer = pointer;
}

// Builds the new table in a temporary GEOM and frees the old one only when every name is copied;
// on failure the temporary's destructor cleans up. Assigning a record to itself changes nothing,
// so its user pointers stay.
bool GEOM::AssignMaterials(const GEOM& other)
{
    if (&other == this)
        return true;
    GEOM copy;
    for (int i = 0; i < other.numMaterials; ++i) {
        if (copy.AddMaterial(other.materials[i].name) < 0)
            return false;
    }
    FreeMaterials(*this);
    materials = copy.materials;
    numMaterials = copy.numMaterials;
    // The blocks now belong to this record; without the reset, copy's destructor would free them.
    copy.materials = nullptr;
    copy.numMaterials = 0;
    return true;
}

// The name is copied before the table grows, so either failure leaves the table and its count as
// they were. A null name is stored as an empty text, which keeps the rule that names in a table
// are never null.
int GEOM::AddMaterial(const char* name)
{
    if (numMaterials >= kMaxMaterials)
        return -1;
    char* text = geomblocks::CopyText(name ? name : "");
    if (!text)
        return -1;
    if (!geomblocks::Resize(materials, static_cast<std::size_t>(numMaterials) + 1)) {
        MEM_Free(text);
        return -1;
    }
    materials[numMaterials] = GEOM_MATERIAL{nullptr, text};
    return numMaterials++;
}

// Compares exactly, case included, and gives the lowest index when a name occurs twice. A null
// name or a record without names ends the loop at once.
int GEOM::FindGroup(const char* name) const
{
    for (int i = 0; groupNames && name && i < groupBits; ++i) {
        if (groupNames[i] && std::strcmp(groupNames[i], name) == 0)
            return i;
    }
    return -1;
}

// The counts are set first because CopyGroupNames and the clean-up use groupBits. Only verts
// passes a count to Copy, which allows for a host's array there; the other arrays are expected to
// be memory blocks, whose size Copy finds itself.
GEOM* GEOM_Copy(const GEOM* geom, int /*flags*/)
{
    if (!geom)
        return nullptr;
    GEOM* copy = new GEOM;
    copy->numVerts = geom->numVerts;
    copy->numIndices = geom->numIndices;
    copy->numElements = geom->numElements;
    copy->groupBits = geom->groupBits;
    copy->numNormals = geom->numNormals;
    copy->verts = geomblocks::Copy(geom->verts, static_cast<std::size_t>(geom->numVerts));
    copy->indices = geomblocks::Copy(geom->indices);
    copy->elements = geomblocks::Copy(geom->elements);
    copy->normalIndices = geomblocks::Copy(geom->normalIndices);
    copy->normals = geomblocks::Copy(geom->normals);
    bool whole = geomblocks::Copied(geom->verts, copy->verts) && geomblocks::Copied(geom->indices, copy->indices)
        && geomblocks::Copied(geom->elements, copy->elements)
        && geomblocks::Copied(geom->normalIndices, copy->normalIndices)
        && geomblocks::Copied(geom->normals, copy->normals) && copy->AssignMaterials(*geom)
        && CopyGroupNames(*geom, *copy) && (!geom->texCoords || CopyTexCoords(*geom->texCoords, *copy));
    // AssignMaterials leaves the user pointers null, so they are carried over here; the pointers
    // are shared, not what they point to.
    for (int i = 0; whole && i < geom->numMaterials; ++i)
        copy->materials[i].userPointer = geom->materials[i].userPointer;
    if (!whole) {
        GEOM_Free(copy);
        return nullptr;
    }
    return copy;
}

void GEOM_Free(GEOM* geom) { delete geom; }

// The record size comes from the current groupBits, so a caller that changes the number of groups
// sets it first, as ObjReader::BuildPolygons does. With 64 group bits a record has 19 + 8 = 27
// bytes, and 10 polygons take 270.
int GEOM_ReallocMembers(GEOM* geom, int polygons, int vertices, int indices, int /*flags*/)
{
    if (!geom || polygons < 0 || vertices < 0 || indices < 0)
        return -1;
    std::size_t recordSize = static_cast<std::size_t>(geom->RecordSize());
    if (!geomblocks::ResizeBytes(geom->elements, static_cast<std::size_t>(polygons) * recordSize))
        return -1;
    geom->numElements = polygons;
    if (!geomblocks::Resize(geom->verts, static_cast<std::size_t>(vertices)))
        return -1;
    geom->numVerts = vertices;
    if (!geomblocks::Resize(geom->indices, static_cast<std::size_t>(indices)))
        return -1;
    // An absent normal index list is not created here. In one that grows, the new zeros name
    // normal 0, not "none", which is -1, so the caller has to fill them.
    if (geom->normalIndices && !geomblocks::Resize(geom->normalIndices, static_cast<std::size_t>(indices)))
        return -1;
    geom->numIndices = indices;
    return 0;
}

// The arrays go before the record that holds their pointers, and the final null makes a second
// call do nothing.
void GEOM_TexFree(GEOM* geom)
{
    if (!geom || !geom->texCoords)
        return;
    MEM_Free(geom->texCoords->coords);
    MEM_Free(geom->texCoords->uvIndices);
    MEM_Free(geom->texCoords->pairs);
    MEM_Free(geom->texCoords);
    geom->texCoords = nullptr;
}
