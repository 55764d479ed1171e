// KavoView: the canvas, one to four of which the main layer lays out over its view area. Scripts
// and the script host see it through this class (KavoView of the module KAVO); the application
// shell implements the drawing, the input routing and the navigation.
#pragma once

#include <cstdint>

#include "framework/core/values/qv_point.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/gui/qv_view.h"

class KavoDoc;
class KavoLayer;
class K_Shape;
class QV_Matrix;
class ToolScript;
class XGraphics;

class KavoView : public QV_View {
public:
    // The frame is (left, top, right, bottom), inclusive. The views of a split layout show a
    // focus frame, the single view does not.
    KavoView(KavoDoc* document, int32_t followFlags, bool showFocusFrame, int32_t left, int32_t top, int32_t right,
             int32_t bottom);
    // The document and the tool are not the view's.
    ~KavoView() override;

    // The canvas takes the keyboard focus within its layer.
    bool AcceptsFocus() override;

    // The tool, and as the view's cursor the tool's own, or the default arrow when it has none
    // (or for no tool).
    void SetTool(ToolScript* tool);
    // A full redraw of the canvas, put on the screen.
    virtual void DrawMe() = 0;
    // The drawing context; tools draw their overlays with it during DrawMe.
    virtual XGraphics* Graphics() = 0;
    // The view's own display-quality flags; a change shows at the next DrawMe.
    virtual int32_t QualityFlags() const = 0;
    virtual void SetQualityFlags(int32_t flags) = 0;
    virtual void SetTracingImage(const char* path) = 0;
    virtual bool IsTracingEnabled() = 0;
    virtual void TurnTracingOn(bool on) = 0;
    virtual bool IsTracingOn() const = 0;
    virtual void TurnStereoOn(bool on) = 0;
    virtual bool IsStereoEnabled() const = 0;
    virtual bool IsStereoOn() const = 0;
    // A view pixel in the current layer's coordinates, or in those of matrix when one is given.
    virtual QV_Vector2 Point2Vec(const QV_Point& point) = 0;
    virtual QV_Vector2 Point2Vec(const QV_Point& point, const QV_Matrix* matrix) = 0;
    // Mode 0 frames all points of the current layer, 1 its selected points, 2 the camera frame.
    virtual void ResetView(int32_t mode) = 0;
    virtual void SetOutsideViewAngles(float pitch, float yaw) = 0;
    // The navigation drags; each Down, any number of Moved, then Up.
    virtual void PanDown(const QV_Point& point) = 0;
    virtual void PanMoved(const QV_Point& point) = 0;
    virtual void PanUp(const QV_Point& point) = 0;
    virtual void ZoomDown(const QV_Point& point) = 0;
    virtual void ZoomMoved(const QV_Point& point) = 0;
    virtual void ZoomUp(const QV_Point& point) = 0;
    virtual void RotateDown(const QV_Point& point) = 0;
    virtual void RotateMoved(const QV_Point& point) = 0;
    virtual void RotateUp(const QV_Point& point) = 0;
    // Turns a 3D scene round its target (alt: moves the camera nearer or away).
    virtual void OrbitDown(const QV_Point& point) = 0;
    virtual void OrbitMoved(const QV_Point& point) = 0;
    virtual void OrbitUp(const QV_Point& point) = 0;

    // The pickers draw candidates into the view's pixels, which stay black until the next
    // DrawMe. Size is half the side of the pixel square around the point that counts.
    // The first point of the current vector layer under the square, or -1.
    virtual int32_t PickPoint(const QV_Point& point, int32_t size) = 0;
    // In: a segment to pass over ((-1, -1) for none, (k, -1) the whole curve k); out: the hit,
    // or (-1, -1). Not a vector current layer: the ids stay.
    virtual void PickEdge(const QV_Point& point, int32_t& curveID, int32_t& segmentID, int32_t size) = 0;
    // The first edge met walking from start to end, passing over the segments PickEdge would
    // and those from rangeFirst to rangeLast of the named curve; returns the pixel where it was
    // met, or the start with (-1, -1).
    virtual QV_Point PickEdgeAlongLine(const QV_Point& start, const QV_Point& end, int32_t& curveID,
                                       int32_t& segmentID, int32_t rangeFirst, int32_t rangeLast) = 0;
    // The first visible vector layer, depth first, with an edge under the point; null for none.
    virtual KavoLayer* PickGlobalEdge(const QV_Point& point, int32_t& curveID, int32_t& segmentID, int32_t size) = 0;
    // The topmost of shapes 0 to lastIndex (-1: all) of the current vector layer, or -1.
    virtual int32_t PickShape(const QV_Point& point, int32_t lastIndex, int32_t size) = 0;
    // A bone of the bone or switch layer under the point; else, unless exact, the bone nearest
    // to vec (layer coordinates); -1 for none.
    virtual int32_t PickBone(const QV_Point& point, const QV_Vector2& vec, KavoLayer* layer, bool exact,
                             int32_t size) = 0;
    // Selects the points of the segments round the closed region under the point.
    virtual void FloodSelect(const QV_Point& point, int32_t radius) = 0;
    virtual K_Shape* PickGlobalShape(const QV_Point& point, int32_t lastIndex, int32_t size) = 0;
    // The last visible vector layer with a shape under the point; never a group.
    virtual KavoLayer* PickGlobalLayer(const QV_Point& point, int32_t size) = 0;
    // The face of the current 3D layer under the point, or -1.
    virtual int32_t PickFace(const QV_Point& point) = 0;
    // For tools' DrawMe: the shape the selected points of the current vector layer would make.
    virtual void DrawPreviewShape() = 0;

    // Not owned.
    KavoDoc* fDocument;
    // Not owned; null for none.
    ToolScript* fTool = nullptr;
    bool fShowFocusFrame;
    // How many full redraws were asked for.
    int32_t fRedraws = 0;
};
