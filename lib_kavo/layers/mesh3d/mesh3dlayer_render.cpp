// Mesh3DLayer: drawing the model through the depth-buffered raster, for the editor and for renders.
//
// Design note. Points go through P = the skeleton's bend (whole-model binding) in model space,
// then through the screen matrix times the layer's full transform into clip space, which the
// raster clips, divides and scans. Faces come first (each maybe split while deep in z), hatch
// strokes after them or after each face, edges last. The C library's generator drives strokes
// and edge overshoot, as older documents expect.
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "framework/core/values/qv_crandom.h"
#include "framework/graphics/filters/imagecomposite.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/raster/qv_raster3d.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/mesh3d/k_edge3d.h"
#include "lib_kavo/mesh3d/k_face3d.h"
#include "lib_kavo/mesh3d/k_material3d.h"
#include "lib_kavo/draw/rendersettings.h"
#include "lib_kavo/draw/xgraphics.h"


namespace {

// View angles in radians: about 60 degrees at zoom 1, held between about 0.25 and 160 degrees.
constexpr float kFieldOfView = 1.0471976f;
constexpr float kNarrowestView = 0.004363323f;
constexpr float kWidestView = 2.792527f;
constexpr int32_t kMostSplitLevels = 5;
constexpr int32_t kQualityOverlay = 2;
constexpr int32_t kQualityFills = 4;
constexpr int32_t kQualityStrokes = 8;
constexpr int32_t kPickMode = 10;

bool QualityOn(int32_t viewFlags, int32_t layerFlags, int32_t bit)
{
    // A feature is drawn only when both the view and the layer have its bit set; either one can
    // switch it off.
    return (viewFlags & bit) != 0 && (layerFlags & bit) != 0;
}

float Random01()
{
    // Each call takes one number from the shared generator, so adding, dropping or reordering
    // calls changes the strokes and edge overshoots that follow.
    return static_cast<float>(QV_Rand()) / static_cast<float>(QV_RAND_MAX);
}

QV_Vector3 Lerp(const QV_Vector3& a, const QV_Vector3& b, float t)
{
    return a + (b - a) * t;
}

// Averages the corners in clip space, before the divide by w. The position, w, texture place and
// shade are all still linear there, so split pieces meet without a shift in perspective.
QV_RasterVertex Midpoint(const QV_RasterVertex& a, const QV_RasterVertex& b)
{
    QV_RasterVertex m = a;
    m.x = (a.x + b.x) * 0.5f;
    m.shade = (a.shade + b.shade) * 0.5f;
    m.u = (a.u + b.u) * 0.5f;
    m.v = (a.v + b.v) * 0.5f;
    m.z = (a.z + b.z) * 0.5f;
    m.y = (a.y + b.y) * 0.5f;
    m.w = (a.w + b.w) * 0.5f;
    return m;
}

} // namespace

// Everything one drawing of the model needs; built by Draw or RenderItem.
struct Mesh3DLayer::Pass {
    KavoDoc* doc = nullptr;
    XGraphics* graphics = nullptr;
    QV_Raster3D* raster = nullptr;
    bool rendering = false;
    bool picking = false;
    bool drawFaces = true;
    bool drawEdges = true;
    // Hatch strokes right after each face (editor) rather than in a pass of their own.
    bool hatchAfterEachFace = false;
    bool hatching = false;
    // Of every ten faces and edges, how many are drawn.
    int32_t share = 10;
    int32_t factor = 1;
    // Pixels per unit of a material's edge width.
    float widthScale = 1.0f;
    // Polygons whose z range reaches this are split.
    float splitDepth = 0.1f;
    // Model space (after bending) to clip space.
    QV_Matrix projection;
    // Model space to the layer's full transform, for the corners' normals.
    QV_Matrix full;
    // Null means the model is not bent; the two layer matrices are then not used by BendPoint.
    K_Skeleton* skeleton = nullptr;
    QV_Matrix layerMatrix;
    QV_Matrix inverseLayer;
    QV_Vector3 light;
    float overshoot = 0.0f;
    bool clockwise = false;
    // Per face: the shade of each corner, kept for the strokes of the second pass.
    std::vector<float> shades;
};

namespace {

// The camera's tilt is the x of its pan-tilt channel, the pan its y.
QV_Vector3 CameraLight(KavoDoc* doc)
{
    if (!doc)
        return Mesh3DLayer::LightDirection(0.0f, 0.0f);
    const QV_Vector2 panTilt = doc->fCameraPanTilt.GetValue(doc->fCurFrame);
    return Mesh3DLayer::LightDirection(panTilt.y, panTilt.x);
}

} // namespace

// The raster's facing test agrees with the view normal's sign; clockwise models flip both.
bool Mesh3DLayer::RasterFlip(const Pass& pass)
{
    return pass.clockwise;
}

