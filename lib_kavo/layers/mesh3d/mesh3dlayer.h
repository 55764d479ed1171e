// A layer that shows a 3D model.
#pragma once

#include <vector>

#include "framework/core/streams/qv_path.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/mesh3d/gorveactorgroup.h"
#include "lib_kavo/layers/mesh3doptions.h"
#include "lib_kavo/mesh3d/k_mesh3d.h"

// The renderer's scratch for one mesh point, kept between frames.
struct Mesh3DRenderPoint {
    // The projection of the posed point, before the divide by w.
    float x = 0, y = 0, z = 0, w = 1;
    // The posed point in model space.
    QV_Vector3 posed;
};

// A K_Mesh3D read from an OBJ file (or built by a vector layer in 3D, which keeps one of these as
// its proxy), drawn by its own depth-buffered renderer with the options of f3DOptions.
//
// The implementation is spread over mesh3dlayer.cpp (the class, channels, media),
// mesh3dlayer_block.cpp (the document block), mesh3dlayer_shading.cpp (the drawing's small rules)
// and mesh3dlayer_render.cpp (drawing and rendering).
class Mesh3DLayer : public KavoLayer {
public:
    // Clears the editing-overlay bit, binds to the whole parent skeleton (-3) and turns scale
    // compensation off.
    Mesh3DLayer();
    ~Mesh3DLayer() override;

    int32_t LayerType() const override;
    // The block: "{", the generic values, the model file, the options, the edge offset, the mesh,
    // "}". Documents before version 20 read the model file again over the stored mesh.
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    // The layer's own fields, read and written after the generic ones (KavoLayer::Fields).
    static const KavoFieldTable<Mesh3DLayer>& OwnFields();
    // The base's files, then every material's texture and opacity map.
    void GatherMedia(const char* folder) override;
    // The base's frame change, then the layer script.
    void SetCurFrame(int32_t frame) override;
    // Scene export of the posed model: kind 1 Wavefront OBJ (with its MTL file beside a file
    // stream), kind 2 a POV-Ray mesh2 at the stream's indentation; other kinds write nothing.
    // The values carry "mtlPath" and the index bases "ptBase", "normBase" and "texBase", which
    // the layer advances by what it wrote so the next layer's OBJ indices follow on.
    void ExportHTML5(QV_IoStream& stream, int32_t exportKind, QV_Message* values) override;
    // Editor drawing in the canvas's draw modes: markers (2), the model, or face picking (10).
    void Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
              KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings) override;
    int32_t CountRenderItems() override;
    // The model for a final frame, supersampled when the job smooths its pictures.
    void RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels,
                    const QV_PixelBuffer& scratch, int32_t item, RenderSettings* settings) override;
    // Two empty places, then the base's 26 entries.
    int32_t NumChannels() override;
    void GetChannelInfo(int32_t id, KavoLayerChannel& info) override;
    AnimChannel* Channel(int32_t id, int32_t sub, KavoDoc* doc) override;

    // Stores the path; only a lower-case "obj" extension reads the file into the mesh.
    void SetSourceMesh(const char* path);
    const QV_Path& SourceMesh() const { return fSourceMesh; }
    void SetEdgeOffset(float offset) { fEdgeOffset = offset; }
    float EdgeOffset() const { return fEdgeOffset; }

    // Figure operations that 3D layers answer with fixed values.
    bool IsGorveLayer() const { return false; }
    GorveActorGroup* GetGorveActorGroup(int32_t) const { return nullptr; }
    void UpdateGorveParameters() {}
    void SetSelectedGorveActorGroup(int32_t) {}
    int32_t SelectedGorveActorGroup() const { return -1; }

    // Pieces of the renderer, public for the canvas and for tests.
    //
    // The raster's fill kind of a face: textured or plain, lit per corner or toon-shaded.
    static int32_t FaceFillKind(bool textured, bool meshHasNormals, int32_t shadingMode);
    // (-1, 1, 2) turned about x by the tilt, then about y by the pan, normalised.
    static QV_Vector3 LightDirection(float pan, float tilt);
    // 0.1 plus the lit part, at most 1.
    static float CornerShade(const QV_Vector3& normal, const QV_Vector3& light);
    // Hatch strokes at a corner of that shade: (1 - shade) x density / 50, rounded, none below 0.5.
    static int32_t HatchStrokes(float shade, int32_t density);
    // Of every ten faces, how many fast drawing keeps: 1 to 9, or 10 for a mesh within the budget.
    static int32_t FastDrawShare(int32_t faceCount, int32_t budget);
    // The skeleton that bends the model at the document frame: the parent bone or switch
    // layer's; for a vector layer's proxy its source layer's parent's, and only while the source
    // is lathed, as the other modes are built from points the bones have already moved. None at
    // frame 0 unless a bone tool is active.
    K_Skeleton* BendingSkeleton(KavoDoc* doc, int32_t docFrame) const;
    // The point carried by the layer matrix into the skeleton's flexible binding (x and y
    // only) and back; unchanged without a skeleton.
    static QV_Vector3 BendPoint(K_Skeleton* skeleton, const QV_Matrix& layerMatrix, const QV_Matrix& inverseLayer,
                                const QV_Vector3& point);
    // The drawing context's mask mode for the layer's masking in the editor, under the view
    // flags of the drawing (the preference's without them).
    int32_t EditorMaskMode(bool hasMaskBuffer, int32_t viewFlags) const;
    int32_t EditorMaskMode(bool hasMaskBuffer) const;

    Mesh3DOptions f3DOptions;
    QV_Path fSourceMesh;
    K_Mesh3D fMesh;
    // Stored and offered to scripts; drawing does not use it.
    float fEdgeOffset;
    // Fast editor drawing of a larger mesh draws only a share of the faces.
    int32_t fMaxDrawFaces;
    // One per mesh point, grown and never shrunk.
    std::vector<Mesh3DRenderPoint> fRenderPoints;
    // The vector layer this one stands for when it is a proxy; not owned.
    KavoLayer* fSourceLayer;
    // The face found by the last pick drawing, -1 for none.
    int32_t fPickedFace;

private:
    struct Pass;
    // mesh3dlayer_export.cpp
    struct ExportPose;
    void PrepareExportPose(ExportPose& pose);
    QV_Vector3 ExportPoint(const ExportPose& pose, int32_t index) const;
    QV_Vector3 ExportNormal(const ExportPose& pose, int32_t index) const;
    // The source vector layer's name for a proxy, else the layer's own.
    const char* ExportName() const;
    void ExportOBJ(QV_IoStream& stream, QV_Message& values);
    void ExportPOV(QV_IoStream& stream, QV_Message& values);
    // The steps both drawings share: matrices, points, normals, faces, edges.
    void DrawModel(Pass& pass);
    void PreparePoints(Pass& pass);
    void DrawFaces(Pass& pass, bool strokesOnly);
    void DrawFace(Pass& pass, int32_t index, bool strokesOnly);
    void DrawHatching(Pass& pass, const K_Face3D& face, const float* shades);
    void DrawEdges(Pass& pass);
    static bool RasterFlip(const Pass& pass);
    // The point bent by the skeleton (when one applies) in model space.
    QV_Vector3 Posed(const Pass& pass, const QV_Vector3& point) const;
};
