// The frame of a scene: which passes and stages run, over which objects, geometries, element
// groups and materials, and with which state; the drawing itself is the back end's.
#include "vantor/vtscenedrawengine.h"

#include "platform/brevik/bmem.h"
#include "platform/brevik/cqb_offscreen.h"
#include "vantor/vtapptoolinfo.h"
#include "vantor/vtgeom.h"
#include "vantor/vtlight.h"
#include "vantor/vtmaterial.h"
#include "vantor/vtobject.h"
#include "vantor/vtscene.h"
#include "vantor/vtscenedrawoptions.h"
#include "vantor/vtsetiterator.h"
#include "vantor/vtshadercompiler.h"
#include "vantor/vtshaderengine.h"

#include <cmath>
#include <cstring>

// The engine owns all four. The toon coordinates come from MEM_TotalSize in GenerateToonUVS, so
// they go back through MEM_Free and not through delete; the tool info and both images are deleted
// as objects.
VTSceneDrawEngine::~VTSceneDrawEngine()
{
    MEM_Free(fToonCoords);
    delete fToolInfo;
    delete fOffscreenImage;
    delete fPastedImage;
}

// Takes ownership of info and deletes the one held before. Passing the pointer already held must
// change nothing, since the delete below would otherwise destroy the object that is then stored.
// Null is accepted and leaves GroupModeOn answering false.
void VTSceneDrawEngine::SetGroupToolInfo(VTAppToolInfo* info)
{
    if (info == fToolInfo)
        return;
    delete fToolInfo;
    fToolInfo = info;
}

bool VTSceneDrawEngine::GroupModeOn() const
{
    return fToolInfo && fToolInfo->GroupModeOn();
}

// The pointer is cleared because the destructor deletes it too; a second call then deletes null,
// which does nothing.
void VTSceneDrawEngine::DeletePastedImage()
{
    delete fPastedImage;
    fPastedImage = nullptr;
}

namespace {

bool Inherits(VTObject* object)
{
    return object->DefaultMaterial().GetFlagInheritStyleFromScene();
}

// The material whose style applies to the object: the scene's when it inherits.
VTMaterial* StyleOf(VTObject* object, VTMaterial* sceneMaterial)
{
    return Inherits(object) ? sceneMaterial : &object->DefaultMaterial();
}

// These displays are coloured per vertex: DrawSortedElements binds the geometry's vertex colours
// for them and turns shading off, and DrawScene leaves out the wire, line and edge stages.
bool DepthOrNormalsOnly(const VTMaterial* material)
{
    return material->GetFlagDepthOnly() || material->GetFlagNormalsOnly();
}

// The geometries the passes look at for one object: the subdivided one while the surface shows,
// then the control one while the control mesh shows. With cageOnly, the control geometry of an
// object that has a subdivided one counts only when the surface is hidden. The control geometry
// is bracketed by the object's drawing, and skipped when the object refuses. f(geom, slot).
template <typename F>
void ForEachGeom(VTScene* scene, VTObject* object, bool cageOnly, F f)
{
    VTGeom* surface = object->SubdivGeom();
    // The subdivided geometry is visited before the object's drawing is opened; only the control
    // geometry depends on the object agreeing to draw.
    if (surface && scene->SurfaceVisible())
        f(surface, 0);
    VTGeom* control = object->ControlMeshGeom();
    if (!control || !scene->ControlMeshVisible())
        return;
    if (cageOnly && surface && scene->SurfaceVisible())
        return;
    // Non-zero means the object refuses. EndDrawing runs on this path as well, so each
    // PrepareForDrawing is paired. A callback that returns early leaves only itself, and the
    // closing EndDrawing is still reached.
    if (object->PrepareForDrawing() != 0) {
        object->EndDrawing();
        return;
    }
    f(control, 1);
    object->EndDrawing();
}

bool HasPolygons(VTGeom* geom)
{
    return geom && geom->Geom() && geom->NumPolys() > 0;
}

// A run's start in its batch, for runs visited in rising order per batch.
struct RunOffsets {
    int run[VTGeom::kBatchKinds] = {};
    int offset[VTGeom::kBatchKinds] = {};

    // Sums the lengths of the runs before index, going on from where the last call for this batch
    // kind stopped, so a rising walk over all runs stays linear. With run lengths 5, 3 and 4,
    // asking for run 2 gives 8; asking for run 1 afterwards starts over from zero and gives 5.
    int At(const VTGeom& geom, VTGeom::BatchKind kind, int index)
    {
        const BArray<VTGeom::SetState>& runs = geom.BatchRuns(kind);
        if (index < run[kind]) {
            run[kind] = 0;
            offset[kind] = 0;
        }
        for (; run[kind] < index; ++run[kind])
            offset[kind] += runs[run[kind]].fLength;
        return offset[kind];
    }
};

// The table slot is the low 16 bits of the key, so a key of 0x20003 looks up slot 3. The mask
// keeps the slot from being negative, and a slot past the end of the table gives null, which
// callers must expect.
VTMaterial* TableMaterial(VTGeom* geom, int key)
{
    int index = key & 0xFFFF;
    return index < geom->NumGeomMaterials() ? static_cast<VTMaterial*>(geom->MaterialPointer(index)) : nullptr;
}

// Sets a material's diffuse colour for the length of a scope.
class DiffuseOverride {
public:
    // The colour is saved by value before it is overwritten in place. Whatever reads this material
    // inside the scope sees the grey, so the object has to stay alive until the drawing that needs
    // it is done.
    DiffuseOverride(VTMaterial& material, float grey) : fMaterial(material), fSaved(material.KdColor())
    {
        fMaterial.KdColor().Set(grey, grey, grey, 1.0f);
    }
    ~DiffuseOverride() { fMaterial.KdColor() = fSaved; }
    DiffuseOverride(const DiffuseOverride&) = delete;
    DiffuseOverride& operator=(const DiffuseOverride&) = delete;

private:
    VTMaterial& fMaterial;
    VTMaterialColor4 fSaved;
};

} // namespace