QV_Vector3 Mesh3DLayer::BendPoint(K_Skeleton* skeleton, const QV_Matrix& layerMatrix, const QV_Matrix& inverseLayer,
                                   const QV_Vector3& point)
{
    if (!skeleton)
        return point;
    // The flexible binding works where the layer places its points, so the point is carried there,
    // bent in x and y with its z kept, and carried back. The full transform can then be applied as
    // for an unbent point.
    QV_Vector3 placed = point;
    layerMatrix.TransformHomo(placed);
    QV_Vector2 bent;
    skeleton->FlexiTransform(bent, placed.x, placed.y);
    placed.x = bent.x;
    placed.y = bent.y;
    inverseLayer.TransformHomo(placed);
    return placed;
}

QV_Vector3 Mesh3DLayer::Posed(const Pass& pass, const QV_Vector3& point) const
{
    return BendPoint(pass.skeleton, pass.layerMatrix, pass.inverseLayer, point);
}

namespace {

// The clip-space corner of a posed point.
QV_RasterVertex Projected(const QV_Matrix& projection, const QV_Vector3& point)
{
    // No divide by w here: the raster clips first, and for that it needs the undivided values. The
    // shade of 1 suits lines, while DrawFace fills in its own corners.
    QV_Vector4 clip = {point.x, point.y, point.z, 1.0f};
    projection.TransformVector4(clip);
    QV_RasterVertex vertex = {};
    vertex.x = clip.x;
    vertex.y = clip.y;
    vertex.z = clip.z;
    vertex.w = clip.w;
    vertex.shade = 1.0f;
    return vertex;
}

// Draws the polygon, splitting it while its z range is deep, up to five levels.
void DrawSplit(QV_Raster3D& raster, const QV_RasterPolygon& polygon, float splitDepth, int32_t level)
{
    float low = polygon.vertices[0].z, high = low;
    for (int32_t i = 1; i < polygon.count; ++i) {
        low = std::min(low, polygon.vertices[i].z);
        high = std::max(high, polygon.vertices[i].z);
    }
    // Splitting a triangle halves its z range. A range of 1.0 with a limit of 0.3 goes to 0.5 and
    // then 0.25, which makes 16 pieces; the level limit caps it at 1024. The negated test also
    // sends a NaN range straight to drawing instead of splitting it.
    if (!(high - low >= splitDepth) || level >= kMostSplitLevels || polygon.count < 3) {
        // DrawPolygon takes a polygon it may change, while this one is const and belongs to the
        // caller.
        QV_RasterPolygon copy = polygon;
        raster.DrawPolygon(copy);
        return;
    }
    const QV_RasterVertex* v = polygon.vertices;
    QV_RasterPolygon piece;
    piece.mode = polygon.mode;
    if (polygon.count == 3) {
        const QV_RasterVertex ab = Midpoint(v[0], v[1]), bc = Midpoint(v[1], v[2]), ca = Midpoint(v[2], v[0]);
        // Three corner pieces and the middle one, each listed in the winding of the whole
        // triangle, so the facing test treats them alike.
        const QV_RasterVertex pieces[4][3] = {{v[0], ab, ca}, {ab, v[1], bc}, {ca, bc, v[2]}, {ab, bc, ca}};
        piece.count = 3;
        for (const auto& corners : pieces) {
            std::copy(corners, corners + 3, piece.vertices);
            DrawSplit(raster, piece, splitDepth, level + 1);
        }
        return;
    }
    QV_RasterVertex centre = Midpoint(Midpoint(v[0], v[1]), Midpoint(v[2], v[3]));
    QV_RasterVertex mids[4];
    for (int32_t i = 0; i < 4; ++i)
        mids[i] = Midpoint(v[i], v[(i + 1) % 4]);
    piece.count = 4;
    for (int32_t i = 0; i < 4; ++i) {
        // Each quarter runs from a corner over the next side's middle and the centre to the
        // previous side's middle, which keeps the winding. For corner 0 these are mids[0], the
        // centre and mids[3].
        piece.vertices[0] = v[i];
        piece.vertices[1] = mids[i];
        piece.vertices[2] = centre;
        piece.vertices[3] = mids[(i + 3) % 4];
        DrawSplit(raster, piece, splitDepth, level + 1);
    }
}

void DrawLine(QV_Raster3D& raster, const QV_RasterVertex& from, const QV_RasterVertex& to)
{
    QV_RasterPolygon line;
    line.mode = RASTER_FLAT;
    line.count = 2;
    line.vertices[0] = from;
    line.vertices[1] = to;
    raster.DrawPolygon(line);
}

// Whether every corner names a point that exists; scripts can set any index.
bool FaceUsable(const K_Face3D& face, int32_t pointCount)
{
    // PreparePoints, DrawFace and DrawEdges share this test, so a face that is skipped here is
    // neither given normals nor drawn, nor does it count as an edge's neighbour.
    const int32_t corners = face.Corners();
    if (corners < 3)
        return false;
    for (int32_t k = 0; k < corners; ++k) {
        const int32_t p = face.PointIndex(k);
        if (p < 0 || p >= pointCount)
            return false;
    }
    return true;
}

} // namespace

