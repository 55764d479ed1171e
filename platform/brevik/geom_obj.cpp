// GEOM_ReadObjFile: Wavefront OBJ into a GEOM.
//
// Read: "v", "vt" (u and an optional v, which defaults to 0), "vn", "f" (a face, kind 0), "l" (a
// line, kind 1), "p" (a point set, kind 3), each with v, v/t, v//n or v/t/n corners and negative
// (relative) indices; "g" (one group bit per name, several names per line; a "g" without names
// ends the groups); "usemtl" (the material table holds names only; polygons before the first
// "usemtl" use a material named "Default"); "s" ("off" and 0 mean smoothing group 0). "mtllib",
// "o", "#" comments and every other keyword are passed over. Lines may be of any length and end
// in "\r\n". A polygon keeps any corner count of at least one; a corner naming a vertex that does
// not exist drops its polygon, a texture or normal index that names nothing leaves -1 for that
// corner. Names beyond 65,536 materials keep the material before them, and names beyond 1,024
// groups are passed over: every polygon record carries a bit per group, so a file of many group
// names cannot make each record large.
#include "platform/brevik/geom.h"

#include "platform/brevik/bfile.h"
#include "platform/brevik/bmem.h"
#include "platform/brevik/bobjtext.h"
#include "platform/brevik/geom_blocks.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kMaxGroups = 1024;
constexpr int32_t kNone = -1;
// Lists stop growing here, so every index and count fits 32 bits.
constexpr std::size_t kMaxEntries = INT32_MAX / 2;

struct ObjPolygon {
    int32_t first;
    int32_t count;
    int kind;
    int material;
    uint32_t smoothing;
    int32_t groupSet; // kNone, or an index into the reader's group sets
    bool hasTexture;
};

// Names in the order first met, each with its index.
class NameTable {
public:
    int Find(std::string_view name) const
    {
        auto found = fIndex.find(std::string(name));
        return found == fIndex.end() ? kNone : found->second;
    }
    int Add(std::string_view name)
    {
        int index = static_cast<int>(fNames.size());
        fNames.emplace_back(name);
        fIndex.emplace(fNames.back(), index);
        return index;
    }
    int Count() const { return static_cast<int>(fNames.size()); }
    const std::string& Name(int i) const { return fNames[static_cast<std::size_t>(i)]; }

private:
    std::vector<std::string> fNames;
    std::unordered_map<std::string, int> fIndex;
};

class ObjReader {
public:
    void ReadLine(std::string& line);
    GEOM* Build() const;
    bool HasVertices() const { return !fVerts.empty(); }

private:
    void ReadPolygon(std::string_view text, int kind);
    void ReadGroups(std::string_view text);
    void ReadMaterial(std::string_view name);
    void ReadSmoothing(std::string_view text);
    int CurrentMaterial();
    bool PolygonIsKept(const ObjPolygon& polygon) const;
    bool BuildPolygons(GEOM& geom) const;
    bool BuildTexCoords(GEOM& geom) const;
    bool BuildTables(GEOM& geom) const;

    std::vector<VERTEX> fVerts, fNormals;
    std::vector<T_VERTEX> fCoords;
    // One entry per corner read, kept or not.
    std::vector<int32_t> fPoints, fUVs, fNormalIndices;
    std::vector<ObjPolygon> fPolygons;
    NameTable fMaterials, fGroups;
    std::vector<std::vector<int>> fGroupSets;
    int32_t fGroupSet = kNone;
    int fMaterial = kNone;
    uint32_t fSmoothing = 0;
};

void ObjReader::ReadLine(std::string& line)
{
    if (BObjText::Trimmed(line) == "g") {
        ReadGroups(std::string_view());
        return;
    }
    if (line.size() < 2 || fVerts.size() >= kMaxEntries || fCoords.size() >= kMaxEntries
        || fNormals.size() >= kMaxEntries || fPoints.size() >= kMaxEntries || fPolygons.size() >= kMaxEntries)
        return;
    for (char& c : line) {
        if (c == '\t')
            c = ' ';
    }
    std::string_view keyword, arguments;
    BObjText::SplitLine(line, keyword, arguments);
    float values[3] = {0, 0, 0};
    if (keyword == "v") {
        if (BObjText::ParseFloats(arguments, values, 3) == 3)
            fVerts.push_back(VERTEX{values[0], values[1], values[2]});
    } else if (keyword == "vt") {
        if (BObjText::ParseFloats(arguments, values, 2) >= 1)
            fCoords.push_back(T_VERTEX{values[0], values[1]});
    } else if (keyword == "vn") {
        if (BObjText::ParseFloats(arguments, values, 3) == 3)
            fNormals.push_back(VERTEX{values[0], values[1], values[2]});
    } else if (keyword == "f" || keyword == "l" || keyword == "p") {
        ReadPolygon(arguments, keyword == "f" ? ELEM_FACE : keyword == "l" ? ELEM_LINE : ELEM_POINTS);
    } else if (keyword == "g") {
        ReadGroups(arguments);
    } else if (keyword == "usemtl") {
        ReadMaterial(arguments);
    } else if (keyword == "s") {
        ReadSmoothing(arguments);
    }
}

