/*
 * Checks a scene on its own, without rendering anything: its defaults, who deletes the objects,
 * cameras, lights and materials it lists, the style flags it hands to its materials, and the order
 * of steps in one draw. The back end is a recorder that writes calls into a text trace, and the
 * tests compare that text or the state left behind. The current scene is global state shared by
 * the tests, so each must leave none behind. Where a back end or delegate is attached, it is
 * declared before the scene and so outlives it. Tests clear the changed flags just before a step
 * to prove that the step sets them.
 */
#include "vantor/vtscene.h"

#include "tests/support/test_files.h"
#include "tests/vantor/trace_draw_engine.h"
#include "tests/vantor/vantor_fixtures.h"
#include "vantor/vtcamera.h"
#include "vantor/vtengine.h"
#include "vantor/vtgeom.h"
#include "vantor/vtlight.h"
#include "vantor/vtmaterial.h"
#include "vantor/vtobject.h"
#include "vantor/vtpythoncommand.h"
#include "vantor/vtscenedelegate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <type_traits>

namespace {

// Copies would share the objects, lights (and the scene) that each deletes.
static_assert(!std::is_copy_constructible<VTScene>::value, "VTScene is not copyable");
static_assert(!std::is_copy_constructible<VTEngine>::value, "VTEngine is not copyable");

// Translation sits in the last row, so points are row vectors: the origin lands at z = -5 and a
// point at z = 1 lands at z = -4. A cube at the origin is therefore seen face on.
float kView[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -5, 1}};

// The scene's side of a frame only: DrawScene is recorded, the frame itself not run.
struct FrameRecorder : test::TraceDrawEngine {
    // With the frame switched off, a draw adds the single line "DrawScene" to the trace, which
    // keeps the expected texts down to what the scene itself does.
    FrameRecorder() { runFrame = false; }
};

// An object that counts its deletions.
struct CountedObject : VTObject {
    // The counter is held by reference and written in the destructor, so it must outlive the
    // object. A test that lets the scene delete its objects has to declare the counter outside the
    // scene's block.
    explicit CountedObject(int& deaths) : fDeaths(deaths) {}
    ~CountedObject() override { ++fDeaths; }
    int& fDeaths;
};

// Cameras are counted apart from objects because the scene treats them differently: ClearScene
// leaves them in place, and they go when the scene itself is destroyed.
struct CountedCamera : VTCamera {
    explicit CountedCamera(int& deaths) : fDeaths(deaths) {}
    ~CountedCamera() override { ++fDeaths; }
    int& fDeaths;
};

using test::CubeObject;

// Formatting with %g rounds to six significant digits, so a float 0.8f reads "0.8" and four
// components can be compared as one text. The order is red, green, blue, brightness.
std::string Components(const VTMaterialColor4& c)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g %g %g %g", c.Red(), c.Green(), c.Blue(), c.Brightness());
    return text;
}

TEST(VTSceneTest, NewSceneDefaults)
{
    VTScene scene;
    EXPECT_EQ(VTScene::CurrentScene(), &scene);
    // This is the resting flag word that later tests build on: adding a light turns it into
    // 0x1191, and clearing the two bits that were set brings it back to 0x190.
    EXPECT_EQ(scene.Flags(), 0x190u);
    EXPECT_EQ(Components(scene.BackgroundColor()), "0.8 0.3 0.3 1");
    EXPECT_EQ(Components(scene.WireframeColor()), "1 1 1 1");
    EXPECT_EQ(Components(scene.DropShadowColor()), "0.6 0.6 0.6 1");
    EXPECT_EQ(scene.ToonToneStyle(), 3);
    EXPECT_FALSE(scene.WantsProductionFrame());
    // The f suffix matters: the double 1.33 is not equal to the float nearest to it, so an exact
    // comparison needs the float literal.
    EXPECT_EQ(scene.ProductionFrameAspectRatio(), 1.33f);
    EXPECT_TRUE(scene.WantsFastPrelite());
    EXPECT_TRUE(scene.WantsFrameBufferPrelite());
    EXPECT_FALSE(scene.WantsCurrentObjectHilight());
    EXPECT_EQ(scene.DepthBufferOffset(), 4.0f);
    // For geometry, polygon, edge and vertex, -1 means that none is chosen. The camera index
    // starts at 0 even though the list is empty, so the first camera added becomes current without
    // a further call.
    EXPECT_EQ(scene.CurGeom(), -1);
    EXPECT_EQ(scene.CurPoly(), -1);
    EXPECT_EQ(scene.CurEdge(), -1);
    EXPECT_EQ(scene.CurVert(), -1);
    EXPECT_EQ(scene.CurCameraIndex(), 0);
    EXPECT_EQ(scene.DrawEngine(), nullptr);
    EXPECT_EQ(scene.SceneDelegate(), nullptr);
    EXPECT_EQ(scene.GroundObject(), nullptr);
    EXPECT_EQ(scene.CurrentObject(), nullptr);
    EXPECT_FALSE(scene.BoundingBox().Initialized());
    // A scene with no prepare proc agrees to be drawn.
    EXPECT_TRUE(scene.PrepareForDrawing());
    // Unset values start at 0 rather than whatever the memory held.
    EXPECT_EQ(scene.DepthCueStart(), 0.0f);
    EXPECT_EQ(scene.DepthCueEnd(), 0.0f);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(scene.ReservedFloats()[i], 0.0f);

    // The modes as a material takes them in this scene.
    VTMaterial smooth, wire2;
    // The expected flags come from fresh materials put into the same modes, not from literal
    // numbers, so the test keeps holding if a mode gains or loses a flag.
    smooth.SetSmoothMode();
    wire2.SetWireMode();
    EXPECT_EQ(scene.SceneMaterial().Flags(), smooth.Flags());
    EXPECT_EQ(scene.ControlMeshMaterial().Flags(), wire2.Flags());
    EXPECT_TRUE(scene.SceneMaterial().GetFlagSmooth());
    EXPECT_TRUE(scene.ControlMeshMaterial().GetFlagDrawWires());
    EXPECT_FALSE(scene.ControlMeshMaterial().GetFlagDrawPolys());
}