void Mesh3DLayer::PreparePoints(Pass& pass)
{
    // Fills fRenderPoints and the faces' two normals, which DrawFaces and DrawEdges read
    // afterwards. It has to run again for each drawing, as the pose and camera may have changed.
    const int32_t count = fMesh.CountPoints();
    // The vector may be longer than the mesh after a larger one was drawn, so loops go by the
    // mesh's count and not by the vector's size.
    if (static_cast<int32_t>(fRenderPoints.size()) < count)
        fRenderPoints.resize(static_cast<size_t>(count));
    QV_Vector3 low, high;
    for (int32_t i = 0; i < count; ++i) {
        const QV_Vector3 p = fMesh.Point(i);
        Mesh3DRenderPoint& out = fRenderPoints[static_cast<size_t>(i)];
        out.posed = Posed(pass, p);
        const QV_RasterVertex v = Projected(pass.projection, out.posed);
        out.x = v.x;
        out.y = v.y;
        out.z = v.z;
        out.w = v.w;
        if (i == 0) {
            low = high = p;
        } else {
            low = QV_Vector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
            high = QV_Vector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        }
    }
    const QV_Vector3 size = high - low;
    // The overshoot is a share of the model's longest side, measured on the unbent points: an
    // extension of 0.1 on a model 2 by 1 by 1 gives 0.2.
    pass.overshoot = f3DOptions.fEdgeExtension * std::max(size.x, std::max(size.y, size.z));

    for (int32_t j = 0; j < fMesh.CountFaces(); ++j) {
        K_Face3D* face = static_cast<K_Face3D*>(fMesh.fFaces[j]);
        if (!FaceUsable(*face, count))
            continue;
        const Mesh3DRenderPoint& a = fRenderPoints[static_cast<size_t>(face->p1)];
        const Mesh3DRenderPoint& b = fRenderPoints[static_cast<size_t>(face->p2)];
        const Mesh3DRenderPoint& c = fRenderPoints[static_cast<size_t>(face->p3)];
        // The first three corners set the plane, also for a quad. Counterclockwise corners (0,0),
        // (1,0), (1,1) give a normal along +z; clockwise models are turned round below so that
        // both kinds agree.
        QV_Vector3 normal = (c.posed - b.posed).Cross(a.posed - b.posed).Norm();
        auto divided = [](const Mesh3DRenderPoint& p) {
            // A w next to zero is replaced by a tiny positive one, which keeps the divide from
            // producing infinities.
            const float w = std::fabs(p.w) > 1e-12f ? p.w : 1e-12f;
            return QV_Vector3(p.x / w, p.y / w, p.z / w);
        };
        // The same cross product on the projected corners. Only the sign of its z is used later:
        // positive faces the viewer, negative is turned away.
        QV_Vector3 view = (divided(c) - divided(b)).Cross(divided(a) - divided(b)).Norm();
        if (pass.clockwise) {
            normal = normal * -1.0f;
            view = view * -1.0f;
        }
        face->normal = normal;
        face->viewNormal = view;
    }
}

void Mesh3DLayer::DrawHatching(Pass& pass, const K_Face3D& face, const float* shades)
{
    const int32_t corners = face.Corners();
    QV_Vector3 points[4];
    for (int32_t k = 0; k < corners; ++k)
        points[k] = fRenderPoints[static_cast<size_t>(face.PointIndex(k))].posed;
    const rgb_color& color = f3DOptions.fShadingColor;
    pass.raster->SetColor(color.r, color.g, color.b);
    pass.raster->fLineWidth = 1;
    // Picks a side first and then a place along it. The side is drawn from the generator before
    // the place, and that order is part of the stroke pattern.
    auto pointOnEdge = [&]() {
        const int32_t k = QV_Rand() % corners;
        return Lerp(points[k], points[(k + 1) % corners], Random01());
    };
    for (int32_t k = 0; k < corners; ++k) {
        const int32_t strokes = HatchStrokes(shades[k], f3DOptions.fShadingDensity);
        for (int32_t s = 0; s < strokes; ++s) {
            const QV_Vector3 a = pointOnEdge();
            const QV_Vector3 b = pointOnEdge();
            // Each end moves from its own point towards the other by 0.5 to 1.5 of their distance.
            // With both at 0.5 the ends meet in the middle; with both at 1.5 the stroke is twice
            // the distance and overruns by half of it on either side.
            const float r1 = 0.5f + Random01();
            const float r2 = 0.5f + Random01();
            DrawLine(*pass.raster, Projected(pass.projection, a + (b - a) * r1),
                     Projected(pass.projection, b + (a - b) * r2));
        }
    }
}