// Null when there is no shader engine; callers test the result before each use.
VTShaderCompiler* VTSceneDrawEngine::Compiler() const
{
    return fShaderEngine ? fShaderEngine->ShaderCompiler() : nullptr;
}

// Switches the engine on or off around a stretch of drawing. When the engine is missing or not
// enabled by the application, neither direction has an effect, so callers can pair the calls
// without testing first.
void VTSceneDrawEngine::MarkShaderEngineActive(bool on)
{
    if (!fShaderEngine || !fShaderEngine->AppEnabled())
        return;
    if (on)
        fShaderEngine->EnableEngine();
    else
        fShaderEngine->DisableEngine();
}

// A back end without options draws with the defaults.
bool VTSceneDrawEngine::DrawGeometryOption()
{
    VTSceneDrawOptions* options = DrawOptions();
    return !options || options->fDrawGeometry;
}

// Enters the current stage again with another material. DrawSortedElements and DrawSortedLines use
// it to switch to an object's own style and back to the scene's. Stage 0 falls under the default,
// the fill stage.
void VTSceneDrawEngine::BeginStage(VTMaterial* material)
{
    switch (fDrawStage) {
    case 1:
        BeginWireStage(material);
        break;
    case 2:
        BeginLineStage(material);
        break;
    case 3:
        BeginEdgeStage(material, 0);
        break;
    default:
        BeginFillStage(material);
        break;
    }
}

// Answers -1 for a null scene, the pick result when the scene material is in pick mode, and 0
// after a full frame. Shader state is settled first, then bounds and view, then the fill passes,
// the wire, line and edge stages, and the overlays last.
int VTSceneDrawEngine::DrawScene(VTScene* scene, float matrix[4][4])
{
    // Stored before the null test, so a null scene also drops the previous one that
    // WantsShaderForMaterial, UpdateBoundingBoxes and GenerateToonUVS would read. Clearing the
    // current material makes the first material of the frame get applied even if it was the last
    // one of the frame before.
    fScene = scene;
    fCurrentMaterial = nullptr;
    if (!scene)
        return -1;
    EnableClientArrays();
    if (VTShaderCompiler* compiler = Compiler())
        compiler->PrepareForDrawScene();
    VTMaterial* sceneMaterial = &scene->SceneMaterial();
    // Picking leaves before any shader, bounds or view work of this method, so it must close the
    // client arrays itself.
    if (sceneMaterial->GetFlagPick()) {
        int result = DrawScenePick(scene);
        DisableClientArrays();
        return result;
    }
    if (fShaderEngine && fShaderEngineNeedsInit) {
        InitShaderEngine();
        fShaderEngineNeedsInit = false;
    }
    VTSceneDrawOptions* options = DrawOptions();
    // Decided anew for each frame. Without options the engine is disabled, and a moving camera
    // disables it too unless fAllowHWShadingInTracking is set.
    if (fShaderEngine) {
        bool tracking = scene->CameraTrackingOn() && !fAllowHWShadingInTracking;
        if (options && options->fAllowHardwareShading && fShaderSupport && !tracking)
            fShaderEngine->Enable();
        else
            fShaderEngine->Disable();
    }
    // A requested reset is carried out here, ahead of UpdateShaders, so that the update works on
    // the emptied compiler within the same frame. Clearing the request keeps the next frame from
    // throwing everything away again.
    if (fShaderResetRequest) {
        FreeTextures();
        if (VTShaderCompiler* compiler = Compiler())
            compiler->DeleteShaders();
        fShaderResetRequest = false;
    }
    if (fShaderEngine && fShaderSupport && fShaderEngine->AppEnabled() && scene->WantShader()) {
        if (options && options->fPreShaderPass) {
            MarkShaderEngineActive(true);
            PreShaderPass(scene);
            MarkShaderEngineActive(false);
        } else {
            PreShaderPassOff();
        }
        // Cleared before the update and not after it, because a mark set while the shaders are
        // being updated would otherwise be lost.
        SetShaderRecompiled(false);
        fShaderEngine->UpdateShaders(scene->Materials());
    }
    // The bounds come first so that the view is set up with this frame's bounding box and ground
    // object in the scene.
    UpdateBoundingBoxes();
    SetupSceneView(scene);

    if (fDrawPass == kNormalPass) {
        DrawBackgroundMovie(scene);
        DrawBackgroundPicture(scene);
        DrawBitMaps(scene);
        if (GroupModeOn() && fToolInfo->CurGroupingMode() == 1)
            DrawGroupDisplay(scene);
    }
    fDrawStage = 0;
    BeginFillStage(sceneMaterial);
    bool drawGeometry = DrawGeometryOption();
    // A pick pass skips the fill passes and keeps its pass value, which also keeps it out of the
    // overlays further down.
    if (drawGeometry && fDrawPass != kPickPass) {
        // Shadow passes are bracketed by the drop shadow, fill passes open with the fill stage.
        auto run = [&](DrawPassType pass, bool subPass) {
            bool shadow = pass == kDropShadowPass || pass == kDropShadowLinesPass;
            if (shadow)
                BeginDropShadow();
            fDrawPass = pass;
            if (!shadow)
                BeginFillStage(sceneMaterial);
            SetDepthTest(true);
            fSubPass = subPass;
            DrawScenePolys(scene);
            if (shadow)
                EndDropShadow();
        };
        // Shadows go first and transparent parts after the opaque ones, since blending needs what
        // lies behind to be drawn already. Shadow lines come last. The pass is then set back to
        // normal, or the overlay test below would see the last pass run here.
        bool dropShadows = scene->DrawDropShadows();
        if (dropShadows)
            run(kDropShadowPass, false);
        else
            BeginShadowlessFrame();
        run(kNormalPass, true);
        run(kTransparencyPass, false);
        if (dropShadows)
            run(kDropShadowLinesPass, true);
        fDrawPass = kNormalPass;
    }
    // In depth and normals displays, wires, lines and outlines would cover the per-vertex colours
    // with ordinary ones, so these stages are left out.
    if (!DepthOrNormalsOnly(sceneMaterial)) {
        DrawWireStage(scene);
        fDrawStage = 2;
        BeginLineStage(sceneMaterial);
        for (int i = 0; i < scene->NumObjects(); ++i) {
            VTObject* object = scene->Object(i);
            if (!object || !object->Visible())
                continue;
            ForEachGeom(scene, object, false, [&](VTGeom* geom, int) {
                if (drawGeometry && (geom->IncludesLines() || geom->IncludesPoints()))
                    DrawSortedLines(geom, &object->DefaultMaterial(), sceneMaterial, scene);
            });
            object->SetChanged(false);
        }
        DrawEdgeStage(scene);
    }
    if (fDrawPass == kNormalPass) {
        if (AllowHilightControl() && ControlsOn() && scene->WantsCurrentObjectHilight())
            DrawCurrentObjectHilight(scene, matrix);
        DrawBitMaps(scene);
        DrawCustomLines(scene);
        DrawCustomVerts(scene);
        DrawPickedverts(scene);
        DrawWaterMark(scene);
    }
    DisableClientArrays();
    return 0;
}

