// MeshLayer: the inflate mode, which puffs each filled shape up into a pillow.
//
// Design note. Each shape is drawn white into a square mask so that its larger side spans 1.82
// of the mask's 2 units, and the mask's alpha is blurred so that it falls off towards the
// outline. A grid of (G + 1)^2 points samples the mask: inside points rise with the blurred
// alpha, outside points sit at -0.5 and are used by no face. Cells on the outline are cut at
// rim points on z = 0, found by stepping along the mask's pixels, so the front and back
// surfaces meet there. The back surface is the front one mirrored in z.
#include "lib_kavo/layers/vector/meshlayer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/filters/imageblur.h"
#include "framework/graphics/images/pixelfill.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/mesh3d/k_face3d.h"
#include "lib_kavo/mesh3d/k_mesh3d.h"

namespace {

constexpr int32_t kMaskSideCoarse = 128;
constexpr int32_t kMaskSideFine = 512;
constexpr int32_t kGridCoarse = 16;
constexpr int32_t kGridFine = 64;
constexpr int32_t kMostBlurPasses = 3;
constexpr float kSpan = 1.82f;
constexpr float kRise = 1.5f;
constexpr float kOutside = -0.5f;
// Grid points above this height are inside the shape.
constexpr float kInsideAbove = -0.1f;
constexpr float kSoftening = 0.7f;

// Where a shape sits in the mask: drawn panned by -centre and zoomed by zoom.
struct MaskPlacement {
    QV_Vector2 centre;
    float zoom = 1.0f;
};

// One corner of a cell polygon: a grid point (with its back copy) or a shared rim point.
struct PolygonCorner {
    int32_t front;
    int32_t back;
};

int32_t PixelOf(int32_t index, int32_t side, int32_t cells)
{
    const float exact = static_cast<float>(index) * static_cast<float>(side) / static_cast<float>(cells);
    return std::clamp(static_cast<int32_t>(std::lround(exact)), 0, side - 1);
}

// Inner points beside outside ones sink, so the fine pillow does not end in a cliff.
void Soften(std::vector<float>& heights, int32_t cells)
{
    const int32_t side = cells + 1;
    for (int32_t r = 1; r < cells; ++r) {
        for (int32_t k = 1; k < cells; ++k) {
            float& z = heights[static_cast<size_t>(r * side + k)];
            if (!(z > kInsideAbove))
                continue;
            for (int32_t dr = -1; dr <= 1; ++dr) {
                for (int32_t dk = -1; dk <= 1; ++dk) {
                    if ((dr != 0 || dk != 0) && heights[static_cast<size_t>((r + dr) * side + k + dk)] < kInsideAbove)
                        z *= kSoftening;
                }
            }
        }
    }
}

// Three corners give one triangle each side; more are fanned about a centre point. The corners
// come clockwise (seen from +z, y up), so front triangles take them backwards.
void AddCellFaces(K_Mesh3D* mesh, const std::vector<PolygonCorner>& polygon)
{
    const size_t count = polygon.size();
    if (count == 3) {
        mesh->AddFace(polygon[0].front, polygon[2].front, polygon[1].front);
        mesh->AddFace(polygon[0].back, polygon[1].back, polygon[2].back);
        return;
    }
    QV_Vector3 sum(0.0f, 0.0f, 0.0f);
    for (const PolygonCorner& corner : polygon)
        sum = sum + mesh->Point(corner.front);
    const QV_Vector3 mean = sum * (1.0f / static_cast<float>(count));
    const int32_t front = mesh->AddPoint(mean);
    const int32_t back = mesh->AddPoint(QV_Vector3(mean.x, mean.y, -mean.z));
    for (size_t i = 0; i < count; ++i) {
        const PolygonCorner& a = polygon[i];
        const PolygonCorner& b = polygon[(i + 1) % count];
        mesh->AddFace(front, b.front, a.front);
        mesh->AddFace(back, a.back, b.back);
    }
}

// The Bezier points of the edges the mode shows (last to first) and where they sit in the mask;
// false when there are none, or their box has no size to zoom to.
bool VisibleEdges(K_Mesh& mesh, K_Shape* shape, std::vector<QV_Vector2>& beziers, MaskPlacement& place)
{
    QV_BoundingBox box;
    for (int32_t e = shape->GetNumEdges() - 1; e >= 0; --e) {
        const int32_t curveIndex = shape->fEdgeCurveIDs[e];
        const int32_t segment = shape->fEdgeSegmentIDs[e];
        K_Curve* curve = curveIndex >= 0 && curveIndex < mesh.GetNumCurves() ? mesh.GetCurve(curveIndex) : nullptr;
        if ((shape->fEdgeFlags[e] & K_Shape::EDGE_LOOSE) != 0 || !curve || segment < 0
            || segment >= curve->GetNumSegments() || curve->IsSegmentMarked(segment))
            continue;
        QV_Vector2 points[4];
        curve->CalcControlPoints(segment, points, true);
        for (const QV_Vector2& p : points) {
            beziers.push_back(p);
            box.Include(p);
        }
    }
    const float larger = std::max(box.fMax.x - box.fMin.x, box.fMax.y - box.fMin.y);
    if (beziers.empty() || !(larger > 0.0f) || !std::isfinite(larger))
        return false;
    place.centre = QV_Vector2((box.fMin.x + box.fMax.x) * 0.5f, (box.fMin.y + box.fMax.y) * 0.5f);
    place.zoom = kSpan / larger;
    return true;
}

// The shape in white on transparent black, its alpha blurred towards the outline.
void DrawMask(QV_Graphics& graphics, const QV_PixelBuffer& mask, const std::vector<QV_Vector2>& beziers,
              const MaskPlacement& place)
{
    FillImage(mask, rgb_color{0, 0, 0, 0});
    graphics.Push();
    graphics.Scale(place.zoom, place.zoom);
    graphics.Translate(-place.centre.x, -place.centre.y);
    graphics.BeginShape();
    for (size_t i = 0; i + 3 < beziers.size(); i += 4)
        graphics.AddBezier(beziers[i], beziers[i + 1], beziers[i + 2], beziers[i + 3]);
    graphics.EndShape();
    graphics.Pop();
    MeshLayer::BlurInflateMask(mask, mask.width / 2);
}

// Row by row: the blurred alpha lifts a point inside the shape, outside ones sit at -0.5.
std::vector<float> GridHeights(const QV_PixelBuffer& mask, int32_t cells, float thickness)
{
    const int32_t side = cells + 1;
    std::vector<float> heights(static_cast<size_t>(side * side));
    for (int32_t r = 0; r < side; ++r) {
        for (int32_t k = 0; k < side; ++k) {
            const uint8_t* pixel = mask.PixelAt(PixelOf(k, mask.width, cells), PixelOf(r, mask.width, cells));
            heights[static_cast<size_t>(r * side + k)] =
                pixel[0] != 0 ? static_cast<float>(pixel[3]) / 255.0f * kRise * thickness : kOutside;
        }
    }
    return heights;
}

float GridX(int32_t k, int32_t cells, const MaskPlacement& place)
{
    return (2.0f * static_cast<float>(k) / static_cast<float>(cells) - 1.0f) / place.zoom + place.centre.x;
}

float GridY(int32_t r, int32_t cells, const MaskPlacement& place)
{
    return (1.0f - 2.0f * static_cast<float>(r) / static_cast<float>(cells)) / place.zoom + place.centre.y;
}

// The front grid, then the back grid: each back point lies (G + 1)^2 after its front point.
void AddGridPoints(K_Mesh3D* mesh, const std::vector<float>& heights, int32_t cells, const MaskPlacement& place)
{
    const int32_t side = cells + 1;
    for (float sign : {1.0f, -1.0f}) {
        for (int32_t r = 0; r < side; ++r) {
            for (int32_t k = 0; k < side; ++k) {
                const float z = heights[static_cast<size_t>(r * side + k)];
                mesh->AddPoint(QV_Vector3(GridX(k, cells, place), GridY(r, cells, place), sign * z));
            }
        }
    }
}

// The rim point on side `corner` of cell (r, k): A-B and D-C cross pixel columns along a row,
// B-C and A-D pixel rows down a column.
int32_t AddRimPoint(K_Mesh3D* mesh, const QV_PixelBuffer& mask, int32_t cells, int32_t r, int32_t k, int32_t corner,
                    const MaskPlacement& place)
{
    const int32_t left = PixelOf(k, mask.width, cells), right = PixelOf(k + 1, mask.width, cells);
    const int32_t top = PixelOf(r, mask.width, cells), bottom = PixelOf(r + 1, mask.width, cells);
    switch (corner) {
    case 0:
        return MeshLayer::AddInflateColumnPoint(mesh, mask, left, top, right, GridY(r, cells, place), place.zoom,
                                                place.centre.x);
    case 1:
        return MeshLayer::AddInflateRowPoint(mesh, mask, right, top, bottom, GridX(k + 1, cells, place), place.zoom,
                                             place.centre.y);
    case 2:
        return MeshLayer::AddInflateColumnPoint(mesh, mask, left, bottom, right, GridY(r + 1, cells, place),
                                                place.zoom, place.centre.x);
    default:
        return MeshLayer::AddInflateRowPoint(mesh, mask, left, top, bottom, GridX(k, cells, place), place.zoom,
                                             place.centre.y);
    }
}

// Cells row by row. A full cell is two quads' worth of triangles on each side; a cell on the
// outline becomes the polygon of its inside corners and its rim points, walked A, B, C, D.
void AddCells(K_Mesh3D* mesh, const QV_PixelBuffer& mask, const std::vector<float>& heights, int32_t cells,
              int32_t base, const MaskPlacement& place)
{
    const int32_t side = cells + 1;
    const int32_t back = side * side;
    std::vector<PolygonCorner> polygon;
    for (int32_t r = 0; r < cells; ++r) {
        for (int32_t k = 0; k < cells; ++k) {
            // A, B, C, D: top left, top right, bottom right, bottom left (clockwise, y up).
            const int32_t grid[4] = {r * side + k, r * side + k + 1, (r + 1) * side + k + 1, (r + 1) * side + k};
            bool inside[4];
            int32_t insideCount = 0;
            for (int32_t c = 0; c < 4; ++c) {
                inside[c] = heights[static_cast<size_t>(grid[c])] > kInsideAbove;
                insideCount += inside[c] ? 1 : 0;
            }
            const int32_t a = base + grid[0], b = base + grid[1], c = base + grid[2], d = base + grid[3];
            if (insideCount == 4) {
                mesh->AddFace(a, c, b);
                mesh->AddFace(a, d, c);
                mesh->AddFace(b + back, c + back, a + back);
                mesh->AddFace(c + back, d + back, a + back);
            }
            if (insideCount == 0 || insideCount == 4)
                continue;
            polygon.clear();
            for (int32_t corner = 0; corner < 4; ++corner) {
                if (inside[corner])
                    polygon.push_back({base + grid[corner], base + grid[corner] + back});
                if (inside[corner] != inside[(corner + 1) % 4]) {
                    const int32_t rim = AddRimPoint(mesh, mask, cells, r, k, corner, place);
                    polygon.push_back({rim, rim});
                }
            }
            AddCellFaces(mesh, polygon);
        }
    }
}

// Texture points over the box of everything the shape added; faces name them by point index.
void AddTexturePoints(K_Mesh3D* mesh, K_Shape* shape, int32_t base, int32_t firstFace)
{
    QV_BoundingBox added;
    for (int32_t i = base; i < mesh->CountPoints(); ++i)
        added.Include(mesh->Point(i));
    const float width = added.fMax.x - added.fMin.x;
    const float height = added.fMax.y - added.fMin.y;
    const float u = width > 0.0f ? width : 1.0f;
    const float v = height > 0.0f ? height : 1.0f;
    for (int32_t i = base; i < mesh->CountPoints(); ++i) {
        const QV_Vector3 p = mesh->Point(i);
        mesh->AddTexturePoint(MeshLayer::MapEffectTexture(shape, QV_Vector2((p.x - added.fMin.x) / u,
                                                                            (added.fMax.y - p.y) / v)));
    }
    for (int32_t f = firstFace; f < mesh->CountFaces(); ++f) {
        K_Face3D* face = mesh->Face(f);
        for (int32_t corner = 0; corner < face->Corners(); ++corner)
            face->SetTextureIndex(corner, face->PointIndex(corner));
    }
}

} // namespace