void Mesh3DLayer::DrawFace(Pass& pass, int32_t index, bool strokesOnly)
{
    const K_Face3D& face = *static_cast<K_Face3D*>(fMesh.fFaces[index]);
    if (!FaceUsable(face, fMesh.CountPoints()))
        return;
    // A negative or unknown material (the lookup reports the latter) shows material 0's colour,
    // never any maps.
    const K_Material3D* material = face.matID < 0 ? nullptr : fMesh.Material(face.matID);
    // Colour only: when the mesh has no materials at all the face is white.
    const K_Material3D* colourSource = material ? material : (fMesh.CountMaterials() > 0 ? fMesh.Material(0) : nullptr);
    QV_PixelBuffer texture, mask;
    // A texture counts only when its pixels can be had, shown by a result of 0, and the face has
    // texture corners.
    const bool hasTexture = material && material->textureImage.GetPixelBuffer(texture) == 0 && face.t1 >= 0;
    const bool hasMask = material && material->opacityImage.GetPixelBuffer(mask) == 0;
    const rgb_color color = colourSource ? colourSource->color : rgb_color{255, 255, 255, 255};
    // The colour's alpha is a switch here and not a blend: below 128 the face is left out together
    // with its strokes and its pick test, unless an opacity map decides pixel by pixel.
    if (color.a < 128 && !hasMask)
        return;

    const int32_t corners = face.Corners();
    QV_RasterPolygon polygon;
    polygon.mode = static_cast<uint8_t>(FaceFillKind(hasTexture, fMesh.CountNormals() > 0, f3DOptions.fShadingMode));
    polygon.count = corners;
    float shades[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (int32_t k = 0; k < corners; ++k) {
        const int32_t p = face.PointIndex(k);
        const Mesh3DRenderPoint& point = fRenderPoints[static_cast<size_t>(p)];
        QV_RasterVertex& v = polygon.vertices[k];
        v.x = point.x;
        v.y = point.y;
        v.z = point.z;
        v.w = point.w;
        const QV_Vector2 uv = fMesh.TexturePoint(face.TextureIndex(k));
        v.u = uv.x;
        v.v = uv.y;
        if (f3DOptions.fShadingMode != SHADING_NONE) {
            const QV_Vector3 model = fMesh.Point(p);
            // The normal is found by sending the point and a second one 0.001 along the normal
            // through the same bend and transform. Their difference follows the bent surface,
            // which turning the normal alone would not.
            QV_Vector3 from = Posed(pass, model);
            QV_Vector3 to = Posed(pass, model + fMesh.Normal(face.NormalIndex(k)) * 0.001f);
            pass.full.TransformHomo(from);
            pass.full.TransformHomo(to);
            shades[k] = CornerShade((to - from).Norm(), pass.light);
        }
        v.shade = shades[k];
    }
    if (pass.hatching && !pass.hatchAfterEachFace) {
        // Four slots per face whatever its corner count, so face 5 uses slots 20 to 23.
        std::copy(shades, shades + 4, pass.shades.begin() + static_cast<ptrdiff_t>(index) * 4);
    }
    if (strokesOnly) {
        DrawHatching(pass, face, pass.shades.data() + static_cast<ptrdiff_t>(index) * 4);
        return;
    }

    QV_Raster3D& raster = *pass.raster;
    raster.SetColor(color.r, color.g, color.b);
    raster.SetTexture(hasTexture ? &texture : nullptr);
    raster.SetMask(hasMask ? &mask : nullptr);
    // With back faces kept, a face turned away is drawn as if it faced the viewer.
    const bool away = face.viewNormal.z < 0.0f;
    // Without back-face removal a face with a negative view z gets the opposite flip: for a
    // counterclockwise model that is true instead of false.
    raster.fFlipFacing = (away && !f3DOptions.fBackfaceRemoval) ? !RasterFlip(pass) : RasterFlip(pass);
    if (pass.drawFaces)
        DrawSplit(raster, polygon, pass.splitDepth, 0);
    // Put back at once, because lines and later faces use the same raster.
    raster.fFlipFacing = RasterFlip(pass);
    // Tested after each face, so a later face that registers a hit replaces an earlier one.
    if (pass.picking && pass.graphics->IsPickWindowHit())
        fPickedFace = index;
    if (pass.hatching && pass.hatchAfterEachFace)
        DrawHatching(pass, face, shades);
}

void Mesh3DLayer::DrawFaces(Pass& pass, bool strokesOnly)
{
    // Sized in the first pass, before DrawFace stores by face index; the strokes pass goes on
    // using the same vector.
    if (!strokesOnly)
        pass.shades.assign(static_cast<size_t>(fMesh.CountFaces()) * 4, 1.0f);
    for (int32_t i = 0; i < fMesh.CountFaces(); ++i) {
        // Chosen by index, so the same faces stay visible from frame to frame: a share of 3 keeps
        // 0, 1, 2, 10, 11, 12 and so on.
        if (i % 10 < pass.share)
            DrawFace(pass, i, strokesOnly);
    }
    // Hatch strokes and edges follow on this raster and must not pick up the last face's maps.
    pass.raster->SetTexture(nullptr);
    pass.raster->SetMask(nullptr);
}

void Mesh3DLayer::DrawEdges(Pass& pass)
{
    const Mesh3DOptions& o = f3DOptions;
    if (!(o.fSilhouetteEdges || o.fMaterialEdges || o.fCreaseEdges))
        return;
    // The edge list is built on first need; a mesh that already has edges keeps its list.
    if (fMesh.CountEdges() == 0 && fMesh.CountFaces() > 0)
        fMesh.RebuildEdgeList();
    const K_Material3D* first = fMesh.CountMaterials() > 0 ? fMesh.Material(0) : nullptr;
    const int32_t pointCount = fMesh.CountPoints();
    const int32_t faceCount = fMesh.CountFaces();
    // Comparing cosines avoids an arccosine per edge. With a limit of 0.5 radians the cosine is
    // about 0.88, and two faces at a right angle have a dot product of 0, below it, so their edge
    // is a crease.
    const float creaseLimit = std::cos(o.fCreaseAngle);
    auto faceAt = [&](int32_t i) -> const K_Face3D* {
        if (i < 0 || i >= faceCount)
            return nullptr;
        const K_Face3D* face = static_cast<K_Face3D*>(fMesh.fFaces[i]);
        return FaceUsable(*face, pointCount) ? face : nullptr;
    };
    auto materialOf = [&](const K_Face3D* face) { return fMesh.Material(face->matID < 0 ? 0 : face->matID); };

    for (int32_t i = 0; i < fMesh.CountEdges(); ++i) {
        if (i % 10 >= pass.share)
            continue;
        const K_Edge3D& edge = *static_cast<K_Edge3D*>(fMesh.fEdges[i]);
        if (edge.lowPoint < 0 || edge.lowPoint >= pointCount || edge.highPoint < 0 || edge.highPoint >= pointCount)
            continue;
        const K_Face3D* a = faceAt(edge.firstFace);
        const K_Face3D* b = faceAt(edge.secondFace);
        const K_Material3D* chosen = nullptr;
        float width = first ? first->edgeWidth : 1.0f / 243.0f;
        if (!a || !b) {
            const K_Face3D* only = a ? a : b;
            // An edge with a single face is an open border and is drawn as a silhouette. When both
            // face numbers are set but one face is unusable, it is no border and is skipped.
            if (!o.fSilhouetteEdges || !only || (edge.firstFace >= 0 && edge.secondFace >= 0))
                continue;
            chosen = materialOf(only);
        } else {
            const bool awayA = a->viewNormal.z < 0.0f, awayB = b->viewNormal.z < 0.0f;
            if (awayA && awayB && o.fBackfaceRemoval)
                continue;
            const K_Material3D* ma = materialOf(a);
            const K_Material3D* mb = materialOf(b);
            bool draw = false;
            // One of the two materials asking for edges is enough. The line takes the second
            // face's colour and the wider of the two widths.
            if (o.fMaterialEdges && a->matID != b->matID && ((ma && ma->drawEdges) || (mb && mb->drawEdges))) {
                draw = true;
                chosen = mb;
                width = std::max(ma ? ma->edgeWidth : 0.0f, mb ? mb->edgeWidth : 0.0f);
            }
            // One face must look at the viewer and the other away. A face seen exactly edge-on,
            // with z at 0, counts as neither.
            const bool silhouette = (a->viewNormal.z > 0.0f && awayB) || (b->viewNormal.z > 0.0f && awayA);
            // Comes after the material test and overrides it, so an edge that is both gets the
            // first material's colour and width.
            if (o.fSilhouetteEdges && silhouette) {
                draw = true;
                chosen = first;
                width = first ? first->edgeWidth : width;
            }
            // The crease rule is the last resort, used only when neither rule above has claimed
            // the edge.
            if (!draw && o.fCreaseEdges && a->normal.Dot(b->normal) < creaseLimit) {
                draw = true;
                chosen = first;
            }
            if (!draw)
                continue;
            // A proxy for a vector layer takes colour and width from the first face's material,
            // whichever rule chose the edge.
            if (fSourceLayer) {
                chosen = ma;
                width = ma ? ma->edgeWidth : width;
            }
        }
        const rgb_color color = chosen ? chosen->edgeColor : rgb_color{0, 0, 0, 255};
        pass.raster->SetColor(color.r, color.g, color.b);
        // Never thinner than one pixel, and fractions are cut: a width of 0.004 at a scale of 720
        // is 2.88 and draws 2 pixels wide.
        pass.raster->fLineWidth = std::max(1, static_cast<int32_t>(width * pass.widthScale));
        QV_Vector3 from = fRenderPoints[static_cast<size_t>(edge.lowPoint)].posed;
        QV_Vector3 to = fRenderPoints[static_cast<size_t>(edge.highPoint)].posed;
        if (pass.overshoot > 1e-6f) {
            const QV_Vector3 along = to - from;
            const float length = along.Mag();
            // Short edges are held to five times their length: at length 0.1 an overshoot of 2
            // shrinks to 0.5, and each end then grows by 0.125 to 0.5, with its own random number.
            const float reach = std::min(pass.overshoot, 5.0f * length);
            if (length > 1e-12f) {
                const QV_Vector3 unit = along / length;
                const float back = reach * (0.25f + 0.75f * Random01());
                const float ahead = reach * (0.25f + 0.75f * Random01());
                from = from - unit * back;
                to = to + unit * ahead;
            }
        }
        // Projected afresh, since the ends may have moved off the points whose projections
        // PreparePoints stored.
        DrawLine(*pass.raster, Projected(pass.projection, from), Projected(pass.projection, to));
    }
}

// Steps 2 to 12 shared by both drawings; the pass arrives with its context, raster, mode flags
// and supersampling factor set.
K_Skeleton* Mesh3DLayer::BendingSkeleton(KavoDoc* doc, int32_t docFrame) const
{
    // Without a document there is no bone tool to ask about, so frame 0 and below leave the model
    // unbent.
    if (parentBone != -3 || (docFrame <= 0 && !(doc && doc->BoneToolActive())))
        return nullptr;
    KavoLayer* holder = parent;
    // The layer's own parent goes first; the source layer is looked at only for a proxy that has
    // none.
    if (!holder && fSourceLayer) {
        const auto* source = dynamic_cast<const MeshLayer*>(fSourceLayer);
        if (source && source->f3DMode == VECTOR3D_LATHE)
            holder = fSourceLayer->Parent();
    }
    return holder && holder->IsBoneType() ? &static_cast<BoneLayer*>(holder)->fSkeleton : nullptr;
}

void Mesh3DLayer::DrawModel(Pass& pass)
{
    KavoDoc* doc = pass.doc;
    const int32_t docFrame = doc ? doc->fCurFrame : LocalFrame();
    KavoLayer* placed = fSourceLayer ? fSourceLayer : this;
    // A proxy is placed by its source layer, so both matrices are asked of that layer and not of
    // this one.
    placed->GetFullTransform(docFrame, pass.full, doc);
    placed->GetLayerTransform(placed->LocalFrame(), pass.layerMatrix, doc);
    pass.inverseLayer = pass.layerMatrix;
    // A degenerate layer matrix (scale 0) cannot carry points back: leave the model unbent.
    if (pass.inverseLayer.Invert())
        pass.skeleton = BendingSkeleton(doc, docFrame);

    // One flip mirrors the model, which turns its winding round.
    const bool mirrored = fFlipH.GetValue(curFrame) != fFlipV.GetValue(curFrame);
    // Clockwise winding and a mirror cancel each other: either alone turns the facing round, both
    // together leave it as it was.
    pass.clockwise = fMesh.fClockwise != mirrored;

    // Renders ask for 32-bit images, the editor for its target's own depth. This has to come
    // before the faces, which fetch the images' pixels.
    const int32_t depth = pass.rendering ? 32 : pass.raster->Target().depth;
    for (int32_t i = 0; i < fMesh.CountMaterials(); ++i) {
        if (K_Material3D* material = fMesh.Material(i))
            material->UpdateImages(curFrame, depth);
    }

    QV_Matrix screen;
    pass.graphics->GetScreenMatrix(screen, false);
    // Arrives as the identity or as the margin scale from RenderItem. The multiplications put the
    // layer's transform nearest the point, then the screen matrix, then that scale.
    QV_Matrix projection = pass.projection;
    projection.Multiply(screen);
    projection.Multiply(pass.full);
    pass.projection = projection;

    QV_Raster3D& raster = *pass.raster;
    raster.fProjection.Identity();
    if (doc && doc->fAllow3D) {
        float view = kFieldOfView;
        if (!doc->IsOutsideViewEnabled()) {
            const float zoom = doc->fCameraZoom.GetValue(docFrame);
            // Zoom divides the angle: zoom 2 gives about 30 degrees. A zoom of zero or less takes
            // the widest view instead of dividing by it.
            view = std::clamp(zoom > 0.0f ? kFieldOfView / zoom : kWidestView, kNarrowestView, kWidestView);
        }
        raster.fProjection.Perspective(view, 0.1f, 10000.0f, 1.0f);
    }
    raster.fInverseProjection = raster.fProjection;
    raster.fInverseProjection.Invert();
    raster.fWrapTexture = true;
    raster.fCullBackFaces = f3DOptions.fBackfaceRemoval;
    raster.fFlipFacing = RasterFlip(pass);

    const int32_t docHeight = doc && doc->Height() > 0 ? doc->Height() : pass.graphics->Height();
    // Edge widths are fractions of the document's height. The supersampling factor widens lines in
    // the large picture, so that they come out at the intended width once it is reduced.
    pass.widthScale = static_cast<float>(docHeight) * EffectScale(doc, pass.graphics) * static_cast<float>(pass.factor);

    PreparePoints(pass);
    // The strokes pass starts only after the last face, so that strokes are tested against the
    // complete depth of the model.
    DrawFaces(pass, false);
    if (pass.hatching && !pass.hatchAfterEachFace)
        DrawFaces(pass, true);
    if (pass.drawEdges)
        DrawEdges(pass);
}

void Mesh3DLayer::Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
                       KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings)
{
    (void)scratch;
    (void)editState;
    // Onion-skin frames (8, 9) never show the model, whichever layer is current.
    (void)currentLayer;
    (void)settings;
    // Cleared before the early returns, so a drawing that is skipped does not leave an old face
    // behind.
    fPickedFace = -1;
    const int32_t mode = drawMode ? drawMode[0] : 0;
    if (!graphics || !graphics->HasTarget() || mode == 5 || mode == 8 || mode == 9)
        return;
    if (doc)
        SyncCurFrame(doc);
    const int32_t viewFlags = graphics->fDrawing.QualityFlags();
    if (mode == 2) {
        graphics->Push();
        QV_Matrix full;
        GetFullTransform(doc ? doc->fCurFrame : LocalFrame(), full, doc);
        graphics->ApplyMatrix(full);
        if (QualityOn(viewFlags, qualityFlags, kQualityOverlay)) {
            graphics->SetColor(KavoGlobals::ElemCol);
            for (int32_t i = 0; i < fMesh.CountPoints(); ++i) {
                const QV_Vector3 p = fMesh.Point(i);
                graphics->DrawSquareMarker(p.x, p.y, p.z);
            }
        }
        if (IsSelectedForEditing(viewFlags)) {
            graphics->SetColor(KavoGlobals::InacCol);
            DrawOriginMarker(graphics, origin.x, origin.y);
        }
        graphics->Pop();
        return;
    }
    Pass pass;
    pass.doc = doc;
    pass.graphics = graphics;
    pass.raster = graphics->Attach3DRaster();
    if (!pass.raster)
        return;
    if (f3DOptions.fResetZ)
        pass.raster->ClearDepth();
    // Runs before the shading and edge options are read, so that what the script changes in them
    // shows in this same drawing.
    RunLayerScript();
    graphics->SetFillMode(EditorMaskMode(true, viewFlags));
    pass.picking = mode == kPickMode;
    pass.drawFaces = QualityOn(viewFlags, qualityFlags, kQualityFills);
    pass.drawEdges = QualityOn(viewFlags, qualityFlags, kQualityStrokes);
    const bool fast = graphics->fDrawing.fFastDrawing;
    if (fast)
        pass.share = FastDrawShare(fMesh.CountFaces(), fMaxDrawFaces);
    // Fast drawing and picking go without strokes: they are many lines per face, and they overrun
    // the face's outline.
    pass.hatching = f3DOptions.fShadingMode == SHADING_HATCHED && !fast && !pass.picking && pass.drawFaces;
    pass.hatchAfterEachFace = true;
    // Three times as coarse as the 0.1 of RenderItem, which means fewer pieces per face while
    // editing.
    pass.splitDepth = 0.3f;
    pass.light = CameraLight(doc);
    graphics->Push();
    DrawModel(pass);
    graphics->Pop();
}

