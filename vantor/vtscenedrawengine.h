// The drawing back end of a scene. The library runs the frame (which passes, over which objects,
// geometries, element groups and materials); every actual drawing step is a pure operation that
// the host implements in its own derived class. Operations with a body here do nothing unless the
// host overrides them.
//
// Copying is not offered: the engine owns its tool info, images and toon buffer.
//
// Slots the library does not tell apart got their names here once: PrintPolyVerts is slot 4 and
// UpdateHWLightShadowInfo 76, PreliteAxis 10 and SetLightingOn 82, CanDoRealtimeShadows 78,
// LoadShaderExtensions 93 and WantsAnotherRedraw 105; the seven layers 67 to 73 are DrawBitMaps,
// DrawPickedverts, DrawWaterMark, DrawCustomVerts, DrawCustomLines, DrawBackgroundMovie and
// DrawBackgroundPicture, so the frame calls 72, 73 and 67 before the geometry and 67, 71, 70, 68
// and 69 after it.
//
// Where the frame leaves a choice: tangent arrays are handed on when the geometry has both
// tangents and binormals; the collected transparent polygons are sorted and drawn when
// SetSortTransparent is on; a control mesh drawn in the wire stage with its own material and
// line width is followed by the scene material and width 1 again; immediate-mode polygons of 255
// or more corners are drawn as triangle fans.
#pragma once

#include "platform/brevik/barray.h"
#include "platform/brevik/bmatrix.h"
#include "platform/brevik/bstring.h"
#include "platform/brevik/bsubject.h"
#include "vantor/vantor_export.h"

#include <cstdint>

struct ELEMENT;
class CQB_Offscreen;
class VTAppToolInfo;
class VTShaderCompiler;
class VTShaderEngine;
class VTEdge;
class VTGeom;
class VTLight;
class VTMaterial;
class VTObject;
class VTScene;
class VTSceneDrawOptions;

// Its values are the host's back end's; the library only passes them on.
enum LightInfoType : int32_t {};

// One transparent polygon as the back end collects it; the library only empties the list.
struct VTTransPolyRec {
    VTGeom* fGeom = nullptr;
    VTMaterial* fMaterial = nullptr;
    int32_t fPolygon = 0;
    int32_t fObjectIndex = 0;
    float fDepth = 0.0f;
};

