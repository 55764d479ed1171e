// The vector layer: one mesh of points, curves, shapes and point groups, with its drawing
// options, its 3D options and the physics bodies it builds.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/streams/qv_path.h"
#include "framework/core/values/qv_arraylist.h"
#include "framework/core/values/qv_matrix.h"
#include "framework/core/values/qv_boundingbox.h"
#include "framework/core/values/qv_rect.h"
#include "framework/core/values/qv_vector3.h"
#include "framework/core/values/rgb_color.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/shapeedgeindex.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/mesh3doptions.h"
#include "platform/swf/forward.h"

// Vector 3D modes.
enum {
    VECTOR3D_NONE = 0,
    VECTOR3D_EXTRUDE = 1,
    VECTOR3D_LATHE = 2,
    VECTOR3D_INFLATE = 3
};

namespace Platform {
class Tessellator;
}

// One edge of a shape's outline, in the order the outline is walked (owned by the list that
// collects it).
struct MeshOutlineRun {
    int32_t curveIndex = -1;
    int32_t segment = -1;
    K_Curve* curve = nullptr;
    // The segment's Bezier points from the current positions, in walking order.
    QV_Vector2 p0, c1, c2, p3;
    bool startsContour = false;
    // The run goes from the segment's end to its start.
    bool reversed = false;
};

// The drawing values of one shape for one render item: its styles resolved, the layer's noise
// options copied, the render style applied, and what the passes found out while drawing. The
// editing view resolves its shapes the same way.
struct MeshShapeDrawing {
    MeshShapeDrawing();
    ~MeshShapeDrawing();
    MeshShapeDrawing(const MeshShapeDrawing&) = delete;
    MeshShapeDrawing& operator=(const MeshShapeDrawing&) = delete;

    K_Shape* shape = nullptr;
    int32_t index = 0;
    // First inherited, second inherited, own; null where the shape has none.
    K_Style* styles[3] = {nullptr, nullptr, nullptr};
    bool hasFill = false;
    rgb_color fillColor = {0, 0, 0, 255};
    rgb_color lineColor = {0, 0, 0, 255};
    // A fraction of the frame height.
    float lineWidth = 0.0f;
    // 1 for circular caps.
    int32_t caps = 0;
    // Not owned; null for no brush. The images belong to the brush, which outlives every render.
    K_Brush* brush = nullptr;
    bool brushIsColor = false;
    bool brushAlign = false;
    float brushJitter = 0.0f;
    float brushSpacing = 0.0f;
    bool brushVary = false;
    bool brushRecolour = false;
    bool noisyShapes = false;
    bool noisyLines = false;
    bool animatedNoise = false;
    bool extraSketchy = false;
    float noiseAmp = 0.0f;
    float noiseScale = 0.0f;
    int32_t extraLines = 0;
    // Both ends of every segment use the line width.
    bool constantWidth = false;
    // 2 for a shape with a bone-bound edge point, else 1.25.
    float boundsFactor = 1.25f;
    // H, R, S and E, and whether scale compensation applies to strokes.
    float docHeight = 1.0f;
    float targetRatio = 1.0f;
    float strokeScale = 1.0f;
    float effectScale = 1.0f;
    bool compensateStrokes = false;
    bool buffered = false;
    // The crayon a crayon-like fill render style makes for this item; owned.
    SS_Crayon* crayon = nullptr;
    QV_BoundingBox bounds;
    bool profiledOrBrushed = false;
    // The editing view strokes profiled curves without a brush twice as wide.
    float profileWidthFactor = 1.0f;
    // The patch pass of the drawing this shape belongs to (MeshLayer::PatchPass).
    int32_t patchPass = 2;
};

// What the editing view decided for one shape before its fill and stroke are drawn.
struct MeshEditorShape {
    bool highlight = false;
    // A selected shape drawn in mode 1: checker fills.
    bool checker = false;
    bool fillPreview = false;
    bool linePreview = false;
    bool seeThroughFill = false;
    bool seeThroughLine = false;
    bool transparency = true;
    // The layer's opacity as 0 to 255.
    int32_t layerAlpha = 255;
    // The brush image the strokes stamp, when a brush is used; owned by the brush or by
    // brushTint.
    const QV_BaseImage* brushImage = nullptr;
    QV_BaseImage brushTint;
    const RenderSettings* settings = nullptr;
};

