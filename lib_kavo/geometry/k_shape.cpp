// K_Shape: edges, queries, style operations, edge upkeep and the shape record.
#include "lib_kavo/geometry/k_shape.h"

#include <algorithm>
#include <unordered_set>

#include "framework/core/application/rangeerror.h"
#include "framework/core/values/qv_boundingbox.h"
#include "framework/core/streams/qv_iostream.h"
#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/styles/k_shapestyle.h"
#include "lib_kavo/kavorecordio.h"
#include "lib_kavo/kavoscriptobjects.h"

namespace {

constexpr int32_t kInitialEdgeCapacity = 8;
// A broken edge count must not allocate before the edges are really there.
constexpr int32_t kEdgesAllocatedAhead = 4096;

// The first document versions with each item of the record.
constexpr int32_t kFillAllowedVersion = 12;
// Versions 16 and 17 hold the effect scale, rotation and offset as plain values, and version 18 on
// holds them as channel blocks. Before 16 they are absent and defaults apply.
constexpr int32_t kEffectValuesVersion = 16;
constexpr int32_t kEffectBlocksVersion = 18;
constexpr int32_t kEdgeFlagsVersion = 19;
constexpr int32_t kHiddenVersion = 19;
constexpr int32_t kThicknessVersion = 20;

// Style copies go through a memory stream of the current version.
constexpr int32_t kCopyVersion = 32;
constexpr int32_t kCopyBufferSize = 128;

void KeyAtFrameOnly(AnimChannel& channel, int32_t frame)
{
    if (frame != 0)
        channel.DeleteKey(0);
}

// Null styles and null effects count as not position dependent, so callers can pass inherited
// styles that have not been resolved.
bool HasPositionDependentEffect(const K_Style* style)
{
    if (!style)
        return false;
    for (const K_ShapeStyle* effect : {style->fFillEffect1, style->fFillEffect2, style->fLineEffect}) {
        if (effect && effect->IsPositionDependent())
            return true;
    }
    return false;
}

// A resolved style is named by its own name, which may have changed since it was linked.
void SaveStyleName(QV_IoStream& stream, const K_Style* style, const QV_String& name)
{
    // With an unresolved style the remembered name is written back, so the link by name survives
    // loading and saving.
    stream.WriteIndent();
    stream.WriteQuoted(style ? style->fName.Buffer() : name.Buffer());
    stream.WriteNewline();
}

} // namespace

K_Shape::K_Shape(int32_t frame)
    : fSelected(false),
      fHidden(false),
      fHasFill(true),
      fHasOutline(false),
      fFillAllowed(true),
      fMyStyle(frame),
      fInheritedStyle(nullptr),
      fInheritedStyle2(nullptr),
      fMesh(nullptr)
{
    fMyStyle.fDefineFillCol = false;
    fMyStyle.fDefineLineWidth = false;
    fMyStyle.fDefineLineCol = false;
    fEffectScale.SetValue(frame, 1.0f);
    fEffectRotation.SetValue(frame, 0.0f);
    fEffectOffset.SetValue(frame, QV_Vector2(0.0f, 0.0f));
    f3DThickness.SetValue(frame, 0.125f);
    // The channels have different types, and the casts give the list one common pointer type.
    for (AnimChannel* channel : {static_cast<AnimChannel*>(&fEffectScale), static_cast<AnimChannel*>(&fEffectRotation),
                                 static_cast<AnimChannel*>(&fEffectOffset), static_cast<AnimChannel*>(&f3DThickness)})
        KeyAtFrameOnly(*channel, frame);
    GrowEdgeArrays(kInitialEdgeCapacity);
}

// The name is saved between quotes, so it must not contain any itself. Null gives an empty name.
void K_Shape::SetName(const char* name)
{
    fName.Set(name ? name : "");
    fName.RemoveChar('"');
}

// An index out of range leaves curve and segment unchanged, so callers should set them beforehand
// or check the index.
void K_Shape::GetEdge(int32_t i, int32_t& curve, int32_t& segment) const
{
    if (i < 0 || i >= GetNumEdges())
        return RangeError("K_Shape::GetEdge");
    curve = fEdgeCurveIDs[i];
    segment = fEdgeSegmentIDs[i];
}

void K_Shape::AppendEdge(int32_t curve, int32_t segment, uint8_t flags)
{
    // Growing by the present capacity doubles the room, for example from 8 to 16, and does so for
    // the three parallel arrays together.
    if (GetNumEdges() == EdgeCapacity())
        GrowEdgeArrays(EdgeCapacity());
    fEdgeCurveIDs.push_back(curve);
    fEdgeSegmentIDs.push_back(segment);
    fEdgeFlags.push_back(flags);
}