// Relative indices resolve against what was read before the line; whether an index names
// something is settled once the whole file is read.
void ObjReader::ReadPolygon(std::string_view text, int kind)
{
    ObjPolygon polygon{static_cast<int32_t>(fPoints.size()), 0, kind, 0, fSmoothing, fGroupSet, false};
    while (!text.empty() && fPoints.size() < kMaxEntries) {
        BObjText::Corner corner;
        if (!BObjText::ParseCorner(BObjText::NextToken(text), corner))
            break;
        int32_t count = static_cast<int32_t>(fCoords.size());
        fPoints.push_back(BObjText::ListIndex(corner.point, static_cast<int32_t>(fVerts.size())));
        fUVs.push_back(corner.hasTexture ? BObjText::ListIndex(corner.texture, count) : kNone);
        fNormalIndices.push_back(corner.hasNormal
                                     ? BObjText::ListIndex(corner.normal, static_cast<int32_t>(fNormals.size()))
                                     : kNone);
        polygon.hasTexture = polygon.hasTexture || corner.hasTexture;
        polygon.count++;
    }
    if (polygon.count == 0)
        return;
    polygon.material = CurrentMaterial();
    fPolygons.push_back(polygon);
}

void ObjReader::ReadGroups(std::string_view text)
{
    std::vector<int> set;
    while (!text.empty()) {
        std::string_view name = BObjText::NextToken(text);
        int group = fGroups.Find(name);
        if (group == kNone && fGroups.Count() < kMaxGroups)
            group = fGroups.Add(name);
        if (group != kNone)
            set.push_back(group);
    }
    fGroupSet = kNone;
    if (!set.empty()) {
        fGroupSets.push_back(set);
        fGroupSet = static_cast<int32_t>(fGroupSets.size()) - 1;
    }
}

void ObjReader::ReadMaterial(std::string_view name)
{
    int material = fMaterials.Find(name);
    if (material == kNone && fMaterials.Count() < kMaxMaterials)
        material = fMaterials.Add(name);
    if (material != kNone)
        fMaterial = material;
}

void ObjReader::ReadSmoothing(std::string_view text)
{
    int64_t group = 0;
    if (text == "off" || !BObjText::ParseIndex(text, group) || group < 0 || group > int64_t(UINT32_MAX))
        group = 0;
    fSmoothing = static_cast<uint32_t>(group);
}

int ObjReader::CurrentMaterial()
{
    if (fMaterial == kNone)
        ReadMaterial("Default");
    return fMaterial == kNone ? 0 : fMaterial;
}

bool ObjReader::PolygonIsKept(const ObjPolygon& polygon) const
{
    for (int32_t k = polygon.first; k < polygon.first + polygon.count; ++k) {
        int32_t v = fPoints[static_cast<std::size_t>(k)];
        if (v < 0 || v >= static_cast<int32_t>(fVerts.size()))
            return false;
    }
    return true;
}

bool ObjReader::BuildPolygons(GEOM& geom) const
{
    int32_t polygons = 0, corners = 0;
    for (const ObjPolygon& polygon : fPolygons) {
        if (PolygonIsKept(polygon)) {
            ++polygons;
            corners += polygon.count;
        }
    }
    geom.groupBits = (fGroups.Count() + 31) / 32 * 32;
    if (GEOM_ReallocMembers(&geom, polygons, static_cast<int>(fVerts.size()), corners, 0) != 0)
        return false;
    if (!fNormals.empty() && !geomblocks::Resize(geom.normalIndices, static_cast<std::size_t>(corners)))
        return false;
    std::memcpy(geom.verts, fVerts.data(), fVerts.size() * sizeof(VERTEX));
    int32_t p = 0, next = 0;
    for (const ObjPolygon& polygon : fPolygons) {
        if (!PolygonIsKept(polygon))
            continue;
        ELEMENT* e = geom.Element(p++);
        ELEM_SetFirstIndex(e, next);
        ELEM_SetCount(e, polygon.count);
        ELEM_SetKind(e, polygon.kind);
        ELEM_SetMaterial(e, polygon.material);
        ELEM_SetSmoothingGroup(e, polygon.smoothing);
        if (polygon.groupSet != kNone) {
            for (int group : fGroupSets[std::size_t(polygon.groupSet)])
                ELEM_SetGroupWord(e, group / 32, ELEM_GroupWord(e, group / 32) | (1u << (group % 32)));
        }
        for (int32_t k = polygon.first; k < polygon.first + polygon.count; ++k, ++next) {
            geom.indices[next] = fPoints[std::size_t(k)];
            if (geom.normalIndices) {
                int32_t n = fNormalIndices[std::size_t(k)];
                geom.normalIndices[next] = n >= 0 && n < int32_t(fNormals.size()) ? n : kNone;
            }
        }
    }
    return true;
}

