// The font and mesh previews as script dialogs use them: made by KAVO.FontPreview and
// KAVO.MeshPreview, placed in a layer of their own, set up, drawn and framed by scripts.
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/qv_layer.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_point.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/styles/k_shapestyle.h"
#include "lib_kavo/styles/k_style.h"
#include "scripting/kavo/qv_fontpreview.h"
#include "scripting/kavo/qv_meshpreview.h"
#include "tests/scripting/kavo/kavoscripttest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The font finder and the expected pictures in ShowsText open this same file, so the comparisons
// do not depend on how its glyphs look. The file has to be installed where the tests run.
const char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Notes what its views ask the window to show.
class NotingLayer : public QV_Layer {
public:
    // Notes the rectangle and does not pass it on to the base class. The coordinates are the
    // layer's, so a view at (10, 20) reports 10 as its left edge.
    void InvalidateRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        fShown.push_back(QV_Rect(left, top, right, bottom));
    }
    std::vector<QV_Rect> fShown;
};

// The names the font finder was asked for; one name opens a face.
std::vector<std::string>& AskedNames()
{
    // One list serves the whole program, because FindFont is a plain function pointer and cannot
    // carry a fixture with it. SetUp empties it for each test.
    static std::vector<std::string> names;
    return names;
}

QV_Font* FindTestFont(const char* name)
{
    AskedNames().push_back(name);
    // The comparison is exact, so "test sans" finds nothing. Names that open no face are noted
    // too, which lets tests tell a failed search from none.
    return std::string(name) == "Test Sans" ? QV_Font::OpenTrueType(kDejaVuSans, 0) : nullptr;
}

class KavoPreviews : public kavotest::KavoScriptTest {
protected:
    void SetUp() override
    {
        KavoScriptTest::SetUp();
        ASSERT_TRUE(StartFreeType());
        // The order matters to TearDown, which takes the fill colour from index 0 and the
        // background from index 1.
        fSaved = { KavoGlobals::FillCol, KavoGlobals::BackCol };
        fSavedQuality = KavoGlobals::QualityFlags;
        fSavedShape = KavoGlobals::NewShapeProperties;
        // Without a template for new shapes the font preview takes its colour from FillCol, which
        // is what tests set unless they install a template.
        KavoGlobals::NewShapeProperties = nullptr;
        QV_FontPreview::FindFont = FindTestFont;
        AskedNames().clear();
        // A colour that no test uses for a background or a text, so a pixel of 10,200,30 can be
        // recognised as the frame.
        InterfaceColor(IC_WIDGET_OUTLINE) = { 10, 200, 30, 255 };
        fLayer.Resize(200, 300);
    }
    void TearDown() override
    {
        QV_FontPreview::FindFont = nullptr;
        KavoGlobals::NewShapeProperties = fSavedShape;
        KavoGlobals::FillCol = fSaved[0];
        KavoGlobals::BackCol = fSaved[1];
        KavoGlobals::QualityFlags = fSavedQuality;
        KavoScriptTest::TearDown();
        // FreeType is stopped after the base class has torn down, so whatever is freed there can
        // still use it.
        StopFreeType();
    }

    // The preview the global holds, placed at (10, 20) in the layer, which then owns it.
    template <class Preview>
    Preview* Place(const char* name)
    {
        lua_getglobal(L(), name);
        // The cast is not checked against the type in Lua, so the caller has to name a global that
        // holds a Preview. A global that is nil gives null, which the tests assert against before
        // they go on.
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
        // The buffer holds blue, green, red, alpha in that order, so the first three bytes are
        // turned round for rgb_color.
        return { p[2], p[1], p[0], p[3] };
    }
    // How many pixels inside the view at (10, 20) of that size have the colour.
    int CountColor(int32_t width, int32_t height, const rgb_color& color)
    {
        int count = 0;
        // The loops leave out the outermost pixel on each side, where the frame is drawn. A
        // preview of 100 by 30 therefore has 98 * 28 = 2744 pixels to count.
        for (int32_t y = 21; y < 20 + height - 1; ++y)
            for (int32_t x = 11; x < 10 + width - 1; ++x) {
                const rgb_color c = Pixel(x, y);
                // Alpha is left out of the comparison.
                count += c.r == color.r && c.g == color.g && c.b == color.b ? 1 : 0;
            }
        return count;
    }

