// The document as scripts see it (docbinding_cases.lua and docbinding_styles_cases.lua), on a
// document with nested groups and named styles; the host lends the document, its layers and
// shapes, and looks at what the bindings cannot show themselves.
#include "tests/scripting/kavo/kavoscripttest.h"

#include "framework/core/values/qv_matrix.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/styles/k_style.h"

#include <tolua++.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

K_Shape* AddShape(MeshLayer& layer, const char* first, const char* second)
{
    auto* shape = new K_Shape;
    shape->fInheritedStyleName.Set(first);
    shape->fInheritedStyleName2.Set(second);
    layer.Mesh().AddShape(shape);
    return shape;
}

K_Style* AddStyle(KavoDoc& doc, const char* name)
{
    auto* style = new K_Style;
    style->fName.Set(name);
    doc.AddStyle(style);
    return style;
}

MeshLayer* NewVector(const char* name)
{
    auto* layer = new MeshLayer;
    layer->SetName(name);
    return layer;
}

GroupLayer* NewGroup(const char* name)
{
    auto* group = new GroupLayer;
    group->SetName(name);
    return group;
}

// Back, Group > { Mid, Inner > { Deep } }, Front; the styles "ink", "0", "" and "paper". Back's
// shape inherits "ink", Mid's a name no style has, Deep's "ink" and "paper".
struct Host {
    KavoDoc doc;
    std::unique_ptr<KavoDoc> side;

    Host()
    {
        doc.SetPath("/tmp/velmo_docbinding/Scene.velm");
        AddStyle(doc, "ink");
        AddStyle(doc, "0");
        AddStyle(doc, "");
        AddStyle(doc, "paper");
        back = NewVector("Back");
        doc.AddLayer(back);
        group = NewGroup("Group");
        doc.AddLayer(group);
        mid = NewVector("Mid");
        group->AddLayer(mid);
        inner = NewGroup("Inner");
        group->AddLayer(inner);
        deep = NewVector("Deep");
        inner->AddLayer(deep);
        front = NewVector("Front");
        doc.AddLayer(front);
        backShape = AddShape(*back, "ink", "");
        midShape = AddShape(*mid, "gone", "");
        deepShape = AddShape(*deep, "ink", "paper");
        doc.RelinkStyles();
        side = std::make_unique<KavoDoc>();
        AddStyle(*side, "kept");
    }

    MeshLayer* back;
    GroupLayer* group;
    MeshLayer* mid;
    GroupLayer* inner;
    MeshLayer* deep;
    MeshLayer* front;
    K_Shape* backShape;
    K_Shape* midShape;
    K_Shape* deepShape;
};
Host* gHost = nullptr;

int PushMatrixText(lua_State* interpreter, const QV_Matrix& matrix)
{
    std::string text;
    for (int32_t i = 0; i < 16; ++i) {
        char number[32];
        std::snprintf(number, sizeof number, "%s%.6g", i ? " " : "", static_cast<double>(matrix[i]));
        text += number;
    }
    lua_pushstring(interpreter, text.c_str());
    return 1;
}

// MatrixText(m): the sixteen entries of a script's matrix; CameraMatrix(frame) and
// OutsideMatrix() those the document gives.
int MatrixText(lua_State* interpreter)
{
    return PushMatrixText(interpreter, *kavotest::Argument<QV_Matrix>(interpreter, 1, "QV_Matrix"));
}

int CameraMatrix(lua_State* interpreter)
{
    QV_Matrix matrix;
    gHost->doc.GetCameraMatrix(static_cast<int32_t>(luaL_checkinteger(interpreter, 1)), matrix);
    return PushMatrixText(interpreter, matrix);
}

int OutsideMatrix(lua_State* interpreter)
{
    QV_Matrix matrix;
    gHost->doc.GetOutsideViewMatrix(matrix);
    return PushMatrixText(interpreter, matrix);
}

// Direction(): the document's camera direction.
int Direction(lua_State* interpreter)
{
    QV_Vector3 direction;
    gHost->doc.GetCameraDirection(direction);
    lua_pushnumber(interpreter, direction.x);
    lua_pushnumber(interpreter, direction.y);
    lua_pushnumber(interpreter, direction.z);
    return 3;
}

// View(id[, outside]): the canvas view id becomes the current one; with a flag, its outside view
// is turned on or off.
int View(lua_State* interpreter)
{
    gHost->doc.SetCurrentView(static_cast<int32_t>(luaL_checkinteger(interpreter, 1)));
    if (!lua_isnone(interpreter, 2))
        gHost->doc.SetOutsideView(lua_toboolean(interpreter, 2) != 0);
    return 0;
}

// Current(layer or nil): the document's current layer, set directly (nil: none).
int Current(lua_State* interpreter)
{
    KavoDoc& doc = gHost->doc;
    doc.fSelLayer = lua_isnil(interpreter, 1) ? nullptr : kavotest::Argument<KavoLayer>(interpreter, 1, "KavoLayer");
    return 0;
}

// Dirty([clear]): the changed flag; with clear, it is cleared afterwards.
int Dirty(lua_State* interpreter)
{
    lua_pushboolean(interpreter, gHost->doc.fDirty);
    if (lua_toboolean(interpreter, 1))
        gHost->doc.fDirty = false;
    return 1;
}

