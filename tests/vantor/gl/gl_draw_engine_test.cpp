// Frames of a cube drawn by the OpenGL host into an off-screen target.
#include "tests/vantor/gl/gl_draw_engine.h"

#include "tests/vantor/vantor_fixtures.h"
#include "vantor/vtlight.h"
#include "vantor/vtobject.h"
#include "vantor/vtscene.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace {

// Side in pixels of both the target and the engine's view, so the corners lie at 0 and 127 and the
// centre at 64.
constexpr int kSide = 128;
const std::array<uint8_t, 3> kBackground = {204, 77, 77};

// Alpha is ignored, and a difference equal to the tolerance still passes: with tolerance 2, a red
// of 202 is near 204 and 201 is not.
bool Near(const std::array<uint8_t, 4>& pixel, const std::array<uint8_t, 3>& colour, int tolerance)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(pixel[c] - colour[c]) > tolerance)
            return false;
    return true;
}

// A lit cube framed by the scene's camera.
struct GLCubeScene {
    GLCubeScene()
    {
        scene.SetDrawEngine(&engine);
        scene.InitDefaultCameras();
        scene.AddLight(new VTLight);
        cube = test::CubeObject(0, 0, 0, 2);
        scene.AddObject(cube);
        scene.AttachAllMaterials();
        scene.SetCurCamera(0);
        // Comes after AddObject, because the camera is fitted to what the scene holds.
        scene.AutoScaleCamera(0);
    }
    ~GLCubeScene()
    {
        // Deleting a material must also take it out of the scene's list, or this loop would not
        // end; index 0 is then the next one. The scene member is still alive here, as members are
        // destroyed after this body.
        while (scene.NumMaterials() > 0)
            delete scene.Material(0);
    }
    GLCubeScene(const GLCubeScene&) = delete;
    GLCubeScene& operator=(const GLCubeScene&) = delete;

    void Frame()
    {
        float view[4][4];
        test::GLDrawEngine::ViewMatrix(&scene, view);
        scene.Idle();
        scene.Draw(view);
    }

    // Declared first so that its context is current while the engine and scene are built, and is
    // destroyed only after both of them.
    OSMesaTarget target{kSide, kSide};
    test::GLDrawEngine engine{kSide, kSide};
    VTScene scene;
    VTObject* cube = nullptr;
};

TEST(GLDrawEngineTest, SmoothCubeLightsTheCentreOverTheBackground)
{
    GLCubeScene s;
    ASSERT_TRUE(s.target.IsCurrent());
    s.scene.SetSmoothMode();
    s.Frame();
    for (auto corner : {std::array<int, 2>{0, 0}, {kSide - 1, 0}, {0, kSide - 1}, {kSide - 1, kSide - 1}})
        EXPECT_TRUE(Near(s.target.Pixel(corner[0], corner[1]), kBackground, 2)) << corner[0] << "," << corner[1];
    const auto centre = s.target.Pixel(kSide / 2, kSide / 2);
    EXPECT_FALSE(Near(centre, kBackground, 10));
    // Rules out a black or nearly black centre, which would also differ from the background.
    EXPECT_GT(centre[0] + centre[1] + centre[2], 60);
}

TEST(GLDrawEngineTest, SmoothOutlinedDrawsBlackSilhouetteEdges)
{
    GLCubeScene s;
    s.scene.SetSmoothOutlinedMode();
    s.Frame();
    // Along the middle row, the first pixel off the background is the outline.
    int left = 0;
    while (left < kSide / 2 && Near(s.target.Pixel(left, kSide / 2), kBackground, 2))
        ++left;
    // A row that never leaves the background stops the scan at 64 and fails here, before that
    // pixel is taken for an outline.
    ASSERT_LT(left, kSide / 2);
    EXPECT_TRUE(Near(s.target.Pixel(left, kSide / 2), {0, 0, 0}, 8));
    int right = kSide - 1;
    while (right > kSide / 2 && Near(s.target.Pixel(right, kSide / 2), kBackground, 2))
        --right;
    EXPECT_TRUE(Near(s.target.Pixel(right, kSide / 2), {0, 0, 0}, 8));
    // The black must stay at the silhouette: a cube filled with black would pass both edge checks.
    EXPECT_FALSE(Near(s.target.Pixel(kSide / 2, kSide / 2), {0, 0, 0}, 8));
}

TEST(GLDrawEngineTest, PickingTheCentreAnswersTheCubesIndex)
{
    GLCubeScene s;
    s.scene.SetSmoothMode();
    // A second cube straight behind the first: the nearest hit answers.
    s.scene.AddObject(test::CubeObject(0, 0, -10, 2));
    s.scene.AttachAllMaterials();
    s.scene.AutoScaleCamera(0);
    s.Frame();
    s.scene.SetPickObject(true);
    float view[4][4];
    test::GLDrawEngine::ViewMatrix(&s.scene, view);
    s.engine.SetPickPoint(kSide / 2, kSide / 2);
    s.scene.PickPolygonsAndMore(view);
    // The first cube added has index 0 and the one behind it index 1, so 0 shows that depth
    // decided the hit.
    EXPECT_EQ(s.engine.Picked(), 0);
    s.engine.SetPickPoint(1, 1);
    s.scene.PickPolygonsAndMore(view);
    // A point near the corner meets no cube and must answer -1, replacing the 0 of the pick
    // before.
    EXPECT_EQ(s.engine.Picked(), -1);
}

} // namespace