namespace {

// Each pixel of the target-sized corner becomes the mean of its factor x factor block, in place.
// Alpha is the plain mean (the sum shifted right); colours are weighed by alpha, so the block's
// transparent pixels do not darken the edge before it is blended by that same alpha.
void ReduceInPlace(const QV_PixelBuffer& large, int32_t factor, int32_t width, int32_t height)
{
    // A block holds 16 pixels at factor 4 and 4 at factor 2, so the shift divides by the block's
    // size.
    const int32_t shift = factor == 4 ? 4 : 2;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = large.Row(y);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t weighted[3] = {0, 0, 0};
            uint32_t alpha = 0;
            for (int32_t dy = 0; dy < factor; ++dy) {
                // Working in place is possible because a block begins at or after the pixel it is
                // written to, and is read in full before that write. Output 3 of row 0 at factor 2
                // reads columns 6 and 7.
                const uint8_t* in = large.PixelAt(x * factor, y * factor + dy);
                for (int32_t dx = 0; dx < factor; ++dx, in += 4) {
                    for (int32_t c = 0; c < 3; ++c)
                        weighted[c] += static_cast<uint32_t>(in[c]) * in[3];
                    alpha += in[3];
                }
            }
            // With one opaque pixel of value 255 and three clear ones at factor 2, the sum 65025
            // over 255 keeps the colour at 255, while alpha becomes 255 shifted by 2, which is 63.
            for (int32_t c = 0; c < 3; ++c)
                out[x * 4 + c] = static_cast<uint8_t>(alpha ? weighted[c] / alpha : 0);
            out[x * 4 + 3] = static_cast<uint8_t>(alpha >> shift);
        }
    }
}

