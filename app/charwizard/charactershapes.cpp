// Shapes from selections, joint circles, segment bands and the head outline.
#include "app/charwizard/charactershapes.h"

#include <cmath>
#include <memory>

#include "app/charwizard/characteroutline.h"
#include "app/charwizard/characterparams.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"

namespace {

// Four points drawn as a circle: the curvature that makes four smooth points round.
constexpr float kCircleCurvature = 0.391379f;

void SetCurvatures(K_Mesh& mesh, int32_t first, int32_t count, float curvature)
{
    for (int32_t i = first; i < first + count; ++i) {
        if (K_Point* point = mesh.GetPoint(i))
            point->SetCurvature(curvature, 0);
    }
}

// A closed outline's selection spread to all its points, made into a skin-coloured shape.
void FinishFilledOutline(const CharacterParams& record, K_Mesh& mesh)
{
    // MakeCharacterShape works on selected segments, so the selection has to cover the whole
    // outline first.
    mesh.SelectConnected();
    MakeCharacterShape(record, true, mesh, nullptr);
}

} // namespace

void MakeCharacterShape(const CharacterParams& record, bool fill, K_Mesh& mesh, const rgb_color* color)
{
    // Marked points lie on open branches: their segments bound no area.
    mesh.MarkLoosePoints(false);
    // Here selected counts the segments to draw and enclosing those that can bound an area. A
    // closed triangle gives 3 and 3, an open line of two segments 2 and 0.
    int32_t selected = 0, enclosing = 0;
    for (int32_t c = 0; c < mesh.GetNumCurves(); ++c) {
        const K_Curve& curve = *mesh.GetCurve(c);
        for (int32_t s = 0; s < curve.GetNumSegments(); ++s) {
            if (!curve.IsSegmentSelected(s))
                continue;
            selected++;
            if (!curve.IsSegmentMarked(s))
                enclosing++;
        }
    }
    // A fill needs at least three enclosing segments, an outline alone just one selected segment.
    // The open line of two segments therefore gets a shape when fill is false and none when it is
    // true.
    if (selected > 0 && (!fill || enclosing > 2)) {
        auto shape = std::make_unique<K_Shape>(0);
        K_Style& style = shape->fMyStyle;
        style.fFillCol.SetValue(0, color ? *color : record.SkinColor);
        style.fLineWidth = record.fLineWidth;
        style.fLineCol.SetValue(0, record.LineColor);
        shape->SetFrame(0);
        shape->fHasFill = fill;
        // Depends on the geometry, not on fill: a closed outline drawn without a fill is still
        // marked as able to take one.
        shape->fFillAllowed = enclosing > 2;
        shape->fHasOutline = true;
        for (int32_t c = 0; c < mesh.GetNumCurves(); ++c) {
            const K_Curve& curve = *mesh.GetCurve(c);
            for (int32_t s = 0; s < curve.GetNumSegments(); ++s) {
                if (curve.IsSegmentSelected(s))
                    shape->AppendEdge(c, s, curve.IsSegmentMarked(s) ? K_Shape::EDGE_LOOSE : 0);
            }
        }
        // Ownership passes to the mesh here; a shape without edges stays with the unique_ptr and
        // is freed.
        if (shape->GetNumEdges() > 0)
            mesh.AddShape(shape.release());
    }
    mesh.MarkLoosePoints(false);
}

void AddJointCircle(const CharacterParams& record, BoneLayer& owner, int32_t bone, MeshLayer& layer, float radius,
                    float fraction)
{
    const K_Bone* joint = owner.Skeleton()->GetBone(bone);
    if (!joint)
        return;
    const QV_Vector2 centre = BonePoint(*joint, fraction * joint->fLength, 0.0f);
    K_Mesh& mesh = layer.Mesh();
    CharacterOutline outline(mesh);
    // The points go round from +y through +x and -y to -x. For centre (0, 0) and radius 0.1 they
    // are (0, 0.1), (0.1, 0), (0, -0.1) and (-0.1, 0).
    outline.Add(QV_Vector2(centre.x, centre.y + radius));
    outline.Add(QV_Vector2(centre.x + radius, centre.y));
    outline.Add(QV_Vector2(centre.x, centre.y - radius));
    outline.Add(QV_Vector2(centre.x - radius, centre.y));
    outline.Close();
    // The 4 has to match the number of points added above, counted from the outline's first.
    SetCurvatures(mesh, outline.FirstPoint(), 4, kCircleCurvature);
    FinishFilledOutline(record, mesh);
}

