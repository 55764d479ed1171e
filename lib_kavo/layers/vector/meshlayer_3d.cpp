// MeshLayer: the 3D model a vector layer in a 3D mode shows through its proxy 3D layer: the
// build, the shapes' materials, and the extruded and lathed models.
//
// Design note. Every build empties the proxy's mesh and makes it again from the points' current
// positions, so nothing carries over between frames. Segments are sampled by curve percent; the
// editing view builds with coarse constants, rendering and the scene export with fine ones.
// Extruded sides append two points, two texture points and one normal per sample, so a
// sample's back point and lower texture point always follow its front ones.
#include "lib_kavo/layers/vector/meshlayer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/styles/k_style.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/mesh3d/k_face3d.h"
#include "lib_kavo/mesh3d/k_material3d.h"
#include "lib_kavo/mesh3d/k_mesh3d.h"
#include "lib_kavo/layers/vector/tessellatorglue.h"
#include "lib_kavo/styles/k_shapestyle.h"
#include "lib_kavo/styles/ss_texture2.h"
#include "platform/tessellator.h"

namespace {

struct Sampling {
    float spacing;
    int32_t fewest;
    int32_t most;
};

constexpr Sampling kExtrudeCoarse = {0.1f, 1, 10};
constexpr Sampling kExtrudeFine = {0.05f, 4, 128};
constexpr Sampling kLatheCoarse = {0.1f, 1, 10};
constexpr Sampling kLatheFine = {0.01f, 4, 128};
constexpr int32_t kLatheStepsCoarse = 16;
constexpr int32_t kLatheStepsFine = 64;
constexpr float kFullTurn = 6.2831855f;
// Below this curvature at both ends a segment is straight.
constexpr float kStraight = 0.001001f;
constexpr float kNormalReach = 0.0001f;
constexpr float kShortestCurve = 1e-6f;
constexpr float kSameSquared = 1e-6f;
constexpr float kSmallestEffectScale = 1e-6f;
constexpr size_t kReadyVertices = 512;

float SquaredDistance(const QV_Vector2& a, const QV_Vector2& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// What one extruded sample added: its front point (the back one follows), its upper texture
// point (the lower one follows) and its side normal.
struct SideSample {
    int32_t point;
    int32_t texture;
    int32_t normal;
};

struct SampleSpot {
    QV_Vector2 location;
    QV_Vector2 normal;
};

void AppendQuad(K_Mesh3D* mesh, const int32_t points[4], const int32_t normals[4], const int32_t textures[4],
                int32_t material)
{
    K_Face3D* face = new K_Face3D;
    face->numP = 4;
    for (int32_t k = 0; k < 4; ++k) {
        face->SetPointIndex(k, points[k]);
        face->SetNormalIndex(k, normals[k]);
        face->SetTextureIndex(k, textures[k]);
    }
    face->matID = material;
    mesh->AppendFace(face);
}

// The quads between neighbouring samples, and the one back to the start for a closed contour.
void MakeSideFaces(K_Mesh3D* mesh, const std::vector<SideSample>& samples, bool closed, int32_t material)
{
    for (size_t k = 0; k + 1 < samples.size(); ++k) {
        const SideSample& a = samples[k];
        const SideSample& b = samples[k + 1];
        const int32_t points[4] = {a.point, a.point + 1, b.point + 1, b.point};
        const int32_t normals[4] = {a.normal, a.normal, b.normal, b.normal};
        const int32_t textures[4] = {a.texture, a.texture + 1, b.texture + 1, b.texture};
        AppendQuad(mesh, points, normals, textures, material);
    }
    if (!closed || samples.empty())
        return;
    const int32_t end = mesh->CountTexturePoints();
    mesh->AddTexturePoint(QV_Vector2(1.0f, 0.0f));
    mesh->AddTexturePoint(QV_Vector2(1.0f, 1.0f));
    const SideSample& a = samples.back();
    const SideSample& b = samples.front();
    const int32_t points[4] = {a.point, a.point + 1, b.point + 1, b.point};
    const int32_t normals[4] = {a.normal, a.normal, b.normal, b.normal};
    const int32_t textures[4] = {a.texture, a.texture + 1, end + 1, end};
    AppendQuad(mesh, points, normals, textures, material);
}

// The style's effect slot: the line effect, or the first or second fill effect.
K_ShapeStyle* EffectOf(const K_Style* style, int32_t slot)
{
    if (!style)
        return nullptr;
    return slot == 0 ? style->fLineEffect : slot == 1 ? style->fFillEffect1 : style->fFillEffect2;
}

// The samples of every run, in order, and where each run's samples end. Without fill the end
// point of an open curve is sampled too. False when a sample is not finite.
bool SampleRuns(const std::vector<MeshOutlineRun>& runs, const Sampling& sampling, bool filled,
                std::vector<SampleSpot>& spots, std::vector<size_t>& runEnds)
{
    for (const MeshOutlineRun& run : runs) {
        const int32_t steps =
            MeshLayer::SegmentSamples(run.curve, run.segment, sampling.spacing, sampling.fewest, sampling.most);
        const bool endOfOpenCurve = !run.curve->fClosed && run.segment == run.curve->GetNumSegments() - 1;
        const int32_t count = steps + (!filled && endOfOpenCurve ? 1 : 0);
        float t0 = 0.0f, t1 = 0.0f;
        run.curve->GetSegmentRange(run.segment, t0, t1);
        for (int32_t k = 0; k < count; ++k) {
            const float step = static_cast<float>(k) * (t1 - t0) / static_cast<float>(steps);
            const float t = run.reversed ? t1 - step : t0 + step;
            SampleSpot spot = {run.curve->GetPercentLocation(t, true), MeshLayer::SideNormal(run.curve, t)};
            if (!std::isfinite(spot.location.x) || !std::isfinite(spot.location.y))
                return false;
            spots.push_back(spot);
        }
        runEnds.push_back(spots.size());
    }
    return true;
}

} // namespace

Mesh3DLayer* MeshLayer::Active3DProxy() const
{
    return f3DMode != VECTOR3D_NONE ? f3DProxy : nullptr;
}

void MeshLayer::Purge3DLayer()
{
    delete f3DProxy;
    f3DProxy = nullptr;
    fBuildMesh = nullptr;
}

void MeshLayer::Build3DMesh(bool force, const QV_PixelBuffer* image)
{
    if (f3DMode == VECTOR3D_NONE || (!force && fRendering))
        return;
    if (!f3DProxy) {
        f3DProxy = new Mesh3DLayer;
        f3DProxy->fSourceLayer = this;
    }
    f3DProxy->f3DOptions = f3DOptions;
    // Lengths cached at an earlier frame would place the samples where the points were.
    for (int32_t i = 0; i < fMesh.GetNumCurves(); ++i)
        fMesh.GetCurve(i)->InvalidateLength();
    fBuildMesh = &f3DProxy->fMesh;
    fBuildMesh->Empty();
    switch (f3DMode) {
    case VECTOR3D_EXTRUDE: ExtrudeShapes(force); break;
    case VECTOR3D_LATHE: LatheShapes(force); break;
    case VECTOR3D_INFLATE: InflateShapes(image, force); break;
    default: break;
    }
    fBuildMesh->RebuildNormals(false);
    fBuildMesh = nullptr;
}

int32_t MeshLayer::SegmentSamples(K_Curve* curve, int32_t segment, float spacing, int32_t fewest, int32_t most)
{
    AnimVal* start = curve->GetCurvature(segment);
    AnimVal* end = curve->GetCurvature(segment + 1);
    if (start && end && start->Value() < kStraight && end->Value() < kStraight)
        return 1;
    float count = curve->SegmentLength(segment) / spacing;
    // A damaged length must not reach the conversion to an integer.
    if (!(count >= 0.0f))
        count = 0.0f;
    return std::clamp(static_cast<int32_t>(std::min(count, 1e6f)), fewest, most);
}

QV_Vector2 MeshLayer::SideNormal(K_Curve* curve, float t)
{
    const QV_Vector2 d = curve->GetPercentLocation(t + kNormalReach, true) - curve->GetPercentLocation(t - kNormalReach, true);
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    if (!(length >= 1e-6f))
        return QV_Vector2(0.0f, 1.0f);
    return QV_Vector2(-d.y / length, d.x / length);
}

// A scale of 0 would divide by zero; the smallest scale keeps the coordinates finite.
QV_Vector2 MeshLayer::MapEffectTexture(K_Shape* shape, const QV_Vector2& uv)
{
    float scale = shape->fEffectScale.Value();
    if (!(std::fabs(scale) >= kSmallestEffectScale))
        scale = scale < 0.0f ? -kSmallestEffectScale : kSmallestEffectScale;
    const float rotation = shape->fEffectRotation.Value();
    const QV_Vector2 offset = shape->fEffectOffset.Value();
    const float x = (uv.x - 0.5f) / scale - offset.x;
    const float y = (uv.y - 0.5f) / scale + offset.y;
    const float c = std::cos(rotation);
    const float s = std::sin(rotation);
    return QV_Vector2(x * c - y * s + 0.5f, x * s + y * c + 0.5f);
}

// Inherited styles replace a value only where they define it; the own style's flags are not
// asked.
K_Material3D* MeshLayer::ShapeMaterial(K_Shape* shape, int32_t shapeIndex, bool second)
{
    QV_String name;
    if (shape->Name().IsEmpty())
        name.SetInt(shapeIndex);
    else
        name = shape->Name();
    K_Material3D* material = fBuildMesh->CreateNewMaterial(name.Buffer());
    const K_Style& own = shape->fMyStyle;
    rgb_color color = own.fFillCol.Value();
    rgb_color edgeColor = own.fLineCol.Value();
    float edgeWidth = own.fLineWidth;
    for (K_Style* inherited : {shape->fInheritedStyle, shape->fInheritedStyle2}) {
        if (!inherited)
            continue;
        if (inherited->fDefineFillCol)
            color = inherited->fFillCol.Value();
        if (inherited->fDefineLineCol)
            edgeColor = inherited->fLineCol.Value();
        if (inherited->fDefineLineWidth)
            edgeWidth = inherited->fLineWidth;
    }
    material->drawEdges = shape->fHasOutline;
    material->edgeWidth = edgeWidth;
    const K_Style* styles[3] = {&own, shape->fInheritedStyle, shape->fInheritedStyle2};
    for (int32_t slot : {0, second ? 2 : 1}) {
        for (const K_Style* style : styles) {
            K_ShapeStyle* effect = EffectOf(style, slot);
            if (effect && effect->StyleType() == SS_TYPE_TEXTURE2)
                material->texturePath = static_cast<SS_Texture2*>(effect)->fPath;
        }
    }
    if (!shape->fHasFill) {
        color = edgeColor;
        edgeColor = rgb_color{0, 0, 0, 255};
    }
    material->color = color;
    material->edgeColor = edgeColor;
    return material;
}

void MeshLayer::ExtrudeShapes(bool force)
{
    Platform::Tessellator tessellator(TessVertexCallback, TessCombineCallback);
    fTriCornerCount = 0;
    fBuildMaterial = -1;
    fBuildMesh->AddNormal(QV_Vector3(0.0f, 0.0f, 1.0f));
    fBuildMesh->AddNormal(QV_Vector3(0.0f, 0.0f, -1.0f));
    for (int32_t s = fMesh.GetNumShapes() - 1; s >= 0; --s)
        ExtrudeShape(fMesh.GetShape(s), s, force, tessellator);
    fBuildMesh->RebuildEdgeList();
}

// The samples are worked out first, so that a shape with a point that is not finite is left out
// before the tessellator sees any of it. Then each sample adds its side points as the contour is
// walked, each contour's sides are closed off at its end, and the tessellator makes the caps.
void MeshLayer::ExtrudeShape(K_Shape* shape, int32_t index, bool force, Platform::Tessellator& tessellator)
{
    const bool filled = shape->fHasFill;
    std::vector<MeshOutlineRun> runs;
    CollectShapeOutline(runs, shape, filled);
    std::vector<size_t> runEnds;
    std::vector<SampleSpot> spots;
    if (runs.empty() || !SampleRuns(runs, force ? kExtrudeFine : kExtrudeCoarse, filled, spots, runEnds))
        return;

    K_Mesh3D* mesh = fBuildMesh;
    int32_t sideMaterial;
    if (filled) {
        ShapeMaterial(shape, index, false);
        fBuildMaterial = mesh->CurMaterial();
        ShapeMaterial(shape, index, true);
        sideMaterial = mesh->CurMaterial();
    } else {
        ShapeMaterial(shape, index, false);
        fBuildMaterial = sideMaterial = mesh->CurMaterial();
    }

    // The tessellator keeps pointers to the vertices until the polygon ends.
    std::vector<double> vertices(3 * std::max(spots.size() + 8, kReadyVertices));
    const float thickness = shape->f3DThickness.Value();
    const int32_t firstPoint = mesh->CountPoints();
    const float uStep = 1.0f / static_cast<float>(spots.size());
    float u = 0.0f;
    if (filled)
        tessellator.BeginPolygon(this);
    std::vector<SideSample> contour;
    size_t contourStart = 0;
    size_t at = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        if (filled && runs[r].startsContour) {
            if (r > 0)
                tessellator.EndContour();
            tessellator.BeginContour();
        }
        for (; at < runEnds[r]; ++at) {
            const QV_Vector2& p = spots[at].location;
            SideSample sample;
            sample.point = mesh->AddPoint(QV_Vector3(p.x, p.y, thickness));
            mesh->AddPoint(QV_Vector3(p.x, p.y, -thickness));
            sample.texture = mesh->CountTexturePoints();
            mesh->AddTexturePoint(QV_Vector2(u, 0.0f));
            mesh->AddTexturePoint(QV_Vector2(u, 1.0f));
            if (filled) {
                double* vertex = &vertices[3 * at];
                vertex[0] = p.x;
                vertex[1] = p.y;
                vertex[2] = thickness;
                tessellator.AddVertex(vertex, vertex);
            }
            sample.normal = mesh->CountNormals();
            mesh->AddNormal(QV_Vector3(spots[at].normal.x, spots[at].normal.y, 0.0f));
            u += uStep;
            contour.push_back(sample);
        }
        const bool lastOfContour = r + 1 == runs.size() || runs[r + 1].startsContour;
        if (!lastOfContour)
            continue;
        const bool closed = filled || SquaredDistance(runs[r].p3, runs[contourStart].p0) < kSameSquared;
        MakeSideFaces(mesh, contour, closed, sideMaterial);
        contour.clear();
        contourStart = r + 1;
    }
    const int32_t firstCap = mesh->CountFaces();
    if (filled) {
        tessellator.EndContour();
        tessellator.EndPolygon();
    }
    // A failed polygon may leave a triangle half collected.
    fTriCornerCount = 0;
    AddCapTexturePoints(shape, firstPoint, firstCap);
}

