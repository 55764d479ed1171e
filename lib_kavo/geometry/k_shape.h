// K_Shape: a filled and stroked region over curve segments of a mesh, with its own and inherited styles.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/forward.h"
#include "framework/core/text/qv_string.h"
#include "framework/core/values/qv_vector2.h"
#include "lib_kavo/channels/animval.h"
#include "lib_kavo/channels/animvec2.h"
#include "lib_kavo/forward.h"
#include "lib_kavo/styles/k_style.h"

// An edge is one segment of one curve of the mesh, named by the curve's index and the segment's
// index in it; its flags byte has bit 0 set when the edge touches a loose point. The mesh keeps
// the edges in step when curves gain or lose points (AdjustEdgesForInsert/Delete).
class K_Shape {
public:
    // Bit 0 of an edge's flags: left out of the fill outline.
    static constexpr uint8_t EDGE_LOOSE = 1;
    // Bit 1: left out of the stroke.
    static constexpr uint8_t EDGE_HIDDEN = 2;

    // The channels hold their one key at the frame.
    explicit K_Shape(int32_t frame = 0);
    ~K_Shape();
    K_Shape(const K_Shape&) = delete;
    K_Shape& operator=(const K_Shape&) = delete;

    const QV_String& Name() const { return fName; }
    // Double quotes are removed.
    void SetName(const char* name);

    int32_t GetNumEdges() const { return static_cast<int32_t>(fEdgeCurveIDs.size()); }
    int32_t EdgeCapacity() const { return static_cast<int32_t>(fEdgeCurveIDs.capacity()); }
    // Outside 0 to count-1 the two values stay as they are, with a message.
    void GetEdge(int32_t i, int32_t& curve, int32_t& segment) const;
    void AppendEdge(int32_t curve, int32_t segment, uint8_t flags);
    void DeleteEdge(int32_t i);
    // The first edge equal to (curve, segment) takes the new values.
    void ReplaceEdge(int32_t curve, int32_t segment, int32_t newCurve, int32_t newSegment);
    bool ContainsEdge(int32_t curve, int32_t segment) const;
    // Some edge starts or ends at the point.
    bool ContainsPoint(int32_t pointIndex) const;
    // Both points of every edge are selected; true without edges.
    bool AllPointsSelected() const;

    void SetFrame(int32_t frame);
    // The box of every control point of every edge, from the points' current positions or from
    // their positions at the frame. Without edges, the reset box's corners.
    void ShapeBounds(QV_Vector2& min, QV_Vector2& max) const;
    void ShapeBounds(QV_Vector2& min, QV_Vector2& max, int32_t frame) const;
    // The middle of the bounds at frame 0.
    QV_Vector2 ShapeCenter() const;
    // The two handles that place position-dependent effects.
    QV_Vector2 EffectHandle1() const;
    QV_Vector2 EffectHandle2() const;

    // Copies the other shape's own style (only its line part with noFill, only its fill part
    // with noLine), its 3D thickness and its inherited styles, and scales the point widths by
    // the change of line width.
    void CopyStyleProperties(K_Shape* other, bool noFill, bool noLine);
    void RemoveStyles();
    // No inherited styles, no brush and no shape effects.
    void MakePlain();
    bool HasPositionDependentStyles() const;
    // Positive width keys of the shape's points are scaled by newWidth / oldWidth.
    void ScalePointWidths(float newWidth, float oldWidth);

    void GrowEdgeArrays(int32_t n);
    // Removes the edges that name no curve of the mesh or no segment of their curve.
    void RemoveInvalidEdges();
    // Called for every shape just before the curve gains a point at the position or loses
    // the point at the position.
    void AdjustEdgesForInsert(int32_t curve, int32_t position);
    void AdjustEdgesForDelete(int32_t position, int32_t curve);

    // The shape record; curve indices read have curveBase added.
    bool Load(QV_IoStream& stream, int32_t curveBase);
    void Save(QV_IoStream& stream);

    bool fSelected;
    // Kept only in memory copies of a document.
    bool fHidden;
    QV_String fName;
    bool fHasFill;
    bool fHasOutline;
    // The edges enclose a region that may be filled.
    bool fFillAllowed;
    AnimVal fEffectScale;
    // Radians.
    AnimVal fEffectRotation;
    AnimVec2 fEffectOffset;
    AnimVal f3DThickness;
    // Defines none of fill colour, line width and line colour until told to.
    K_Style fMyStyle;
    QV_String fInheritedStyleName;
    // Resolved by the document; not owned.
    K_Style* fInheritedStyle;
    QV_String fInheritedStyleName2;
    K_Style* fInheritedStyle2;
    // The mesh holding the shape; not owned.
    K_Mesh* fMesh;
    // Parallel edge arrays, one entry per edge.
    std::vector<int32_t> fEdgeCurveIDs;
    std::vector<int32_t> fEdgeSegmentIDs;
    std::vector<uint8_t> fEdgeFlags;

private:
    // The curve of the mesh at the index, null (without a message) when there is none.
    K_Curve* MeshCurve(int32_t curve) const;
    // The point at a position of a curve (wrapping), null when the curve or point is missing.
    static K_Point* CurvePoint(const K_Curve* curve, int32_t position);
    void Bounds(QV_Vector2& min, QV_Vector2& max, const int32_t* frame) const;
    bool LoadEffectChannels(QV_IoStream& stream);
    bool LoadEdges(QV_IoStream& stream, int32_t curveBase);
};