// Group or collision display of one geometry; false when neither mode applies.
bool VTSceneDrawEngine::DrawToolElements(VTScene* scene, VTObject* object, VTGeom* geom, VTMaterial* sceneMaterial,
                                         float grey)
{
    VTMaterial* material = &object->DefaultMaterial();
    // Group mode answers for each object, so collision display is reached only with group mode
    // off. A true result tells the caller to leave out its own DrawSortedElements.
    if (GroupModeOn()) {
        if (object == scene->EditGroupObject()) {
            DrawEditGroupElements(geom, material, sceneMaterial, scene);
            // The edited object gets a second, dark copy of its elements only when wires are drawn
            // with forced opacity and unlit lines. The grey is 0 from the wire stage and 0.2 from
            // the fill passes.
            if (sceneMaterial->GetFlagDrawWires() && sceneMaterial->GetFlagForceOpaque() &&
                !sceneMaterial->GetFlagLightLines()) {
                DiffuseOverride dark(*material, grey);
                DrawSortedElements(geom, material, sceneMaterial, scene);
            }
        } else {
            // Objects outside the edited group are drawn with a grey diffuse colour. This works
            // because DrawSortedElements applies the object's material, not the table's, while
            // group mode is on.
            DiffuseOverride dark(*material, grey);
            DrawSortedElements(geom, material, sceneMaterial, scene);
        }
        return true;
    }
    if (fToolInfo && fToolInfo->DisplayCDModeOn() && object->CollisionOn()) {
        DrawCollisionElements(geom, material, sceneMaterial, object);
        return true;
    }
    return false;
}

// Draws the wires of visible objects. The scene's stage is entered once at the top; a geometry
// that needs the control mesh material switches to it and back within its own callback, so the
// next geometry can rely on finding the scene's stage.
void VTSceneDrawEngine::DrawWireStage(VTScene* scene)
{
    VTMaterial* sceneMaterial = &scene->SceneMaterial();
    VTMaterial* controlMaterial = &scene->ControlMeshMaterial();
    VTSceneDrawOptions* options = DrawOptions();
    bool drawGeometry = DrawGeometryOption();
    fDrawStage = 1;
    BeginWireStage(sceneMaterial);
    for (int i = 0; i < scene->NumObjects(); ++i) {
        VTObject* object = scene->Object(i);
        if (!object || !object->Visible())
            continue;
        VTMaterial* material = &object->DefaultMaterial();
        ForEachGeom(scene, object, false, [&](VTGeom* geom, int slot) {
            // An inheriting object follows the scene's wire flag. One with its own style follows
            // its own flag, but still gets wires when the scene shows them and this slot is forced
            // to lines only.
            bool lines = sceneMaterial->GetFlagDrawWires();
            if (!Inherits(object))
                lines = material->GetFlagDrawWires() || (sceneMaterial->GetFlagDrawWires() && object->ForceLinesOnly(slot));
            // The control mesh shown together with its subdivided surface is drawn as wires
            // whatever the flags say, with the control mesh material and its own line width. Both
            // are put back after drawing, or the following objects would inherit them.
            bool underSurface = slot == 1 && object->SubdivGeom() && scene->SurfaceVisible();
            VTMaterial* stageMaterial = sceneMaterial;
            if (underSurface) {
                stageMaterial = controlMaterial;
                lines = true;
                BeginWireStage(controlMaterial);
                if (scene->SurfaceVisible() && scene->ControlMeshVisible())
                    SetLineWidth(options ? options->fControlMeshLineWidth : 0.5f);
            }
            // Morph editing also shows the mesh of the object being edited when its wires are off.
            // The tool info hands out a callable that may be empty, so it is tested before being
            // called with the object.
            bool morph = fToolInfo && fToolInfo->MorphModeOn() && fToolInfo->MorphModeDisplayMesh() &&
                         fToolInfo->IsSameMorphEditingObj() && fToolInfo->IsSameMorphEditingObj()(object);
            if ((lines || morph) && drawGeometry && !DrawToolElements(scene, object, geom, stageMaterial, 0.0f))
                DrawSortedElements(geom, material, stageMaterial, scene);
            if (underSurface) {
                SetLineWidth(1.0f);
                BeginWireStage(sceneMaterial);
            }
        });
        object->SetChanged(false);
    }
}

