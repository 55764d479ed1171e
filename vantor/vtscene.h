// The preview scene: its objects, cameras, lights and materials, its state bits and display
// modes, and the process-wide current scene through which materials, objects, geometry and the
// shader log reach it. The scene owns its objects, cameras and lights, not its materials; it
// draws nothing itself but hands every frame to the host's draw engine.
//
// Copying is not offered: a copy would share the objects, cameras and lights that both would
// delete.
#pragma once

#include "platform/brevik/barray.h"
#include "vantor/vantor_export.h"
#include "vantor/vtbbox.h"
#include "vantor/vtmaterial.h"
#include "vantor/vtmaterialcolor4.h"

#include <cstdint>

class VTCamera;
class VTLight;
class VTMaterial;
class VTObject;
class VTSceneDelegate;
class VTSceneDrawEngine;

// Its values are the host's; the scene stores and hands them back only.
enum ToonToneStyleID : int32_t {};

class VANTOR_EXPORT VTScene {
public:
    enum Flags : uint32_t {
        kChanged = 0x1,
        kPickPolys = 0x2,
        kPickEdges = 0x4,
        kPickVerts = 0x8,
        kPickObject = 0x10,
        kPickAxes = 0x20,
        kPickShadows = 0x40,
        kControlMeshVisible = 0x80,
        kSurfaceVisible = 0x100,
        kDrawDropShadows = 0x200,
        kDepthCueOn = 0x400,
        kCameraTrackingOn = 0x800,
        kNeedsShadowRedraw = 0x1000,
        kPickZObjects = 0x2000,
    };

    // Becomes the current scene.
    VTScene();
    VTScene(const VTScene&) = delete;
    VTScene& operator=(const VTScene&) = delete;
    virtual ~VTScene();

    using PrepareProc = int (*)(VTScene* scene, void* data);
    using EndProc = void (*)(VTScene* scene, void* data);

    static VTScene* CurrentScene() { return mCurrentScene; }
    static void SetCurrentScene(VTScene* scene) { mCurrentScene = scene; }

    // List accessors answer null for an index outside the list.
    int NumLights() const { return fLights.GetCount(); }
    VTLight* Light(int index) const { return At(fLights, index); }
    // -1 for a null light; otherwise appends it (the scene then owns it) and performs the changed
    // step.
    int AddLight(VTLight* light);
    void ClearLights();
    // -1 for a null light or one not in the list.
    int RemoveLight(VTLight* light);

    int NumObjects() const { return fObjects.GetCount(); }
    VTObject* Object(int index) const { return At(fObjects, index); }
    int AddObject(VTObject* object);
    int RemoveObject(VTObject* object);
    void ClearObjects();
    VTObject* ObjectByInternalName(const char* name) const;
    int NumCameras() const { return fCameras.GetCount(); }
    VTCamera* Camera(int index) const { return At(fCameras, index); }
    int AddCamera(VTCamera* camera);
    int NumMaterials() const { return fMaterials.GetCount(); }
    VTMaterial* Material(int index) const { return At(fMaterials, index); }
    // The list itself; a material put in through it is not told, so it cannot leave the list
    // when it is destroyed unless this scene is the current one.
    BArray<VTMaterial*>& Materials() { return fMaterials; }
    // -1 for a null material; a material already listed is appended again.
    int AddMaterial(VTMaterial* material);
    // The first occurrence, with the changed step; nothing when absent.
    void RemoveMaterial(VTMaterial* material);
    // Empties the list (the materials are not deleted) and performs the changed step.
    void ClearMaterials();
    // None for a null or empty name; with create, an absent name makes and lists a material of
    // that internal and external name.
    VTMaterial* FindMaterial(const char* name, bool create);
    void AttachAllMaterials();
    // Objects, lights and the material list go; the cameras stay.
    void ClearScene();
    // Adds one object that owns the geometry read; -1 and nothing added when reading fails.
    int AddWavefront(const char* path, bool generateCreases);

    // Current items; -1 or null when none.
    void SetCurrentObject(VTObject* object) { fCurrentObject = object; }
    VTObject* CurrentObject() const { return fCurrentObject; }
    void SetCurrentObjectByInternalName(const char* name);
    void SetEditGroupObject(const char* name);
    VTObject* EditGroupObject() const { return fEditGroupObject; }
    void SetMouseoverObject(VTObject* object) { fMouseoverObject = object; }
    VTObject* MouseoverObject() const { return fMouseoverObject; }
    void SetGroundObject(VTObject* object) { fGroundObject = object; }
    VTObject* GroundObject() const { return fGroundObject; }
    void SetCurCamera(int index) { fCurCamera = index; }
    // Its position in the list, -1 when it is not listed.
    void SetCurCamera(VTCamera* camera);
    // Null when the current index is outside the list.
    VTCamera* CurCamera() const { return Camera(fCurCamera); }
    int CurCameraIndex() const { return fCurCamera; }
    void SetCurGeom(int index) { fCurGeom = index; }
    int CurGeom() const { return fCurGeom; }
    void SetCurPoly(int index) { fCurPoly = index; }
    int CurPoly() const { return fCurPoly; }
    void SetCurEdge(int index) { fCurEdge = index; }
    int CurEdge() const { return fCurEdge; }
    void SetCurVert(int index) { fCurVert = index; }
    int CurVert() const { return fCurVert; }

