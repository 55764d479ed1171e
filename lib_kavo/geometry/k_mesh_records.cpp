// K_Mesh: the mesh block, the check of the references it read, loose-point marking and unique shape names.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_pointgroup.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/geometry/recordslots.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"

namespace {

const char* const kSourceName = "k_mesh";

// Where each failing read reports itself, as documents made elsewhere name them. A record
// whose references name no element fails at the site of its records.
enum {
    SITE_WORD = 139,
    SITE_CURVE_INTERPRETATION = 153,
    SITE_POINT_COUNT = 159,
    SITE_POINT = 169,
    SITE_CURVE_COUNT = 176,
    SITE_CURVE = 186,
    SITE_SHAPE_COUNT = 199,
    SITE_SHAPE = 209,
    SITE_GROUP_COUNT = 218,
    SITE_GROUP = 228
};

void WriteLine(QV_IoStream& stream, const char* keyword, int32_t value)
{
    stream.WriteIndent();
    stream.WriteString(keyword);
    stream.WriteInt(value);
    stream.WriteNewline();
}

void WriteLine(QV_IoStream& stream, const char* text)
{
    stream.WriteIndent();
    stream.WriteString(text);
    stream.WriteNewline();
}

bool ShapeIsWritten(const K_Shape& shape, bool fileStream)
{
    return !fileStream || shape.fHasFill || shape.fHasOutline;
}

} // namespace

bool K_Mesh::Load(QV_IoStream& stream, bool skipCleanup)
{
    // A file block without the keyword comes from a document made with the old rule.
    if (stream.IsFileStream())
        fCurveInterp = CURVE_INTERP_LEGACY;
    BlockCounts read;
    KavoBlockReader words(stream, KavoBlockReader::Comments::kToLineEnd);
    for (;;) {
        KavoBlockReader::Next next = words.NextKeyword();
        if (next == KavoBlockReader::Next::kNoWord) {
            KavoRecordIO::StoreReadError(stream, kSourceName, SITE_WORD);
            return false;
        }
        if (next == KavoBlockReader::Next::kBlockEnd)
            break;
        const char* keyword = words.Keyword();
        if (std::strcmp(keyword, "curve_interpretation") == 0) {
            if (!stream.ReadInt(fCurveInterp)) {
                KavoRecordIO::StoreReadError(stream, kSourceName, SITE_CURVE_INTERPRETATION);
                return false;
            }
        } else if (std::strcmp(keyword, "shapes") == 0) {
            if (!LoadShapes(stream, read))
                return false;
        } else if (std::strcmp(keyword, "points") == 0 || std::strcmp(keyword, "curves") == 0
                   || std::strcmp(keyword, "groups") == 0) {
            if (!LoadElements(stream, keyword, read))
                return false;
        } else {
            KavoRecordIO::StoreUnknownKeyword(stream, keyword);
            return false;
        }
    }
    if (int32_t site = CheckBlockReferences(read)) {
        KavoRecordIO::StoreReadError(stream, kSourceName, site);
        return false;
    }
    fNumPoints += read.points;
    fNumCurves += read.curves;
    fNumShapes += read.shapes;
    fNumGroups += read.groups;
    if (!skipCleanup) {
        for (int32_t j = 0; j < fNumShapes; ++j)
            fShapes[j]->RemoveInvalidEdges();
        RemoveInvalidElements();
        MarkLoosePoints(false);
    }
    MakeShapeNamesUnique();
    return true;
}