TEST(VTSceneTest, CurrentSceneFollowsConstructionAndDestruction)
{
    // The pointer is global, so this also fails if an earlier test in the same process left a
    // scene alive.
    ASSERT_EQ(VTScene::CurrentScene(), nullptr);
    // With no current scene there is nothing to mark, and the call has to cope with the null
    // pointer.
    VTMarkCurrentSceneChanged();
    auto* first = new VTScene;
    EXPECT_EQ(VTScene::CurrentScene(), first);
    {
        VTScene second;
        EXPECT_EQ(VTScene::CurrentScene(), &second);
        // Deleting a scene that is not the current one must leave the pointer alone. A destructor
        // that cleared it regardless would lose the second scene here.
        delete first;
        EXPECT_EQ(VTScene::CurrentScene(), &second);
    }
    // The pointer goes to null and not back to an earlier scene, since no history of scenes is
    // kept; the first one is already deleted at this point.
    EXPECT_EQ(VTScene::CurrentScene(), nullptr);
}

TEST(VTSceneTest, EngineOwnsItsScene)
{
    VTEngine engine;
    EXPECT_EQ(engine.Scene(), nullptr);
    ASSERT_EQ(engine.InitScene(), 0);
    VTScene* first = engine.Scene();
    EXPECT_EQ(VTScene::CurrentScene(), first);
    // A second call replaces the scene. The result is checked against null and not against the
    // first pointer, because a new allocation may land on an address that was just freed.
    ASSERT_EQ(engine.InitScene(), 0);
    EXPECT_NE(engine.Scene(), nullptr);
    EXPECT_EQ(VTScene::CurrentScene(), engine.Scene());

    // SetScene does not delete the one it replaces (the leak checker would tell).
    auto* kept = engine.Scene();
    VTScene other;
    engine.SetScene(&other);
    EXPECT_EQ(engine.Scene(), &other);
    // The heap scene has to go back in before the test ends. The engine deletes the scene it
    // holds, and the other one lives on the stack and is destroyed before the engine.
    engine.SetScene(kept);

    EXPECT_EQ(engine.PythonEngine(), nullptr);
    EXPECT_EQ(engine.InitPython(true), 0);
    EXPECT_EQ(engine.AddModellingCommand(4, "Extrude", "help", nullptr), 0);
    engine.AddModellingCommands();
    // Id 4 was accepted two calls earlier, yet running it gives -1: a result of 0 from adding a
    // command does not mean that it can be run.
    EXPECT_EQ(engine.FindAndRunPythonCmd(4), -1);

    VTPythonCommand empty, named(7, "Bevel");
    EXPECT_STREQ(empty.Name().c_str(), "");
    EXPECT_EQ(empty.Id(), 0);
    // The copy carries both name and id, and the default command above shows their empty values,
    // "" and 0.
    VTPythonCommand copy = named;
    EXPECT_STREQ(copy.Name().c_str(), "Bevel");
    EXPECT_EQ(copy.Id(), 7);
}

TEST(VTSceneTest, ChangedStepMarksTheSceneAndEveryLight)
{
    VTScene scene;
    EXPECT_EQ(scene.AddLight(nullptr), -1);
    VTLight* light = new VTLight;
    ASSERT_EQ(scene.AddLight(light), 0);
    // Adding a light sets two bits on top of the resting word: 0x190 + 0x1000 + 0x1 = 0x1191. The
    // 0x1 bit is the changed flag and 0x1000 asks for a shadow redraw.
    EXPECT_EQ(scene.Flags(), 0x1191u);
    EXPECT_TRUE(light->HWShadowDirty());

    // The light is cleaned by hand first, so a later dirty state can only come from the scene's
    // setters.
    light->SetHWShadowDirty(false);
    // Clearing the changed flag takes away 0x1 alone. The shadow bit stays, and the light is not
    // made dirty, as it would be if the setter passed its step on whatever the value.
    scene.SetChanged(false);
    EXPECT_EQ(scene.Flags(), 0x1190u);
    EXPECT_FALSE(light->HWShadowDirty());
    scene.SetNeedsShadowRedraw(false);
    EXPECT_EQ(scene.Flags(), 0x190u);
    // Asking for a shadow redraw reaches the lights as well but does not set the changed bit, so
    // the word is 0x1190 and not 0x1191.
    scene.SetNeedsShadowRedraw(true);
    EXPECT_EQ(scene.Flags(), 0x1190u);
    EXPECT_TRUE(light->HWShadowDirty());
    light->SetHWShadowDirty(false);
    // The global function works on the current scene, which is the one built above, and has the
    // same effect as a change made through the scene: flag set and light dirty.
    VTMarkCurrentSceneChanged();
    EXPECT_TRUE(scene.Changed());
    EXPECT_TRUE(light->HWShadowDirty());
}