    // true: the changed step (bits 0x1 and 0x1000 and every light's shadow-dirty bit);
    // false: clears bit 0x1 only.
    void SetChanged(bool on);
    bool Changed() const { return fFlags & kChanged; }
    void SetNeedsShadowRedraw(bool on);
    bool NeedsShadowRedraw() const { return fFlags & kNeedsShadowRedraw; }
    // One setter and one query per other flag bit.
#define VT_SCENE_FLAG(name)                                        \
    void Set##name(bool on) { SetFlag(k##name, on); }             \
    bool name() const { return (fFlags & k##name) != 0; }
    VT_SCENE_FLAG(PickPolys)
    VT_SCENE_FLAG(PickEdges)
    VT_SCENE_FLAG(PickVerts)
    VT_SCENE_FLAG(PickObject)
    VT_SCENE_FLAG(PickAxes)
    VT_SCENE_FLAG(PickShadows)
    VT_SCENE_FLAG(ControlMeshVisible)
    VT_SCENE_FLAG(SurfaceVisible)
    VT_SCENE_FLAG(DrawDropShadows)
    VT_SCENE_FLAG(DepthCueOn)
    VT_SCENE_FLAG(CameraTrackingOn)
    VT_SCENE_FLAG(PickZObjects)
#undef VT_SCENE_FLAG
    uint32_t Flags() const { return fFlags; }

    // Values kept for the host and the draw engine.
    VTMaterialColor4& BackgroundColor() { return fBackgroundColor; }
    void SetBackgroundColor(float red, float green, float blue, float brightness)
    {
        fBackgroundColor.Set(red, green, blue, brightness);
    }
    VTMaterialColor4& WireframeColor() { return fWireframeColor; }
    void SetWireframeColor(float red, float green, float blue, float brightness)
    {
        fWireframeColor.Set(red, green, blue, brightness);
    }
    VTMaterialColor4& DropShadowColor() { return fDropShadowColor; }
    void SetDropShadowColor(float red, float green, float blue, float brightness)
    {
        fDropShadowColor.Set(red, green, blue, brightness);
    }
    void SetDepthCueRange(float start, float end)
    {
        fDepthCueStart = start;
        fDepthCueEnd = end;
    }
    float DepthCueStart() const { return fDepthCueStart; }
    float DepthCueEnd() const { return fDepthCueEnd; }
    ToonToneStyleID ToonToneStyle() const { return fToonToneStyle; }
    void SetToonToneStyle(ToonToneStyleID style) { fToonToneStyle = style; }
    void SetShowProdutionFrame(bool on) { fShowProductionFrame = on; }
    bool WantsProductionFrame() const { return fShowProductionFrame; }
    void SetProductionFrameAspectRatio(float ratio) { fProductionFrameAspectRatio = ratio; }
    float ProductionFrameAspectRatio() const { return fProductionFrameAspectRatio; }
    void SetWantsFastPrelite(bool on) { fWantsFastPrelite = on; }
    bool WantsFastPrelite() const { return fWantsFastPrelite; }
    void SetWantsFrameBufferPrelite(bool on) { fWantsFrameBufferPrelite = on; }
    bool WantsFrameBufferPrelite() const { return fWantsFrameBufferPrelite; }
    void SetWantsCurrentObjectHilight(bool on) { fWantsCurrentObjectHilight = on; }
    bool WantsCurrentObjectHilight() const { return fWantsCurrentObjectHilight; }
    void SetDepthBufferOffset(float offset) { fDepthBufferOffset = offset; }
    float DepthBufferOffset() const { return fDepthBufferOffset; }
    // Kept for the host; the library neither sets nor reads them.
    float* ReservedFloats() { return fReserved; }
    VTBBox& BoundingBox() { return fBoundingBox; }
    VTMaterial& SceneMaterial() { return fSceneMaterial; }
    VTMaterial& ControlMeshMaterial() { return fControlMeshMaterial; }

    // Host hooks.
    void SetDrawEngine(VTSceneDrawEngine* engine) { fDrawEngine = engine; }
    VTSceneDrawEngine* DrawEngine() const { return fDrawEngine; }
    void SetSceneDelegate(VTSceneDelegate* delegate) { fSceneDelegate = delegate; }
    VTSceneDelegate* SceneDelegate() const { return fSceneDelegate; }
    void SetPrepareProc(PrepareProc proc, void* data)
    {
        fPrepareProc = proc;
        fPrepareData = data;
    }
    void SetEndProc(EndProc proc, void* data)
    {
        fEndProc = proc;
        fEndData = data;
    }
    // true without a prepare proc or when it answers non-zero.
    bool PrepareForDrawing();

    // Display modes: the like-named material mode on the scene material, then every object
    // marked changed.
    void SetWireMode();
    void SetHidLineMode();
    void SetLitWireMode();
    void SetFlatMode();
    void SetFlatLinedMode();
    void SetSmoothMode();
    void SetSmoothLinedMode();
    void SetSmoothOutlinedMode();
    void SetSmoothTexturedMode();
    void SetSilhouetteMode();
    void SetOutlineMode();
    void SetToonShadedMode();
    void SetToonShadedOutlinedMode();
    void SetDepthMode();
    void SetNormalsMode();

    // Drawing; matrix is the host's current view.
    void Idle();
    void Draw(float matrix[4][4]);
    void PickPolygonsAndMore(float matrix[4][4]);
    void SetPickMode(bool on);
    void ComputeBackfacing(float matrix[4][4]);
    bool WantShader();
    void ResetDisplayLists();
    void WeldAll();
    void AutoScaleCamera(int index);
    void InitDefaultCameras();

    static VTScene* mCurrentScene;

private:
    friend class VTMaterial;

    template <typename T>
    static T* At(const BArray<T*>& list, int index)
    {
        return index >= 0 && index < list.GetCount() ? list[index] : nullptr;
    }
    template <typename T>
    int AppendChanged(BArray<T*>& list, T* item);
    template <typename T>
    int RemoveFirst(BArray<T*>& list, T* item);
    void SetFlag(uint32_t bit, bool on) { fFlags = on ? (fFlags | bit) : (fFlags & ~bit); }
    void MarkLightShadowsDirty();
    // Applies a material display mode to the scene material and marks every object changed.
    void ApplyMode(void (VTMaterial::*mode)());
    // Whether the object's outline bit is set, the scene material's when it inherits.
    bool OutlineOf(VTObject* object);
    // Every occurrence of a material that is going away, telling it nothing.
    void ForgetMaterial(VTMaterial* material);
    // Empties the material list, each material told it is no longer listed here.
    void ReleaseMaterials();

    BArray<VTObject*> fObjects;  // owned
    BArray<VTCamera*> fCameras;  // owned
    BArray<VTMaterial*> fMaterials;  // not owned
    BArray<VTLight*> fLights;  // owned
    float fReserved[6] = {};
    VTSceneDrawEngine* fDrawEngine = nullptr;  // the host's
    VTMaterial fSceneMaterial;
    VTMaterial fControlMeshMaterial;
    VTMaterialColor4 fBackgroundColor{0.8f, 0.3f, 0.3f, 1.0f};
    VTMaterialColor4 fWireframeColor{1.0f, 1.0f, 1.0f, 1.0f};
    VTMaterialColor4 fDropShadowColor{0.6f, 0.6f, 0.6f, 1.0f};
    VTBBox fBoundingBox;
    VTObject* fGroundObject = nullptr;
    uint32_t fFlags = kPickObject | kControlMeshVisible | kSurfaceVisible;
    int32_t fCurGeom = -1;
    int32_t fCurPoly = -1;
    int32_t fCurEdge = -1;
    int32_t fCurVert = -1;
    int32_t fCurCamera = 0;
    void* fPrepareData = nullptr;
    void* fEndData = nullptr;
    PrepareProc fPrepareProc = nullptr;
    EndProc fEndProc = nullptr;
    VTObject* fEditGroupObject = nullptr;
    VTObject* fCurrentObject = nullptr;
    VTObject* fMouseoverObject = nullptr;
    float fDepthCueStart = 0.0f;
    float fDepthCueEnd = 0.0f;
    ToonToneStyleID fToonToneStyle = static_cast<ToonToneStyleID>(3);
    bool fWantsCurrentObjectHilight = false;
    bool fShowProductionFrame = false;
    float fProductionFrameAspectRatio = 1.33f;
    bool fWantsFastPrelite = true;
    bool fWantsFrameBufferPrelite = true;
    VTSceneDelegate* fSceneDelegate = nullptr;  // the host's
    float fDepthBufferOffset = 4.0f;
};

// The changed step on the current scene, when there is one.
VANTOR_EXPORT void VTMarkCurrentSceneChanged();
