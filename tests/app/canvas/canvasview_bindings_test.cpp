// The canvas as tool scripts see it through KAVO.KavoView: a real canvas of 200 x 150 pixels over
// a small drawing, driven by the cases of canvasview_bindings_cases.lua.
#include "app/canvas/canvasview.h"

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_bone.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/geometry/k_skeleton.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/mesh3d/mesh3dlayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/app/canvas/canvas_drawings.h"
#include "tests/scripting/kavo/kavoscripttest.h"
#include "tests/scripting/modules/scriptcases.h"

#include <tolua++.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int32_t kWidth = 200, kHeight = 150;

// A 3D layer that answers every face pick with face 7.
class FacedLayer : public Mesh3DLayer {
public:
    void Draw(KavoDoc*, XGraphics*, const QV_PixelBuffer&, int32_t* drawMode, KavoLayer*, int32_t*,
              RenderSettings*) override
    {
        fPickedFace = *drawMode == 10 ? 7 : -1;
    }
};

// A layer that draws nothing and notes the quality flags of the last drawing.
class QualityNotingLayer : public KavoLayer {
public:
    int32_t LayerType() const override { return LT_NOTE; }
    void Draw(KavoDoc*, XGraphics* graphics, const QV_PixelBuffer&, int32_t*, KavoLayer*, int32_t*,
              RenderSettings*) override
    {
        fQuality = graphics->fDrawing.QualityFlags();
    }
    int32_t fQuality = -1;
};

// The host's side of the cases: the document, its canvas and the pixels the canvas draws into.
struct Host {
    std::unique_ptr<CanvasView> view;
    std::unique_ptr<KavoDoc> doc;
    MeshLayer* layer = nullptr;
    QualityNotingLayer* noting = nullptr;
    QV_BaseImage target;
    QV_PixelBuffer pixels;
};
Host* gHost = nullptr;

void PushGlobal(lua_State* interpreter, const char* name, void* object, const char* typeName)
{
    tolua_pushusertype(interpreter, object, typeName);
    lua_setglobal(interpreter, name);
}

// Fresh(): a new document of 200 x 150 and its canvas at zoom 1 (75 pixels to the unit, the
// origin at pixel (100, 75)) as the global view. Its current vector layer, the global layer,
// holds the squares of curve 0 about (0, 0) and curve 1 about (0.4, 0), both of half side 0.4,
// with filled shapes 0 and 1; a layer that draws nothing notes the quality flags.
int Fresh(lua_State* interpreter)
{
    gHost->view.reset();
    gHost->doc = std::make_unique<KavoDoc>();
    gHost->doc->SetShape(kWidth, kHeight);
    gHost->noting = new QualityNotingLayer;
    gHost->doc->AddLayer(gHost->noting);
    gHost->layer = new MeshLayer;
    gHost->doc->AddLayer(gHost->layer);
    gHost->doc->fSelLayer = gHost->layer;
    canvastest::AddSquareShape(gHost->layer, 0.0f, 0.0f, 0.4f);
    canvastest::AddSquareShape(gHost->layer, 0.4f, 0.0f, 0.4f);
    gHost->view = std::make_unique<CanvasView>(gHost->doc.get(), QV_View::FOLLOW_LEFT, false, 0, 0, kWidth - 1,
                                               kHeight - 1);
    gHost->view->fGraphics.SetTarget(&gHost->pixels);
    gHost->view->SetZoom(1.0f);
    PushGlobal(interpreter, "view", gHost->view.get(), "KavoView");
    PushGlobal(interpreter, "layer", gHost->layer, "KavoLayer");
    return 0;
}