// Outlines the objects whose applicable style asks for it. An object with its own style enters the
// edge stage with that style and returns to the scene's afterwards, so the loop keeps the scene's
// stage between objects.
void VTSceneDrawEngine::DrawEdgeStage(VTScene* scene)
{
    VTMaterial* sceneMaterial = &scene->SceneMaterial();
    fDrawStage = 3;
    BeginEdgeStage(sceneMaterial, 0);
    for (int i = 0; i < scene->NumObjects(); ++i) {
        VTObject* object = scene->Object(i);
        if (!object || !object->Visible())
            continue;
        VTMaterial* style = StyleOf(object, sceneMaterial);
        if (!style->GetFlagOutline())
            continue;
        bool own = style != sceneMaterial;
        if (own)
            BeginEdgeStage(style, 0);
        // With cageOnly set, an object showing both geometries is outlined once, along its
        // subdivided surface, and not a second time along the cage.
        ForEachGeom(scene, object, true, [&](VTGeom* geom, int) {
            if (!HasPolygons(geom))
                return;
            int count = geom->NumVerts(true);
            SetVertexArray(geom->Verts(), count);
            SetNormalArray(geom->VertNormals(), count);
            UseTangentArrays(nullptr, nullptr, 0);
            SetColorArray(nullptr, 0);
            SetTexCoordArray(nullptr, 0);
            PrepareGeomDraw(scene);
            // Depth testing is off only while this object's edges are drawn; left off, later
            // outlines would show through whatever is in front of them.
            bool ignoreDepth = object->IgnoreZBufferEdges();
            if (ignoreDepth)
                SetDepthTest(false);
            VTEdgeList& edges = *geom->EdgeList();
            for (int e = 0; e < edges.GetEdgeCount(); ++e) {
                VTEdge& edge = edges.GetEdge(static_cast<unsigned>(e));
                uint32_t flags = edge.Flags();
                // Drawn are boundary edges and open edges that are not welded. A welded open edge
                // is left out unless it is a boundary too, so seams closed by welding do not
                // appear as outlines.
                bool boundary = flags & VTEdge::kBoundaryEdge;
                bool open = (flags & VTEdge::kOpenEdge) && !(flags & VTEdge::kWeldedEdge);
                if (!boundary && !open)
                    continue;
                // The edge takes the material of its first polygon. Comparing with the current
                // material saves applying it again for neighbouring edges that share one.
                geom->SetCurrentPoly(edge.PolyIndex1());
                auto* material = static_cast<VTMaterial*>(geom->CurrentPolyMaterial());
                if (material && material != fCurrentMaterial) {
                    ApplyMaterial(material);
                    fCurrentMaterial = material;
                }
                DrawEdge(geom, &edge);
            }
            if (ignoreDepth)
                SetDepthTest(true);
        });
        if (own)
            BeginEdgeStage(sceneMaterial, 0);
        object->SetChanged(false);
    }
}

void VTSceneDrawEngine::DrawScenePolys(VTScene* scene)
{
    if (!scene)
        return;
    EnableClientArrays();
    // The range test relies on the order of the pass values: kNormalPass must stay the lowest and
    // kAOPass the highest of those drawn here.
    if (fDrawPass > kAOPass || fDrawPass < kNormalPass)
        return;
    VTMaterial* sceneMaterial = &scene->SceneMaterial();
    VTSceneDrawOptions* options = DrawOptions();

    // Transparent parts are gathered over all objects before any sorting, because the blending
    // order has to hold between objects and not just within one. The records of the last pass are
    // dropped first. Depth writing follows fTransparencyDepthWrite and is on again when the pass
    // ends.
    if (fDrawPass == kTransparencyPass) {
        fTransparentRecords.RemoveAll();
        bool active = sceneMaterial->GetFlagSmooth() && sceneMaterial->GetFlagTexture();
        if (active)
            MarkShaderEngineActive(true);
        SetDepthWrite(fTransparencyDepthWrite);
        for (int i = 0; i < scene->NumObjects(); ++i) {
            VTObject* object = scene->Object(i);
            if (!object || !object->Visible() || !StyleOf(object, sceneMaterial)->GetFlagDrawPolys())
                continue;
            VTMaterial* material = &object->DefaultMaterial();
            // With cageOnly set, the cage of an object whose surface is showing is not collected
            // on top of that surface.
            ForEachGeom(scene, object, true, [&](VTGeom* geom, int) {
                if (!geom->TransparentParts())
                    return;
                if (options && options->fTransparencyWithIndex)
                    CollectTransparentIndexed(geom, material, sceneMaterial, scene, i);
                else
                    CollectTransparent(geom, material, sceneMaterial, scene);
            });
        }
        if (fSortTransparent) {
            SortCollectedTransparent();
            DrawCollectedTransparent(sceneMaterial, scene);
        }
        SetDepthWrite(true);
        if (active)
            MarkShaderEngineActive(false);
        return;
    }

    // Each geometry is drawn under its object's index in the scene as pick name, so a hit leads
    // back to Object(i). The push and pop must stay paired around the two draw calls. The null
    // material keeps both from entering an object's own stage.
    if (fDrawPass == kPickPass) {
        for (int i = 0; i < scene->NumObjects(); ++i) {
            VTObject* object = scene->Object(i);
            if (!object || !object->Visible())
                continue;
            bool setup = std::strstr(object->InternalName().c_str(), "_SETUP") != nullptr;
            ForEachGeom(scene, object, false, [&](VTGeom* geom, int slot) {
                // In the fill stage an object whose polygons are not shown cannot be picked by
                // them.
                if (fDrawStage == 0 &&
                    (object->ForceLinesOnly(slot) || (Inherits(object) && !sceneMaterial->GetFlagDrawPolys())))
                    return;
                // Objects with _SETUP anywhere in their internal name leave the depth buffer
                // untouched, so they do not hide objects drawn later from the pick.
                if (setup)
                    SetDepthWrite(false);
                PushPickName(i);
                DrawSortedElements(geom, nullptr, sceneMaterial, scene);
                DrawSortedLines(geom, nullptr, sceneMaterial, scene);
                PopPickName();
                if (setup)
                    SetDepthWrite(true);
            });
        }
        return;
    }

    if (DoingDropShadow())
        BeginShadowlessFrame();
    bool shaded = fDrawPass == kNormalPass || fDrawPass >= kShadowMapDPSMPass;
    if (shaded && scene->WantShader())
        MarkShaderEngineActive(true);
    bool dropShadow = DoingDropShadow();
    bool shadowLines = fDrawPass == kDropShadowLinesPass;
    for (int i = 0; i < scene->NumObjects(); ++i) {
        VTObject* object = scene->Object(i);
        if (!object || !object->Visible())
            continue;
        // Lights and objects that cast no shadow are left out of the shadow passes only; the other
        // passes still draw them.
        if (dropShadow && (!object->CastsShadow() || object->TypeLight()))
            continue;
        VTMaterial* material = &object->DefaultMaterial();
        ForEachGeom(scene, object, false, [&](VTGeom* geom, int slot) {
            if (shadowLines && !geom->IncludesLines())
                return;
            bool polys = !object->ForceLinesOnly(slot) && StyleOf(object, sceneMaterial)->GetFlagDrawPolys();
            // The polygon flag is not asked in the shadow passes, so an object displayed as wires
            // alone still casts a filled shadow.
            if (fDrawStage == 0 && fDrawPass != kDropShadowPass && !shadowLines && !polys)
                return;
            if (DrawToolElements(scene, object, geom, sceneMaterial, 0.2f))
                return;
            if (shadowLines)
                DrawSortedLines(geom, material, sceneMaterial, scene);
            else
                DrawSortedElements(geom, material, sceneMaterial, scene);
        });
    }
    if (fDrawPass == kNormalPass)
        MarkShaderEngineActive(false);
}

