// The Brush Settings dialog: the grid's size and picking, what choosing a brush does to the
// controls, showing and writing a style, validation, and the preview's pixels. The brush list
// holds small brushes loaded from pictures the test writes, whose names carry their defaults;
// modal runs are answered from inside their loop, where the dialog is on its own window.
#include "app/dialogs/brushdlog.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/streams/qv_memstream.h"
#include "framework/graphics/imagefiles/pngwriter.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/lists/qv_scrollbar.h"
#include "framework/gui/widgets/lists/qv_scrollingview.h"
#include "lib_kavo/styles/k_brush.h"
#include "lib_kavo/styles/k_style.h"
#include "tests/app/modalanswer.h"
#include "tests/framework/gui/dialogs/dialogtestsupport.h"

using namespace dialogtest;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr rgb_color kWhite { 255, 255, 255, 255 };
constexpr rgb_color kBlack { 0, 0, 0, 255 };
constexpr rgb_color kRed { 220, 0, 0, 255 };
// Pure blue, so that an even blend with a white cell gives 127, 127, 255, which the grid test
// looks for.
constexpr rgb_color kSelection { 0, 0, 255, 255 };
// A colour the preview does not use for its paper, ink or outline, so finding it again means that
// nothing was drawn over it.
constexpr rgb_color kMarker { 255, 0, 255, 255 };

