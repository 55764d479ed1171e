// The font and mesh previews as script dialogs use them: made by KAVO.FontPreview and
// KAVO.MeshPreview, placed in a layer of their own, set up, drawn and framed by scripts.
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/qv_layer.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/kavoglobals.h"
#include "scripting/kavo/qv_fontpreview.h"
#include "scripting/kavo/qv_meshpreview.h"
#include "tests/scripting/kavo/kavoscripttest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Notes what its views ask the window to show.
class NotingLayer : public QV_Layer {
public:
    void InvalidateRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        fShown.push_back(QV_Rect(left, top, right, bottom));
    }
    std::vector<QV_Rect> fShown;
};

// The names the font finder was asked for; one name opens a face.
std::vector<std::string>& AskedNames()
{
    static std::vector<std::string> names;
    return names;
}

QV_Font* FindTestFont(const char* name)
{
    AskedNames().push_back(name);
    return std::string(name) == "Test Sans" ? QV_Font::OpenTrueType(kDejaVuSans, 0) : nullptr;
}

class KavoPreviews : public kavotest::KavoScriptTest {
protected:
    void SetUp() override
    {
        KavoScriptTest::SetUp();
        ASSERT_TRUE(StartFreeType());
        fSaved = { KavoGlobals::FillCol, KavoGlobals::BackCol };
        fSavedQuality = KavoGlobals::QualityFlags;
        QV_FontPreview::FindFont = FindTestFont;
        AskedNames().clear();
        InterfaceColor(IC_WIDGET_OUTLINE) = { 10, 200, 30, 255 };
        fLayer.Resize(200, 300);
    }
    void TearDown() override
    {
        QV_FontPreview::FindFont = nullptr;
        KavoGlobals::FillCol = fSaved[0];
        KavoGlobals::BackCol = fSaved[1];
        KavoGlobals::QualityFlags = fSavedQuality;
        KavoScriptTest::TearDown();
        StopFreeType();
    }

    // The preview the global holds, placed at (10, 20) in the layer, which then owns it.
    template <class Preview>
    Preview* Place(const char* name)
    {
        lua_getglobal(L(), name);
        auto* preview = static_cast<Preview*>(tolua_tousertype(L(), -1, nullptr));
        lua_pop(L(), 1);
        if (preview) {
            preview->MoveTo(10, 20);
            fLayer.AddView(preview);
        }
        return preview;
    }

    rgb_color Pixel(int32_t x, int32_t y)
    {
        QV_PixelBuffer back;
        fLayer.BackImage().GetPixelBuffer(back);
        const uint8_t* p = back.PixelAt(x, y);
        return { p[2], p[1], p[0], p[3] };
    }
    // How many pixels inside the view at (10, 20) of that size have the colour.
    int CountColor(int32_t width, int32_t height, const rgb_color& color)
    {
        int count = 0;
        for (int32_t y = 21; y < 20 + height - 1; ++y)
            for (int32_t x = 11; x < 10 + width - 1; ++x) {
                const rgb_color c = Pixel(x, y);
                count += c.r == color.r && c.g == color.g && c.b == color.b ? 1 : 0;
            }
        return count;
    }

    NotingLayer fLayer;
    std::vector<rgb_color> fSaved;
    int32_t fSavedQuality = 0;
};

std::string Text(const rgb_color& c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

TEST_F(KavoPreviews, AFontPreviewStoresItsTextsAndDrawsThemOnRefresh)
{
    const rgb_color navy { 0, 0, 128, 255 };
    KavoGlobals::FillCol = navy;
    Run("font = KAVO.FontPreview(200, 40)\n"
        "font:SetPreviewText('Agy')\n"
        "font:SetFontName('Test Sans')");
    auto* font = Place<QV_FontPreview>("font");
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->fText.Buffer(), "Agy");
    EXPECT_STREQ(font->fFontName.Buffer(), "Test Sans");
    EXPECT_TRUE(AskedNames().empty()) << "the setters only store";
    EXPECT_TRUE(fLayer.fShown.empty());
    const rgb_color before = Pixel(110, 40);

    Run("font:Refresh()");
    EXPECT_EQ(AskedNames(), std::vector<std::string> { "Test Sans" });
    // A dark fill colour is shown on white, inside the outline.
    EXPECT_EQ(Text(Pixel(15, 25)), "255,255,255") << "was " << Text(before);
    EXPECT_EQ(Text(Pixel(10, 20)), "10,200,30");
    EXPECT_EQ(Text(Pixel(209, 59)), "10,200,30");
    EXPECT_GT(CountColor(200, 40, navy), 20) << "the text in the fill colour";
    ASSERT_EQ(fLayer.fShown.size(), 1u);
    EXPECT_EQ(fLayer.fShown[0].left, 10);
    EXPECT_EQ(fLayer.fShown[0].bottom, 59);

    // A light colour is shown on black; a name no font has shows no text.
    KavoGlobals::FillCol = { 255, 0, 0, 255 };
    Run("font:SetFontName('No Such Font') font:Refresh()");
    EXPECT_EQ(Text(Pixel(15, 25)), "0,0,0");
    EXPECT_EQ(CountColor(200, 40, { 255, 0, 0, 255 }), 0);
    // nil and numbers are texts; an empty name asks for no font.
    Run("font:SetPreviewText(nil) font:SetFontName(12)");
    EXPECT_STREQ(font->fText.Buffer(), "");
    EXPECT_STREQ(font->fFontName.Buffer(), "12");
    AskedNames().clear();
    Run("font:SetFontName(nil) font:Refresh()");
    EXPECT_TRUE(AskedNames().empty());
}