TEST(VTSceneTest, ObjectAndCameraLists)
{
    // Both counters live outside the inner block, so they can still be read after the scene's
    // destructor has run.
    int objectDeaths = 0, cameraDeaths = 0;
    {
        VTScene scene;
        EXPECT_EQ(scene.AddObject(nullptr), -1);
        EXPECT_EQ(scene.AddCamera(nullptr), -1);
        auto* a = new CountedObject(objectDeaths);
        auto* b = new CountedObject(objectDeaths);
        // The two names differ in case only, so the lookups below prove an exact match: "body"
        // finds the second object although "Body" comes first in the list, and the prefix "Bod"
        // finds nothing.
        a->SetInternalName("Body");
        b->SetInternalName("body");
        ASSERT_EQ(scene.AddObject(a), 0);
        // The result of AddObject is 0 for success, not an index, as the second object shows. The
        // mask picks the changed and shadow bits, both of which an added object sets.
        EXPECT_EQ(scene.Flags() & 0x1001u, 0x1001u);
        ASSERT_EQ(scene.AddObject(b), 0);
        EXPECT_EQ(scene.ObjectByInternalName("body"), b);
        EXPECT_EQ(scene.ObjectByInternalName("Body"), a);
        EXPECT_EQ(scene.ObjectByInternalName("Bod"), nullptr);
        EXPECT_EQ(scene.ObjectByInternalName(nullptr), nullptr);

        // Both bits are cleared so that the full word can show that adding a camera sets neither:
        // a camera alters no geometry and no shadow.
        scene.SetChanged(false);
        scene.SetNeedsShadowRedraw(false);
        auto* camera = new CountedCamera(cameraDeaths);
        ASSERT_EQ(scene.AddCamera(camera), 0);
        EXPECT_EQ(scene.Flags(), 0x190u);

        // Out-of-range indices give null, also the current camera after an unlisted one.
        EXPECT_EQ(scene.Object(2), nullptr);
        EXPECT_EQ(scene.Object(-1), nullptr);
        EXPECT_EQ(scene.Camera(1), nullptr);
        EXPECT_EQ(scene.Light(0), nullptr);
        EXPECT_EQ(scene.Material(0), nullptr);
        EXPECT_EQ(scene.CurCamera(), camera);
        // A camera that is not in the list turns the index into -1, and the lookup through that
        // index then gives null instead of the stray pointer.
        VTCamera stray;
        scene.SetCurCamera(&stray);
        EXPECT_EQ(scene.CurCameraIndex(), -1);
        EXPECT_EQ(scene.CurCamera(), nullptr);
        scene.SetCurCamera(camera);
        EXPECT_EQ(scene.CurCameraIndex(), 0);

        scene.SetCurrentObjectByInternalName("body");
        EXPECT_EQ(scene.CurrentObject(), b);
        // A null name clears the choice rather than leaving the old object current; the edit group
        // below follows the same rule.
        scene.SetCurrentObjectByInternalName(nullptr);
        EXPECT_EQ(scene.CurrentObject(), nullptr);
        scene.SetEditGroupObject("Body");
        EXPECT_EQ(scene.EditGroupObject(), a);
        scene.SetEditGroupObject(nullptr);
        EXPECT_EQ(scene.EditGroupObject(), nullptr);

        // Removal reports -1 for an object that is not listed and for null, and touches nothing in
        // either case.
        VTObject absent;
        EXPECT_EQ(scene.RemoveObject(&absent), -1);
        EXPECT_EQ(scene.RemoveObject(nullptr), -1);
        // Removing hands the object back to the caller: the list closes up so that the second
        // object moves to index 0, but no deletion is counted until the test deletes the object
        // itself.
        ASSERT_EQ(scene.RemoveObject(a), 0);
        EXPECT_EQ(scene.Object(0), b);
        EXPECT_EQ(objectDeaths, 0);
        delete a;
        EXPECT_EQ(objectDeaths, 1);

        // Clearing, unlike removing, deletes. The count goes from 1 to 2 for the one object still
        // listed.
        scene.ClearObjects();
        EXPECT_EQ(objectDeaths, 2);
        EXPECT_EQ(scene.NumObjects(), 0);

        scene.AddObject(new CountedObject(objectDeaths));
        scene.AddLight(new VTLight);
        // ClearScene deletes the object and empties the lights but keeps the camera, whose death
        // is counted only after the block has ended.
        scene.ClearScene();
        EXPECT_EQ(objectDeaths, 3);
        EXPECT_EQ(scene.NumLights(), 0);
        EXPECT_EQ(scene.NumCameras(), 1);
        EXPECT_EQ(cameraDeaths, 0);
    }
    EXPECT_EQ(cameraDeaths, 1);
}