bool Near(const rgb_color& a, const rgb_color& b, int tolerance = 2)
{
    // Alpha is not compared, and the default tolerance of 2 absorbs rounding in blends. Tests that
    // need an exact colour pass 0.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Text(const rgb_color& c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// The style as a document saves it.
std::string SavedText(K_Style& style)
{
    // Two results being equal means that nothing the style saves has changed, which checks its
    // settings at once instead of field by field.
    QV_MemStream stream;
    EXPECT_EQ(stream.Open(0), 0);
    stream.SetVersion(32);
    style.Save(stream, false, false);
    std::string text(static_cast<size_t>(stream.Size()), '\0');
    // Saving leaves the position at the end of the stream, so without this the read would find
    // nothing.
    stream.Rewind();
    stream.Read(text.data(), static_cast<int32_t>(text.size()));
    return text;
}

// A pixel of the view's part of its layer's image, in view coordinates.
rgb_color ViewPixel(QV_View& view, int32_t x, int32_t y)
{
    const QV_PixelBuffer* image = view.LayerImage();
    // The function returns a value, so the fatal ASSERT form cannot be used. A missing image is
    // reported here, and the next line returns an empty colour instead of reading through null.
    EXPECT_NE(image, nullptr);
    return image ? GetImagePixel(*image, x, y) : rgb_color {};
}

// Writes small pictures to a folder of its own, loads them as brushes into the shared brush list,
// and runs the dialog with an answer given from inside its modal loop. Cells are numbered like
// that list, shifted by one for the no-brush cell, so the tests rely on the list being empty when
// they start.
class BrushDialog : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        InterfaceColor(IC_SELECTION) = kSelection;
        // The test's name is part of the folder's name, so tests running at the same time do not
        // write over each other's pictures.
        fFolder = std::filesystem::temp_directory_path() /
                  ("brushdlog_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(fFolder);
    }
    void TearDown() override
    {
        // A brush leaves the shared list before it is deleted, so the list never holds a dangling
        // pointer, and the next test counts its cells from an empty list again.
        for (K_Brush* brush : fBrushes) {
            BrushList().Remove(brush);
            delete brush;
        }
        std::filesystem::remove_all(fFolder);
        DialogTest::TearDown();
    }

    // A brush loaded from an 8 x 8 picture of the colour; transparent makes one pixel clear,
    // which makes it a colour brush.
    K_Brush* AddBrush(const char* name, rgb_color color, bool transparent)
    {
        QV_BaseImage picture;
        EXPECT_EQ(picture.Allocate(8, 8, 32), 0);
        const QV_PixelBuffer pixels = BufferOf(picture);
        // The fill comes first, because it would cover the clear pixel set after it.
        FillImage(pixels, color);
        if (transparent)
            pixels.PixelAt(0, 0)[3] = 0;
        const std::string path = (fFolder / name).string();
        // Load reads from disk, so the picture must be written first, under the name that carries
        // the brush's defaults.
        EXPECT_TRUE(WritePngImage(path.c_str(), pixels));
        auto* brush = new K_Brush;
        EXPECT_TRUE(brush->Load(path.c_str())) << name;
        return Keep(brush);
    }
    // The name gives align on, a jitter of 30 degrees and a spacing of 50 percent, which the tests
    // expect in the controls once this brush is chosen.
    K_Brush* AddColorBrush() { return AddBrush("Dot_1_30_50.png", kRed, true); }
    // Opaque black, so it loads as a mask brush; its defaults are align off, 90 degrees and 150
    // percent.
    K_Brush* AddMaskBrush() { return AddBrush("Ink_0_90_150.png", kBlack, false); }
    // Brushes without a picture: white cells.
    void AddBlankBrushes(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i) {
            auto* brush = new K_Brush;
            brush->fName.Set(("Blank" + std::to_string(i) + ".png").c_str());
            Keep(brush);
        }
    }
    K_Brush* Keep(K_Brush* brush)
    {
        // The fixture keeps the pointer in order to delete the brush in TearDown. Both lists grow
        // in the same order, so fBrushes[i] is shown in cell i + 1.
        fBrushes.push_back(brush);
        BrushList().Add(brush);
        return brush;
    }

    // Runs the dialog on the style with the answer given inside its loop.
    int32_t Run(K_Style& style, std::function<int32_t(BrushDlog&)> answer)
    {
        auto* dialog = new BrushDlog(&style, fWindow);
        // Registered before DoModal, which blocks until the loop ends. The function works on the
        // dialog in its own window, where clicks and keys take their normal way, and its return
        // value is the answer that ends the run.
        test::ModalAnswer& shown = fAnswers.Answer<BrushDlog>(*fWindow, std::move(answer));
        PostSafetyEnd(fWindow);
        const int32_t result = dialog->DoModal();
        // Most checks stand inside the answer function. If the dialog were not shown they would be
        // skipped without a word, so this turns that into a failure.
        EXPECT_TRUE(shown.fShown);
        return result;
    }

    // A press and a release at a point of a view, through the dialog window's dispatch.
    static void ClickAt(QV_View& view, int32_t x, int32_t y)
    {
        QV_Wnd* window = view.Window();
        ASSERT_NE(window, nullptr);
        // The tests give points in the view's own coordinates; the conversion accounts for where
        // the view lies in the window.
        const QV_Point at = view.LocalToWindow(QV_Point(x, y));
        window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_DOWN, at.x, at.y));
        window->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_UP, at.x, at.y));
        // Far enough apart that no two clicks make a double click.
        windowtest::Advance(1.0f);
    }
    static void ClickCell(BrushDlog& dialog, int32_t cell)
    {
        // Ten cells of 32 pixels to a row, hit 5 pixels inside the corner and so clear of the
        // lines. Cell 12 is column 2 of row 1, which gives the point (69, 37).
        ClickAt(*dialog.fPicker, (cell % 10) * 32 + 5, (cell / 10) * 32 + 5);
    }
    static void ClickBox(QV_CheckBox& box) { ClickAt(box, 4, box.Height() / 2); }
    // Focuses the field, empties it and types the text as the window system's text input.
    static void TypeInto(BrushDlog& dialog, QV_TextControl& field, const char* text)
    {
        dialog.SetFocusView(&field);
        // Selecting the old text lets the first character replace it: typing 4 over 30 gives 4,
        // not 304.
        field.SelectAll();
        for (const char* c = text; *c; ++c) {
            Platform::NativeEvent event;
            event.kind = Platform::NATIVE_CHARACTER;
            event.key = *c;
            dialog.Window()->WindowProcedure(event);
        }
    }

    // The point of the preview at centred coordinates (x, y), the view's height spanning -1 to
    // 1 at the preview's zoom.
    static QV_Point PreviewPoint(QV_View& preview, float x, float y)
    {
        // Half the height is the unit for both axes, so x runs from minus to plus the aspect ratio
        // and the curve is not stretched. The sign of y is turned round because pixels count
        // downwards. With a view of 160 by 120, (0, 0) is pixel (80, 60) and (0, 0.8) is (80, 16).
        const float half = preview.Height() / 2.0f;
        return QV_Point(static_cast<int32_t>(preview.Width() / 2.0f + 0.9f * x * half),
                        static_cast<int32_t>(half - 0.9f * y * half));
    }

    // The enabled state of the five controls, in dialog order.
    static std::vector<bool> Enabled(const BrushDlog& dialog)
    {
        // Align, jitter, spacing, randomness, tint: the expected lists in the tests follow this
        // order.
        return { dialog.fAlignBox->IsEnabled(), dialog.fJitterField->IsEnabled(), dialog.fSpacingField->IsEnabled(),
                 dialog.fRandomBox->IsEnabled(), dialog.fTintBox->IsEnabled() };
    }

    std::filesystem::path fFolder;
    std::vector<K_Brush*> fBrushes;
    test::ModalAnswers fAnswers;
};

} // namespace

TEST_F(BrushDialog, TheGridHasARowForEveryTenCellsAndScrollsPastThreeRows)
{
    // The no-brush cell counts as well: 9 brushes fill 10 cells and one row of 32 pixels, 10 need
    // a second row, and 30 make 31 cells in four rows, 128 pixels, the first height that scrolls.
    const struct {
        int32_t brushes;
        int32_t height;
        bool scrolls;
    } cases[] = {
        { 0, 32, false },
        { 9, 32, false },
        { 10, 64, false },
        { 25, 96, false },
        { 29, 96, false },
        { 30, 128, true },
    };
    for (const auto& c : cases) {
        // Adds just the brushes still lacking, 4 when going from 25 to 29. None are taken away, so
        // the cases have to stay in ascending order.
        AddBlankBrushes(c.brushes - static_cast<int32_t>(fBrushes.size()));
        K_Style style;
        BrushDlog dialog(&style, nullptr);
        EXPECT_EQ(dialog.fPicker->Width(), 320) << c.brushes;
        EXPECT_EQ(dialog.fPicker->Height(), c.height) << c.brushes;
        EXPECT_EQ(dialog.fScroller->fVScrollBar->IsEnabled(), c.scrolls) << c.brushes;
        EXPECT_FALSE(dialog.fScroller->fHScrollBar->IsEnabled()) << c.brushes;
        EXPECT_EQ(dialog.fScroller->Width(), 352);
        EXPECT_GE(dialog.fScroller->Height(), 120);
    }
}

TEST_F(BrushDialog, AClickChoosesTheCellUnderItShadesItAndIgnoresCellsPastTheLastBrush)
{
    // With the no-brush cell this makes 13 cells, so the second row ends after its third, cell 12.
    AddBlankBrushes(12);
    K_Style style;
    Run(style, [&](BrushDlog& dialog) {
        BrushPicker& grid = *dialog.fPicker;
        // The clicks run in order and the choice carries over. (31, 31) is the last pixel of cell
        // 0 and chooses no brush; (5, 40) is the first cell of row 1, cell 10, and so brush 9;
        // (95, 33) is cell 12. The last click hits empty cell 15 and must leave brush 11 chosen.
        const struct {
            int32_t x, y;
            K_Brush* chosen;
        } clicks[] = {
            { 40, 5, fBrushes[0] },
            { 31, 31, nullptr },
            { 5, 40, fBrushes[9] },
            { 2 * 32 + 31, 32 + 1, fBrushes[11] },
            // Cell 15 has no brush: the choice stays.
            { 5 * 32 + 4, 32 + 4, fBrushes[11] },
        };
        for (const auto& click : clicks) {
            ClickAt(grid, click.x, click.y);
            EXPECT_EQ(dialog.fBrush, click.chosen) << click.x << ", " << click.y;
        }
        // Cell 12 (brush 11) is chosen: blended with the selection colour, the others white.
        const rgb_color shaded { 127, 127, 255, 255 };
        EXPECT_TRUE(Near(ViewPixel(grid, 2 * 32 + 10, 32 + 10), shaded)) << Text(ViewPixel(grid, 74, 42));
        EXPECT_TRUE(Near(ViewPixel(grid, 1 * 32 + 10, 32 + 10), kWhite));
        EXPECT_TRUE(Near(ViewPixel(grid, 32 + 10, 10), kWhite));
        // Lines: each cell's right and bottom edge, the grid's top and left edge.
        for (const QV_Point& line : { QV_Point(31, 10), QV_Point(10, 31), QV_Point(63, 40), QV_Point(40, 63),
                                      QV_Point(0, 40), QV_Point(100, 0) })
            EXPECT_TRUE(Near(ViewPixel(grid, line.x, line.y), kBlack, 0)) << line.x << ", " << line.y;

        // The no-brush cell: "None" in black on white, shaded once chosen.
        auto darkInCellZero = [&grid] {
            // Looks at pixels 2 to 29 of the cell, which keeps the black lines at its edges out of
            // the count, so what is found must be the label.
            int32_t dark = 0;
            for (int32_t y = 2; y < 30; ++y)
                for (int32_t x = 2; x < 30; ++x)
                    dark += ViewPixel(grid, x, y).r < 100 ? 1 : 0;
            return dark;
        };
        EXPECT_GT(darkInCellZero(), 0) << "the label";
        // Two pixels in from the corner is past the grid line and outside the label, so it shows
        // the cell's background before and after the choice.
        EXPECT_TRUE(Near(ViewPixel(grid, 2, 2), kWhite));
        ClickCell(dialog, 0);
        EXPECT_EQ(dialog.fBrush, nullptr);
        EXPECT_TRUE(Near(ViewPixel(grid, 2, 2), shaded));
        EXPECT_TRUE(Near(ViewPixel(grid, 2 * 32 + 10, 32 + 10), kWhite)) << "no longer chosen";
        return MSG_CANCEL;
    });
}

TEST_F(BrushDialog, ChoosingABrushTakesItsDefaultsAndSetsTintByItsKind)
{
    K_Brush* color = AddColorBrush();
    K_Brush* mask = AddMaskBrush();
    ASSERT_TRUE(color->fIsColor);
    ASSERT_FALSE(mask->fIsColor);
    K_Style style;
    // The style uses the colour brush, but with settings that differ from the brush's defaults, so
    // the two sources can be told apart in the controls.
    style.fBrushName = color->fName;
    style.fBrushAlign = false;
    // The style holds the jitter in radians and the spacing as a fraction; the fields show degrees
    // and percent.
    style.fBrushJitter = static_cast<float>(10.0 * kPi / 180.0);
    style.fBrushSpacing = 0.1f;
    style.fBrushRandomize = false;
    style.fBrushTint = true;
    Run(style, [&](BrushDlog& dialog) {
        // On opening, the style's own 10 degrees are shown and not the brush's 30. The defaults
        // come in when a cell is clicked.
        EXPECT_STREQ(dialog.fJitterField->Value(), "10");
        // Each row starts from the state the one before left behind. Cell 0 disables all five
        // controls but keeps the values of the colour brush, 30 and 50. The last row repeats the
        // first to show that choosing a brush enables them again, apart from Tint, which a mask
        // brush keeps on and locked.
        const struct {
            int32_t cell;
            K_Brush* brush;
            bool align;
            const char* jitter;
            const char* spacing;
            bool tint;
            std::vector<bool> enabled;
        } cases[] = {
            { 2, mask, false, "90", "150", true, { true, true, true, true, false } },
            { 1, color, true, "30", "50", false, { true, true, true, true, true } },
            { 0, nullptr, true, "30", "50", false, { false, false, false, false, false } },
            { 2, mask, false, "90", "150", true, { true, true, true, true, false } },
        };
        for (const auto& c : cases) {
            ClickCell(dialog, c.cell);
            EXPECT_EQ(dialog.fBrush, c.brush) << c.cell;
            EXPECT_EQ(Enabled(dialog), c.enabled) << c.cell;
            EXPECT_EQ(dialog.fAlignBox->Value(), c.align) << c.cell;
            EXPECT_STREQ(dialog.fJitterField->Value(), c.jitter) << c.cell;
            EXPECT_STREQ(dialog.fSpacingField->Value(), c.spacing) << c.cell;
            EXPECT_EQ(dialog.fTintBox->Value(), c.tint) << c.cell;
            // The box shows the opposite of fBrushRandomize, which is false here, so it starts on
            // and no choice of brush changes it.
            EXPECT_TRUE(dialog.fRandomBox->Value()) << c.cell << ": the randomness box keeps its value";
        }
        return MSG_CANCEL;
    });
}

