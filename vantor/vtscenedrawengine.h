// The drawing back end of a scene. The library runs the frame (which passes, over which objects,
// geometries, element groups and materials); every actual drawing step is a pure operation that
// the host implements in its own derived class. Operations with a body here do nothing unless the
// host overrides them.
//
// Copying is not offered: the engine owns its tool info and images.
#pragma once

#include "platform/brevik/bmatrix.h"
#include "platform/brevik/bsubject.h"
#include "vantor/vantor_export.h"

#include <cstdint>

struct ELEMENT;
class VTEdge;
class VTGeom;
class VTLight;
class VTMaterial;
class VTObject;
class VTScene;
class VTSceneDrawOptions;

class VANTOR_EXPORT VTSceneDrawEngine : public BSubject {
public:
    enum DrawPassType : int32_t {
        kNormalPass = 0,
        kTransparencyPass = 1,
        kPickPass = 2,
        kDropShadowPass = 3,
        kDropShadowLinesPass = 4,
        kShadowMapPass = 5,
        kShadowMapDPSMPass = 6,
        kAOPrepPass = 7,
        kAOPass = 8,
    };

    VTSceneDrawEngine() = default;
    ~VTSceneDrawEngine() override;

    // Called by the library in the order of a frame.
    virtual void SetupSceneView(VTScene* scene) = 0;
    virtual void PreShaderPass(VTScene* scene) = 0;
    virtual void PreShaderPassOff() = 0;
    virtual void LightRemoved(VTLight* /*light*/) {}
    virtual int DrawScenePick(VTScene* scene) = 0;
    virtual void DrawCurrentObjectHilight(VTScene* scene, const float matrix[4][4]) = 0;
    virtual void BeginWireStage(VTMaterial* material) = 0;
    virtual void BeginLineStage(VTMaterial* material) = 0;
    virtual void BeginFillStage(VTMaterial* material) = 0;
    virtual void ApplyMaterial(VTMaterial* material) = 0;
    virtual void BeginEdgeStage(VTMaterial* material, int mode) = 0;
    virtual void BeginShadowlessFrame() = 0;
    virtual void BeginDropShadow() = 0;
    virtual void EndDropShadow() = 0;
    virtual VTSceneDrawOptions* DrawOptions() = 0;
    virtual void SetLineWidth(float width) = 0;
    virtual void DrawEdge(VTGeom* geom, VTEdge* edge) = 0;
    virtual void EnableClientArrays() {}
    virtual void DisableClientArrays() {}
    virtual void PushPickName(int name) = 0;
    virtual void PopPickName() = 0;
    virtual void SetDepthWrite(bool on) = 0;
    virtual void SetDepthTest(bool on) = 0;

    // Arrays and elements.
    virtual void SetVertexArray(const VERTEX* positions, int count) = 0;
    virtual void VertexColor(float r, float g, float b) = 0;
    virtual void SetNormalArray(const VERTEX* normals, int count) = 0;
    virtual void SetColorArray(const VERTEX* colors, int count) = 0;
    virtual void UseTangentArrays(const VERTEX* /*tangents*/, const VERTEX* /*binormals*/, int /*count*/) {}
    virtual void SetTexCoordArray(const float* coords, int count) = 0;
    virtual void DrawQuads(int count, const int32_t* indices, const int32_t* polygonIds) = 0;
    virtual void DrawTriangles(int count, const int32_t* indices, const int32_t* polygonIds) = 0;
    virtual void BeginTexturedQuads() = 0;
    virtual void BeginTexturedTriangles() = 0;
    virtual void BeginPolygon() = 0;
    virtual void EndTexturedQuads() = 0;
    virtual void EndTexturedTriangles() = 0;
    virtual void EndPolygon() = 0;
    virtual void VertexNormal(float x, float y, float z) = 0;
    virtual void PolygonNormal(float x, float y, float z) = 0;
    virtual void Vertex(float x, float y, float z, int vertexIndex) = 0;
    virtual void DrawTexturedTriangle(const int32_t* indices, int polygonId, const float* u, const float* v) = 0;
    virtual void DrawTexturedQuad(const int32_t* indices, int polygonId, const float* u, const float* v) = 0;
    virtual void DrawLinePolygon(int length, const int32_t* vertexIndices, ELEMENT* polygon) = 0;
    virtual void DrawPointSet(int length, const int32_t* vertexIndices, ELEMENT* polygon) = 0;
    virtual void BindGeomTexCoords(VTGeom* geom) = 0;
    virtual void PrepareGeomDraw(VTScene* scene) = 0;
    virtual bool MaterialWantsShading(VTMaterial* material) = 0;