TEST(VTSceneTest, LightList)
{
    // The engine comes before the scene so that it is destroyed after it, and the scene's pointer
    // to it stays valid to the end.
    FrameRecorder engine;
    VTScene scene;
    auto* first = new VTLight;
    auto* second = new VTLight;
    scene.AddLight(first);
    scene.AddLight(second);
    VTLight absent;
    EXPECT_EQ(scene.RemoveLight(&absent), -1);
    EXPECT_EQ(scene.RemoveLight(nullptr), -1);

    // Without a back end nobody is told.
    ASSERT_EQ(scene.RemoveLight(first), 0);
    EXPECT_EQ(engine.trace, "");
    // The removed light belongs to the caller again, as with objects, so the test has to delete
    // it.
    delete first;

    scene.SetDrawEngine(&engine);
    scene.SetChanged(false);
    second->SetHWShadowDirty(false);
    // With a back end attached, removal tells it about the light and marks the scene changed. The
    // flag was cleared just above, so it cannot be left over from adding.
    ASSERT_EQ(scene.RemoveLight(second), 0);
    EXPECT_EQ(engine.trace, "LightRemoved\n");
    EXPECT_TRUE(scene.Changed());
    EXPECT_EQ(scene.NumLights(), 0);
    delete second;

    scene.AddLight(new VTLight);
    // This light is never deleted by the test: clearing the list has to free it.
    scene.ClearLights();
    EXPECT_EQ(scene.NumLights(), 0);
}

TEST(VTSceneTest, MaterialList)
{
    VTScene scene;
    // These live on the stack, so the scene must hold bare pointers to its materials and not
    // delete them.
    VTMaterial a, b;
    EXPECT_EQ(scene.AddMaterial(nullptr), -1);
    ASSERT_EQ(scene.AddMaterial(&a), 0);
    ASSERT_EQ(scene.AddMaterial(&b), 0);
    // The same material may be listed twice. Removing it takes out the first entry only: a, b, a
    // becomes b, a.
    ASSERT_EQ(scene.AddMaterial(&a), 0);
    ASSERT_EQ(scene.NumMaterials(), 3);
    scene.SetChanged(false);
    scene.RemoveMaterial(&a);
    EXPECT_TRUE(scene.Changed());
    ASSERT_EQ(scene.NumMaterials(), 2);
    EXPECT_EQ(scene.Material(0), &b);
    EXPECT_EQ(scene.Material(1), &a);
    VTMaterial absent;
    scene.SetChanged(false);
    // Removing a material that is not listed is no change, so the flag cleared above stays clear.
    scene.RemoveMaterial(&absent);
    EXPECT_FALSE(scene.Changed());
    EXPECT_EQ(scene.NumMaterials(), 2);
    // The list is emptied without deleting its entries; a deletion here would hit stack objects.
    scene.ClearMaterials();
    EXPECT_EQ(scene.NumMaterials(), 0);
}

TEST(VTSceneTest, FindMaterialCreatesOnlyForANonEmptyName)
{
    VTScene scene;
    // An empty or null name never creates a material, even when creation is asked for, and a
    // missing name without that request gives null and leaves the list as it was.
    EXPECT_EQ(scene.FindMaterial("", true), nullptr);
    EXPECT_EQ(scene.FindMaterial(nullptr, true), nullptr);
    EXPECT_EQ(scene.FindMaterial("Skin", false), nullptr);
    EXPECT_EQ(scene.NumMaterials(), 0);

    // A created material gets the searched name as both its internal and external name, so the
    // next search for "Skin" finds this one instead of making a second.
    VTMaterial* skin = scene.FindMaterial("Skin", true);
    ASSERT_NE(skin, nullptr);
    EXPECT_STREQ(skin->InternalName().c_str(), "Skin");
    EXPECT_STREQ(skin->ExternalName().c_str(), "Skin");
    EXPECT_EQ(scene.NumMaterials(), 1);
    EXPECT_EQ(scene.FindMaterial("Skin", true), skin);
    // The search respects case. Creation is off here, since otherwise "skin" would add a new
    // material and spoil the count below.
    EXPECT_EQ(scene.FindMaterial("skin", false), nullptr);
    EXPECT_EQ(scene.NumMaterials(), 1);
    // The host deletes what it received; the material leaves the list.
    delete skin;
    EXPECT_EQ(scene.NumMaterials(), 0);
}

TEST(VTSceneTest, AttachAllMaterialsFillsEveryNamedSlot)
{
    VTScene scene;
    auto* object = new VTObject;
    auto* geom = new VTGeom;
    ASSERT_EQ(geom->ReadWavefront(test::ModelPath("cube.obj").c_str(), nullptr), 0);
    object->SetGeom(geom, true, false);
    // The object keeps working after the source geometry is deleted, so it does not depend on the
    // pointer it was given.
    delete geom;
    // A level of 1 and a rebuild are both needed before the object has a subdivided geometry with
    // material slots of its own to fill.
    object->SetNumSubDivLevels(1);
    ASSERT_EQ(object->RebuildSubDiv(), 0);
    ASSERT_NE(object->SubdivGeom(), nullptr);
    scene.AddObject(object);
    // Attaching has to step over an object whose geometry pointers are null.
    scene.AddObject(new VTObject);  // no geometry at all

    scene.AttachAllMaterials();
    for (VTGeom* g : {object->ControlMeshGeom(), object->SubdivGeom()}) {
        ASSERT_GE(g->NumGeomMaterials(), 1);
        for (int i = 0; i < g->NumGeomMaterials(); ++i) {
            // The geometry keeps its material pointers untyped, hence the cast. Each slot must
            // hold the material whose internal name equals the slot's own name.
            auto* material = static_cast<VTMaterial*>(g->MaterialPointer(i));
            ASSERT_NE(material, nullptr);
            EXPECT_STREQ(material->InternalName().c_str(), g->MaterialName(i));
        }
    }
    // One material per name, shared by both geometries.
    EXPECT_EQ(scene.NumMaterials(), object->ControlMeshGeom()->NumGeomMaterials());
    EXPECT_EQ(object->ControlMeshGeom()->MaterialPointer(0), object->SubdivGeom()->MaterialPointer(0));
    // The materials are the host's to delete. Each one leaves the scene's list as it dies, which
    // moves the next to index 0 and ends the loop; the scene must still be alive for that.
    while (scene.NumMaterials() > 0)
        delete scene.Material(0);
}