// Draws a geometry's quads, triangles and general polygons, one sorted run at a time. Arrays and
// stage are set up once, then each run picks its stage, material and shader before choosing a way
// to draw. Scene style holds on entry and is restored at the end.
void VTSceneDrawEngine::DrawSortedElements(VTGeom* geom, VTMaterial* material, VTMaterial* sceneMaterial,
                                           VTScene* scene)
{
    if (!HasPolygons(geom) || !sceneMaterial)
        return;
    fCurrentGeom = geom;
    // Runs and batch arrays exist only for sorted data, so sorting has to come before the first
    // BatchRuns or iterator use.
    if (!geom->DataSorted())
        geom->SortGeomData();
    int count = geom->NumVerts(true);
    VERTEX* tangents = geom->VertTangents();
    VERTEX* binormals = geom->VertBinormals();
    // Tangents and binormals are bound as a pair or not at all; with one missing, both are passed
    // as null with a count of 0.
    bool withTangents = tangents && binormals;
    SetVertexArray(geom->Verts(), count);
    if (!fNoNormals) {
        SetNormalArray(geom->VertNormals(), count);
        UseTangentArrays(withTangents ? tangents : nullptr, withTangents ? binormals : nullptr, withTangents ? count : 0);
    }
    BindGeomTexCoords(geom);
    bool dropShadow = DoingDropShadow();
    bool vertexColors = DepthOrNormalsOnly(sceneMaterial);
    if (!dropShadow) {
        if (fDrawStage == 0 || vertexColors)
            BeginFillStage(sceneMaterial);
        else if (fDrawStage == 1)
            BeginWireStage(GroupModeOn() && material ? material : sceneMaterial);
    }
    SetColorArray(vertexColors ? geom->VertexColors() : nullptr, vertexColors ? count : 0);
    PrepareGeomDraw(scene);

    VTShaderCompiler* compiler = Compiler();
    bool withObjectStage = false;
    bool uvPerVertex = geom->UvsPerVertex() != nullptr;
    RunOffsets offsets;
    VTSetIterator sets(geom);
    while (VTSetIterator::VTSortedSet* set = sets.Next()) {
        // Kind 1 is quads, kind 2 triangles, and all else general polygons, which have no index
        // array and are walked corner by corner instead.
        auto batch = set->fKind == 1 ? VTGeom::kQuadBatch : set->fKind == 2 ? VTGeom::kTriangleBatch : VTGeom::kPolygonBatch;
        int length = geom->BatchRuns(batch)[set->fRunIndex].fLength;
        int start = offsets.At(*geom, batch, set->fRunIndex);
        const int32_t* polygons = geom->BatchPolygons(batch) + start;
        int corners = batch == VTGeom::kQuadBatch ? 4 : 3;
        // Each polygon takes a fixed number of indices, so a quad run starting at polygon 10
        // begins at index 40. Widening before the multiplication keeps it out of 32-bit overflow
        // on large meshes.
        const int32_t* indices =
            batch == VTGeom::kPolygonBatch ? nullptr : geom->BatchVertexIndices(batch) + static_cast<size_t>(start) * corners;
        // Shadows need shape alone, so the run is drawn without material, texture or object stage.
        if (dropShadow) {
            if (fDrawPass == kShadowMapDPSMPass && fShaderEngine && fShaderEngine->Enabled())
                EnableDPSMShader();
            if (batch == VTGeom::kQuadBatch)
                DrawQuads(length, indices, polygons);
            else if (batch == VTGeom::kTriangleBatch)
                DrawTriangles(length, indices, polygons);
            else
                DrawFans(geom, polygons, length, false);
            continue;
        }
        VTMaterial* groupMaterial = TableMaterial(geom, set->fMaterialKey);
        // Runs with a transparency above 0.01 are skipped in the fill stage, since the
        // transparency pass collects them; drawing them here too would lay them down twice.
        // Picking keeps them so that transparent parts can be hit.
        if (fDrawPass != kPickPass && groupMaterial && fDrawStage == 0 && groupMaterial->TMax() > 0.01f)
            continue;
        // The object's own stage is entered at the first run that needs it and kept for the rest.
        // withObjectStage remembers this so that the scene's stage can be restored after the loop.
        if (material && !material->GetFlagInheritStyleFromScene()) {
            if (!withObjectStage)
                BeginStage(material);
            withObjectStage = true;
        } else if (withObjectStage) {
            BeginStage(sceneMaterial);
            withObjectStage = false;
        }
        // In group mode the object's own material replaces the table's, which is what lets the
        // grey set by DrawToolElements show.
        VTMaterial* applied = GroupModeOn() && material ? material : groupMaterial;
        if (applied && applied != fCurrentMaterial) {
            ApplyMaterial(applied);
            fCurrentMaterial = applied;
        }
        bool shading = groupMaterial && fDrawStage != 1 && MaterialWantsShading(groupMaterial);
        if (fShaderEngine && fShaderEngine->Enabled()) {
            if (fDrawPass == kAOPrepPass) {
                EnableAOPrepShader();
            } else if (fDrawPass != kPickPass && compiler && WantsShaderForMaterial(material, groupMaterial)) {
                compiler->EnableShader(groupMaterial);
                shading = true;
            }
        }
        // Comes after the shader choice so that vertex colours win over it in depth and normals
        // displays.
        if (vertexColors)
            shading = false;
        if (!fNoNormals) {
            SetNormalArray(geom->VertNormals(), count);
            if (shading)
                UseTangentArrays(withTangents ? tangents : nullptr, withTangents ? binormals : nullptr,
                                 withTangents ? count : 0);
        }
        // Shaded runs with per-vertex coordinates can use the shared arrays. Without them a vertex
        // may have different coordinates in each polygon, which one array entry cannot hold, so
        // the coordinates are fetched and sent polygon by polygon. Unshaded runs are drawn with no
        // texture coordinates bound.
        if (batch == VTGeom::kPolygonBatch) {
            DrawPolygonGroup(geom, polygons, length, shading, vertexColors);
        } else if (shading && uvPerVertex) {
            BindGeomTexCoords(geom);
            batch == VTGeom::kQuadBatch ? DrawQuads(length, indices, polygons) : DrawTriangles(length, indices, polygons);
        } else if (shading) {
            float u[4], v[4];
            batch == VTGeom::kQuadBatch ? BeginTexturedQuads() : BeginTexturedTriangles();
            for (int k = 0; k < length; ++k) {
                geom->SetCurrentPoly(polygons[k]);
                bool has = geom->CurPolyTexCoords(u, v, corners);
                const int32_t* at = indices + static_cast<size_t>(k) * corners;
                if (batch == VTGeom::kQuadBatch)
                    DrawTexturedQuad(at, polygons[k], has ? u : nullptr, has ? v : nullptr);
                else
                    DrawTexturedTriangle(at, polygons[k], has ? u : nullptr, has ? v : nullptr);
            }
            batch == VTGeom::kQuadBatch ? EndTexturedQuads() : EndTexturedTriangles();
        } else {
            SetTexCoordArray(nullptr, 0);
            batch == VTGeom::kQuadBatch ? DrawQuads(length, indices, polygons) : DrawTriangles(length, indices, polygons);
        }
        if (groupMaterial && compiler && compiler->HasShader(groupMaterial))
            compiler->DisableShader(groupMaterial);
    }
    if (!dropShadow && withObjectStage)
        BeginStage(sceneMaterial);
}

