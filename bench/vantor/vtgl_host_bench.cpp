// Frames per second of the OpenGL test host at 640 x 480 in a software context, beside the
// library's own share of the same frame (a back end whose operations do nothing): a cube
// subdivided to level 5 (6,144 quads) smooth and toon-shaded-outlined, and a generated
// 100,000-triangle OBJ smooth-lined. VELMO_BENCH_PICTURES=folder writes a picture of each scene.
#include "tests/vantor/gl/gl_draw_engine.h"
#include "tests/vantor/null_draw_engine.h"
#include "vantor/vtgeom.h"
#include "vantor/vtlight.h"
#include "vantor/vtobject.h"
#include "vantor/vtscene.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Draws the same three scenes through two back ends, so that the library's cost can be told from
// the cost of OpenGL. BuildScene writes a generated OBJ text to a temporary file, loads it and
// sets the drawing mode; each benchmark then draws one untimed frame before its loop. An engine is
// declared before the scene that uses it and so outlives it.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The values are the benchmark argument and part of the picture's file name, so their order must
// match the registrations at the end.
enum SceneKind { kCubeSmooth, kCubeToonOutlined, kTrianglesSmoothLined };

std::string CubeObj()
{
    std::string text;
    // The bits of i choose the signs of x, y and z: i = 5 gives "v 1 -1 1", which is vertex 6
    // because OBJ counts from 1.
    for (int i = 0; i < 8; ++i)
        text += std::string("v ") + (i & 1 ? "1" : "-1") + (i & 2 ? " 1" : " -1") + (i & 4 ? " 1\n" : " -1\n");
    // Each face runs counter-clockwise seen from outside the cube.
    return text + "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
}

// A rippled sheet of 250 x 200 quads, each split into two triangles.
std::string TrianglesObj()
{
    constexpr int kColumns = 250, kRows = 200;
    std::string text;
    text.reserve(8 << 20);
    char line[96];
    for (int j = 0; j <= kRows; ++j)
        for (int i = 0; i <= kColumns; ++i) {
            // The sheet spans -5 to 5 in x and -4 to 4 in y.
            const float x = i / 25.0f - 5.0f, y = j / 25.0f - 4.0f;
            std::snprintf(line, sizeof line, "v %g %g %g\n", x, y, 0.3f * std::sin(x) * std::cos(y));
            text += line;
        }
    for (int j = 0; j < kRows; ++j)
        for (int i = 0; i < kColumns; ++i) {
            // A row holds 251 vertices, so the first quad has a = 1, b = 2, c = 252 and d = 253,
            // and is written as "f 1 2 253" and "f 1 253 252".
            const int a = j * (kColumns + 1) + i + 1, b = a + 1, c = a + kColumns + 1, d = c + 1;
            std::snprintf(line, sizeof line, "f %d %d %d\nf %d %d %d\n", a, b, d, a, d, c);
            text += line;
        }
    return text;
}

// Reads the OBJ text through a file, as a host does.
bool AddObj(VTScene& scene, const std::string& text)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("velmo_gl_bench_" + std::to_string(getpid()) + ".obj");
    // The unnamed stream closes at the end of this statement, so the whole text is in the file
    // before it is read.
    std::ofstream(path, std::ios::binary) << text;
    const int added = scene.AddWavefront(path.string().c_str(), false);
    std::filesystem::remove(path);
    return added >= 0;
}

bool BuildScene(VTScene& scene, SceneKind kind)
{
    scene.InitDefaultCameras();
    scene.AddLight(new VTLight);
    if (!AddObj(scene, kind == kTrianglesSmoothLined ? TrianglesObj() : CubeObj()))
        return false;
    // Each level turns a quad into four: 6 * 4^5 = 6,144.
    if (kind != kTrianglesSmoothLined)
        scene.Object(0)->SetNumSubDivLevels(5);
    scene.AttachAllMaterials();
    scene.SetCurCamera(0);
    scene.AutoScaleCamera(0);
    if (kind == kCubeSmooth)
        scene.SetSmoothMode();
    else if (kind == kCubeToonOutlined)
        scene.SetToonShadedOutlinedMode();
    else
        scene.SetSmoothLinedMode();
    scene.Idle();
    return true;
}

void ReleaseMaterials(VTScene& scene)
{
    // The loop ends only if deleting a material also takes it off the scene's list, which makes
    // the next one number 0.
    while (scene.NumMaterials() > 0)
        delete scene.Material(0);
}

void Frame(VTScene& scene)
{
    float view[4][4];
    test::GLDrawEngine::ViewMatrix(&scene, view);
    scene.Idle();
    scene.Draw(view);
}

void BM_GLHostFrame(benchmark::State& state)
{
    const auto kind = static_cast<SceneKind>(state.range(0));
    // Declared first and so destroyed last: the engine and the scene go while the target still
    // exists.
    OSMesaTarget target(kWidth, kHeight);
    if (!target.IsCurrent()) {
        state.SkipWithError("no off-screen OpenGL context");
        return;
    }
    test::GLDrawEngine engine(kWidth, kHeight);
    VTScene scene;
    scene.SetDrawEngine(&engine);
    if (!BuildScene(scene, kind)) {
        state.SkipWithError("the model was not read");
        return;
    }
    // One frame before the loop keeps first-draw work out of the figures.
    Frame(scene);
    glFinish();
    for (auto _ : state) {
        Frame(scene);
        // OpenGL may return before it has drawn; waiting here puts the drawing itself inside the
        // measured time.
        glFinish();
    }
    // The subdivided geometry is counted where there is one, so the cube reports its fine quads
    // and not its 6 faces.
    VTGeom* geom = scene.Object(0)->SubdivGeom() ? scene.Object(0)->SubdivGeom() : scene.Object(0)->Geom();
    state.counters["polygons"] = double(geom->NumPolys());
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    if (const char* folder = std::getenv("VELMO_BENCH_PICTURES")) {
        const std::string path = std::string(folder) + "/gl_host_" + std::to_string(kind) + ".ppm";
        target.WritePPM(path.c_str());
    }
    ReleaseMaterials(scene);
}

// The null back end with the options the OpenGL host answers, so the same geometry runs.
class OptionsNullEngine : public test::NullDrawEngine {
public:
    // The pointer is to a member, so it is valid only as long as the engine.
    VTSceneDrawOptions* DrawOptions() override { return &fOptions; }

private:
    VTSceneDrawOptions fOptions;
};

void BM_LibraryShare(benchmark::State& state)
{
    const auto kind = static_cast<SceneKind>(state.range(0));
    OptionsNullEngine engine;
    VTScene scene;
    scene.SetDrawEngine(&engine);
    if (!BuildScene(scene, kind)) {
        state.SkipWithError("the model was not read");
        return;
    }
    float view[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // The view is the inverse of the camera's transform, or the identity without a camera. It is
    // worked out once, as nothing in the loop moves the camera.
    if (VTCamera* camera = scene.CurCamera())
        MAT_Inverse(camera->GetTransform(), view, 4);
    scene.Draw(view);
    for (auto _ : state) {
        scene.Idle();
        scene.Draw(view);
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    ReleaseMaterials(scene);
}

// 0: cube level 5 smooth; 1: cube level 5 toon-shaded-outlined; 2: 100,000 triangles smooth-lined.
BENCHMARK(BM_GLHostFrame)->ArgName("scene")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibraryShare)->ArgName("scene")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace
