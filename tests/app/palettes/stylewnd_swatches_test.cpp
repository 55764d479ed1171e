// The style palette's swatches: the menu of the swatches folder, loading and placing the
// picture, picking colours from it, and the brush area's drawing and click.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "framework/core/streams/qv_filestream.h"
#include "framework/graphics/fonts/fontservices.h"
#include "framework/gui/interfacecolors.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/buttons/qv_shortbutton.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/styles/k_brush.h"
#include "lib_kavo/styles/k_style.h"
#include "tests/app/modalanswer.h"
#include "tests/app/palettes/stylewndtest.h"

namespace {

using test::StyleRun;

// All four channels must match exactly, alpha included. This matters for the tests where a pick
// has to leave the swatch's own alpha alone.
bool Same(const rgb_color& a, const rgb_color& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// A pixel of the layer's back image.
rgb_color LayerPixel(QV_Layer& layer, int32_t x, int32_t y)
{
    // The image stores its bytes in the order blue, green, red, alpha, so they are put back in
    // red, green, blue order here. Indexing them straight through would swap red and blue.
    const uint8_t* pixel = BufferOf(layer.BackImage()).PixelAt(x, y);
    return rgb_color { pixel[2], pixel[1], pixel[0], pixel[3] };
}

// These tests share StyleRun's window and palette helpers, but need control over when the swatches
// picture is loaded, because the picture and its menu are reached through static StyleWnd
// functions and not through one palette.
class SwatchesRun : public StyleRun {
protected:
    // The palette built with a swatches picture not yet loaded.
    static test::ProbeStyle& Fresh(KavoWnd& window, bool advanced = false)
    {
        // The picture has to be freed before Install, since the palette built at start-up may have
        // loaded one already. A test that checks which file gets loaded would otherwise see what
        // was left from before.
        StyleWnd::SwatchesImage().Free();
        return Install(window, nullptr, advanced);
    }
};

// The folder gets 101 pictures, one more than the menu lists. The expected 102 items are 100
// pictures, a separator and the custom item.
TEST_F(SwatchesRun, TheMenuListsTheFirstHundredPicturesAlphabeticallyThenTheCustomItem)
{
    // Each picture is as wide as its number plus one, to tell them apart.
    for (int32_t i = 0; i <= 100; ++i) {
        char name[32];
        // The files are written from s100.png down to s000.png, so the order of creation is the
        // reverse of the alphabetical one and cannot make the order check pass by accident. With i
        // = 0 the name is s100.png and the width is 101.
        std::snprintf(name, sizeof name, "/s%03d.png", 100 - i);
        WritePicture(SwatchesFolder() + name, 100 - i + 1, 1, { { 9, 9, 9, 255 } });
    }
    // A file that is not a picture by its extension must not take a place in the menu. If it were
    // listed, it would show up in the count or in the label checks.
    test::WriteFile(SwatchesFolder() + "/notes.txt", "not a picture");
    RunApp([](test::TestKavo&, KavoWnd& window) {
        test::ProbeStyle& style = Fresh(window);
        QV_Menu& menu = *StyleWnd::SwatchesMenu();
        EXPECT_EQ(menu.Title(), QV_String("Color Swatches"));
        EXPECT_EQ(style.fSwatchesPopup->Menu(), &menu);
        ASSERT_EQ(menu.CountItems(), 102);
        // Collecting the codes in a set shows that they are distinct. A hundred different values
        // with 8500 as the smallest and 8599 as the largest leave no gap in the range. The test
        // does not ask for the codes to rise with the labels.
        std::set<int32_t> codes;
        for (int32_t i = 0; i < 100; ++i) {
            codes.insert(menu.CodeAt(i));
            if (i > 0) {
                EXPECT_LT(std::string(menu.LabelAt(i - 1).Buffer()), std::string(menu.LabelAt(i).Buffer())) << i;
            }
        }
        EXPECT_EQ(codes.size(), 100u);
        EXPECT_EQ(*codes.begin(), 8500);
        EXPECT_EQ(*codes.rbegin(), 8599);
        EXPECT_TRUE(menu.LabelAt(100).IsEmpty()) << "a separator";
        EXPECT_EQ(menu.CodeAt(100), 0);
        EXPECT_EQ(menu.LabelAt(101), QV_String("Custom Image..."));
        EXPECT_EQ(menu.CodeAt(101), 8020);

        // The first item is the one chosen, and its picture is the one loaded.
        EXPECT_EQ(menu.FirstChecked(), 0);
        // The expected width is worked out from the label, because the test does not fix which of
        // the 101 files is left out. Skipping the leading letter, "s001.png" gives 1, and that
        // picture was written 2 pixels wide.
        const int32_t number = std::atoi(menu.LabelAt(0).Buffer() + 1);
        EXPECT_EQ(StyleWnd::SwatchesImage().Width(), number + 1);
        EXPECT_EQ(StyleWnd::SwatchesImage().Height(), 1);
    });
}

// A broken file still gets its menu item, but it is passed over when a picture is loaded. The
// pictures here have widths 3 and 5, so the width alone tells which one is in memory.
TEST_F(SwatchesRun, PicturesThatDoNotLoadAreSkippedAndTheCustomPictureComesFromTheOpenDialog)
{
    // The name sorts before b_good.png, so the broken file is the first candidate when the palette
    // looks for a picture to load.
    test::WriteFile(SwatchesFolder() + "/a_broken.png", "no picture in here");
    WritePicture(SwatchesFolder() + "/b_good.png", 3, 2, { { 1, 2, 3, 255 } });
    const std::string custom = fRoot + "/files/custom.png";
    WritePicture(custom, 5, 4, { { 7, 7, 7, 255 } });
    RunApp([&](test::TestKavo&, KavoWnd& window) {
        test::ProbeStyle& style = Fresh(window);
        QV_Menu& menu = *style.fSwatchesPopup->Menu();
        // Two files, the separator and the custom item make four; the listing does not test
        // whether a file can be decoded.
        ASSERT_EQ(menu.CountItems(), 4);
        EXPECT_EQ(menu.LabelAt(0), QV_String("a_broken.png"));
        EXPECT_EQ(StyleWnd::SwatchesImage().Width(), 3) << "the picture that loads";

        // Choosing the broken file leaves the picture as it was.
        style.fSwatchesPopup->SendWhat(menu.CodeAt(0));
        EXPECT_EQ(StyleWnd::SwatchesImage().Width(), 3);
        style.fSwatchesPopup->SendWhat(menu.CodeAt(1));
        EXPECT_EQ(StyleWnd::SwatchesImage().Width(), 3);

        // The custom item asks for a picture, which then loads; no item stays checked for it.
        Dialogs().answers.push_back(custom);
        style.fSwatchesPopup->SendWhat(8020);
        // This is an assertion and not an expectation because the next line takes the first
        // request by index, which must exist.
        ASSERT_EQ(Dialogs().requests.size(), 1u);
        const Platform::FileDialogRequest& request = Dialogs().requests[0];
        EXPECT_EQ(request.title, "Select Image");
        ASSERT_FALSE(request.filters.empty());
        EXPECT_EQ(request.filters[0].name, "Image Files");
        EXPECT_NE(request.filters[0].pattern.find("*.png"), std::string::npos);
        EXPECT_EQ(StyleWnd::SwatchesImage().Width(), 5);
        EXPECT_EQ(StyleWnd::SwatchesImage().Height(), 4);
        // The custom picture is not one of the listed files, so the check mark of the item chosen
        // earlier has to go.
        EXPECT_EQ(menu.FirstChecked(), -1);

        // A path that does not load changes nothing; cancelling neither.
        QV_Message broken(8020);
        // A message that already carries a path is loaded from that path without asking. The
        // request count at the end confirms it: of the two requests, one belongs to the custom
        // picture and one to the cancelled dialog, and none to this message.
        broken.Set("path", (fRoot + "/files/missing.png").c_str());
        style.HandleMessage(&broken);
        style.fSwatchesPopup->SendWhat(8020);
        EXPECT_EQ(StyleWnd::SwatchesImage().Width(), 5);
        EXPECT_EQ(Dialogs().requests.size(), 2u);
    });
}

// The swatches folder is left empty, so the palette starts without a picture and each case then
// brings its own by message.
TEST_F(SwatchesRun, ThePictureIsCentredInTheSwatchesAreaAndScaledDownWhenItDoesNotFit)
{
    RunApp([&](test::TestKavo&, KavoWnd& window) {
        test::ProbeStyle& style = Fresh(window);
        const QV_Point corner = In(style, style.fSwatchesArea, 0, 0);
        // The rectangle includes its right and bottom edges, hence the minus one here and the plus
        // one wherever a size is taken from it again.
        const QV_Rect area(corner.x, corner.y, corner.x + style.fSwatchesArea->Width() - 1,
                           corner.y + style.fSwatchesArea->Height() - 1);
        EXPECT_EQ(style.SwatchesRect(), area) << "no picture";
        EXPECT_EQ(area.bottom - area.top + 1, 111);
        const int32_t w = area.right - area.left + 1;
        const int32_t h = area.bottom - area.top + 1;
        // A picture that fits is centred across but stays at the top of the area. A scaled one
        // fills one direction and is centred in the other, with its far edge at the start plus the
        // scaled size. For "too wide", 20 rows at scale 0.5 become 10, so with an area 111 high
        // the top offset is (111 - 10 + 1) / 2 = 51 and the bottom offset is 61.
        const struct {
            const char* what;
            int32_t width, height;
            float scale;
            QV_Rect rect;
        } cases[] = {
            { "fits", 21, 10, 1.0f, { area.left + (w - 21) / 2, area.top, area.left + (w - 21) / 2 + 20, area.top + 9 } },
            { "exactly", w, h, 1.0f, area },
            { "too wide", 2 * w, 20, 0.5f,
              { area.left, area.top + (h - 10 + 1) / 2, area.right, area.top + (h - 10 + 1) / 2 + 10 } },
            { "too tall", 40, 2 * h, 0.5f,
              { area.left + (w - 20 + 1) / 2, area.top, area.left + (w - 20 + 1) / 2 + 20, area.bottom } },
        };
        for (const auto& c : cases) {
            const std::string path = fRoot + "/files/" + c.what + ".png";
            WritePicture(path, c.width, c.height, { { 1, 1, 1, 255 } });
            QV_Message chosen(8020);
            chosen.Set("path", path.c_str());
            style.HandleMessage(&chosen);
            // The load is asserted first, since after a failed load the old picture stays and the
            // rectangle below would be checked against the wrong size.
            ASSERT_EQ(StyleWnd::SwatchesImage().Width(), c.width) << c.what;
            EXPECT_EQ(style.SwatchesRect(), c.rect) << c.what;
            EXPECT_FLOAT_EQ(style.fSwatchScale, c.scale) << c.what;
        }
    });
}

// The drag has three parts: picks inside the picture, a move outside it, and a move after the
// button is released. The later cases reuse the same picture with single clicks.
TEST_F(SwatchesRun, DraggingOverThePicturePicksFillOrLineColoursUnderOneUndoStep)
{
    const rgb_color red { 250, 0, 0, 255 }, green { 0, 250, 0, 255 }, blue { 0, 0, 250, 255 },
        white { 255, 255, 255, 255 };
    // The colours are given row by row: red and green on top, blue and white below. The picture
    // fits unscaled, so one screen pixel stands for one picture pixel.
    WritePicture(SwatchesFolder() + "/four.png", 2, 2, { red, green, blue, white });
    RunApp([&](test::TestKavo&, KavoWnd& window) {
        test::ProbeStyle& style = Fresh(window);
        const QV_Rect rect = style.SwatchesRect();
        ASSERT_EQ(rect.right - rect.left + 1, 2);
        KavoDoc& document = *window.document;

        // Left: the fill, keeping the swatch's alpha; every move picks again.
        style.fFillSwatch->SetValue(rgb_color { 0, 0, 0, 77 });
        // The level is noted before the press, so that the check after the release counts the
        // whole drag and not each pick.
        const int32_t undo = document.fUndoLevel;
        style.DispatchMouseDown(rect.left, rect.top, MOUSE_BUTTON_LEFT, 0, nullptr);
        // Red, green and blue come from the picture, whose pixel has alpha 255, while the 77 set
        // beforehand must survive.
        EXPECT_TRUE(Same(style.fFillSwatch->Value(), rgb_color { 250, 0, 0, 77 }));
        style.DispatchMouseMoved(rect.left + 1, rect.top + 1, 0, nullptr);
        EXPECT_TRUE(Same(style.fFillSwatch->Value(), rgb_color { 255, 255, 255, 77 }));
        style.DispatchMouseMoved(rect.right + 5, rect.top, 0, nullptr);
        style.DispatchMouseUp(rect.right + 5, rect.top, MOUSE_BUTTON_LEFT, 0, nullptr);
        EXPECT_EQ(style.fSent, (std::vector<int32_t> { 8003, 8003 })) << "nothing outside the picture";
        EXPECT_EQ(document.fUndoLevel, undo + 1) << "one undo step for the drag";
        style.DispatchMouseMoved(rect.left, rect.top + 1, 0, nullptr);
        EXPECT_EQ(style.fSent.size(), 2u) << "no button, no pick";

        // The right button, or a modifier, picks the line colour; disabled swatches stay.
        const struct {
            const char* what;
            int32_t button;
            int32_t modifiers;
            bool fillEnabled, lineEnabled;
            std::vector<int32_t> sent;
            rgb_color fill, line;
        } cases[] = {
            { "right", MOUSE_BUTTON_RIGHT, 0, true, true, { 8007 }, white, green },
            { "shift left", MOUSE_BUTTON_LEFT, MODIFIER_SHIFT, true, true, { 8007 }, white, green },
            { "right, line disabled", MOUSE_BUTTON_RIGHT, 0, true, false, {}, white, white },
            { "left, fill disabled", MOUSE_BUTTON_LEFT, 0, false, true, {}, white, white },
            { "shift left, line disabled", MOUSE_BUTTON_LEFT, MODIFIER_SHIFT, true, false, { 8003 }, green, white },
        };
        // Each case clicks the top right pixel, which is green, with both swatches reset to white,
        // so a swatch that should be left alone is seen to stay white. The last two line cases
        // differ: the right button with a disabled line swatch picks nothing, whereas shift with
        // the left button falls back to the fill and sends 8003.
        for (const auto& c : cases) {
            style.fSent.clear();
            style.fFillSwatch->SetValue(white);
            style.fLineSwatch->SetValue(white);
            style.fFillSwatch->Enable(c.fillEnabled);
            style.fLineSwatch->Enable(c.lineEnabled);
            style.DispatchMouseDown(rect.left + 1, rect.top, c.button, c.modifiers, nullptr);
            style.DispatchMouseUp(rect.left + 1, rect.top, c.button, c.modifiers, nullptr);
            EXPECT_EQ(style.fSent, c.sent) << c.what;
            EXPECT_TRUE(Same(style.fFillSwatch->Value(), c.fill)) << c.what;
            EXPECT_TRUE(Same(style.fLineSwatch->Value(), c.line)) << c.what;
        }
        style.fFillSwatch->Enable(true);

        // Scaled down, the point maps to the pixel nearest it, clamped to the picture.
        const std::string wide = fRoot + "/files/wide.png";
        // Twice the width of the area forces a scale of exactly 0.5. The left half of the picture
        // is red and the right half blue, so each end of the scaled rectangle has a colour of its
        // own.
        const int32_t areaWidth = style.fSwatchesArea->Width();
        std::vector<rgb_color> halves;
        for (int32_t x = 0; x < 2 * areaWidth; ++x)
            halves.push_back(x < areaWidth ? red : blue);
        halves.insert(halves.end(), halves.begin(), halves.end());
        WritePicture(wide, 2 * areaWidth, 2, halves);
        QV_Message chosen(8020);
        chosen.Set("path", wide.c_str());
        style.HandleMessage(&chosen);
        const QV_Rect scaled = style.SwatchesRect();
        ASSERT_FLOAT_EQ(style.fSwatchScale, 0.5f);
        // The two opposite corners test the limits of the mapping. Two rows at half scale make
        // one, so by the placing rule the bottom edge lies one below the top. Divided by 0.5 that
        // is row 2, past the last row 1, and without the clamp the pick would read beyond the
        // picture.
        for (const auto& point : { std::pair<QV_Point, rgb_color> { { scaled.left, scaled.top }, red },
                                   { { scaled.right, scaled.bottom }, blue } }) {
            style.DispatchMouseDown(point.first.x, point.first.y, MOUSE_BUTTON_LEFT, 0, nullptr);
            style.DispatchMouseUp(point.first.x, point.first.y, MOUSE_BUTTON_LEFT, 0, nullptr);
            EXPECT_TRUE(Same(style.fFillSwatch->Value(), point.second)) << point.first.x;
        }
    });
}

// The area is drawn straight into the layer's back image and read back from there. One brush
// serves all the cases and is recoloured in place for each of them.
TEST_F(SwatchesRun, TheBrushAreaShowsTheBrushAndIsDimmedWithoutAnOutline)
{
    RunApp([&](test::TestKavo&, KavoWnd& window) {
        test::ProbeStyle& style = Fresh(window);
        QV_Layer& layer = *window.mainLayer;
        auto* brush = new K_Brush;
        brush->fName.Set("Square.png");
        ASSERT_EQ(brush->fImage.Allocate(4, 4, 32), 0);
        // The list is shared by the whole program, so the brush is taken out and deleted again at
        // the end of the test.
        BrushList().Add(brush);
        MeshLayer& vector = FirstLayer(window);
        K_Shape* shape = AddShape(vector.Mesh(), 0.0f);

        const rgb_color background = InterfaceColor(IC_TEXT_BACKGROUND);
        const rgb_color dim = InterfaceColor(IC_DISABLED_TEXT_BACKGROUND);
        const rgb_color green { 0, 200, 0, 255 };
        // A colour brush is drawn with its own alpha, so at alpha 0 the background shows through.
        // With the outline off, the expected colour is the rounded average of the two interface
        // colours: 255 and 240, for example, would give (255 + 240 + 1) / 2 = 248.
        const struct {
            const char* what;
            bool brush;
            bool colorBrush;
            uint8_t brushAlpha;
            bool shapeWithoutOutline;
            rgb_color inside;
        } cases[] = {
            { "no brush", false, false, 255, false, background },
            { "plain brush", true, false, 255, false, green },
            { "colour brush, transparent", true, true, 0, false, background },
            { "colour brush, solid", true, true, 255, false, green },
            { "outline off", false, false, 255, true,
              { uint8_t((background.r + dim.r + 1) / 2), uint8_t((background.g + dim.g + 1) / 2),
                uint8_t((background.b + dim.b + 1) / 2), 255 } },
        };
        for (const auto& c : cases) {
            rgb_color picture = green;
            picture.a = c.brushAlpha;
            const QV_PixelBuffer pixels = BufferOf(brush->fImage);
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 4; ++x) {
                    uint8_t* p = pixels.PixelAt(x, y);
                    // The bytes are written as blue, green, red, alpha, the same order in which
                    // LayerPixel reads them.
                    p[0] = picture.b, p[1] = picture.g, p[2] = picture.r, p[3] = picture.a;
                }
            brush->fIsColor = c.colorBrush;
            // The shape is selected just for the case without an outline. In the others nothing is
            // selected, so the palette shows the defaults, whose brush name is set below.
            shape->fSelected = c.shapeWithoutOutline;
            shape->fHasOutline = !c.shapeWithoutOutline;
            StyleWnd::DefaultShape().fMyStyle.fBrushName.Set(c.brush ? "Square.png" : "");
            Update(style);
            // The palette finds the brush by its name, so an empty name must leave it without one
            // before anything is drawn.
            ASSERT_EQ(style.fBrush != nullptr, c.brush) << c.what;
            style.DrawBrushArea();
            const QV_Rect r = style.fBrushArea->WindowRect();
            EXPECT_TRUE(Same(LayerPixel(layer, r.left, r.top), InterfaceColor(IC_WIDGET_OUTLINE))) << c.what;
            // The corner pixel belongs to the frame, so the fill is sampled two pixels further in.
            // A difference of 2 per channel is allowed for blending.
            const rgb_color inside = LayerPixel(layer, r.left + 2, r.top + 2);
            EXPECT_NEAR(inside.r, c.inside.r, 2) << c.what;
            EXPECT_NEAR(inside.g, c.inside.g, 2) << c.what;
            EXPECT_NEAR(inside.b, c.inside.b, 2) << c.what;
        }
        // The name is cleared and the palette refreshed before the brush is deleted, so that
        // neither the static default shape nor the palette still refers to it.
        StyleWnd::DefaultShape().fMyStyle.fBrushName.Set("");
        style.Refresh(nullptr);
        BrushList().Remove(brush);
        delete brush;
    });
}

// A click needs both halves: the press arms it and the release in the brush area decides whether
// 8012 is sent.
TEST_F(SwatchesRun, AClickInTheBrushAreaAsksForTheBrushSettingsOnlyWhenArmedAndOutlined)
{
    test::ModalAnswers answers;
    RunApp([&](test::TestKavo&, KavoWnd& window) {
        test::ProbeStyle& style = Fresh(window);
        MeshLayer& vector = FirstLayer(window);
        K_Shape* shape = AddShape(vector.Mesh(), 0.0f);
        auto* solid = new Mesh3DLayer;
        window.document->AddLayer(solid);
        enum Shown { DEFAULTS, OUTLINED, NO_OUTLINE, MATERIAL };
        const struct {
            const char* what;
            Shown shown;
            bool pressInside;
            bool sent;
        } cases[] = {
            { "defaults", DEFAULTS, true, true },
            { "outlined shape", OUTLINED, true, true },
            { "pressed elsewhere", DEFAULTS, false, false },
            { "outline off", NO_OUTLINE, true, false },
            { "material", MATERIAL, true, false },
        };
        for (const auto& c : cases) {
            // Three settings together choose what is shown: the shape's selection, its outline
            // flag and the current layer. All are set again in each pass, so no case depends on
            // the one before it.
            shape->fSelected = c.shown == OUTLINED || c.shown == NO_OUTLINE;
            shape->fHasOutline = c.shown != NO_OUTLINE;
            window.document->SetSelLayer(c.shown == MATERIAL ? static_cast<KavoLayer*>(solid) : &vector);
            Update(style);
            style.fSent.clear();
            const QV_Point inside = In(style, style.fBrushArea, 5, 5);
            // The press outside is placed just left of the copy button, while the release is
            // inside the brush area in every case. Only the place of the press therefore separates
            // "pressed elsewhere" from "defaults".
            const QV_Point press = c.pressInside ? inside : In(style, style.fCopyButton, -4, 2);
            // 8012 runs the brush settings dialog, which is cancelled.
            test::ModalAnswer* answer = c.sent ? &answers.Answer(window, MSG_CANCEL) : nullptr;
            style.DispatchMouseDown(press.x, press.y, MOUSE_BUTTON_LEFT, 0, nullptr);
            // Arming depends on the position alone; a missing outline or a material stops the
            // message later, at the release.
            EXPECT_EQ(style.fBrushClickArmed, c.pressInside) << c.what;
            style.DispatchMouseUp(inside.x, inside.y, MOUSE_BUTTON_LEFT, 0, nullptr);
            EXPECT_EQ(style.fSent, c.sent ? std::vector<int32_t> { 8012 } : std::vector<int32_t> {}) << c.what;
            if (answer) {
                EXPECT_TRUE(answer->fShown) << c.what;
            }
            // The release disarms the click whether or not it sent anything, so a later release
            // cannot count as a click.
            EXPECT_FALSE(style.fBrushClickArmed);
        }
    });
}

} // namespace