// The edges after i move down by one. AdjustEdgesForDelete relies on this when it stays at the
// same index after a deletion.
void K_Shape::DeleteEdge(int32_t i)
{
    if (i < 0 || i >= GetNumEdges())
        return RangeError("K_Shape:DeleteEdge");
    fEdgeCurveIDs.erase(fEdgeCurveIDs.begin() + i);
    fEdgeSegmentIDs.erase(fEdgeSegmentIDs.begin() + i);
    fEdgeFlags.erase(fEdgeFlags.begin() + i);
}

// Changes the first match, which keeps its flags and its place in the edge order. Without a match
// nothing happens.
void K_Shape::ReplaceEdge(int32_t curve, int32_t segment, int32_t newCurve, int32_t newSegment)
{
    for (int32_t i = 0; i < GetNumEdges(); ++i) {
        if (fEdgeCurveIDs[i] == curve && fEdgeSegmentIDs[i] == segment) {
            fEdgeCurveIDs[i] = newCurve;
            fEdgeSegmentIDs[i] = newSegment;
            return;
        }
    }
}

bool K_Shape::ContainsEdge(int32_t curve, int32_t segment) const
{
    for (int32_t i = 0; i < GetNumEdges(); ++i) {
        if (fEdgeCurveIDs[i] == curve && fEdgeSegmentIDs[i] == segment)
            return true;
    }
    return false;
}

// Returns null for an index outside the mesh, so the loops over edges can skip broken ones without
// an index check of their own.
K_Curve* K_Shape::MeshCurve(int32_t curve) const
{
    if (!fMesh || curve < 0 || curve >= fMesh->GetNumCurves())
        return nullptr;
    return fMesh->GetCurve(curve);
}

K_Point* K_Shape::CurvePoint(const K_Curve* curve, int32_t position)
{
    return curve ? curve->PointAt(position) : nullptr;
}

// Goes through the point's own memberships instead of the curve's points, so the result depends on
// the membership arrays being up to date.
bool K_Shape::ContainsPoint(int32_t pointIndex) const
{
    if (!fMesh)
        return false;
    const K_Point* point = fMesh->GetPoint(pointIndex);
    if (!point)
        return false;
    for (int32_t i = 0; i < GetNumEdges(); ++i) {
        const K_Curve* curve = MeshCurve(fEdgeCurveIDs[i]);
        if (!curve)
            continue;
        int32_t segment = fEdgeSegmentIDs[i];
        for (int32_t m = 0; m < point->GetNumCurves(); ++m) {
            if (point->fCurveIDs[m] != fEdgeCurveIDs[i])
                continue;
            int32_t position = point->fCurvePositions[m];
            // A point touches the segment that starts at it and the one before. On a closed curve
            // of 4 points, position 0 touches segments 0 and 3, the latter being the closing
            // segment.
            int32_t before = position == 0 ? curve->GetNumPoints() - 1 : position - 1;
            if (segment == position || segment == before)
                return true;
        }
    }
    return false;
}

// An edge whose end points cannot be found makes the answer false. A shape with a mesh but no
// edges gives true, because no edge fails the test.
bool K_Shape::AllPointsSelected() const
{
    if (!fMesh)
        return false;
    for (int32_t i = 0; i < GetNumEdges(); ++i) {
        const K_Curve* curve = MeshCurve(fEdgeCurveIDs[i]);
        const K_Point* start = CurvePoint(curve, fEdgeSegmentIDs[i]);
        const K_Point* end = CurvePoint(curve, fEdgeSegmentIDs[i] + 1);
        if (!start || !end || !start->fSelected || !end->fSelected)
            return false;
    }
    return true;
}

// A channel left out here would go on giving the value of the earlier frame, so a new animated
// property of the shape has to be added to this list.
void K_Shape::SetFrame(int32_t frame)
{
    fMyStyle.fFillCol.SetCurFrame(frame);
    fMyStyle.fLineCol.SetCurFrame(frame);
    fEffectScale.SetCurFrame(frame);
    fEffectRotation.SetCurFrame(frame);
    fEffectOffset.SetCurFrame(frame);
    f3DThickness.SetCurFrame(frame);
}