// Pairs for every polygon; the corners of a polygon without any texture coordinate take no UV
// index entries.
bool ObjReader::BuildTexCoords(GEOM& geom) const
{
    int32_t uvCount = 0;
    for (const ObjPolygon& polygon : fPolygons) {
        if (polygon.hasTexture && PolygonIsKept(polygon))
            uvCount += polygon.count;
    }
    if (uvCount == 0)
        return true;
    GEOM_TEXCOORDS* tex = static_cast<GEOM_TEXCOORDS*>(MEM_Calloc(1, sizeof(GEOM_TEXCOORDS)));
    if (!tex)
        return false;
    geom.texCoords = tex;
    if (!geomblocks::Resize(tex->coords, fCoords.size()) || !geomblocks::Resize(tex->uvIndices, std::size_t(uvCount))
        || !geomblocks::Resize(tex->pairs, 2 * std::size_t(geom.numElements)))
        return false;
    tex->coordCount = static_cast<int32_t>(fCoords.size());
    // Texture indices may come without a single "vt" line, and then there is nothing to copy.
    if (!fCoords.empty())
        std::memcpy(tex->coords, fCoords.data(), fCoords.size() * sizeof(T_VERTEX));
    int32_t p = 0;
    for (const ObjPolygon& polygon : fPolygons) {
        if (!PolygonIsKept(polygon))
            continue;
        tex->pairs[2 * p] = tex->uvIndexCount;
        tex->pairs[2 * p + 1] = polygon.hasTexture ? polygon.count : 0;
        for (int32_t k = polygon.first; polygon.hasTexture && k < polygon.first + polygon.count; ++k) {
            int32_t uv = fUVs[std::size_t(k)];
            tex->uvIndices[tex->uvIndexCount++] = uv >= 0 && uv < tex->coordCount ? uv : kNone;
        }
        ++p;
    }
    tex->pairCount = p;
    return true;
}

bool ObjReader::BuildTables(GEOM& geom) const
{
    if (!fNormals.empty()) {
        if (!geomblocks::Resize(geom.normals, fNormals.size()))
            return false;
        std::memcpy(geom.normals, fNormals.data(), fNormals.size() * sizeof(VERTEX));
        geom.numNormals = static_cast<int32_t>(fNormals.size());
    }
    for (int i = 0; i < fMaterials.Count(); ++i) {
        if (geom.AddMaterial(fMaterials.Name(i).c_str()) < 0)
            return false;
    }
    if (fGroups.Count() > 0 && !geomblocks::Resize(geom.groupNames, std::size_t(geom.groupBits)))
        return false;
    for (int i = 0; i < fGroups.Count(); ++i) {
        geom.groupNames[i] = geomblocks::CopyText(fGroups.Name(i).c_str());
        if (!geom.groupNames[i])
            return false;
    }
    return true;
}

GEOM* ObjReader::Build() const
{
    GEOM* geom = new (std::nothrow) GEOM;
    if (geom && BuildPolygons(*geom) && BuildTexCoords(*geom) && BuildTables(*geom))
        return geom;
    GEOM_Free(geom);
    return nullptr;
}

} // namespace

GEOM* GEOM_ReadObjFile(BFile* file, int (*progress)(float))
{
    if (!file)
        return nullptr;
    if (progress)
        progress(0);
    GEOM* geom = nullptr;
    try {
        ObjReader reader;
        BObjText::ForEachLine([file](char* buffer, std::size_t size) { return file->Read(buffer, size); },
                              [&reader](std::string& line) { reader.ReadLine(line); });
        if (reader.HasVertices())
            geom = reader.Build();
    } catch (const std::bad_alloc&) {
        geom = nullptr;
    }
    if (progress)
        progress(1);
    return geom;
}