TEST_F(KavoPreviews, PreviewMembersCheckTheirArgumentsAndTheViewMembersReachThem)
{
    Run("font = KAVO.FontPreview(50, 20)\n"
        "mesh = KAVO.MeshPreview(50, 20)\n"
        "font:Enable(false) mesh:Enable(false)\n"
        "fontEnabled, meshEnabled = tostring(font:IsEnabled()), tostring(mesh:IsEnabled())\n"
        "okSet, setError = pcall(font.SetFontName, font)\n"
        "okSelf, selfError = pcall(KAVO.QV_FontPreview.Refresh, nil)\n"
        "okFill, fillError = pcall(mesh.CreateShape, mesh, 1)\n"
        "okMore, moreError = pcall(mesh.AutoZoom, mesh, 1)\n"
        "okMesh, meshError = pcall(KAVO.QV_MeshPreview.Mesh, font)\n"
        "font:Refresh() mesh:Refresh() mesh:AutoZoom()");
    EXPECT_EQ(GlobalText("fontEnabled"), "false");
    EXPECT_EQ(GlobalText("meshEnabled"), "false");
    EXPECT_NE(GlobalText("setError").find("error in function 'SetFontName'.\n     argument #2 is '[no object]'; 'string' expected."),
              std::string::npos) << GlobalText("setError");
    EXPECT_NE(GlobalText("selfError").find("invalid 'self' in function 'Refresh'"), std::string::npos)
        << GlobalText("selfError");
    EXPECT_NE(GlobalText("fillError").find("argument #2 is 'number'; 'boolean' expected."), std::string::npos)
        << GlobalText("fillError");
    EXPECT_NE(GlobalText("moreError").find("argument #2 is 'number'; '[no object]' expected."), std::string::npos)
        << GlobalText("moreError");
    EXPECT_NE(GlobalText("meshError").find("argument #1 is 'QV_FontPreview'; 'QV_MeshPreview' expected."),
              std::string::npos) << GlobalText("meshError");
}

// Square(mesh, selected): a closed curve of four points about (0.25, 0), half side 0.5, on the
// mesh; the first `selected` points are selected.
int Square(lua_State* interpreter)
{
    auto* mesh = static_cast<K_Mesh*>(tolua_tousertype(interpreter, 1, nullptr));
    const int selected = static_cast<int>(luaL_checkinteger(interpreter, 2));
    K_Curve* curve = mesh->AddCurve();
    for (const QV_Vector2& p : { QV_Vector2(-0.25f, -0.5f), QV_Vector2(0.75f, -0.5f), QV_Vector2(0.75f, 0.5f),
                                 QV_Vector2(-0.25f, 0.5f) })
        curve->AddPoint(mesh->NewPoint(p, 0), curve->GetNumPoints(), 0);
    for (int32_t i = 0; i < curve->GetNumPoints(); ++i) {
        curve->SetCurvature(i, K_Curve::PEAKED, 0);
        curve->GetPoint(i)->fSelected = i < selected;
    }
    curve->fClosed = true;
    return 0;
}

