// The outline protocol: a pending start, appended points, and a weld that closes the curve.
#include "app/charwizard/characteroutline.h"

#include "framework/core/values/qv_matrix.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"

QV_Vector2 BonePoint(const K_Bone& bone, float x, float y)
{
    QV_Vector2 point(x, y);
    bone.fRestMatrix.Transform(point);
    return point;
}

CharacterOutline::CharacterOutline(K_Mesh& mesh) : fMesh(mesh), fFirst(mesh.GetNumPoints()), fCount(0)
{
    fMesh.SelectNone();
}

void CharacterOutline::Add(const QV_Vector2& position)
{
    if (fCount == 0) {
        fStart = position;
        fMesh.AddLonePoint(position, 0);
    } else {
        fMesh.AppendPoint(position, 0);
        // The mesh leaves a new curve's first point unselected, as drawing tools want it.
        if (fCount == 1 && fFirst < fMesh.GetNumPoints())
            fMesh.GetPoint(fFirst)->fSelected = true;
    }
    fCount++;
}

void CharacterOutline::Close()
{
    Add(fStart);
    CloseOnLast();
}

void CharacterOutline::CloseOnLast()
{
    const int32_t last = fMesh.GetNumPoints() - 1;
    if (fCount > 2 && last > fFirst && fMesh.WeldPoints(last, fFirst, 0))
        fCount--;
}
