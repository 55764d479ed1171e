// The mesh elements and styles as scripts see them: points, curves, shapes, point groups and
// styles of a small drawing that the host builds and hands in (kavoelements_cases.lua).
#include "tests/scripting/kavo/kavoscripttest.h"

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_pointgroup.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/styles/k_brush.h"
#include "lib_kavo/styles/k_shapestyle.h"
#include "lib_kavo/styles/k_style.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/scripting/modules/scriptcases.h"

#include <tolua++.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <string>
#include <vector>

namespace {

struct Host {
    std::unique_ptr<KavoDoc> doc;
    MeshLayer* layer = nullptr;
    MeshLayer* other = nullptr;
    // Styles that no document holds, deleted when a case asks or at the end.
    std::vector<std::unique_ptr<K_Style>> styles;
    K_Brush brush;
};
Host* gHost = nullptr;

void SetGlobal(lua_State* interpreter, const char* name, void* object, const char* typeName)
{
    tolua_pushusertype(interpreter, object, typeName);
    lua_setglobal(interpreter, name);
}

K_Style* StyleArgument(lua_State* interpreter, int index)
{
    tolua_Error error;
    if (!tolua_isusertype(interpreter, index, "K_Style", 0, &error))
        luaL_error(interpreter, "argument %d is no style", index);
    return static_cast<K_Style*>(tolua_tousertype(interpreter, index, nullptr));
}

// Fresh(): a document with two vector layers, Layer and Other. Layer's mesh holds the open
// curve Open through points 0 to 3 at (0, 0), (1, 0), (2, 1), (3, 1), smooth; the closed
// curve Closed through points 4 to 6 at (5, 0), (6, 0), (5.5, 1), peaked; the curve Single
// of point 7 at (8, 0); the curve Empty without points; Loose, point 8 at (9, 9) on no curve;
// the curve Branch from point 9 at (10, 1) to point 7; the filled shape Tri over Closed's
// three segments and the outlined shape Line over Open's; and the group Arm holding 0, 1 and
// 42. Other's mesh holds OtherCurve. No point is selected.
int Fresh(lua_State* interpreter)
{
    gHost->doc = std::make_unique<KavoDoc>();
    gHost->layer = new MeshLayer;
    gHost->doc->AddLayer(gHost->layer);
    gHost->other = new MeshLayer;
    gHost->doc->AddLayer(gHost->other);
    K_Mesh& mesh = gHost->layer->Mesh();
    K_Curve* open = test::MakeCurve(mesh, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}, false);
    K_Curve* closed = test::MakeCurve(mesh, {{5, 0}, {6, 0}, {5.5f, 1}}, true, K_Curve::PEAKED);
    K_Curve* single = test::MakeCurve(mesh, {{8, 0}}, false);
    K_Curve* empty = mesh.AddCurve();
    K_Point* loose = mesh.NewPoint(QV_Vector2(9, 9), 0);
    K_Curve* branch = mesh.AddCurve();
    branch->AddPoint(mesh.NewPoint(QV_Vector2(10, 1), 0), 0, 0);
    branch->AddPoint(mesh.GetPoint(7), 1, 0);
    auto* tri = new K_Shape;
    for (int32_t segment = 0; segment < 3; ++segment)
        tri->AppendEdge(1, segment, 0);
    mesh.AddShape(tri);
    auto* line = new K_Shape;
    for (int32_t segment = 0; segment < 3; ++segment)
        line->AppendEdge(0, segment, 0);
    line->fHasFill = false;
    line->fHasOutline = true;
    mesh.AddShape(line);
    mesh.SelectNone();
    mesh.GetPoint(0)->fSelected = true;
    mesh.GetPoint(1)->fSelected = true;
    mesh.AddGroup("arm");
    mesh.SelectNone();
    K_PointGroup* arm = mesh.GetGroup(0);
    arm->AddPointID(42);
    K_Curve* otherCurve = test::MakeCurve(gHost->other->Mesh(), {{0, 0}, {1, 1}}, false);

    const struct {
        const char* name;
        void* object;
        const char* type;
    } globals[] = {
        {"Layer", gHost->layer, "MeshLayer"}, {"Other", gHost->other, "MeshLayer"}, {"Open", open, "K_Curve"},
        {"Closed", closed, "K_Curve"}, {"Single", single, "K_Curve"}, {"Empty", empty, "K_Curve"},
        {"Loose", loose, "K_Point"}, {"Branch", branch, "K_Curve"}, {"Tri", tri, "K_Shape"}, {"Line", line, "K_Shape"},
        {"Arm", arm, "K_PointGroup"}, {"OtherCurve", otherCurve, "K_Curve"},
    };
    for (const auto& global : globals)
        SetGlobal(interpreter, global.name, global.object, global.type);
    return 0;
}