// Stored(): the end frame, width, height and frame rate as the document holds them.
int Stored(lua_State* interpreter)
{
    lua_pushinteger(interpreter, gHost->doc.fEndFrame);
    lua_pushinteger(interpreter, gHost->doc.fWidth);
    lua_pushinteger(interpreter, gHost->doc.fHeight);
    lua_pushnumber(interpreter, gHost->doc.fFps);
    return 4;
}

// BackColor(): the document's background colour as "r g b a".
int BackColor(lua_State* interpreter)
{
    const rgb_color c = gHost->doc.fBackColor;
    lua_pushfstring(interpreter, "%d %d %d %d", c.r, c.g, c.b, c.a);
    return 1;
}

// IsDocumentRecord(record): whether the render style is the document's own.
int IsDocumentRecord(lua_State* interpreter)
{
    lua_pushboolean(interpreter,
        kavotest::Argument<KavoRenderStyle>(interpreter, 1, "KavoRenderStyle") == &gHost->doc.fRenderStyle);
    return 1;
}

// CameraZoom(frame): the document's own zoom at the frame.
int CameraZoom(lua_State* interpreter)
{
    const auto frame = static_cast<int32_t>(luaL_checkinteger(interpreter, 1));
    lua_pushnumber(interpreter, gHost->doc.fCameraZoom.GetValue(frame));
    return 1;
}

// DepthSorting(on): the document's depth sort flag; DepthOrder() the names in drawing order.
int DepthSorting(lua_State* interpreter)
{
    gHost->doc.fDepthSort = lua_toboolean(interpreter, 1) != 0;
    return 0;
}

int DepthOrder(lua_State* interpreter)
{
    std::string names;
    for (KavoLayer* layer : gHost->doc.fLayersByDepth)
        names += (names.empty() ? "" : " ") + std::string(layer->Name());
    lua_pushstring(interpreter, names.c_str());
    return 1;
}

// Temporary(): a new top-level vector layer named "Temporary"; DeleteTemporary() takes it out
// of the document and deletes it, as the program deletes a layer behind the history's back.
int Temporary(lua_State* interpreter)
{
    MeshLayer* layer = NewVector("Temporary");
    gHost->doc.AddLayer(layer);
    tolua_pushusertype(interpreter, layer, "MeshLayer");
    return 1;
}

int DeleteTemporary(lua_State*)
{
    KavoDoc& doc = gHost->doc;
    KavoLayer* layer = doc.LayerByName("Temporary");
    if (!layer)
        return 0;
    doc.fLayers.erase(doc.fLayers.begin() + doc.LayerID(layer));
    if (doc.fSelLayer == layer)
        doc.fSelLayer = nullptr;
    doc.RebuildLayerList();
    delete layer;
    return 0;
}

// CloseSide(): the second document goes, with everything it owns.
int CloseSide(lua_State*)
{
    gHost->side.reset();
    return 0;
}

class DocBindingTest : public kavotest::KavoScriptTest {
protected:
    void RunCases(const char* fileName)
    {
        Host host;
        gHost = &host;
        kavotest::SetGlobalObject(L(), "Doc", &host.doc, "KavoDoc");
        kavotest::SetGlobalObject(L(), "Side", host.side.get(), "KavoDoc");
        kavotest::SetGlobalObject(L(), "Back", host.back, "MeshLayer");
        kavotest::SetGlobalObject(L(), "Group", host.group, "GroupLayer");
        kavotest::SetGlobalObject(L(), "Mid", host.mid, "MeshLayer");
        kavotest::SetGlobalObject(L(), "Inner", host.inner, "GroupLayer");
        kavotest::SetGlobalObject(L(), "Deep", host.deep, "MeshLayer");
        kavotest::SetGlobalObject(L(), "Front", host.front, "MeshLayer");
        kavotest::SetGlobalObject(L(), "BackShape", host.backShape, "K_Shape");
        kavotest::SetGlobalObject(L(), "MidShape", host.midShape, "K_Shape");
        kavotest::SetGlobalObject(L(), "DeepShape", host.deepShape, "K_Shape");
        kavotest::RunKavoCases(*fState, fileName,
            { { "MatrixText", MatrixText }, { "CameraMatrix", CameraMatrix }, { "OutsideMatrix", OutsideMatrix },
                { "Direction", Direction }, { "View", View }, { "Current", Current }, { "Dirty", Dirty },
                { "Stored", Stored }, { "BackColor", BackColor }, { "IsDocumentRecord", IsDocumentRecord },
                { "CameraZoom", CameraZoom }, { "DepthSorting", DepthSorting }, { "DepthOrder", DepthOrder },
                { "Temporary", Temporary }, { "DeleteTemporary", DeleteTemporary }, { "CloseSide", CloseSide } });
        Run("collectgarbage('collect')");
        gHost = nullptr;
    }
};

TEST_F(DocBindingTest, ScriptsReachTheLayersSelectionUndoFramesValuesAndCamera)
{
    RunCases("docbinding_cases.lua");
}

TEST_F(DocBindingTest, ScriptsReachTheStylesWhichNeverGetTwoOwnersOrNone)
{
    RunCases("docbinding_styles_cases.lua");
}

} // namespace
