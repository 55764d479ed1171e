// kavo_v4 mesh records: their older text and the current record text they become.
#include "legacy/mesh/k_meshrecords.h"

#include <algorithm>

#include "framework/core/streams/qv_iostream.h"
#include "legacy/legacyname.h"
#include "legacy/mesh/k_mesh.h"
#include "lib_kavo/kavorecordio.h"

namespace kavo_v4 {

namespace {

// Line widths at or below this draw no outline.
constexpr float kNoOutline = 0.000001f;
constexpr float kTwoPi = 6.2831855f;

void Tabs(QV_IoStream& stream, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        stream.WriteString("\t");
}

void WriteValueLine(QV_IoStream& stream, int32_t value)
{
    Tabs(stream, 2);
    stream.WriteInt(value);
    stream.WriteNewline();
}

void WritePair(QV_IoStream& stream, int32_t first, int32_t second)
{
    Tabs(stream, 2);
    stream.WriteInt(first);
    stream.WriteSpace();
    stream.WriteInt(second);
    stream.WriteNewline();
}

// Pairs of indices, the first moved behind offset: false at a value that cannot be read or a
// negative index.
bool ReadPairs(QV_IoStream& stream, int32_t offset, std::vector<int32_t>& first, std::vector<int32_t>& second,
               bool negativeFirstFails)
{
    int32_t count = 0;
    if (!KavoRecordIO::ReadCount(stream, count, 4))
        return false;
    // Both lists are emptied once the count has been read. A failure further down leaves the pairs
    // read so far, equal in number because both pushes come after the checks, so a failed record
    // holds part of its data.
    first.clear();
    second.clear();
    for (int32_t i = 0; i < count; ++i) {
        int32_t index = 0;
        int32_t place = 0;
        if (!stream.ReadInt(index) || !stream.ReadInt(place))
            return false;
        // Moves the first value alone: with 5 curves already in the mesh, a stored curve 2 becomes
        // 7. The place counts within its own curve and needs no shift.
        const int32_t shifted = KavoRecordIO::ShiftedIndex(index, offset);
        if (negativeFirstFails && (shifted < 0 || place < 0))
            return false;
        first.push_back(shifted);
        second.push_back(place);
    }
    return true;
}

} // namespace

K_Point::K_Point(K_Mesh* mesh)
    : fFlags(0), fPos(0.0f, 0.0f), fWidth(-1.0f), fBoneIndex(-1), fMesh(mesh)
{
}

// Reads the fields in the order of the older text. The caller must say whether a selection flag is
// there, since the record itself does not show it.
bool K_Point::Load(QV_IoStream& stream, bool withSelection, int32_t curveOffset)
{
    if (!fAnimPos.Load(stream))
        return false;
    // The plain position is the channel's value at frame 0. Save writes the channel, so a change
    // to fPos alone does not reach the text.
    fPos = fAnimPos.GetValue(0);
    if (!stream.ReadFloat(fWidth) || !stream.ReadInt(fBoneIndex))
        return false;
    if (withSelection) {
        bool selected = false;
        if (!stream.ReadBool(selected))
            return false;
        // Bit 0 alone changes: flags of 6 become 7 when selected, and 7 becomes 6 when not. The
        // operators work in int, hence the cast back.
        fFlags = static_cast<uint8_t>(selected ? (fFlags | 1) : (fFlags & ~1));
    }
    return ReadPairs(stream, curveOffset, fCurveIDs, fCurvePositions, true);
}

void K_Point::Save(QV_IoStream& stream)
{
    Tabs(stream, 1);
    fAnimPos.Save(stream);
    Tabs(stream, 2);
    stream.WriteFloat(fWidth);
    stream.WriteNewline();
    WriteValueLine(stream, fBoneIndex);
    Tabs(stream, 2);
    KavoRecordIO::WriteFlag(stream, Selected());
    stream.WriteNewline();
    WriteValueLine(stream, NumMemberships());
    for (int32_t i = 0; i < NumMemberships(); ++i)
        WritePair(stream, fCurveIDs[static_cast<size_t>(i)], fCurvePositions[static_cast<size_t>(i)]);
}

K_Curve::K_Curve(K_Mesh* mesh) : fClosed(false), fMesh(mesh) {}

bool K_Curve::Load(QV_IoStream& stream, int32_t pointOffset)
{
    int32_t count = 0;
    if (!KavoRecordIO::ReadCount(stream, count, 4) || !stream.ReadBool(fClosed))
        return false;
    fPointIDs.clear();
    fCurvatures.clear();
    fCurvatureChannels.clear();
    for (int32_t i = 0; i < count; ++i) {
        int32_t index = 0;
        if (!stream.ReadInt(index))
            return false;
        const int32_t shifted = KavoRecordIO::ShiftedIndex(index, pointOffset);
        // Refused instead of skipped: leaving out one entry would move the later points down a
        // place, and the memberships of points and the segments of shape edges refer to those
        // places by number.
        if (shifted < 0)
            return false;
        auto channel = std::make_unique<AnimVal>();
        if (!channel->Load(stream))
            return false;
        // Index, value and channel are added together after both reads succeed, so the three lists
        // keep one length and position i means the same point in all of them.
        fPointIDs.push_back(shifted);
        fCurvatures.push_back(channel->GetValue(0));
        fCurvatureChannels.push_back(std::move(channel));
    }
    return true;
}

void K_Curve::Save(QV_IoStream& stream)
{
    Tabs(stream, 1);
    stream.WriteInt(NumPoints());
    stream.WriteSpace();
    KavoRecordIO::WriteFlag(stream, fClosed);
    stream.WriteNewline();
    for (int32_t i = 0; i < NumPoints(); ++i) {
        Tabs(stream, 2);
        stream.WriteInt(fPointIDs[static_cast<size_t>(i)]);
        stream.WriteString(" true ");
        // Takes the channel and not fCurvatures, which holds its frame 0 value alone; keys at
        // later frames would otherwise be lost.
        fCurvatureChannels[static_cast<size_t>(i)]->Save(stream);
    }
}

// Erases the same position from the three parallel lists; a position out of range changes nothing.
// Memberships held by points and edges held by shapes are not touched here:
// K_Shape::RemovePointEdges, given the same curve and position, brings a shape's edges into line.
void K_Curve::RemovePoint(int32_t position)
{
    if (position < 0 || position >= NumPoints())
        return;
    fPointIDs.erase(fPointIDs.begin() + position);
    fCurvatures.erase(fCurvatures.begin() + position);
    fCurvatureChannels.erase(fCurvatureChannels.begin() + position);
    if (NumPoints() < 3)
        fClosed = false;
}

K_Shape::K_Shape(K_Mesh* mesh) : fSelected(false), fHasFill(true), fLineWidth(0.0f), fMesh(mesh)
{
    fFillColor = rgb_color{255, 255, 255, 255};
    // Frame 0 of the channel is set along with the plain colour because Save writes the channels:
    // a shape that was not loaded still goes out with these defaults.
    fAnimFill.SetValue(0, fFillColor);
    fLineColor = rgb_color{0, 0, 0, 255};
    fAnimLine.SetValue(0, fLineColor);
}

bool K_Shape::Load(QV_IoStream& stream, bool withSelection, int32_t curveOffset)
{
    int32_t edges = 0;
    // The edge count is held until the end of the record. Nothing is reserved from it, so a count
    // too large for the text fails at the first missing pair and not through a huge allocation.
    if (!ReadLegacyName(stream, fName) || !stream.ReadInt(edges) || edges < 0)
        return false;
    if (withSelection && !stream.ReadBool(fSelected))
        return false;
    if (!stream.ReadBool(fHasFill) || !fAnimFill.Load(stream))
        return false;
    fFillColor = fAnimFill.GetValue(0);
    if (!stream.ReadFloat(fLineWidth) || !fAnimLine.Load(stream))
        return false;
    fLineColor = fAnimLine.GetValue(0);
    for (std::unique_ptr<K_ShapeStyle>& style : fStyles) {
        int32_t type = 0;
        if (!stream.ReadInt(type))
            return false;
        style.reset();
        if (type < 0)
            continue;
        style.reset(K_ShapeStyle::CreateStyleOfType(type));
        // A type for which no style comes back fails the whole shape: without knowing its fields
        // the reader could not find where the next slot begins.
        if (!style || !style->Load(stream))
            return false;
    }
    // The edge count stood before the fields, so it is checked against the text only now.
    fEdgeCurves.clear();
    fEdgeSegments.clear();
    for (int32_t i = 0; i < edges; ++i) {
        int32_t curve = 0;
        int32_t segment = 0;
        if (!stream.ReadInt(curve) || !stream.ReadInt(segment))
            return false;
        fEdgeCurves.push_back(KavoRecordIO::ShiftedIndex(curve, curveOffset));
        fEdgeSegments.push_back(segment);
    }
    return true;
}

bool K_Shape::HasOutline() const
{
    // A strict comparison: 0, a negative width and NaN all count as no outline.
    return fLineWidth > kNoOutline;
}

void K_Shape::Save(QV_IoStream& stream)
{
    Tabs(stream, 1);
    stream.WriteQuoted(fName.Buffer());
    stream.WriteNewline();
    Tabs(stream, 1);
    KavoRecordIO::WriteFlag(stream, fSelected);
    stream.WriteSpace();
    stream.WriteNewline();
    Tabs(stream, 1);
    KavoRecordIO::WriteFlag(stream, fHasFill);
    Tabs(stream, 1);
    // The older record stores no outline flag, so it is derived from the line width: a width of 0
    // gives false.
    KavoRecordIO::WriteFlag(stream, HasOutline());
    stream.WriteNewline();
    stream.WriteInt(NumEdges());
    stream.WriteNewline();
    for (int32_t e = 0; e < NumEdges(); ++e)
        WritePair(stream, fEdgeCurves[static_cast<size_t>(e)], fEdgeSegments[static_cast<size_t>(e)]);
    stream.WriteNewline();
    SaveStyleRecord(stream);
}

// The older shape has no style record of its own: the current one is filled with the shape's
// colours and width and the fixed brush settings, then the effects.
void K_Shape::SaveStyleRecord(QV_IoStream& stream)
{
    stream.WriteQuoted("");
    stream.WriteNewline();
    stream.WriteString("false ");
    fAnimFill.Save(stream);
    stream.WriteString("false ");
    stream.WriteFloat(fLineWidth);
    stream.WriteNewline();
    stream.WriteString("false ");
    fAnimLine.Save(stream);
    stream.WriteQuoted("");
    stream.WriteNewline();
    stream.WriteString("false");
    stream.WriteNewline();
    stream.WriteFloat(kTwoPi);
    stream.WriteNewline();
    stream.WriteFloat(0.25f);
    stream.WriteNewline();
    stream.WriteString("true");
    stream.WriteNewline();
    SaveEffects(stream);
}

// Each present effect as its type and its fields, an absent one as -1; then the two inherited
// style names, empty.
void K_Shape::SaveEffects(QV_IoStream& stream)
{
    Tabs(stream, 1);
    for (int32_t i = 0; i < 3; ++i) {
        if (fStyles[i]) {
            stream.WriteInt(fStyles[i]->TypeId());
            stream.WriteNewline();
            Tabs(stream, 2);
            fStyles[i]->Save(stream);
        } else {
            stream.WriteInt(-1);
        }
        stream.WriteNewline();
        if (i < 2)
            Tabs(stream, 1);
    }
    stream.WriteNewline();
    stream.WriteQuoted("");
    stream.WriteNewline();
    stream.WriteQuoted("");
    stream.WriteNewline();
}

void K_Shape::ValidateEdges()
{
    // Packs the surviving edges to the front in their old order. kept does not run ahead of e, so
    // no edge is overwritten before it has been read.
    size_t kept = 0;
    for (size_t e = 0; e < fEdgeCurves.size(); ++e) {
        const int32_t curve = fEdgeCurves[e];
        const int32_t segment = fEdgeSegments[e];
        // The curve index must be proved in range before it is used on fCurves, so the order of
        // these tests matters. On a curve of 4 points, segments 0 to 3 pass, closed or not.
        if (curve < 0 || curve >= fMesh->fNumCurves || segment < 0 ||
            segment >= fMesh->fCurves[static_cast<size_t>(curve)]->NumPoints())
            continue;
        fEdgeCurves[kept] = curve;
        fEdgeSegments[kept] = segment;
        ++kept;
    }
    fEdgeCurves.resize(kept);
    fEdgeSegments.resize(kept);
}

// Takes the position given to K_Curve::RemovePoint; it looks at no curve, so either call may come
// first. With position 2, edges on segments 1, 2, 3 and 4 of that curve become 1, 2 and 3; edges
// on other curves keep their numbers.
void K_Shape::RemovePointEdges(int32_t curve, int32_t position)
{
    size_t kept = 0;
    for (size_t e = 0; e < fEdgeCurves.size(); ++e) {
        int32_t segment = fEdgeSegments[e];
        if (fEdgeCurves[e] == curve) {
            if (segment == position)
                continue;
            if (segment > position)
                --segment;
        }
        fEdgeCurves[kept] = fEdgeCurves[e];
        fEdgeSegments[kept] = segment;
        ++kept;
    }
    fEdgeCurves.resize(kept);
    fEdgeSegments.resize(kept);
}

bool K_Shape::UsesCurve(int32_t curve) const
{
    return std::find(fEdgeCurves.begin(), fEdgeCurves.end(), curve) != fEdgeCurves.end();
}

// The latest frame reported by the two colour channels and the effects present, at least 0: a fill
// ending at 24, a line at 40 and an effect at 30 give 40.
int32_t K_Shape::AnimDuration() const
{
    int32_t duration = std::max(fAnimFill.LastKeyFrame(), 0);
    if (duration < 1)
        duration = 0;
    duration = std::max(duration, fAnimLine.LastKeyFrame());
    for (const std::unique_ptr<K_ShapeStyle>& style : fStyles) {
        if (style)
            duration = std::max(duration, style->AnimDuration());
    }
    return duration;
}

bool K_PointGroup::Load(QV_IoStream& stream, int32_t pointOffset)
{
    int32_t count = 0;
    if (!ReadLegacyName(stream, fName) || !KavoRecordIO::ReadCount(stream, count))
        return false;
    fPointIDs.clear();
    for (int32_t i = 0; i < count; ++i) {
        int32_t index = 0;
        if (!stream.ReadInt(index))
            return false;
        fPointIDs.push_back(KavoRecordIO::ShiftedIndex(index, pointOffset));
    }
    return true;
}

void K_PointGroup::Save(QV_IoStream& stream)
{
    // The whole group takes one line, count first: points 4, 5 and 9 follow the name as 3 4 5 9.
    Tabs(stream, 1);
    stream.WriteQuoted(fName.Buffer());
    stream.WriteSpace();
    stream.WriteInt(static_cast<int32_t>(fPointIDs.size()));
    stream.WriteSpace();
    for (int32_t id : fPointIDs) {
        stream.WriteInt(id);
        stream.WriteSpace();
    }
    stream.WriteNewline();
}

} // namespace kavo_v4