    // Whether the inside of the font preview at (10, 20) is what drawing the background and
    // then the text, centred in the colour at that pixel size, gives.
    bool ShowsText(const QV_FontPreview& preview, const char* text, int32_t pixelSize, rgb_color back,
                   rgb_color color)
    {
        const int32_t width = preview.Width(), height = preview.Height();
        // The expected picture is drawn at (0, 0) in an image of the preview's size, without a
        // frame. The comparison below shifts by (10, 20) and skips the border pixels.
        QV_BaseImage image;
        image.Allocate(width, height, 32);
        QV_PixelBuffer expected;
        image.GetPixelBuffer(expected);
        {
            QV_Graphics graphics;
            graphics.SetTarget(&expected);
            graphics.SetColor(back);
            // Rectangles include their right and bottom edges, hence the minus one here and in the
            // text rectangle.
            graphics.FillRect(0, 0, width - 1, height - 1);
            std::unique_ptr<QV_Font> font(QV_Font::OpenTrueType(kDejaVuSans, 0));
            font->SetPixelSize(pixelSize);
            graphics.fFont = font.get();
            graphics.SetColor(color);
            graphics.DrawTextInRect(text, QV_Rect(0, 0, width - 1, height - 1), QV_Graphics::TEXT_CENTERED,
                                    QV_Graphics::TEXT_CENTERED);
            // The font is declared after graphics and so is destroyed first. Clearing the pointer
            // keeps graphics from holding a font that is gone.
            graphics.fFont = nullptr;
        }
        for (int32_t y = 1; y < height - 1; ++y)
            for (int32_t x = 1; x < width - 1; ++x) {
                // The expected bytes are in buffer order: blue, green, red.
                const uint8_t* want = expected.PixelAt(x, y);
                const rgb_color shown = Pixel(10 + x, 20 + y);
                if (shown.b != want[0] || shown.g != want[1] || shown.r != want[2])
                    return false;
            }
        return true;
    }

    NotingLayer fLayer;
    std::vector<rgb_color> fSaved;
    int32_t fSavedQuality = 0;
    K_Shape* fSavedShape = nullptr;
};

std::string Text(const rgb_color& c)
{
    // Gives a colour as text, so that a failed check prints the values. Alpha is not part of it.
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// Follows one preview through the order scripts use: the setters store, and Refresh looks up the
// font, draws and asks the layer to show the area. Nothing is searched for or shown before the
// Refresh.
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
    // Read for the failure message below, not checked itself.
    const rgb_color before = Pixel(110, 40);

    Run("font:Refresh()");
    EXPECT_EQ(AskedNames(), std::vector<std::string> { "Test Sans" });
    // A dark fill colour is shown on white, inside the outline.
    EXPECT_EQ(Text(Pixel(15, 25)), "255,255,255") << "was " << Text(before);
    EXPECT_EQ(Text(Pixel(10, 20)), "10,200,30");
    // The last pixel of the view: 10 + 200 - 1 and 20 + 40 - 1. Together with the first pixel it
    // shows that the frame spans the full size.
    EXPECT_EQ(Text(Pixel(209, 59)), "10,200,30");
    // A loose lower bound: smoothed edges take mixed colours, so just the solid parts of the
    // glyphs are counted.
    EXPECT_GT(CountColor(200, 40, navy), 20) << "the text in the fill colour";
    ASSERT_EQ(fLayer.fShown.size(), 1u);
    EXPECT_EQ(fLayer.fShown[0].left, 10);
    // The rectangle shown includes its last row, so its bottom is 59 and not 60.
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
    // Forgets the search for "No Such Font", so that the list can show that an empty name causes
    // none.
    AskedNames().clear();
    Run("font:SetFontName(nil) font:Refresh()");
    EXPECT_TRUE(AskedNames().empty());
}

// Calls the members with missing, surplus and wrong arguments. The object itself counts as
// argument #1, so the first argument a script writes is #2 in the messages.
TEST_F(KavoPreviews, PreviewMembersCheckTheirArgumentsAndTheViewMembersReachThem)
{
    // The last script line draws and zooms previews that are in no layer yet. It runs outside
    // pcall, since it must pass without an error.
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
    // "[no object]" stands for an absent value. Here it names the missing argument; in the
    // AutoZoom message below it is what was expected, because an argument was given where none
    // belongs.
    EXPECT_NE(GlobalText("setError").find("error in function 'SetFontName'.\n     argument #2 is '[no object]'; 'string' expected."),
              std::string::npos) << GlobalText("setError");
    EXPECT_NE(GlobalText("selfError").find("invalid 'self' in function 'Refresh'"), std::string::npos)
        << GlobalText("selfError");
    EXPECT_NE(GlobalText("fillError").find("argument #2 is 'number'; 'boolean' expected."), std::string::npos)
        << GlobalText("fillError");
    EXPECT_NE(GlobalText("moreError").find("argument #2 is 'number'; '[no object]' expected."), std::string::npos)
        << GlobalText("moreError");
    // Both previews are views, yet a font preview is not accepted where a mesh preview is needed.
    EXPECT_NE(GlobalText("meshError").find("argument #1 is 'QV_FontPreview'; 'QV_MeshPreview' expected."),
              std::string::npos) << GlobalText("meshError");
}