// Points, curves and groups: a count, then that many records, each in the next slot after the
// mesh's elements and those read so far.
bool K_Mesh::LoadElements(QV_IoStream& stream, const char* keyword, BlockCounts& read)
{
    bool points = std::strcmp(keyword, "points") == 0;
    bool curves = std::strcmp(keyword, "curves") == 0;
    int32_t countSite = points ? SITE_POINT_COUNT : curves ? SITE_CURVE_COUNT : SITE_GROUP_COUNT;
    int32_t recordSite = points ? SITE_POINT : curves ? SITE_CURVE : SITE_GROUP;
    int32_t n;
    if (!KavoRecordIO::ReadCount(stream, n)) {
        KavoRecordIO::StoreReadError(stream, kSourceName, countSite);
        return false;
    }
    int32_t& done = points ? read.points : curves ? read.curves : read.groups;
    int32_t first = (points ? fNumPoints : curves ? fNumCurves : fNumGroups) + done;
    if (points)
        PrepareSlots(fPoints, first, n);
    else if (curves)
        PrepareSlots(fCurves, first, n);
    else
        PrepareSlots(fGroups, first, n);
    for (int32_t k = 0; k < n; ++k) {
        int32_t slot = first + k;
        bool loaded;
        if (points) {
            EnsureSlot(fPoints, slot);
            fPoints[slot] = std::make_unique<K_Point>(0);
            fPoints[slot]->fMesh = this;
            loaded = fPoints[slot]->Load(stream, fNumCurves);
        } else if (curves) {
            EnsureSlot(fCurves, slot);
            fCurves[slot] = std::make_unique<K_Curve>();
            fCurves[slot]->fMesh = this;
            loaded = fCurves[slot]->Load(stream, fNumPoints);
        } else {
            EnsureSlot(fGroups, slot);
            fGroups[slot] = std::make_unique<K_PointGroup>();
            fGroups[slot]->fMesh = this;
            loaded = fGroups[slot]->Load(stream, fNumPoints);
        }
        if (!loaded) {
            KavoRecordIO::StoreReadError(stream, kSourceName, recordSite);
            return false;
        }
        done++;
    }
    return true;
}

// The shapes look up the points and curves read so far, so those are counted in for the while,
// once their references are known to hold.
bool K_Mesh::LoadShapes(QV_IoStream& stream, BlockCounts& read)
{
    BlockCounts elements;
    elements.points = read.points;
    elements.curves = read.curves;
    if (int32_t site = CheckBlockReferences(elements)) {
        KavoRecordIO::StoreReadError(stream, kSourceName, site);
        return false;
    }
    int32_t curveBase = fNumCurves;
    fNumPoints += read.points;
    fNumCurves += read.curves;
    if (stream.IsFileStream())
        MarkLoosePoints(false);
    int32_t n;
    int32_t failedSite = 0;
    if (!KavoRecordIO::ReadCount(stream, n)) {
        failedSite = SITE_SHAPE_COUNT;
    } else {
        int32_t first = fNumShapes + read.shapes;
        PrepareSlots(fShapes, first, n);
        for (int32_t k = 0; k < n; ++k) {
            EnsureSlot(fShapes, first + k);
            std::unique_ptr<K_Shape>& shape = fShapes[first + k];
            shape = std::make_unique<K_Shape>(0);
            shape->fMesh = this;
            if (!shape->Load(stream, curveBase)) {
                failedSite = SITE_SHAPE;
                break;
            }
            read.shapes++;
        }
    }
    fNumPoints -= read.points;
    fNumCurves -= read.curves;
    if (failedSite) {
        KavoRecordIO::StoreReadError(stream, kSourceName, failedSite);
        return false;
    }
    return true;
}

