/*
 * Keeps a scene's objects, lights, cameras and materials in lists and carries them from edit to
 * drawn frame. Idle rebuilds the subdivided geometry of changed objects; Draw refreshes
 * silhouettes and hands the scene to the draw engine. Idle has to run before Draw, because Draw
 * clears the objects' changed bits without rebuilding. The scene deletes its objects, lights and
 * cameras but merely unlists its materials. Marking the scene changed also marks its lights'
 * shadows dirty, and objects reach the scene through one static current pointer.
 */
#include "vantor/vtscene.h"

#include "platform/brevik/bstring.h"
#include "platform/brevik/bxmlstringres.h"
#include "vantor/vtcamera.h"
#include "vantor/vtengine.h"
#include "vantor/vtgeom.h"
#include "vantor/vtlight.h"
#include "vantor/vtmaterial.h"
#include "vantor/vtobject.h"
#include "vantor/vtscenedelegate.h"
#include "vantor/vtscenedrawengine.h"
#include "vantor/vtscenedrawoptions.h"

#include <cstring>
#include <initializer_list>
#include <new>

// The scene built last takes this pointer, and a dying scene clears it only if it still points to
// that scene. Null is a normal state that users of it have to test for.
VTScene* VTScene::mCurrentScene = nullptr;

namespace {

template <typename T>
int FirstIndexOf(const BArray<T*>& list, const T* item)
{
    for (int i = 0; i < list.GetCount(); ++i)
        if (list[i] == item)
            return i;
    return -1;
}

// Null entries are harmless to delete. The list is emptied at the end so that no dead pointer
// stays in it.
template <typename T>
void DeleteAll(BArray<T*>& list)
{
    for (int i = 0; i < list.GetCount(); ++i)
        delete list[i];
    list.RemoveAll();
}

} // namespace

// The scene is current before its materials take their modes, so that they read its own colours
// and draw engine.
VTScene::VTScene()
{
    mCurrentScene = this;
    fSceneMaterial.SetSmoothMode();
    fControlMeshMaterial.SetWireMode();
}

VTScene::~VTScene()
{
    DeleteAll(fObjects);
    DeleteAll(fLights);
    DeleteAll(fCameras);
    ReleaseMaterials();
    fDrawEngine = nullptr;
    if (mCurrentScene == this)
        mCurrentScene = nullptr;
}


// Refuses null but not duplicates. An item must be added once only, since DeleteAll deletes per
// entry.
template <typename T>
int VTScene::AppendChanged(BArray<T*>& list, T* item)
{
    if (!item || !list.Append(item))
        return -1;
    SetChanged(true);
    return 0;
}

// The first occurrence goes, the rest stay in order; nothing is deleted.
template <typename T>
int VTScene::RemoveFirst(BArray<T*>& list, T* item)
{
    int index = item ? FirstIndexOf(list, item) : -1;
    if (index < 0)
        return -1;
    list.RemoveAt(index);
    return 0;
}

int VTScene::AddObject(VTObject* object)
{
    return AppendChanged(fObjects, object);
}

int VTScene::RemoveObject(VTObject* object)
{
    if (RemoveFirst(fObjects, object) != 0)
        return -1;
    SetChanged(true);
    return 0;
}

void VTScene::ClearObjects()
{
    DeleteAll(fObjects);
    SetChanged(true);
}

VTObject* VTScene::ObjectByInternalName(const char* name) const
{
    if (!name)
        return nullptr;
    for (int i = 0; i < fObjects.GetCount(); ++i)
        if (fObjects[i] && std::strcmp(fObjects[i]->InternalName().c_str(), name) == 0)
            return fObjects[i];
    return nullptr;
}

// Unlike an object or a light, a new camera does not mark the scene changed, so shadows are not
// redrawn for it.
int VTScene::AddCamera(VTCamera* camera)
{
    return camera && fCameras.Append(camera) ? 0 : -1;
}

int VTScene::AddLight(VTLight* light)
{
    return AppendChanged(fLights, light);
}

