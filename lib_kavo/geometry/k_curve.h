// One curve of a vector mesh: point indices with a curvature each, from which every segment's
// Bezier control points follow, plus arc-length queries, stroke fractions and a profile link.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/forward.h"
#include "framework/core/values/qv_vector2.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/forward.h"

// The control-point rule a mesh uses (K_Mesh::CurveInterpretation).
enum {
    CURVE_INTERP_LEGACY = 0,
    CURVE_INTERP_V7 = 1
};

// Positions run from 0 to count-1; segment i joins position i to position (i+1) modulo count,
// so an open curve has count-1 segments and a closed one count. The four per-position arrays
// share one capacity, and every slot, used or spare, holds a curvature channel.
class K_Curve {
public:
    // The curvature of a smooth point and of a corner; below 0.0011 counts as a corner.
    static constexpr float SMOOTH = 0.3f;
    static constexpr float PEAKED = 0.001f;

    K_Curve();
    ~K_Curve();
    K_Curve(const K_Curve&) = delete;
    K_Curve& operator=(const K_Curve&) = delete;

    // The point at position i (wrapping); null with a message on an empty curve.
    K_Point* GetPoint(int32_t i) const;
    // The point at a position (wrapping), without a message; null on an empty curve or when
    // the mesh does not hold the index.
    K_Point* PointAt(int32_t position) const;
    // The curvature channel at position i (wrapping); null with a message on an empty curve.
    AnimVal* GetCurvature(int32_t i) const;
    // The curvature at the frame; 0.3 with a message outside 0 to count-1.
    float GetCurvature(int32_t i, int32_t frame) const;
    void SetCurvature(int32_t i, float value, int32_t frame);
    int32_t GetNumPoints() const { return fNumPoints; }
    int32_t GetNumSegments() const { return fClosed ? fNumPoints : fNumPoints - 1; }
    int32_t Capacity() const { return static_cast<int32_t>(fPointIDs.size()); }
    bool IsSegmentOn(int32_t i) const;
    void SetSegmentOn(int32_t i, bool on);
    bool IsPointOnSegment(int32_t segment, int32_t pointIndex) const;
    // Both end points of the segment are selected; false with a message outside 0 to count-1.
    bool IsSegmentSelected(int32_t segment) const;
    // Either end point of the segment is loose.
    bool IsSegmentMarked(int32_t segment) const;
    bool IsSelected() const;
    bool IsPartiallySelected() const;
    // The widths at the segment's two ends; animated widths fill their gaps from reference.
    void GetSegmentWidths(int32_t segment, float& startWidth, float& endWidth, float reference) const;

    // P0, C1, C2, P3 of the segment from the points' current positions. The render form
    // serves drawing; the editing form (false) gives corners handles a quarter of the way
    // towards the other handle, so that they can be grabbed.
    void CalcControlPoints(int32_t segment, QV_Vector2 out[4], bool renderForm) const;
    // The same with the positions the points have at the frame.
    void CalcControlPointsAtFrame(int32_t segment, QV_Vector2 out[4], int32_t frame, bool renderForm) const;
    // The editing form; the flag has no effect. Outside 0 to count-1 the outputs stay.
    void GetControlPoints(int32_t segment, QV_Vector2& p0, QV_Vector2& c1, QV_Vector2& c2, QV_Vector2& p3,
                          bool flag) const;
    // Outside 0 to count-1, (0, 0) with a message.
    QV_Vector2 PointOnSegment(int32_t segment, float t, bool renderForm) const;
    // The nearest of 101 samples within 1000 units of the target, else (0, 0); outside 0 to
    // count-1, (0, 0) with a message.
    QV_Vector2 ClosestPointOnSegment(int32_t segment, const QV_Vector2& target, bool renderForm) const;

    float CurveLength();
    float SegmentLength(int32_t segment);
    // The place at a fraction of the curve's length; linear in length within a segment.
    QV_Vector2 GetPercentLocation(float fraction, bool renderForm);
    // Not normalised.
    QV_Vector2 GetPercentTangent(float fraction, bool renderForm);
    // The fractions of the length where the segment starts and ends. Any other index only
    // divides the values passed in; a curve of no length gives 0 and 0.
    void GetSegmentRange(int32_t segment, float& start, float& end);
    // The vector layer calls this when it sets its frame, draws or renders.
    void InvalidateLength() { fCachedLength = -1.0f; }

    // Inserts the point at the position (0 to count) with curvature 0.3 keyed at the frame.
    // Shapes and groups are the mesh's concern.
    void AddPoint(K_Point* point, int32_t position, int32_t frame);
    // Removes the position; the points' memberships are the mesh's concern. A curve left with
    // two points or fewer is opened.
    void DeletePoint(int32_t position);
    void GrowArrays(int32_t n);

    // A layer of another kind than the vector layer names no profile; with no layer the
    // curve comes from this curve's own mesh.
    void SetProfileCurve(KavoLayer* layer, K_Curve* curve);
    // Resolves the profile link in the document; null for none, a lost one or a closed one.
    K_Curve* GetProfileCurve(KavoDoc* document);

    // The curve record; point indices read have pointBase added.
    bool Load(QV_IoStream& stream, int32_t pointBase);
    void Save(QV_IoStream& stream);

    bool fClosed;
    // One owned channel per capacity slot.
    std::vector<std::unique_ptr<AnimVal>> fCurvature;
    // The stroked part of the curve as fractions of its length.
    AnimVal fStartPercent;
    AnimVal fEndPercent;
    int32_t fProfileRepeat;
    // Set by K_Mesh::ResolveProfileCurves; not owned.
    K_Curve* fResolvedProfile;
    // The mesh holding the curve; not owned.
    K_Mesh* fMesh;
    // Negative while the segment lengths are not cached.
    float fCachedLength;
    int32_t fNumPoints;
    std::vector<int32_t> fPointIDs;
    std::vector<uint8_t> fSegmentOn;
    std::vector<float> fSegmentLengths;
    // The depth-first number of the layer holding the profile, -1 for this curve's own mesh.
    int32_t fProfileLayerID;
    int32_t fProfileCurveID;
    // Caches of the two IDs; not owned.
    KavoLayer* fProfileLayer;
    K_Curve* fProfileCurve;

private:
    // The positions before, at the start of, at the end of and after the segment (wrapping):
    // the current ones, or those at the frame.
    void GatherPositions(int32_t segment, QV_Vector2 positions[4], bool atFrame, int32_t frame) const;
    // The control rule on the four positions around the segment: before, start, end, after.
    void ApplyControlRule(int32_t segment, const QV_Vector2 positions[4], QV_Vector2 out[4],
                          bool renderForm) const;
    // Replaces every slot from `from` on by a fresh slot: segment on, new channel.
    void RenewSlots(int32_t from, int32_t capacity);
};