// P(i): point i of Layer's mesh.
int P(lua_State* interpreter)
{
    K_Point* point = gHost->layer->Mesh().GetPoint(static_cast<int32_t>(luaL_checkinteger(interpreter, 1)));
    tolua_pushusertype(interpreter, point, "K_Point");
    return 1;
}

// NewStyle(name): a style of the host's, kept over Fresh(), bound to the host's brush "Chalk.png".
int NewStyle(lua_State* interpreter)
{
    auto style = std::make_unique<K_Style>();
    style->fName = luaL_checkstring(interpreter, 1);
    style->fBrushName = "Chalk.png";
    style->fBrush = &gHost->brush;
    style->fBrushMaskImage = &gHost->brush.fMaskImage;
    style->fBrushTintImage = &gHost->brush.fTintImage;
    tolua_pushusertype(interpreter, style.get(), "K_Style");
    gHost->styles.push_back(std::move(style));
    return 1;
}

// DeleteStyle(style): deletes a style that NewStyle made.
int DeleteStyle(lua_State* interpreter)
{
    K_Style* style = StyleArgument(interpreter, 1);
    auto& styles = gHost->styles;
    styles.erase(std::remove_if(styles.begin(), styles.end(), [&](const auto& held) { return held.get() == style; }),
                 styles.end());
    return 0;
}

// EffectTypes(style): the type numbers of the two fill slots and the line slot, "-" for an
// empty one: "2 - 4".
int EffectTypes(lua_State* interpreter)
{
    K_Style* style = StyleArgument(interpreter, 1);
    std::string text;
    for (const K_ShapeStyle* effect : {style->fFillEffect1, style->fFillEffect2, style->fLineEffect})
        text += (text.empty() ? "" : " ") + (effect ? std::to_string(effect->StyleType()) : std::string("-"));
    lua_pushstring(interpreter, text.c_str());
    return 1;
}

// SharesEffect(a, b): whether the two styles hold one effect object between them.
int SharesEffect(lua_State* interpreter)
{
    K_Style* a = StyleArgument(interpreter, 1);
    K_Style* b = StyleArgument(interpreter, 2);
    bool shared = false;
    for (const K_ShapeStyle* mine : {a->fFillEffect1, a->fFillEffect2, a->fLineEffect}) {
        for (const K_ShapeStyle* theirs : {b->fFillEffect1, b->fFillEffect2, b->fLineEffect})
            shared = shared || (mine && mine == theirs);
    }
    lua_pushboolean(interpreter, shared);
    return 1;
}

// BoundToHostBrush(style): whether the style holds the host brush's binding.
int BoundToHostBrush(lua_State* interpreter)
{
    K_Style* style = StyleArgument(interpreter, 1);
    lua_pushboolean(interpreter, style->fBrush == &gHost->brush && style->fBrushMaskImage == &gHost->brush.fMaskImage
                                     && style->fBrushTintImage == &gHost->brush.fTintImage);
    return 1;
}

// PlaceGradient(style): a position-dependent effect in the style's first empty fill slot.
int PlaceGradient(lua_State* interpreter)
{
    K_Style* style = StyleArgument(interpreter, 1);
    K_ShapeStyle*& slot = style->fFillEffect1 ? style->fFillEffect2 : style->fFillEffect1;
    delete slot;
    slot = K_ShapeStyle::CreateStyleOfType(SS_COMMAND_FIRST + SS_TYPE_GRADIENT2);
    return 0;
}

// Profile(curve): the profile link's curve index, and whether it names a layer.
int Profile(lua_State* interpreter)
{
    auto* curve = static_cast<K_Curve*>(tolua_tousertype(interpreter, 1, nullptr));
    lua_pushinteger(interpreter, curve->fProfileCurveID);
    lua_pushboolean(interpreter, curve->fProfileLayer != nullptr);
    return 2;
}

class KavoElementsTest : public kavotest::KavoScriptTest {};

TEST_F(KavoElementsTest, ScriptsReadAndEditTheElementsOfAMeshAndTheirStyles)
{
    Host host;
    gHost = &host;
    kavotest::RunKavoCases(*fState, "kavoelements_cases.lua",
                           {{"Fresh", Fresh}, {"P", P}, {"NewStyle", NewStyle}, {"DeleteStyle", DeleteStyle},
                            {"EffectTypes", EffectTypes}, {"SharesEffect", SharesEffect},
                            {"BoundToHostBrush", BoundToHostBrush}, {"PlaceGradient", PlaceGradient},
                            {"Profile", Profile}});
    Run("Layer, Other, Open, Closed, Single, Empty, Loose, Branch, Tri, Line, Arm, OtherCurve = nil collectgarbage('collect')");
    host.doc.reset();
    host.styles.clear();
    gHost = nullptr;
}

} // namespace