    // Element groups drawn by the back end itself.
    virtual void DrawEditGroupElements(VTGeom* geom, VTMaterial* material, VTMaterial* sceneMaterial,
                                       VTScene* scene) = 0;
    virtual void DrawCollisionElements(VTGeom* geom, VTMaterial* material, VTMaterial* sceneMaterial,
                                       VTObject* object) = 0;
    virtual void DrawGroupDisplay(VTScene* scene) = 0;
    virtual void CollectTransparent(VTGeom* geom, VTMaterial* material, VTMaterial* sceneMaterial,
                                    VTScene* scene) = 0;
    virtual void CollectTransparentIndexed(VTGeom* geom, VTMaterial* material, VTMaterial* sceneMaterial,
                                           VTScene* scene, int objectIndex) = 0;
    virtual void DrawCollectedTransparent(VTMaterial* sceneMaterial, VTScene* scene) = 0;
    virtual void SortCollectedTransparent() = 0;

    // Layers of the frame, textures and hardware state; nothing unless overridden.
    virtual void DrawBackgroundMovie(VTScene* /*scene*/) {}
    virtual void DrawBackgroundPicture(VTScene* /*scene*/) {}
    virtual void DrawBitMaps(VTScene* /*scene*/) {}
    virtual void DrawCustomLines(VTScene* /*scene*/) {}
    virtual void DrawCustomVerts(VTScene* /*scene*/) {}
    virtual void DrawPickedverts(VTScene* /*scene*/) {}
    virtual void DrawWaterMark(VTScene* /*scene*/) {}
    virtual bool CanDoRealtimeShadows() { return false; }
    virtual bool HardwareShadowEnabled() { return false; }
    virtual bool LoadShaderExtensions() { return false; }
    virtual bool WantsAnotherRedraw() { return false; }
    virtual void PushAllAttrib() {}
    virtual void PopAttrib() {}
    virtual int CreateNoiseTexture() { return 0; }
    virtual int LoadTextureForShader(const char* /*path*/, unsigned int& id)
    {
        id = 0;
        return 0;
    }
    virtual void UnbindTexture() {}
    virtual void FreeTextures() {}
    virtual void FreeTextureForShader(unsigned int /*id*/) {}
    virtual void EnableMultitexture3D(unsigned int /*texture*/, int /*unit*/) {}
    virtual void DisableMultitexture3D() {}
    virtual void EnableMultitexture2D(unsigned int /*texture*/, int /*unit*/) {}
    virtual void DisableMultitexture2D() {}
    virtual void EnableAOPrepShader() {}
    virtual void EnableDPSMShader() {}
    virtual void InitShaderEngine() {}

    virtual bool ShaderRecompiled() { return fShaderRecompiled; }
    virtual void SetShaderRecompiled(bool on) { fShaderRecompiled = on; }

    void SetScene(VTScene* scene) { fScene = scene; }
    VTScene* Scene() const { return fScene; }
    void SetDrawPass(DrawPassType pass) { fDrawPass = pass; }
    DrawPassType DrawPass() const { return fDrawPass; }
    bool DoingDropShadow() const { return fDrawPass >= kDropShadowPass && fDrawPass <= kShadowMapDPSMPass; }
    bool DoingDropShadowLines() const { return fDrawPass == kDropShadowLinesPass; }
    bool DoingShadowMapgGeneration() const { return fDrawPass == kShadowMapPass; }
    bool DoingAO() const { return fDrawPass == kAOPrepPass || fDrawPass == kAOPass; }

private:
    VTScene* fScene = nullptr;
    bool fShaderRecompiled = false;
    DrawPassType fDrawPass = kNormalPass;
};