// Square(mesh, selected): a closed curve of four points about (0.25, 0), half side 0.5, on the
// mesh; the first `selected` points are selected.
int Square(lua_State* interpreter)
{
    // Registered as a plain Lua function, so there is no type check on the mesh: the script has to
    // pass what mesh:Mesh() returned.
    auto* mesh = static_cast<K_Mesh*>(tolua_tousertype(interpreter, 1, nullptr));
    const int selected = static_cast<int>(luaL_checkinteger(interpreter, 2));
    K_Curve* curve = mesh->AddCurve();
    for (const QV_Vector2& p : { QV_Vector2(-0.25f, -0.5f), QV_Vector2(0.75f, -0.5f), QV_Vector2(0.75f, 0.5f),
                                 QV_Vector2(-0.25f, 0.5f) })
        curve->AddPoint(mesh->NewPoint(p, 0), curve->GetNumPoints(), 0);
    for (int32_t i = 0; i < curve->GetNumPoints(); ++i) {
        curve->SetCurvature(i, K_Curve::PEAKED, 0);
        // With selected = 3 the points 0, 1 and 2 are selected; 0 selects none.
        curve->GetPoint(i)->fSelected = i < selected;
    }
    curve->fClosed = true;
    return 0;
}

// Takes one mesh preview through its whole use, with the steps building on each other: the shape
// indices, the point indices and the count of shown rectangles carry over from step to step.
TEST_F(KavoPreviews, AMeshPreviewMakesShapesOfTheSelectionFramesThemAndDrawsThem)
{
    lua_register(L(), "Square", Square);
    KavoGlobals::BackCol = { 40, 50, 60, 255 };
    KavoGlobals::FillCol = { 250, 240, 10, 255 };
    KavoGlobals::QualityFlags = 0;
    // Asking twice gives the same Lua object. releaseownership returns false because Lua does not
    // own the mesh: it belongs to the preview and must not be collected with the script's
    // variable.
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
    // The mesh already has four points, but the view has not been drawn, so the zoom stays at the
    // 0.9 it started with.
    EXPECT_FLOAT_EQ(preview->fGraphics.fViewZoom, 0.9f);
    EXPECT_FLOAT_EQ(preview->fGraphics.fViewOffset.x, 0.0f);

    // Three selected points make two segments: an outline, never a fill.
    Run("filledTwo, outlineTwo = tostring(mesh:CreateShape(true)), tostring(mesh:CreateShape(false))");
    // On the closed square, points 0 to 2 give the segments 0-1 and 1-2. They do not close, so a
    // fill is refused and no shape is added: the count below is 1, from the outline alone.
    EXPECT_EQ(GlobalText("filledTwo"), "false");
    EXPECT_EQ(GlobalText("outlineTwo"), "true");
    K_Mesh* mesh = preview->Mesh();
    ASSERT_EQ(mesh->GetNumShapes(), 1);
    EXPECT_FALSE(mesh->GetShape(0)->fHasFill);
    EXPECT_EQ(mesh->GetShape(0)->GetNumEdges(), 2);

    // The second square's points follow the first's in the mesh, as numbers 4 to 7. The loops move
    // the selection from the first square to the second.
    Run("Square(m, 0)");
    // The second square's points all selected: one filled, outlined shape of four edges, once.
    for (int32_t i = 4; i < 8; ++i)
        mesh->GetPoint(i)->fSelected = true;
    for (int32_t i = 0; i < 4; ++i)
        mesh->GetPoint(i)->fSelected = false;
    Run("first, again = tostring(mesh:CreateShape(true)), tostring(mesh:CreateShape(true))");
    EXPECT_EQ(GlobalText("first"), "true");
    EXPECT_EQ(GlobalText("again"), "true") << "a shape with the same edges is added all the same";
    ASSERT_EQ(mesh->GetNumShapes(), 3);
    // Shape 0 is the outline made earlier; 1 and 2 are the two filled ones.
    for (int32_t i : { 1, 2 }) {
        EXPECT_TRUE(mesh->GetShape(i)->fHasFill) << i;
        EXPECT_TRUE(mesh->GetShape(i)->fHasOutline) << i;
        EXPECT_EQ(mesh->GetShape(i)->GetNumEdges(), 4) << i;
    }
    EXPECT_FALSE(mesh->GetShape(0)->fSelected);

    // Refresh draws the background, the filled squares and the outline, and shows the view.
    const int32_t quality = KavoGlobals::QualityFlags;
    Run("mesh:Refresh()");
    EXPECT_EQ(KavoGlobals::QualityFlags, quality) << "the preference is left alone";
    EXPECT_EQ(Text(Pixel(10, 20)), "10,200,30") << "the outline";
    EXPECT_EQ(Text(Pixel(12, 22)), "40,50,60") << "the background";
    ASSERT_EQ(fLayer.fShown.size(), 1u);
    // The view's centre is (70, 80). At zoom 0.9 a height of 120 pixels shows 2 / 0.9 units, or 54
    // pixels per unit, so the square's centre at x = 0.25 lies about 14 pixels further right.
    const rgb_color middle = Pixel(70 + 14, 80);
    EXPECT_NE(Text(middle), "40,50,60") << "the filled square covers the middle";

    // Framed: the points span x -0.25 .. 0.75 and y -0.5 .. 0.5 in a square view.
    Run("mesh:AutoZoom()");
    // The pan is the centre of the points with its sign turned: their middle is (0.25, 0). The
    // zoom is 0.9 * 2 / 1 = 1.8, which lets the span of 1 fill nine tenths of the view.
    EXPECT_NEAR(preview->fGraphics.fViewOffset.x, -0.25f, 1e-3);
    EXPECT_NEAR(preview->fGraphics.fViewOffset.y, 0.0f, 1e-3);
    EXPECT_NEAR(preview->fGraphics.fViewZoom, 1.8f, 1e-3);
    EXPECT_EQ(fLayer.fShown.size(), 1u) << "AutoZoom does not redraw";
    Run("mesh:Refresh()");
    // Nine tenths of 120 pixels leave a margin of about 6 on each side, and this pixel is 2 from
    // the corner.
    EXPECT_EQ(Text(Pixel(12, 22)), "40,50,60") << "the corner stays clear";
    EXPECT_NE(Text(Pixel(70, 80)), "40,50,60") << "the framed drawing fills the middle";
}