TEST(VTSceneTest, AddWavefront)
{
    test::TempFolder folder("vantor");
    std::string path = folder.Join("cube.obj");
    test::WriteFile(path, test::CubeObj(0, 0, 0, 2));
    VTScene scene;
    // A file that cannot be read gives -1 and must not leave an empty object in the list.
    EXPECT_EQ(scene.AddWavefront(folder.Join("missing.obj").c_str(), false), -1);
    EXPECT_EQ(scene.NumObjects(), 0);

    scene.SetChanged(false);
    ASSERT_EQ(scene.AddWavefront(path.c_str(), true), 0);
    ASSERT_EQ(scene.NumObjects(), 1);
    VTObject* object = scene.Object(0);
    ASSERT_NE(object->Geom(), nullptr);
    // The cube file has one quad per side, so six polygons show that the quads were not split on
    // reading.
    EXPECT_EQ(object->Geom()->NumPolys(), 6);
    EXPECT_TRUE(object->Geom()->GenerateCreases());
    EXPECT_TRUE(object->Changed());
    EXPECT_TRUE(scene.Changed());
    // The object owns its geometry: deleting the scene frees it (the leak checker tells).
}

TEST(VTSceneTest, InitDefaultCameras)
{
    VTScene scene;
    scene.InitDefaultCameras();
    ASSERT_EQ(scene.NumCameras(), 1);
    VTCamera* camera = scene.Camera(0);
    EXPECT_STREQ(camera->InternalName().c_str(), "Perspective Camera");
    EXPECT_STREQ(camera->ExternalName().c_str(), "Perspective Camera");
    EXPECT_EQ(camera->FocalLength(), 1.0f);
    EXPECT_FALSE(camera->IsOrtho());
    // The index was already 0 in the empty scene; what is new is that it now leads to a real
    // camera.
    EXPECT_EQ(scene.CurCameraIndex(), 0);
    EXPECT_EQ(scene.CurCamera(), camera);
}

TEST(VTSceneTest, AutoScaleCameraFramesTheVisibleObjects)
{
    // Each case gives where the camera should end up and which point it should look at. The camera
    // stands 3.5 along z from that point: (10, 0, 0) gives (10, 0, 3.5). Objects without bounds
    // fall back to the origin.
    struct Case {
        const char* what;
        bool cube;
        VERTEX translation;
        VERTEX lookAt;
    };
    const Case cases[] = {
        {"objects without bounds", false, {0, 0, 3.5f}, {0, 0, 0}},
        {"a cube around (10, 0, 0)", true, {10, 0, 3.5f}, {10, 0, 0}},
    };
    for (const Case& c : cases) {
        VTScene scene;
        scene.InitDefaultCameras();
        scene.AddObject(c.cube ? CubeObject(10, 0, 0, 2) : new VTObject);
        // If this hidden cube counted, the middle of the bounds would move far to the left of x =
        // 10 or x = 0 and the checks below would fail.
        auto* hidden = CubeObject(-50, 0, 0, 40);
        hidden->SetVisible(false);
        scene.AddObject(hidden);
        scene.SetChanged(false);
        scene.AutoScaleCamera(0);
        VTCamera* camera = scene.Camera(0);
        // This points at the camera's own matrix and not at a copy. Row 3 holds the position, and
        // the 1 expected in the first corner means the view is not turned or scaled.
        float(*m)[4] = camera->GetTransform();
        EXPECT_FLOAT_EQ(m[3][0], c.translation.x) << c.what;
        EXPECT_FLOAT_EQ(m[3][1], c.translation.y) << c.what;
        EXPECT_FLOAT_EQ(m[3][2], c.translation.z) << c.what;
        EXPECT_FLOAT_EQ(m[0][0], 1.0f) << c.what;
        EXPECT_FLOAT_EQ(camera->ModelDistance(), 3.5f) << c.what;
        // The look-at point is the orbit's origin: an orbit of distance 0 sits on it.
        camera->SetModelDistance(0);
        // The distance takes effect only when the transform is worked out again, so this call must
        // follow the setter.
        camera->CalcViewTransform(false);
        EXPECT_FLOAT_EQ(camera->GetTransform()[3][0], c.lookAt.x) << c.what;
        EXPECT_FLOAT_EQ(camera->GetTransform()[3][2], c.lookAt.z) << c.what;
        EXPECT_TRUE(scene.Changed()) << c.what;
    }
}