// Fits a rectangle (left, top, right, bottom) with the aspect ratio of reference inside outer,
// centred.
VANTOR_EXPORT void ComputeInset(const int32_t outer[4], const int32_t reference[4], int32_t out[4]);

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

    // The virtual operations in slot order (0 is the destructor, 1 to 3 the subject's). The
    // HostOperation slots are the back end's and never called by the library.
    virtual void PrintPolyVerts(VTGeom* /*geom*/, int /*count*/) {}
    virtual void SetupSceneView(VTScene* scene) = 0;
    virtual void PreShaderPass(VTScene* scene) = 0;
    virtual void PreShaderPassOff() = 0;
    virtual void LightRemoved(VTLight* /*light*/) {}
    virtual int DrawScenePick(VTScene* scene) = 0;
    virtual void PreliteAxis(int /*axis*/) {}
    virtual void HostOperation11() = 0;
    virtual void HostOperation12() = 0;
    virtual void HostOperation13() = 0;
    virtual void HostOperation14() = 0;
    virtual void DrawCurrentObjectHilight(VTScene* scene, const float matrix[4][4]) = 0;
    virtual void HostOperation16() = 0;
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
    virtual void SetVertexArray(const VERTEX* positions, int count) = 0;
    virtual void VertexColor(float r, float g, float b) = 0;
    // A null array and 0 switch normals off.
    virtual void SetNormalArray(const VERTEX* normals, int count) = 0;
    virtual void SetColorArray(const VERTEX* colors, int count) = 0;
    virtual void UseTangentArrays(const VERTEX* /*tangents*/, const VERTEX* /*binormals*/, int /*count*/) {}
    virtual void SetTexCoordArray(const float* coords, int count) = 0;
    // Four vertex indices per quad, three per triangle; one polygon id each.
    virtual void DrawQuads(int count, const int32_t* indices, const int32_t* polygonIds) = 0;
    virtual void DrawTriangles(int count, const int32_t* indices, const int32_t* polygonIds) = 0;
    virtual void BeginTexturedQuads() = 0;
    virtual void BeginTexturedTriangles() = 0;
    virtual void BeginPolygon() = 0;
    virtual void HostOperation44() = 0;
    virtual void EndTexturedQuads() = 0;
    virtual void EndTexturedTriangles() = 0;
    virtual void EndPolygon() = 0;
    virtual void VertexNormal(float x, float y, float z) = 0;
    virtual void PolygonNormal(float x, float y, float z) = 0;
    virtual void Vertex(float x, float y, float z, int vertexIndex) = 0;
    virtual void HostOperation51() = 0;
    virtual void HostOperation52() = 0;
    virtual void HostOperation53() = 0;
    virtual void DrawEditGroupElements(VTGeom* geom, VTMaterial* material, VTMaterial* sceneMaterial,
                                       VTScene* scene) = 0;
    virtual void HostOperation55() = 0;
    virtual void DrawCollisionElements(VTGeom* geom, VTMaterial* material, VTMaterial* sceneMaterial,
                                       VTObject* object) = 0;
    virtual void DrawGroupDisplay(VTScene* scene) = 0;
    virtual bool MaterialWantsShading(VTMaterial* material) = 0;
    virtual void PrepareGeomDraw(VTScene* scene) = 0;
    // The coordinate pointers are null for a polygon without texture coordinates.
    virtual void DrawTexturedTriangle(const int32_t* indices, int polygonId, const float* u, const float* v) = 0;
    virtual void DrawTexturedQuad(const int32_t* indices, int polygonId, const float* u, const float* v) = 0;
    virtual void DrawLinePolygon(int length, const int32_t* vertexIndices, ELEMENT* polygon) = 0;
    virtual void DrawPointSet(int length, const int32_t* vertexIndices, ELEMENT* polygon) = 0;
    virtual void HostOperation64() = 0;
    virtual void HostOperation65() = 0;
    virtual void BindGeomTexCoords(VTGeom* geom) = 0;
    // The layers of a frame, nothing unless overridden. Before the geometry the normal pass
    // draws DrawBackgroundMovie, DrawBackgroundPicture and DrawBitMaps; after it DrawBitMaps,
    // DrawCustomLines, DrawCustomVerts, DrawPickedverts and DrawWaterMark.
    virtual void DrawBitMaps(VTScene* /*scene*/) {}
    virtual void DrawPickedverts(VTScene* /*scene*/) {}
    virtual void DrawWaterMark(VTScene* /*scene*/) {}
    virtual void DrawCustomVerts(VTScene* /*scene*/) {}
    virtual void DrawCustomLines(VTScene* /*scene*/) {}
    virtual void DrawBackgroundMovie(VTScene* /*scene*/) {}
    virtual void DrawBackgroundPicture(VTScene* /*scene*/) {}
    // One frame of the scene: -1 for a null scene, the pick result in pick mode, else 0.
    virtual int DrawScene(VTScene* scene, float matrix[4][4]);
    virtual void SetDepthTest(bool on) = 0;
    virtual void UpdateHWLightShadowInfo(int /*light*/, void* /*data*/) {}
    virtual bool GetHWLightInfo(int /*light*/, LightInfoType /*type*/, float* /*values*/) { return false; }
    virtual bool CanDoRealtimeShadows() { return false; }
    virtual bool HardwareShadowEnabled() { return false; }
    virtual void PushAllAttrib() {}
    virtual void PopAttrib() {}
    virtual void SetLightingOn(bool /*on*/) {}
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
    virtual void DrawScenePolys(VTScene* scene);
    virtual bool LoadShaderExtensions() { return false; }
    virtual bool ShaderRecompiled() { return fShaderRecompiled; }
    virtual void SetShaderRecompiled(bool on) { fShaderRecompiled = on; }
    virtual void DrawSortedElements(VTGeom* geom, VTMaterial* material, VTMaterial* sceneMaterial, VTScene* scene);
    virtual void DrawSortedLines(VTGeom* geom, VTMaterial* material, VTMaterial* sceneMaterial, VTScene* scene);
    virtual void EnableAOPrepShader() {}
    virtual void EnableDPSMShader() {}
    virtual void CollectTransparent(VTGeom* geom, VTMaterial* material, VTMaterial* sceneMaterial,
                                    VTScene* scene) = 0;
    virtual void CollectTransparentIndexed(VTGeom* geom, VTMaterial* material, VTMaterial* sceneMaterial,
                                           VTScene* scene, int objectIndex) = 0;
    virtual void DrawCollectedTransparent(VTMaterial* sceneMaterial, VTScene* scene) = 0;
    virtual void SortCollectedTransparent() = 0;
    virtual void InitShaderEngine() {}
    virtual bool WantsAnotherRedraw() { return false; }

    void SetScene(VTScene* scene) { fScene = scene; }
    VTScene* Scene() const { return fScene; }
    void SetDrawPass(DrawPassType pass) { fDrawPass = pass; }
    DrawPassType DrawPass() const { return fDrawPass; }
    bool DoingDropShadow() const { return fDrawPass >= kDropShadowPass && fDrawPass <= kShadowMapDPSMPass; }
    bool DoingDropShadowLines() const { return fDrawPass == kDropShadowLinesPass; }
    bool DoingShadowMapgGeneration() const { return fDrawPass == kShadowMapPass; }
    bool DoingAO() const { return fDrawPass == kAOPrepPass || fDrawPass == kAOPass; }

    // The host's modelling-tool state; the engine owns it and deletes the one it replaces.
    void SetGroupToolInfo(VTAppToolInfo* info);
    VTAppToolInfo* GroupToolInfo() const { return fToolInfo; }
    bool GroupModeOn() const;
    void SetShaderSupport(bool on) { fShaderSupport = on; }
    bool ShaderSupport() const { return fShaderSupport; }
    // The next frame frees textures and deletes every compiled shader.
    void RequestShaderReset() { fShaderResetRequest = true; }
    void SetShaderEngine(VTShaderEngine* engine) { fShaderEngine = engine; }
    VTShaderEngine* ShaderEngine() const { return fShaderEngine; }
    bool ShaderEngineInitialized() const { return fShaderEngine && !fShaderEngineNeedsInit; }
    VTMaterial* CurrentMaterial() const { return fCurrentMaterial; }
    VTGeom* CurrentGeom() const { return fCurrentGeom; }
    int DrawStage() const { return fDrawStage; }
    bool WaterMarkOn() const { return fWaterMarkOn; }
    void SetWaterMarkOn(bool on) { fWaterMarkOn = on; }
    void SetWatermarkString(const BString& text) { fWatermark = text; }
    const BString& WatermarkString() const { return fWatermark; }
    void SetImmediatePolygons(bool on) { fImmediatePolygons = on; }
    void SetNoNormals(bool on) { fNoNormals = on; }
    void SetControlsOn(bool on) { fControlsOn = on; }
    bool ControlsOn() const { return fControlsOn && fAllowHilightControl; }
    void SetAllowHilightControl(bool on) { fAllowHilightControl = on; }
    bool AllowHilightControl() const { return fAllowHilightControl; }
    void SetAllowHWShadingInTracking(bool on) { fAllowHWShadingInTracking = on; }
    bool AllowHWShadingInTracking() const { return fAllowHWShadingInTracking; }
    // The back end may store a bitmap through the address; the engine then owns it.
    CQB_Offscreen** GetPastedImage() { return &fPastedImage; }
    void DeletePastedImage();
    void SetHostAppCameraData(void* data) { fHostCameraData = data; }
    void* HostAppCameraData() const { return fHostCameraData; }
    void SetCameraMxProc(void (*proc)(void*, void*)) { fCameraMxProc = proc; }

    bool SubPass() const { return fSubPass; }
    void SetTransparencyDepthWrite(bool on) { fTransparencyDepthWrite = on; }
    void SetSortTransparent(bool on) { fSortTransparent = on; }
    BArray<VTTransPolyRec>& TransparentRecords() { return fTransparentRecords; }

    bool WantsShaderForMaterial(VTMaterial* objectMaterial, VTMaterial* groupMaterial);
    // Two floats (0.5, lit fraction) per normal; nothing when the buffer cannot grow.
    void GenerateToonUVS(const VERTEX* normals, int count);
    const float* ToonCoords() const { return fToonCoords; }
    int ToonCoordCount() const { return fToonCoordCount; }
    void UpdateBoundingBoxes();