TEST_F(BrushDialog, TheControlsShowTheStylesSettingsAndAnUnknownBrushDisablesThem)
{
    K_Brush* color = AddColorBrush();
    K_Brush* mask = AddMaskBrush();
    // The first four columns after the label describe what goes in and which brush is found, the
    // last two what the dialog shows. In the mask brush row the style's tint is off and the box is
    // on all the same, because such a brush is shown as tinted.
    const struct {
        const char* what;
        const char* name;
        K_Brush* brush;
        bool randomize;
        bool tint;
        bool tintShown;
        std::vector<bool> enabled;
    } cases[] = {
        { "colour brush", "Dot_1_30_50.png", color, false, false, false, { true, true, true, true, true } },
        { "tinted colour brush", "Dot_1_30_50.png", color, true, true, true, { true, true, true, true, true } },
        { "mask brush", "Ink_0_90_150.png", mask, false, false, true, { true, true, true, true, false } },
        // Without a brush the Tint box is only disabled.
        { "unknown brush", "Gone.png", nullptr, false, true, false, { false, false, false, false, false } },
        { "no brush", "", nullptr, false, false, false, { false, false, false, false, false } },
    };
    for (const auto& c : cases) {
        K_Style style;
        style.fBrushName.Set(c.name);
        style.fBrushAlign = true;
        // A full turn shows as 360, and the spacing of 0.25 below as 25.
        style.fBrushJitter = static_cast<float>(2.0 * kPi);
        style.fBrushSpacing = 0.25f;
        style.fBrushRandomize = c.randomize;
        style.fBrushTint = c.tint;
        BrushDlog dialog(&style, nullptr);
        // Checked before UpdateWidgets, so the constructor itself has to find the brush by its
        // name. A name not in the list gives null, just as the empty one does.
        EXPECT_EQ(dialog.fBrush, c.brush) << c.what;
        dialog.UpdateWidgets(false);
        EXPECT_EQ(Enabled(dialog), c.enabled) << c.what;
        EXPECT_TRUE(dialog.fAlignBox->Value()) << c.what;
        EXPECT_STREQ(dialog.fJitterField->Value(), "360") << c.what;
        EXPECT_STREQ(dialog.fSpacingField->Value(), "25") << c.what;
        // The box means the reverse of the stored flag, hence the negation.
        EXPECT_EQ(dialog.fRandomBox->Value(), !c.randomize) << c.what;
        EXPECT_EQ(dialog.fTintBox->Value(), c.tintShown) << c.what;
    }
}