// The factor the spare image could be made for: 4 or 2, halved while allocation fails.
int32_t AllocateSpare(QV_BaseImage& spare, const QV_PixelBuffer& target, int32_t factor)
{
    for (; factor > 1; factor /= 2) {
        const int64_t width = static_cast<int64_t>(target.width) * factor;
        const int64_t height = static_cast<int64_t>(target.height) * factor;
        // A target 10000 wide fails at factor 4, as 40000 passes the limit, and succeeds at 2 with
        // 20000. When nothing fits, the result of 1 means drawing straight into the target.
        if (width <= 32767 && height <= 32767 && spare.Allocate(static_cast<int>(width), static_cast<int>(height), 32) == 0)
            return factor;
    }
    return 1;
}

} // namespace

void Mesh3DLayer::RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels,
                             const QV_PixelBuffer& scratch, int32_t item, RenderSettings* settings)
{
    (void)scratch;
    (void)item;
    if (!graphics || !pixels.pixels)
        return;
    // Has to come before DrawModel, which reads the flips and the materials' images at curFrame.
    if (doc)
        SyncCurFrame(doc);
    Pass pass;
    pass.doc = doc;
    pass.graphics = graphics;
    pass.rendering = true;
    pass.light = CameraLight(doc);

    QV_PixelBuffer drawn = pixels;
    QV_BaseImage* spare = settings ? settings->fSpareImage : nullptr;
    if (settings && settings->fAntialias && pixels.depth == 32 && spare) {
        pass.factor = AllocateSpare(*spare, pixels, settings->fExtraSmoothImages ? 4 : 2);
        if (pass.factor > 1) {
            spare->GetPixelBuffer(drawn);
            // Cleared to transparent, because the reduction weighs by alpha and the result is then
            // laid over the target; leftovers from an earlier use would show.
            for (int32_t y = 0; y < drawn.height; ++y)
                std::fill(drawn.Row(y), drawn.Row(y) + static_cast<ptrdiff_t>(drawn.width) * 4, uint8_t(0));
        }
    }
    std::unique_ptr<QV_Raster3D> ownRaster;
    QV_Raster3D* raster = nullptr;
    if (settings) {
        // Made on first use and kept in the settings for later calls with the same settings;
        // without settings a raster lives for this call only.
        if (!settings->fRaster3D)
            settings->fRaster3D.reset(new QV_Raster3D());
        raster = settings->fRaster3D.get();
    } else {
        ownRaster.reset(new QV_Raster3D());
        raster = ownRaster.get();
    }
    raster->SetTarget(drawn);
    if (f3DOptions.fResetZ)
        raster->ClearDepth();
    pass.raster = raster;

    const int32_t margin = settings ? settings->fMargin : 0;
    if (margin != 0 && graphics->Width() == drawn.width && graphics->Height() == drawn.height && drawn.height > 0) {
        // Shrinks the picture by the margin on both sides: a height of 1000 with a margin of 50
        // gives 900 / 1000, or 0.9, for x and y alike.
        const float k = static_cast<float>(drawn.height - 2 * margin) / static_cast<float>(drawn.height);
        pass.projection.Scale(k, k, 1.0f);
    }
    pass.hatching = f3DOptions.fShadingMode == SHADING_HATCHED;
    pass.hatchAfterEachFace = false;
    pass.splitDepth = 0.1f;
    graphics->Push();
    DrawModel(pass);
    graphics->Pop();

    if (pass.factor > 1) {
        ReduceInPlace(drawn, pass.factor, pixels.width, pixels.height);
        // A view of the same memory with the target's size, covering just the corner that
        // ReduceInPlace filled.
        QV_PixelBuffer reduced = drawn;
        reduced.width = pixels.width;
        reduced.height = pixels.height;
        // Onto the buffer rendered into, which need not be the context's target; coverage kept,
        // so a layer image keeps the model's edges.
        CompositeImage(reduced, pixels, 0, 0, true);
    }
}