int VTScene::RemoveLight(VTLight* light)
{
    if (RemoveFirst(fLights, light) != 0)
        return -1;
    if (fDrawEngine)
        fDrawEngine->LightRemoved(light);
    SetChanged(true);
    return 0;
}

void VTScene::ClearLights()
{
    DeleteAll(fLights);
    SetChanged(true);
}

int VTScene::AddMaterial(VTMaterial* material)
{
    if (!material || !fMaterials.Append(material))
        return -1;
    // The material learns of its scene only once the append has succeeded, so a refused one holds
    // no link to a list it is not in.
    material->ListedIn(this);
    return 0;
}

void VTScene::RemoveMaterial(VTMaterial* material)
{
    // A material may be listed more than once, so the scan runs to the end to see whether another
    // entry remains. With A, B, A, removing A takes the first entry and keeps the link; removing A
    // again finds a single entry and calls UnlistedFrom.
    int first = -1;
    bool again = false;
    for (int i = 0; i < fMaterials.GetCount(); ++i) {
        if (fMaterials[i] != material)
            continue;
        again = first >= 0;
        if (first < 0)
            first = i;
    }
    if (first < 0)
        return;
    fMaterials.RemoveAt(first);
    if (!again)
        material->UnlistedFrom(this);
    SetChanged(true);
}

void VTScene::ClearMaterials()
{
    ReleaseMaterials();
    SetChanged(true);
}

// Each entry is told before the list is emptied. The materials themselves stay alive.
void VTScene::ReleaseMaterials()
{
    for (int i = 0; i < fMaterials.GetCount(); ++i)
        if (fMaterials[i])
            fMaterials[i]->UnlistedFrom(this);
    fMaterials.RemoveAll();
}

// Takes out every occurrence, walking backwards so that a removal does not shift entries still to
// be visited. It neither calls back into the material nor marks the scene changed.
void VTScene::ForgetMaterial(VTMaterial* material)
{
    for (int i = fMaterials.GetCount() - 1; i >= 0; --i)
        if (fMaterials[i] == material)
            fMaterials.RemoveAt(i);
}

// The match is exact and case-sensitive, and the first one listed wins. A null or empty name gives
// null even with create set. A new material gets the name as both its internal and external name.
VTMaterial* VTScene::FindMaterial(const char* name, bool create)
{
    if (!name || !*name)
        return nullptr;
    for (int i = 0; i < fMaterials.GetCount(); ++i)
        if (fMaterials[i] && std::strcmp(fMaterials[i]->InternalName().c_str(), name) == 0)
            return fMaterials[i];
    if (!create)
        return nullptr;
    auto* material = new (std::nothrow) VTMaterial(0, nullptr);
    if (!material)
        return nullptr;
    material->SetInternalName(name);
    material->SetExternalName(name);
    if (AddMaterial(material) != 0) {
        delete material;
        return nullptr;
    }
    return material;
}

void VTScene::AttachAllMaterials()
{
    for (int i = 0; i < fObjects.GetCount(); ++i) {
        VTObject* object = fObjects[i];
        if (!object)
            continue;
        for (VTGeom* geom : {object->ControlMeshGeom(), object->SubdivGeom()}) {
            if (!geom)
                continue;
            // Slots that share a name end up with the same material, because the first lookup
            // lists it and later ones find it. Slots without a name keep the pointer they have.
            for (int slot = 0; slot < geom->NumGeomMaterials(); ++slot) {
                const char* name = geom->MaterialName(slot);
                if (name && *name)
                    geom->SetMaterialPointer(slot, FindMaterial(name, true));
            }
        }
    }
}

// Cameras stay, as does the scene material.
void VTScene::ClearScene()
{
    ClearObjects();
    ClearLights();
    ReleaseMaterials();
    SetChanged(true);
}

