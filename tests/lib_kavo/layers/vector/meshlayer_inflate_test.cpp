// The inflate mode: the mask and its blur, the grid heights, the fine build's softening, the
// cells cut at shared rim points, and the shapes it leaves out.
#include "lib_kavo/layers/vector/meshlayer.h"

#include "framework/graphics/filters/imageblur.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/mesh3d/k_face3d.h"
#include "lib_kavo/mesh3d/k_material3d.h"
#include "lib_kavo/mesh3d/k_mesh3d.h"
#include "tests/lib_kavo/vector_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Exercises MeshLayer's inflate mode from the blurred mask up to the finished triangles. The mask
// tests call the static helpers on hand-painted pixels, while the fixture tests run Build3DMesh
// and read the mesh of the layer's 3D proxy. Expected heights are worked out again from the mask
// that the build leaves in the caller's image, and expected faces by walking the grid cells in the
// build's own order. The checks therefore depend on the point layout: the front grid row by row,
// then the back grid, then the rim and centre points.
QV_PixelBuffer Pixels(const QV_BaseImage& image)
{
    QV_PixelBuffer buffer;
    image.GetPixelBuffer(buffer);
    return buffer;
}

// A white rectangle on transparent black.
void PaintRect(const QV_PixelBuffer& mask, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    FillImage(mask, rgb_color{0, 0, 0, 0});
    FillImageRect(mask, rgb_color{255, 255, 255, 255}, left, top, right, bottom);
}

// The corners keep their stored order, so comparing two of these lists also checks the winding and
// the starting corner, not just which points are used.
std::vector<int32_t> Points(const K_Face3D& face)
{
    std::vector<int32_t> out;
    for (int32_t k = 0; k < face.Corners(); ++k)
        out.push_back(face.PointIndex(k));
    return out;
}

// Goes row by row through Row, so bytes between the end of one row and the start of the next never
// count. The size comes from a alone and a pixel is taken as 4 bytes, so b must be 32 bits deep
// and at least as large.
bool SameBytes(const QV_PixelBuffer& a, const QV_PixelBuffer& b)
{
    for (int32_t y = 0; y < a.height; ++y) {
        if (std::memcmp(a.Row(y), b.Row(y), static_cast<size_t>(a.width) * 4) != 0)
            return false;
    }
    return true;
}

// The height a grid point takes from the mask, before any softening.
float MaskHeight(const QV_PixelBuffer& mask, int32_t side, int32_t r, int32_t k, int32_t cells, float thickness)
{
    // Grid index to nearest pixel. With side 128 and 16 cells, index 8 gives pixel 64, while index
    // 16 gives 128, one past the last column, which is why the result is clamped to 127.
    auto pixel = [&](int32_t i) { return std::min(static_cast<int32_t>(std::lround(float(i) * side / cells)), side - 1); };
    const uint8_t* p = mask.PixelAt(pixel(k), pixel(r));
    // The colour byte says whether the pixel lies inside the shape and the alpha byte how high it
    // stands. Full alpha at thickness 0.2 gives 0.3, and an outside pixel gives -0.5 whatever the
    // thickness.
    return p[0] != 0 ? p[3] / 255.0f * 1.5f * thickness : -0.5f;
}

// A test adds its shapes to the layer first and calls Build last; the mesh it gets back belongs to
// the layer's proxy.
class Inflate : public ::testing::Test {
protected:
    // x and y are the lower left corner. The thickness is keyed at frame 0, the frame that Build
    // makes current.
    K_Shape* AddSquare(float x, float y, float side, bool fill, float thickness)
    {
        K_Shape* shape = test::ShapeOver(fLayer.fMesh, test::Square(fLayer.fMesh, x, y, side), fill);
        shape->f3DThickness.SetValue(0, thickness);
        return shape;
    }