private:
    // The stage operation of the current stage with that material.
    void BeginStage(VTMaterial* material);
    // Sets the shader engine's engine-enabled state, when it exists and is app enabled.
    void MarkShaderEngineActive(bool on);
    VTShaderCompiler* Compiler() const;
    bool DrawGeometryOption();
    // Stage 1 of a frame, and its drawing of one geometry in group or collision mode.
    void DrawWireStage(VTScene* scene);
    bool DrawToolElements(VTScene* scene, VTObject* object, VTGeom* geom, VTMaterial* sceneMaterial, float grey);
    void DrawEdgeStage(VTScene* scene);
    void DrawPolygonGroup(VTGeom* geom, const int32_t* polygons, int count, bool shading, bool vertexColors);
    void DrawFans(VTGeom* geom, const int32_t* polygons, int count, bool textured);

protected:
    // The back end's own; the library only zeroes them.
    uint32_t fBackEndWords[2] = {};

private:
    bool fShaderSupport = false;

protected:
    bool fBackEndFlag = false;
    uint32_t fBackEndWord = 0;

private:
    bool fShaderResetRequest = false;

protected:
    float fBackEndMatrices[2][4][4] = {};

private:
    VTMaterial* fCurrentMaterial = nullptr;
    VTScene* fScene = nullptr;
    VTAppToolInfo* fToolInfo = nullptr;  // owned
    int32_t fDrawStage = 0;  // 0 fill, 1 wire, 2 line, 3 edge
    VTGeom* fCurrentGeom = nullptr;
    bool fSubPass = false;
    bool fSortTransparent = false;
    bool fTransparencyDepthWrite = false;
    bool fWaterMarkOn = false;
    BString fWatermark;
    bool fImmediatePolygons = false;
    bool fNoNormals = false;
    bool fControlsOn = false;
    bool fAllowHilightControl = true;
    bool fAllowHWShadingInTracking = true;
    bool fShaderRecompiled = false;
    CQB_Offscreen* fOffscreenImage = nullptr;  // owned, the back end's
    CQB_Offscreen* fPastedImage = nullptr;  // owned
    float* fToonCoords = nullptr;  // owned memory block, two floats per vertex
    int32_t fToonCoordCount = 0;
    BArray<VTTransPolyRec> fTransparentRecords{1024, 0};
    void* fHostCameraData = nullptr;
    void (*fCameraMxProc)(void*, void*) = nullptr;
    bool fShaderEngineNeedsInit = true;
    VTShaderEngine* fShaderEngine = nullptr;  // the back end's
    DrawPassType fDrawPass = kNormalPass;
};
