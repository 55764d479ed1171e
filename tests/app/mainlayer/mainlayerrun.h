// Runs of the application for the main layer's tests: the built-in fonts are made first (the
// framework's start, which makes them in the program, does not run in tests), and documents
// are built here and handed to the layer.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/mainlayer/mainlayer.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_menubar.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/app/mainwindow/mainwindowrun.h"

// Rectangles in the failures of these tests read as their four edges.
inline void PrintTo(const QV_Rect& rect, std::ostream* out)
{
    *out << "(" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << ")";
}

namespace test {

class MainLayerRun : public MainWindowRun {
protected:
    void SetUp() override
    {
        MainWindowRun::SetUp();
        ASSERT_TRUE(CreateBuiltinFonts());
    }
    void TearDown() override
    {
        MainWindowRun::TearDown();
        DeleteFonts();
    }

    // A second run's settings with the four palettes floating, so that nothing is docked in the
    // layer and its strips keep the places they were built in.
    void WriteSettingsWithFloatingPalettes(const std::vector<std::pair<std::string, std::string>>& pairs = {}) const
    {
        std::vector<std::pair<std::string, std::string>> all = {
            { "KavoVersion", "4021" },         { "BeginnerMode", "TRUE" },        { "ToolWnd_Docked", "FALSE" },
            { "LayerWnd_Docked", "FALSE" },    { "TimelineWnd_Docked", "FALSE" }, { "StyleWnd_Docked", "FALSE" },
        };
        all.insert(all.end(), pairs.begin(), pairs.end());
        WriteSettings(all);
    }

    std::string LibraryFolder() const { return fRoot + "/docs/Halvarn/Velmo Studio Dovra/8/Library"; }
};

// The menu of the bar (or a submenu) holding the first item with the code, and its index.
inline QV_Menu* MenuHolding(QV_Menu* menu, int32_t code, int32_t& index)
{
    for (int32_t i = 0; menu && i < menu->CountItems(); ++i) {
        if (menu->CodeAt(i) == code) {
            index = i;
            return menu;
        }
        if (QV_Menu* found = MenuHolding(menu->SubmenuAt(i), code, index))
            return found;
    }
    return nullptr;
}

inline QV_Menu* MenuHolding(QV_MenuBar* bar, int32_t code, int32_t& index)
{
    for (int32_t m = 0; m < bar->CountMenus(); ++m) {
        if (QV_Menu* found = MenuHolding(bar->MenuAt(m), code, index))
            return found;
    }
    return nullptr;
}

// -1 when the bar has no item with the code.
inline int32_t Enabled(MainLayer& layer, int32_t code)
{
    int32_t index = -1;
    QV_Menu* menu = MenuHolding(layer.fMenuBar, code, index);
    return menu ? menu->IsEnabledAt(index) : -1;
}

inline int32_t Checked(MainLayer& layer, int32_t code)
{
    int32_t index = -1;
    QV_Menu* menu = MenuHolding(layer.fMenuBar, code, index);
    return menu ? menu->IsCheckedAt(index) : -1;
}

// A vector layer made current with a curve through its points, the first `selected` of them
// selected.
inline MeshLayer* VectorLayerWithPoints(KavoDoc& doc, int32_t points, int32_t selected)
{
    auto* layer = new MeshLayer;
    doc.AddLayer(layer);
    doc.SetSelLayer(layer);
    K_Mesh& mesh = layer->Mesh();
    K_Curve* curve = points > 0 ? mesh.AddCurve() : nullptr;
    for (int32_t i = 0; i < points; ++i) {
        K_Point* point = mesh.NewPoint(QV_Vector2(0.1f * static_cast<float>(i), 0.0f), 0);
        curve->AddPoint(point, curve->GetNumPoints(), 0);
        point->fSelected = i < selected;
    }
    return layer;
}

// A bone layer (or switch layer) made current with bones, the first `selected` selected.
inline BoneLayer* BoneLayerWithBones(KavoDoc& doc, BoneLayer* layer, int32_t bones, int32_t selected)
{
    doc.AddLayer(layer);
    doc.SetSelLayer(layer);
    for (int32_t i = 0; i < bones; ++i)
        layer->Skeleton()->AddBone(0)->fSelected = i < selected;
    return layer;
}

} // namespace test