TEST_F(BrushDialog, ThePreviewIsATaperedSCurveInkedInBlackOrInTheBrushsColours)
{
    K_Brush* color = AddBrush("Dot_0_0_10.png", kRed, true);
    K_Brush* mask = AddBrush("Ink_0_0_10.png", kBlack, false);
    // Close to the brush's red of 220 but not equal to it. The outline is compared with a
    // tolerance of 0, so ink at the edge cannot pass for it.
    InterfaceColor(IC_WIDGET_OUTLINE) = rgb_color { 200, 0, 0, 255 };
    const struct {
        const char* what;
        K_Brush* brush;
        rgb_color ink;
    } cases[] = {
        { "no brush", nullptr, kBlack },
        { "mask brush", mask, kBlack },
        { "colour brush", color, kRed },
    };
    for (const auto& c : cases) {
        K_Style style;
        style.fBrushName = c.brush ? c.brush->fName : QV_String();
        // Without jitter, and with stamps a tenth apart, the stroke covers the points probed
        // below. These values come from the style; opening the dialog does not apply the brush's
        // defaults.
        style.fBrushJitter = 0.0f;
        style.fBrushSpacing = 0.1f;
        Run(style, [&](BrushDlog& dialog) {
            BrushPreview& preview = *dialog.fPreview;
            EXPECT_EQ(preview.Height(), 120) << c.what;
            EXPECT_GE(preview.Width(), 160) << c.what;
            // The cast avoids an integer division, which would turn 160 / 120 into 1 and move the
            // probes off the curve. With the true 1.333, the point at 0.6875 of the width and
            // 0.625 up is pixel (129, 26).
            const float a = static_cast<float>(preview.Width()) / preview.Height();
            // The S's middle, where it is widest, and halfway along each segment.
            for (const QV_Point& inked : { PreviewPoint(preview, 0.0f, 0.0f),
                                           PreviewPoint(preview, -0.6875f * a, -0.625f),
                                           PreviewPoint(preview, 0.6875f * a, 0.625f) }) {
                const rgb_color pixel = ViewPixel(preview, inked.x, inked.y);
                EXPECT_TRUE(Near(pixel, c.ink, 8)) << c.what << " at " << inked.x << ", " << inked.y << ": "
                                                   << Text(pixel);
            }
            // Both ends taper to nothing; off the stroke stays white; the outline goes round.
            for (const QV_Point& blank : { PreviewPoint(preview, -a, 1.0f), PreviewPoint(preview, a, -1.0f),
                                           PreviewPoint(preview, 0.0f, 0.8f), QV_Point(2, preview.Height() - 3) }) {
                // In a view of 160 by 120 the first point, an end of the curve, is (8, 6) and the
                // third, above the middle, is (80, 16). The last lies just inside the outline in
                // the lower left corner.
                const rgb_color pixel = ViewPixel(preview, blank.x, blank.y);
                EXPECT_TRUE(Near(pixel, kWhite, 8)) << c.what << " at " << blank.x << ", " << blank.y << ": "
                                                    << Text(pixel);
            }
            EXPECT_TRUE(Near(ViewPixel(preview, 0, 0), InterfaceColor(IC_WIDGET_OUTLINE), 0)) << c.what;
            EXPECT_TRUE(Near(ViewPixel(preview, preview.Width() - 1, 60), InterfaceColor(IC_WIDGET_OUTLINE), 0));
            return MSG_CANCEL;
        });
    }
}