void MeshLayer::BlurInflateMask(const QV_PixelBuffer& mask, int32_t radius)
{
    for (int32_t pass = 0; pass < kMostBlurPasses; ++pass) {
        BoxBlurImageAlpha(mask, radius);
        if (pass == kMostBlurPasses - 1)
            break;
        radius /= 2;
        if (radius < 2)
            break;
        // The blur spread alpha past the outline; only the inside keeps it for the next pass.
        for (int32_t y = 0; y < mask.height; ++y) {
            uint8_t* pixel = mask.Row(y);
            for (int32_t x = 0; x < mask.width; ++x, pixel += 4) {
                if (pixel[2] == 0)
                    pixel[3] = 0;
            }
        }
    }
}

int32_t MeshLayer::AddInflateColumnPoint(K_Mesh3D* mesh, const QV_PixelBuffer& mask, int32_t startColumn, int32_t row,
                                         int32_t endColumn, float y, float zoom, float centerX)
{
    const uint8_t start = mask.PixelAt(startColumn, row)[2];
    int32_t column = startColumn;
    while (column < endColumn && mask.PixelAt(column, row)[2] == start)
        ++column;
    const float x = 2.0f * (static_cast<float>(column) - 0.5f) / static_cast<float>(mask.width) - 1.0f;
    return mesh->AddUniquePoint(QV_Vector3(x / zoom + centerX, y, 0.0f));
}

