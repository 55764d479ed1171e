// The vector layer: one mesh of points, curves, shapes and point groups, with its drawing
// options, its 3D options and the physics bodies it builds.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/streams/qv_path.h"
#include "framework/core/values/qv_vector3.h"
#include "framework/core/values/rgb_color.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/mesh3doptions.h"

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

// The implementation is spread over meshlayer.cpp (life cycle, frame, flatness),
// meshlayer_block.cpp (the document block), meshlayer_channels.cpp (the channel table),
// meshlayer_physics.cpp (bodies and the tessellator's collectors), meshlayer_outline.cpp
// (outline runs) and meshlayer_bending.cpp (bending along a followed curve, bone-bound shapes).
class MeshLayer : public KavoLayer {
public:
    MeshLayer();
    ~MeshLayer() override;

    int32_t LayerType() const override;
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    // Only the OBJ and POV-Ray scene exports of a layer in a 3D mode reach this layer's model.
    void ExportHTML5(QV_IoStream& stream, int32_t exportKind, QV_Message* values) override;
    // Curve lengths go stale, channels and points move to the frame, the points bend along a
    // followed curve, the shapes move, and the layer script runs.
    void SetCurFrame(int32_t frame) override;
    // One item per shape.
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

    K_Mesh& Mesh() { return fMesh; }

    // Every contour of the shape's outline ends where it starts (within 1e-6).
    bool IsOutlineClosed(K_Shape* shape);
    // Appends the shape's outline runs in walking order; the caller owns the list's records.
    void CollectShapeOutline(std::vector<MeshOutlineRun>& runs, K_Shape* shape, bool skipLoose);
    // Bends the points along the followed curve; false, with nothing changed, when bending does
    // not apply.
    bool BendAlongFollowedCurve();
    // Some edge of the shape has an end point bound to one bone of a parent skeleton.
    bool ShapeHasBoneBoundPoint(K_Shape* shape);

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
    // A patch layer's pass while it draws this layer: 2 normal, 1 strokes only, 0 fills only.
    static int32_t fPatchPass;
    // For a layer bound to one bone: the bone's collision group.
    int32_t fPhysicsGroupIndex;
    // The enclosing group's collision group, recorded when the body was built.
    int32_t fCollisionGroup;
    rgb_color fCrayonLineColor;
    // The private 3D layer that shows the shapes in a 3D mode; owned.
    Mesh3DLayer* f3DProxy;

private:
    // Drops the parts of the layer a block read starts afresh.
    void ResetForLoad(int32_t version);
    // The middle of the box around every point's position taken through the matrix.
    QV_Vector2 PointsCenter(const QV_Matrix& matrix) const;
    // Hands the shape's filled outline to the tessellator for the physics body.
    void TessellateShapeForPhysics(K_Shape* shape, Platform::Tessellator& tessellator);
};