// Edges that name no segment of the mesh add nothing.
void K_Shape::Bounds(QV_Vector2& min, QV_Vector2& max, const int32_t* frame) const
{
    QV_BoundingBox box;
    for (int32_t i = 0; i < GetNumEdges(); ++i) {
        const K_Curve* curve = MeshCurve(fEdgeCurveIDs[i]);
        int32_t segment = fEdgeSegmentIDs[i];
        // The segment is checked before the control points are computed, because a shape that has
        // just been read may still hold broken edges.
        if (!curve || segment < 0 || segment >= curve->GetNumPoints())
            continue;
        QV_Vector2 points[4];
        // A null frame means the current positions. The box takes in the control points, so it can
        // be larger than the drawn outline.
        if (frame)
            curve->CalcControlPointsAtFrame(segment, points, *frame, false);
        else
            curve->CalcControlPoints(segment, points, false);
        for (const QV_Vector2& point : points)
            box.Include(point);
    }
    min = QV_Vector2(box.fMin.x, box.fMin.y);
    max = QV_Vector2(box.fMax.x, box.fMax.y);
}

void K_Shape::ShapeBounds(QV_Vector2& min, QV_Vector2& max) const { Bounds(min, max, nullptr); }

void K_Shape::ShapeBounds(QV_Vector2& min, QV_Vector2& max, int32_t frame) const { Bounds(min, max, &frame); }

// Measured at frame 0, so the center, and with it the anchor of both effect handles, does not
// wander as the points are animated.
QV_Vector2 K_Shape::ShapeCenter() const
{
    QV_Vector2 min, max;
    ShapeBounds(min, max, 0);
    return (min + max) * 0.5f;
}

QV_Vector2 K_Shape::EffectHandle1() const { return ShapeCenter() + fEffectOffset.Value(); }

QV_Vector2 K_Shape::EffectHandle2() const
{
    QV_Vector2 min, max;
    ShapeBounds(min, max, 0);
    // The handle starts straight above the center, at half the longer side times the scale. Bounds
    // from (0, 0) to (4, 2) with scale 1 and neither rotation nor offset give (0, 2), and so a
    // handle at (2, 3). It is rotated before the center is added, so that it turns about the
    // center.
    QV_Vector2 handle(0.0f, fEffectScale.Value() * std::max(max.x - min.x, max.y - min.y) * 0.5f);
    handle.Rotate(fEffectRotation.Value());
    return handle + (min + max) * 0.5f + fEffectOffset.Value();
}

// Carries the style over by saving it to memory and loading it back, which keeps this in step with
// the style's own record. noFill and noLine limit that record; the thickness and the inherited
// styles are copied in either case.
void K_Shape::CopyStyleProperties(K_Shape* other, bool noFill, bool noLine)
{
    if (!other || other == this)
        return;
    // Loading the style overwrites the line width, so the old one is taken first for the ratio
    // used at the end.
    float oldWidth = fMyStyle.fLineWidth;
    QV_MemStream style;
    style.Open(kCopyBufferSize);
    style.SetVersion(kCopyVersion);
    other->fMyStyle.Save(style, noFill, noLine);
    style.Rewind();
    // The flags must be the same as in the Save above, since they decide what the record holds.
    fMyStyle.Load(style, noFill, noLine);
    QV_MemStream thickness;
    thickness.Open(kCopyBufferSize);
    thickness.SetVersion(kCopyVersion);
    other->f3DThickness.Save(thickness, true);
    thickness.Rewind();
    f3DThickness.Load(thickness, true);
    // Names and pointers are copied in pairs: Save prefers the name of the resolved style, and a
    // mismatch would change which name gets written.
    fInheritedStyleName = other->fInheritedStyleName;
    fInheritedStyle = other->fInheritedStyle;
    fInheritedStyleName2 = other->fInheritedStyleName2;
    fInheritedStyle2 = other->fInheritedStyle2;
    // Keeps the points' own widths in proportion to the line: going from 2 to 4 doubles them.
    ScalePointWidths(fMyStyle.fLineWidth, oldWidth);
}

// The names must go along with the pointers, because Save writes the remembered name when the
// pointer is null and the link would come back on loading. The styles themselves are not deleted;
// the shape merely refers to them.
void K_Shape::RemoveStyles()
{
    fInheritedStyleName.Set("");
    fInheritedStyle = nullptr;
    fInheritedStyleName2.Set("");
    fInheritedStyle2 = nullptr;
}