TEST_F(BrushDialog, TheFieldsAndAlignRedrawThePreviewWhileTypingButRandomnessAndTintDoNot)
{
    AddColorBrush();
    K_Style style;
    style.fBrushName.Set("Dot_1_30_50.png");
    Run(style, [&](BrushDlog& dialog) {
        BrushPreview& preview = *dialog.fPreview;
        // Inside the outline and away from the stroke, so a redraw turns this pixel white.
        const QV_Point corner(3, 3);
        // Floods the preview's image with the marker instead of comparing pictures, so a redraw is
        // noticed even if it would produce the same picture as before.
        auto mark = [&] { FillImage(*preview.LayerImage(), kMarker); };
        auto marked = [&] { return Near(ViewPixel(preview, corner.x, corner.y), kMarker, 0); };
        const struct {
            const char* what;
            std::function<void()> act;
            bool redraws;
        } cases[] = {
            { "randomness", [&] { ClickBox(*dialog.fRandomBox); }, false },
            { "tint", [&] { ClickBox(*dialog.fTintBox); }, false },
            { "a brush chosen", [&] { ClickCell(dialog, 1); }, true },
            { "typing the jitter", [&] { TypeInto(dialog, *dialog.fJitterField, "4"); }, true },
            { "typing the spacing", [&] { TypeInto(dialog, *dialog.fSpacingField, "7"); }, true },
            { "align", [&] { ClickBox(*dialog.fAlignBox); }, true },
        };
        for (const auto& c : cases) {
            mark();
            // The old values are kept because a click that missed its box would also leave the
            // marker alone. The checks after the action prove that the box did change.
            const bool random = dialog.fRandomBox->Value();
            const bool tint = dialog.fTintBox->Value();
            c.act();
            EXPECT_EQ(!marked(), c.redraws) << c.what;
            if (std::string(c.what) == "randomness") {
                EXPECT_NE(dialog.fRandomBox->Value(), random) << "the box was clicked";
            }
            if (std::string(c.what) == "tint") {
                EXPECT_NE(dialog.fTintBox->Value(), tint) << "the box was clicked";
            }
        }
        // The click on the brush had put 30 and 50 into the fields, so 4 and 7 show that typing
        // replaced the text and that the later click on align left it alone.
        EXPECT_STREQ(dialog.fJitterField->Value(), "4");
        EXPECT_STREQ(dialog.fSpacingField->Value(), "7");
        return MSG_CANCEL;
    });
}

TEST_F(BrushDialog, OkIsRefusedWithABeepWhileAFieldIsOutOfRangeAndBothAreCorrected)
{
    AddColorBrush();
    K_Style style;
    style.fBrushName.Set("Dot_1_30_50.png");
    const std::string before = SavedText(style);
    // The upper limits, 360 degrees and 1000 percent, are themselves accepted. When both fields
    // are too large, one refused OK corrects both and beeps once; a field within its range keeps
    // its text. The accepted case comes last because it is the one that writes to the shared
    // style.
    const struct {
        const char* jitter;
        const char* spacing;
        const char* jitterAfter;
        const char* spacingAfter;
        bool accepted;
    } cases[] = {
        { "400", "1500", "360", "1000", false },
        { "100", "1500", "100", "1000", false },
        { "400", "50", "360", "50", false },
        { "360", "1000", "360", "1000", true },
    };
    for (const auto& c : cases) {
        Beeps() = 0;
        // A refused OK leaves the loop running: only the Cancel that follows ends it.
        const int32_t result = Run(style, [&](BrushDlog& dialog) {
            dialog.fJitterField->SetValue(c.jitter);
            dialog.fSpacingField->SetValue(c.spacing);
            if (c.accepted)
                return MSG_OK;
            // Sends the OK straight to the window, so the refusal has happened by the next line
            // and the corrected fields can be read before Cancel ends the loop.
            QV_Message ok(MSG_OK);
            dialog.Window()->HandleMessage(&ok);
            EXPECT_STREQ(dialog.fJitterField->Value(), c.jitterAfter) << c.jitter;
            EXPECT_STREQ(dialog.fSpacingField->Value(), c.spacingAfter) << c.spacing;
            return MSG_CANCEL;
        });
        EXPECT_EQ(Beeps(), c.accepted ? 0 : 1) << c.jitter << " " << c.spacing;
        // A result of Cancel shows that the earlier OK did not end the loop.
        EXPECT_EQ(result, c.accepted ? MSG_OK : MSG_CANCEL) << c.jitter << " " << c.spacing;
        if (!c.accepted) {
            EXPECT_EQ(SavedText(style), before) << "a refused OK writes nothing";
        }
    }
    // Left by the accepted case: 360 degrees is stored as 2 pi and 1000 percent as 10.
    EXPECT_NEAR(style.fBrushJitter, 2.0 * kPi, 1e-5);
    EXPECT_FLOAT_EQ(style.fBrushSpacing, 10.0f);
}