// General polygons: fans when immediate polygons are asked for or shading is wanted, else one by
// one in immediate mode; polygons too long for immediate mode go as fans too.
void VTSceneDrawEngine::DrawPolygonGroup(VTGeom* geom, const int32_t* polygons, int count, bool shading,
                                         bool vertexColors)
{
    if (fImmediatePolygons || shading) {
        DrawFans(geom, polygons, count, shading && !geom->UvsPerVertex());
        return;
    }
    for (int k = 0; k < count; ++k) {
        int p = polygons[k];
        // Starting the loop also selects the polygon that the calls below read from. A polygon of
        // 254 corners is still sent in immediate mode; one of 255 goes to DrawFans.
        int length = geom->BeginPolyVertexLoop(p);
        if (length >= 255) {
            DrawFans(geom, &polygons[k], 1, false);
            continue;
        }
        // A missing normal is sent as zero, so the one from the previous polygon does not carry
        // over.
        if (const VERTEX* normal = geom->CurPolyNormal())
            PolygonNormal(normal->x, normal->y, normal->z);
        else
            PolygonNormal(0, 0, 0);
        BeginPolygon();
        while (VERTEX* vertex = geom->NextPolyVert()) {
            const VERTEX* normal = geom->CurPolyVertNormalPerVert();
            VertexNormal(normal ? normal->x : 0, normal ? normal->y : 0, normal ? normal->z : 0);
            Vertex(vertex->x, vertex->y, vertex->z, geom->CurPolyVertIndex());
            if (vertexColors) {
                const VERTEX* color = geom->CurPolyVertexColorPerVert();
                VertexColor(color ? color->x : 0, color ? color->y : 0, color ? color->z : 0);
            }
        }
        EndPolygon();
    }
}