// Strips the inherited styles, brush and effects, while the shape's own colors and line width stay
// as they are.
void K_Shape::MakePlain()
{
    RemoveStyles();
    fMyStyle.fBrushName.Set("");
    // The images go with the brush: a style still holding them counts as bound and would
    // never bind to a brush named later.
    fMyStyle.UnbindBrush();
    delete fMyStyle.fFillEffect1;
    delete fMyStyle.fFillEffect2;
    delete fMyStyle.fLineEffect;
    // The pointers are cleared because HasPositionDependentStyles calls into any effect that is
    // not null.
    fMyStyle.fFillEffect1 = nullptr;
    fMyStyle.fFillEffect2 = nullptr;
    fMyStyle.fLineEffect = nullptr;
}

bool K_Shape::HasPositionDependentStyles() const
{
    return HasPositionDependentEffect(&fMyStyle) || HasPositionDependentEffect(fInheritedStyle)
        || HasPositionDependentEffect(fInheritedStyle2);
}

// An old width of 0 gives no ratio: the widths stay rather than becoming infinite.
void K_Shape::ScalePointWidths(float newWidth, float oldWidth)
{
    if (!fMesh || oldWidth == 0.0f)
        return;
    float ratio = newWidth / oldWidth;
    // Neighbouring edges share a point. Without this set, a ratio of 1.5 would be applied twice to
    // such a point and turn a width of 4 into 9 instead of 6.
    std::unordered_set<const K_Point*> visited;
    for (int32_t i = 0; i < GetNumEdges(); ++i) {
        const K_Curve* curve = MeshCurve(fEdgeCurveIDs[i]);
        for (int32_t end = 0; end < 2; ++end) {
            K_Point* point = CurvePoint(curve, fEdgeSegmentIDs[i] + end);
            if (!point || !visited.insert(point).second)
                continue;
            AnimVal& width = point->fWidth;
            // Values are written back at frames that already have keys, so the key count does not
            // change during the loop.
            for (int32_t key = 0; key < width.CountKeys(); ++key) {
                int32_t frame = width.GetKeyWhen(key);
                float value = width.GetValue(frame, -1.0f);
                // A negative width stands for the shape's line width and must not be scaled; 0
                // stays 0.
                if (value > 0.0f)
                    width.SetValue(frame, value * ratio);
            }
        }
    }
}

// n is added to the capacity, not to the number of edges: a capacity of 8 and n = 8 reserve 16.
// Values below 1 are ignored, which LoadEdges relies on.
void K_Shape::GrowEdgeArrays(int32_t n)
{
    if (n < 1)
        return;
    int32_t capacity = EdgeCapacity() + n;
    fEdgeCurveIDs.reserve(capacity);
    fEdgeSegmentIDs.reserve(capacity);
    fEdgeFlags.reserve(capacity);
}

// The kept edges close up in one pass: a read shape may hold a long run of broken edges, and
// deleting them one at a time would shift the arrays once for each.
void K_Shape::RemoveInvalidEdges()
{
    int32_t kept = 0;
    for (int32_t i = 0; i < GetNumEdges(); ++i) {
        const K_Curve* curve = MeshCurve(fEdgeCurveIDs[i]);
        int32_t segment = fEdgeSegmentIDs[i];
        if (!curve || segment < 0 || segment >= curve->GetNumPoints())
            continue;
        // kept never runs ahead of i, so no unread edge is overwritten. If edge 1 of 4 is broken,
        // edge 2 moves to slot 1 and edge 3 to slot 2, and the arrays shrink to 3.
        fEdgeCurveIDs[kept] = fEdgeCurveIDs[i];
        fEdgeSegmentIDs[kept] = segment;
        fEdgeFlags[kept] = fEdgeFlags[i];
        kept++;
    }
    fEdgeCurveIDs.resize(kept);
    fEdgeSegmentIDs.resize(kept);
    fEdgeFlags.resize(kept);
}