TEST_F(KavoPreviews, AMeshPreviewWithFewerThanTwoPointsFramesItsFrame)
{
    Run("wide = KAVO.MeshPreview(300, 200)");
    auto* preview = Place<QV_MeshPreview>("wide");
    ASSERT_NE(preview, nullptr);
    // Values AutoZoom would not give, so the checks below show that it has set zoom and angle and
    // not just left them.
    preview->fGraphics.fViewZoom = 5.0f;
    preview->fGraphics.fViewAngle = 1.0f;
    preview->Mesh()->NewPoint(QV_Vector2(0.3f, 0.2f), 0);
    // Refresh has to come first: AutoZoom fits to the size of the last drawing.
    Run("wide:Refresh() wide:AutoZoom()");
    EXPECT_FLOAT_EQ(preview->fGraphics.fViewZoom, 0.9f);
    EXPECT_FLOAT_EQ(preview->fGraphics.fViewOffset.x, 0.0f);
    EXPECT_FLOAT_EQ(preview->fGraphics.fViewAngle, 0.0f);
}

TEST_F(KavoPreviews, TheFontPreviewSetsItsTextAtHalfItsHeightRoundedUpAndCentresIt)
{
    // Half the height rounded up is (height + 1) / 2 in whole numbers: 65 gives 33 and 21 gives
    // 11. The two odd heights would catch rounding down.
    const struct {
        int32_t width, height, pixelSize;
    } cases[] = { { 200, 64, 32 }, { 200, 65, 33 }, { 200, 50, 25 }, { 120, 21, 11 } };
    const rgb_color navy { 0, 0, 128, 255 }, white { 255, 255, 255, 255 };
    KavoGlobals::FillCol = navy;
    int n = 0;
    for (const auto& c : cases) {
        // Each size gets a global and a preview of its own, all placed at (10, 20). The one just
        // refreshed is drawn over the earlier ones.
        const std::string name = "size" + std::to_string(++n);
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Run((name + " = KAVO.FontPreview(" + std::to_string(c.width) + ", " + std::to_string(c.height) + ") " + name +
             ":SetPreviewText('Hag') " + name + ":SetFontName('Test Sans')")
                .c_str());
        auto* preview = Place<QV_FontPreview>(name.c_str());
        ASSERT_NE(preview, nullptr);
        Run((name + ":Refresh()").c_str());
        EXPECT_TRUE(ShowsText(*preview, "Hag", c.pixelSize, white, navy));
        // The comparison tells the sizes apart.
        EXPECT_FALSE(ShowsText(*preview, "Hag", c.pixelSize - 1, white, navy));
        EXPECT_FALSE(ShowsText(*preview, "Hag", c.pixelSize + 1, white, navy));
    }
}

