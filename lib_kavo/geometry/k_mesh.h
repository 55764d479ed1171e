// K_Mesh: the vector drawing of one vector layer: points, curves, shapes and point groups that refer
// to one another by index.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/forward.h"
#include "framework/core/values/qv_vector2.h"
#include "lib_kavo/forward.h"

// Elements refer to each other only by their index in these arrays: curves hold point indices,
// points hold curve indices and positions, shapes hold curve and segment indices, groups hold
// point indices. Every deletion renumbers the references; a block read into a mesh that already
// holds elements refers to its own elements. Array slots from the count up to the capacity are
// empty, except that a failed read leaves what it read beyond the counts.
//
// While fAutoCleanup is set, RemoveInvalidElements keeps every point on a curve, every curve at
// two points or more, every shape with an edge (a filled one with two) and every group non-empty
// and naming existing points. The editing operations end with it.
//
// The implementation is spread over k_mesh.cpp (storage and deletion), k_mesh_records.cpp (the
// block, loose points and shape names), k_mesh_editing.cpp and k_mesh_selection.cpp.
class K_Mesh {
public:
    K_Mesh();
    ~K_Mesh();
    K_Mesh(const K_Mesh&) = delete;
    K_Mesh& operator=(const K_Mesh&) = delete;

    // Destroys every element; the capacities stay.
    void Empty();

    // CURVE_INTERP_LEGACY or CURVE_INTERP_V7; any value is stored.
    int32_t CurveInterpretation() const { return fCurveInterp; }
    void SetCurveInterpretation(int32_t value) { fCurveInterp = value; }

    int32_t GetNumPoints() const { return fNumPoints; }
    int32_t GetNumCurves() const { return fNumCurves; }
    int32_t GetNumShapes() const { return fNumShapes; }
    int32_t GetNumGroups() const { return fNumGroups; }
    // Null with a message outside 0 to count-1; no wrapping.
    K_Point* GetPoint(int32_t i) const;
    K_Curve* GetCurve(int32_t i) const;
    K_Shape* GetShape(int32_t i) const;
    K_PointGroup* GetGroup(int32_t i) const;
    // The element's index, -1 when the mesh does not hold it.
    int32_t GetPointID(const K_Point* point) const;
    int32_t GetCurveID(const K_Curve* curve) const;
    int32_t GetShapeID(const K_Shape* shape) const;
    int32_t GetGroupID(const K_PointGroup* group) const;

    int32_t PointCapacity() const { return static_cast<int32_t>(fPoints.size()); }
    int32_t CurveCapacity() const { return static_cast<int32_t>(fCurves.size()); }
    int32_t ShapeCapacity() const { return static_cast<int32_t>(fShapes.size()); }
    int32_t GroupCapacity() const { return static_cast<int32_t>(fGroups.size()); }
    // The first count entries are kept and the other slots are emptied; never below the count.
    void SetPointCapacity(int32_t n);
    void SetCurveCapacity(int32_t n);
    void ReserveShapes(int32_t n);
    void SetGroupCapacity(int32_t n);

    // Appends a new empty curve, doubling the capacity when full.
    K_Curve* AddCurve();
    // Takes the shape on top of the others; the mesh owns it from then on. With the AutoNaming
    // preference on, an unnamed shape is named by its 1-based number.
    void AddShape(K_Shape* shape);
    void DeleteShape(int32_t i);
    // Removes the point from its curves (a junction takes the filled shapes around it along),
    // deletes the curves left with one point, and renumbers every reference.
    void DeletePoint(int32_t i);
    // Removes the curve's edges from the shapes (and the shapes left without edges) and its
    // memberships from the points, and renumbers every reference.
    void DeleteCurve(int32_t c);
    void RemoveInvalidElements();
    // Marks as loose the points of dangling open branches, and with the flag every unselected
    // point.
    void MarkLoosePoints(bool markUnselected);
    // A later shape with the name of an earlier one gets the name, a blank and a number.
    void MakeShapeNamesUnique();
    void ResolveProfileCurves(KavoDoc* document);

    // The mesh block. Reading appends to what the mesh holds; it returns false with the
    // stream's error text at the first failure, and then counts in nothing it read.
    bool Load(QV_IoStream& stream, bool skipCleanup);
    void Save(QV_IoStream& stream);

    // Editing. Each ends with RemoveInvalidElements unless said otherwise.
    // Extends the drawing from the attached point (its curve that best points towards the
    // position), or starts a new two-point curve when the index is -1 or the point lies on no
    // curve. Any other index reports a range error and adds nothing.
    void AddPoint(const QV_Vector2& position, int32_t attachIndex, int32_t frame);
    // Inserts a point on the segment of the curve.
    void AddPoint(const QV_Vector2& position, int32_t curveIndex, int32_t segment, int32_t frame);
    // Continues the last curve, or draws the curve announced by AddLonePoint.
    void AppendPoint(const QV_Vector2& position, int32_t frame);
    void AddLonePoint(const QV_Vector2& position, int32_t frame);
    // Moves point a onto point b: closes a curve whose two ends meet, joins two curves whose
    // ends meet, or else hands a's memberships to b; a is deleted.
    bool WeldPoints(int32_t a, int32_t b, int32_t frame);
    void DeleteEdge(int32_t curveIndex, int32_t segment, int32_t frame);
    // Removes points on nearly straight, smooth, selected runs; the angle is in radians.
    void SimplifyCurve(int32_t curveIndex, float angle);
    bool ArePointsAdjacent(int32_t a, int32_t b) const;
    // The new point of the editing operations: appended at the position, selected, its
    // position keyed only at the frame.
    K_Point* NewPoint(const QV_Vector2& position, int32_t frame);