// State(): zoom, rotation, pan x, pan y, the drag's start x, y and last x, y, the saved drag
// values and the number of full redraws, as one text.
int State(lua_State* interpreter)
{
    const CanvasView& v = *gHost->view;
    char text[256];
    std::snprintf(text, sizeof text, "zoom %.4f rotation %.4f pan %.4f %.4f drag %d %d %d %d saved %.4f %.4f %.4f redraws %d",
                  v.Zoom(), v.Rotation(), v.Pan().x, v.Pan().y, v.fDragStart.x, v.fDragStart.y, v.fDragLast.x,
                  v.fDragLast.y, v.fDragSaved[0], v.fDragSaved[1], v.fDragSaved[2], v.fRedraws);
    lua_pushstring(interpreter, text);
    return 1;
}

int Zoom(lua_State* interpreter)
{
    lua_pushnumber(interpreter, gHost->view->Zoom());
    lua_pushnumber(interpreter, gHost->view->Pan().x);
    lua_pushnumber(interpreter, gHost->view->Pan().y);
    lua_pushnumber(interpreter, gHost->view->Rotation());
    return 4;
}

int Redraws(lua_State* interpreter)
{
    lua_pushinteger(interpreter, gHost->view->fRedraws);
    return 1;
}

// SetRotation(angle): the view's rotation, leaving the accumulated rotation as it was.
int SetRotation(lua_State* interpreter)
{
    gHost->view->SetRotation(static_cast<float>(luaL_checknumber(interpreter, 1)));
    return 0;
}

// MoveLayer(x, y): the layer's translation.
int MoveLayer(lua_State* interpreter)
{
    gHost->layer->fTranslation.SetValue(0, QV_Vector3(static_cast<float>(luaL_checknumber(interpreter, 1)),
                                                      static_cast<float>(luaL_checknumber(interpreter, 2)), 0.0f));
    gHost->layer->SetCurFrame(0);
    return 0;
}

// Select(i, ...): only the points given are selected; SelectedCount() counts them.
int Select(lua_State* interpreter)
{
    K_Mesh& mesh = gHost->layer->Mesh();
    mesh.SelectNone();
    for (int i = 1; i <= lua_gettop(interpreter); ++i)
        mesh.GetPoint(static_cast<int32_t>(luaL_checkinteger(interpreter, i)))->fSelected = true;
    return 0;
}

int SelectedCount(lua_State* interpreter)
{
    K_Mesh& mesh = gHost->layer->Mesh();
    int count = 0;
    for (int32_t i = 0; i < mesh.GetNumPoints(); ++i)
        count += mesh.GetPoint(i)->fSelected ? 1 : 0;
    lua_pushinteger(interpreter, count);
    return 1;
}

// Shape(i): shape i of the layer.
int Shape(lua_State* interpreter)
{
    tolua_pushusertype(interpreter, gHost->layer->Mesh().GetShape(static_cast<int32_t>(luaL_checkinteger(interpreter, 1))),
                       "K_Shape");
    return 1;
}

// Bones(): a bone layer holding one bone from the origin along x, of length 0.5.
int Bones(lua_State* interpreter)
{
    auto* bones = new BoneLayer;
    gHost->doc->AddLayer(bones);
    K_Bone* bone = bones->Skeleton()->AddBone(0);
    bone->fLength = 0.5f;
    bone->fAnimAngle.SetValue(0, 0.0f);
    bone->fAnimPos.SetValue(0, QV_Vector2(0.0f, 0.0f));
    bones->SetCurFrame(0);
    tolua_pushusertype(interpreter, bones, "KavoLayer");
    return 1;
}

// Make3D(): a 3D layer becomes the current layer.
int Make3D(lua_State*)
{
    auto* model = new FacedLayer;
    gHost->doc->AddLayer(model);
    gHost->doc->fSelLayer = model;
    return 0;
}

int DrawnQuality(lua_State* interpreter)
{
    lua_pushinteger(interpreter, gHost->noting->fQuality);
    return 1;
}

int SetSeparation(lua_State* interpreter)
{
    gHost->doc->SetStereoSeparation(static_cast<float>(luaL_checknumber(interpreter, 1)));
    return 0;
}