TEST(VTSceneTest, AutoScaleCameraIgnoresWhatItCannotFrame)
{
    VTScene scene;
    scene.InitDefaultCameras();
    float before[4][4];
    // The transform is copied because the getter returns the live matrix, which would otherwise be
    // compared with itself.
    MAT_Copy(scene.Camera(0)->GetTransform(), before);
    scene.SetChanged(false);
    scene.AutoScaleCamera(0);  // no objects
    scene.AddObject(CubeObject(0, 0, 0, 2));
    // Adding the cube set the flag, so it is cleared once more. The matrix check at the end covers
    // the earlier call without objects too.
    scene.SetChanged(false);
    // The scene has one camera, so 1 is the first index past the end and -1 the first before it.
    scene.AutoScaleCamera(1);
    scene.AutoScaleCamera(-1);
    EXPECT_FALSE(scene.Changed());
    EXPECT_EQ(scene.Camera(0)->GetTransform()[3][2], before[3][2]);

    // An empty camera entry, put in through the camera list of a scene the host filled itself.
    VTScene other;
    // This scene has an object but was given no camera, so index 0 is already out of range and the
    // call must return without marking a change.
    other.AddObject(new VTObject);
    other.SetChanged(false);
    other.AutoScaleCamera(0);
    EXPECT_FALSE(other.Changed());
}

// The procs write into the back end's trace, so the order of everything shows in one text.
struct DrawProbe {
    // Passed to the procs as a plain data pointer, so it must stay alive until the draw returns. A
    // non-zero objectPrepareResult is how the object's prepare proc refuses.
    test::TraceDrawEngine* engine;
    VTScene* scene;
    VTObject* object;
    int objectPrepareResult = 0;
};

// Turns the state at one moment into a single text, so a failed comparison shows which flag was
// off at which step. Lights follow in list order, and a null object just leaves its part out.
std::string Describe(VTScene* scene, VTObject* object)
{
    std::string text = "scene changed " + std::to_string(scene->Changed());
    if (object)
        text += " object changed " + std::to_string(object->Changed()) + " silhouettes " +
                std::to_string(object->SilhouetteEdges().GetCount());
    for (int i = 0; i < scene->NumLights(); ++i)
        text += " light changed " + std::to_string(scene->Light(i)->Changed());
    return text;
}

TEST(VTSceneTest, DrawRunsTheFrameInOrder)
{
    // The first three flags choose where the outline comes from and whether the object is seen; a
    // prepareResult other than 0 refuses. The last says whether silhouette edges are expected,
    // which takes an outline in effect, a visible object and a prepare result of 0.
    struct Case {
        const char* what;
        bool outline, inherit, visible;
        int prepareResult;
        bool silhouette;
    };
    const Case cases[] = {
        {"scene outline inherited", true, true, true, 0, true},
        {"own outline", true, false, true, 0, true},
        {"no outline", false, true, true, 0, false},
        {"hidden", true, true, false, 0, false},
        {"prepare refuses", true, true, true, 1, false},
    };
    for (const Case& c : cases) {
        FrameRecorder engine;
        VTScene scene;
        scene.SetDrawEngine(&engine);
        VTObject* object = CubeObject(0, 0, 0, 2);
        scene.AddObject(object);
        VTLight* light = new VTLight;
        scene.AddLight(light);
        light->SetChanged(true);
        VTMaterial& own = object->DefaultMaterial();
        // The outline flag goes on the one material that should decide, and off on the other. With
        // inherit true the object's own flag is false and the scene's true; with inherit false it
        // is the reverse. Reading the wrong material would thus give the wrong silhouette.
        own.SetFlagInheritStyleFromScene(c.inherit);
        own.SetFlagOutline(!c.inherit && c.outline);
        scene.SceneMaterial().SetFlagOutline(c.inherit && c.outline);
        object->SetVisible(c.visible);
        object->SetChanged(true);

        DrawProbe probe{&engine, &scene, object, c.prepareResult};
        // The procs are plain function pointers, so the lambdas can capture nothing and get at the
        // engine, scene and object through the data pointer.
        scene.SetPrepareProc(
            [](VTScene* s, void* data) {
                auto* p = static_cast<DrawProbe*>(data);
                p->engine->Record("scene prepare: " + Describe(s, p->object));
                return 0;
            },
            &probe);
        scene.SetEndProc(
            [](VTScene* s, void* data) {
                auto* p = static_cast<DrawProbe*>(data);
                p->engine->Record("scene end: " + Describe(s, p->object));
            },
            &probe);
        object->SetPrepareProc(
            [](VTObject* o, void* data) {
                auto* p = static_cast<DrawProbe*>(data);
                p->engine->Record("object prepare: " + Describe(p->scene, o));
                return p->objectPrepareResult;
            },
            &probe);
        object->SetEndProc(
            [](VTObject* o, void* data) {
                auto* p = static_cast<DrawProbe*>(data);
                p->engine->Record("object end: " + Describe(p->scene, o));
            },
            &probe);

        scene.Draw(kView);
        // A cube seen from one side has a silhouette of four edges.
        std::string silhouettes = c.silhouette ? "4" : "0";
        // The text pins when each flag falls: the object and light are cleared between the scene's
        // and the object's prepare, silhouettes appear between the object's prepare and end, and
        // the scene's own flag falls after DrawScene. Hidden and refusing objects still get both
        // of their procs.
        EXPECT_EQ(engine.trace, "scene prepare: scene changed 1 object changed 1 silhouettes 0 light changed 1\n"
                                "object prepare: scene changed 1 object changed 0 silhouettes 0 light changed 0\n"
                                "object end: scene changed 1 object changed 0 silhouettes " +
                                    silhouettes +
                                    " light changed 0\n"
                                    "DrawScene\n"
                                    "scene end: scene changed 0 object changed 0 silhouettes " +
                                    silhouettes + " light changed 0\n")
            << c.what;
        EXPECT_EQ(engine.Scene(), &scene) << c.what;
    }
}