TEST_F(KavoPreviews, AMeshPreviewMakesShapesOfTheSelectionFramesThemAndDrawsThem)
{
    lua_register(L(), "Square", Square);
    KavoGlobals::BackCol = { 40, 50, 60, 255 };
    KavoGlobals::FillCol = { 250, 240, 10, 255 };
    KavoGlobals::QualityFlags = 0;
    Run("mesh = KAVO.MeshPreview(120, 120)\n"
        "m = mesh:Mesh()\n"
        "kind, same = tolua.type(m), tostring(rawequal(m, mesh:Mesh()))\n"
        "lent = tostring(tolua.releaseownership(m))");
    EXPECT_EQ(GlobalText("kind"), "K_Mesh");
    EXPECT_EQ(GlobalText("same"), "true");
    EXPECT_EQ(GlobalText("lent"), "false");
    auto* preview = Place<QV_MeshPreview>("mesh");
    ASSERT_NE(preview, nullptr);

    // Before the first drawing AutoZoom has no view size to fit.
    Run("Square(m, 3) mesh:AutoZoom()");
    EXPECT_FLOAT_EQ(preview->fGraphics.fViewZoom, 0.9f);
    EXPECT_FLOAT_EQ(preview->fGraphics.fViewOffset.x, 0.0f);

    // Three selected points make two segments: an outline, never a fill.
    Run("filledTwo, outlineTwo = tostring(mesh:CreateShape(true)), tostring(mesh:CreateShape(false))");
    EXPECT_EQ(GlobalText("filledTwo"), "false");
    EXPECT_EQ(GlobalText("outlineTwo"), "true");
    K_Mesh* mesh = preview->Mesh();
    ASSERT_EQ(mesh->GetNumShapes(), 1);
    EXPECT_FALSE(mesh->GetShape(0)->fHasFill);
    EXPECT_EQ(mesh->GetShape(0)->GetNumEdges(), 2);

    Run("Square(m, 0)");
    // The second square's points all selected: one filled, outlined shape of four edges, once.
    for (int32_t i = 4; i < 8; ++i)
        mesh->GetPoint(i)->fSelected = true;
    for (int32_t i = 0; i < 4; ++i)
        mesh->GetPoint(i)->fSelected = false;
    Run("first, again = tostring(mesh:CreateShape(true)), tostring(mesh:CreateShape(true))");
    EXPECT_EQ(GlobalText("first"), "true");
    EXPECT_EQ(GlobalText("again"), "false") << "the same shape is not made twice";
    ASSERT_EQ(mesh->GetNumShapes(), 2);
    EXPECT_TRUE(mesh->GetShape(1)->fHasFill);
    EXPECT_TRUE(mesh->GetShape(1)->fHasOutline);
    EXPECT_EQ(mesh->GetShape(1)->GetNumEdges(), 4);
    EXPECT_FALSE(mesh->GetShape(0)->fSelected);

    // Refresh draws the background, the filled squares and the outline, and shows the view.
    const int32_t quality = KavoGlobals::QualityFlags;
    Run("mesh:Refresh()");
    EXPECT_EQ(KavoGlobals::QualityFlags, quality) << "the preference is left alone";
    EXPECT_EQ(Text(Pixel(10, 20)), "10,200,30") << "the outline";
    EXPECT_EQ(Text(Pixel(12, 22)), "40,50,60") << "the background";
    ASSERT_EQ(fLayer.fShown.size(), 1u);
    const rgb_color middle = Pixel(70 + 14, 80);
    EXPECT_NE(Text(middle), "40,50,60") << "the filled square covers the middle";

    // Framed: the points span x -0.25 .. 0.75 and y -0.5 .. 0.5 in a square view.
    Run("mesh:AutoZoom()");
    EXPECT_NEAR(preview->fGraphics.fViewOffset.x, -0.25f, 1e-3);
    EXPECT_NEAR(preview->fGraphics.fViewOffset.y, 0.0f, 1e-3);
    EXPECT_NEAR(preview->fGraphics.fViewZoom, 1.8f, 1e-3);
    EXPECT_EQ(fLayer.fShown.size(), 1u) << "AutoZoom does not redraw";
    Run("mesh:Refresh()");
    EXPECT_EQ(Text(Pixel(12, 22)), "40,50,60") << "the corner stays clear";
    EXPECT_NE(Text(Pixel(70, 80)), "40,50,60") << "the framed drawing fills the middle";
}

TEST_F(KavoPreviews, AMeshPreviewWithFewerThanTwoPointsFramesItsFrame)
{
    Run("wide = KAVO.MeshPreview(300, 200)");
    auto* preview = Place<QV_MeshPreview>("wide");
    ASSERT_NE(preview, nullptr);
    preview->fGraphics.fViewZoom = 5.0f;
    preview->fGraphics.fViewAngle = 1.0f;
    preview->Mesh()->NewPoint(QV_Vector2(0.3f, 0.2f), 0);
    Run("wide:Refresh() wide:AutoZoom()");
    EXPECT_FLOAT_EQ(preview->fGraphics.fViewZoom, 0.9f);
    EXPECT_FLOAT_EQ(preview->fGraphics.fViewOffset.x, 0.0f);
    EXPECT_FLOAT_EQ(preview->fGraphics.fViewAngle, 0.0f);
}

} // namespace
