// The preview scene: its objects, cameras, lights and materials, its state bits and display
// modes, and the process-wide current scene through which materials, objects, geometry and the
// shader log reach it. The scene owns its objects, cameras and lights, not its materials; it
// draws nothing itself but hands every frame to the host's draw engine.
//
// Copying is not offered: a copy would share the lights that both would delete.
#pragma once

#include "platform/brevik/barray.h"
#include "vantor/vantor_export.h"
#include "vantor/vtmaterialcolor4.h"

#include <cstdint>

class VTCamera;
class VTLight;
class VTMaterial;
class VTObject;
class VTSceneDelegate;
class VTSceneDrawEngine;
class VTBBox;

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

    int NumLights() const { return fLights.GetCount(); }
    VTLight* Light(int index) const { return fLights[index]; }
    // -1 for a null light; otherwise appends it (the scene then owns it) and performs the changed
    // step.
    int AddLight(VTLight* light);
    void ClearLights();
    // -1 for a null light or one not in the list.
    int RemoveLight(VTLight* light);

    // Objects, cameras and materials. Indices are the caller's to keep in range.
    int NumObjects() const;
    VTObject* Object(int index) const;
    int AddObject(VTObject* object);
    int RemoveObject(VTObject* object);
    void ClearObjects();
    VTObject* ObjectByInternalName(const char* name) const;
    int NumCameras() const;
    VTCamera* Camera(int index) const;
    int AddCamera(VTCamera* camera);
    int NumMaterials() const { return fMaterials.GetCount(); }
    VTMaterial* Material(int index) const { return fMaterials[index]; }
    // The list itself; a material put in through it is not told, so it cannot leave the list
    // when it is destroyed unless this scene is the current one.
    BArray<VTMaterial*>& Materials() { return fMaterials; }
    // -1 for a null material; a material already listed is appended again.
    int AddMaterial(VTMaterial* material);
    // The first occurrence, with the changed step; nothing when absent.
    void RemoveMaterial(VTMaterial* material);
    // Empties the list (the materials are not deleted) and performs the changed step.
    void ClearMaterials();
    VTMaterial* FindMaterial(const char* name, bool create);
    void AttachAllMaterials();
    void ClearScene();
    int AddWavefront(const char* path, bool generateCreases);

    // Current items; -1 or null when none.
    void SetCurrentObject(VTObject* object);
    VTObject* CurrentObject() const;
    void SetCurrentObjectByInternalName(const char* name);
    void SetEditGroupObject(const char* name);
    VTObject* EditGroupObject() const;
    void SetMouseoverObject(VTObject* object);
    VTObject* MouseoverObject() const;
    void SetGroundObject(VTObject* object);
    VTObject* GroundObject() const;
    void SetCurCamera(int index);
    void SetCurCamera(VTCamera* camera);
    VTCamera* CurCamera() const;
    int CurCameraIndex() const;
    void SetCurGeom(int index);
    int CurGeom() const;
    void SetCurPoly(int index);
    int CurPoly() const;
    void SetCurEdge(int index);
    int CurEdge() const;
    void SetCurVert(int index);
    int CurVert() const;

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
    void SetDepthCueRange(float start, float end);
    float DepthCueStart() const;
    float DepthCueEnd() const;
    ToonToneStyleID ToonToneStyle() const;
    void SetToonToneStyle(ToonToneStyleID style);
    void SetShowProdutionFrame(bool on);
    bool WantsProductionFrame() const;
    void SetProductionFrameAspectRatio(float ratio);
    float ProductionFrameAspectRatio() const;
    void SetWantsFastPrelite(bool on);
    bool WantsFastPrelite() const;
    void SetWantsFrameBufferPrelite(bool on);
    bool WantsFrameBufferPrelite() const;
    void SetWantsCurrentObjectHilight(bool on);
    bool WantsCurrentObjectHilight() const;
    void SetDepthBufferOffset(float offset);
    float DepthBufferOffset() const;
    VTBBox& BoundingBox();
    VTMaterial& SceneMaterial();
    VTMaterial& ControlMeshMaterial();

    // Host hooks.
    void SetDrawEngine(VTSceneDrawEngine* engine) { fDrawEngine = engine; }
    VTSceneDrawEngine* DrawEngine() const { return fDrawEngine; }
    void SetSceneDelegate(VTSceneDelegate* delegate);
    VTSceneDelegate* SceneDelegate() const;
    void SetPrepareProc(PrepareProc proc, void* data);
    void SetEndProc(EndProc proc, void* data);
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

    void SetFlag(uint32_t bit, bool on) { fFlags = on ? (fFlags | bit) : (fFlags & ~bit); }
    void MarkLightShadowsDirty();
    // Every occurrence of a material that is going away, telling it nothing.
    void ForgetMaterial(VTMaterial* material);
    // Empties the material list, each material told it is no longer listed here.
    void ReleaseMaterials();

    BArray<VTMaterial*> fMaterials;  // not owned
    BArray<VTLight*> fLights;
    VTSceneDrawEngine* fDrawEngine = nullptr;  // the host's
    VTMaterialColor4 fBackgroundColor{0.8f, 0.3f, 0.3f, 1.0f};
    VTMaterialColor4 fWireframeColor{1.0f, 1.0f, 1.0f, 1.0f};
    VTMaterialColor4 fDropShadowColor{0.6f, 0.6f, 0.6f, 1.0f};
    uint32_t fFlags = kPickObject | kControlMeshVisible | kSurfaceVisible;
};

// The changed step on the current scene, when there is one.
VANTOR_EXPORT void VTMarkCurrentSceneChanged();