TEST(VTSceneTest, DrawWithoutBackEndOrWithRedrawOffDoesNothing)
{
    struct NoRedraw : VTSceneDelegate {
        bool RedrawOff() override { return true; }
    };
    // Shared by the prepare and end procs over both rounds, so a single call of either one
    // anywhere shows in the final check.
    int calls = 0;
    auto count = [](VTScene*, void* data) {
        ++*static_cast<int*>(data);
        return 1;
    };
    // The first round has no back end; the second has one, but its delegate switches redrawing
    // off. Both must stop before any proc runs.
    for (bool withEngine : {false, true}) {
        FrameRecorder engine;
        NoRedraw off;
        VTScene scene;
        if (withEngine) {
            scene.SetDrawEngine(&engine);
            scene.SetSceneDelegate(&off);
        }
        VTLight* light = new VTLight;
        scene.AddLight(light);
        light->SetChanged(true);
        scene.SetPrepareProc(count, &calls);
        scene.SetEndProc([](VTScene*, void* data) { ++*static_cast<int*>(data); }, &calls);
        scene.Draw(kView);
        EXPECT_EQ(engine.trace, "");
        // A skipped draw must not use up the changed flags, or the next real draw would miss the
        // change.
        EXPECT_TRUE(light->Changed());
        EXPECT_TRUE(scene.Changed());
    }
    EXPECT_EQ(calls, 0);
}