// Every index a block read must name an element of the mesh as it will be: a bad reference
// fails the read instead of reaching the operations that index through it.
int32_t K_Mesh::CheckBlockReferences(const BlockCounts& read) const
{
    int32_t pointEnd = fNumPoints + read.points;
    int32_t curveEnd = fNumCurves + read.curves;
    if (!BlockReferencesValid(fNumPoints, pointEnd, curveEnd, curveEnd))
        return SITE_POINT;
    if (!BlockReferencesValid(pointEnd, pointEnd, fNumCurves, curveEnd))
        return SITE_CURVE;
    for (int32_t j = fNumShapes; j < fNumShapes + read.shapes; ++j) {
        const K_Shape& shape = *fShapes[j];
        for (int32_t e = 0; e < shape.GetNumEdges(); ++e) {
            int32_t curve = shape.fEdgeCurveIDs[e];
            int32_t segment = shape.fEdgeSegmentIDs[e];
            if (curve < 0 || curve >= curveEnd || segment < 0 || segment >= fCurves[curve]->GetNumPoints())
                return SITE_SHAPE;
        }
    }
    for (int32_t g = fNumGroups; g < fNumGroups + read.groups; ++g) {
        for (int32_t id : fGroups[g]->fPointIDs) {
            if (id < 0 || id >= pointEnd)
                return SITE_GROUP;
        }
    }
    return 0;
}

// Shapes with neither fill nor outline are left out of a file, but stay in the mesh: saving
// must not change the open document.
void K_Mesh::Save(QV_IoStream& stream)
{
    for (int32_t j = 0; j < fNumShapes; ++j)
        fShapes[j]->RemoveInvalidEdges();
    RemoveInvalidElements();
    WriteLine(stream, "[");
    stream.IncreaseIndent();
    WriteLine(stream, "curve_interpretation ", fCurveInterp);
    WriteLine(stream, "points ", fNumPoints);
    stream.IncreaseIndent();
    for (int32_t i = 0; i < fNumPoints; ++i)
        fPoints[i]->Save(stream);
    stream.DecreaseIndent();
    WriteLine(stream, "curves ", fNumCurves);
    stream.IncreaseIndent();
    for (int32_t c = 0; c < fNumCurves; ++c)
        fCurves[c]->Save(stream);
    stream.DecreaseIndent();
    bool fileStream = stream.IsFileStream();
    int32_t written = static_cast<int32_t>(std::count_if(fShapes.begin(), fShapes.begin() + fNumShapes,
        [fileStream](const std::unique_ptr<K_Shape>& shape) { return ShapeIsWritten(*shape, fileStream); }));
    WriteLine(stream, "shapes ", written);
    stream.IncreaseIndent();
    for (int32_t j = 0; j < fNumShapes; ++j) {
        if (ShapeIsWritten(*fShapes[j], fileStream))
            fShapes[j]->Save(stream);
    }
    stream.DecreaseIndent();
    WriteLine(stream, "groups ", fNumGroups);
    stream.IncreaseIndent();
    for (int32_t g = 0; g < fNumGroups; ++g)
        fGroups[g]->Save(stream);
    stream.DecreaseIndent();
    stream.DecreaseIndent();
    WriteLine(stream, "]");
}

// Marks spread along each curve over the points that lie on it alone, and stop at junctions (points
// on more than one curve); a junction is marked once all its neighbours are. Both rules repeat
// until neither marks anything. The spreading works run by run (the points between two junctions),
// which marks what walking from every marked point would, in one sweep per curve.
void K_Mesh::MarkLoosePoints(bool markUnselected)
{
    for (int32_t i = 0; i < fNumPoints; ++i) {
        K_Point& point = *fPoints[i];
        point.fLoose = (markUnselected && !point.fSelected) || point.IsEndpoint();
    }
    bool changed;
    do {
        changed = SpreadLooseMarks();
        changed = MarkEnclosedJunctions() || changed;
    } while (changed);
}