void AddSegmentQuad(const CharacterParams& record, BoneLayer& owner, int32_t boneA, float fractionA, float widthA,
                    int32_t boneB, float fractionB, float widthB, MeshLayer& layer, float curvature)
{
    const K_Bone* a = owner.Skeleton()->GetBone(boneA);
    const K_Bone* b = owner.Skeleton()->GetBone(boneB);
    if (!a || !b)
        return;
    const QV_Vector2 start = BonePoint(*a, fractionA * a->fLength, 0.0f);
    const QV_Vector2 end = BonePoint(*b, fractionB * b->fLength, 0.0f);
    QV_Vector2 across = end - start;
    // Ends at one place have no direction to be widened across.
    if (across.Mag() < 0.000001f)
        return;
    // A quarter turn makes the direction point sideways, and unit length makes the widths plain
    // distances. From (0, 0) to (0, 2) with widths 0.1 and 0.05, the corners lie at x = -0.1 and
    // 0.1 at the start, and at -0.05 and 0.05 at the end.
    across.Rotate(1.5707964f);
    across.NormMe();
    K_Mesh& mesh = layer.Mesh();
    CharacterOutline outline(mesh);
    // The corners run along one side and back along the other; swapping the last two would make
    // the edges cross.
    outline.Add(start + across * widthA);
    outline.Add(end + across * widthB);
    outline.Add(end - across * widthB);
    outline.Add(start - across * widthA);
    outline.Close();
    SetCurvatures(mesh, outline.FirstPoint(), 4, curvature);
    FinishFilledOutline(record, mesh);
}

// Eight points round the head's middle; each horizontal offset takes the scale of the band of
// the head it lies in, so the head narrows or widens at its top, middle and bottom.
void AddHeadOutline(const CharacterParams& record)
{
    MeshLayer* layer = record.fPartLayers[CHAR_PART_HEAD];
    const K_Bone* head = record.fBones[CHAR_BONE_HEAD];
    if (record.HeadDoc || !layer || !head)
        return;
    const float length = head->fLength;
    const float radius = 0.5f * length;
    const QV_Vector2 centre = BonePoint(*head, 0.5f * length, 0.0f);
    K_Mesh& mesh = layer->Mesh();
    CharacterOutline outline(mesh);
    outline.Add(QV_Vector2(centre.x, centre.y + radius));
    float angle = 0.0f;
    // Eight steps of 45 degrees: the last lands back on the starting point, which is why the
    // outline is closed with CloseOnLast.
    for (int32_t k = 1; k <= 8; ++k) {
        angle += 0.7853982f;
        const float u = std::cos(angle), v = std::sin(angle);
        // The height within the head, from 0 at the bottom to 1 at the top, cut into thirds. Step
        // 1 has u = 0.707 and band 0.854, so it takes the top scale; step 2 has band 0.5, the
        // middle; step 3 has 0.146, the bottom.
        const float band = u * radius / length + 0.5f;
        float scale = record.BottomHeadScale.value;
        if (band > 0.666667f)
            scale = record.TopHeadScale.value;
        else if (band > 0.333333f)
            scale = record.MiddleHeadScale.value;
        // The scale acts on x alone, so the head keeps its height. With radius 0.1 and a top scale
        // of 1.2, step 1 lies 0.0849 to the side of the centre instead of 0.0707.
        outline.Add(QV_Vector2(centre.x - v * radius * scale, centre.y + u * radius));
    }
    outline.CloseOnLast();
    FinishFilledOutline(record, mesh);
}