TEST(VTSceneTest, PickPolygonsAndMoreDrawsInPickStateAndRestores)
{
    struct PickEngine : FrameRecorder {
        int DrawScene(VTScene* scene, float matrix[4][4]) override
        {
            // The flags have to be caught during the draw, because the scene puts the old ones
            // back before the call returns.
            seen = scene->SceneMaterial().Flags();
            return FrameRecorder::DrawScene(scene, matrix);
        }
        uint32_t seen = 0;
    };
    struct Case {
        bool pickObject, pickByDepth, backCull;
    };
    // Back faces are culled only when objects are picked and depth is not used, which is the first
    // row; the other three expect them to be kept.
    const Case cases[] = {{true, false, true}, {true, true, false}, {false, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        VTScene scene;
        scene.PickPolygonsAndMore(kView);  // no back end: nothing
        PickEngine engine;
        scene.SetDrawEngine(&engine);
        // Wire mode draws no polygons, so seeing the polygon flag during the draw proves that
        // picking turned it on, and the restored flags differ from the picking ones.
        scene.SetWireMode();
        uint32_t before = scene.SceneMaterial().Flags();
        scene.SetPickObject(c.pickObject);
        scene.SetPickZObjects(c.pickByDepth);
        scene.PickPolygonsAndMore(kView);
        EXPECT_EQ(engine.trace, "DrawScene\n");
        EXPECT_TRUE(engine.seen & VTMaterial::kPick);
        EXPECT_TRUE(engine.seen & VTMaterial::kDrawPolys);
        EXPECT_EQ((engine.seen & VTMaterial::kBackCull) != 0, c.backCull) << c.pickObject << c.pickByDepth;
        EXPECT_EQ(scene.SceneMaterial().Flags(), before);
    }
}

TEST(VTSceneTest, SetPickModeBackCullRule)
{
    struct Case {
        bool on, pickObject, pickByDepth, cullBefore;
        int engine;  // 0 none, 1 without options, 2 hiding back faces, 3 showing them
        bool backCull;
    };
    // Switching on: picking objects without depth culls, picking objects by depth keeps what was
    // set before (rows two and three), and not picking objects stops culling. Switching off
    // ignores the earlier setting: culling comes back unless the back end's options show back
    // faces, and a missing back end or missing options count as hiding them.
    const Case cases[] = {
        {true, true, false, false, 0, true},  {true, true, true, false, 0, false}, {true, true, true, true, 0, true},
        {true, false, false, true, 3, false}, {false, true, false, false, 0, true}, {false, true, false, false, 1, true},
        {false, true, false, false, 2, true}, {false, true, false, true, 3, false},
    };
    for (const Case& c : cases) {
        FrameRecorder engine;
        engine.withOptions = c.engine != 1;
        engine.options.fShowBackFaces = c.engine == 3;
        VTScene scene;
        if (c.engine)
            scene.SetDrawEngine(&engine);
        VTMaterial& m = scene.SceneMaterial();
        // Polygons start off and the pick flag starts at the opposite of the goal, so both checks
        // need the call to do something. Polygons end up on in either direction.
        m.SetFlagDrawPolys(false);
        m.SetFlagPick(!c.on);
        m.SetFlagBackCull(c.cullBefore);
        scene.SetPickObject(c.pickObject);
        scene.SetPickZObjects(c.pickByDepth);
        scene.SetPickMode(c.on);
        EXPECT_EQ(m.GetFlagPick(), c.on);
        EXPECT_TRUE(m.GetFlagDrawPolys());
        EXPECT_EQ(m.GetFlagBackCull(), c.backCull) << c.on << c.pickObject << c.pickByDepth << c.engine;
    }
}

TEST(VTSceneTest, WantShader)
{
    struct Case {
        bool engine, allow;
        uint32_t flags;
        bool untextured, wanted;
    };
    const uint32_t smoothPolys = VTMaterial::kSmooth | VTMaterial::kDrawPolys;
    // A shader is wanted when a back end is attached, hardware shading is allowed, and the flags
    // have smooth and polygons but not toon. A texture is needed too, unless the option to shade
    // untextured surfaces is on, as rows two and three show. Each remaining row breaks one
    // condition.
    const Case cases[] = {
        {true, true, smoothPolys | VTMaterial::kTexture, false, true},
        {true, true, smoothPolys, true, true},
        {true, true, smoothPolys, false, false},
        {true, false, smoothPolys | VTMaterial::kTexture, true, false},
        {false, true, smoothPolys | VTMaterial::kTexture, true, false},
        {true, true, smoothPolys | VTMaterial::kTexture | VTMaterial::kToon, true, false},
        {true, true, VTMaterial::kDrawPolys | VTMaterial::kTexture, true, false},
        {true, true, VTMaterial::kSmooth | VTMaterial::kTexture, true, false},
    };
    for (const Case& c : cases) {
        FrameRecorder engine;
        engine.options.fAllowHardwareShading = c.allow;
        engine.options.fShadeUntextured = c.untextured;
        VTScene scene;
        if (c.engine)
            scene.SetDrawEngine(&engine);
        // SetFlags replaces the whole word, so nothing from the scene's default style leaks into
        // the case.
        scene.SceneMaterial().SetFlags(c.flags);
        EXPECT_EQ(scene.WantShader(), c.wanted) << std::hex << c.flags << c.engine << c.allow << c.untextured;
    }
}

TEST(VTSceneTest, DisplayModesIdleAndWeld)
{
    VTScene scene;
    VTObject* a = CubeObject(0, 0, 0, 2);
    VTObject* b = CubeObject(5, 0, 0, 2);
    scene.AddObject(a);
    scene.AddObject(b);
    scene.AddObject(nullptr);  // refused

    // The two tables are read with the same index, so they must keep the same order, and the loop
    // bound of 5 must grow with them.
    void (VTScene::*sceneModes[])() = {&VTScene::SetWireMode, &VTScene::SetSmoothOutlinedMode, &VTScene::SetToonShadedMode,
                                       &VTScene::SetDepthMode, &VTScene::SetNormalsMode};
    void (VTMaterial::*materialModes[])() = {&VTMaterial::SetWireMode, &VTMaterial::SetSmoothOutlinedMode,
                                             &VTMaterial::SetToonShadedMode, &VTMaterial::SetDepthMode,
                                             &VTMaterial::SetNormalsMode};
    for (int i = 0; i < 5; ++i) {
        // Both objects are cleaned on each round, since a flag left from the previous mode would
        // hide a setter that fails to mark them.
        a->SetChanged(false);
        b->SetChanged(false);
        (scene.*sceneModes[i])();
        VTMaterial expected;
        (expected.*materialModes[i])();
        EXPECT_EQ(scene.SceneMaterial().Flags(), expected.Flags()) << i;
        EXPECT_TRUE(a->Changed() && b->Changed()) << i;
    }

    b->SetChanged(false);
    a->SetNumSubDivLevels(1);
    // Idle does the pending rebuild: the first object is still changed from the mode loop, gets
    // its subdivided mesh and is marked clean. One level splits each of the 6 quads in four,
    // giving 24. The second object has no levels and gets no mesh.
    scene.Idle();
    EXPECT_FALSE(a->Changed());
    ASSERT_NE(a->SubdivGeom(), nullptr);
    EXPECT_EQ(a->SubdivGeom()->NumPolys(), 24);
    EXPECT_EQ(b->SubdivGeom(), nullptr);

    a->SetChanged(false);
    scene.ResetDisplayLists();
    EXPECT_TRUE(a->Changed());

    // Two quads that repeat the two corners of the edge they share: welding merges them.
    auto* twins = new VTGeom;
    // Vertices 2 and 5 are both (1, 0, 0), and 3 and 8 are both (1, 1, 0). Welding each pair
    // brings 8 vertices down to 6.
    test::ReadObjText(*twins, "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 1 0 0\nv 2 0 0\nv 2 1 0\nv 1 1 0\n"
                              "f 1 2 3 4\nf 5 6 7 8\n");
    auto* c = new VTObject;
    c->SetGeom(twins, true, false);
    delete twins;
    scene.AddObject(c);
    ASSERT_EQ(c->Geom()->NumVerts(false), 8);
    // Both flags are cleared after the setup, which sets them itself, so the checks below see the
    // weld alone.
    c->SetChanged(false);
    scene.SetChanged(false);
    scene.WeldAll();
    EXPECT_EQ(c->Geom()->NumVerts(false), 6);
    EXPECT_TRUE(c->Changed());
    EXPECT_TRUE(scene.Changed());
}

TEST(VTSceneTest, ComputeBackfacingFindsSilhouettes)
{
    VTScene scene;
    VTObject* object = CubeObject(0, 0, 0, 2);
    scene.AddObject(object);
    // Called directly, with no back end and no outline mode set by the test, it finds the four
    // edges between the side facing the view and its neighbours.
    scene.ComputeBackfacing(kView);
    EXPECT_EQ(object->SilhouetteEdges().GetCount(), 4);
}

} // namespace