// Until AdoptGeom the geometry has no owner and each failure path has to delete it; afterwards
// deleting the object frees both.
int VTScene::AddWavefront(const char* path, bool generateCreases)
{
    auto* geom = new (std::nothrow) VTGeom;
    if (!geom)
        return -1;
    geom->SetGenerateCreases(generateCreases);
    if (geom->ReadWavefront(path, nullptr) != 0) {
        delete geom;
        return -1;
    }
    auto* object = new (std::nothrow) VTObject;
    if (!object) {
        delete geom;
        return -1;
    }
    object->AdoptGeom(geom);
    object->SetChanged(true);
    // A new object has 0 subdivision levels, so no subdivided geometry is made here. The changed
    // bit stays set for the next Idle.
    object->RebuildSubDiv();
    if (AddObject(object) != 0) {
        delete object;
        return -1;
    }
    SetChanged(true);
    return 0;
}

// A name that matches nothing clears the current object, just as null does.
void VTScene::SetCurrentObjectByInternalName(const char* name)
{
    fCurrentObject = name ? ObjectByInternalName(name) : nullptr;
}

void VTScene::SetEditGroupObject(const char* name)
{
    fEditGroupObject = name ? ObjectByInternalName(name) : nullptr;
}

// Stores a list position rather than the pointer; null or a camera that is not listed gives -1.
void VTScene::SetCurCamera(VTCamera* camera)
{
    fCurCamera = camera ? FirstIndexOf(fCameras, camera) : -1;
}

// Clearing drops the changed bit alone. The shadow-redraw bit stays until
// SetNeedsShadowRedraw(false), so a finished Draw does not cancel a pending shadow redraw.
void VTScene::SetChanged(bool on)
{
    if (!on) {
        fFlags &= ~kChanged;
        return;
    }
    fFlags |= kChanged;
    SetNeedsShadowRedraw(true);
}

void VTScene::SetNeedsShadowRedraw(bool on)
{
    if (!on) {
        fFlags &= ~kNeedsShadowRedraw;
        return;
    }
    fFlags |= kNeedsShadowRedraw;
    MarkLightShadowsDirty();
}

void VTScene::MarkLightShadowsDirty()
{
    for (int i = 0; i < fLights.GetCount(); ++i)
        if (fLights[i])
            fLights[i]->SetHWShadowDirty(true);
}

// Here true means go ahead, and the host procedure says so with a nonzero value; in VTObject's
// method of the same name 0 means go ahead.
bool VTScene::PrepareForDrawing()
{
    return !fPrepareProc || fPrepareProc(this, fPrepareData) != 0;
}

// Changes the scene material only, so the control mesh keeps its wire mode. The reset marks the
// objects changed, which makes the next Idle rebuild their subdivision as well.
void VTScene::ApplyMode(void (VTMaterial::*mode)())
{
    (fSceneMaterial.*mode)();
    ResetDisplayLists();
}

void VTScene::SetWireMode() { ApplyMode(&VTMaterial::SetWireMode); }
void VTScene::SetHidLineMode() { ApplyMode(&VTMaterial::SetHidLineMode); }
void VTScene::SetLitWireMode() { ApplyMode(&VTMaterial::SetLitWireMode); }
void VTScene::SetFlatMode() { ApplyMode(&VTMaterial::SetFlatMode); }
void VTScene::SetFlatLinedMode() { ApplyMode(&VTMaterial::SetFlatLinedMode); }
void VTScene::SetSmoothMode() { ApplyMode(&VTMaterial::SetSmoothMode); }
void VTScene::SetSmoothLinedMode() { ApplyMode(&VTMaterial::SetSmoothLinedMode); }
void VTScene::SetSmoothOutlinedMode() { ApplyMode(&VTMaterial::SetSmoothOutlinedMode); }
void VTScene::SetSmoothTexturedMode() { ApplyMode(&VTMaterial::SetSmoothTexturedMode); }
void VTScene::SetSilhouetteMode() { ApplyMode(&VTMaterial::SetSilhouetteMode); }
void VTScene::SetOutlineMode() { ApplyMode(&VTMaterial::SetOutlineMode); }
void VTScene::SetToonShadedMode() { ApplyMode(&VTMaterial::SetToonShadedMode); }
void VTScene::SetToonShadedOutlinedMode() { ApplyMode(&VTMaterial::SetToonShadedOutlinedMode); }
void VTScene::SetDepthMode() { ApplyMode(&VTMaterial::SetDepthMode); }
void VTScene::SetNormalsMode() { ApplyMode(&VTMaterial::SetNormalsMode); }