int32_t MeshLayer::AddInflateRowPoint(K_Mesh3D* mesh, const QV_PixelBuffer& mask, int32_t column, int32_t startRow,
                                      int32_t endRow, float x, float zoom, float centerY)
{
    const uint8_t start = mask.PixelAt(column, startRow)[2];
    int32_t row = startRow;
    while (row < endRow && mask.PixelAt(column, row)[2] == start)
        ++row;
    const float y = 1.0f - 2.0f * (static_cast<float>(row) - 0.5f) / static_cast<float>(mask.height);
    return mesh->AddUniquePoint(QV_Vector3(x, y / zoom + centerY, 0.0f));
}

// The caller's image serves as the mask when it can hold one; its pixels there are overwritten.
void MeshLayer::InflateShapes(const QV_PixelBuffer* image, bool force)
{
    const int32_t side = force ? kMaskSideFine : kMaskSideCoarse;
    QV_BaseImage ownMask;
    QV_PixelBuffer mask;
    if (image && image->pixels && image->depth == 32 && image->width >= side && image->height >= side) {
        if (PixelBufferRect(0, 0, side - 1, side - 1, false, *image, mask) != 0)
            return;
    } else if (ownMask.Allocate(side, side, 32) != 0 || ownMask.GetPixelBuffer(mask) != 0) {
        return;
    }
    QV_Graphics graphics;
    if (graphics.SetTarget(&mask) != 0)
        return;
    graphics.fViewMode = VIEW_FRAME;
    graphics.BeginDraw();
    graphics.SetColor(255, 255, 255, 255);
    f3DProxy->f3DOptions.fCreaseEdges = false;
    for (int32_t s = fMesh.GetNumShapes() - 1; s >= 0; --s) {
        K_Shape* shape = fMesh.GetShape(s);
        if (shape->fHasFill)
            InflateShape(shape, s, graphics, mask, force);
    }
    graphics.EndDraw();
    fBuildMesh->RebuildEdgeList();
}

void MeshLayer::InflateShape(K_Shape* shape, int32_t index, QV_Graphics& graphics, const QV_PixelBuffer& mask,
                             bool force)
{
    std::vector<QV_Vector2> beziers;
    MaskPlacement place;
    if (!VisibleEdges(fMesh, shape, beziers, place))
        return;
    ShapeMaterial(shape, index, false);
    fBuildMaterial = fBuildMesh->CurMaterial();
    DrawMask(graphics, mask, beziers, place);

    const int32_t cells = force ? kGridFine : kGridCoarse;
    std::vector<float> heights = GridHeights(mask, cells, shape->f3DThickness.Value());
    if (force)
        Soften(heights, cells);
    K_Mesh3D* mesh = fBuildMesh;
    const int32_t base = mesh->CountPoints();
    const int32_t firstFace = mesh->CountFaces();
    AddGridPoints(mesh, heights, cells, place);
    mesh->SetCurMaterial(fBuildMaterial);
    AddCells(mesh, mask, heights, cells, base, place);
    AddTexturePoints(mesh, shape, base, firstFace);
}
