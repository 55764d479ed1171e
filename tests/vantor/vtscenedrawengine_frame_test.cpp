// The frame a scene's draw engine runs, seen through the trace of a recording back end.
#include "vantor/vtscenedrawengine.h"

#include "tests/support/test_files.h"
#include "tests/vantor/shader_fakes.h"
#include "tests/vantor/trace_draw_engine.h"
#include "tests/vantor/vantor_fixtures.h"
#include "vantor/vtcamera.h"
#include "vantor/vtgeom.h"
#include "vantor/vtlight.h"
#include "vantor/vtmaterial.h"
#include "vantor/vtobject.h"
#include "vantor/vtscene.h"
#include "vantor/vtscenedrawoptions.h"
#include "vantor/vtshadercompiler.h"
#include "vantor/vtshaderengine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Moves the world five units down the negative z axis, so a cube at the origin lies ahead of the
// eye and shows one side.
float kView[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -5, 1}};

// Compares with the reviewed trace in tests/data/vantor_traces; VELMO_WRITE_TRACES=1 writes the
// trace there instead, for review.
void ExpectTrace(const std::string& trace, const char* name)
{
    std::string path = std::string(VELMO_TEST_DATA) + "/vantor_traces/" + name + ".trace";
    // The variable counts as set whatever its value, even "0". In that case nothing is compared
    // and the test passes on this check.
    if (std::getenv("VELMO_WRITE_TRACES")) {
        // Both directions use binary mode so that line ends stay as written and the comparison is
        // byte for byte. The temporary stream is closed at the end of the statement.
        std::ofstream(path, std::ios::binary) << trace;
        return;
    }
    std::ifstream file(path, std::ios::binary);
    // A fatal assertion leaves this helper only, so the calling test goes on with its remaining
    // checks. It also needs the helper to return void.
    ASSERT_TRUE(file.good()) << path;
    std::stringstream expected;
    expected << file.rdbuf();
    EXPECT_EQ(trace, expected.str()) << name;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". Callers add spaces or line ends where a shorter name is also the start of a
// longer one.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A scene with a camera, a light and one cube object of material "paint" in front of the view.
struct CubeScene {
    // The order matters: materials are made from the names in the objects' geometry, so the cube
    // must be in the scene before they are attached, and "paint" can be looked up only afterwards.
    // The lookup creates nothing, so the pointer is null if attaching failed.
    CubeScene()
    {
        scene.SetDrawEngine(&engine);
        scene.InitDefaultCameras();
        scene.AddLight(new VTLight);
        cube = test::CubeObject(0, 0, 0, 2);
        cube->SetInternalName("Cube");
        cube->DefaultMaterial().SetInternalName("cube style");
        scene.AddObject(cube);
        scene.AttachAllMaterials();
        paint = scene.FindMaterial("paint", false);
    }
    ~CubeScene()
    {
        // The scene does not delete its materials. This runs while the member scene is still
        // alive, and each deleted material drops out of its list, so the loop ends.
        while (scene.NumMaterials() > 0)
            delete scene.Material(0);
    }
    // A copy would point at the first one's cube and paint, and its destructor would delete the
    // same materials again.
    CubeScene(const CubeScene&) = delete;
    CubeScene& operator=(const CubeScene&) = delete;

    // One frame, its trace returned and the trace emptied.
    std::string Frame()
    {
        // Emptied first as well, so calls recorded while the test was setting things up do not
        // show in the frame.
        engine.trace.clear();
        scene.Draw(kView);
        std::string trace = engine.trace;
        engine.trace.clear();
        return trace;
    }

    // Declared before the scene and therefore destroyed after it, which keeps the scene's pointer
    // to its back end valid.
    test::TraceDrawEngine engine;
    VTScene scene;
    VTObject* cube = nullptr;
    VTMaterial* paint = nullptr;
};

TEST(VTSceneDrawEngineFrameTest, SmoothMode)
{
    CubeScene s;
    ASSERT_NE(s.paint, nullptr);
    s.scene.SetSmoothMode();
    ExpectTrace(s.Frame(), "smooth");
}

TEST(VTSceneDrawEngineFrameTest, SmoothLinedModeDrawsTheWireStage)
{
    CubeScene s;
    s.scene.SetSmoothLinedMode();
    std::string trace = s.Frame();
    // The lines start with the pass and the stage, so this asks for the cube's six quads in stage
    // 1. The check stands apart from the stored trace and still applies while traces are being
    // rewritten.
    EXPECT_NE(trace.find("p0.0 s1 DrawQuads 6"), std::string::npos);
    ExpectTrace(trace, "smooth_lined");
}

TEST(VTSceneDrawEngineFrameTest, DropShadows)
{
    CubeScene s;
    s.scene.SetSmoothMode();
    s.scene.SetDrawDropShadows(true);
    // Both switches are set: the scene's for drawing drop shadows and the cube's own for casting
    // one.
    s.cube->SetCastsShadow(true);
    ExpectTrace(s.Frame(), "drop_shadows");
}

TEST(VTSceneDrawEngineFrameTest, PickModeDrawsOnlyThePick)
{
    CubeScene s;
    s.scene.SetPickMode(true);
    // The engine is called directly because its result matters here and Frame() would drop it. The
    // two-line trace shows that no fill, wire or edge stage runs in pick mode.
    EXPECT_EQ(s.engine.DrawScene(&s.scene, kView), 7);
    EXPECT_EQ(s.engine.trace, "DrawScene\np0.0 s0 DrawScenePick\n");
}

TEST(VTSceneDrawEngineFrameTest, DepthOnlyGivesVertexColoursAndNoLineStages)
{
    CubeScene s;
    // The host's colours cover the crease vertices too.
    std::vector<VERTEX> colors(static_cast<size_t>(s.cube->Geom()->NumVerts(true)));
    // Six sides with four corners of their own make 24: at the hard edges of the cube no vertex is
    // shared between sides. An array sized for the 8 shared corners would be too short.
    ASSERT_EQ(colors.size(), 24u);
    s.cube->Geom()->SetExternalVertexColors(colors.data());
    s.scene.SetDepthMode();
    std::string trace = s.Frame();
    // Stages 1 to 3 must not occur at all. The spaces around the stage name keep it from matching
    // inside other text.
    EXPECT_EQ(Count(trace, " s1 ") + Count(trace, " s2 ") + Count(trace, " s3 "), 0u);
    EXPECT_NE(trace.find("SetColorArray 24"), std::string::npos);
    ExpectTrace(trace, "depth_only");
}

TEST(VTSceneDrawEngineFrameTest, TransparentMaterial)
{
    for (bool sort : {false, true}) {
        CubeScene s;
        s.scene.SetSmoothMode();
        // A value of 0.5 is above the limit up to which the fill stage draws a group, so the cube
        // moves to pass 1.0.
        s.paint->SetTMax(0.5f);
        s.engine.SetSortTransparent(sort);
        s.engine.SetTransparencyDepthWrite(false);
        std::string trace = s.Frame();
        // Sorting and drawing the collected polygons depends on the sort option, while the
        // collecting itself, checked next, happens either way and comes right after depth writing
        // is switched off.
        EXPECT_EQ(Count(trace, "p1.0 s0 SortCollectedTransparent\np1.0 s0 DrawCollectedTransparent scene\n"), sort ? 1u : 0u);
        EXPECT_NE(trace.find("p1.0 s0 SetDepthWrite 0\np1.0 s0 CollectTransparent cube style scene\n"), std::string::npos);
        if (sort)
            ExpectTrace(trace, "transparent");
    }
}

TEST(VTSceneDrawEngineFrameTest, ControlMeshOverSubdividedSurface)
{
    CubeScene s;
    s.scene.SetSmoothMode();
    // Setting the level builds nothing yet; Idle makes the subdivided mesh from it.
    s.cube->SetNumSubDivLevels(1);
    s.scene.Idle();
    ASSERT_NE(s.cube->SubdivGeom(), nullptr);
    // The fixture attached materials before the subdivided mesh existed, so its slots have to be
    // filled by a second call.
    s.scene.AttachAllMaterials();
    std::string trace = s.Frame();
    EXPECT_NE(trace.find("p0.0 s1 BeginWireStage control\np0.0 s1 SetLineWidth 0.5\n"), std::string::npos);
    ExpectTrace(trace, "control_mesh");
}

TEST(VTSceneDrawEngineFrameTest, FillStageSkipsGroupsAboveTheTransparencyLimit)
{
    struct Case {
        float tmax;
        bool drawn;
    };
    // The limit itself still counts as opaque: 0.01 is drawn in the fill stage and 0.011 is not. A
    // skipped group must not apply its material either.
    for (const Case& c : {Case{0.011f, false}, Case{0.01f, true}}) {
        CubeScene s;
        s.scene.SetSmoothMode();
        s.paint->SetTMax(c.tmax);
        std::string trace = s.Frame();
        EXPECT_EQ(Count(trace, "p0.1 s0 DrawQuads 6"), c.drawn ? 1u : 0u) << c.tmax;
        EXPECT_EQ(Count(trace, "p0.1 s0 ApplyMaterial paint"), c.drawn ? 1u : 0u) << c.tmax;
    }
}

// A closed fan of n corners around the origin in the z = 0 plane.
std::string PolygonObj(int n)
{
    // Corner i lies at the angle 2 * pi * i / n, so corner 0 is (1, 0, 0) and the order runs
    // counterclockwise, which makes the normal point along +z.
    std::string text = "usemtl paint\n";
    for (int i = 0; i < n; ++i)
        text += "v " + std::to_string(std::cos(6.2831853 * i / n)) + " " + std::to_string(std::sin(6.2831853 * i / n)) +
                " 0\n";
    // The whole outline is one face. Wavefront indices start at 1, unlike the loop that wrote the
    // vertices.
    text += "f";
    for (int i = 1; i <= n; ++i)
        text += " " + std::to_string(i);
    return text + "\n";
}

TEST(VTSceneDrawEngineFrameTest, GeneralPolygons)
{
    // A polygon goes out either as one immediate polygon or as n - 2 separate triangles: 5 corners
    // give 3 and 255 give 253. Triangles are used when the option is set, when the material is
    // shaded, or from 255 corners on; 254 is the largest that stays immediate.
    struct Case {
        const char* what;
        int corners;
        bool immediateOption, shading;
        size_t fans;  // DrawTriangles(1, ...) calls in the fill pass
        size_t immediate;  // BeginPolygon calls
    };
    const Case cases[] = {
        {"immediate mode", 5, false, false, 0, 1},
        {"immediate polygons option", 5, true, false, 3, 0},
        {"shading wanted", 5, false, true, 3, 0},
        {"255 corners", 255, false, false, 253, 0},
        {"254 corners", 254, false, false, 0, 1},
    };
    for (const Case& c : cases) {
        test::TraceDrawEngine engine;
        // The corners are not spelled out in the trace here; the engine's vertex counter is
        // compared with the corner count instead.
        engine.verbosePolygons = false;
        engine.SetImmediatePolygons(c.immediateOption);
        VTScene scene;
        scene.SetDrawEngine(&engine);
        scene.SetSmoothMode();
        scene.AddObject(test::ObjectFromObj(PolygonObj(c.corners)));
        scene.AttachAllMaterials();
        VTMaterial* paint = scene.FindMaterial("paint", false);
        if (c.shading)
            engine.shadedMaterial = paint;
        scene.Draw(kView);
        EXPECT_EQ(Count(engine.trace, "p0.1 s0 DrawTriangles 1 "), c.fans) << c.what;
        EXPECT_EQ(Count(engine.trace, "p0.1 s0 BeginPolygon"), c.immediate) << c.what;
        EXPECT_EQ(Count(engine.trace, "p0.1 s0 EndPolygon"), c.immediate) << c.what;
        if (c.immediate) {
            EXPECT_EQ(engine.vertices, c.corners) << c.what;
        }
        // The host deletes the material while the scene is still there to unlist it.
        delete paint;
    }
}

TEST(VTSceneDrawEngineFrameTest, ImmediatePolygonCalls)
{
    test::TraceDrawEngine engine;
    VTScene scene;
    scene.SetDrawEngine(&engine);
    scene.SetSmoothMode();
    scene.AddObject(test::ObjectFromObj(PolygonObj(5)));
    // No frame is run, so the pass that DrawSortedElements reads has to be set by hand.
    engine.SetDrawPass(VTSceneDrawEngine::kNormalPass);
    engine.DrawSortedElements(scene.Object(0)->Geom(), nullptr, &scene.SceneMaterial(), &scene);
    size_t begin = engine.trace.find("PolygonNormal");
    ASSERT_NE(begin, std::string::npos);
    // Cuts out the calls of the single polygon, from its normal up to but not including its end.
    std::string calls = engine.trace.substr(begin, engine.trace.find("EndPolygon") - begin);
    // A position of 0 demands that the text starts this way: the polygon's normal comes before the
    // polygon is begun, and each corner's normal before its position.
    EXPECT_EQ(calls.find("PolygonNormal 0 0 1\np0.0 s0 BeginPolygon\np0.0 s0 VertexNormal 0 0 "), 0u) << calls;
    EXPECT_NE(calls.find("\np0.0 s0 Vertex 1 0 0 0\np0.0 s0 VertexNormal "), std::string::npos) << calls;
    EXPECT_EQ(Count(calls, "VertexNormal"), 5u);
    // The trailing space keeps "VertexNormal" from being counted as a vertex.
    EXPECT_EQ(Count(calls, "Vertex "), 5u);
}

TEST(VTSceneDrawEngineFrameTest, StageAndMaterialsPerObject)
{
    CubeScene s;
    s.scene.SetSmoothMode();
    VTObject* second = test::CubeObject(3, 0, 0, 2);
    s.scene.AddObject(second);
    // The second cube came after the fixture had attached its materials, so its group still needs
    // one.
    s.scene.AttachAllMaterials();
    // The first cube has its own style, the second inherits the scene's.
    VTMaterial& own = s.cube->DefaultMaterial();
    own.SetInternalName("own");
    // With inheritance off the stage is begun with the cube's own style, "own", while the second
    // cube's stage is begun with the scene's.
    own.SetFlagInheritStyleFromScene(false);
    own.SetFlagDrawPolys(true);
    std::string trace = s.Frame();
    size_t pass0 = trace.find("p0.0 s0 SetDepthTest 1");
    // Cuts the trace down to the part from the start of pass 0 to the transparent pass, so that
    // material calls made later do not enter the count.
    std::string fill = trace.substr(pass0, trace.find("p1.0 s0") - pass0);
    EXPECT_NE(fill.find("p0.1 s0 PrepareGeomDraw\np0.1 s0 BeginFillStage own\np0.1 s0 ApplyMaterial paint\n"
                        "p0.1 s0 SetNormalArray 24\np0.1 s0 SetTexCoordArray none\np0.1 s0 DrawQuads 6"),
              std::string::npos)
        << fill;
    // Once more with the scene material after the object; paint is current for the second cube.
    EXPECT_NE(fill.find(" ids 0 1 2 3 4 5\np0.1 s0 BeginFillStage scene\n"),
              std::string::npos)
        << fill;
    // Both cubes use paint, and it stays current from one to the next, so it is applied once for
    // two groups.
    EXPECT_EQ(Count(fill, "ApplyMaterial"), 1u) << fill;
}

TEST(VTSceneDrawEngineFrameTest, EdgeStage)
{
    test::TraceDrawEngine engine;
    VTScene scene;
    scene.SetDrawEngine(&engine);
    scene.SetSmoothOutlinedMode();
    VTObject* quad = test::ObjectFromObj("usemtl paint\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
    // This object turns off its own outline and so must add nothing to the edge stage. It still
    // matters for the trace, because its fill leaves another material current and paint has to be
    // applied again.
    VTObject* plain = test::ObjectFromObj("v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n");
    scene.AddObject(quad);
    scene.AddObject(plain);
    plain->DefaultMaterial().SetFlagInheritStyleFromScene(false);
    plain->DefaultMaterial().SetFlagOutline(false);
    scene.AttachAllMaterials();
    // This is what brings the depth test off before the quad's edges and back on after them.
    quad->SetIgnoreZBufferEdges(true);
    VTEdgeList& edges = *quad->Geom()->EdgeList();
    ASSERT_EQ(edges.GetEdgeCount(), 4);
    // A single face has no neighbours, so each of its four edges is open and would be drawn as it
    // stands. The changes below then decide between them: edge 1 drops out, and 0, 2 and 3 remain.
    for (int e = 0; e < 4; ++e)
        ASSERT_TRUE(edges.GetEdge(e).IsOpenEdge());
    edges.GetEdge(1).SetWeldedEdge(true);  // welded open: not drawn
    edges.GetEdge(2).SetWeldedEdge(true);  // welded boundary: drawn
    edges.GetEdge(2).SetBoundaryEdge(true);
    // The frame without the scene's silhouette pass, which would classify the edges anew.
    engine.DrawScene(&scene, kView);
    std::string trace = engine.trace;
    std::string stage = trace.substr(trace.find("p0.0 s3"));
    // The expected vertex pairs are read from the edge list, because which end of an edge comes
    // first is the list's own choice.
    std::string e0 = std::to_string(edges.GetEdge(0).VertIndex1()) + "-" + std::to_string(edges.GetEdge(0).VertIndex2());
    std::string e2 = std::to_string(edges.GetEdge(2).VertIndex1()) + "-" + std::to_string(edges.GetEdge(2).VertIndex2());
    std::string e3 = std::to_string(edges.GetEdge(3).VertIndex1()) + "-" + std::to_string(edges.GetEdge(3).VertIndex2());
    // The stage is compared up to the first DrawBitMaps call. If a DrawCurrent call occurs in it,
    // the text is not cut at all, so the comparison fails and shows everything.
    EXPECT_EQ(stage.substr(0, stage.find("p0.0 s3 DrawCurrent") == std::string::npos ? stage.find("p0.0 s3 DrawBitMaps")
                                                                                       : std::string::npos),
              "p0.0 s3 BeginEdgeStage scene 0\n"
              "p0.0 s3 SetVertexArray 4\np0.0 s3 SetNormalArray 4\np0.0 s3 UseTangentArrays none\n"
              "p0.0 s3 SetColorArray none\np0.0 s3 SetTexCoordArray none\np0.0 s3 PrepareGeomDraw\n"
              "p0.0 s3 SetDepthTest 0\n"
              // The triangle's material was current after the fill stage.
              "p0.0 s3 ApplyMaterial paint\n"
              "p0.0 s3 DrawEdge " + e0 + "\np0.0 s3 DrawEdge " + e2 + "\np0.0 s3 DrawEdge " + e3 +
                  "\np0.0 s3 SetDepthTest 1\n");
    while (scene.NumMaterials() > 0)
        delete scene.Material(0);
}

TEST(VTSceneDrawEngineFrameTest, EdgeStageDrawsTheSilhouette)
{
    CubeScene s;
    s.scene.SetSmoothOutlinedMode();
    std::string trace = s.Frame();
    ExpectTrace(trace, "smooth_outlined");
    // The cube seen face on: the four edges around its front face.
    std::string stage = trace.substr(trace.find("p0.0 s3"));
    // Frame() goes through the scene's draw, which finds the silhouette first, so 4 of the cube's
    // 12 edges are drawn.
    EXPECT_EQ(Count(stage, "DrawEdge"), 4u);
}

TEST(VTSceneDrawEngineFrameTest, PickPassNamesEachObject)
{
    CubeScene s;
    s.scene.SetSmoothMode();
    VTObject* setup = test::CubeObject(3, 0, 0, 2);
    setup->SetInternalName("Rig_SETUP");
    s.scene.AddObject(setup);
    // DrawScenePolys is called outside a frame, so the scene and the pass must be set first.
    s.engine.SetScene(&s.scene);
    s.engine.SetDrawPass(VTSceneDrawEngine::kPickPass);
    s.engine.DrawScenePolys(&s.scene);
    ExpectTrace(s.engine.trace, "pick_pass");
    EXPECT_EQ(Count(s.engine.trace, "PushPickName 0"), 1u);
    // The pick name is the object's index in the scene: 0 for the cube and 1 for the object added
    // here. The second is drawn with depth writing off, which is switched back on after its name
    // has been popped.
    EXPECT_NE(s.engine.trace.find("p2.0 s0 SetDepthWrite 0\np2.0 s0 PushPickName 1\n"), std::string::npos);
    EXPECT_NE(s.engine.trace.find("p2.0 s0 PopPickName\np2.0 s0 SetDepthWrite 1\n"), std::string::npos);
}

TEST(VTSceneDrawEngineFrameTest, ShaderEngineStateEveryFrame)
{
    struct Case {
        bool allow, support, tracking, allowInTracking, enabled;
    };
    // Shading is enabled when it is allowed and supported and the camera is either not being
    // tracked or shading is permitted during tracking. Row three fails on tracking alone, the last
    // two on permission and support.
    const Case cases[] = {
        {true, true, false, true, true},  {true, true, true, true, true},    {true, true, true, false, false},
        {false, true, false, true, false}, {true, false, false, true, false},
    };
    for (const Case& c : cases) {
        CubeScene s;
        VTShaderEngine shaders(&s.engine);
        test::FakeCompiler compiler(&shaders, &s.engine);
        shaders.SetShaderCompiler(&compiler);
        s.engine.SetShaderEngine(&shaders);
        s.engine.options.fAllowHardwareShading = c.allow;
        s.engine.SetShaderSupport(c.support);
        s.engine.SetAllowHWShadingInTracking(c.allowInTracking);
        s.scene.SetCameraTrackingOn(c.tracking);
        // The state is set to the opposite of some outcomes on purpose, off before the first frame
        // and on before the second, so the frame must set it both ways.
        shaders.Disable();
        std::string trace = s.Frame();
        EXPECT_EQ(shaders.AppEnabled(), c.enabled);
        EXPECT_EQ(Count(trace, "InitShaderEngine"), 1u);
        EXPECT_TRUE(s.engine.ShaderEngineInitialized());
        shaders.Enable();
        trace = s.Frame();
        EXPECT_EQ(shaders.AppEnabled(), c.enabled);
        // Initialising happens in the first frame and is not repeated, although the enabled state
        // is worked out again in each.
        EXPECT_EQ(Count(trace, "InitShaderEngine"), 0u);

        // A material with a program loses it to the reset, once.
        test::FakeTree tree;
        test::FakeNode noise("noise");
        tree.root.Connect("Diffuse_Color", &noise);
        VTMaterial shaded;
        shaded.SetShaderNodeTree(&tree);
        compiler.AddShader(&shaded);
        ASSERT_TRUE(compiler.HasShader(&shaded));
        // The request is used up by the next frame, which frees the textures and drops the
        // program. The program added afterwards survives the following frame, so the reset does
        // not repeat itself.
        s.engine.RequestShaderReset();
        EXPECT_EQ(Count(s.Frame(), "FreeTextures"), 1u);
        EXPECT_FALSE(compiler.HasShader(&shaded));
        compiler.AddShader(&shaded);
        EXPECT_EQ(Count(s.Frame(), "FreeTextures"), 0u);
        EXPECT_TRUE(compiler.HasShader(&shaded));
    }
}

TEST(VTSceneDrawEngineFrameTest, ShadersInTheFrame)
{
    for (bool preShaderPass : {false, true}) {
        CubeScene s;
        s.scene.SetSmoothMode();
        VTShaderEngine shaders(&s.engine);
        test::FakeCompiler compiler(&shaders, &s.engine);
        shaders.SetShaderCompiler(&compiler);
        s.engine.SetShaderEngine(&shaders);
        s.engine.SetShaderSupport(true);
        s.engine.options.fAllowHardwareShading = true;
        // With this option the decision to shade does not depend on the texture flag, so the
        // fixture's plain paint qualifies.
        s.engine.options.fShadeUntextured = true;
        s.engine.options.fPreShaderPass = preShaderPass;
        test::FakeTree tree;
        test::FakeNode noise("noise");
        tree.root.Connect("Diffuse_Color", &noise);
        s.paint->SetShaderNodeTree(&tree);
        std::string trace = s.Frame();
        // The line end is part of the search, because "PreShaderPass" is also the beginning of
        // "PreShaderPassOff".
        EXPECT_EQ(Count(trace, preShaderPass ? "p0.0 s0 PreShaderPass\n" : "p0.0 s0 PreShaderPassOff\n"), 1u);
        // The scene's materials got their programs, which the fill stage binds around the group.
        EXPECT_TRUE(compiler.HasShader(s.paint));
        // The program is created once, and the calls around the group nest: profiles are enabled
        // before binding and disabled after unbinding. Shading is off again when the frame is
        // over.
        EXPECT_EQ(compiler.trace, "CreateProgram paint 0.1\nEnableProfiles\nBind\nUnbind\nDisableProfiles\n");
        EXPECT_FALSE(shaders.Enabled());
        // The tree is a local of the loop and dies before the fixture deletes paint, so the
        // material must let go of it first.
        s.paint->SetShaderNodeTree(nullptr);
    }
}

TEST(VTSceneDrawEngineFrameTest, DrawSceneOfNoScene)
{
    test::TraceDrawEngine engine;
    // A null scene is reported as -1 and no further call reaches the trace.
    EXPECT_EQ(engine.DrawScene(nullptr, kView), -1);
    EXPECT_EQ(engine.trace, "DrawScene\n");
}

TEST(VTSceneDrawEngineFrameTest, UpdateBoundingBoxes)
{
    test::TraceDrawEngine engine;
    VTScene scene;
    engine.UpdateBoundingBoxes();  // no scene: nothing
    EXPECT_EQ(engine.trace, "");
    engine.SetScene(&scene);
    // Gives each object a unit box starting at x, set by hand because there is no geometry. The
    // setup function runs after the defaults, so it can undo the shadow flag, and before the
    // object joins the scene.
    auto add = [&](const char* name, float x, void (*setup)(VTObject*)) {
        auto* object = new VTObject;
        object->SetInternalName(name);
        object->SetCastsShadow(true);
        object->BoundingBox().Set(x, 0, 0, x + 1, 1, 1);
        setup(object);
        scene.AddObject(object);
        return object;
    };
    // The exact name makes this the ground object and keeps it out of the box; otherwise the
    // smallest x would be -100.
    VTObject* ground = add("GROUND", -100, [](VTObject*) {});
    add("body", 0, [](VTObject*) {});
    add("moved", 0, [](VTObject* o) {
        float m[4][4];
        // The box is moved with its object: y from 0 to 1 becomes 5 to 6, which is where the
        // expected maximum of 6 comes from.
        MAT_Translate(m, 0, 5, 0);
        o->SetTransform(m);
    });
    // This and the next three objects stand at x = 50 and must each be left out, for a different
    // reason. If one counted, the largest x would be 51.
    add("camera", 50, [](VTObject* o) { o->SetTypeCamera(true); });
    add("light", 50, [](VTObject* o) { o->SetTypeLight(true); });
    add("hidden", 50, [](VTObject* o) { o->SetVisible(false); });
    add("no shadow", 50, [](VTObject* o) { o->SetCastsShadow(false); });
    // The trailing space makes this an ordinary object, so its box from 2 to 3 counts and sets the
    // largest x to 3.
    add("GROUND ", 2, [](VTObject*) {});

    engine.UpdateBoundingBoxes();
    EXPECT_EQ(engine.trace, "p0.0 s0 SetLineWidth 1\n");
    EXPECT_EQ(scene.GroundObject(), ground);
    VTBBox& box = scene.BoundingBox();
    ASSERT_TRUE(box.Initialized());
    EXPECT_EQ(box.Min().x, 0);
    EXPECT_EQ(box.Max().x, 3);
    EXPECT_EQ(box.Max().y, 6);

    // With update bounds off the box stays, though the ground object is still cleared.
    scene.BoundingBox().Set(9, 9, 9, 10, 10, 10);
    engine.options.fUpdateBounds = false;
    engine.UpdateBoundingBoxes();
    EXPECT_EQ(scene.GroundObject(), nullptr);
    EXPECT_EQ(scene.BoundingBox().Min().x, 9);
}

TEST(VTSceneDrawEngineFrameTest, ComputeInset)
{
    struct Case {
        int32_t outer[4], reference[4], expected[4];
    };
    // The result is the largest rectangle of the reference's proportions, centred in the outer
    // one. For 640 x 480 and 16:9 the height is 640 * 9 / 16 = 360, leaving 60 above and below. In
    // row three a reference height of 0 acts as 1: 100 / 4 = 25 high, and the margin of 12.5 is
    // cut so that it starts at 32.
    const Case cases[] = {
        {{0, 0, 200, 100}, {0, 0, 10, 10}, {50, 0, 150, 100}},
        {{0, 0, 100, 200}, {0, 0, 10, 10}, {0, 50, 100, 150}},
        {{10, 20, 110, 70}, {0, 0, 4, 0}, {10, 32, 110, 57}},
        {{0, 0, 640, 480}, {0, 0, 16, 9}, {0, 60, 640, 420}},
    };
    for (const Case& c : cases) {
        int32_t out[4] = {};
        ComputeInset(c.outer, c.reference, out);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(out[i], c.expected[i]) << c.outer[2] << "x" << c.outer[3] << " [" << i << "]";
    }
}

TEST(VTSceneDrawEngineFrameTest, GenerateToonUVS)
{
    // Brings (0.5, 0.8, 0.3) to length 1. That is the light direction used when there is no scene
    // or no light that is on.
    const float k = 1.0f / std::sqrt(0.5f * 0.5f + 0.8f * 0.8f + 0.3f * 0.3f);
    const VERTEX normals[] = {{-0.5f * k, -0.8f * k, -0.3f * k}, {0.5f * k, 0.8f * k, 0.3f * k}, {1, 0, 0}};
    test::TraceDrawEngine engine;
    engine.GenerateToonUVS(normals, 3);
    ASSERT_EQ(engine.ToonCoordCount(), 3);
    const float* uv = engine.ToonCoords();
    // The second number of each pair is the normal's dot product with the light, held between 0.02
    // and 0.98: the opposite normal gives -1 and ends at 0.02, the matching one gives 1 and ends
    // at 0.98. The first number is a constant 0.5.
    EXPECT_FLOAT_EQ(uv[1], 0.02f);
    EXPECT_FLOAT_EQ(uv[3], 0.98f);
    EXPECT_NEAR(uv[5], 0.5f * k, 1e-6);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(uv[2 * i], 0.5f);

    // A scene whose lights are off, and then two lights weighted by their strongest component.
    VTScene scene;
    engine.SetScene(&scene);
    auto* off = new VTLight;
    // A light that is off must not count, so the result is the same as without a scene.
    off->SetOn(false);
    scene.AddLight(off);
    engine.GenerateToonUVS(normals, 3);
    EXPECT_NEAR(engine.ToonCoords()[5], 0.5f * k, 1e-6);

    auto* a = new VTLight;
    auto* b = new VTLight;
    scene.AddLight(a);
    scene.AddLight(b);
    // The weight is the strongest of the three colours times the brightness: 0.6 * 1.0 here, and
    // 1.0 * 0.3 for the next light.
    a->SetLightColor(0.1f, 0.2f, 0.6f, 1.0f);  // weight 0.6
    b->SetLightColor(1.0f, 1.0f, 1.0f, 0.3f);  // weight 0.3
    VERTEX da = a->GetDirection(), db = b->GetDirection();
    VERTEX l{0.6f * da.x + 0.3f * db.x, 0.6f * da.y + 0.3f * db.y, 0.6f * da.z + 0.3f * db.z};
    float length = std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
    VERTEX along{l.x / length, l.y / length, l.z / length};
    // With the three axes as normals, each dot product is just one component of the combined
    // direction, so the loop can read the expected values straight from it.
    VERTEX probe[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    engine.GenerateToonUVS(probe, 3);
    for (int i = 0; i < 3; ++i) {
        // Reads x, y and z by index, which relies on the three floats lying one after the other in
        // VERTEX.
        float expected = (&along.x)[i];
        expected = expected < 0.02f ? 0.02f : expected >= 0.98f ? 0.98f : expected;
        EXPECT_NEAR(engine.ToonCoords()[2 * i + 1], expected, 1e-6) << i;
    }
}

} // namespace