void VTScene::Idle()
{
    for (int i = 0; i < fObjects.GetCount(); ++i) {
        VTObject* object = fObjects[i];
        if (object && object->Changed()) {
            // Replacing a subdivided geometry marks the current scene changed but not the object,
            // so the bit cleared here is not raised again by the rebuild.
            object->SetChanged(false);
            object->RebuildSubDiv();
        }
    }
}

// Objects start with the inherit flag set, so the scene material decides until an object's own
// material opts out.
bool VTScene::OutlineOf(VTObject* object)
{
    VTMaterial& material = object->DefaultMaterial();
    return material.GetFlagInheritStyleFromScene() ? fSceneMaterial.GetFlagOutline() : material.GetFlagOutline();
}

void VTScene::Draw(float matrix[4][4])
{
    if ((fSceneDelegate && fSceneDelegate->RedrawOff()) || !fDrawEngine)
        return;
    if (fPrepareProc)
        fPrepareProc(this, fPrepareData);
    for (int i = 0; i < fLights.GetCount(); ++i)
        if (fLights[i])
            fLights[i]->SetChanged(false);
    for (int i = 0; i < fObjects.GetCount(); ++i) {
        VTObject* object = fObjects[i];
        if (!object)
            continue;
        // Cleared before the prepare procedure runs, so a change made inside it is still marked on
        // the object when this loop ends.
        object->SetChanged(false);
        if (object->PrepareForDrawing() == 0 && object->Visible() && OutlineOf(object))
            object->ComputeSilhouette(matrix);
        // Runs for refused and hidden objects too, since PrepareForDrawing has raised the count in
        // each case.
        object->EndDrawing();
    }
    // Comes before DrawScene and the end procedure, so that changes they make stay marked for the
    // next frame.
    SetChanged(false);
    fDrawEngine->DrawScene(this, matrix);
    if (fEndProc)
        fEndProc(this, fEndData);
}

void VTScene::PickPolygonsAndMore(float matrix[4][4])
{
    if (!fDrawEngine)
        return;
    // The whole flag word is saved because three flags are forced below; restoring it brings back
    // the drawing style.
    uint32_t saved = fSceneMaterial.GetFlags();
    fSceneMaterial.SetFlagPick(true);
    fSceneMaterial.SetFlagDrawPolys(true);
    // Culls back faces only when picking whole objects without depth; with both PickObject and
    // PickZObjects on, culling is off.
    fSceneMaterial.SetFlagBackCull(PickObject() && !PickZObjects());
    fDrawEngine->DrawScene(this, matrix);
    fSceneMaterial.SetFlags(saved);
}

void VTScene::SetPickMode(bool on)
{
    fSceneMaterial.SetPickMode(on);
    if (on) {
        // Picking whole objects by depth leaves the culling as it is.
        if (!PickObject())
            fSceneMaterial.SetFlagBackCull(false);
        else if (!PickZObjects())
            fSceneMaterial.SetFlagBackCull(true);
        return;
    }
    VTSceneDrawOptions* options = fDrawEngine ? fDrawEngine->DrawOptions() : nullptr;
    // Leaving pick mode turns culling on unless the draw options ask for back faces. With no
    // engine or no options it goes on.
    fSceneMaterial.SetFlagBackCull(!fDrawEngine || !options || !options->fShowBackFaces);
}

// Covers hidden objects and those without an outline, which Draw passes over.
void VTScene::ComputeBackfacing(float matrix[4][4])
{
    for (int i = 0; i < fObjects.GetCount(); ++i)
        if (fObjects[i])
            fObjects[i]->ComputeSilhouette(matrix);
}