// Each point the shape added gets a texture point from the box around them; cap corners name
// the one of their point.
void MeshLayer::AddCapTexturePoints(K_Shape* shape, int32_t firstPoint, int32_t firstCap)
{
    K_Mesh3D* mesh = fBuildMesh;
    QV_BoundingBox box;
    for (int32_t i = firstPoint; i < mesh->CountPoints(); ++i)
        box.Include(mesh->Point(i));
    const float cx = (box.fMin.x + box.fMax.x) * 0.5f;
    const float cy = (box.fMin.y + box.fMax.y) * 0.5f;
    float side = std::max(box.fMax.x - box.fMin.x, box.fMax.y - box.fMin.y);
    if (!(side > 0.0f))
        side = 1.0f;
    const int32_t firstTexture = mesh->CountTexturePoints();
    for (int32_t i = firstPoint; i < mesh->CountPoints(); ++i) {
        const QV_Vector3 p = mesh->Point(i);
        mesh->AddTexturePoint(MapEffectTexture(shape, QV_Vector2((p.x - cx) / side + 0.5f, 0.5f - (p.y - cy) / side)));
    }
    for (int32_t f = firstCap; f < mesh->CountFaces(); ++f) {
        K_Face3D* face = mesh->Face(f);
        for (int32_t k = 0; k < face->Corners(); ++k)
            face->SetTextureIndex(k, face->PointIndex(k) - firstPoint + firstTexture);
    }
}