    // Selection, moves from the positions remembered by PrepMovePoints, shape order and groups.
    // None of these writes keys or cleans up.
    void SelectNone();
    void SelectAll();
    void SelectInverse();
    // Spreads the selection to every point connected through shared points.
    void SelectConnected();
    QV_Vector2 SelectedCenter() const;
    void SelectedBounds(QV_Vector2& lower, QV_Vector2& upper) const;
    // The nearest point within 1000 units among points 0 to lastIndex (all for -1), the
    // excluded one left out; -1 when none.
    int32_t ClosestPoint(const QV_Vector2& position, int32_t excludedIndex = -1, int32_t lastIndex = -1) const;
    void PrepMovePoints();
    void TranslatePoints(const QV_Vector2& offset);
    void ScalePoints(float scaleX, float scaleY, const QV_Vector2& center);
    void RotatePoints(float angle, const QV_Vector2& center);
    void TransformPoints(const QV_Vector2& offset, float scaleX, float scaleY, float angle, const QV_Vector2& center);
    // Index 0 is drawn first.
    void LowerShape(int32_t i, bool toBottom);
    void RaiseShape(int32_t i, bool toTop);
    // A group of the selected points under the name, replacing a group of that name.
    void AddGroup(const char* name);
    void SelectGroup(const char* name);
    void SelectGroupAt(int32_t i);
    void DeleteGroup(const char* name);
    void DeleteGroupAt(int32_t i);

    // Whether the points in slots pointBase to pointEnd-1 and the curves in slots curveBase
    // to curveEnd-1 refer only to elements below pointEnd and curveEnd, and agree: every
    // membership (c, p) of point i names a curve holding i at p, and every position of those
    // curves names a point holding that membership. Readers check a block with it before
    // they count its elements in, since every later operation indexes through them.
    bool BlockReferencesValid(int32_t pointBase, int32_t pointEnd, int32_t curveBase, int32_t curveEnd) const;

    // Clean-up acts only while this is set.
    bool fAutoCleanup;
    // A start position waits for the next point appended.
    bool fLonePointPending;
    QV_Vector2 fLonePointPos;
    int32_t fCurveInterp;

private:
    // Counts of the elements a block read so far, beyond the mesh's own counts.
    struct BlockCounts {
        int32_t points = 0;
        int32_t curves = 0;
        int32_t shapes = 0;
        int32_t groups = 0;
    };

    // Element access without a message: null outside 0 to count-1.
    K_Point* PointOrNull(int32_t i) const;
    K_Curve* CurveOrNull(int32_t i) const;

    // Removes the group at the index, without a message.
    void RemoveGroup(int32_t i);
    // One pass of each clean-up step; true when it deleted something.
    bool RemovePointsWithoutCurves();
    bool RemoveShortCurves();
    bool RemoveEmptyShapes();
    bool RemoveBrokenGroups();
    // Destroys the last point again and restores the count.
    void DropLastPoint();
    // Every membership in the curve whose position is above the given one falls by one.
    void LowerPositionsAbove(int32_t curveIndex, int32_t position);
    // The same while the curve still holds every position: only the points after the position
    // along the curve are visited, not the whole mesh.
    void LowerPositionsAlong(int32_t curveIndex, int32_t position);
    // Hands membership k of point a over to point b: the curve names b at that position.
    void MoveMembership(K_Point& a, int32_t k, int32_t b);
    // The first membership of the point in an open curve at position 0 or its last position.
    bool FindOpenEnd(const K_Point& point, int32_t& curveIndex, int32_t& position) const;
    // Adds the point to the curve that from the attached point best points towards the position.
    void ExtendFrom(K_Point& attached, K_Point& added, const QV_Vector2& position, int32_t frame);
    void WeldEndsOfOneCurve(int32_t a, int32_t b, int32_t curveIndex, int32_t positionA);
    void JoinCurves(int32_t a, int32_t b, int32_t curveA, int32_t positionA, int32_t curveB, int32_t positionB,
                    int32_t frame);
    // Appends the point of the source curve at the source position to the joined curve, with the
    // curvature it has at the frame.
    void AppendJoinedPoint(K_Curve& joined, const K_Curve& source, int32_t sourcePosition, int32_t frame);
    void RotateClosedCurve(int32_t curveIndex, int32_t newStart);
    void SplitOpenCurve(int32_t curveIndex, int32_t segment, int32_t frame);
    // The positions of the curve that SimplifyCurve keeps, in order.
    std::vector<int32_t> SimplifiedPositions(const K_Curve& curve, float threshold) const;
    // Removes every point of the curve but those at the kept positions at once; false, changing
    // nothing, when another curve, a shape's edge or a group refers to one that would go.
    bool RemoveCurvePositions(int32_t curveIndex, const std::vector<int32_t>& kept);
    // Marks the runs of non-junction points next to marked points along every curve; true when
    // it marked something.
    bool SpreadLooseMarks();
    bool MarkEnclosedJunctions();
    // The first failing site of a read block's references, or 0 when they hold.
    int32_t CheckBlockReferences(const BlockCounts& read) const;
    bool LoadElements(QV_IoStream& stream, const char* keyword, BlockCounts& read);
    bool LoadShapes(QV_IoStream& stream, BlockCounts& read);

    int32_t fNumPoints;
    int32_t fNumCurves;
    int32_t fNumShapes;
    int32_t fNumGroups;
    // Owned; slots beyond the counts are empty or hold what a failed read left.
    std::vector<std::unique_ptr<K_Point>> fPoints;
    std::vector<std::unique_ptr<K_Curve>> fCurves;
    std::vector<std::unique_ptr<K_Shape>> fShapes;
    std::vector<std::unique_ptr<K_PointGroup>> fGroups;
    // Set while RemoveInvalidElements runs, so that the deletions it makes do not start it again.
    bool fCleaningUp;
};
