// kavo_v4::K_Mesh: the "cMesh" block, the check of the indices it read, the current mesh block
// and the mesh at a frame.
#include "legacy/mesh/k_mesh.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/geometry/recordslots.h"
#include "lib_kavo/kavoblockreader.h"

namespace kavo_v4 {

namespace {

// The first word of the block, read up to this many characters.
constexpr int32_t kWordBufferSize = 64;

template <typename T>
void WriteList(QV_IoStream& stream, const char* keyword, int32_t count, std::vector<std::unique_ptr<T>>& records)
{
    stream.WriteNewline();
    stream.WriteString(keyword);
    stream.WriteInt(count);
    stream.WriteNewline();
    // A write error ends the list early instead of running through the remaining records.
    for (int32_t i = 0; i < count && !stream.HasWriteError(); ++i)
        records[static_cast<size_t>(i)]->Save(stream);
}

// n records, each in the next slot past the list's count; done counts those read.
template <typename T, typename Load>
bool ReadRecords(std::vector<std::unique_ptr<T>>& slots, int32_t count, int32_t n, int32_t& done, Load load,
                 K_Mesh* mesh)
{
    PrepareSlots(slots, count, n);
    for (int32_t k = 0; k < n; ++k) {
        EnsureSlot(slots, count + k);
        std::unique_ptr<T>& slot = slots[static_cast<size_t>(count + k)];
        // Points, curves and shapes are built with a pointer to their mesh; a point group is built
        // without one.
        if constexpr (std::is_same_v<T, K_PointGroup>)
            slot = std::make_unique<T>();
        else
            slot = std::make_unique<T>(mesh);
        if (!load(*slot))
            return false;
        // Counted only once loaded. A record that fails stays in its slot, uncounted, until
        // FreeUncounted frees it.
        ++done;
    }
    return true;
}

// Frees the records from count on but keeps the slots, so the vector does not shrink.
template <typename T>
void FreeFrom(std::vector<std::unique_ptr<T>>& records, int32_t count)
{
    for (size_t i = static_cast<size_t>(count); i < records.size(); ++i)
        records[i].reset();
}

} // namespace

// The records a block has read so far, per list, and whether its count line came yet.
struct K_Mesh::BlockCounts {
    int32_t points = 0;
    int32_t curves = 0;
    int32_t shapes = 0;
    int32_t groups = 0;
    // Indexed by kind in the order of kKeywords in LoadRecords: points, curves, shapes, groups.
    bool seen[4] = {false, false, false, false};
};

// The numbers in the vectors' parentheses are empty slots, not records: every count starts at 0
// and every slot holds null.
K_Mesh::K_Mesh() : fNumPoints(0), fPoints(16), fNumCurves(0), fCurves(2), fNumShapes(0), fShapes(2), fNumGroups(0), fGroups(2)
{
}

K_Mesh::~K_Mesh() = default;

void K_Mesh::Empty()
{
    // With the counts at 0 first, FreeUncounted takes every record as uncounted and frees them
    // all.
    fNumPoints = fNumCurves = fNumShapes = fNumGroups = 0;
    FreeUncounted();
}

void K_Mesh::FreeUncounted()
{
    FreeFrom(fPoints, fNumPoints);
    FreeFrom(fCurves, fNumCurves);
    FreeFrom(fShapes, fNumShapes);
    FreeFrom(fGroups, fNumGroups);
}

bool K_Mesh::Load(QV_IoStream& stream)
{
    char word[kWordBufferSize];
    if (!stream.ReadWord(kWordBufferSize, word) || std::strcmp(word, "cMesh") != 0)
        return false;
    return LoadAfterKeyword(stream);
}

bool K_Mesh::LoadAfterKeyword(QV_IoStream& stream)
{
    BlockCounts read;
    // The memberships are checked only after the whole block has read, since the check
    // dereferences every point and curve below the ends it is given. Until then the counts stay as
    // they were, so on failure freeing the uncounted slots restores the mesh.
    if (!LoadBlock(stream, read) ||
        !MembershipsAgree(fNumPoints + read.points, fNumCurves + read.curves)) {
        FreeUncounted();
        return false;
    }
    fNumPoints += read.points;
    fNumCurves += read.curves;
    fNumShapes += read.shapes;
    fNumGroups += read.groups;
    // Edges are validated before the clean-up, which uses their curve numbers as indices without a
    // range check. Both run over the whole mesh, so records from earlier blocks can be removed or
    // renumbered too.
    for (int32_t j = 0; j < fNumShapes; ++j)
        fShapes[static_cast<size_t>(j)]->ValidateEdges();
    CleanUp();
    return true;
}

bool K_Mesh::LoadBlock(QV_IoStream& stream, BlockCounts& read)
{
    // The flag holds for the point and shape lists that follow its line; lists read before it were
    // loaded with false.
    bool selection = false;
    KavoBlockReader words(stream, KavoBlockReader::Comments::kToLineEnd, "end_cMesh");
    const BlockEnd end = ReadKeywordBlock(
        words,
        [&](KavoBlockReader& word) {
            if (word.Is("selection"))
                return stream.ReadBool(selection) ? OwnKeyword::kRead : OwnKeyword::kFailed;
            return LoadRecords(stream, word.Keyword(), selection, read) ? OwnKeyword::kRead : OwnKeyword::kFailed;
        },
        [](KavoBlockReader&) { return false; });
    // A block that stops without its end word counts as failed, even if every record in it was
    // read.
    return end == BlockEnd::kClosed;
}

// A count line and its records, each in the next slot past the list's count and the records of
// this block. A second count line of one kind would place its records over the first's.
bool K_Mesh::LoadRecords(QV_IoStream& stream, const char* keyword, bool selection, BlockCounts& read)
{
    static const char* const kKeywords[] = {"num_points", "num_curves", "num_shapes", "num_groups"};
    int32_t kind = 0;
    // An unknown keyword leaves kind at 4. The test below must check that before it looks into
    // seen, which has only 4 entries.
    while (kind < 4 && std::strcmp(keyword, kKeywords[kind]) != 0)
        ++kind;
    int32_t n = 0;
    if (kind == 4 || read.seen[kind] || !stream.ReadInt(n) || n < 0)
        return false;
    read.seen[kind] = true;
    // The counts do not rise while a block is read, so these offsets stay the same for all its
    // lists, and a point can refer to a curve that is listed later in the block.
    const int32_t curveOffset = fNumCurves;
    const int32_t pointOffset = fNumPoints;
    switch (kind) {
    case 0:
        return ReadRecords(fPoints, fNumPoints, n, read.points,
                           [&](K_Point& point) { return point.Load(stream, selection, curveOffset); }, this);
    case 1:
        return ReadRecords(fCurves, fNumCurves, n, read.curves,
                           [&](K_Curve& curve) { return curve.Load(stream, pointOffset); }, this);
    case 2:
        return ReadRecords(fShapes, fNumShapes, n, read.shapes,
                           [&](K_Shape& shape) { return shape.Load(stream, selection, curveOffset); }, this);
    default:
        return ReadRecords(fGroups, fNumGroups, n, read.groups,
                           [&](K_PointGroup& group) { return group.Load(stream, pointOffset); }, this);
    }
}

bool K_Mesh::MembershipsAgree(int32_t pointEnd, int32_t curveEnd) const
{
    // One mark per place on a curve, the places of curve c from start[c] on.
    std::vector<int64_t> start(static_cast<size_t>(curveEnd) + 1, 0);
    for (int32_t c = 0; c < curveEnd; ++c) {
        const K_Curve& curve = *fCurves[static_cast<size_t>(c)];
        for (int32_t id : curve.fPointIDs) {
            if (id < 0 || id >= pointEnd)
                return false;
        }
        // Running totals: curves of 3 and 4 points give starts 0, 3 and 7, so position 2 on curve
        // 1 is place 5 and the last entry is the number of places.
        start[static_cast<size_t>(c) + 1] = start[static_cast<size_t>(c)] + curve.NumPoints();
    }
    std::vector<bool> named(static_cast<size_t>(start.back()), false);
    int64_t memberships = 0;
    for (int32_t p = 0; p < pointEnd; ++p) {
        const K_Point& point = *fPoints[static_cast<size_t>(p)];
        for (int32_t m = 0; m < point.NumMemberships(); ++m) {
            const int32_t c = point.fCurveIDs[static_cast<size_t>(m)];
            const int32_t k = point.fCurvePositions[static_cast<size_t>(m)];
            // The ranges are tested first because the last condition uses c and k as indices. It
            // asks that the curve hold this very point at that position.
            if (c < 0 || c >= curveEnd || k < 0 || k >= fCurves[static_cast<size_t>(c)]->NumPoints() ||
                fCurves[static_cast<size_t>(c)]->fPointIDs[static_cast<size_t>(k)] != p)
                return false;
            const size_t place = static_cast<size_t>(start[static_cast<size_t>(c)] + k);
            if (named[place])
                return false;
            named[place] = true;
            ++memberships;
        }
    }
    // No place was marked twice, so equal totals mean that every place on every curve is named by
    // a membership.
    return memberships == start.back();
}

// Saving changes the mesh: broken records are deleted and the indices of those left can move, so
// indices held from before the call may no longer fit.
void K_Mesh::Save(QV_IoStream& stream)
{
    for (int32_t j = 0; j < fNumShapes; ++j)
        fShapes[static_cast<size_t>(j)]->ValidateEdges();
    CleanUp();
    stream.WriteString("[");
    stream.WriteNewline();
    WriteList(stream, "points ", fNumPoints, fPoints);
    WriteList(stream, "curves ", fNumCurves, fCurves);
    WriteList(stream, "shapes ", fNumShapes, fShapes);
    WriteList(stream, "groups ", fNumGroups, fGroups);
    stream.WriteNewline();
    stream.WriteString("]");
    stream.WriteNewline();
}

// Copies the channels' values at the frame into the fields that hold the current state,
// overwriting what was there. Each curvature has its channel at the same index.
void K_Mesh::SetFrame(int32_t frame)
{
    for (int32_t c = 0; c < fNumCurves; ++c) {
        K_Curve& curve = *fCurves[static_cast<size_t>(c)];
        for (size_t k = 0; k < curve.fCurvatures.size(); ++k)
            curve.fCurvatures[k] = curve.fCurvatureChannels[k]->GetValue(frame);
    }
    // Without a bone layer above, a point stands where its own channel puts it.
    for (int32_t p = 0; p < fNumPoints; ++p) {
        K_Point& point = *fPoints[static_cast<size_t>(p)];
        point.fPos = point.fAnimPos.GetValue(frame);
    }
    for (int32_t s = 0; s < fNumShapes; ++s) {
        K_Shape& shape = *fShapes[static_cast<size_t>(s)];
        shape.fFillColor = shape.fAnimFill.GetValue(frame);
        shape.fLineColor = shape.fAnimLine.GetValue(frame);
    }
}

// Takes the latest key among the points' positions, the curves' curvatures and the shapes. The
// search starts at 0, so an empty mesh gives 0.
int32_t K_Mesh::AnimDuration() const
{
    int32_t duration = 0;
    for (int32_t p = 0; p < fNumPoints; ++p)
        duration = std::max(duration, fPoints[static_cast<size_t>(p)]->fAnimPos.LastKeyFrame());
    for (int32_t c = 0; c < fNumCurves; ++c) {
        for (const std::unique_ptr<AnimVal>& channel : fCurves[static_cast<size_t>(c)]->fCurvatureChannels)
            duration = std::max(duration, channel->LastKeyFrame());
    }
    for (int32_t s = 0; s < fNumShapes; ++s)
        duration = std::max(duration, fShapes[static_cast<size_t>(s)]->AnimDuration());
    return duration;
}

} // namespace kavo_v4