// Each polygon as triangles (first corner, previous, current), one DrawTriangles or textured
// triangle each.
void VTSceneDrawEngine::DrawFans(VTGeom* geom, const int32_t* polygons, int count, bool textured)
{
    BArray<float> coords(64, 0);
    if (textured)
        BeginTexturedTriangles();
    for (int k = 0; k < count; ++k) {
        int32_t p = polygons[k];
        geom->SetCurrentPoly(p);
        int length = geom->CurPolyLength();
        const int32_t* corners = geom->PolySetStart();
        if (length < 3 || !corners)
            continue;
        bool has = false;
        // All u values come first and all v values after them: for 5 corners, u is at 0 to 4 and v
        // at 5 to 9. If the buffer cannot be sized, the polygon is still drawn, with null
        // coordinates.
        if (textured && coords.SetCount(2 * length))
            has = geom->CurPolyTexCoords(coords.GetData(), coords.GetData() + length, length);
        // A five-cornered polygon gives the corner triples 0 1 2, 0 2 3 and 0 3 4. Such a fan
        // covers a convex polygon exactly.
        for (int j = 2; j < length; ++j) {
            int32_t triangle[3] = {corners[0], corners[j - 1], corners[j]};
            if (!textured) {
                DrawTriangles(1, triangle, &p);
                continue;
            }
            float u[3], v[3];
            for (int c = 0; has && c < 3; ++c) {
                // Maps a triangle corner to its polygon corner: for j = 3 the three are 0, 2 and
                // 3, matching the indices chosen above.
                int at = c == 0 ? 0 : j - 2 + c;
                u[c] = coords[at];
                v[c] = coords[length + at];
            }
            DrawTexturedTriangle(triangle, p, has ? u : nullptr, has ? v : nullptr);
        }
    }
    if (textured)
        EndTexturedTriangles();
}

void VTSceneDrawEngine::DrawSortedLines(VTGeom* geom, VTMaterial* material, VTMaterial* sceneMaterial, VTScene* scene)
{
    if (!HasPolygons(geom) || !sceneMaterial)
        return;
    fCurrentGeom = geom;
    if (!geom->DataSorted())
        geom->SortGeomData();
    // Pushed after the early returns, so each push meets the pop at the end. State changed for
    // lines and points is undone there and does not reach the next geometry.
    PushAllAttrib();
    int count = geom->NumVerts(true);
    SetVertexArray(geom->Verts(), count);
    SetNormalArray(geom->VertNormals(), count);
    UseTangentArrays(nullptr, nullptr, 0);
    SetColorArray(nullptr, 0);
    const float* uvs = reinterpret_cast<const float*>(geom->UvsPerVertex());
    SetTexCoordArray(uvs, uvs ? count : 0);
    bool dropShadow = DoingDropShadow();
    if (!dropShadow)
        BeginLineStage(sceneMaterial);
    PrepareGeomDraw(scene);
    bool withObjectStage = false;
    for (VTGeom::BatchKind batch : {VTGeom::kLineBatch, VTGeom::kPointBatch}) {
        const BArray<VTGeom::SetState>& runs = geom->BatchRuns(batch);
        const int32_t* polygons = geom->BatchPolygons(batch);
        int start = 0;
        // The finished run's length is added before r moves on: runs of 4 and 2 start at 0 and 4.
        // The batches are walked straight through, so no RunOffsets is needed.
        for (int r = 0; r < runs.GetCount(); start += runs[r].fLength, ++r) {
            // Shadow and pick drawing take neither the object's stage nor the run's material.
            if (!dropShadow && fDrawPass != kPickPass) {
                if (material && !material->GetFlagInheritStyleFromScene() && !withObjectStage) {
                    BeginStage(material);
                    withObjectStage = true;
                }
                if (VTMaterial* runMaterial = TableMaterial(geom, runs[r].fMaterialKey)) {
                    ApplyMaterial(runMaterial);
                    fCurrentMaterial = runMaterial;
                }
            }
            SetTexCoordArray(nullptr, 0);
            for (int k = 0; polygons && k < runs[r].fLength; ++k) {
                geom->SetCurrentPoly(polygons[start + k]);
                if (batch == VTGeom::kLineBatch)
                    DrawLinePolygon(geom->CurPolyLength(), geom->PolySetStart(), geom->CurPoly());
                else
                    DrawPointSet(geom->CurPolyLength(), geom->PolySetStart(), geom->CurPoly());
            }
        }
    }
    if (!dropShadow && (fDrawStage == 0 || fDrawStage == 1))
        BeginStage(sceneMaterial);
    PopAttrib();
}

// The style flags come from the object's material, or from the scene's when the object inherits or
// has none, while the shader itself belongs to the group's material. Only filled, smooth display
// without toon or outline qualifies.
bool VTSceneDrawEngine::WantsShaderForMaterial(VTMaterial* objectMaterial, VTMaterial* groupMaterial)
{
    VTMaterial* deciding = objectMaterial;
    if (!deciding || deciding->GetFlagInheritStyleFromScene())
        deciding = fScene ? &fScene->SceneMaterial() : nullptr;
    VTShaderCompiler* compiler = Compiler();
    if (!deciding || !compiler || !compiler->HasShader(groupMaterial))
        return false;
    return deciding->GetFlagDrawPolys() && deciding->GetFlagSmooth() && !deciding->GetFlagToon() &&
           !deciding->GetFlagOutline();
}