TEST_F(KavoPreviews, TheFontPreviewDrawsInTheColourOfNewShapesOnWhiteWhenThatIsDarkAndBlackOtherwise)
{
    // Half the sum of the largest and smallest channel, compared with the middle, fits the table:
    // the greys give 127 and 128, red 127.5 and so black behind it, navy and green 64 and so
    // white. A brightness weighted by channel would make red dark, and the largest channel alone
    // would not tell navy from the lighter grey.
    const rgb_color white { 255, 255, 255, 255 }, black { 0, 0, 0, 255 }, red { 255, 0, 0, 255 },
        navy { 0, 0, 128, 255 }, green { 0, 128, 0, 255 }, darkGrey { 127, 127, 127, 255 },
        lightGrey { 128, 128, 128, 255 };
    K_Style first, second;
    K_Shape shape;
    // The cases give the order of precedence: the template's own fill comes before the first
    // inherited style's, and the second inherited style's before the first's. A style counts only
    // if it defines a fill. If none does, the colour stored in the template's own style is used
    // all the same.
    const struct Case {
        const char* what;
        bool template_;
        // The template's own fill, or none when its own style defines no fill.
        const rgb_color* own;
        const rgb_color* firstFill;
        bool firstDefines;
        const rgb_color* secondFill;
        bool secondDefines;
        rgb_color text;
        rgb_color back;
    } cases[] = {
        { "no template, white", false, nullptr, nullptr, false, nullptr, false, white, black },
        { "no template, pure red", false, nullptr, nullptr, false, nullptr, false, red, black },
        { "no template, navy", false, nullptr, nullptr, false, nullptr, false, navy, white },
        { "grey just below the middle", false, nullptr, nullptr, false, nullptr, false, darkGrey, white },
        { "grey just above the middle", false, nullptr, nullptr, false, nullptr, false, lightGrey, black },
        { "the template's own fill", true, &green, nullptr, false, nullptr, false, green, white },
        { "own fill over a first style's", true, &green, &red, true, nullptr, false, green, white },
        { "the first style where the own defines none", true, nullptr, &red, true, nullptr, false, red, black },
        { "a first style that defines none", true, nullptr, &red, false, nullptr, false, navy, white },
        { "the second style over the first", true, nullptr, &red, true, &navy, true, navy, white },
        { "the first where the second defines none", true, nullptr, &red, true, &navy, false, red, black },
    };
    Run("colours = KAVO.FontPreview(120, 40) colours:SetPreviewText('MWM') colours:SetFontName('Test Sans')");
    auto* preview = Place<QV_FontPreview>("colours");
    ASSERT_NE(preview, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fill colour of new shapes without a template is the colour the case names.
        KavoGlobals::FillCol = c.template_ ? white : c.text;
        shape.fMyStyle.fDefineFillCol = c.own != nullptr;
        // Navy is stored even when the own style does not define a fill. That is the navy expected
        // in the case where the first style defines none either.
        shape.fMyStyle.fFillCol.SetValue(0, c.own ? *c.own : navy);
        first.fDefineFillCol = c.firstDefines;
        first.fFillCol.SetValue(0, c.firstFill ? *c.firstFill : white);
        second.fDefineFillCol = c.secondDefines;
        second.fFillCol.SetValue(0, c.secondFill ? *c.secondFill : white);
        // A style is attached when the case gives it a colour, whether or not it defines the fill,
        // so the flag is tested apart from the pointer.
        shape.fInheritedStyle = c.firstFill ? &first : nullptr;
        shape.fInheritedStyle2 = c.secondFill ? &second : nullptr;
        KavoGlobals::NewShapeProperties = c.template_ ? &shape : nullptr;
        Run("colours:Refresh()");
        // The preview is 40 pixels high, so its text is 20 pixels high.
        EXPECT_TRUE(ShowsText(*preview, "MWM", 20, c.back, c.text));
    }
    // The shape and the styles are locals, and TearDown restores the template only after they are
    // gone. The global is therefore cleared here.
    shape.fInheritedStyle = shape.fInheritedStyle2 = nullptr;
    KavoGlobals::NewShapeProperties = nullptr;
}

TEST_F(KavoPreviews, AFontPreviewWithoutAFoundFontShowsOnlyItsBackgroundAndFrame)
{
    KavoGlobals::FillCol = { 0, 0, 128, 255 };
    Run("plain = KAVO.FontPreview(100, 30) plain:SetPreviewText('Agy')");
    auto* preview = Place<QV_FontPreview>("plain");
    ASSERT_NE(preview, nullptr);
    // Three ways to have no font: no name, a name nobody knows, and a known name in the wrong
    // case.
    for (const char* name : { "", "No Such Font", "test sans" }) {
        SCOPED_TRACE(std::string("font '") + name + "'");
        preview->SetFontName(name);
        Run("plain:Refresh()");
        // The whole inside is background: 98 * 28 pixels, with not one touched by text.
        EXPECT_EQ(CountColor(100, 30, { 255, 255, 255, 255 }), 98 * 28);
        EXPECT_EQ(Text(Pixel(10, 20)), "10,200,30");
        EXPECT_EQ(Text(Pixel(109, 49)), "10,200,30");
        EXPECT_EQ(Text(Pixel(60, 20)), "10,200,30");
    }
    // Nowhere shown, a preview draws nothing and asks for no font.
    QV_FontPreview unplaced(100, 30);
    unplaced.SetFontName("Test Sans");
    AskedNames().clear();
    unplaced.Refresh();
    EXPECT_TRUE(AskedNames().empty());
}

// Puts a point of the mesh at each position, on no curve.
void AddPoints(K_Mesh& mesh, const std::vector<QV_Vector2>& points)
{
    for (const QV_Vector2& p : points)
        mesh.NewPoint(p, 0);
}