// WithoutDocument(fn): runs fn while the canvas shows no document.
int WithoutDocument(lua_State* interpreter)
{
    KavoDoc* document = gHost->view->fDocument;
    gHost->view->fDocument = nullptr;
    const int result = lua_pcall(interpreter, 0, 0, 0);
    gHost->view->fDocument = document;
    if (result != 0)
        return lua_error(interpreter);
    return 0;
}

// TracingPicture(): the path of a small red picture.
int TracingPicture(lua_State* interpreter)
{
    const std::string path = std::string(VELMO_TEST_OUTPUT_DIR) + "/bindings_tracing.png";
    std::filesystem::create_directories(VELMO_TEST_OUTPUT_DIR);
    if (!canvastest::WriteRedPicture(path))
        return luaL_error(interpreter, "no picture written");
    lua_pushstring(interpreter, path.c_str());
    return 1;
}

// Pixel(x, y): red, green and blue of the canvas's pixel.
int Pixel(lua_State* interpreter)
{
    const uint8_t* p = gHost->pixels.PixelAt(static_cast<int32_t>(luaL_checkinteger(interpreter, 1)),
                                             static_cast<int32_t>(luaL_checkinteger(interpreter, 2)));
    lua_pushinteger(interpreter, p[2]);
    lua_pushinteger(interpreter, p[1]);
    lua_pushinteger(interpreter, p[0]);
    return 3;
}

// DeleteView(): the canvas goes, as when the main layer changes its layout.
int DeleteView(lua_State*)
{
    gHost->view.reset();
    return 0;
}

class CanvasBindings : public kavotest::KavoScriptTest {
protected:
    void SetUp() override
    {
        KavoScriptTest::SetUp();
        fSavedQuality = KavoGlobals::QualityFlags;
        fSavedZoomBox = KavoGlobals::ZoomBox;
        fSavedSel = KavoGlobals::SelCol;
        KavoGlobals::ZoomBox = false;
        fHost.target.Allocate(kWidth, kHeight, 32);
        fHost.target.GetPixelBuffer(fHost.pixels);
        gHost = &fHost;
    }
    void TearDown() override
    {
        fHost.view.reset();
        fHost.doc.reset();
        gHost = nullptr;
        KavoGlobals::QualityFlags = fSavedQuality;
        KavoGlobals::ZoomBox = fSavedZoomBox;
        KavoGlobals::SelCol = fSavedSel;
        KavoScriptTest::TearDown();
    }

    Host fHost;
    int32_t fSavedQuality = 0;
    bool fSavedZoomBox = false;
    rgb_color fSavedSel {};
};

TEST_F(CanvasBindings, ScriptsPickNavigateAndDrawThroughTheCanvas)
{
    for (const auto& function :
         { std::make_pair("Fresh", Fresh), std::make_pair("State", State), std::make_pair("Zoom", Zoom),
           std::make_pair("Redraws", Redraws), std::make_pair("SetRotation", SetRotation),
           std::make_pair("MoveLayer", MoveLayer), std::make_pair("Select", Select),
           std::make_pair("SelectedCount", SelectedCount), std::make_pair("Shape", Shape),
           std::make_pair("Bones", Bones), std::make_pair("Make3D", Make3D),
           std::make_pair("DrawnQuality", DrawnQuality), std::make_pair("SetSeparation", SetSeparation),
           std::make_pair("WithoutDocument", WithoutDocument), std::make_pair("TracingPicture", TracingPicture),
           std::make_pair("Pixel", Pixel), std::make_pair("DeleteView", DeleteView) })
        lua_register(L(), function.first, function.second);
    scripttest::RunScriptCases(*fState, "canvasview_bindings_cases.lua", std::string(VELMO_TEST_DATA) + "/../app/canvas/");
    Run("view, layer = nil collectgarbage('collect')");
}

} // namespace