void MeshLayer::LatheShapes(bool force)
{
    fBuildMaterial = -1;
    for (int32_t s = fMesh.GetNumShapes() - 1; s >= 0; --s) {
        K_Shape* shape = fMesh.GetShape(s);
        std::vector<K_Curve*> curves;
        for (int32_t e = shape->GetNumEdges() - 1; e >= 0; --e) {
            const int32_t index = shape->fEdgeCurveIDs[e];
            K_Curve* curve = index >= 0 && index < fMesh.GetNumCurves() ? fMesh.GetCurve(index) : nullptr;
            if (curve && std::find(curves.begin(), curves.end(), curve) == curves.end()
                && curve->CurveLength() >= kShortestCurve)
                curves.push_back(curve);
        }
        if (curves.empty())
            continue;
        ShapeMaterial(shape, s, false);
        fBuildMaterial = fBuildMesh->CurMaterial();
        for (size_t c = curves.size(); c-- > 0;)
            LatheCurve(shape, curves[c], force);
    }
    fBuildMesh->RebuildEdgeList();
}

// Each sample becomes a ring of points about the y axis and a row of texture points one longer,
// so the texture's seam has a column of its own.
void MeshLayer::LatheCurve(K_Shape* shape, K_Curve* curve, bool force)
{
    const Sampling& sampling = force ? kLatheFine : kLatheCoarse;
    const int32_t steps = force ? kLatheStepsFine : kLatheStepsCoarse;
    const float angle = kFullTurn / static_cast<float>(steps);
    const float cosine = std::cos(angle);
    const float sine = std::sin(angle);
    K_Mesh3D* mesh = fBuildMesh;
    const int32_t firstPoint = mesh->CountPoints();
    const int32_t firstNormal = mesh->CountNormals();
    const int32_t firstTexture = mesh->CountTexturePoints();
    int32_t rings = 0;
    const int32_t segments = curve->GetNumSegments();
    for (int32_t segment = 0; segment < segments; ++segment) {
        const int32_t n = SegmentSamples(curve, segment, sampling.spacing, sampling.fewest, sampling.most);
        const bool last = segment == segments - 1;
        float t0 = 0.0f, t1 = 0.0f;
        curve->GetSegmentRange(segment, t0, t1);
        for (int32_t k = 0; k < n + (last ? 1 : 0); ++k) {
            const float t = t0 + static_cast<float>(k) * (t1 - t0) / static_cast<float>(n);
            if (!(last && k == n && curve->fClosed)) {
                const QV_Vector2 location = curve->GetPercentLocation(t, true);
                const QV_Vector2 side = SideNormal(curve, t);
                QV_Vector3 p(location.x, location.y, 0.0f);
                QV_Vector3 q(side.x, side.y, 0.0f);
                if (p.x < 0.0f)
                    q = QV_Vector3(-q.x, -q.y, 0.0f);
                for (int32_t j = 0; j < steps; ++j) {
                    mesh->AddPoint(p);
                    mesh->AddNormal(q);
                    p = QV_Vector3(p.x * cosine + p.z * sine, p.y, p.z * cosine - p.x * sine);
                    q = QV_Vector3(q.x * cosine + q.z * sine, q.y, q.z * cosine - q.x * sine);
                }
                ++rings;
            }
            for (int32_t j = 0; j <= steps; ++j) {
                const float u = static_cast<float>(j) / static_cast<float>(steps);
                mesh->AddTexturePoint(MapEffectTexture(shape, QV_Vector2(u, t)));
            }
        }
    }
    const int32_t bands = curve->fClosed ? rings : rings - 1;
    for (int32_t l = 0; l < bands; ++l) {
        // A closed curve's last band joins the first ring, and the closing row of texture points.
        const int32_t nextRing = l + 1 == rings ? 0 : l + 1;
        for (int32_t j = 0; j < steps; ++j) {
            const int32_t around = (j + 1) % steps;
            const int32_t offsets[4] = {l * steps + j, l * steps + around, nextRing * steps + around,
                                        nextRing * steps + j};
            int32_t points[4], normals[4];
            for (int32_t c = 0; c < 4; ++c) {
                points[c] = firstPoint + offsets[c];
                normals[c] = firstNormal + offsets[c];
            }
            const int32_t row = firstTexture + l * (steps + 1);
            const int32_t nextRow = row + steps + 1;
            const int32_t textures[4] = {row + j, row + j + 1, nextRow + j + 1, nextRow + j};
            AppendQuad(mesh, points, normals, textures, fBuildMaterial);
        }
    }
}