bool K_Mesh::SpreadLooseMarks()
{
    bool marked = false;
    std::vector<K_Point*> order;
    for (int32_t c = 0; c < fNumCurves; ++c) {
        const K_Curve& curve = *fCurves[c];
        int32_t n = curve.GetNumPoints();
        auto isJunction = [](const K_Point* point) { return !point || point->GetNumCurves() > 1; };
        int32_t start = 0;
        if (curve.fClosed) {
            // Walk once around from a junction back to it; without one the curve is one run.
            for (int32_t k = 0; k < n; ++k) {
                if (isJunction(PointOrNull(curve.fPointIDs[k]))) {
                    start = k;
                    break;
                }
            }
        }
        order.clear();
        for (int32_t t = 0; t < n; ++t)
            order.push_back(PointOrNull(curve.fPointIDs[(start + t) % n]));
        if (curve.fClosed && n > 0 && isJunction(order[0]))
            order.push_back(order[0]);
        for (size_t runStart = 0; runStart < order.size();) {
            if (isJunction(order[runStart])) {
                ++runStart;
                continue;
            }
            size_t runEnd = runStart;
            while (runEnd < order.size() && !isJunction(order[runEnd]))
                ++runEnd;
            bool seeded = (runStart > 0 && order[runStart - 1] && order[runStart - 1]->fLoose)
                || (runEnd < order.size() && order[runEnd] && order[runEnd]->fLoose);
            for (size_t k = runStart; k < runEnd && !seeded; ++k)
                seeded = order[k]->fLoose;
            for (size_t k = runStart; seeded && k < runEnd; ++k) {
                marked = marked || !order[k]->fLoose;
                order[k]->fLoose = true;
            }
            runStart = runEnd;
        }
    }
    return marked;
}

bool K_Mesh::MarkEnclosedJunctions()
{
    bool marked = false;
    for (int32_t i = 0; i < fNumPoints; ++i) {
        K_Point& point = *fPoints[i];
        if (point.fLoose || point.GetNumCurves() <= 1)
            continue;
        bool enclosed = true;
        for (int32_t m = 0; m < point.GetNumCurves() && enclosed; ++m) {
            const K_Curve* curve = CurveOrNull(point.fCurveIDs[m]);
            int32_t n = curve ? curve->GetNumPoints() : 0;
            if (n == 0)
                continue;
            int32_t position = point.fCurvePositions[m];
            for (int32_t neighbour : {position - 1, position + 1}) {
                if (!curve->fClosed && (neighbour < 0 || neighbour >= n))
                    continue;
                const K_Point* other = PointOrNull(curve->fPointIDs[(neighbour % n + n) % n]);
                if (other && !other->fLoose)
                    enclosed = false;
            }
        }
        if (enclosed) {
            point.fLoose = true;
            marked = true;
        }
    }
    return marked;
}

// Later shapes are not compared, so a name given to one shape may equal a later shape's. Shape i
// is compared with the names shapes 0 to i had before any renaming (the renaming runs from the
// last shape down), so those are counted once and the count of shape i's own name dropped after
// it: a read block may hold thousands of shapes of one name.
void K_Mesh::MakeShapeNamesUnique()
{
    auto keyOf = [](const QV_String& text) { return std::string(text.Buffer(), static_cast<size_t>(text.Length())); };
    std::unordered_map<std::string, int32_t> namesUpToHere;
    for (int32_t j = 0; j < fNumShapes; ++j)
        namesUpToHere[keyOf(fShapes[j]->fName)]++;
    for (int32_t i = fNumShapes - 1; i >= 1; --i) {
        const QV_String name = fShapes[i]->fName;
        const std::string key = keyOf(name);
        int32_t n = namesUpToHere[key];
        if (--namesUpToHere[key] == 0)
            namesUpToHere.erase(key);
        if (name.IsEmpty() || n <= 1)
            continue;
        auto candidateFor = [&name](int32_t number) {
            QV_String candidate = name + " ";
            candidate.AppendInt(number);
            return candidate;
        };
        // Shape i's own name is among those a candidate must avoid.
        auto taken = [&](const QV_String& text) {
            const std::string candidate = keyOf(text);
            return candidate == key || namesUpToHere.count(candidate) > 0;
        };
        QV_String candidate = candidateFor(n);
        while (taken(candidate))
            candidate = candidateFor(++n);
        fShapes[i]->fName = candidate;
    }
}