// The edge whose segment the new point splits keeps its first half and the second half is
// appended. On a closed curve a point inserted at position 0 splits the closing segment, whose
// first half then becomes the new closing segment.
void K_Shape::AdjustEdgesForInsert(int32_t curveIndex, int32_t position)
{
    if (!fMesh)
        return;
    const K_Curve* curve = fMesh->GetCurve(curveIndex);
    if (!curve)
        return;
    // The closing segment's number is compared with the edges' old segment numbers, so this has to
    // run while the curve still has its old points. Inserting at position 0 of a closed curve with
    // 4 points turns segment 3 into 4, and the new segment 0 is appended.
    int32_t closingSegment = curve->GetNumSegments() - 1;
    bool splitsClosing = curve->fClosed && position == 0;
    bool split = false;
    uint8_t flags = 0;
    for (int32_t i = 0; i < GetNumEdges(); ++i) {
        if (fEdgeCurveIDs[i] != curveIndex)
            continue;
        int32_t segment = fEdgeSegmentIDs[i];
        bool isClosing = splitsClosing && segment == closingSegment;
        // Inserting at position 2 leaves segment 1 as the first half, moves segment 2 to 3 and
        // appends a new segment 2. At position 0 of an open curve nothing is split; the segments
        // just move up by one.
        if (segment + 1 == position || isClosing) {
            split = true;
            // The second half takes over just the loose flag; other flags stay with the first
            // half.
            flags |= fEdgeFlags[i] & EDGE_LOOSE;
            if (isClosing)
                fEdgeSegmentIDs[i] = segment + 1;
        } else if (segment >= position) {
            fEdgeSegmentIDs[i] = segment + 1;
        }
    }
    // Appended after the loop, which would otherwise visit the new edge and move it on to position
    // + 1.
    if (split)
        AppendEdge(curveIndex, position, flags);
}

// The two segments at the point merge into the earlier one; the last segment of an open
// curve goes with its last point.
void K_Shape::AdjustEdgesForDelete(int32_t position, int32_t curveIndex)
{
    if (!fMesh)
        return;
    const K_Curve* curve = fMesh->GetCurve(curveIndex);
    if (!curve)
        return;
    // The point count is compared with the position of the point being deleted, so this must run
    // before the curve loses the point.
    bool lastOfOpen = !curve->fClosed && curve->GetNumPoints() == position + 1;
    for (int32_t i = 0; i < GetNumEdges();) {
        int32_t segment = fEdgeSegmentIDs[i];
        // On an open curve of 5 points, deleting position 2 drops segment 2 and turns segment 3
        // into 2, while segment 1 now reaches the following point. Deleting position 4 drops
        // segment 3, which would have no end left.
        if (fEdgeCurveIDs[i] == curveIndex && (segment == position || (lastOfOpen && segment == position - 1))) {
            DeleteEdge(i);
            // The next edge has moved into slot i, so the index must not advance.
            continue;
        }
        if (fEdgeCurveIDs[i] == curveIndex && segment >= position)
            fEdgeSegmentIDs[i] = segment - 1;
        ++i;
    }
}

// The reads mirror Save item by item. A false return leaves the shape partly overwritten.
bool K_Shape::Load(QV_IoStream& stream, int32_t curveBase)
{
    if (!stream.ReadString(fName) || !stream.ReadBool(fSelected))
        return false;
    int32_t version = stream.Version();
    fHidden = false;
    // The hidden state travels through streams other than files, such as memory copies. A shape
    // read from a file always starts visible.
    if (version >= kHiddenVersion && !stream.IsFileStream() && !stream.ReadBool(fHidden))
        return false;
    if (!stream.ReadBool(fHasFill) || !stream.ReadBool(fHasOutline))
        return false;
    fFillAllowed = true;
    if (version >= kFillAllowedVersion && !stream.ReadBool(fFillAllowed))
        return false;
    if (!LoadEffectChannels(stream))
        return false;
    if (version < kThicknessVersion) {
        // Documents without a thickness get the same 0.125 that a new shape starts with.
        f3DThickness.Clear(0);
        f3DThickness.SetValue(0, 0.125f);
    } else if (!f3DThickness.Load(stream, true)) {
        return false;
    }
    if (!LoadEdges(stream, curveBase))
        return false;
    // The inherited styles come back as names; their pointers are not resolved here.
    return fMyStyle.Load(stream, false, false) && stream.ReadString(fInheritedStyleName)
        && stream.ReadString(fInheritedStyleName2);
}

bool K_Shape::LoadEffectChannels(QV_IoStream& stream)
{
    int32_t version = stream.Version();
    if (version >= kEffectBlocksVersion)
        return fEffectScale.Load(stream, true) && fEffectRotation.Load(stream, true)
            && fEffectOffset.Load(stream, true);
    float scale = 1.0f;
    float rotation = 0.0f;
    QV_Vector2 offset(0.0f, 0.0f);
    // Before version 16 nothing is read and the defaults of scale 1, rotation 0 and no offset are
    // keyed at frame 0 below.
    if (version >= kEffectValuesVersion
        && (!stream.ReadFloat(scale) || !stream.ReadFloat(rotation) || !stream.ReadVector2(offset)))
        return false;
    fEffectScale.Clear(0);
    fEffectScale.SetValue(0, scale);
    fEffectRotation.Clear(0);
    fEffectRotation.SetValue(0, rotation);
    fEffectOffset.Clear(0);
    fEffectOffset.SetValue(0, offset);
    return true;
}