    // The mode and the frame have to be set before Build3DMesh, which reads both the shapes and
    // their keyed thickness. The image may be null when a test doesn't look at the mask.
    K_Mesh3D& Build(bool fine, const QV_PixelBuffer* image)
    {
        fLayer.f3DMode = VECTOR3D_INFLATE;
        fLayer.SetCurFrame(0);
        fLayer.Build3DMesh(fine, image);
        EXPECT_NE(fLayer.f3DProxy, nullptr);
        return fLayer.f3DProxy->fMesh;
    }

    MeshLayer fLayer;
};

TEST(InflateMask, TheBlurHalvesItsRadiusAndClearsTheOutsideBetweenPasses)
{
    struct Case {
        int32_t side, radius;
        std::vector<int32_t> passes;
    };
    // Radii halve by integer division, so 5 is followed by 2. The first case stops after three
    // passes although 16 could be halved again; the other three stop before a radius of 1.
    const Case cases[] = {{128, 64, {64, 32, 16}}, {64, 6, {6, 3}}, {32, 3, {3}}, {32, 5, {5, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        QV_BaseImage blurred, expected;
        ASSERT_EQ(0, blurred.Allocate(c.side, c.side, 32));
        ASSERT_EQ(0, expected.Allocate(c.side, c.side, 32));
        const QV_PixelBuffer mask = Pixels(blurred), manual = Pixels(expected);
        // The white square takes the middle half of the image: with side 128, q is 32 and the
        // square runs from 32 to 96.
        const int32_t q = c.side / 4;
        PaintRect(mask, q, q, 3 * q, 3 * q);
        PaintRect(manual, q, q, 3 * q, 3 * q);
        MeshLayer::BlurInflateMask(mask, c.radius);
        for (size_t i = 0; i < c.passes.size(); ++i) {
            BoxBlurImageAlpha(manual, c.passes[i]);
            // Nothing is cleared after the last pass, so the alpha which that pass spreads over
            // the outline has to be present in the mask as well.
            if (i + 1 == c.passes.size())
                break;
            // Black pixels are outside the shape, since the blur changes alpha and leaves the
            // colour alone. Without this clearing, alpha spread outside by one pass would flow
            // back in the next one and hold the heights up near the outline.
            for (int32_t y = 0; y < c.side; ++y)
                for (int32_t x = 0; x < c.side; ++x)
                    if (manual.PixelAt(x, y)[2] == 0)
                        manual.PixelAt(x, y)[3] = 0;
        }
        EXPECT_TRUE(SameBytes(mask, manual));
        EXPECT_EQ(mask.PixelAt(0, 0)[3], 0);
        EXPECT_LT(mask.PixelAt(q, q)[3], mask.PixelAt(c.side / 2, c.side / 2)[3]) << "falls off to the outline";
    }
}

TEST(InflateMask, RimPointsLieWhereThePixelsChangeAndAreShared)
{
    QV_BaseImage image;
    ASSERT_EQ(0, image.Allocate(16, 16, 32));
    const QV_PixelBuffer mask = Pixels(image);
    // The right and bottom limits belong to the rectangle, so columns 0 to 4 and rows 0 to 6 are
    // white.
    PaintRect(mask, 0, 0, 4, 6);
    K_Mesh3D mesh;
    const float zoom = 2.0f;

    // Row 3 changes after column 4: X = 2 (5 - 0.5) / 16 - 1.
    const int32_t across = MeshLayer::AddInflateColumnPoint(&mesh, mask, 0, 3, 12, 0.25f, zoom, 1.0f);
    QV_Vector3 p = mesh.Point(across);
    // The change lies half a pixel before column 5: (0.5625 - 1) / 2 + 1 = 0.78125. The last two
    // arguments of the call are the zoom that is divided out and the centre that is added.
    EXPECT_FLOAT_EQ(p.x, (2 * 4.5f / 16 - 1) / zoom + 1.0f);
    EXPECT_FLOAT_EQ(p.y, 0.25f);
    EXPECT_FLOAT_EQ(p.z, 0.0f);
    // A repeated request must return the index of the existing point, or neighbouring cells would
    // each get a rim point of their own and the surface would have cracks.
    EXPECT_EQ(MeshLayer::AddInflateColumnPoint(&mesh, mask, 0, 3, 12, 0.25f, zoom, 1.0f), across) << "found again";
    const int32_t stopped = MeshLayer::AddInflateColumnPoint(&mesh, mask, 0, 3, 3, 0.25f, zoom, 1.0f);
    // The scan ends at column 3, still inside the white area, and the point is put half a pixel
    // before it: (0.3125 - 1) / 2 + 1 = 0.65625.
    EXPECT_FLOAT_EQ(mesh.Point(stopped).x, (2 * 2.5f / 16 - 1) / zoom + 1.0f) << "no change before the end column";

    // Column 2 changes after row 6: Y = 1 - 2 (7 - 0.5) / 16.
    const int32_t down = MeshLayer::AddInflateRowPoint(&mesh, mask, 2, 0, 15, -0.5f, zoom, 3.0f);
    p = mesh.Point(down);
    EXPECT_FLOAT_EQ(p.x, -0.5f);
    // Rows count downwards while y points up, hence the subtraction from 1: (1 - 0.8125) / 2 + 3 =
    // 3.09375.
    EXPECT_FLOAT_EQ(p.y, (1 - 2 * 6.5f / 16) / zoom + 3.0f);
    // Four calls were made, but the second one only found the point of the first.
    EXPECT_EQ(mesh.CountPoints(), 3);
}

TEST_F(Inflate, AShapeWithoutFillOrWithoutVisibleEdgesAddsNothing)
{
    AddSquare(0, 0, 1, false, 0.2f);
    K_Shape* hidden = AddSquare(2, 0, 1, true, 0.2f);
    // The flag is added to the others on each edge, so the shape keeps its fill and its edges and
    // merely has none that is visible.
    for (uint8_t& flags : hidden->fEdgeFlags)
        flags |= K_Shape::EDGE_LOOSE;
    K_Mesh3D& mesh = Build(false, nullptr);
    EXPECT_EQ(mesh.CountPoints(), 0);
    EXPECT_EQ(mesh.CountFaces(), 0);
    // Material 0 is there even in an empty mesh; a shape that is built adds its own after it.
    EXPECT_EQ(mesh.CountMaterials(), 1);
}

// The coarse build draws its mask into the caller's image, where the heights can be read back.
TEST_F(Inflate, GridPointsRiseWithTheBlurredMaskAndOutsidePointsSinkBelowTheRim)
{
    const float thickness = 0.2f;
    AddSquare(-0.5f, -0.5f, 1, true, thickness);
    // Switched on so that the checks further down can tell the proxy's options, where the build
    // turns it off, from the layer's own, which must stay as they were.
    fLayer.f3DOptions.fCreaseEdges = true;
    QV_BaseImage scratch;
    // Larger than the mask in both directions and filled with nines, so that a write outside the
    // 128 x 128 corner would show.
    ASSERT_EQ(0, scratch.Allocate(130, 140, 32));
    const QV_PixelBuffer image = Pixels(scratch);
    FillImage(image, rgb_color{9, 9, 9, 9});
    K_Mesh3D& mesh = Build(false, &image);

    // A coarse build has 16 cells and so 17 points a side: 289 front points followed by 289 back
    // points.
    const int32_t cells = 16, side = cells + 1, grid = side * side;
    ASSERT_GE(mesh.CountPoints(), 2 * grid);
    EXPECT_EQ(image.PixelAt(129, 139)[0], 9) << "only the top-left 128 x 128 pixels are the mask";
    // The larger side of the box around the edges' Bezier points spans 1.82 units.
    QV_BoundingBox box;
    K_Curve* curve = fLayer.fMesh.GetCurve(0);
    for (int32_t segment = 0; segment < 4; ++segment) {
        QV_Vector2 bezier[4];
        curve->CalcControlPoints(segment, bezier, true);
        for (const QV_Vector2& p : bezier)
            box.Include(p);
    }
    // The mask stands for the range -1 to 1, so a span of 1.82 leaves a margin of 0.09 on each
    // side. For a box one unit wide the zoom is 1.82.
    const float zoom = 1.82f / std::max(box.fMax.x - box.fMin.x, box.fMax.y - box.fMin.y);
    const float cx = (box.fMin.x + box.fMax.x) / 2, cy = (box.fMin.y + box.fMax.y) / 2;
    for (int32_t r = 0; r < side; ++r) {
        for (int32_t k = 0; k < side; ++k) {
            SCOPED_TRACE(::testing::Message() << r << "," << k);
            const float z = MaskHeight(image, 128, r, k, cells, thickness);
            const QV_Vector3 front = mesh.Point(r * side + k);
            const QV_Vector3 back = mesh.Point(grid + r * side + k);
            // The way back from grid to layer units: column 0 is -1, divided by the zoom and moved
            // to the box's centre, and column 16 is +1.
            EXPECT_NEAR(front.x, (2.0f * k / cells - 1) / zoom + cx, 1e-5f);
            EXPECT_NEAR(front.y, (1 - 2.0f * r / cells) / zoom + cy, 1e-5f);
            // A coarse build does no softening, so the height is the mask's own value. The back is
            // its mirror image, which puts outside points of the back at +0.5.
            EXPECT_FLOAT_EQ(front.z, z);
            EXPECT_FLOAT_EQ(back.z, -z);
        }
    }
    EXPECT_FLOAT_EQ(mesh.Point(0).z, -0.5f) << "the mask is empty in the corner";
    // Point 144, the centre of the grid. Full alpha would give 1.5 x 0.2 = 0.3.
    EXPECT_GT(mesh.Point(8 * side + 8).z, 0.25f) << "the middle rises towards 1.5 x the thickness";
    EXPECT_FALSE(fLayer.f3DProxy->f3DOptions.fCreaseEdges);
    EXPECT_TRUE(fLayer.f3DOptions.fCreaseEdges);
    for (int32_t f = 0; f < mesh.CountFaces(); ++f) {
        for (int32_t k = 0; k < 3; ++k) {
            EXPECT_NE(mesh.Face(f)->PointIndex(k), 0) << "outside points are used by no face";
        }
    }
}

TEST_F(Inflate, FineBuildsSoftenInnerPointsBesideOutsideOnes)
{
    const float thickness = 0.3f;
    AddSquare(0, 0, 2, true, thickness);
    QV_BaseImage scratch;
    ASSERT_EQ(0, scratch.Allocate(512, 512, 32));
    const QV_PixelBuffer image = Pixels(scratch);
    K_Mesh3D& mesh = Build(true, &image);

    // The square's larger side spans 1.82 of the mask's 2 units, centred: columns 23 to 488.
    for (int32_t x : {20, 30, 256, 482, 492}) {
        SCOPED_TRACE(x);
        // The margin of 0.09 is 0.09 / 2 x 512 = 23 pixels, so 20 and 492 are outside while 30 and
        // 482 are inside.
        EXPECT_EQ(image.PixelAt(x, 256)[0] != 0, x > 23 && x < 488);
        EXPECT_EQ(image.PixelAt(256, x)[0] != 0, x > 23 && x < 488);
    }

    const int32_t cells = 64, side = cells + 1;
    int32_t softened = 0;
    // The border rows and columns are left out, so that all eight neighbours looked at below
    // exist.
    for (int32_t r = 1; r < cells; ++r) {
        for (int32_t k = 1; k < cells; ++k) {
            const float raw = MaskHeight(image, 512, r, k, cells, thickness);
            // Inside heights are never below 0 and outside ones are exactly -0.5, so a limit of
            // -0.1 separates them without any rounding trouble.
            if (raw < -0.1f)
                continue;
            int32_t outside = 0;
            // Neighbours are judged by their raw mask heights and not by softened ones, so the
            // count doesn't depend on the order in which points are visited.
            for (int32_t dr = -1; dr <= 1; ++dr)
                for (int32_t dk = -1; dk <= 1; ++dk)
                    outside += (dr || dk) && MaskHeight(image, 512, r + dr, k + dk, cells, thickness) < -0.1f;
            softened += outside > 0;
            SCOPED_TRACE(::testing::Message() << r << "," << k << " beside " << outside);
            // One factor of 0.7 for each outside neighbour: a raw height of 0.2 beside three of
            // them becomes 0.2 x 0.343 = 0.0686.
            EXPECT_NEAR(mesh.Point(r * side + k).z, raw * std::pow(0.7f, static_cast<float>(outside)), 1e-6f);
        }
    }
    // Without this the loop could pass on points that have no outside neighbour at all.
    EXPECT_GT(softened, 0);
}

TEST_F(Inflate, CellsAreCutAtSharedRimPointsAndWoundFrontUpBackDown)
{
    K_Shape* shape = AddSquare(0, 0, 1, true, 0.2f);
    shape->SetName("Pillow");
    K_Mesh3D& mesh = Build(false, nullptr);
    ASSERT_EQ(mesh.CountMaterials(), 2);
    EXPECT_STREQ(mesh.Material(1)->name.Buffer(), "Pillow");
    ASSERT_GT(mesh.CountFaces(), 0);

    int32_t front = 0, back = 0;
    for (int32_t f = 0; f < mesh.CountFaces(); ++f) {
        const K_Face3D& face = *mesh.Face(f);
        ASSERT_EQ(face.Corners(), 3);
        EXPECT_EQ(face.matID, 1);
        const QV_Vector3 a = mesh.Point(face.PointIndex(0));
        const QV_Vector3 b = mesh.Point(face.PointIndex(1));
        const QV_Vector3 c = mesh.Point(face.PointIndex(2));
        // Twice the signed area seen along z, positive for counter-clockwise corners. The
        // tolerance in the checks lets triangles pass that have shrunk to a line.
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        // Front points lie at or above z = 0 and back points at or below, so the sign of the sum
        // tells the side. A triangle lying flat on the rim plane counts for neither.
        const float height = a.z + b.z + c.z;
        SCOPED_TRACE(f);
        if (height > 0) {
            EXPECT_GE(area, -1e-9f) << "front faces counter-clockwise";
            ++front;
        } else if (height < 0) {
            EXPECT_LE(area, 1e-9f) << "back faces clockwise";
            ++back;
        }
        for (int32_t k = 0; k < 3; ++k) {
            // Texture points are made in step with the mesh points, so one index serves both
            // lists.
            EXPECT_EQ(face.TextureIndex(k), face.PointIndex(k));
        }
    }
    EXPECT_EQ(front, back);
    EXPECT_EQ(mesh.CountTexturePoints(), mesh.CountPoints());

    // Rim points sit on z = 0 once each, shared by the cells on both sides of a cell edge.
    const int32_t grid = 2 * 17 * 17;
    std::vector<QV_Vector3> rim;
    for (int32_t i = grid; i < mesh.CountPoints(); ++i) {
        const QV_Vector3 p = mesh.Point(i);
        // Points after the two grids are rim points or the centres of fans; the centres stand off
        // the plane and are skipped.
        if (p.z != 0.0f)
            continue;
        for (const QV_Vector3& other : rim) {
            EXPECT_FALSE(std::fabs(other.x - p.x) <= 1e-6f && std::fabs(other.y - p.y) <= 1e-6f) << i;
        }
        rim.push_back(p);
    }
    EXPECT_GT(rim.size(), 8u);
}

// Walks the cells as the build does and checks the faces each one made: four for a full cell, a
// front and a back triangle for one corner inside, and a fan of 2 n triangles about a new centre
// point for a polygon of n = 4 to 6 points.
TEST_F(Inflate, EachCellMakesTheFacesOfItsPolygon)
{
    // A diamond, so the outline crosses cells at every angle.
    K_Curve* diamond = test::MakeCurve(fLayer.fMesh, {{0, -1}, {1, 0}, {0, 1}, {-1, 0}}, true, K_Curve::PEAKED);
    test::ShapeOver(fLayer.fMesh, diamond, true)->f3DThickness.SetValue(0, 0.2f);
    K_Mesh3D& mesh = Build(false, nullptr);
    const int32_t cells = 16, side = cells + 1, grid = side * side;
    // The front grid's own heights tell which points are inside, as outside points sit at -0.5.
    auto inside = [&](int32_t r, int32_t k) { return mesh.Point(r * side + k).z > -0.1f; };

    // Index of the next face expected. It only stays in step if the build visits the cells row by
    // row and makes the faces counted here.
    int32_t face = 0;
    int32_t polygons[7] = {};
    for (int32_t r = 0; r < cells; ++r) {
        for (int32_t k = 0; k < cells; ++k) {
            SCOPED_TRACE(::testing::Message() << r << "," << k);
            // The corners go round the cell, so that corner c and corner c + 1 always share a side
            // and the last one closes the ring.
            const bool corner[4] = {inside(r, k), inside(r, k + 1), inside(r + 1, k + 1), inside(r + 1, k)};
            int32_t corners = 0, rims = 0;
            for (int32_t c = 0; c < 4; ++c) {
                corners += corner[c];
                // A side whose ends differ is crossed by the outline and gets one rim point. One
                // corner inside gives 1 + 2 = 3 points, two neighbours give 4, three give 5, and
                // two opposite corners give 2 + 4 = 6.
                rims += corner[c] != corner[(c + 1) % 4];
            }
            if (corners == 0)
                continue;
            ASSERT_LT(face, mesh.CountFaces());
            const int32_t a = r * side + k, b = a + 1, c = a + side + 1, d = a + side;
            if (corners == 4) {
                // Rows run downwards, so top left, bottom right, top right is counter-clockwise
                // when seen from the front.
                EXPECT_EQ(Points(*mesh.Face(face)), (std::vector<int32_t>{a, c, b}));
                EXPECT_EQ(Points(*mesh.Face(face + 1)), (std::vector<int32_t>{a, d, c}));
                // The same triangles shifted by one grid into the back points and taken the other
                // way round, so that they face backwards.
                EXPECT_EQ(Points(*mesh.Face(face + 2)), (std::vector<int32_t>{b + grid, c + grid, a + grid}));
                EXPECT_EQ(Points(*mesh.Face(face + 3)), (std::vector<int32_t>{c + grid, d + grid, a + grid}));
                face += 4;
                continue;
            }
            const int32_t n = corners + rims;
            ASSERT_TRUE(n >= 3 && n <= 6) << n;
            ++polygons[n];
            // A triangle needs no centre point: one face for the front and one for the back.
            if (n == 3) {
                face += 2;
                continue;
            }
            // The fan: front and back triangles in turns, about the two centre points.
            const int32_t centre = mesh.Face(face)->PointIndex(0);
            const int32_t backCentre = mesh.Face(face + 1)->PointIndex(0);
            EXPECT_EQ(backCentre, centre + 1);
            QV_Vector3 sum(0, 0, 0);
            for (int32_t i = 0; i < n; ++i) {
                EXPECT_EQ(mesh.Face(face + 2 * i)->PointIndex(0), centre);
                EXPECT_EQ(mesh.Face(face + 2 * i + 1)->PointIndex(0), backCentre);
                // The third corners of the n front triangles go once round the polygon, so their
                // sum over n is its mean.
                sum = sum + mesh.Point(mesh.Face(face + 2 * i)->PointIndex(2));
            }
            const QV_Vector3 mean = sum * (1.0f / n);
            const QV_Vector3 front = mesh.Point(centre), back = mesh.Point(backCentre);
            EXPECT_NEAR(front.x, mean.x, 1e-5f);
            EXPECT_NEAR(front.y, mean.y, 1e-5f);
            EXPECT_NEAR(front.z, mean.z, 1e-5f);
            EXPECT_FLOAT_EQ(back.z, -front.z);
            face += 2 * n;
        }
    }
    // Faces left over here would belong to a cell that the walk took for empty or counted too low.
    EXPECT_EQ(face, mesh.CountFaces());
    EXPECT_GT(polygons[3], 0);
    EXPECT_GT(polygons[4] + polygons[5], 0);
}

} // namespace
