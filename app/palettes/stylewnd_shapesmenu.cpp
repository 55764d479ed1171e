// StyleWnd: the Shapes menu of the advanced layout: choosing a named shape of the vector layer
// or a material of the 3D layer selects it alone and shows it.
#include "app/palettes/stylewnd.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/mesh3d/k_material3d.h"
#include "lib_kavo/mesh3d/k_mesh3d.h"

void StyleWnd::ChooseFromShapesMenu(int32_t what)
{
    // The items after "<None>" are found by their text, which only the advanced layout lists.
    if (what != MSG_SHAPES_NONE && !(fShapesPopup && fShapesPopup->Menu()))
        return;
    if (MeshLayer* layer = CurrentVectorLayer())
        ShowNamedShape(*layer, what);
    else if (Mesh3DLayer* solid = Current3DLayer())
        ShowNamedMaterial(*solid, what);
    else
        return;
    Redraw();
    Notify();
}

void StyleWnd::ShowNamedShape(MeshLayer& layer, int32_t what)
{
    K_Mesh& mesh = layer.Mesh();
    for (int32_t i = 0; i < mesh.GetNumShapes(); ++i)
        mesh.GetShape(i)->fSelected = false;
    K_Shape* chosen = nullptr;
    if (what != MSG_SHAPES_NONE) {
        const QV_String label = fShapesPopup->Menu()->ItemLabel(what);
        for (int32_t i = 0; i < mesh.GetNumShapes() && !chosen; ++i) {
            K_Shape* shape = mesh.GetShape(i);
            if (shape->fName == label)
                chosen = shape;
        }
    }
    if (chosen)
        chosen->fSelected = true;
    Refresh(chosen);
}

void StyleWnd::ShowNamedMaterial(Mesh3DLayer& layer, int32_t what)
{
    K_Mesh3D& mesh = layer.fMesh;
    for (int32_t i = 0; i < mesh.CountMaterials(); ++i)
        mesh.Material(i)->selected = false;
    K_Material3D* chosen = nullptr;
    if (what == MSG_SHAPES_NONE) {
        chosen = mesh.CountMaterials() > 0 ? mesh.Material(0) : nullptr;
    } else {
        // "Default" stands for a material without a name and finds none: the first is shown.
        const QV_String label = fShapesPopup->Menu()->ItemLabel(what);
        for (int32_t i = 0; i < mesh.CountMaterials() && !chosen; ++i) {
            if (mesh.Material(i)->name == label)
                chosen = mesh.Material(i);
        }
    }
    if (chosen)
        chosen->selected = true;
    UpdateControls();
}