TEST_F(KavoPreviews, AutoZoomFitsThePointsOrTheFrameIntoTheRenderedView)
{
    // For points with both a width and a height, the zoom is 0.9 times the largest at which they
    // fit. In a view of 300 by 200, four corners spanning 2 by 1 are limited by the width: 0.9 * 2
    // * 1.5 / 2 = 1.35. A pair with no height or no width is centred but kept at 0.9. Points 1000
    // apart would need 0.0018 and stop at the least zoom, 0.01.
    const struct Case {
        const char* what;
        int32_t width, height;
        std::vector<QV_Vector2> points;
        QV_Vector3 layerOffset;
        float zoom, panX, panY;
    } cases[] = {
        { "an empty mesh: the frame", 300, 200, {}, {}, 0.9f, 0.0f, 0.0f },
        { "one point: the frame", 300, 200, { { 0.3f, 0.2f } }, {}, 0.9f, 0.0f, 0.0f },
        { "a flat pair", 100, 100, { { -0.5f, 0.0f }, { 0.5f, 0.0f } }, {}, 0.9f, 0.0f, 0.0f },
        { "an upright pair", 100, 100, { { 0.2f, -0.5f }, { 0.2f, 0.5f } }, {}, 0.9f, -0.2f, 0.0f },
        { "four corners", 300, 200, { { -1, -0.5f }, { 1, -0.5f }, { 1, 0.5f }, { -1, 0.5f } }, {}, 1.35f, 0, 0 },
        { "off the centre", 100, 100, { { 0, 0 }, { 1, 0.5f } }, {}, 1.8f, -0.5f, -0.25f },
        { "far apart: the least zoom", 100, 100, { { 0, 0 }, { 1000, 1000 } }, {}, 0.01f, -500.0f, -500.0f },
        { "a moved layer", 100, 100, { { -1, -0.5f }, { 1, 0.5f } }, { 0.5f, 0.25f, 0.0f }, 0.9f, -0.5f, -0.25f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* preview = new QV_MeshPreview(c.width, c.height);
        preview->MoveTo(0, 0);
        fLayer.AddView(preview);
        AddPoints(*preview->Mesh(), c.points);
        // Moves the layer and not the points, so AutoZoom has to frame the points where the layer
        // puts them: centred on (0.5, 0.25), which gives a pan of (-0.5, -0.25).
        preview->VectorLayer()->fTranslation.SetValue(0, c.layerOffset);
        // Gives the view the drawn size that AutoZoom needs. The values set next are meant to be
        // overwritten.
        preview->Refresh();
        preview->fGraphics.fViewZoom = 5.0f;
        preview->fGraphics.fViewAngle = 1.0f;
        // Drops the rectangle that Refresh reported, so the list shows AutoZoom's doing alone.
        fLayer.fShown.clear();
        preview->AutoZoom();
        // The layer's transform is a float matrix: a little off for large positions.
        const auto near = [](float value) { return 1e-4f * std::max(1.0f, std::fabs(value)); };
        EXPECT_NEAR(preview->fGraphics.fViewZoom, c.zoom, near(c.zoom));
        EXPECT_NEAR(preview->fGraphics.fViewOffset.x, c.panX, near(c.panX));
        EXPECT_NEAR(preview->fGraphics.fViewOffset.y, c.panY, near(c.panY));
        EXPECT_EQ(preview->fGraphics.fViewAngle, 0.0f);
        EXPECT_TRUE(fLayer.fShown.empty()) << "AutoZoom does not redraw";
        // The layer owns its views, so the preview is taken out before it is deleted here.
        fLayer.RemoveView(preview);
        delete preview;
    }
}

// The points alone would be enough to frame, so the missing first drawing is the one reason for
// AutoZoom to leave zoom, angle and pan as they are.
TEST_F(KavoPreviews, AutoZoomBeforeTheFirstRenderChangesNothing)
{
    auto* preview = new QV_MeshPreview(300, 200);
    fLayer.AddView(preview);
    AddPoints(*preview->Mesh(), { { -1, -0.5f }, { 1, 0.5f } });
    preview->fGraphics.fViewZoom = 5.0f;
    preview->fGraphics.fViewAngle = 1.0f;
    preview->fGraphics.fViewOffset = QV_Vector2(0.5f, 0.5f);
    preview->AutoZoom();
    EXPECT_EQ(preview->fGraphics.fViewZoom, 5.0f);
    EXPECT_EQ(preview->fGraphics.fViewAngle, 1.0f);
    EXPECT_EQ(preview->fGraphics.fViewOffset.x, 0.5f);
    EXPECT_TRUE(fLayer.fShown.empty());
}

// A curve through the positions, every point a corner and selected as the mask says.
K_Curve* AddCurve(K_Mesh& mesh, const std::vector<QV_Vector2>& points, bool closed, const std::vector<bool>& selected)
{
    K_Curve* curve = mesh.AddCurve();
    // Each point is appended: the curve's present number of points is the next free index. Point i
    // of the curve is thus entry i of the list.
    for (const QV_Vector2& p : points)
        curve->AddPoint(mesh.NewPoint(p, 0), curve->GetNumPoints(), 0);
    for (int32_t i = 0; i < curve->GetNumPoints(); ++i) {
        curve->SetCurvature(i, K_Curve::PEAKED, 0);
        // The mask needs an entry for each point of the curve, as the index is not checked.
        curve->GetPoint(i)->fSelected = selected[static_cast<size_t>(i)];
    }
    curve->fClosed = closed;
    return curve;
}

// Segment i runs from point i to the next. The closed square has segments 0 to 3, the last one
// from point 3 back to point 0, while the open line has just 0 and 1.
const std::vector<QV_Vector2> kSquare { { -0.5f, -0.5f }, { 0.5f, -0.5f }, { 0.5f, 0.5f }, { -0.5f, 0.5f } };
const std::vector<QV_Vector2> kTriangle { { -0.5f, -0.5f }, { 0.5f, -0.5f }, { 0.0f, 0.5f } };
const std::vector<QV_Vector2> kOpenLine { { -0.5f, 0.0f }, { 0.0f, 0.2f }, { 0.5f, 0.0f } };

// A segment is taken when both its ends are selected. An outline needs at least one such segment,
// while a fill needs them to form a closed loop; otherwise CreateShape returns false and adds
// nothing.
TEST_F(KavoPreviews, CreateShapeTakesTheSegmentsOfTheSelectedPoints)
{
    const struct Case {
        const char* what;
        // A reference is enough, since the point lists are constants that outlive the table.
        const std::vector<QV_Vector2>& points;
        bool closed;
        std::vector<bool> selected;
        bool fill;
        bool made;
        // Each edge as segment index and flags; the curve is 0.
        std::vector<std::pair<int32_t, int32_t>> edges;
    } cases[] = {
        { "a closed square, filled", kSquare, true, { 1, 1, 1, 1 }, true, true, { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } } },
        { "a closed square, outlined", kSquare, true, { 1, 1, 1, 1 }, false, true, { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } } },
        { "a closed triangle, filled", kTriangle, true, { 1, 1, 1 }, true, true, { { 0, 0 }, { 1, 0 }, { 2, 0 } } },
        // The unselected points are loose while the shape is built, and so, along the curve, are
        // the selected ones.
        { "the closing segment alone", kSquare, true, { 1, 0, 0, 1 }, false, true, { { 3, K_Shape::EDGE_LOOSE } } },
        { "two neighbours, filled", kSquare, true, { 0, 1, 1, 0 }, true, false, {} },
        { "two neighbours, outlined", kSquare, true, { 0, 1, 1, 0 }, false, true, { { 1, K_Shape::EDGE_LOOSE } } },
        { "three of four, filled", kSquare, true, { 1, 1, 1, 0 }, true, false, {} },
        { "two opposite points", kSquare, true, { 1, 0, 1, 0 }, false, false, {} },
        { "nothing selected", kSquare, true, { 0, 0, 0, 0 }, false, false, {} },
        { "an open line, filled", kOpenLine, false, { 1, 1, 1 }, true, false, {} },
        { "an open line, outlined: loose edges", kOpenLine, false, { 1, 1, 1 }, false, true,
          { { 0, K_Shape::EDGE_LOOSE }, { 1, K_Shape::EDGE_LOOSE } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A preview in no layer and not yet drawn is enough here: making shapes works on the mesh
        // alone.
        QV_MeshPreview preview(100, 100);
        K_Mesh& mesh = *preview.Mesh();
        AddCurve(mesh, c.points, c.closed, c.selected);
        EXPECT_EQ(preview.CreateShape(c.fill), c.made);
        ASSERT_EQ(mesh.GetNumShapes(), c.made ? 1 : 0);
        if (!c.made)
            continue;
        const K_Shape& shape = *mesh.GetShape(0);
        EXPECT_EQ(shape.fHasFill, c.fill);
        EXPECT_TRUE(shape.fHasOutline);
        std::vector<std::pair<int32_t, int32_t>> edges;
        for (int32_t e = 0; e < shape.GetNumEdges(); ++e) {
            EXPECT_EQ(shape.fEdgeCurveIDs[static_cast<size_t>(e)], 0);
            // Segment and flags are paired, so one comparison checks the edges, their order and
            // their loose marks.
            edges.emplace_back(shape.fEdgeSegmentIDs[static_cast<size_t>(e)], shape.fEdgeFlags[static_cast<size_t>(e)]);
        }
        EXPECT_EQ(edges, c.edges);
    }
}

// Covers what a new shape takes over and what CreateShape leaves behind: the style from the
// template or the defaults, the selection of the other shapes, and the loose marks of the points.
TEST_F(KavoPreviews, ANewShapeTakesTheNewShapeStyleAndIsAddedEvenWhenItRepeatsAnother)
{
    QV_MeshPreview preview(100, 100);
    K_Mesh& mesh = *preview.Mesh();
    AddCurve(mesh, kSquare, true, { 1, 1, 1, 1 });
    // A second square whose points stay unselected, so loose while the selection is tested.
    AddCurve(mesh, kTriangle, true, { 0, 0, 0 });

    // Without a template the style is the defaults'.
    KavoGlobals::FillCol = { 10, 20, 30, 255 };
    ASSERT_TRUE(preview.CreateShape(false));
    EXPECT_EQ(Text(mesh.GetShape(0)->fMyStyle.fFillCol.Value()), "10,20,30");
    // Selected by hand, so that the later check shows the next CreateShape deselecting it.
    mesh.GetShape(0)->fSelected = true;

    K_Shape style;
    style.fMyStyle.fFillCol.SetValue(0, rgb_color { 200, 100, 50, 255 });
    style.fMyStyle.fLineCol.SetValue(0, rgb_color { 1, 2, 3, 255 });
    // The template is a local shape, so the pointer is cleared again below, before the shape goes
    // out of scope.
    KavoGlobals::NewShapeProperties = &style;
    ASSERT_TRUE(preview.CreateShape(true));
    // Repeated edges are no reason to refuse, so the mesh ends up with three shapes.
    ASSERT_TRUE(preview.CreateShape(true)) << "the same edges again";
    KavoGlobals::NewShapeProperties = nullptr;
    ASSERT_EQ(mesh.GetNumShapes(), 3);
    EXPECT_FALSE(mesh.GetShape(0)->fSelected) << "the other shapes are deselected";
    for (int32_t i : { 1, 2 }) {
        const K_Shape& made = *mesh.GetShape(i);
        EXPECT_TRUE(made.fHasFill);
        EXPECT_TRUE(made.fHasOutline);
        EXPECT_EQ(made.GetNumEdges(), 4);
        EXPECT_EQ(Text(made.fMyStyle.fFillCol.Value()), "200,100,50") << i;
        EXPECT_EQ(Text(made.fMyStyle.fLineCol.Value()), "1,2,3") << i;
    }
    // The marks are those of the editor again: unselected points on closed curves are not loose.
    for (int32_t i = 0; i < mesh.GetNumPoints(); ++i)
        EXPECT_FALSE(mesh.GetPoint(i)->fLoose) << "point " << i;
    // Also after a refusal.
    for (int32_t i = 0; i < 4; ++i)
        mesh.GetPoint(i)->fSelected = i < 2;
    EXPECT_FALSE(preview.CreateShape(true));
    for (int32_t i = 0; i < mesh.GetNumPoints(); ++i)
        EXPECT_FALSE(mesh.GetPoint(i)->fLoose) << "point " << i;
}

// An effect the editor previews, which notes the quality flags of the drawing it is part of.
class QualityProbe : public K_ShapeStyle {
public:
    // Without this the editor's drawing could pass the effect over, and Render would note nothing.
    bool HasEditorPreview() const override { return true; }
    void Render(XGraphics* graphics, QV_PixelBuffer*, QV_Rect, QV_BoundingBox, QV_PixelBuffer*, KavoDoc*, KavoLayer*,
                float, K_Shape*, bool) override
    {
        // Notes the flags the drawing carries beside the global preference, both read while the
        // drawing is under way. A preference that is changed and then put back would show up here.
        Seen().push_back({ graphics->fDrawing.QualityFlags(), KavoGlobals::QualityFlags });
    }
    // The drawing's flags and the preference, per render.
    static std::vector<std::pair<int32_t, int32_t>>& Seen()
    {
        // The list belongs to the class and not to an effect, so the test can read it without a
        // pointer to the probe.
        static std::vector<std::pair<int32_t, int32_t>> seen;
        return seen;
    }
};

TEST_F(KavoPreviews, TheMeshPreviewDrawsAtItsOwnQualityAndLeavesThePreferenceAlone)
{
    KavoGlobals::BackCol = { 40, 50, 60, 255 };
    Run("quality = KAVO.MeshPreview(120, 120)");
    auto* preview = Place<QV_MeshPreview>("quality");
    ASSERT_NE(preview, nullptr);
    K_Mesh& mesh = *preview->Mesh();
    AddCurve(mesh, kSquare, true, { 1, 1, 1, 1 });
    ASSERT_TRUE(preview->CreateShape(true));
    // The probe is part of the shape's fill, so it is rendered whenever Refresh draws this shape.
    mesh.GetShape(0)->fMyStyle.fFillEffect1 = new QualityProbe;
    QualityProbe::Seen().clear();
    // The preferences have no flag set, the low sixteen all set, and a mixture. The drawing has to
    // carry the same flags for each, which shows that none of the preference gets into it.
    for (const int32_t preference : { 0, 0xFFFF, 1646 }) {
        SCOPED_TRACE(preference);
        KavoGlobals::QualityFlags = preference;
        // Emptied on each round, so that the check below cannot pass on what an earlier round
        // noted.
        QualityProbe::Seen().clear();
        Run("quality:Refresh()");
        ASSERT_FALSE(QualityProbe::Seen().empty()) << "the effect preview is drawn";
        for (const auto& seen : QualityProbe::Seen()) {
            EXPECT_EQ(seen.first, 1516);
            EXPECT_EQ(seen.second, preference) << "the script-visible value is not changed meanwhile";
        }
        EXPECT_EQ(KavoGlobals::QualityFlags, preference);
        EXPECT_EQ(Text(Pixel(12, 22)), "40,50,60") << "the background";
        EXPECT_EQ(Text(Pixel(10, 20)), "10,200,30") << "the frame";
        // The last pixel of the view: 10 + 120 - 1 and 20 + 120 - 1.
        EXPECT_EQ(Text(Pixel(129, 139)), "10,200,30");
    }
}

} // namespace