bool K_Shape::LoadEdges(QV_IoStream& stream, int32_t curveBase)
{
    int32_t count;
    if (!KavoRecordIO::ReadCount(stream, count))
        return false;
    fEdgeCurveIDs.clear();
    fEdgeSegmentIDs.clear();
    fEdgeFlags.clear();
    // Aims at room for twice the edges, within the limit on early allocation. With a capacity of
    // 8, a count of 100 asks for 192 more and reaches 200; a count of 3 gives -2, which
    // GrowEdgeArrays ignores.
    GrowEdgeArrays(2 * std::min(count, kEdgesAllocatedAhead) - EdgeCapacity());
    for (int32_t i = 0; i < count; ++i) {
        int32_t curveIndex, segment;
        // Documents from before the edge flags start with none set.
        int32_t flags = 0;
        if (!stream.ReadInt(curveIndex) || !stream.ReadInt(segment))
            return false;
        if (stream.Version() >= kEdgeFlagsVersion && !stream.ReadInt(flags))
            return false;
        // The mesh rejects edges that name no curve after the block.
        curveIndex = KavoRecordIO::ShiftedIndex(curveIndex, curveBase);
        // Deriving the loose flag needs the curves and points to be in the mesh already. Without
        // them the edge is still added, with just the flags read from the stream.
        const K_Curve* curve = MeshCurve(curveIndex);
        if (curve && segment >= 0 && segment < curve->GetNumPoints()) {
            const K_Point* start = CurvePoint(curve, segment);
            const K_Point* end = CurvePoint(curve, segment + 1);
            // One loose end point is enough to make the edge loose, whatever flags were stored.
            if ((start && start->fLoose) || (end && end->fLoose))
                flags |= EDGE_LOOSE;
        }
        AppendEdge(curveIndex, segment, static_cast<uint8_t>(flags));
    }
    return true;
}

// Writes the current form of each item, so the order and conditions here have to match the newest
// branches in Load.
void K_Shape::Save(QV_IoStream& stream)
{
    stream.WriteIndent();
    stream.WriteQuoted(fName.Buffer());
    stream.WriteSpace();
    KavoRecordIO::WriteFlag(stream, fSelected);
    stream.WriteSpace();
    // The same stream test as in Load; if the two differed, the flags that follow would be read
    // one place off.
    if (!stream.IsFileStream()) {
        KavoRecordIO::WriteFlag(stream, fHidden);
        stream.WriteSpace();
    }
    for (bool flag : {fHasFill, fHasOutline, fFillAllowed}) {
        KavoRecordIO::WriteFlag(stream, flag);
        stream.WriteSpace();
    }
    stream.WriteNewline();
    fEffectScale.Save(stream, true);
    fEffectRotation.Save(stream, true);
    fEffectOffset.Save(stream, true);
    f3DThickness.Save(stream, true);
    // Indents the edges, the style and the inherited names, and is undone at the end so that the
    // next record starts at the caller's level.
    stream.IncreaseIndent();
    stream.WriteIndent();
    stream.WriteInt(GetNumEdges());
    stream.WriteNewline();
    for (int32_t i = 0; i < GetNumEdges(); ++i) {
        stream.WriteIndent();
        stream.WriteString("\t");
        stream.WriteInt(fEdgeCurveIDs[i]);
        stream.WriteSpace();
        stream.WriteInt(fEdgeSegmentIDs[i]);
        stream.WriteSpace();
        // The flags come last in each edge, where LoadEdges reads them for versions that have
        // them.
        stream.WriteInt(fEdgeFlags[i]);
        stream.WriteNewline();
    }
    fMyStyle.Save(stream, false, false);
    SaveStyleName(stream, fInheritedStyle, fInheritedStyleName);
    SaveStyleName(stream, fInheritedStyle2, fInheritedStyleName2);
    stream.WriteNewline();
    stream.DecreaseIndent();
}

// The inherited styles are not deleted here, since other shapes may point at the same ones after
// CopyStyleProperties.
K_Shape::~K_Shape()
{
    KavoObjectDestroyed(this, "K_Shape");
}