// The implementation is spread over meshlayer.cpp (life cycle, frame, flatness),
// meshlayer_block.cpp (the document block), meshlayer_channels.cpp (the channel table),
// meshlayer_physics.cpp (bodies and the tessellator's collectors), meshlayer_outline.cpp
// (outline runs), meshlayer_bending.cpp (bending along a followed curve, bone-bound shapes),
// meshlayer_bones.cpp (deformation by the parent's skeleton), meshlayer_draw.cpp (the editing
// view), meshlayer_draw_shape.cpp (one shape in the editing view), meshlayer_3d.cpp (the 3D
// model: build, materials, extrude and lathe) and meshlayer_inflate.cpp (the inflated model).
class MeshLayer : public KavoLayer {
public:
    MeshLayer();
    ~MeshLayer() override;

    int32_t LayerType() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    // The layer's own fields, read and written after the generic ones (KavoLayer::Fields).
    static const KavoFieldTable<MeshLayer>& OwnFields();
    // Only the OBJ and POV-Ray scene exports of a layer in a 3D mode reach this layer's model.
    void ExportHTML5(QV_IoStream& stream, int32_t exportKind, QV_Message* values) override;
    // Curve lengths go stale, channels and points move to the frame; past frame 0 the parent's
    // skeleton deforms the points and they bend along a followed curve; the shapes move, and
    // the layer script runs.
    void SetCurFrame(int32_t frame) override;
    // Also renumbers the points' bone bindings.
    void DeleteParentBone(int32_t boneID) override;
    // The editing view, pickers and renders through editor drawing: shapes, the highlight of
    // the selected shape and the overlay by draw mode. Leaves the points, the context's matrix
    // and its smooth-line flag as it found them.
    void Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
              KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings) override;
    void DrawShapes(XGraphics* graphics, KavoLayer* currentLayer, KavoDoc* doc, const QV_PixelBuffer& scratch,
                    int32_t mode, int32_t* editState, RenderSettings* settings);
    // Shape i as the editing view shows it; the shape pickers call it directly with mode 1.
    void DrawShape(KavoLayer* currentLayer, int32_t i, KavoDoc* doc, XGraphics* graphics,
                   const QV_PixelBuffer& scratch, int32_t mode, bool highlight, int32_t* editState,
                   RenderSettings* settings);
    void DrawCurves(KavoLayer* currentLayer, XGraphics* graphics, int32_t mode);
    void DrawPoints(int32_t* editState, KavoDoc* doc, KavoLayer* currentLayer, XGraphics* graphics, int32_t mode);
    // The fill mode a masking mode gives the layer's shapes (the clearing modes' mask clear
    // aside).
    static int32_t MaskingFillMode(int32_t masking);
    // What the context can do with the fill mode: without mask levels only the low two bits,
    // and never 0.
    static int32_t ContextFillMode(int32_t fillMode, bool hasMaskLevels);
    // The pass the drawing asks of this layer: the patch's while a patch draws it, else fPatchPass.
    int32_t PatchPass(const XGraphics* graphics) const;
    // The masking mode the layer draws with in that drawing: a patch chooses it for its target.
    int32_t MaskingIn(const XGraphics* graphics) const;
    // The colour's alpha with the layer's opacity; opaque without transparency, 1 under a
    // see-through preview.
    static rgb_color EditorColour(rgb_color colour, const MeshEditorShape& editor, bool seeThrough);
    // The parent's skeleton when it moves this layer's points one by one, else null.
    K_Skeleton* DeformingSkeleton() const;
    // A point of the layer carried out through the layer matrix, its x and y moved there (by
    // move(xy), or by a 2D transform with the divide), and brought back through the inverse: how
    // bones move points.
    template <typename Move>
    static QV_Vector2 MovedThroughLayer(const QV_Matrix& matrix, const QV_Matrix& inverse, const QV_Vector2& point,
                                        Move move)
    {
        QV_Vector3 v(point.x, point.y, 0.0f);
        matrix.TransformPoint(v);
        QV_Vector2 xy(v.x, v.y);
        move(xy);
        v.x = xy.x;
        v.y = xy.y;
        inverse.TransformPoint(v);
        return QV_Vector2(v.x, v.y);
    }
    static QV_Vector2 MovedThroughLayer(const QV_Matrix& matrix, const QV_Matrix& move, const QV_Matrix& inverse,
                                        const QV_Vector2& point)
    {
        return MovedThroughLayer(matrix, inverse, point, [&move](QV_Vector2& xy) { move.Transform(xy); });
    }
    // At document frame 0 with a bone tool: the points as the posed skeleton would place them,
    // their positions kept in fTempPos. False, with nothing changed, when the preview does not
    // apply.
    bool PreviewBoneDeformation(KavoDoc* doc);
    // One item per shape; in a 3D mode the proxy's count.
    int32_t CountRenderItems() override;
    bool IsFlat() override;
    // 18 entries of the vector layer before the base's.
    int32_t NumChannels() override;
    void GetChannelInfo(int32_t id, KavoLayerChannel& info) override;
    AnimChannel* Channel(int32_t id, int32_t sub, KavoDoc* doc) override;
    // The base's files, each shape's effect files, then both textures into "Images".
    void GatherMedia(const char* folder) override;
    // A negative width key stands for the width of the last stroked shape through the point.
    float PoseLineWidth(AnimChannel* channel) override;
    void CreatePhysicsBodies(int32_t frame, Platform::PhysicsWorld* world, int32_t& groupCounter,
                             int32_t& boneGroup) override;

    // Draws shape item: its fill pass and then its stroke pass, each straight onto the frame
    // through the auxiliary context or through the scratch buffer, finished and composited.
    void RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels,
                    const QV_PixelBuffer& scratch, int32_t item, RenderSettings* settings) override;

    K_Mesh& Mesh() { return fMesh; }

    // The shape's own style, then each inherited style for what it defines and the own style
    // does not; the layer's noise options copied.
    void ResolveShapeStyle(K_Shape* shape, MeshShapeDrawing& drawing);
    // H, R, S and E for the context as it stands (the layer transform pushed).
    void ComputeDrawingScales(KavoDoc* doc, XGraphics* graphics, const KavoRenderStyle* style,
                              MeshShapeDrawing& drawing);
    // The document's render style over the resolved values; may make the item's crayon.
    void ApplyRenderStyle(KavoDoc* doc, const KavoRenderStyle& style, MeshShapeDrawing& drawing);
    // Whether the shape may go straight onto the target through the auxiliary context.
    static bool CanDrawDirect(const MeshShapeDrawing& drawing, const RenderSettings& settings,
                              const QV_Path& fillTexture);
    // The parameter range [t0, t1] of a segment spanning [s0, s1] of a curve exposed from a to
    // b; a profiled curve takes the percents themselves. Drawn only when t1 > t0.
    static void ExposureRange(float a, float b, float s0, float s1, bool profiled, float& t0, float& t1);
    // The edge-noise seed of each noisy stroke pass, in pass order.
    static std::vector<int32_t> StrokePassSeeds(const MeshShapeDrawing& drawing, int32_t frame);
    // Whether extra sketchy strokes leave out the segment in this pass.
    static bool SketchyDropsSegment(int32_t extraLines, int32_t frame, int32_t pass, int32_t edge, int32_t item);

    // Every contour of the shape's outline ends where it starts (within 1e-6).
    bool IsOutlineClosed(K_Shape* shape);
    // Appends the shape's outline runs in walking order; the caller owns the list's records.
    void CollectShapeOutline(std::vector<MeshOutlineRun>& runs, K_Shape* shape, bool skipLoose);
    // Bends the points along the followed curve; false, with nothing changed, when bending does
    // not apply.
    bool BendAlongFollowedCurve();
    // Some edge of the shape has an end point bound to one bone of a parent skeleton.
    bool ShapeHasBoneBoundPoint(K_Shape* shape);

    // Rebuilds the proxy's model from the current positions. Without force (the editing view)
    // nothing happens while the layer renders, and the coarse constants apply. The image, when
    // it is 32-bit and large enough, is overwritten as the inflate mode's mask.
    void Build3DMesh(bool force, const QV_PixelBuffer* image);
    // The proxy while the layer is in a 3D mode, else null (an old proxy stays unused).
    Mesh3DLayer* Active3DProxy() const;
    // Destroys the proxy, which the next drawing in a 3D mode builds again.
    void Purge3DLayer();
    // The shape's material, made in fBuildMesh and current there; second: the extruded sides'.
    K_Material3D* ShapeMaterial(K_Shape* shape, int32_t shapeIndex, bool second);
    void ExtrudeShapes(bool force);
    void LatheShapes(bool force);
    void InflateShapes(const QV_PixelBuffer* image, bool force);

    // Samples of one segment of the run: 1 when straight at both ends, else its length over the
    // spacing, kept within fewest .. most.
    static int32_t SegmentSamples(K_Curve* curve, int32_t segment, float spacing, int32_t fewest, int32_t most);
    // The left normal of the curve's direction at percent t, (0, 1) where it has none.
    static QV_Vector2 SideNormal(K_Curve* curve, float t);
    // A texture point taken through the shape's effect scale, rotation and offset about (0.5, 0.5).
    static QV_Vector2 MapEffectTexture(K_Shape* shape, const QV_Vector2& uv);
    // Box-blurs the mask's alpha up to three times, halving the radius, and clears the alpha
    // outside the shape between passes.
    static void BlurInflateMask(const QV_PixelBuffer& mask, int32_t radius);
    // The rim point where the shape's edge crosses a row (or column) of the grid between two
    // pixel columns (rows), found or added at z = 0.
    static int32_t AddInflateColumnPoint(K_Mesh3D* mesh, const QV_PixelBuffer& mask, int32_t startColumn,
                                         int32_t row, int32_t endColumn, float y, float zoom, float centerX);
    static int32_t AddInflateRowPoint(K_Mesh3D* mesh, const QV_PixelBuffer& mask, int32_t column, int32_t startRow,
                                      int32_t endRow, float x, float zoom, float centerY);

    // SWF output (meshlayer_swf.cpp), called by Draw in mode 5 with the layer transform pushed:
    // a flat layer is built once into a clip that every frame places; any other layer writes
    // its shapes into the frame's movie.
    void DrawSWF(KavoDoc* doc, XGraphics* graphics, RenderSettings* settings);
    // One cubic of layer coordinates projected to output pixels less m, as two SWF edges; the
    // part of it behind the camera is cut off.
    static void EmitSWFCubic(XGraphics* graphics, MeshLayer* layer, SWFShape shape, const QV_Vector2& p0,
                             const QV_Vector2& c1, const QV_Vector2& c2, const QV_Vector2& p3, const QV_Vector2& m);
    // One half of a cubic, in output pixels, as one quadratic or straight SWF edge.
    static void EmitSWFQuadratic(SWFShape shape, const QV_Vector2& q0, const QV_Vector2& q1, const QV_Vector2& q2,
                                 const QV_Vector2& q3);
    // Destroys the clip and every SWF shape and fill the layer made.
    void FreeSWFObjects();

    // The tessellator's collectors: every third corner makes a triangle.
    static void TessVertexToPhysicsShape(MeshLayer* layer, float x, float y, float z);
    static void TessVertexTo3DFace(MeshLayer* layer, float x, float y, float z);

    K_Mesh fMesh;
    // Fill mode of the drawing context for this layer's shapes.
    int32_t fShapeFillMode;
    // -1 not worked out, 0 not flat, 1 flat.
    int32_t fFlatCache;
    // The 3D model the tessellator is filling; not owned.
    K_Mesh3D* fBuildMesh;
    int32_t fBuildMaterial;
    int32_t fTriCornerCount;
    QV_Vector3 fTriCorners[3];
    bool fNoisyShapes;
    bool fNoisyLines;
    bool fAnimatedNoise;
    bool fExtraSketchy;
    // Fractions of the frame height.
    float fNoiseAmp;
    float fNoiseScale;
    int32_t fExtraLines;
    bool fGapFilling;
    bool fExcludeLinesFromMask;
    int32_t f3DMode;
    Mesh3DOptions f3DOptions;
    // Grey images modulating the opacity of fills and strokes; decoded on first use.
    QV_Path fFillTexture;
    QV_BaseImage fFillTextureImage;
    QV_Path fLineTexture;
    QV_BaseImage fLineTextureImage;
    // Set while RenderItem runs.
    bool fRendering;
    // The layer's own patch pass: 2 normal, 1 strokes only, 0 fills only. A patch layer drawing
    // this layer asks for its pass through the drawing (PatchPass), never by writing this.
    int32_t fPatchPass = 2;
    // For a layer bound to one bone: the bone's collision group.
    int32_t fPhysicsGroupIndex;
    // The enclosing group's collision group, recorded when the body was built.
    int32_t fCollisionGroup;
    rgb_color fCrayonLineColor;
    // The private 3D layer that shows the shapes in a 3D mode; owned.
    Mesh3DLayer* f3DProxy;
    // The second buffer shape effects work in while they finish a buffered pass.
    QV_BaseImage fEffectScratch;
    // The filled shapes before the item being rendered, by edge, for its seam strokes; started
    // afresh at item 0.
    ShapeEdgeIndex fSeamIndex;
    // SWF output: the clip of a flat layer, built once and owned; the context's matrix when it
    // was built; every SWF shape and fill the layer made, destroyed by the layer; the pen of the
    // outline being written stands where its next edge starts.
    SWFMovieClip fSWFClip = nullptr;
    QV_Matrix fSWFClipMatrix;
    QV_ArrayList fSWFShapes;
    QV_ArrayList fSWFFills;
    bool fSWFPenPlaced = false;

