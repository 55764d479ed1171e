// CanvasView: the canvas the main layer lays out; draws the document for editing, routes the
// pointer to the active tool and navigates the view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "framework/core/records/qv_message.h"
#include "framework/core/text/qv_string.h"
#include "framework/core/values/qv_matrix.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/draw/xgraphics.h"
#include "scripting/kavo/kavoevents.h"
#include "scripting/kavo/kavoview.h"

class KavoLayer;
class MeshLayer;
class K_Shape;

class CanvasView : public KavoView {
public:
    static constexpr float kMinZoom = 0.01f;
    static constexpr float kMaxBoxZoom = 10000.0f;
    // Modifier bits of the mouse messages.
    static constexpr int32_t kShift = 1;
    static constexpr int32_t kCtrl = 2;
    static constexpr int32_t kAlt = 4;
    static constexpr int32_t kRightButton = 2;

    CanvasView(KavoDoc* document, int32_t followFlags, bool showFocusFrame, int32_t left, int32_t top, int32_t right,
               int32_t bottom);
    ~CanvasView() override;

    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    void MouseMoved(int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    void MouseWheel(float distance, int32_t x, int32_t y, int32_t modifiers, QV_Message* event) override;
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override;
    // Input-device messages (-1014) are the canvas's; others go up as usual.
    void HandleMessage(QV_Message* message) override;
    void Render() override;
    void Invalidate() override;
    void Refresh() override;
    bool PaintsItself() override;

    void DrawMe() override;
    XGraphics* Graphics() override { return &fGraphics; }
    int32_t QualityFlags() const override { return fQualityFlags; }
    void SetQualityFlags(int32_t flags) override { fQualityFlags = flags; }
    void SetTracingImage(const char* path) override;
    bool IsTracingEnabled() override;
    void TurnTracingOn(bool on) override;
    bool IsTracingOn() const override { return fTracingOn; }
    void TurnStereoOn(bool on) override;
    bool IsStereoEnabled() const override;
    bool IsStereoOn() const override { return fStereoOn; }
    QV_Vector2 Point2Vec(const QV_Point& point) override { return Point2Vec(point, nullptr); }
    QV_Vector2 Point2Vec(const QV_Point& point, const QV_Matrix* matrix) override;
    void ResetView(int32_t mode) override;
    void SetOutsideViewAngles(float pitch, float yaw) override;
    void PanDown(const QV_Point& point) override;
    void PanMoved(const QV_Point& point) override;
    void PanUp(const QV_Point&) override {}
    void ZoomDown(const QV_Point& point) override;
    void ZoomMoved(const QV_Point& point) override;
    void ZoomUp(const QV_Point& point) override;
    void RotateDown(const QV_Point& point) override;
    void RotateMoved(const QV_Point& point) override;
    void RotateUp(const QV_Point&) override {}
    void OrbitDown(const QV_Point& point) override;
    void OrbitMoved(const QV_Point& point) override;
    void OrbitUp(const QV_Point&) override {}

    int32_t PickPoint(const QV_Point& point, int32_t size) override;
    void PickEdge(const QV_Point& point, int32_t& curveID, int32_t& segmentID, int32_t size) override;
    QV_Point PickEdgeAlongLine(const QV_Point& start, const QV_Point& end, int32_t& curveID, int32_t& segmentID,
                               int32_t rangeFirst, int32_t rangeLast) override;
    KavoLayer* PickGlobalEdge(const QV_Point& point, int32_t& curveID, int32_t& segmentID, int32_t size) override;
    int32_t PickShape(const QV_Point& point, int32_t lastIndex, int32_t size) override;
    int32_t PickBone(const QV_Point& point, const QV_Vector2& vec, KavoLayer* layer, bool exact,
                     int32_t size) override;
    void FloodSelect(const QV_Point& point, int32_t radius) override;
    K_Shape* PickGlobalShape(const QV_Point& point, int32_t lastIndex, int32_t size) override;
    KavoLayer* PickGlobalLayer(const QV_Point& point, int32_t size) override;
    int32_t PickFace(const QV_Point& point) override;
    void DrawPreviewShape() override;

    // 1 while a drag runs, 2 while the animation plays, else 0.
    int32_t InteractionLevel() const;
    // The view transform, kept in the drawing context.
    float Zoom() const { return fGraphics.fViewZoom; }
    float Rotation() const { return fGraphics.fViewAngle; }
    QV_Vector2 Pan() const { return fGraphics.fViewOffset; }
    void SetZoom(float zoom) { fGraphics.fViewZoom = zoom; }
    void SetRotation(float angle) { fGraphics.fViewAngle = angle; }
    void SetPan(const QV_Vector2& pan) { fGraphics.fViewOffset = pan; }

    KavoLayer* fSavedLayer = nullptr;
    int32_t fSavedFrame = 0;
    bool fToolDrag = false;
    bool fPanDrag = false;
    bool fZoomDrag = false;
    bool fRotateDrag = false;
    QV_Point fDragStart;
    QV_Point fDragLast;
    // Pan x and y and one more value (zoom, accumulated rotation) saved when a drag begins;
    // an orbit keeps pitch, yaw and distance.
    float fDragSaved[3] = {};
    int32_t fModifiers = 0;
    // Multi-touch baselines, taken when the set of fingers changes.
    float fTouchAngle0 = 0.0f;
    float fTouchRotation0 = 0.0f;
    float fTouchScale0 = 0.0f;
    float fTouchZoom0 = 1.0f;
    // The last input-device message, completed with pixel positions.
    QV_Message fInputMessage;
    bool fFirstRender = true;
    MouseEvent fMouseEvent;
    int32_t fQualityFlags;
    bool fTracingOn = false;
    QV_String fTracingPath;
    // Shows the tracing picture: an image layer immune to the camera that loads its picture
    // from the file itself, not through the shared cache. Null until a tracing picture is drawn.
    std::unique_ptr<KavoLayer> fTracingLayer;
    bool fStereoOn = false;
    int32_t fInteractionLevel = 0;
    // Drawn into instead of the back image when bit 0 of the quality flags asks for it.
    QV_BaseImage fOwnImage;
    // The private image as the window shows it.
    QV_BaseImage fShownImage;
    XGraphics fGraphics;
    QV_BaseImage fScratchImage;
    // The second eye of a stereo drawing.
    QV_BaseImage fEyeImage;
    // What the main layer reports: the space bar held, the animation playing. Each asks the
    // main layer the view lies in; false in any other layer.
    std::function<bool()> fSpaceHeld;
    std::function<bool()> fPlaying;

private:
    // Makes this view's record of the document (outside view and the like) current.
    void SelectView();
    // The layers in drawing order with their passes.
    void DrawLayers();
    // The current layer and its top-level ancestor draw their editing marks.
    void DrawEditingPass();
    // The layers once per eye, the first eye's red with the second eye's green and blue.
    void DrawStereoPair();
    void DrawGuides(QV_Graphics& overlay);
    void DrawBorders(QV_Graphics& overlay);
    // Adds the fingers' pixel points, their centre, angle and spread to fInputMessage.
    void CompleteTouches();
    // Two-finger panning, zooming and turning from the completed message.
    void NavigateByTouch();
    void DrawTouchMarkers(QV_Graphics& overlay);
    void DrawTracingImage();
    void DrawCameraGlyph();
    // The grid of the current layer's plane, a shade darker than the background.
    void DrawGrid();
    // The alt press of the navigation button: the layer under the point becomes current.
    void SelectLayerAt(const QV_Point& point);
    void FillRecord(int32_t x, int32_t y, int32_t modifiers, const QV_Message* event, bool press);
    QV_Vector2 ToWorld(const QV_Point& pixel);

    // Picking (canvasview_picking.cpp). The target black, the square set, the layer's full
    // transform pushed, white without smoothing; false without a document or a target.
    bool BeginPickDrawing(const QV_Point& point, int32_t size, KavoLayer* layer);
    void EndPickDrawing();
    // PickEdge on the given vector layer, with the range of the named curve passed over too.
    void PickEdgeOn(MeshLayer* layer, const QV_Point& point, int32_t& curveID, int32_t& segmentID, int32_t size,
                    int32_t rangeFirst, int32_t rangeLast);
    // Draws every segment of the layer PickEdge would test; with pick, stops at the first hit.
    bool DrawEdges(MeshLayer* layer, int32_t curveID, int32_t segmentID, int32_t rangeFirst, int32_t rangeLast,
                   bool pick, int32_t& hitCurve, int32_t& hitSegment);
    // The last (or with firstHit the first) of shapes 0 to lastIndex drawn in pick form that
    // touches the square; fullForm also empties the effects and the inherited styles.
    int32_t PickShapeOn(MeshLayer* layer, const QV_Point& point, int32_t lastIndex, int32_t size, bool fullForm,
                        bool firstHit);
    // Depth first through visible layers; picker returns true for a hit of the vector layer.
    // With lastWins every hit replaces the one before, else the first ends the search.
    KavoLayer* SearchLayers(const std::function<bool(MeshLayer*)>& picker, bool lastWins);

    int32_t fViewID;
};