bool VTScene::WantShader()
{
    VTSceneDrawOptions* options = fDrawEngine ? fDrawEngine->DrawOptions() : nullptr;
    if (!options || !options->fAllowHardwareShading)
        return false;
    const VTMaterial& m = fSceneMaterial;
    // Toon shading rules the shader out even on smooth polygons. An untextured smooth scene passes
    // only if fShadeUntextured is set.
    if (!m.GetFlagDrawPolys() || !m.GetFlagSmooth() || m.GetFlagToon())
        return false;
    return m.GetFlagTexture() || options->fShadeUntextured;
}

void VTScene::ResetDisplayLists()
{
    for (int i = 0; i < fObjects.GetCount(); ++i)
        if (fObjects[i])
            fObjects[i]->SetChanged(true);
}

void VTScene::WeldAll()
{
    for (int i = 0; i < fObjects.GetCount(); ++i) {
        VTObject* object = fObjects[i];
        if (!object || !object->Geom())
            continue;
        object->Geom()->Weld(0.00001f);
        // Only the control geometry was welded; this mark makes the next Idle derive the
        // subdivided one from it again.
        object->SetChanged(true);
    }
    SetChanged(true);
}

void VTScene::AutoScaleCamera(int index)
{
    VTCamera* camera = Camera(index);
    if (!camera || fObjects.GetCount() == 0)
        return;
    // The largest finite float serves as the starting minimum, so that ordinary bounds replace it.
    // If it is still there after the loop, nothing visible had bounds.
    const float big = 3.4028235e38f;
    float lo[3] = {big, big, big}, hi[3] = {-big, -big, -big};
    for (int i = 0; i < fObjects.GetCount(); ++i) {
        VTObject* object = fObjects[i];
        float b[9];
        // The bounds come straight from the geometry, so an object's own transform does not shift
        // or scale them here.
        if (!object || !object->Visible() || !object->GetBounds(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7], &b[8]))
            continue;
        for (int axis = 0; axis < 3; ++axis) {
            lo[axis] = b[axis] < lo[axis] ? b[axis] : lo[axis];
            hi[axis] = b[3 + axis] > hi[axis] ? b[3 + axis] : hi[axis];
        }
    }
    if (lo[0] == big || lo[1] == big || lo[2] == big) {
        for (int axis = 0; axis < 3; ++axis) {
            lo[axis] = -1.0f;
            hi[axis] = 1.0f;
        }
    }
    float centre[3], extent = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        centre[axis] = (lo[axis] + hi[axis]) / 2.0f;
        float size = hi[axis] - lo[axis];
        extent = size >= extent ? size : extent;
    }
    // The longest side sets the distance. The fallback box from -1 to 1 has extent 2, so the
    // camera sits 3.5 along +z from the centre.
    float distance = 1.75f * extent;
    float m[4][4];
    MAT_Translate(m, centre[0], centre[1], centre[2] + distance);
    camera->SetTransform(m);
    camera->SetLocalOrigin(centre[0], centre[1], centre[2]);
    camera->SetModelDistance(distance);
    SetChanged(true);
}

void VTScene::InitDefaultCameras()
{
    auto* camera = new (std::nothrow) VTCamera;
    if (!camera)
        return;
    camera->SetFocal(1.0f);
    camera->SetOrtho(false);
    camera->SetInternalName("Perspective Camera");
    BString external("Perspective Camera");
    gXMLStringRes.GetStringRes(82, 561, external, true, false);
    camera->SetExternalName(external.c_str());
    // The scene owns the camera only once it is listed; a refused one has to be deleted here.
    if (AddCamera(camera) != 0)
        delete camera;
}

// Lets objects report a change without holding a scene pointer; with no current scene the report
// is dropped.
void VTMarkCurrentSceneChanged()
{
    if (VTScene::mCurrentScene)
        VTScene::mCurrentScene->SetChanged(true);
}

VTEngine::VTEngine() = default;

VTEngine::~VTEngine()
{
    delete fScene;
}

// The old scene goes first, together with its objects, lights and cameras, so pointers to them end
// here. If allocation fails, fScene is null and the result is -1.
int VTEngine::InitScene()
{
    delete fScene;
    fScene = new (std::nothrow) VTScene;
    return fScene ? 0 : -1;
}