void VTSceneDrawEngine::UpdateBoundingBoxes()
{
    VTScene* scene = fScene;
    if (!scene)
        return;
    SetLineWidth(1.0f);
    // Cleared before the options are asked, so with bounds updating off the scene has no ground
    // object while its box keeps the last value.
    scene->SetGroundObject(nullptr);
    VTSceneDrawOptions* options = DrawOptions();
    if (options && !options->fUpdateBounds)
        return;
    VTBBox box;
    for (int i = 0; i < scene->NumObjects(); ++i) {
        VTObject* object = scene->Object(i);
        if (!object || !object->Visible() || object->TypeCamera() || object->TypeLight())
            continue;
        // The ground is found by its exact internal name and kept out of the box. The test
        // precedes the shadow test, so a ground that casts no shadow is still found; with several,
        // the last visible one stays.
        if (std::strcmp(object->InternalName().c_str(), "GROUND") == 0) {
            scene->SetGroundObject(object);
            continue;
        }
        if (!object->CastsShadow())
            continue;
        if (object->PrepareForDrawing() == 0) {
            VTBBox objectBox = object->BoundingBox();
            // The object's box is taken through its transform before merging, so that all boxes
            // are in one space. An object that refuses to draw adds nothing but is still closed.
            objectBox.Transform(object->GetTransform());
            box.Extend(objectBox);
        }
        object->EndDrawing();
    }
    scene->BoundingBox() = box;
}

// Writes one texture coordinate pair per normal, with v telling how far the normal faces the
// combined light. The buffer only grows, and fToonCoordCount counts pairs, not floats. A negative
// count, missing normals or a failed allocation leave the buffer and count members as they were.
void VTSceneDrawEngine::GenerateToonUVS(const VERTEX* normals, int count)
{
    if (count < 0 || (count > 0 && !normals))
        return;
    if (count > fToonCoordCount) {
        auto* grown = static_cast<float*>(MEM_TotalSize(fToonCoords, static_cast<size_t>(count) * 2 * sizeof(float)));
        if (!grown)
            return;
        fToonCoords = grown;
        fToonCoordCount = count;
    }
    VERTEX light{0.5f, 0.8f, 0.3f};
    if (fScene) {
        light = VERTEX{0, 0, 0};
        for (int i = 0; i < fScene->NumLights(); ++i) {
            VTLight* source = fScene->Light(i);
            if (!source || !source->On())
                continue;
            int type = static_cast<int>(source->LightType());
            // Types 0 and 3 give their direction; for the others the position serves as a
            // direction from the origin. It is scaled to length 1 below, so distance has no
            // influence, and a zero vector is skipped to avoid dividing by zero.
            VERTEX d = type != 0 && type != 3 ? source->GetPosition() : source->GetDirection();
            float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            if (length <= 0)
                continue;
            const VTMaterialColor4& c = source->LightColor();
            float b = c.Brightness();
            // A light counts by its brightest channel: colour 1, 0.5, 0 at brightness 0.8 weighs
            // 0.8.
            float weight = std::fmax(b * c.Red(), std::fmax(b * c.Green(), b * c.Blue()));
            light.x += d.x / length * weight;
            light.y += d.y / length * weight;
            light.z += d.z / length * weight;
        }
    }
    // With no usable light, or with lights that cancel out, such as two equal ones from opposite
    // sides, the sum is near zero. The default direction then keeps the division below valid.
    if (std::fabs(light.x) < 0.001f && std::fabs(light.y) < 0.001f && std::fabs(light.z) < 0.001f)
        light = VERTEX{0.5f, 0.8f, 0.3f};
    float length = std::sqrt(light.x * light.x + light.y * light.y + light.z * light.z);
    light.x /= length;
    light.y /= length;
    light.z /= length;
    for (int i = 0; i < count; ++i) {
        float f = normals[i].x * light.x + normals[i].y * light.y + normals[i].z * light.z;
        // v is held between 0.02 and 0.98: a normal facing the light gives 0.98, one facing away
        // 0.02, and a dot product of 0.5 stays 0.5.
        f = f < 0.02f ? 0.02f : f;
        fToonCoords[2 * i] = 0.5f;
        fToonCoords[2 * i + 1] = f >= 0.98f ? 0.98f : f;
    }
}

// Fits the largest rectangle with the reference's proportions into outer, centred. Entries 0 and 2
// are the horizontal edges, 1 and 3 the vertical ones. Heights below 1 count as 1 so that neither
// ratio divides by zero.
void ComputeInset(const int32_t outer[4], const int32_t reference[4], int32_t out[4])
{
    int32_t referenceHeight = reference[3] - reference[1];
    float aspect = static_cast<float>(reference[2] - reference[0]) / static_cast<float>(referenceHeight < 1 ? 1 : referenceHeight);
    int32_t width = outer[2] - outer[0];
    int32_t height = outer[3] - outer[1];
    if (height < 1)
        height = 1;
    // Outer is too wide, so the full height is kept. With outer 0, 0, 800, 400 and a 400 by 300
    // reference, the width becomes 533 and the result 133, 0, 666, 400.
    if (static_cast<float>(width) / static_cast<float>(height) > aspect) {
        int32_t w = static_cast<int32_t>(static_cast<float>(height) * aspect + 0.49f);
        out[0] = static_cast<int32_t>(static_cast<float>(width - w) * 0.5f + static_cast<float>(outer[0]));
        out[1] = outer[1];
        out[2] = out[0] + w;
        out[3] = outer[3];
    } else {
        // Outer is too narrow or fits, so the full width is kept: outer 0, 0, 300, 400 with the
        // same reference gives height 225 and the result 0, 87, 300, 312. A zero or negative
        // proportion is replaced by 1 before dividing.
        float safeAspect = aspect > 0 ? aspect : 1.0f;
        int32_t h = static_cast<int32_t>(static_cast<float>(width) / safeAspect + 0.49f);
        out[0] = outer[0];
        out[1] = static_cast<int32_t>(static_cast<float>(height - h) * 0.5f + static_cast<float>(outer[1]));
        out[2] = outer[2];
        out[3] = out[1] + h;
    }
}