private:
    // The layer matrix at the frame and its inverse; false when it cannot be inverted.
    bool DeformationMatrices(int32_t frame, KavoDoc* doc, QV_Matrix& matrix, QV_Matrix& inverse);
    void DeformPointsByBones(int32_t frame);
    // The fill mode of DrawShapes' first step, clearing the mask level for the clearing modes.
    int32_t ShapeFillModeFor(XGraphics* graphics);
    // Draw's steps for the modes that show shapes, and for the overlay.
    void DrawModelAndShapes(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
                            KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings);
    void DrawOverlay(KavoDoc* doc, XGraphics* graphics, KavoLayer* currentLayer, int32_t mode, int32_t* editState);
    // DrawShape's passes (meshlayer_draw_shape.cpp); previews: the effects to preview after the
    // pass, null for none.
    void DrawShapeFill(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, MeshShapeDrawing& drawing,
                       const MeshEditorShape& editor, K_ShapeStyle* const* previews, int32_t previewCount);
    void DrawShapeStroke(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, MeshShapeDrawing& drawing,
                         const MeshEditorShape& editor, K_ShapeStyle* const* previews, int32_t previewCount);

    // RenderItem's first step: stale curve lengths dropped and profile curves resolved.
    void PrepareItemCurves(KavoDoc* doc, int32_t item);
    // The render passes (meshlayer_render_passes.cpp).
    void RenderShapeItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels,
                         const QV_PixelBuffer& scratch, MeshShapeDrawing& drawing, RenderSettings& settings);
    void RenderPass(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels, const QV_PixelBuffer& scratch,
                    MeshShapeDrawing& drawing, RenderSettings& settings, bool fillPass);
    void FillShape(XGraphics* graphics, MeshShapeDrawing& drawing, const RenderSettings& settings);
    void StrokeSeams(XGraphics* graphics, MeshShapeDrawing& drawing);
    void StrokeShape(XGraphics* graphics, MeshShapeDrawing& drawing, const RenderSettings& settings);
    // The larger end width drawn (frame-height units), 0 when nothing was drawn.
    // shapeEffects: brushes stamp and the bounds box grows (a render with shape effects, or the
    // editing view's brushes and previews).
    float StrokeSegment(XGraphics* graphics, MeshShapeDrawing& drawing, bool shapeEffects, int32_t edge, int32_t pass);
    // The edge's curve when the edge names a segment of one, else null.
    K_Curve* EdgeCurve(K_Shape* shape, int32_t edge, int32_t& segment) const;
    void FinishPass(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels, const QV_PixelBuffer& scratch,
                    MeshShapeDrawing& drawing, RenderSettings& settings, bool fillPass);
    // The fill or line texture as grey levels, decoded on first use; null when there is none.
    const QV_BaseImage* TextureMask(bool fillPass);

    // Drops the parts of the layer a block read starts afresh.
    void ResetForLoad(int32_t version);
    // The middle of the box around every point's position taken through the matrix.
    QV_Vector2 PointsCenter(const QV_Matrix& matrix) const;
    // The 3D modes, one shape (or curve) at a time (meshlayer_3d.cpp, meshlayer_inflate.cpp).
    void ExtrudeShape(K_Shape* shape, int32_t index, bool force, Platform::Tessellator& tessellator);
    void AddCapTexturePoints(K_Shape* shape, int32_t firstPoint, int32_t firstCap);
    void LatheCurve(K_Shape* shape, K_Curve* curve, bool force);
    void InflateShape(K_Shape* shape, int32_t index, QV_Graphics& graphics, const QV_PixelBuffer& mask, bool force);
    // Hands the shape's filled outline to the tessellator for the physics body.
    void TessellateShapeForPhysics(K_Shape* shape, Platform::Tessellator& tessellator);
};