TEST_F(BrushDialog, OkWritesTheBrushAndTheSettingsInTheStylesUnits)
{
    K_Brush* color = AddColorBrush();
    AddMaskBrush();
    const struct {
        const char* what;
        int32_t cell;
        const char* name;
        bool isColor;
    } cases[] = {
        { "colour brush", 1, "Dot_1_30_50.png", true },
        { "mask brush", 2, "Ink_0_90_150.png", false },
        { "no brush", 0, "", false },
    };
    for (const auto& c : cases) {
        K_Style style;
        // The style starts with a colour brush and with flags opposite to those expected below, so
        // values that were merely left in place would not pass for written ones.
        style.fBrushName = color->fName;
        style.fBrushIsColor = true;
        style.fBrushRandomize = true;
        style.fBrushTint = false;
        EXPECT_EQ(Run(style, [&](BrushDlog& dialog) {
            // The cell is clicked before the values are set, because choosing a brush loads its
            // defaults and would overwrite them.
            ClickCell(dialog, c.cell);
            dialog.fAlignBox->SetValue(true);
            dialog.fJitterField->SetValue("45");
            dialog.fSpacingField->SetValue("75");
            dialog.fRandomBox->SetValue(true);
            // With the mask brush and with no brush this box is disabled, yet the value it holds
            // is still written on OK.
            dialog.fTintBox->SetValue(true);
            return MSG_OK;
        }),
                  MSG_OK);
        EXPECT_STREQ(style.fBrushName.Buffer(), c.name) << c.what;
        EXPECT_EQ(style.fBrushIsColor, c.isColor) << c.what;
        EXPECT_TRUE(style.fBrushAlign) << c.what;
        // 45 degrees is about 0.7854 radians, and 75 percent is stored as 0.75.
        EXPECT_NEAR(style.fBrushJitter, 45.0 * kPi / 180.0, 1e-6) << c.what;
        EXPECT_FLOAT_EQ(style.fBrushSpacing, 0.75f) << c.what;
        // The randomness box is on, and the flag it writes is its opposite.
        EXPECT_FALSE(style.fBrushRandomize) << c.what;
        EXPECT_TRUE(style.fBrushTint) << c.what;
    }
}

TEST_F(BrushDialog, CancelLeavesTheStyleAsItWasAfterABrushWasChosenAndTheFieldsEdited)
{
    AddColorBrush();
    AddMaskBrush();
    K_Style style;
    style.fBrushName.Set("Dot_1_30_50.png");
    style.fBrushIsColor = true;
    // About 28.6 degrees, so it differs from the 12 typed later and from the defaults of both
    // brushes.
    style.fBrushJitter = 0.5f;
    style.fBrushSpacing = 0.3f;
    const std::string before = SavedText(style);
    EXPECT_EQ(Run(style, [&](BrushDlog& dialog) {
        // Choosing the mask brush changes several controls at once, and the typing and clicks then
        // change them further. If one of these steps wrote straight to the style, the saved text
        // would differ at the end.
        ClickCell(dialog, 2);
        TypeInto(dialog, *dialog.fJitterField, "12");
        TypeInto(dialog, *dialog.fSpacingField, "80");
        ClickBox(*dialog.fAlignBox);
        ClickBox(*dialog.fRandomBox);
        return MSG_CANCEL;
    }),
              MSG_CANCEL);
    // Compares the complete saved form, so a setting this test does not name is covered as well,
    // as long as the style saves it.
    EXPECT_EQ(SavedText(style), before);
}
